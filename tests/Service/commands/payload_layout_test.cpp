// What a waiting command keeps of its request's payload. Each request id's longest payload, as the wire layout
// allows it, must reach the command whole; of what follows it, no more than one byte is kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "Service/core/core.h"
#include "Service/program/features.h"
#include "protocol/ids.h"
#include "protocol/payload.h"
#include "tests/support/test_pc.h"

namespace trv::test {
namespace {

/// A request whose command reads all of what it is sent, as far as a packet goes.
const Bytes kWhole(kMaxRequestPayload, 0x5A);

/// A phonebook entry at its largest: the index, then a number and a name of 60 and 61 units.
Bytes LargestPhonebookEntry() {
    return PayloadWriter{}.I32(7).Text16(std::u16string(60, u'5')).Text16(std::u16string(61, u'N')).Take();
}

struct Layout {
    Bytes longest;
    std::vector<uint32_t> ids;
};

/// Every request's longest payload, the empty one included: an id that the catalog knows and that has no row
/// here fails.
const std::vector<Layout>& Layouts() {
    static const std::vector<Layout> layouts{
        // Nothing: the module and the network.
        {{},
         {TRV_CMD_GET_IMEI, TRV_CMD_GET_IMSI, TRV_CMD_GET_ICCID, TRV_CMD_GET_OWN_NUMBER, TRV_CMD_GET_MODEL,
          TRV_CMD_GET_FIRMWARE_REVISION, TRV_CMD_GET_HW_VERSION, TRV_CMD_GET_DRIVER_VERSION,
          TRV_CMD_GET_CELL_ID, TRV_CMD_GET_OPERATOR_DISPLAY_STRING, TRV_CMD_GET_MNC_LENGTH,
          TRV_CMD_GET_INDICATORS, TRV_CMD_GET_REGISTER_MODE, TRV_CMD_GET_RADIO_STATE}},
        {{},
         {TRV_CMD_GET_W_DISABLE_STATE, TRV_CMD_GET_MANUAL_SELECTION_MODE_ALLOWED, TRV_CMD_GET_CHANNEL_INFO,
          TRV_CMD_GET_CUSTOMIZATION_VERSION, TRV_CMD_GET_OPERATOR_DISPLAY_STRING_W, TRV_CMD_GET_FW_PRODUCT,
          TRV_CMD_GET_NETWORK_CUSTOMIZATION_VERSION, TRV_CMD_GET_CURRENT_NETWORK_SETTING,
          TRV_CMD_GET_MANUFACTURER, TRV_CMD_GET_LAC, TRV_CMD_GET_RSSI_REPORTING}},
        // The connection.
        {{},
         {TRV_CMD_GET_NET_REGISTRATION, TRV_CMD_CONNECT_NDIS, TRV_CMD_GET_CONNECTION_STATE,
          TRV_CMD_GET_IP_ADDRESS, TRV_CMD_GET_PERSISTENT_NET_STATISTICS,
          TRV_CMD_RESET_PERSISTENT_NET_STATISTICS, TRV_CMD_GET_DNS_SERVERS, TRV_CMD_GET_NETWORK_SUPPORT,
          TRV_CMD_GET_DISCONNECT_CAUSE, TRV_CMD_GET_PS_CS_REGISTRATION, TRV_CMD_GET_CELL_INFORMATION}},
        // The SIM, GPS and the phonebook.
        {{},
         {TRV_CMD_GET_SIMLOCK_STATE, TRV_CMD_GET_GPS_COM_PORT, TRV_CMD_GET_GPS_STATUS,
          TRV_CMD_GET_GPS_SUPL_CONFIG, TRV_CMD_GET_GPS_SUPPORT, TRV_CMD_GET_GPS_POSITION,
          TRV_CMD_GET_GPS_AUTOSENSING, TRV_CMD_ENABLE_ASSISTED_GPS_DATA_EVENT,
          TRV_CMD_DISABLE_ASSISTED_GPS_DATA_EVENT, TRV_CMD_GET_ASSISTED_GPS_DATA_EVENT_STATE,
          TRV_CMD_PHONEBOOK_GET_INFO, TRV_CMD_PHONEBOOK_READ}},
        // Messages.
        {{},
         {TRV_CMD_SMS_GET_CONFIG, TRV_CMD_SMS_GET_STORAGE_STATUS, TRV_CMD_SMS_GET_PDU_STORAGE_STATUS,
          TRV_CMD_SMS_INIT_CONFIG, TRV_CMD_SMS_GET_SERVICE_CENTER, TRV_CMD_SMS_GET_SERVICE,
          TRV_CMD_SMS_GET_NBR_OF_NEW_SMS, TRV_CMD_SMS_FILTER_CLEAR, TRV_CMD_SMS_FILTER_LIST,
          TRV_CMD_MSG_RELAY_SHOW_AVAILABLE_MSGS}},
        // Profiles, the service's settings, bands, the upgrade and waking.
        {{},
         {TRV_CMD_GET_CURRENT_PROFILE, TRV_CMD_GET_PROFILE_LIST, TRV_CMD_GET_PROFILE_LIST_EX,
          TRV_CMD_GET_STATUS, TRV_CMD_SCAN_NETWORKS, TRV_CMD_CONFIG_GET_AUTORADIO,
          TRV_CMD_CONFIG_GET_AUTOCONNECT_STARTUP, TRV_CMD_CONFIG_GET_SLEEP_CFUN,
          TRV_CMD_CONFIG_GET_ALLOW_AUTOCONNECT_AFTER_SLEEP, TRV_CMD_CONFIG_GET_KEEP_RADIOSTATE_DURING_SLEEP,
          TRV_CMD_CONFIG_GET_SHUTDOWN_CFUN, TRV_CMD_GET_FREQUENCY_BANDS, TRV_CMD_MODULE_UPGRADE_GET_INFO,
          TRV_CMD_GET_WAKE_CONFIG}},
        // One word: a state, a value to set, an index or a word naming messages.
        {Words(RADIO_ON), {TRV_CMD_SET_RADIO_STATE}},
        {Words(1),
         {TRV_CMD_CONFIG_SET_AUTORADIO, TRV_CMD_CONFIG_SET_AUTOCONNECT_STARTUP, TRV_CMD_CONFIG_SET_SLEEP_CFUN,
          TRV_CMD_CONFIG_SET_ALLOW_AUTOCONNECT_AFTER_SLEEP, TRV_CMD_CONFIG_SET_KEEP_RADIOSTATE_DURING_SLEEP,
          TRV_CMD_CONFIG_SET_SHUTDOWN_CFUN, TRV_CMD_ALLOW_ASSISTED_GPS_DATA_DOWNLOAD, TRV_CMD_SMS_SET_SERVICE,
          TRV_CMD_SMS_SET_INDICATIONS}},
        {Words(3),
         {TRV_CMD_PHONEBOOK_DELETE, TRV_CMD_SMS_FILTER_DELETE, TRV_CMD_MSG_RELAY_READ_MSG,
          TRV_CMD_MSG_RELAY_DELETE_MSG}},
        {Words(0x20003),
         {TRV_CMD_SMS_READ_ALL_MSG, TRV_CMD_SMS_READ_ALL_PDU, TRV_CMD_SMS_READ_MSG, TRV_CMD_SMS_READ_PDU}},
        // A manual choice of network and access technology.
        {Words(1, 24001, 2), {TRV_CMD_SET_REGISTER_MODE}},
        {Words(1, 0, 1), {TRV_CMD_SMS_SET_STORAGE}},
        // One message, by its mode and its index word.
        {Words(0, 0x20003), {TRV_CMD_SMS_DELETE_MSG, TRV_CMD_SMS_DELETE_PDU}},
        // The user's verdict.
        {{1},
         {TRV_CMD_MODULE_UPGRADE_VERIFY, TRV_CMD_MODULE_UPGRADE_VERIFY_ACTIVATION,
          TRV_CMD_MODULE_UPGRADE_VERIFY_NDFU_ACTIVATION}},
        {LargestPhonebookEntry(), {TRV_CMD_PHONEBOOK_WRITE}},
        // Texts, lists and data that may take a whole packet.
        {kWhole,
         {TRV_CMD_SEND_AT_COMMAND, TRV_CMD_RESET_MODULE, TRV_CMD_SET_RSSI_REPORTING, TRV_CMD_DISCONNECT,
          TRV_CMD_GPS_SUPL_NOTIFICATION_RESPONSE, TRV_CMD_CERTIFICATE_UNKNOWN_RESPONSE,
          TRV_CMD_PROVISIONING_INSTALL_RESPONSE, TRV_CMD_INSTALL_CERTIFICATE, TRV_CMD_SET_FREQUENCY_BANDS,
          TRV_CMD_SET_WAKE_CONFIG}},
        {kWhole,
         {TRV_CMD_UNLOCK_SIM, TRV_CMD_CHANGE_SIM_PASSWORD, TRV_CMD_QUERY_SIMLOCK_FACILITY,
          TRV_CMD_ENABLE_SIMLOCK_FACILITY, TRV_CMD_DISABLE_SIMLOCK_FACILITY, TRV_CMD_GET_PIN_INFORMATION,
          TRV_CMD_GET_PIN_INFORMATION_EX}},
        {kWhole,
         {TRV_CMD_SET_GPS_MODE, TRV_CMD_SET_GPS_SUPL_CONFIG, TRV_CMD_SET_GPS_AUTOSENSING,
          TRV_CMD_UPDATE_PROFILE, TRV_CMD_DELETE_PROFILE, TRV_CMD_SET_CURRENT_PROFILE,
          TRV_CMD_IMPORT_PROFILE_LIST}},
        {kWhole,
         {TRV_CMD_SMS_SAVE_TEXT, TRV_CMD_SMS_SEND_TEXT, TRV_CMD_SMS_WRITE_PDU, TRV_CMD_SMS_SEND_PDU,
          TRV_CMD_SMS_SEND_STORED, TRV_CMD_SMS_SET_CONFIG, TRV_CMD_SMS_FILTER_ADD, TRV_CMD_MSG_RELAY_SEND_MSG,
          TRV_CMD_MSG_RELAY_SEND_TEST_MSG}},
        {kWhole,
         {TRV_CMD_TRANSFER_BUFFER, TRV_CMD_FREE_BUFFER, TRV_CMD_TRANSPARENT_CHANNEL_SEND,
          TRV_CMD_TRANSPARENT_CHANNEL_SEND_BUFFER}},
    };
    return layouts;
}

/// Every request id that the catalog makes a command of, with its longest payload.
std::map<uint32_t, Bytes> LongestPayloads(const Catalog& catalog) {
    std::map<uint32_t, Bytes> rows;
    for (const Layout& layout : Layouts()) {
        for (const uint32_t id : layout.ids) {
            EXPECT_TRUE(catalog.requests.contains(id)) << id << " makes no command";
            EXPECT_TRUE(rows.emplace(id, layout.longest).second) << id << " has two rows";
        }
    }
    std::map<uint32_t, Bytes> longest;
    for (const auto& [id, make] : catalog.requests) {
        if (const auto row = rows.find(id); row != rows.end())
            longest.emplace(id, row->second);
        else
            ADD_FAILURE() << id << " has no row: give it its longest payload, or an empty one";
    }
    return longest;
}

class PayloadLayout : public testing::Test {
protected:
    PayloadLayout() { AddAllFeatures(core); }

    /// What the command made for request `id` with `payload` keeps of it.
    Bytes Kept(uint32_t id, const Bytes& payload) {
        const CmdPtr command = core.GetCatalog().requests.at(id)(
            CommandPacket{.CmdId = id, .ClientId = 1, .PacketId = 1, .payload = payload});
        if (!command)
            return {};
        const ByteView kept = command->Payload();
        return {kept.begin(), kept.end()};
    }

    TestPc pc;
    CCore core;
};

TEST_F(PayloadLayout, TheLongestPayloadReachesTheCommandWhole) {
    for (const auto& [id, longest] : LongestPayloads(core.GetCatalog()))
        EXPECT_EQ(Kept(id, longest), longest) << id;
}

TEST_F(PayloadLayout, OfWhatFollowsTheLayoutAtMostOneByteIsKept) {
    // The byte tells a command that checks it that something follows, and that the request is refused.
    for (const auto& [id, longest] : LongestPayloads(core.GetCatalog())) {
        Bytes longer = longest;
        longer.resize(kMaxRequestPayload, 0x5A);
        const Bytes kept = Kept(id, longer);
        EXPECT_LE(kept.size(), longest.size() + 1) << id;
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), longer.begin())) << id;
    }
}

}  // namespace
}  // namespace trv::test
