#include "tests/faulty_service/faulty_service.h"

void trv::test::Crash() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}
