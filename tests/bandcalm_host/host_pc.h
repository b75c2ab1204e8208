#pragma once

#include <string>

namespace trv::test {

/// Waits until the library's named event is set, as a host of another maker would.
void AwaitChannelEvent();

/// Under Wine, registers the fake Mobile Broadband API until the process ends.
void PreparePc();

/// Has the fake call that method of the library's sinks. False when it has no such sink.
bool RaiseWindowsEvent(const std::string& method);

}  // namespace trv::test
