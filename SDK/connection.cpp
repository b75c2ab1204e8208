#include "SDK/method.h"
#include "protocol/module_types.h"

namespace trv {
namespace {

constexpr Audience kAudience{MBN_EVENT_TYPE_CONNECTION_EVENTS,
                             "Missing callback subscription to IMbnConnectionEvents.\n"};
constexpr Audience kAutoConnectAudience{MBN_EVENT_TYPE_CONNECTION_EVENTS,
                                        "%s: Missing callback subscription.\n",
                                        "%s: Corresponding event subscription not found.\n"};

constexpr Translation kStates[] = {
    {CONNECTION_DISCONNECTED, MBN_CONNECTION_DISCONNECTED},
    {CONNECTION_CONNECTED, MBN_CONNECTION_CONNECTED},
    {CONNECTION_CONNECTING, MBN_CONNECTION_CONNECTING},
    {CONNECTION_VERIFYING, MBN_CONNECTION_VERIFYING},
};

MbnResult GetSwitch(const Method& method, RequestId id, bool* on) {
    return method.UseWord(id, 0, [&](uint32_t word) { return Give(on, word != 0); });
}

class Connection final : public Object<IMbnConnectionEx_2> {
public:
    MbnResult Connect(uint32_t* requestId) override {
        return Start("IMbnConnection::Connect", {NAMED(TRV_CMD_CONNECT_NDIS)}, requestId,
                     "imbn_connection::OnConnectComplete_Cb", &IMbnConnectionEvents::OnConnectComplete);
    }

    MbnResult Disconnect(uint32_t* requestId) override {
        return Start("IMbnConnection::Disconnect", {NAMED(TRV_CMD_DISCONNECT)}, requestId,
                     "imbn_connection::OnDisconnectComplete_Cb", &IMbnConnectionEvents::OnDisconnectComplete);
    }

    MbnResult GetConnectionState(uint32_t* state) override {
        const Method method{"IMbnConnection::GetConnectionState"};
        Give(state, MBN_CONNECTION_UNKNOWN);
        return method.UseWord(TRV_CMD_GET_CONNECTION_STATE, 0, [&](uint32_t word) {
            const auto known = ToApi(kStates, word);
            if (!known)
                LOG_AS(method.Name(), log::kError, "Payload has unexpected value.\n");
            return Give(state, known.value_or(MBN_CONNECTION_UNKNOWN));
        });
    }

    MbnResult GetStatistics(uint64_t* bytesSent, uint64_t* bytesReceived, uint64_t* milliseconds) override {
        return Guarded([&] {
            Answer in = Method{"IMbnConnection::GetStatistics"}.Ask(TRV_CMD_GET_NET_STATISTICS);
            const uint64_t sent = in.U64(), received = in.U64(), duration = in.U64();
            if (in.Result())
                return in.Result();
            Give(bytesSent, sent);
            Give(bytesReceived, received);
            return Give(milliseconds, duration);
        });
    }

    MbnResult GetAutoConnectionState(bool* enabled) override {
        const auto logFailure = [](const char* method, ErrorCode error) {
            LOG_AS(method, log::kWarning, "%s: Failing to get the auto connection state, error: %d .\n", method,
                   error);
        };
        return GetSwitch({"IMbnConnection::GetAutoConnectionState", +logFailure},
                         TRV_CMD_CONFIG_GET_AUTOCONNECT_STARTUP, enabled);
    }

    MbnResult SetAutoConnectionState(uint32_t state, uint32_t* requestId) override {
        constexpr const char* kMethod = "IMbnConnection::SetAutoConnectionState";
        return Guarded([&] {
            if (!kAutoConnectAudience.IsPresent(kMethod))
                return E_MBN_FAILURE;
            const ErrorCode error = CommandHandler::SendAsyncRequest(
                TRV_CMD_CONFIG_SET_AUTOCONNECT_STARTUP, Words(state == 1), requestId, *this,
                kAutoConnectAudience.Completion("imbn_connection::OnSetAutoConnectionStateComplete_Cb",
                                                &IMbnConnectionEvents::OnSetAutoConnectionStateComplete, this));
            if (error) {
                LOG_AS(kMethod, log::kWarning, "%s: Failing to set the auto connection state, error: %d .\n",
                       kMethod, error);
            }
            return ConvertTrvError2MbnError(error);
        });
    }

    MbnResult GetAllowAutoconnectAfterSleepState(bool* allowed) override {
        return GetSwitch(Method{"IMbnConnection::GetAllowAutoconnectAfterSleepState"},
                         TRV_CMD_CONFIG_GET_ALLOW_AUTOCONNECT_AFTER_SLEEP, allowed);
    }

    MbnResult SetAllowAutoconnectAfterSleepState(uint32_t state) override {
        const Method method{"IMbnConnection::SetAllowAutoconnectAfterSleepState"};
        if (state > 1) {
            LOG_AS(method.Name(), log::kWarning,
                   "Invalid value (%d) for the 'allow autoconnect after sleep' state", state);
            return E_MBN_FAILURE;
        }
        return method.Tell(TRV_CMD_CONFIG_SET_ALLOW_AUTOCONNECT_AFTER_SLEEP, {state});
    }

    MbnResult GetCellId(MbnString* cellId) override {
        return Method{"IMbnConnection::GetCellId"}.GetText(TRV_CMD_GET_CELL_ID, cellId);
    }

    MbnResult GetIpAddress(MbnString* address) override {
        return Method{"IMbnConnectionEx_1::GetIpAddress"}.GetText(TRV_CMD_GET_IP_ADDRESS, address);
    }

    MbnResult GetDnsServers(MbnString* primary, MbnString* secondary) override {
        return Guarded([&] {
            Answer in = Method{"IMbnConnectionEx_1::GetDnsServers"}.Ask(TRV_CMD_GET_DNS_SERVERS);
            return GiveTexts(in, {primary, secondary});
        });
    }

    MbnResult GetDisconnectCause(uint32_t* cause) override {
        return Method{"IMbnConnectionEx_2::GetDisconnectCause"}.GetWords(TRV_CMD_GET_DISCONNECT_CAUSE, {cause});
    }

private:
    MbnResult Start(const char* method, NamedRequest request, uint32_t* requestId, const char* completion,
                    decltype(&IMbnConnectionEvents::OnConnectComplete) slot) {
        return Guarded([&] {
            if (!kAudience.IsPresent(method))
                return E_MBN_FAILURE;
            const ErrorCode error = CommandHandler::SendAsyncRequest(
                request.id, {}, requestId, *this, kAudience.Completion(completion, slot, this));
            return CheckErrorCode("imbn_connection::CheckErrorCode", request.name, error, log::kInfo,
                                  log::kInfo);
        });
    }
};

class NetworkStatistics final : public Object<IMbnNetworkStatistics> {
public:
    MbnResult GetAccumulativeStatistics(AccumulativeStatistics* statistics) override {
        return Guarded([&] {
            Answer in = Method{"IMbnNetworkStatistics::GetAccumulativeStatistics"}.Ask(
                TRV_CMD_GET_PERSISTENT_NET_STATISTICS);
            return GiveRecord(in, statistics, {in.U64(), in.U64(), in.U64()});
        });
    }

    MbnResult ResetAccumulativeStatistics() override {
        return Guarded([] {
            const ErrorCode error = CommandHandler::SendRequestNoWait(TRV_CMD_RESET_PERSISTENT_NET_STATISTICS);
            if (error) {
                LOG_AS("IMbnNetworkStatistics::ResetAccumulativeStatistics", log::kWarning,
                       "Error when trying to reset accumulative statistics.(error code: %s)\n",
                       TrvError2String(error));
            }
            return ConvertTrvError2MbnError(error);
        });
    }
};

}  // namespace
}  // namespace trv

namespace trelvane {

IMbnConnection* IMbnConnectionGetNew() {
    return trv::New<trv::Connection>();
}

IMbnConnectionEx_1* IMbnConnectionGetNewEx_1() {
    return trv::New<trv::Connection>();
}

IMbnConnectionEx_2* IMbnConnectionGetNewEx_2() {
    return trv::New<trv::Connection>();
}

IMbnNetworkStatistics* IMbnNetworkStatisticsGetNew() {
    return trv::New<trv::NetworkStatistics>();
}

}  // namespace trelvane
