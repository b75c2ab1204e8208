#include "installer/sysprobe/utility/moravid_client.h"

#include "installer/sysprobe/utility/log.h"
#include "platform/files.h"

namespace trv::sysprobe {

CmoravidClient::CmoravidClient(const std::string& folder) : m_servicePath(os::JoinPath(folder, "moravid.exe")) {
    constexpr auto kName = "CmoravidClient::CmoravidClient";
    if (folder.empty())
        LogError("%s zvkGetTarnSharedDir Failed: 0x%08lX", kName, kFail);
    if (!IsInstalled())
        LogError("%s MORAVID_SERVICE_NAME Not Installed", kName);
}

CmoravidClient::~CmoravidClient() {
    LogInfo("%s Destructor", "CmoravidClient::~CmoravidClient");
}

BiosAnswer CmoravidClient::zvkExecMethodEx(const BiosCall& call, ByteView input) const {
    constexpr auto kName = "CmoravidClient::zvkExecMethodEx";
    BiosAnswer answer = CallService(call, input);
    if (!Failed(answer.result) && call.outputSize > 0 && answer.output.size() != call.outputSize) {
        if (answer.output.empty())
            LogError("%s Data is NOT valid (varDataOut.parray is NULL)", kName);
        else
            LogError("%s Data Invalid Size: %ld", kName, answer.output.size());
        // A refusal needs no data, and callers act on its code.
        if (!answer.output.empty() || answer.returnCode == kBiosSuccess)
            answer.returnCode = kBiosInvalidSize;
        answer.output.clear();
    }
    answer.output.resize(call.outputSize);
    LogInfo("%s Completed. hr: 0x%08lX, BIOS RetCode: 0x%x", kName, answer.result, answer.returnCode);
    return answer;
}

bool CmoravidClient::IsInstalled() const {
    const bool installed = IsRegisteredHere();
    LogInfo("%s Completed WMI Service %s is %s", "CmoravidClient::IsInstalled", "moravid",
            installed ? "Installed" : "NOT Installed");
    return installed;
}

}  // namespace trv::sysprobe
