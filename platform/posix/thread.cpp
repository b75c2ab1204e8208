#include "platform/thread.h"

#include <exception>
#include <thread>

namespace trv::os {

// glibc's detach() after the thread's end is sound, so std::thread serves here.
bool StartDetachedThread(std::function<void()> work) {
    try {
        std::thread{std::move(work)}.detach();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace trv::os
