#pragma once

#include <gmock/gmock.h>

#include "platform/files.h"
#include "platform/shared_library.h"

namespace trv::test {

inline os::SharedLibrary LoadClientLibrary() {
    return os::SharedLibrary{os::JoinPath(os::ProgramFolder(), os::ProductLibraryFileName("TrelvaneApi-c"))};
}

/// In the order of their ordinals.
constexpr const char* kExports[] = {
    "GetApiVersion",
    "IMbnAssistedGpsDataGetNew",
    "IMbnConnectionGetNew",
    "IMbnConnectionGetNewEx_1",
    "IMbnConnectionGetNewEx_2",
    "IMbnConnectionProfileManagerGetNew",
    "IMbnDeviceInformationGetNew",
    "IMbnDiagnosisGetNew",
    "IMbnEventManagerGetInstance",
    "IMbnFrequencyGetNew",
    "IMbnGpsAutoSensingGetNew",
    "IMbnGpsGetNew",
    "IMbnGpsGetNewEx_1",
    "IMbnInterfaceGetInstance",
    "IMbnInterfaceGetInstanceEx_1",
    "IMbnInterfaceGetInstanceEx_2",
    "IMbnInterfaceGetInstanceEx_3",
    "IMbnMessageRelayGetNew",
    "IMbnModuleUpgradeGetNew",
    "IMbnNetworkStatisticsGetNew",
    "IMbnPhonebookGetNew",
    "IMbnPhonebookGetNewEx_1",
    "IMbnPinManagerGetNew",
    "IMbnPinManagerGetNewEx_1",
    "IMbnProvisioningGetNew",
    "IMbnRadioGetNew",
    "IMbnRadioGetNewEx_1",
    "IMbnRegistrationGetNew",
    "IMbnRegistrationGetNewEx_1",
    "IMbnSignalGetNew",
    "IMbnSignalReportingGetNew",
    "IMbnSmsConfigurationGetNew",
    "IMbnSmsFilterGetNew",
    "IMbnSmsGetNew",
    "IMbnTransparentChannelGetNew",
    "IMbnWakeGetNew",
};

}  // namespace trv::test
