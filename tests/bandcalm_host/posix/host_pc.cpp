/*
 * Blocks on a FIFO until a byte arrives.
 */
#include "tests/bandcalm_host/host_pc.h"

#include <fcntl.h>

#include <cstdlib>

#include "platform/posix/stand_in.h"

namespace trv::test {

void AwaitChannelEvent() {
    // O_RDWR keeps a writer on the FIFO, so read() blocks instead of meeting end of file.
    static const int fifo =
        open(os::StandInPath("run/Local.PNM_WWAN_CHANNEL_REQUEST_NOTIFICATION2").c_str(), O_RDWR);
    if (char signal = 0; read(fifo, &signal, 1) != 1)
        std::abort();
}

void PreparePc() {}

bool RaiseWindowsEvent(const std::string&) {
    return false;
}

}  // namespace trv::test
