#include <gmock/gmock.h>

#include <set>

#include "Service/core/core.h"
#include "Service/program/features.h"
#include "tests/support/test_pc.h"

namespace trv::test {
namespace {

/// The whole product's catalog, in a core that never runs.
class Catalogue : public testing::Test {
protected:
    Catalogue() { AddAllFeatures(core); }

    const Catalog& catalog() { return core.GetCatalog(); }

    TestPc pc;
    CCore core;
};

// The log, and whoever reads it, knows each command by these names.
TEST_F(Catalogue, MakesTheCommandOfEachRequestUnderItsOwnName) {
    struct Row {
        const char* name;
        std::vector<uint32_t> ids;
    };
    const Row rows[] = {
        {"CCmdGetString", {1, 3, 4, 5, 6, 7, 22, 24, 25, 27, 106, 109, 419, 2, 12, 19, 26, 601}},
        {"CCmdGetInt", {11, 13, 14, 17, 104, 112, 200, 300}},
        {"CCmdGetDriverVersions", {8}},
        {"CCmdGetCellId", {9}},
        {"CCmdGetOperatorDisplayString", {10, 23}},
        {"CCmdSetCFUN", {15}},
        {"CCmdSetPlmnMode", {16}},
        {"CCmdGetManualSelectionModeAllowed", {18}},
        {"CCmdGetChannelInfo", {20}},
        {"CCmdSetGeneric", {21, 29, 103, 306, 750, 760}},
        {"CCmdGetLAC", {28}},
        {"CCmdGetRssiReporting", {30}},
        {"CCmdGetNetStatus", {100, 113}},
        {"CCmdConnect", {101}},
        {"CCmdPersistantNetStats", {107, 108}},
        {"CCmdGetNetworkSupport", {111}},
        {"CCmdGetCellInformation", {114}},
        {"CCmdUnlockSim", {201}},
        {"CCmdFacilityLock", {202, 203, 204, 205, 206, 207}},
        {"CCmdGetGPSStatus", {301}},
        {"CCmdSetGPS", {302}},
        {"CCmdSetGpsSuplConfig", {303}},
        {"CCmdGetGpsSuplConfig", {304}},
        {"CCmdGetGpsSupport", {305}},
        {"CCmdGetGPSPosition", {307}},
        {"CCmdGPSAutoSensing", {308, 309}},
        {"CCmdGPSAssistanceData", {310, 311, 312, 313}},
        {"CCmdPhonebook", {320, 321, 322, 323}},
        {"CCmdIncomingSMSEx", {400, 402}},
        {"CCmdIncomingSMS", {401, 403, 422}},
        {"CCmdDeleteSMSEx", {404}},
        {"CCmdDeleteSMS", {405}},
        {"CCmdOutgoingSMSEx", {406, 408}},
        {"CCmdOutgoingSMS", {407, 409, 411}},
        {"CCmdConfigureSMSEx", {412, 413, 415, 416, 418}},
        {"CCmdConfigureSMS", {414, 417, 420, 421}},
        {"CCmdSmsFilter", {423, 424, 425, 426}},
        {"CCmdMessageRelay", {450, 451, 452, 453, 454}},
        {"CCmdProfileHandler", {500, 501, 502, 503, 504, 505, 506}},
        {"CCmdGetStatus", {600}},
        {"CCmdConfigHandler", {700, 701, 702, 703, 704, 705, 707, 708, 709, 710, 711, 712}},
        {"CCmdInstallCert", {751}},
        {"CCmdGetFrequencyBands", {770}},
        {"CCmdSetFrequencyBands", {771}},
        {"CCmdTransferBuffer", {790, 791}},
        {"CCmdTransparentChannelSend", {802, 803}},
        {"CCmdModuleUpgrade", {900, 901, 902, 903}},
        {"CCmdGetWakeConfig", {920}},
        {"CCmdSetWakeConfig", {921}},
    };
    std::set<uint32_t> named;
    for (const auto& [name, ids] : rows) {
        for (const uint32_t id : ids) {
            named.insert(id);
            ASSERT_TRUE(catalog().requests.contains(id)) << id;
            const CmdPtr command = catalog().requests.at(id)(CommandPacket{.CmdType = 1, .CmdId = id});
            ASSERT_TRUE(command) << id;
            EXPECT_STREQ(command->GetName(), name) << id;
        }
    }
    for (const auto& [id, make] : catalog().requests)
        EXPECT_TRUE(named.contains(id)) << "request " << id << " has a command that this test does not name";
}

TEST_F(Catalogue, MakesTheInternalCommandsUnderTheirOwnNames) {
    os::Event done;
    const std::pair<CmdPtr, const char*> made[] = {
        {catalog().radioLogic(false, 0), "CmdSystemRadioLogic"},
        {catalog().systemSetup(), "CCmdSystemSetup"},
        {catalog().systemSimLock(), "CCmdSystemSimLock"},
        {catalog().systemRegistration(), "CCmdSystemRegistration"},
        {catalog().queryAttachMode(), "CCmdGenericInternal"},
        {catalog().setRadioState(RADIO_ON), "CCmdSetCFUN"},
        {catalog().prepareSleep(SYS_SUSPEND, done), "CCmdSystemPrepareSleep"},
        {catalog().getInt(TRV_CMD_GET_RADIO_STATE), "CCmdGetInt"},
        {catalog().setGeneric(TRV_CMD_SET_RSSI_REPORTING), "CCmdSetGeneric"},
        {catalog().sendAtText("AT\r\n"), "CCmdSetGeneric"},
        {catalog().profileDeletionWorkaround(), "CCmdProfileDeletionWorkaround"},
        {catalog().connect(true, false), "CCmdConnect"},
        {catalog().systemConnection(CONNECTION_CONNECTED, CONNECTION_DISCONNECTED), "CCmdSystemConnection"},
        {catalog().setWakeConfig(), "CCmdSetWakeConfig"},
        {catalog().newProvisioningSettings(), "CCmdNewProvisioningSettings"},
        {catalog().moduleUpgrade(UpgradeSource::Startup, 0), "CCmdModuleUpgrade"},
        {catalog().simRefresh(), "CCmdSATRsh"},
        {catalog().lociChange(), "CCmdLociChange"},
        {catalog().reportSmsStorageFull(), "CCmdConfigureSMSEx"},
        {catalog().configureSms(TRV_CMD_SMS_SET_STORAGE, {}), "CCmdConfigureSMS"},
        {catalog().incomingSms(TRV_EVENT_NEW_SMS_PDU, 1), "CCmdIncomingSMS"},
        {catalog().incomingSmsEx(TRV_EVENT_NEW_SMS_MSG, 1), "CCmdIncomingSMSEx"},
        {catalog().getGpsStatus(), "CCmdGetGPSStatus"},
        {catalog().getGpsSupport(), "CCmdGetGpsSupport"},
        {catalog().getGpsPosition(), "CCmdGetGPSPosition"},
        {catalog().setGps(GPS_MODE_STANDALONE), "CCmdSetGPS"},
        {catalog().setGpsSuplConfig(AUTO_PROFILE_SET, SuplProfile{}), "CCmdSetGpsSuplConfig"},
    };
    for (const auto& [command, name] : made) {
        ASSERT_TRUE(command) << name;
        EXPECT_STREQ(command->GetName(), name);
    }
}

// The service looks for these in the queue, to queue no second one.
TEST_F(Catalogue, QueuedCommandsAreFoundByTheirKind) {
    std::pair<CmdPtr, const CmdKind*> made[] = {
        {catalog().setGps(GPS_MODE_OFF), &kind::kSetGPS},
        {catalog().getGpsSupport(), &kind::kGetGpsSupport},
        {catalog().systemRegistration(), &kind::kSystemRegistration},
        {catalog().connect(true, false), &kind::kConnect},
    };
    CCmdHandler& queue = core.GetCmdHandler();
    for (auto& [command, kind] : made) {
        ASSERT_TRUE(command) << kind->name;
        EXPECT_FALSE(queue.IsInQueue(*kind)) << kind->name;
        queue.AddCommandToQueue(std::move(command));
        EXPECT_TRUE(queue.IsInQueue(*kind)) << kind->name;
    }
    EXPECT_FALSE(queue.IsInQueue(kind::kGetGPSStatus));
    queue.CancelAllPendingCommands();
}

}  // namespace
}  // namespace trv::test
