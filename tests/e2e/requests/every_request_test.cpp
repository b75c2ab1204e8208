// Every request that a client can send, with noise for a payload.

#include <random>
#include <set>

#include "platform/format.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

// Sends each request id in the table three times with random bytes as its payload, and checks that
// the service answers and still works at the end. The test notes the id behind each packet id and
// waits for an answer or a module state event before it goes on, so apart from the status dump one
// request at a time is under way. The answers are judged after the loop, by the packet ids noted
// in it. A new command has to be added to this table, or the test does not cover it.
constexpr uint32_t kRequestIds[] = {TRV_CMD_GET_IMEI,
                                    TRV_CMD_GET_IMSI,
                                    TRV_CMD_GET_ICCID,
                                    TRV_CMD_GET_OWN_NUMBER,
                                    TRV_CMD_GET_MODEL,
                                    TRV_CMD_GET_FIRMWARE_REVISION,
                                    TRV_CMD_GET_HW_VERSION,
                                    TRV_CMD_GET_DRIVER_VERSION,
                                    TRV_CMD_GET_CELL_ID,
                                    TRV_CMD_GET_OPERATOR_DISPLAY_STRING,
                                    TRV_CMD_GET_MNC_LENGTH,
                                    TRV_CMD_GET_INDICATORS,
                                    TRV_CMD_GET_REGISTER_MODE,
                                    TRV_CMD_GET_RADIO_STATE,
                                    TRV_CMD_SET_RADIO_STATE,
                                    TRV_CMD_SET_REGISTER_MODE,
                                    TRV_CMD_GET_W_DISABLE_STATE,
                                    TRV_CMD_GET_MANUAL_SELECTION_MODE_ALLOWED,
                                    TRV_CMD_SEND_AT_COMMAND,
                                    TRV_CMD_GET_CHANNEL_INFO,
                                    TRV_CMD_RESET_MODULE,
                                    TRV_CMD_GET_CUSTOMIZATION_VERSION,
                                    TRV_CMD_GET_OPERATOR_DISPLAY_STRING_W,
                                    TRV_CMD_GET_FW_PRODUCT,
                                    TRV_CMD_GET_NETWORK_CUSTOMIZATION_VERSION,
                                    TRV_CMD_GET_CURRENT_NETWORK_SETTING,
                                    TRV_CMD_GET_MANUFACTURER,
                                    TRV_CMD_GET_LAC,
                                    TRV_CMD_SET_RSSI_REPORTING,
                                    TRV_CMD_GET_RSSI_REPORTING,
                                    TRV_CMD_GET_NET_REGISTRATION,
                                    TRV_CMD_CONNECT_NDIS,
                                    TRV_CMD_DISCONNECT,
                                    TRV_CMD_GET_CONNECTION_STATE,
                                    TRV_CMD_GET_NET_STATISTICS,
                                    TRV_CMD_GET_IP_ADDRESS,
                                    TRV_CMD_GET_PERSISTENT_NET_STATISTICS,
                                    TRV_CMD_RESET_PERSISTENT_NET_STATISTICS,
                                    TRV_CMD_GET_DNS_SERVERS,
                                    TRV_CMD_GET_NETWORK_SUPPORT,
                                    TRV_CMD_GET_DISCONNECT_CAUSE,
                                    TRV_CMD_GET_PS_CS_REGISTRATION,
                                    TRV_CMD_GET_CELL_INFORMATION,
                                    TRV_CMD_GET_SIMLOCK_STATE,
                                    TRV_CMD_UNLOCK_SIM,
                                    TRV_CMD_CHANGE_SIM_PASSWORD,
                                    TRV_CMD_QUERY_SIMLOCK_FACILITY,
                                    TRV_CMD_ENABLE_SIMLOCK_FACILITY,
                                    TRV_CMD_DISABLE_SIMLOCK_FACILITY,
                                    TRV_CMD_GET_PIN_INFORMATION,
                                    TRV_CMD_GET_PIN_INFORMATION_EX,
                                    TRV_CMD_GET_GPS_COM_PORT,
                                    TRV_CMD_GET_GPS_STATUS,
                                    TRV_CMD_SET_GPS_MODE,
                                    TRV_CMD_SET_GPS_SUPL_CONFIG,
                                    TRV_CMD_GET_GPS_SUPL_CONFIG,
                                    TRV_CMD_GET_GPS_SUPPORT,
                                    TRV_CMD_GPS_SUPL_NOTIFICATION_RESPONSE,
                                    TRV_CMD_GET_GPS_POSITION,
                                    TRV_CMD_SET_GPS_AUTOSENSING,
                                    TRV_CMD_GET_GPS_AUTOSENSING,
                                    TRV_CMD_ENABLE_ASSISTED_GPS_DATA_EVENT,
                                    TRV_CMD_DISABLE_ASSISTED_GPS_DATA_EVENT,
                                    TRV_CMD_GET_ASSISTED_GPS_DATA_EVENT_STATE,
                                    TRV_CMD_ALLOW_ASSISTED_GPS_DATA_DOWNLOAD,
                                    TRV_CMD_PHONEBOOK_GET_INFO,
                                    TRV_CMD_PHONEBOOK_READ,
                                    TRV_CMD_PHONEBOOK_WRITE,
                                    TRV_CMD_PHONEBOOK_DELETE,
                                    TRV_CMD_SMS_READ_ALL_MSG,
                                    TRV_CMD_SMS_READ_ALL_PDU,
                                    TRV_CMD_SMS_READ_MSG,
                                    TRV_CMD_SMS_READ_PDU,
                                    TRV_CMD_SMS_DELETE_MSG,
                                    TRV_CMD_SMS_DELETE_PDU,
                                    TRV_CMD_SMS_SAVE_TEXT,
                                    TRV_CMD_SMS_WRITE_PDU,
                                    TRV_CMD_SMS_SEND_TEXT,
                                    TRV_CMD_SMS_SEND_PDU,
                                    TRV_CMD_SMS_SEND_STORED,
                                    TRV_CMD_SMS_GET_CONFIG,
                                    TRV_CMD_SMS_SET_CONFIG,
                                    TRV_CMD_SMS_SET_STORAGE,
                                    TRV_CMD_SMS_SET_INDICATIONS,
                                    TRV_CMD_SMS_GET_STORAGE_STATUS,
                                    TRV_CMD_SMS_GET_PDU_STORAGE_STATUS,
                                    TRV_CMD_SMS_INIT_CONFIG,
                                    TRV_CMD_SMS_GET_SERVICE_CENTER,
                                    TRV_CMD_SMS_SET_SERVICE,
                                    TRV_CMD_SMS_GET_SERVICE,
                                    TRV_CMD_SMS_GET_NBR_OF_NEW_SMS,
                                    TRV_CMD_SMS_FILTER_ADD,
                                    TRV_CMD_SMS_FILTER_DELETE,
                                    TRV_CMD_SMS_FILTER_CLEAR,
                                    TRV_CMD_SMS_FILTER_LIST,
                                    TRV_CMD_MSG_RELAY_SHOW_AVAILABLE_MSGS,
                                    TRV_CMD_MSG_RELAY_READ_MSG,
                                    TRV_CMD_MSG_RELAY_SEND_MSG,
                                    TRV_CMD_MSG_RELAY_SEND_TEST_MSG,
                                    TRV_CMD_MSG_RELAY_DELETE_MSG,
                                    TRV_CMD_GET_CURRENT_PROFILE,
                                    TRV_CMD_GET_PROFILE_LIST,
                                    TRV_CMD_UPDATE_PROFILE,
                                    TRV_CMD_DELETE_PROFILE,
                                    TRV_CMD_SET_CURRENT_PROFILE,
                                    TRV_CMD_GET_PROFILE_LIST_EX,
                                    TRV_CMD_IMPORT_PROFILE_LIST,
                                    TRV_CMD_GET_STATUS,
                                    TRV_CMD_SCAN_NETWORKS,
                                    TRV_CMD_DEBUG_STATUS_DUMP,
                                    TRV_CMD_CONFIG_GET_AUTORADIO,
                                    TRV_CMD_CONFIG_SET_AUTORADIO,
                                    TRV_CMD_CONFIG_GET_AUTOCONNECT_STARTUP,
                                    TRV_CMD_CONFIG_SET_AUTOCONNECT_STARTUP,
                                    TRV_CMD_CONFIG_GET_SLEEP_CFUN,
                                    TRV_CMD_CONFIG_SET_SLEEP_CFUN,
                                    TRV_CMD_GET_DIAGNOSIS,
                                    TRV_CMD_CONFIG_GET_ALLOW_AUTOCONNECT_AFTER_SLEEP,
                                    TRV_CMD_CONFIG_SET_ALLOW_AUTOCONNECT_AFTER_SLEEP,
                                    TRV_CMD_CONFIG_GET_KEEP_RADIOSTATE_DURING_SLEEP,
                                    TRV_CMD_CONFIG_SET_KEEP_RADIOSTATE_DURING_SLEEP,
                                    TRV_CMD_CONFIG_GET_SHUTDOWN_CFUN,
                                    TRV_CMD_CONFIG_SET_SHUTDOWN_CFUN,
                                    TRV_CMD_CERTIFICATE_UNKNOWN_RESPONSE,
                                    TRV_CMD_INSTALL_CERTIFICATE,
                                    TRV_CMD_PROVISIONING_INSTALL_RESPONSE,
                                    TRV_CMD_GET_FREQUENCY_BANDS,
                                    TRV_CMD_SET_FREQUENCY_BANDS,
                                    TRV_CMD_TRANSFER_BUFFER,
                                    TRV_CMD_FREE_BUFFER,
                                    TRV_CMD_TRANSPARENT_CHANNEL_SEND,
                                    TRV_CMD_TRANSPARENT_CHANNEL_SEND_BUFFER,
                                    TRV_CMD_MODULE_UPGRADE_GET_INFO,
                                    TRV_CMD_MODULE_UPGRADE_VERIFY,
                                    TRV_CMD_MODULE_UPGRADE_VERIFY_ACTIVATION,
                                    TRV_CMD_MODULE_UPGRADE_VERIFY_NDFU_ACTIVATION,
                                    TRV_CMD_GET_WAKE_CONFIG,
                                    TRV_CMD_SET_WAKE_CONFIG};

// Each byte takes one draw and keeps its low eight bits. The generator comes by reference, so it
// moves on from payload to payload; passed by value, it would give the same bytes again until the
// caller drew a number itself. A size of 0 draws nothing and gives an empty payload.
Bytes Noise(std::mt19937& random, size_t size) {
    Bytes noise(size);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(random());
    return noise;
}

using EveryRequest = ServiceTest;

// Whatever a client sends, it gets one answer, no other client's, and the service goes on working. Some noise
// restarts the module, and a request that is queued when it goes is cancelled without an answer.
TEST_F(EveryRequest, WithNoiseIsAnsweredOnceAndLeavesAWorkingService) {
    StartWithModem();
    // The standard fixes the sequence of mt19937, so the seed 1 gives the same payloads on each
    // run and a failure can be repeated. Every draw shifts the later ones: a new id in the middle
    // of the table changes the noise of the ids after it, and with it perhaps which of them
    // restart the module.
    std::mt19937 random{1};
    std::map<uint32_t, uint32_t> idOfPacket;
    // Packets that had no answer when the module changed its state. A late answer to one of them
    // is still allowed, and is checked like the others below.
    std::set<uint32_t> cancelled;
    for (const uint32_t id : kRequestIds) {
        // The lengths are no payload, a short one of 1 to 64 bytes, and kMaxRequestPayload. The
        // list is built once for each id, so the short length is drawn before the noise of that
        // id.
        for (const size_t size : {size_t{0}, size_t{1} + random() % 64, kMaxRequestPayload}) {
            // A module state event left over from the request before would end the wait below at
            // once, and a request that is merely slow would then count as cancelled.
            client.ForgetEvents();
            const uint32_t packetId = client.Send(id, Noise(random, size));
            if (id == TRV_CMD_DEBUG_STATUS_DUMP)
                continue;  // It only writes the log.
            // Noted only after the status dump has been left out, as the check at the end wants an
            // answer or a cancellation for every packet in this map.
            idOfPacket[packetId] = id;
            try {
                // Either sign ends the wait, since a cancelled request would never meet the first
                // condition. Both can be there at once; the answer then counts, and the request is
                // not put among the cancelled.
                AdvanceUntil([&] {
                    return client.HasResponse(packetId) || client.CountEvents(TRV_EVENT_MODULE_STATE) > 0;
                });
                if (!client.HasResponse(packetId)) {
                    cancelled.insert(packetId);
                    // Without this wait the next request could run into the same restart and be
                    // cancelled too, though its own noise was not the cause.
                    AwaitModem();
                }
            } catch (...) {
                // The exception alone would not tell which request hung, so its id and length are
                // added here. The rethrow still ends the test, as later requests would meet a
                // service in an unknown state.
                ADD_FAILURE() << Format("request %u with %u bytes of noise got no answer", id, size);
                throw;
            }
        }
    }
    // Each wait ended at the first answer, so a second one may come while later requests run, or
    // after the last. The answers are therefore taken together here and not in the loop.
    Settle();

    std::set<uint32_t> answered;
    std::set<uint32_t> notImplemented;
    for (const Received& response : client.TakeResponses(0)) {
        if (response.ErrorCode == TRV_NOT_IMPLEMENTED)
            notImplemented.insert(response.CmdId);
        // A packet id that was never noted is compared with id 0, because operator[] adds an entry
        // with that value. An answer to the status dump would end up there as well.
        EXPECT_EQ(response.CmdId, idOfPacket[response.PacketId]) << response.PacketId;
        EXPECT_TRUE(answered.insert(response.PacketId).second)
            << "request " << response.CmdId << " answered twice";
    }
    for (const auto& [packetId, id] : idOfPacket)
        EXPECT_TRUE(answered.contains(packetId) || cancelled.contains(packetId)) << "request " << id;
    // Bounds how many requests may go without an answer. The table has 138 ids; without the status
    // dump, 137 are sent three times, which makes 411 packets, and 411 / 10 is 41, so at most 40
    // may be cancelled. Without the bound, a service that lost the module at each request would
    // pass.
    EXPECT_LT(cancelled.size(), idOfPacket.size() / 10);
    // Every id is one that the service knows, even when the payload is noise.
    EXPECT_THAT(notImplemented, testing::IsEmpty());

    // The last request may have restarted the module. The command then goes through the service to
    // the module and back, so its answer shows that both of them still work.
    AwaitModem();
    const Received echo =
        client.Request(TRV_CMD_SEND_AT_COMMAND, PayloadWriter{}.U32(0).Text("AT+CGSN\r\n").Take());
    EXPECT_EQ(echo.ErrorCode, TRV_NO_ERRORS);
}

}  // namespace
}  // namespace trv::test
