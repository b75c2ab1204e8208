#pragma once

#include <functional>

namespace trv::os {

/// Runs `work` on a thread of its own that nobody joins. False, with nothing run, when no thread could be made.
///
/// The thread is detached from its start. On Windows `std::thread` sits on winpthreads, where a `detach()` that
/// comes after the thread has already ended hands the ended thread's record to the next thread made, whose
/// function then never runs: a packet handler of the client library was lost that way now and then.
bool StartDetachedThread(std::function<void()> work);

}  // namespace trv::os
