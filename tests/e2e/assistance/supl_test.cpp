// The SUPL settings that a client gives: the module's SUPL account and server, and the custom SUPL profile.

#include "platform/format.h"
#include "platform/registry.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

Bytes SuplRequest(uint32_t enabled, uint32_t allowNi, const std::string& server, const std::string& user,
                  const std::string& password, const std::string& apn, const std::string& mask) {
    return PayloadWriter{}
        .U32(enabled)
        .U32(allowNi)
        .Text(server)
        .Text(user)
        .Text(password)
        .Text(apn)
        .Text(mask)
        .Take();
}

struct SuplCommandsSeen : ServiceTest {
    std::vector<std::string> SuplCommands() {
        std::vector<std::string> found;
        for (const std::string& command : modem.Commands()) {
            for (const char* part : {"*EIAD", "+CGDCONT=2", "*EIAAUW", "*E2GPSSUPL"})
                if (command.find(part) != std::string::npos)
                    found.push_back(command);
        }
        return found;
    }
    std::string Profiles() const { return pc.Read("CustomSuplProfiles.csv"); }
};

struct Supl : SuplCommandsSeen {
    Supl() { StartWithModem(); }
};

TEST_F(Supl, AClientsSettingsGoToTheModuleAndBecomeTheCustomProfile) {
    EXPECT_EQ(client
                  .Request(TRV_CMD_SET_GPS_SUPL_CONFIG,
                           SuplRequest(1, 0, "supl.example.org", "", "", "supl.apn", "00111"))
                  .ErrorCode,
              TRV_NO_ERRORS);
    EXPECT_THAT(SuplCommands(), ElementsAre("AT*EIAD=2,1", "AT+CGDCONT=2,\"IP\",\"supl.apn\",\"\",0,0",
                                            "AT*E2GPSSUPL=1,2,\"supl.example.org\",0", "AT*E2GPSSUPLNI=0"));
    EXPECT_THAT(Profiles(), testing::HasSubstr("supl.example.org"));
    modem.ClearCommands();

    // Another mask, or an empty one, which stands for "00111".
    EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_SUPL_CONFIG, SuplRequest(1, 1, "s", "me", "secret", "a", "00011"))
                  .ErrorCode,
              TRV_NO_ERRORS);
    EXPECT_THAT(SuplCommands(), ElementsAre("AT*EIAD=2,1", "AT+CGDCONT=2,\"IP\",\"a\",\"\",0,0",
                                            "AT*EIAAUW=2,1,\"me\",\"secret\",00011", "AT*E2GPSSUPL=1,2,\"s\",1",
                                            "AT*E2GPSSUPLNI=1"));
    EXPECT_EQ(CountInLog("secret"), 0u);
    modem.ClearCommands();
    EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_SUPL_CONFIG, SuplRequest(1, 0, "s", "", "", "a", "")).ErrorCode,
              TRV_NO_ERRORS);
    EXPECT_EQ(modem.Count("*EIAAUW"), 0u);

    // The automatic choice sends nothing itself: the profile chosen for the SIM is sent in its own command.
    modem.ClearCommands();
    EXPECT_EQ(client
                  .Request(TRV_CMD_SET_GPS_SUPL_CONFIG,
                           PayloadWriter{}.Raw(SuplRequest(1, 1, "", "", "", "", "")).Align().U32(1).Take())
                  .ErrorCode,
              TRV_NO_ERRORS);
    uint32_t profileId = 9;
    EXPECT_TRUE(os::ReadRegistry(os::kProductKey, "SuplProfileId", profileId));
    EXPECT_EQ(profileId, 0u);
    WaitForLog("CMD Queue: Added CCmdSetGpsSuplConfig", 4);
    Settle();

    // Off: the account goes, and the profile stays as it was.
    const std::string profiles = Profiles();
    modem.ClearCommands();
    EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_SUPL_CONFIG, SuplRequest(0, 0, "", "", "", "", "")).ErrorCode,
              TRV_NO_ERRORS);
    EXPECT_THAT(SuplCommands(), ElementsAre("AT*E2GPSSUPL=0", "AT*E2GPSSUPLNI=0", "AT*EIAD=2,1"));
    EXPECT_EQ(Profiles(), profiles);
}

TEST_F(Supl, RefusesWhatWouldChangeTheCommandsAndSavesNothingThatTheModuleRefused) {
    for (const Bytes& bad :
         {Bytes(12, 0), SuplRequest(1, 0, "a\"b", "", "", "apn", ""),
          SuplRequest(1, 0, "s", "", "", "apn\r\nAT+CFUN=0", ""),
          SuplRequest(1, 0, "s", "u", "p", "apn", "1,2"), SuplRequest(1, 0, "s,t", "", "", "apn", ""),
          // A mask has a flag of 0 or 1 for each of the five kinds of authentication.
          SuplRequest(1, 0, "s", "u", "p", "apn", "00999"), SuplRequest(1, 0, "s", "u", "p", "apn", "0011"),
          SuplRequest(1, 0, "s", "u", "p", "apn", "001110")}) {
        EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_SUPL_CONFIG, bad).ErrorCode, TRV_INVALID_PARAMETER);
    }
    EXPECT_THAT(SuplCommands(), IsEmpty());

    modem.FailNext("*E2GPSSUPL=1", "+CME ERROR: 4");
    EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_SUPL_CONFIG, SuplRequest(1, 0, "s", "", "", "apn", "")).ErrorCode,
              CmeError(4));
    EXPECT_EQ(Profiles(), "");
    // A missing account is no reason to fail.
    modem.FailNext("*EIAD=2", "+CME ERROR: 4");
    EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_SUPL_CONFIG, SuplRequest(1, 0, "s", "", "", "apn", "")).ErrorCode,
              TRV_NO_ERRORS);
    EXPECT_NE(Profiles(), "");
}

using StoredSupl = SuplCommandsSeen;

// Earlier versions stored masks that a client can no longer give: such a profile still reaches the module,
// with the mask that an empty one stands for.
TEST_F(StoredSupl, AProfileWithAMaskThatIsNoneGoesToTheModuleWithTheDefaultMask) {
    for (const char* mask : {"11", "00999"}) {
        pc.Write("CustomSuplProfiles.csv", Format("1,,slp.example,supl.apn,user,pw,%s,IPV4\r\n", mask));
        pc.Set("SuplProfileId", 1);
        pc.Set("SuplEnabled", 1);
        pc.Set("SuplAllowNI", 0u);
        modem.Plug();
        StartService();
        AwaitModem();
        EXPECT_THAT(SuplCommands(), testing::IsSupersetOf({"AT*EIAAUW=2,1,\"user\",\"pw\",00111",
                                                           "AT*E2GPSSUPL=1,2,\"slp.example\",0"}))
            << mask;
        EXPECT_EQ(
            CountInLog(Format(
                "Stored SUPL profile 1 has an invalid authentication mask \"%s\", using \"00111\"", mask)),
            1u)
            << mask;
        EXPECT_EQ(CountInLog("Failed to populate AT command list"), 0u) << mask;
        StopService();
        modem.ClearCommands();
    }
}

}  // namespace
}  // namespace trv::test
