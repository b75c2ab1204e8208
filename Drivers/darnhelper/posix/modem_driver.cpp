#include "Drivers/darnhelper/modem_driver.h"

#include "debuglog/log.h"
#include "platform/files.h"
#include "platform/posix/stand_in.h"

namespace trv {

bool PreventDisconnectDuringSleep(HostPowerState state) {
    const auto driver = os::AppendFile::Open(os::StandInPath("vendor-commands.bin"));
    if (driver && driver->Append(AsText(HostPowerCommand(state))))
        return true;
    LOG_ERROR("Failed writing to vendor-commands.bin");
    return false;
}

}  // namespace trv
