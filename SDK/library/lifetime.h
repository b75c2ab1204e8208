#pragma once

namespace trv {

void AttachLibrary(bool loadedWithProgram) noexcept;
/// `threadsAreGone` when the system has already ended all other threads of the process.
void DetachLibrary(bool processIsEnding, bool threadsAreGone) noexcept;

}  // namespace trv
