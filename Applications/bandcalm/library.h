#pragma once

namespace trv {

/// Starts the library's work. It runs under the loader's lock, so it waits for nothing.
///
/// There is no counterpart. Readings run on threads of the client library and of Windows, and stopping those
/// from an unload would mean waiting for them under the same lock. The library pins itself instead, and leaves
/// everything in place when the process ends.
void AttachLibrary();

}  // namespace trv
