#include "Drivers/darnhelper/modem_driver.h"

#include "Drivers/darnhelper/windows/interface_manager.h"
#include "debuglog/log.h"
#include "platform/mobile_broadband/windows/calls.h"

namespace trv {
namespace {

using MbnApi::IMbnInterface;
using MbnApi::IMbnInterfaceManager;
using MbnApi::IMbnVendorSpecificOperation;
using os::ComPtr;

/// Never released: the agent ends with the session, when the manager's service may no longer answer.
IMbnInterfaceManager* g_manager = nullptr;

ComPtr<IMbnInterface> GetNbxDevice() {
    try {
        os::SafeArray list;
        os::ThrowIfFailed(g_manager ? g_manager->GetInterfaces(list.Put()) : E_POINTER);
        const auto interfaces = os::ObjectsOf(list);
        auto device = os::Query<IMbnInterface>(interfaces.empty() ? nullptr : interfaces.front());
        if (!device)
            LOG_WARNING("GetNbxDevice: Device not found!");
        return device;
    } catch (const os::ComError& error) {
        LOG_ERROR("GetNbxDevice: %s (COM error)", error.what());
    } catch (const std::exception&) {
        LOG_ERROR("GetNbxDevice: Unknown error!");
    }
    return {};
}

ComPtr<IMbnVendorSpecificOperation> GetNbxDeviceOperations(IMbnInterface& device) {
    auto operations = os::Query<IMbnVendorSpecificOperation>(&device);
    if (!operations)
        LOG_ERROR("GetNbxDeviceOperations: Failed getting a Vendor Specific interface!");
    return operations;
}

bool InitNbxVsHostPowerState(os::Variant& array, HostPowerState state) {
    const bool built = SUCCEEDED(os::SetByteArray(array, HostPowerCommand(state)));
    if (!built)
        LOG_WARNING("InitNbxVsHostPowerState: Failed alloctaing memory for VENDOR_COMMAND.");
    return built;
}

constexpr char kSendLogName[] = "EnableWoW";

bool SendFailed(std::string_view line) {
    LOG_AS(kSendLogName, log::kError, "%s", line);
    return false;
}

// The device is looked up afresh each time, since it comes and goes.
bool Send(HostPowerState state) {
    const auto device = GetNbxDevice();
    if (!device)
        return SendFailed("PreventDisconnectDuringSleep: No Nbx device found.");
    const auto operations = GetNbxDeviceOperations(*device.Get());
    if (!operations)
        return SendFailed("PreventDisconnectDuringSleep: No vendor specific interface found.");
    os::Variant command;
    if (!InitNbxVsHostPowerState(command, state))
        return SendFailed(
            "PreventDisconnectDuringSleep: Failed initializing VS OID with payload CID_PAYLOAD_HOST_POWER_STATE.");

    LOG_AS(kSendLogName, log::kInfo,
           "PreventDisconnectDuringSleep: Sending VS OID with payload CID_PAYLOAD_HOST_POWER_STATE.");
    ULONG requestId = 0;
    os::ThrowIfFailed(operations->SetVendorSpecific(command.parray, &requestId));
    return true;
}

}  // namespace

void InitMbn() {
    ComPtr<IMbnInterfaceManager> manager;
    if (FAILED(manager.Create(MbnApi::MbnInterfaceManager, IMbnInterfaceManager::kId, CLSCTX_ALL)))
        LOG_ERROR("InitMbn: Failed initializing Mbn interface manager!");
    g_manager = manager.Release();
}

bool PreventDisconnectDuringSleep(HostPowerState state) {
    try {
        return Send(state);
    } catch (const os::ComError& error) {
        return SendFailed(Format("PreventDisconnectDuringSleep: %s (COM error)", error.what()));
    } catch (const std::exception&) {
        return SendFailed("PreventDisconnectDuringSleep: Unknown error!");
    }
}

}  // namespace trv
