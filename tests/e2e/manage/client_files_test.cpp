// Files that a client names are read with that client's rights: the service runs as root, the client as the
// user nobody.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "platform/text.h"
#include "sim/certificates.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

constexpr uint32_t kNobody = 65534;

struct ClientFiles : ServiceTest {
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "the client must be another user than the service, and only root can switch users";
        StartWithModem();
        // The client may go through the folder, though not list it, as through a user's profile folder.
        chmod(pc.Folder().c_str(), 0711);
        pc.Write("files/open", "Open,apn,,,,,,");
        pc.Write("files/group", "Group,apn,,,,,,");
        pc.Write("files/root", "Secret,apn,user,hidden,,,,");
        chmod(pc.Path("files/root").c_str(), 0600);
        chmod(pc.Path("files/group").c_str(), 0640);
        EXPECT_EQ(chown(pc.Path("files/group").c_str(), 0, kNobody), 0);
        symlink(pc.Path("files/open").c_str(), pc.Path("files/link").c_str());
        symlink(pc.Path("files/root").c_str(), pc.Path("files/root-link").c_str());
        symlink(pc.Path("files").c_str(), pc.Path("files/folder").c_str());
    }

    /// The error code of the answer to a request that a program of the user nobody sends, from `options`.
    uint32_t AsNobody(uint32_t cmdId, const Bytes& payload, const std::vector<std::string>& options = {}) {
        std::vector<std::string> command{LinuxBinary("client-request"), "--as-user", std::to_string(kNobody)};
        command.insert(command.end(), options.begin(), options.end());
        command.insert(command.end(), {std::to_string(port), std::to_string(cmdId), HexOf(payload)});
        const RunResult run = RunProgram(command);
        unsigned code = ~0u;
        EXPECT_EQ(std::sscanf(run.output.c_str(), "error %u", &code), 1) << run.output;
        return code;
    }
    static Bytes ImportRequest(const std::string& path) {
        return PayloadWriter{}.Text16(FromUtf8(path)).Take();
    }
    static Bytes InstallRequest(const std::string& path) { return ToBytes(AsBytes(path)); }
};

struct Case {
    std::string name;
    uint32_t imported, installed;
};

TEST_F(ClientFiles, AreReadOnlyWhereTheClientCouldReadThem) {
    // What the client may not read answers as what is not there, whether named or reached through a link;
    // devices and folders are refused the same way.
    for (const auto& [name, imported, installed] : {
             Case{"files/open", TRV_NO_ERRORS, TRV_NO_ERRORS},
             {"files/group", TRV_NO_ERRORS, TRV_NO_ERRORS},
             {"files/link", TRV_NO_ERRORS, TRV_NO_ERRORS},
             {"files/folder/open", TRV_NO_ERRORS, TRV_NO_ERRORS},
             {"files/root", TRV_NO_VALID_DATA, TRV_INTERNAL_ERROR},
             {"files/root-link", TRV_NO_VALID_DATA, TRV_INTERNAL_ERROR},
             {"files/folder/root", TRV_NO_VALID_DATA, TRV_INTERNAL_ERROR},
             {"files/missing", TRV_NO_VALID_DATA, TRV_INTERNAL_ERROR},
             {"files", TRV_NO_VALID_DATA, TRV_INTERNAL_ERROR},
             {"/dev/zero", TRV_NO_VALID_DATA, TRV_INTERNAL_ERROR},
             {"//host/share/open", TRV_NO_VALID_DATA, TRV_INTERNAL_ERROR},
         }) {
        const std::string path = name.starts_with('/') ? name : pc.Path(name);
        EXPECT_EQ(AsNobody(TRV_CMD_IMPORT_PROFILE_LIST, ImportRequest(path)), imported) << name;
        EXPECT_EQ(AsNobody(TRV_CMD_INSTALL_CERTIFICATE, InstallRequest(path)), installed) << name;
    }
    EXPECT_EQ(pc.Read("CustomProfiles.csv"), "30002,Group,apn,,,,,00111,\r\n30001,Open,apn,,,,,00111,\r\n");
    const std::string open = pc.Read("files/open");
    EXPECT_EQ(modem.Get<sim::Certificates>()->installed,
              (std::vector<std::string>{open, pc.Read("files/group"), open, open}));
    EXPECT_THAT(Log(), testing::Not(testing::HasSubstr("hidden")));
}

TEST_F(ClientFiles, AreOpenedWithoutTheServicesCapabilities) {
    // A PCI device's configuration gives a user its first 64 bytes, and all of it to a program that may
    // administer the system: the service may, the client may not.
    std::string path, whole;
    std::error_code error;
    for (const auto& device : std::filesystem::directory_iterator{"/sys/bus/pci/devices", error}) {
        const std::filesystem::path config = std::filesystem::canonical(device.path(), error) / "config";
        std::ifstream file{config, std::ios::binary};
        whole.assign(std::istreambuf_iterator<char>{file}, {});
        if (whole.size() > 64 && whole.size() <= 65536) {
            path = config;
            break;
        }
    }
    if (path.empty())
        GTEST_SKIP() << "no PCI device here, whose configuration the service could read more of than a user";

    // Its size says more than the client reads, which fails as a short read does.
    EXPECT_EQ(AsNobody(TRV_CMD_INSTALL_CERTIFICATE, InstallRequest(path)), TRV_INTERNAL_ERROR);
    EXPECT_EQ(modem.Count("INSTALLCERT"), 0u);
    EXPECT_EQ(client.Request(TRV_CMD_INSTALL_CERTIFICATE, InstallRequest(path)).ErrorCode, TRV_NO_ERRORS);
    EXPECT_EQ(modem.Get<sim::Certificates>()->installed, std::vector<std::string>{whole});
}

TEST_F(ClientFiles, AreNotReadForAProgramThatTookTheSourcePortOfAnotherClientAtAnotherAddress) {
    // The connection of the user nobody, from 127.0.0.2, has the very ports of the root client's.
    for (const auto& [cmdId, payload, code] : {
             std::tuple{TRV_CMD_IMPORT_PROFILE_LIST, ImportRequest(pc.Path("files/root")), TRV_NO_VALID_DATA},
             {TRV_CMD_INSTALL_CERTIFICATE, InstallRequest(pc.Path("files/root")), TRV_INTERNAL_ERROR},
         }) {
        const RawClient root{port};
        EXPECT_EQ(AsNobody(cmdId, payload, {"--from", std::to_string(root.Socket().LocalPort())}), code)
            << cmdId;
    }
    EXPECT_THAT(pc.Read("CustomProfiles.csv"), testing::Not(testing::HasSubstr("Secret")));
    EXPECT_TRUE(modem.Get<sim::Certificates>()->installed.empty());
    EXPECT_THAT(Log(), testing::Not(testing::HasSubstr("hidden")));
}

TEST_F(ClientFiles, OfTheServicesOwnUserAreReadAsBefore) {
    EXPECT_EQ(client.Request(TRV_CMD_IMPORT_PROFILE_LIST, ImportRequest(pc.Path("files/root"))).ErrorCode,
              TRV_NO_ERRORS);
    EXPECT_EQ(client.Request(TRV_CMD_INSTALL_CERTIFICATE, InstallRequest(pc.Path("files/root"))).ErrorCode,
              TRV_NO_ERRORS);
    EXPECT_EQ(pc.Read("CustomProfiles.csv"), "30001,Secret,apn,user,hidden,,,00111,\r\n");
    // A link is followed for it too.
    EXPECT_EQ(client.Request(TRV_CMD_INSTALL_CERTIFICATE, InstallRequest(pc.Path("files/root-link"))).ErrorCode,
              TRV_NO_ERRORS);
    EXPECT_EQ(modem.Get<sim::Certificates>()->installed, std::vector<std::string>(2, pc.Read("files/root")));
}

}  // namespace
}  // namespace trv::test
