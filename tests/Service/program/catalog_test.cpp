#include <gmock/gmock.h>

#include <fstream>
#include <set>
#include <sstream>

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

// The log, and whoever reads it, knows each command by the names in request_commands.txt.
TEST_F(Catalogue, MakesTheCommandOfEachRequestUnderItsOwnName) {
    std::ifstream file{TRV_REQUEST_COMMANDS};
    ASSERT_TRUE(file);
    std::set<uint32_t> named;
    for (std::string line; std::getline(file, line);) {
        std::istringstream row{line};
        std::string name;
        if (line.starts_with('#') || !(row >> name))
            continue;
        for (uint32_t id = 0; row >> id;) {
            named.insert(id);
            ASSERT_TRUE(catalog().requests.contains(id)) << id;
            const CmdPtr command = catalog().requests.at(id)(CommandPacket{.CmdType = 1, .CmdId = id});
            ASSERT_TRUE(command) << id;
            EXPECT_EQ(command->GetName(), name) << id;
        }
    }
    for (const auto& [id, make] : catalog().requests)
        EXPECT_TRUE(named.contains(id))
            << "request " << id << " has a command that request_commands.txt does not name";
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
