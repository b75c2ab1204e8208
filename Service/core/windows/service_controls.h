#pragma once

#include <cstdint>

namespace trv {

class Service;

/// What a control did, for the service manager.
struct ControlOutcome {
    uint32_t result;
    uint32_t waitHintMs;
    bool stopping = false;
};

/// Turns a control of the Windows service manager into a call on the service.
ControlOutcome ServiceCtrlHandler(Service& service, uint32_t control, uint32_t eventType,
                                  const void* eventData);

}  // namespace trv
