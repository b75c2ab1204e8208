// The folder of the orbit data, as the Windows service makes and checks it. Wine shows a Linux link as a
// reparse point, and a folder of another Linux user as one that the anonymous account owns.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "sim/gps.h"
#include "tests/rig/wine_test.h"

namespace trv::test {
namespace {

struct WindowsOrbitFolder : WineTest {
    WindowsOrbitFolder() { Clear(); }
    ~WindowsOrbitFolder() override { Clear(); }

    /// The prefix is the machine of every test that comes after this one.
    void Clear() const {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    /// Without an orbit server the start fails, but only once the folder has been made or refused.
    void StartLto() {
        const size_t failures = CountInLog("Failed to download LTO file");
        EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_MODE, Words(GPS_MODE_LTO, 1)).ErrorCode, TRV_INTERNAL_ERROR);
        EXPECT_EQ(CountInLog("Failed to download LTO file"), failures + 1);
    }

    void Start() {
        // A receiver with predictive data has no need of LTO.
        modem.Get<sim::Gps>()->modes = "(0-3)";
        StartWithModem();
    }

    const std::string m_folder = std::string{std::getenv("WINEPREFIX")} + "/drive_c/ProgramData/Trelvane";
};

TEST_F(WindowsOrbitFolder, IsMadeOnceAndUsedAgain) {
    Start();
    StartLto();
    const auto made = std::filesystem::symlink_status(m_folder);
    EXPECT_TRUE(std::filesystem::is_directory(made));
    // Wine keeps no access list, but gives the folder the Linux rights that come nearest to it.
    EXPECT_EQ(made.permissions() & std::filesystem::perms::others_all, std::filesystem::perms::none);
    // A new start of the service, since LTO is started at most once every 15 seconds.
    StopService();
    StartService();
    Settle();
    StartLto();
    EXPECT_EQ(CountInLog("is not used"), 0u);
}

// An earlier version made it with the rights that it inherited from ProgramData, which let users add files.
TEST_F(WindowsOrbitFolder, GetsTheRightsOfANewOneWhenOthersMayWriteToIt) {
    ASSERT_TRUE(os::CreateFolders(m_folder));
    ASSERT_EQ(chmod(m_folder.c_str(), 0777), 0);
    Start();
    StartLto();
    EXPECT_EQ(std::filesystem::status(m_folder).permissions() & std::filesystem::perms::others_write,
              std::filesystem::perms::none);
    EXPECT_EQ(CountInLog("is not used"), 0u);
}

TEST_F(WindowsOrbitFolder, IsNotUsedWhenItIsALinkToElsewhere) {
    ASSERT_TRUE(os::CreateFolders(pc.Path("elsewhere")));
    ASSERT_EQ(symlink(pc.Path("elsewhere").c_str(), m_folder.c_str()), 0);
    Start();
    StartLto();
    EXPECT_EQ(CountInLog("\\Trelvane is not used, since it is a link to elsewhere"), 1u);
}

TEST_F(WindowsOrbitFolder, IsNotUsedWhenAnotherUserMadeItFirst) {
    ASSERT_TRUE(os::CreateFolders(m_folder));
    if (chown(m_folder.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "This user cannot give a folder to another user.";
    Start();
    StartLto();
    EXPECT_EQ(CountInLog("\\Trelvane is not used, since it is owned by S-1-5-7"), 1u);
}

}  // namespace
}  // namespace trv::test
