// The service's side of the orbit files, against stand-ins for the orbit and daytime servers.

#include "Service/messaging/location/orbits_host.h"

#include <zlib.h>

#include <array>
#include <atomic>
#include <memory>

#include <gmock/gmock.h>

#include "Service/messaging/location/cell_id.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/Service/lto/lto_builder.h"
#include "tests/Service/lto/posix/encrypted_files.h"
#include "tests/e2e/assistance/web_server.h"
#include "tests/support/test_pc.h"

namespace trv::test {
namespace {

using lto::testing::FileLayout;
using lto::testing::MakeFile;
using lto::testing::PlainModel;
using lto::testing::SampleRecord;

/// 18 October 2009, 12:00:00 UTC.
constexpr char kDaytime[] = "\n55000 09-10-18 12:00:00 00 0 0 50.0 UTC(NIST) *\n";
constexpr int64_t kGpsNow = int64_t{1554} * lto::kSecondsPerWeek + 43215;

constexpr char kBadDate[] = "55000 09-13-18 12:00:00 ";

/// The service reads the list of daytime servers once for the life of the process, as the test program does.
/// So every test names the same three, on a server that outlives the tests, and says what each answers.
class DaytimeServers {
public:
    struct Answer {
        std::string body;
        int status = 200;
    };

    explicit DaytimeServers(const std::array<Answer, 3>& answers) {
        std::vector<std::u16string> list;
        for (size_t i = 0; i < answers.size(); ++i) {
            Server().On(Path(i), [answer = answers[i], counts = m_counts, i](const httplib::Request&,
                                                                             httplib::Response& response) {
                ++(*counts)[i];
                response.status = answer.status;
                response.set_content(answer.body, "text/plain");
            });
            list.push_back(Widen(Server().Url(Path(i))));
        }
        os::WriteRegistry(os::kProductKey, "NISTServerList", list);
    }
    /// The requests of this test to the server.
    size_t Requests(size_t server) const { return (*m_counts)[server]; }

private:
    static WebServer& Server() {
        static WebServer server;
        return server;
    }
    static std::string Path(size_t server) { return "/daytime" + std::to_string(server); }

    std::shared_ptr<std::array<std::atomic<size_t>, 3>> m_counts =
        std::make_shared<std::array<std::atomic<size_t>, 3>>();
};

struct OrbitsHost : testing::Test {
    TestPc pc;
    WebServer web;
    LongTermOrbits orbits;
    const std::string path = pc.Path("lto.dat");
};

TEST_F(OrbitsHost, KeepsTheLastGoodFileWhenADownloadIsNotOne) {
    const std::string good = std::string{AsText(MakeFile({.dataSets = {{1, PlainModel({SampleRecord(1)})}}}))};
    web.Serve("/good", good);
    ASSERT_TRUE(orbits.GetLtoFile(path, web.Url("/good")));
    EXPECT_EQ(os::ReadFile(path), good);

    std::string corrupt = good;
    corrupt.back() ^= 1;
    web.Serve("/corrupt", corrupt);
    web.Serve("/missing", good, 404);
    web.Serve("/other", "<html>not an orbit file</html>");
    web.On("/cut", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(good.size(), "application/octet-stream",
                                      [&](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset > 0)
                                              return false;
                                          sink.write(good.data(), good.size() / 2);
                                          return true;
                                      });
    });
    for (const char* bad : {"/corrupt", "/missing", "/other", "/cut"}) {
        EXPECT_FALSE(orbits.GetLtoFile(path, web.Url(bad))) << bad;
        EXPECT_EQ(os::ReadFile(path), good) << bad;
    }
}

TEST_F(OrbitsHost, TurnsTheFileIntoTheModulesEphemerisCommands) {
    const DaytimeServers daytime{{{{kDaytime}, {kDaytime}, {kDaytime}}}};
    lto::testing::Fields negative = SampleRecord(17);
    negative[16] = -5;  // af0
    const Bytes file = MakeFile({.dataSets = {{static_cast<uint32_t>(kGpsNow - 60),
                                               PlainModel({SampleRecord(3), negative, SampleRecord(31)})}}});
    pc.Write("lto.dat", AsText(file));

    int32_t week = 0, timeOfWeek = 0;
    ASSERT_TRUE(orbits.GetGPSTime(week, timeOfWeek));
    EXPECT_EQ(week, 530);
    EXPECT_EQ(timeOfWeek, 28810);
    ASSERT_TRUE(orbits.ConvLtoData(path));

    const auto& ephemerides = orbits.Ephemerides();
    ASSERT_EQ(ephemerides.size(), 3u);
    for (size_t i = 0; i < ephemerides.size(); ++i) {
        EXPECT_EQ(ephemerides[i].command, i == 2 ? "AT*E2GPSEPH=1,0,166\r" : "AT*E2GPSEPH=1,1,166\r");
        ASSERT_EQ(ephemerides[i].data.size(), 168u);
        EXPECT_EQ(ephemerides[i].data.substr(166), "\x1A\r");
        EXPECT_EQ(ephemerides[i].data.find_first_not_of("0123456789abcdef"), 166u);
    }
    const std::string& line = ephemerides[1].data;
    EXPECT_EQ(line.substr(0, 2), "11");                                                            // PRN 17
    EXPECT_EQ(line.substr(62, 8), "fffffffb");                                                     // af0
    EXPECT_EQ(line.substr(10, 4), Format("%04x", static_cast<uint32_t>(negative[6])));             // IODC
    EXPECT_EQ(line.substr(78, 8), Format("%08x", static_cast<uint32_t>(negative[19])));            // M0
    EXPECT_EQ(line.substr(162, 4), Format("%04x", static_cast<uint32_t>(negative[34]) & 0xFFFF));  // IDOT

    EXPECT_FALSE(orbits.ConvLtoData(pc.Path("none.dat")));
}

std::string Hex(ByteView bytes) {
    std::string text;
    for (const uint8_t byte : bytes)
        text += Format("%02X", byte);
    return text;
}

TEST_F(OrbitsHost, ReadsAnEncryptedFileWithTheKeyOfTheSettings) {
    using Keys = lto::testing::EncryptedFile;
    Keys::SetUpTestSuite();
    const Bytes file = MakeFile(
        {.encrypted = 1,
         .dataSets = {{static_cast<uint32_t>(kGpsNow), Keys::Enciphered(PlainModel({SampleRecord(8)}))}},
         .wrappedKey = Keys::Wrapped(Keys::dataKey)});
    pc.Write("lto.dat", AsText(file));
    const DaytimeServers daytime{{{{kDaytime}, {kDaytime}, {kDaytime}}}};
    int32_t week = 0, timeOfWeek = 0;
    ASSERT_TRUE(orbits.GetGPSTime(week, timeOfWeek));

    EXPECT_FALSE(orbits.ConvLtoData(path));
    const lto::KeyMaterial keys = Keys::Keys();
    TestPc::Set("LtoKeyBlock", Hex(keys.keyBlock));
    TestPc::Set("LtoKeyBlockKey", Hex(keys.blockKey));
    ASSERT_TRUE(orbits.ConvLtoData(path));
    ASSERT_EQ(orbits.Ephemerides().size(), 1u);
    EXPECT_EQ(orbits.Ephemerides()[0].data.substr(0, 2), "08");
    Keys::TearDownTestSuite();
}

TEST_F(OrbitsHost, TriesEachDaytimeServerOnceUntilOneAnswers) {
    const DaytimeServers daytime{{{{kBadDate}, {kDaytime}, {std::string(300, '1')}}}};
    int32_t week = 0, timeOfWeek = 0;
    EXPECT_TRUE(orbits.GetGPSTime(week, timeOfWeek));
    EXPECT_EQ(daytime.Requests(1), 1u);
    EXPECT_LE(daytime.Requests(0) + daytime.Requests(2), 2u);
}

TEST_F(OrbitsHost, FailsWhenNoDaytimeServerAnswers) {
    const DaytimeServers daytime{{{{kBadDate}, {"", 404}, {std::string(300, '1')}}}};
    int32_t week = 0, timeOfWeek = 0;
    EXPECT_FALSE(orbits.GetGPSTime(week, timeOfWeek));
    for (size_t server = 0; server < 3; ++server)
        EXPECT_EQ(daytime.Requests(server), 1u) << server;
}

TEST(CellLocation, IsTheFifthAndSixthFieldFromTheCell) {
    struct Case {
        const char* reply;
        std::optional<std::string> location;
    };
    for (const auto& [reply, location] : {
             Case{"43981,x,y,z,-33.5,151.2", "\"33.500000\",\"S\",\"151.200000\",\"E\""},
             Case{"ok\n255,43981,a,b,c,12.25,-0.5,extra\n", "\"12.250000\",\"N\",\"0.500000\",\"W\""},
             Case{"43981,x,y,z,-33.5", std::nullopt},
             Case{"4398,x,y,z,1,2", std::nullopt},
             Case{"43981,x,y,z,91,2", std::nullopt},
             Case{"43981,x,y,z,1,180.5", std::nullopt},
             Case{"43981,x,y,z,nan,1", std::nullopt},
             Case{"43981,x,y,z,north,1", std::nullopt},
         })
        EXPECT_EQ(ParseCellLocation(reply, "43981"), location) << reply;
}

TEST(CellLocation, UploadsTheRecordAsGzip) {
    const std::string record =
        "imei=35123456,time=18/10/2009 12:00:00,mcc=240,cid=43981,mnc=07,longitude=-45.250000\r";
    const auto packed = GzipRecord(record);
    ASSERT_TRUE(packed);
    ASSERT_GT(packed->size(), 10u);
    EXPECT_EQ((*packed)[0], 0x1F);
    EXPECT_EQ((*packed)[1], 0x8B);

    std::string unpacked(1000, '\0');
    z_stream stream{};
    ASSERT_EQ(inflateInit2(&stream, 16 + 15), Z_OK);
    stream.next_in = const_cast<Bytef*>(packed->data());
    stream.avail_in = static_cast<uInt>(packed->size());
    stream.next_out = reinterpret_cast<Bytef*>(unpacked.data());
    stream.avail_out = static_cast<uInt>(unpacked.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    unpacked.resize(stream.total_out);
    inflateEnd(&stream);
    EXPECT_EQ(unpacked, record);
}

}  // namespace
}  // namespace trv::test
