// Files that a client names, read by the Windows service as the program at the other end of the connection.
// Wine's tokens grant everything, so what this shows is that the way through the connection table and the
// impersonation works for files that the client may read, and that what is refused stays refused.

#include <filesystem>

#include "platform/text.h"
#include "sim/certificates.h"
#include "tests/rig/wine_test.h"

namespace trv::test {
namespace {

using WindowsClientFiles = WineTest;

TEST_F(WindowsClientFiles, AreImportedAndInstalledForAClientProgramAndOnlyFromThisMachine) {
    StartWithModem();
    pc.Write("import.csv", "Mine,apn,,,,,,");
    pc.Write("server.der", "\x01\xAB\xFF");
    // Its request, from a Windows program of its own: Wine knows the owners of its own processes' sockets.
    const auto request = [this](uint32_t cmdId, const Bytes& payload) {
        const RunResult run = Wine(
            {WindowsBinary("client-request.exe"), std::to_string(port), std::to_string(cmdId), HexOf(payload)});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return run.output.substr(0, run.output.find(" payload"));
    };
    const auto import = [&](const std::string& path) {
        return request(TRV_CMD_IMPORT_PROFILE_LIST, PayloadWriter{}.Text16(FromUtf8(path)).Take());
    };
    const auto install = [&](const std::string& path) {
        return request(TRV_CMD_INSTALL_CERTIFICATE, ToBytes(AsBytes(path)));
    };

    EXPECT_EQ(import(WinePath(pc.Path("import.csv"))), "error 0");
    EXPECT_EQ(pc.Read("CustomProfiles.csv"), "30001,Mine,apn,,,,,00111,\r\n");
    EXPECT_EQ(install(WinePath(pc.Path("server.der"))), "error 0");
    EXPECT_EQ(modem.Get<sim::Certificates>()->installed, std::vector<std::string>{"\x01\xAB\xFF"});

    // Links are followed, as a user's documents folder may be one; what they lead to is judged as any file is.
    std::filesystem::create_symlink(pc.Path("server.der"), pc.Path("link.der"));
    std::filesystem::create_directory_symlink(pc.Folder(), pc.Path("folder"));
    std::filesystem::create_symlink(pc.Path("missing"), pc.Path("dangling.der"));
    std::filesystem::create_symlink("/dev/zero", pc.Path("device.der"));
    for (const std::string& path : {WinePath(pc.Path("link.der")), WinePath(pc.Path("folder/server.der"))})
        EXPECT_EQ(install(path), "error 0") << path;
    EXPECT_EQ(import(WinePath(pc.Path("folder/import.csv"))), "error 0");
    EXPECT_EQ(modem.Get<sim::Certificates>()->installed, std::vector<std::string>(3, "\x01\xAB\xFF"));

    for (const std::string& path :
         {std::string{"\\\\host\\share\\import.csv"}, std::string{"\\\\.\\NUL"}, WinePath(pc.Folder()),
          WinePath(pc.Path("missing")), WinePath(pc.Path("dangling.der")), WinePath(pc.Path("device.der"))}) {
        EXPECT_EQ(import(path), "error 22") << path;
        EXPECT_EQ(install(path), "error 10") << path;
    }
    // The device was opened, and refused as what it is; a folder cannot be opened as a file at all.
    EXPECT_EQ(CountInLog("Failed reading."), 1u);
    EXPECT_EQ(CountInLog("is not known"), 0u);
    EXPECT_EQ(modem.Count("INSTALLCERT"), 3u);

    // The test itself is no Windows process, so Wine names no owner of its end: it is refused.
    EXPECT_EQ(client.Request(TRV_CMD_INSTALL_CERTIFICATE, ToBytes(AsBytes(WinePath(pc.Path("server.der")))))
                  .ErrorCode,
              TRV_INTERNAL_ERROR);
    EXPECT_EQ(CountInLog("is not known"), 1u);
}

}  // namespace
}  // namespace trv::test
