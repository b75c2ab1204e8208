/*
 * Waits on a named Windows event, and passes raised events to one shared fake.
 */
#include "tests/bandcalm_host/host_pc.h"

#include "tests/fake_mobile_broadband/fake.h"

namespace trv::test {
namespace {

const FakeMobileBroadband& Fake() {
    static const FakeMobileBroadband fake;
    return fake;
}

}  // namespace

void AwaitChannelEvent() {
    // Opened once, at the first wait, so the event must exist by then.
    static const HANDLE event =
        OpenEventW(SYNCHRONIZE, FALSE, L"Local\\PNM_WWAN_CHANNEL_REQUEST_NOTIFICATION2");
    if (WaitForSingleObject(event, INFINITE) != WAIT_OBJECT_0)
        std::abort();
}

void PreparePc() {
    Fake();
}

bool RaiseWindowsEvent(const std::string& method) {
    return Fake().Raise(method);
}

}  // namespace trv::test
