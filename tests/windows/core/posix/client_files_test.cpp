// Files that a client names, read by the Windows service as the program at the other end of the connection.
// Wine's tokens grant everything, so what this shows is that the way through the connection table and the
// impersonation works for files that the client may read, and that what is refused stays refused.

#include <cstdio>
#include <filesystem>
#include <tuple>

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

// The connection of a program that is no Windows one, from 127.0.0.2, has the very ports of a Windows client's:
// the service finds no Windows process at its end.
TEST_F(WindowsClientFiles, AreNotReadForAProgramThatTookTheSourcePortOfAClientProgramAtAnotherAddress) {
    StartWithModem();
    pc.Write("import.csv", "Mine,apn,,,,,,");
    pc.Write("server.der", "\x01\xAB\xFF");
    for (const auto& [cmdId, payload, answer] : {
             std::tuple{TRV_CMD_IMPORT_PROFILE_LIST,
                        PayloadWriter{}.Text16(FromUtf8(WinePath(pc.Path("import.csv")))).Take(), "error 22"},
             {TRV_CMD_INSTALL_CERTIFICATE, ToBytes(AsBytes(WinePath(pc.Path("server.der")))), "error 10"},
         }) {
        // Wine names a program as the owner of its end only once the program has used the socket itself.
        ChildProcess holder{UnderWine({WindowsBinary("client-request.exe"), "--hold", std::to_string(port),
                                       std::to_string(TRV_CMD_GET_DIAGNOSIS)})};
        unsigned holderPort = 0;
        ASSERT_TRUE(Eventually([&] {
            const std::string output = holder.Output();
            const size_t line = output.find("\nport ");
            return line != output.npos && std::sscanf(output.c_str() + line, "\nport %u", &holderPort) == 1;
        })) << holder.Output();
        const RunResult run = RunProgram({LinuxBinary("client-request"), "--from", std::to_string(holderPort),
                                          std::to_string(port), std::to_string(cmdId), HexOf(payload)});
        EXPECT_EQ(run.output.substr(0, run.output.find(" payload")), answer) << run.output;
    }
    EXPECT_EQ(pc.Read("CustomProfiles.csv"), "");
    EXPECT_EQ(modem.Count("INSTALLCERT"), 0u);
    EXPECT_EQ(CountInLog("is not known"), 2u);
}

}  // namespace
}  // namespace trv::test
