// The operator's settings, sent over the air, become the PC's.

#include "sim/provisioning.h"
#include "platform/format.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/SDK/support/journal.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

using testing::HasSubstr;

constexpr char kSuplFile[] = "CustomSuplProfiles.csv";

const sim::Provisioning::Account kData{.napId = "7",
                                       .name = "Operator net",
                                       .apn = "op.apn",
                                       .authentication = 2,
                                       .user = "opuser",
                                       .password = "data-s3cret"};
const sim::Provisioning::Account kSupl{.napId = "8",
                                       .name = "Locate",
                                       .apn = "supl.apn",
                                       .authentication = 1,
                                       .user = "suser",
                                       .password = "supl-s3cret"};

struct Provisioning : ServiceTest {
    Provisioning() {
        StartWithModem();
        AwaitClientLibrary();
    }

    /// The module is offered the document, and the user lets it install it.
    void Install(sim::Provisioning::Document document) {
        document.pin = "1234";
        modem.Get<sim::Provisioning>()->Receive(++m_id, std::move(document));
        EXPECT_EQ(client.WaitForEvent(TRV_EVENT_NEW_PROVISIONING_DOCUMENT).payload, Words(m_id, 1))
            << "the document's id, and that it asks for a PIN";
        EXPECT_EQ(Own(IMbnProvisioningGetNew())->VerifyProvisioningDocument(m_id, 1, MBN_TEXT("1234")), MBN_OK);
    }
    /// Waits until the service has read all that it takes from the document.
    void AwaitReading() {
        WaitForCommand("AT*ENAP?", m_id);
        Settle();
    }

    static std::optional<uint32_t> Setting(std::string_view name) {
        uint32_t value = 0;
        return os::ReadRegistry(os::kProductKey, name, value) ? std::optional{value} : std::nullopt;
    }

    /// The id and name of the current profile, and its APN and user.
    std::string Current() {
        const Received answer = client.Request(TRV_CMD_GET_CURRENT_PROFILE);
        PayloadReader in{answer.payload};
        const int32_t id = in.I32();
        const std::string name = Narrow(in.Text16());
        const std::string user = Narrow(in.Text16());
        in.Text16();
        return Format("%d %s %s %s", id, name, Narrow(in.Text16()), user);
    }

    uint32_t m_id = 0;
};

TEST_F(Provisioning, MakesTheDataAccountTheCurrentProfileAndTheSuplAccountTheSuplProfile) {
    Install({.data = kData, .suplServer = "supl.op.example", .supl = kSupl});
    const Received profile = client.WaitForEvent(TRV_EVENT_PROFILE_STATUS, MANUAL_PROFILE_SET_PROVISIONING);
    const Received supl = client.WaitForEvent(TRV_EVENT_SUPL_SETTINGS_UPDATE, MANUAL_PROFILE_SET_PROVISIONING);
    EXPECT_EQ(PayloadReader{ByteView{supl.payload}.subspan(12)}.Text(), "supl.op.example");
    const int32_t id = profile.Word(2);
    EXPECT_EQ(Current(), Format("%d Operator net op.apn opuser", id));
    EXPECT_EQ(Setting("ProfileId"), id);

    AwaitReading();
    EXPECT_EQ(pc.Read(kSuplFile), "1,Locate,supl.op.example,supl.apn,suser,supl-s3cret,00010,IPV4\r\n");
    EXPECT_EQ(Setting("SuplProfileId"), 1u);
    EXPECT_EQ(Setting("SuplEnabled"), 1u);
    EXPECT_EQ(CountInLog("data-s3cret") + CountInLog("supl-s3cret"), 0u);
    EXPECT_THAT(Log(), HasSubstr(". Result = 0 , index :3")) << "the read of the SUPL account";

    // Each document adds a profile of its own.
    Install({.data = {.napId = "9", .name = "Second", .apn = "second.apn"}});
    const int32_t second =
        client
            .WaitForEvent(TRV_EVENT_PROFILE_STATUS, [&](const Received& event) { return event.Word(2) != id; })
            .Word(2);
    EXPECT_EQ(Current(), Format("%d Second second.apn ", second));
    EXPECT_EQ(client.Request(TRV_CMD_SET_CURRENT_PROFILE, Words(id)).ErrorCode, TRV_NO_ERRORS);
}

TEST_F(Provisioning, TakesOnlyWhatTheModuleAnsweredInFull) {
    const std::string earlier = "1,Mine,old.slp,mine.apn,me,pw,00100,IPV4\r\n";
    pc.Write(kSuplFile, earlier);
    pc.Set("SuplProfileId", 1);
    const std::string before = Current();
    const auto profileId = Setting("ProfileId");
    struct Case {
        const char* failing;
        sim::Provisioning::Document document;
        std::string suplFile;
    };
    for (const Case& c : {
             // The account cannot be read, and the server is not asked for.
             Case{"*ENAP?", {.data = kData, .suplServer = "new.slp"}, earlier},
             Case{"E2NAPPROV=\"7\"", {.data = kData, .suplServer = "new.slp"}, earlier},
             // The server without an account keeps the account that there was.
             Case{"E2NAPPROV=\"8\"",
                  {.suplServer = "new.slp", .supl = kSupl},
                  "1,Mine,new.slp,mine.apn,me,pw,00100,IPV4\r\n"},
             Case{"E2GPSSUPL?",
                  {.suplServer = "other.slp", .supl = kSupl},
                  "1,Mine,new.slp,mine.apn,me,pw,00100,IPV4\r\n"},
         }) {
        modem.FailNext(c.failing);
        client.ForgetEvents();
        Install(c.document);
        AwaitReading();
        EXPECT_EQ(Current(), before) << c.failing;
        EXPECT_EQ(pc.Read(kSuplFile), c.suplFile) << c.failing;
    }
    EXPECT_EQ(Setting("SuplProfileId"), 1u);
    EXPECT_EQ(Setting("ProfileId"), profileId);
}

TEST_F(Provisioning, AnAccountThatNoProfileCanHoldChangesNothing) {
    const auto profileId = Setting("ProfileId");
    client.ForgetEvents();
    Install({.data = {.napId = "7", .name = "Bad,name", .apn = "op.apn"}});
    AwaitReading();
    EXPECT_EQ(Setting("ProfileId"), profileId);
    EXPECT_THAT(Log(), HasSubstr("could not be added as a profile"));
    EXPECT_EQ(client.CountEvents(TRV_EVENT_PROFILE_STATUS), 0u);
}

}  // namespace
}  // namespace trv::test
