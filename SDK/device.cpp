#include "SDK/method.h"
#include "SDK/trelvane_connection.h"

namespace trv {
namespace {

class DeviceInformation final : public Object<IMbnDeviceInformation> {
public:
    MbnResult GetFirmwareProduct(MbnString* product) override {
        return Method{"IMbnDeviceInformation::GetFirmwareProduct"}.GetText(TRV_CMD_GET_FW_PRODUCT, product);
    }

    MbnResult GetNetworkCustomizationVersion(MbnString* version) override {
        return Method{"IMbnDeviceInformation::GetNetworkCustomizationVersion"}.GetText(
            TRV_CMD_GET_NETWORK_CUSTOMIZATION_VERSION, version);
    }

    MbnResult GetCurrentNetworkSetting(MbnString* setting) override {
        return Method{"IMbnDeviceInformation::GetCurrentNetworkSetting"}.GetText(
            TRV_CMD_GET_CURRENT_NETWORK_SETTING, setting);
    }
};

class Diagnosis final : public Object<IMbnDiagnosis> {
public:
    MbnResult GetModuleState(ModuleStateInfo* state) override {
        const Method method{"IMbnDiagnosis::GetModuleState",
                            "Error when trying to get module state.(error code: %s)\n"};
        return Guarded([&] {
            if (!TrelvaneConnection::GetInstance().IsConnected()) {
                LOG_AS(method.Name(), log::kInfo, "No Trelvane connection, say device state not available.");
                return Give(state, ModuleStateInfo{MBN_MODULE_ABSENT, false});
            }
            Answer in = method.Ask(TRV_CMD_GET_DIAGNOSIS);
            return GiveRecord(in, state, {in.U32(), in.U32() == 1});
        });
    }
};

class Provisioning final : public Object<IMbnProvisioning> {
public:
    MbnResult VerifyProvisioningDocument(uint32_t documentId, uint8_t allow, const MbnChar* pin) override {
        const Method method{"IMbnProvisioning::VerifyProvisioningDocument",
                            "Error when trying to verify provisioning document.(error code: %s)\n"};
        return Guarded([&] {
            PayloadWriter out;
            out.U32(documentId).U32(allow).Text(Text8(pin));
            return method.Ask(TRV_CMD_PROVISIONING_INSTALL_RESPONSE, out.Take()).Result();
        });
    }
};

class Wake final : public Object<IMbnWake> {
public:
    MbnResult GetWakeConfiguration(WakeConfiguration* configuration) override {
        const Method method{"IMbnWake::GetWakeConfiguration",
                            "Error when trying to retrieve wake configuration (error code: %s)"};
        return Guarded([&] {
            Answer in = method.Ask(TRV_CMD_GET_WAKE_CONFIG);
            return GiveRecord(in, configuration, {in.U32(), in.U32()});
        });
    }

    MbnResult SetWakeConfiguration(WakeConfiguration configuration) override {
        constexpr const char* kMethod = "IMbnWake::SetWakeConfiguration";
        if (configuration.cause > 1) {
            LOG_AS(kMethod, log::kWarning, "Invalid cause (%d)", configuration.cause);
            return E_INVALIDARG;
        }
        if (configuration.method == TRV_MBN_WAKE_METHOD_MAIN_IF) {
            LOG_AS(kMethod, log::kWarning, "Unsupported method (TRV_MBN_WAKE_METHOD_MAIN_IF)");
            return MBN_ERROR_NOT_SUPPORTED;
        }
        if (configuration.method > 2) {
            LOG_AS(kMethod, log::kWarning, "Invalid method (%d)", configuration.method);
            return E_INVALIDARG;
        }
        return Method{kMethod}.Tell(TRV_CMD_SET_WAKE_CONFIG, {configuration.cause, configuration.method});
    }
};

class ModuleUpgrade final : public Object<IMbnModuleUpgrade> {
public:
    MbnResult GetUpgradeInfo(UpgradeInfo* info) override {
        constexpr uint32_t kStateNotKnown = 4;
        const Method method{"IMbnModuleUpgrade::GetUpgradeInfo", "Could not get upgrade info, error: %s.\n"};
        if (!info)
            return E_INVALIDARG;
        *info = {0, kStateNotKnown};
        return Guarded([&] {
            Answer in = method.Ask(TRV_CMD_MODULE_UPGRADE_GET_INFO);
            const UpgradeInfo numbers{in.U32(), in.U32()};
            const std::u16string texts[] = {in.Text16(), in.Text16(), in.Text16()};
            const MbnResult result = GiveRecord(in, info, numbers);

            const auto text = [&](int i) { return ApiString{result ? u"Unknown" : texts[i]}; };
            GiveString(&info->model, text(0));
            GiveString(&info->targetConfiguration, text(1));
            GiveString(&info->currentConfiguration, text(2));
            return result;
        });
    }

    MbnResult VerifyUpgrade(uint8_t flag) override {
        return Method{"IMbnModuleUpgrade::VerifyUpgrade", "Could not Verify Upgrade, error: %s.\n"}.Tell(
            TRV_CMD_MODULE_UPGRADE_VERIFY, {flag});
    }

    MbnResult VerifyUpgradeActivation(uint8_t flag) override {
        return Method{"IMbnModuleUpgrade::VerifyUpgradeActivation",
                      "Could not Verify Upgrade Activation, error: %s.\n"}
            .Tell(TRV_CMD_MODULE_UPGRADE_VERIFY_ACTIVATION, {flag});
    }

    MbnResult VerifyNDFUActivation(uint8_t flag) override {
        return Method{"IMbnModuleUpgrade::VerifyNDFUActivation",
                      "Could not Verify NDFU Activation, error: %s.\n"}
            .Tell(TRV_CMD_MODULE_UPGRADE_VERIFY_NDFU_ACTIVATION, {flag});
    }
};

}  // namespace
}  // namespace trv

namespace trelvane {

IMbnDeviceInformation* IMbnDeviceInformationGetNew() {
    return trv::New<trv::DeviceInformation>();
}

IMbnDiagnosis* IMbnDiagnosisGetNew() {
    return trv::New<trv::Diagnosis>();
}

IMbnProvisioning* IMbnProvisioningGetNew() {
    return trv::New<trv::Provisioning>();
}

IMbnWake* IMbnWakeGetNew() {
    return trv::New<trv::Wake>();
}

IMbnModuleUpgrade* IMbnModuleUpgradeGetNew() {
    return trv::New<trv::ModuleUpgrade>();
}

}  // namespace trelvane
