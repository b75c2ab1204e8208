// LTO starts: the orbit file, the time and the cell's position for the module, the refresh of both, and the
// fall back to standalone when the preparation fails.

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/format.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "sim/gps.h"
#include "sim/network.h"
#include "tests/Service/lto/lto_builder.h"
#include "tests/e2e/assistance/web_server.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

using lto::testing::MakeFile;
using lto::testing::PlainModel;
using lto::testing::SampleRecord;
using testing::HasSubstr;

/// 18 October 2009, 12:00:00 UTC, which is what the module is told.
constexpr char kDaytime[] = "\n55000 09-10-18 12:00:00 00 0 0 50.0 UTC(NIST) *\n";
constexpr uint32_t kGpsNow = 1554 * lto::kSecondsPerWeek + 43215;

std::string OrbitFile(size_t satellites) {
    std::vector<lto::testing::Fields> records;
    for (size_t i = 1; i <= satellites; ++i)
        records.push_back(SampleRecord(static_cast<int>(i)));
    return std::string{AsText(MakeFile({.dataSets = {{kGpsNow - 600, PlainModel(records)}}}))};
}

struct Lto : ServiceTest {
    Lto() {
        web.Serve("/lto.dat", good);
        web.Serve("/daytime", kDaytime);
        TestPc::Set("LtoUrl", web.Url("/lto.dat"));
        os::WriteRegistry(os::kProductKey, "NISTServerList",
                          std::vector<std::u16string>{Widen(web.Url("/daytime"))});
    }
    void Start() {
        // A receiver with predictive data has no need of LTO.
        Receiver()->modes = "(0-3)";
        StartWithModem();
        client.ForgetEvents();
    }
    Received WaitForStatus(int32_t status, int32_t mode) {
        return client.WaitForEvent(TRV_EVENT_GPS_STATUS, [=](const Received& event) {
            return event.Word(0) == status && event.Word(2) == mode;
        });
    }
    sim::Locked<sim::Gps> Receiver() { return modem.Get<sim::Gps>(); }
    std::string Stored() const { return pc.Read("ProgramData/Trelvane/lto.dat"); }
    ErrorCode StartLto() { return client.Request(TRV_CMD_SET_GPS_MODE, Words(GPS_MODE_LTO, 1)).ErrorCode; }
    /// Steps the clock, each step once the service has done what the last one set off: a refresh still at work
    /// when the clock jumps by many seconds again would run out of time.
    void AdvanceSettledUntil(const std::function<bool()>& condition, uint32_t stepMs) {
        AdvanceUntil(
            [&] {
                Settle();
                return condition();
            },
            stepMs);
    }

    const std::string good = OrbitFile(3);
    WebServer web;
};

TEST_F(Lto, SendsTheTimeAndTheEphemeridesOfADownloadedFileAndKeepsThemFresh) {
    TestPc::Set("LtoUpdateInterval", 1u);
    Start();
    EXPECT_EQ(StartLto(), TRV_NO_ERRORS);
    WaitForStatus(GPS_STATUS_TRACKING, GPS_MODE_LTO);
    EXPECT_EQ(Stored(), good);
    EXPECT_EQ(Receiver()->time, "28810,530");
    EXPECT_EQ(Receiver()->ephemerides, 3);
    EXPECT_EQ(modem.Count("AT*E2GPSEPH=1,1,166"), 2u);
    EXPECT_EQ(modem.Count("AT*E2GPSEPH=1,0,166"), 1u);
    WaitForLog("LTO File ");
    WaitForLog("30 minutes to next EPH Update");
    WaitForLog("1 hours to next Lto Update");
    // A mode that the receiver lacks is refused, and leaves both timers running.
    EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_MODE, Words(GPS_MODE_PGPS, 1)).ErrorCode, TRV_NOT_SUPPORTED);

    // Half an hour later the ephemerides are sent again from the same file, and after the hour a new file
    // is fetched.
    AdvanceSettledUntil([&] { return Receiver()->ephemerides >= 6; }, 10000);
    EXPECT_EQ(web.Requests("/lto.dat"), 1u);
    EXPECT_EQ(modem.Count("AT*E2GPSTIME=28810,530"), 2u);
    AdvanceSettledUntil([&] { return web.Requests("/lto.dat") == 2; }, 10000);
    AdvanceUntil([&] { return modem.Count("AT*E2GPSTIME=") >= 3; }, 1000);

    // Another mode ends both timers.
    EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_MODE, Words(GPS_MODE_STANDALONE, 1)).ErrorCode, TRV_NO_ERRORS);
    WaitForLog("Lto Update thread ended", 2);
    const size_t ephemerides = Receiver()->ephemerides;
    for (int i = 0; i < 5; ++i)
        Advance(1800000);
    EXPECT_EQ(Receiver()->ephemerides, ephemerides);
    EXPECT_EQ(web.Requests("/lto.dat"), 2u);
}

// Without a service type the serving cell is not looked up, and the ephemerides follow the time at once.
TEST_F(Lto, NamesTheCellServerEvenWhenThereIsNoServiceTypeToAskItWith) {
    modem.Get<sim::Network>()->gsmService = 0;
    modem.Get<sim::Network>()->umtsService = 0;
    TestPc::Set("CellIdServer", "cells.example.net");
    Start();
    EXPECT_EQ(StartLto(), TRV_NO_ERRORS);
    EXPECT_EQ(Receiver()->ephemerides, 3);
    EXPECT_EQ(modem.Count("AT*E2GPSLOC"), 0u);
    const std::string log = Log();
    const size_t server = log.find("\tLTO server : cells.example.net\r\n");
    ASSERT_NE(server, log.npos);
    EXPECT_LT(server, log.find("\tFailed to get service type 0\r\n"));
}

TEST_F(Lto, TakesTwelveHoursForAnUpdateIntervalOutsideOneToTwentyFour) {
    Start();
    size_t starts = 0;
    for (const uint32_t hours : {0u, 30u}) {
        TestPc::Set("LtoUpdateInterval", hours);
        Advance(16000);  // past the guard against starts in quick succession
        EXPECT_EQ(StartLto(), TRV_NO_ERRORS) << hours;
        WaitForLog("12 hours to next Lto Update", ++starts);
    }
    // Not even the refresh of the ephemerides after half an hour brings a new file.
    AdvanceSettledUntil([&] { return modem.Count("AT*E2GPSTIME=") >= 3; }, 10000);
    EXPECT_EQ(web.Requests("/lto.dat"), 2u);
    EXPECT_EQ(CountInLog("Lto Update thread ended"), 1u);
}

TEST_F(Lto, TakesAnAddressOfFourHundredCharacters) {
    const std::string base = web.Url("/");
    const std::string path = "/" + std::string(400 - base.size() - 4, 'a') + ".dat";
    ASSERT_EQ(web.Url(path).size(), 400u);
    web.Serve(path, good);
    TestPc::Set("LtoUrl", web.Url(path));
    Start();
    EXPECT_EQ(StartLto(), TRV_NO_ERRORS);
    WaitForStatus(GPS_STATUS_TRACKING, GPS_MODE_LTO);
    EXPECT_EQ(web.Requests(path), 1u);
    EXPECT_EQ(Stored(), good);
}

TEST_F(Lto, FallsBackToStandaloneAndKeepsTheLastGoodFileWhenThePreparationFails) {
    Start();
    EXPECT_EQ(StartLto(), TRV_NO_ERRORS);
    WaitForStatus(GPS_STATUS_TRACKING, GPS_MODE_LTO);

    std::string corrupt = good;
    corrupt[corrupt.size() - 3] ^= 0x40;
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* log;
    };
    const Case cases[] = {
        {"a corrupt file", [&] { web.Serve("/lto.dat", corrupt); }, "Failed to download LTO file"},
        {"a missing file", [&] { web.Serve("/lto.dat", good, 404); }, "Failed to download LTO file"},
        {"no time",
         [&] {
             web.Serve("/lto.dat", good);
             web.Serve("/daytime", "", 404);
         },
         "Failed to read from NIST server"},
    };
    for (const auto& [what, spoil, log] : cases) {
        spoil();
        client.ForgetEvents();
        Advance(16000);  // past the guard against starts in quick succession
        const size_t failures = CountInLog(log);
        const size_t fallbacks = CountInLog("fallback to standalone (GpsFallbackStatus 0->9)");
        EXPECT_EQ(StartLto(), TRV_INTERNAL_ERROR) << what;
        EXPECT_EQ(CountInLog(log), failures + 1) << what;
        EXPECT_EQ(CountInLog("fallback to standalone (GpsFallbackStatus 0->9)"), fallbacks + 1) << what;
        WaitForStatus(GPS_STATUS_TRACKING, GPS_MODE_STANDALONE);
        EXPECT_EQ(Stored(), good) << what;
    }
    // Within 15 s of the last try, LTO is refused without a download.
    const size_t downloads = web.Requests("/lto.dat");
    EXPECT_EQ(StartLto(), TRV_INTERNAL_ERROR);
    EXPECT_EQ(web.Requests("/lto.dat"), downloads);
}

TEST_F(Lto, TellsAFileThatCouldNotBeWrittenFromOneThatCouldNotBeMade) {
    Start();
    // A folder in the place of the file takes the new content aside, but cannot give way to it.
    pc.Write("ProgramData/Trelvane/lto.dat/in the way", "");
    EXPECT_EQ(StartLto(), TRV_INTERNAL_ERROR);
    EXPECT_EQ(CountInLog(Format("\tCLongTermOrbits::GetLtoFile\t\\nWriteFile error in=%d, out=%d\\n\r\n",
                                static_cast<int>(good.size()), static_cast<int>(good.size()))),
              1u);
    EXPECT_EQ(CountInLog("LTO input data file can't be opened"), 0u);

    pc.Write("ProgramData/Trelvane/lto.dat.tmp/in the way", "");
    Advance(16000);  // past the guard against starts in quick succession
    EXPECT_EQ(StartLto(), TRV_INTERNAL_ERROR);
    EXPECT_EQ(CountInLog("\tLTO input data file can't be opened (LtoIn.dat)"), 1u);
    EXPECT_EQ(CountInLog("WriteFile error"), 1u);
}

TEST_F(Lto, WritesOnlyIntoAFolderOfItsOwnThatOnlyItMayOpen) {
    Start();
    const std::string folder = pc.Path("ProgramData/Trelvane");
    ASSERT_TRUE(os::CreateFolders(pc.Path("ProgramData")) && os::CreateFolders(pc.Path("elsewhere")));
    ASSERT_EQ(symlink(pc.Path("elsewhere").c_str(), folder.c_str()), 0);
    EXPECT_EQ(StartLto(), TRV_INTERNAL_ERROR);
    EXPECT_EQ(CountInLog("ProgramData/Trelvane is not used, since it is a link to elsewhere"), 1u);
    EXPECT_EQ(web.Requests("/lto.dat"), 0u);
    EXPECT_FALSE(os::PathExists(pc.Path("elsewhere/lto.dat")));

    ASSERT_EQ(unlink(folder.c_str()), 0);
    Advance(16000);  // past the guard against starts in quick succession
    EXPECT_EQ(StartLto(), TRV_NO_ERRORS);
    EXPECT_EQ(Stored(), good);
    struct stat made {};
    struct stat file {};
    ASSERT_TRUE(lstat(folder.c_str(), &made) == 0 && stat((folder + "/lto.dat").c_str(), &file) == 0);
    EXPECT_TRUE(S_ISDIR(made.st_mode));
    EXPECT_EQ(made.st_mode & 07777, 0700u);
    EXPECT_EQ(file.st_mode & 07777, 0600u);
}

TEST_F(Lto, UsesNoFolderThatAnotherUserMadeFirst) {
    if (geteuid() != 0)
        GTEST_SKIP() << "Only root can give a folder to another user.";
    Start();
    const std::string folder = pc.Path("ProgramData/Trelvane");
    ASSERT_TRUE(os::CreateFolders(folder));
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    pc.Write("ProgramData/Trelvane/lto.dat", "theirs");
    EXPECT_EQ(StartLto(), TRV_INTERNAL_ERROR);
    EXPECT_EQ(CountInLog("ProgramData/Trelvane is not used, since it is owned by user 65534"), 1u);
    EXPECT_EQ(web.Requests("/lto.dat"), 0u);
    EXPECT_EQ(Stored(), "theirs");
    EXPECT_EQ(Receiver()->ephemerides, 0);
}

TEST_F(Lto, GivesAFolderThatEveryoneMayWriteToTheRightsOfANewOneAndReadsNoFileOfAnotherUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "Only root can give a file to another user.";
    const std::string folder = pc.Path("ProgramData/Trelvane");
    ASSERT_TRUE(os::CreateFolders(folder));
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    Start();
    EXPECT_EQ(StartLto(), TRV_NO_ERRORS);
    EXPECT_EQ(
        CountInLog("ProgramData/Trelvane can be written by every user; it now has the rights of a new one"),
        1u);
    struct stat status {};
    ASSERT_EQ(lstat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    WaitForStatus(GPS_STATUS_TRACKING, GPS_MODE_LTO);
    EXPECT_EQ(Receiver()->ephemerides, 3);

    // One that a user could put there while everyone could.
    pc.Write("ProgramData/Trelvane/lto.dat", OrbitFile(5));
    ASSERT_EQ(chown(pc.Path("ProgramData/Trelvane/lto.dat").c_str(), 65534, 65534), 0);
    AdvanceSettledUntil([&] { return CountInLog("fallback to standalone (GpsFallbackStatus 0->9)") == 1; },
                        10000);
    EXPECT_EQ(CountInLog("ProgramData/Trelvane/lto.dat not read, since it is owned by user 65534"), 1u);
    EXPECT_EQ(Receiver()->ephemerides, 3);
    EXPECT_EQ(CountInLog("it now has the rights of a new one"), 1u) << "once mended, it stays so";
}

TEST_F(Lto, FallsBackToStandaloneWhenARefreshCannotBePrepared) {
    Start();
    EXPECT_EQ(StartLto(), TRV_NO_ERRORS);
    WaitForStatus(GPS_STATUS_TRACKING, GPS_MODE_LTO);
    web.Serve("/daytime", "", 404);
    AdvanceSettledUntil([&] { return CountInLog("fallback to standalone (GpsFallbackStatus 0->9)") == 1; },
                        10000);
    WaitForStatus(GPS_STATUS_TRACKING, GPS_MODE_STANDALONE);
    EXPECT_EQ(Receiver()->ephemerides, 3);
}

}  // namespace
}  // namespace trv::test
