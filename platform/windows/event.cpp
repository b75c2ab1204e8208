#include "platform/event.h"

#include <stdexcept>
#include <vector>

#include "platform/windows/win32.h"

namespace trv::os {

Event::Event(Kind kind, const char* name) : m_native(std::make_unique<Native>()) {
    if (name)
        m_native->handle.Reset(CreateEventA(nullptr, kind == ManualReset, FALSE, name));
    // The name may belong to someone else's object; this process only needs an event.
    if (!m_native->handle)
        m_native->handle.Reset(CreateEventA(nullptr, kind == ManualReset, FALSE, nullptr));
    if (!m_native->handle)
        throw std::runtime_error{"out of event handles"};
}

Event::~Event() = default;

void Event::Set() {
    SetEvent(m_native->handle.Get());
}

void Event::Reset() {
    ResetEvent(m_native->handle.Get());
}

std::optional<size_t> WaitAny(std::initializer_list<Event*> events, uint32_t timeoutMs) {
    std::vector<HANDLE> handles;
    for (Event* event : events)
        handles.push_back(event->GetNative().handle.Get());
    const DWORD index =
        WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeoutMs);
    return index < handles.size() ? std::optional<size_t>{index} : std::nullopt;
}

}  // namespace trv::os
