#pragma once

#include <initializer_list>
#include <memory>
#include <optional>

#include "platform/clock.h"

namespace trv::os {

class Event;

/// The index of the first of `events` that is set, or nothing after the time-out.
std::optional<size_t> WaitAny(std::initializer_list<Event*> events, uint32_t timeoutMs = kForever);

/// A flag that threads wait on. It starts clear.
class Event {
public:
    enum Kind {
        AutoReset,    ///< Cleared by the wait that it ends.
        ManualReset,  ///< Stays set until Reset().
    };

    /// A name makes the event a named object on Windows; on Linux it stays private to the process.
    explicit Event(Kind kind = AutoReset, const char* name = nullptr);
    ~Event();

    void Set();
    void Reset();
    /// False after the time-out. A time-out of 0 only looks.
    bool Wait(uint32_t timeoutMs = kForever) { return WaitAny({this}, timeoutMs).has_value(); }

    struct Native;
    Native& GetNative() { return *m_native; }

private:
    std::unique_ptr<Native> m_native;
};

}  // namespace trv::os
