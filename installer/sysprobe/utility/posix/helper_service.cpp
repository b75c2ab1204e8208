// The stand-in PC has no services: its BIOS is called directly, and there is nothing to install.

#include "installer/sysprobe/moravid/table_bios.h"
#include "installer/sysprobe/utility/moravid_client.h"
#include "installer/sysprobe/utility/wmi_helper.h"
#include "platform/files.h"

namespace trv::sysprobe {

std::string CmoravidClient::zvkGetTarnSharedDir() {
    return os::FolderOf(BiosTablePath());
}

BiosAnswer CmoravidClient::CallService(const BiosCall& call, ByteView input) const {
    return CallBios(call, input);
}

bool CmoravidClient::IsRegisteredHere() const {
    return os::PathExists(BiosTablePath());
}

struct CzvkWmiHelper::Installation {};

CzvkWmiHelper::CzvkWmiHelper() = default;
CzvkWmiHelper::~CzvkWmiHelper() = default;

int CzvkWmiHelper::zvkInstallWmiServiceFromResource() {
    return -1;
}

int CzvkWmiHelper::zvkUninstallWmiServiceFromResource() {
    return -1;
}

}  // namespace trv::sysprobe
