#pragma once

#include <cstdint>

namespace trv::test {

constexpr uint32_t kCrashRequest = 9999;

/// The worst that the system's crash guard is meant to catch.
void Crash();

}  // namespace trv::test
