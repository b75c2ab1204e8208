#include <filesystem>

#include "tests/SDK/library/loaded_library.h"
#include "tests/support/test_pc.h"

namespace trv::test {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;

/// A copy of the library that was built, because a library finds its folder through links.
void Place(const std::string& folder, const std::string& name) {
    ASSERT_TRUE(os::CreateFolders(folder));
    ASSERT_TRUE(
        std::filesystem::copy_file(os::JoinPath(os::ProgramFolder(), name), os::JoinPath(folder, name)));
}

/// Loads the client library, alone in its folder, with an installation folder of that length, and gives the
/// log. Once loaded, a library stays in the process, so each test loads it once.
std::string LogWithInstallationFolder(size_t length, std::string& installation) {
    const std::string client = os::ProductLibraryFileName("TrelvaneApi-c");
    TestPc pc;
    pc.Set("Nbx_DbgLogEn", 1);
    pc.Set("Nbx_DbgLogLevel", 0x78);
    pc.Set("Nbx_DbgLogFile", pc.Path("log"));
    installation = pc.Path(std::string(length - pc.Path("").size(), 'i'));
    EXPECT_EQ(installation.size(), length);
    pc.Set("TrelvanePath", installation);
    Place(installation, os::ProductLibraryFileName("NbxDebug"));
    Place(pc.Path("client"), client);

    os::SharedLibrary library{os::JoinPath(pc.Path("client"), client)};
    EXPECT_TRUE(library);
    library = {};
    return pc.Read("log");
}

// The folder is read into 200 bytes, so 99 characters are the most that it may have.
TEST(ClientLibraryLog, ComesFromTheInstallationFolderWhenNoneIsBeside) {
    std::string installation;
    const std::string log = LogWithInstallationFolder(99, installation);
    EXPECT_THAT(log, HasSubstr("Debug logging setup (path \"" + installation + "\")"));
}

TEST(ClientLibraryLog, IsNotLookedForInAnInstallationFolderOfAHundredCharacters) {
    std::string installation;
    EXPECT_THAT(LogWithInstallationFolder(100, installation), IsEmpty());
}

}  // namespace
}  // namespace trv::test
