#pragma once

#include <memory>
#include <mutex>

#include "tests/SDK/support/outputs.h"

namespace trv::test {

/// The client library keeps one connection for the process, and finds the service of a later test only at its
/// next attempt to connect: a test that uses the library waits for that first. With the module ready, the
/// service answers the request of this wait itself. It throws when the library does not get through.
void AwaitClientLibrary();

/// Subscribes to event types and writes each callback down as a line: the type, the callback without "On" and
/// "Complete", and its arguments. A completion's line has its status in hexadecimal.
class Journal {
public:
    Journal() = default;
    ~Journal() { UnsubscribeAll(); }

    void Subscribe(std::initializer_list<MBN_EVENT_TYPE> types);
    void SubscribeAll();
    void UnsubscribeAll();

    /// Waits for a line that starts so, and takes it out. It throws when none comes.
    std::string Take(std::string_view start = "");
    /// Takes the completion of a request that was sent, or shows why it was not.
    std::string Completion(MbnResult sendResult);
    /// Where a method puts the id that Completion() waits for.
    uint32_t requestId = 0;

    std::vector<std::string> Lines();
    void Write(std::string line, uint32_t requestId = 0);

private:
    struct Line {
        std::string text;
        uint32_t requestId;
    };
    std::string TakeIf(std::string_view what, const std::function<bool(const Line&)>& wanted);

    std::mutex m_mutex;
    std::vector<Line> m_lines;
    std::map<MBN_EVENT_TYPE, std::shared_ptr<IMbnEvents>> m_subscribers;
};

}  // namespace trv::test
