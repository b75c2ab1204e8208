#include <stdexcept>

#include "tests/faulty_service/faulty_service.h"

void trv::test::Crash() {
    throw std::logic_error{"asked to crash"};
}
