// What needs the stand-in PC's clock or its user.

#include <future>

#include "platform/posix/stand_in.h"
#include "platform/registry.h"
#include "tests/SDK/scripted_test.h"

namespace trv::test {
namespace {

TEST_F(Scripted, SlowRequestsAreGivenAsLongAsTheServiceTakes) {
    const auto book = Own(IMbnPhonebookGetNew());
    int32_t count = 0;
    const std::tuple<std::function<MbnResult()>, uint32_t> cases[] = {
        {[&] { return book->DeleteEntry(1); }, 30000},
        {[&] { return book->ReadAllEntries(nullptr, &count); }, 300000},
        {[] { return IMbnInterfaceGetInstance()->SendAtCommand(u"AT\r\n", nullptr, 0); }, 120000},
    };
    for (const auto& [call, timeoutMs] : cases) {
        const uint32_t start = os::TickCount();
        auto result = std::async(std::launch::async, call);
        server->TakeRequest();
        // Each turn waits one real millisecond and moves the clock by 1000, so the 300000 case
        // takes about 300 turns.
        while (result.wait_for(std::chrono::milliseconds{1}) != std::future_status::ready)
            os::AdvanceClock(1000);
        EXPECT_EQ(result.get(), E_MBN_TIMEOUT);
        // A lower bound only, since the clock moves in whole seconds and may pass the limit before
        // the call returns.
        EXPECT_GE(os::TickCount() - start, timeoutMs);
    }
}

TEST_F(Scripted, EachRequestForgetsOneThatHasWaitedForTenMinutes) {
    journal.Subscribe({MBN_EVENT_TYPE_CONNECTION_EVENTS});
    const auto connection = Own(IMbnConnectionGetNew());
    connection->Connect(nullptr);
    connection->Disconnect(id);
    // Taken in the order sent: Connect's request is the one to be forgotten, Disconnect's the one
    // to be kept.
    const CommandPacket forgotten = server->TakeRequest(), kept = server->TakeRequest();

    os::AdvanceClock(602000);
    server->Answer(TRV_CMD_GET_CELL_ID, Payload(""));
    ASSERT_EQ(connection->GetCellId(nullptr), MBN_OK);
    // The forgotten request is answered first, so a line from it would be in the journal before
    // the completion awaited below.
    server->Send(forgotten.Response(0));
    server->Send(kept.Response(0));
    EXPECT_EQ(journal.Completion(MBN_OK), "3 Disconnect 0");
    journal.UnsubscribeAll();
    EXPECT_THAT(journal.Lines(), testing::IsEmpty());
}

TEST_F(Scripted, TheGpsModeCarriesTheUsersProxy) {
    constexpr os::RegistryPath kSettings{"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"};
    ASSERT_TRUE(os::CreateRegistryKey(kSettings));
    ASSERT_TRUE(os::WriteRegistry(kSettings, "ProxyServer", u"ftp=f:21;http=Proxy:80"));
    journal.Subscribe({MBN_EVENT_TYPE_SUPL_SETTINGS_UPDATE});
    server->Answer(TRV_CMD_SET_GPS_MODE);
    EXPECT_EQ(Own(IMbnGpsGetNew())->SetMode(MBN_GPS_MODE_LTO, 5, id), MBN_OK);
    EXPECT_EQ(server->TakeRequest().payload, Payload(2, 5, "http://proxy:80"));
}

}  // namespace
}  // namespace trv::test
