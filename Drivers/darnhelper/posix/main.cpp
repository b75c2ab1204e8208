// The stand-in PC has no window messages: the agent takes them as lines of its standard input.

#include <iostream>
#include <string>

#include "Drivers/darnhelper/power_agent.h"
#include "debuglog/log.h"

namespace {

using trv::HostEvent;

constexpr std::pair<std::string_view, HostEvent> kMessages[] = {
    {"suspend", HostEvent::Suspend},
    {"resume", HostEvent::OtherPowerEvent},
    {"end-session", HostEvent::Close},
    {"cancel-end-session", HostEvent::SessionEndCancelled},
};

bool HandleMessage(std::string_view line) {
    for (const auto& [name, event] : kMessages) {
        if (line == name)
            return trv::HandleHostEvent(event);
    }
    std::cerr << "Unknown message: " << line << '\n';
    return true;
}

}  // namespace

int main() {
    trv::StartLogging();
    for (std::string line; std::getline(std::cin, line) && HandleMessage(line);) {
    }
    trv::UnloadDebugLog();
}
