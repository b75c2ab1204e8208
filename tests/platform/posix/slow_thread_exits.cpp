#include "tests/platform/slow_thread_exits.h"

namespace trv::test {

SlowThreadExits::SlowThreadExits() = default;
SlowThreadExits::~SlowThreadExits() = default;

}  // namespace trv::test
