// Apart from the rest, so that a program that links this support without the library itself does not need it.

#include "tests/SDK/support/outputs.h"
#include "tests/support/test_pc.h"

namespace trv::test {

bool AwaitClientLibrary() {
    return Eventually([] {
        uint32_t state = 0;
        // With the module ready, the service answers this one itself.
        return Own(IMbnConnectionGetNew())->GetConnectionState(&state) == MBN_OK;
    });
}

}  // namespace trv::test
