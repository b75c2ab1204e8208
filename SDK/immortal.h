#pragma once

namespace trv {

/// The process's one T, made on first use. It is never destroyed: the library's threads, and clients that
/// call it from their own destructors, may need it until the process is gone.
template <class T>
T& Immortal() {
    static T* const instance = new T;
    return *instance;
}

}  // namespace trv
