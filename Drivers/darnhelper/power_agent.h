#pragma once

namespace trv {

/// Loads the log library, or tells the debugger that there is none.
void StartLogging();

enum class HostEvent { Suspend, OtherPowerEvent, Close, SessionEndCancelled };

/// Tells the driver what it has to know of the event. False when the agent is to quit.
bool HandleHostEvent(HostEvent event);

}  // namespace trv
