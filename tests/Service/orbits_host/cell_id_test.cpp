// The cell-ID location service over HTTPS, against a stand-in with a certificate that the PC trusts.

#include <zlib.h>

#include <gmock/gmock.h>

#include "Service/core/data_cache.h"
#include "Service/core/module_state.h"
#include "Service/messaging/location/orbits_host.h"
#include "tests/e2e/assistance/web_server.h"
#include "tests/support/test_pc.h"

namespace trv::test {
namespace {

using testing::MatchesRegex;

std::string Base64(std::string_view text) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < text.size(); i += 3) {
        uint32_t group = static_cast<uint8_t>(text[i]) << 16;
        if (i + 1 < text.size())
            group |= static_cast<uint8_t>(text[i + 1]) << 8;
        if (i + 2 < text.size())
            group |= static_cast<uint8_t>(text[i + 2]);
        for (size_t j = 0; j < 4; ++j)
            out += i + j <= text.size() + (j == 0) ? kDigits[group >> (18 - 6 * j) & 63] : '=';
    }
    return out;
}

std::string Gunzip(const std::string& packed) {
    std::string unpacked(4096, '\0');
    z_stream stream{};
    inflateInit2(&stream, 16 + 15);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(unpacked.data());
    stream.avail_out = static_cast<uInt>(unpacked.size());
    const bool whole = inflate(&stream, Z_FINISH) == Z_STREAM_END;
    unpacked.resize(whole ? stream.total_out : 0);
    inflateEnd(&stream);
    return unpacked;
}

class CellId : public testing::Test {
protected:
    CellId() {
        pc.Write("certificates.pem", pc.Read("cert.pem"));
        TestPc::Set("CellIdUserName", "cells");
        TestPc::Set("CellIdLookupPassword", "look");
        TestPc::Set("CellIdUploadPassword", "up");
        // Credentials are only given to a server that asks for them.
        const auto guarded = [](std::string reply) {
            return [reply](const httplib::Request& request, httplib::Response& response) {
                if (!request.has_header("Authorization")) {
                    response.status = 401;
                    response.set_header("WWW-Authenticate", "Basic realm=\"cells\"");
                    return;
                }
                response.set_content(reply, "text/plain");
            };
        };
        web->On("/conv.pl", guarded("cell 43981,x,y,z,-33.5,151.2\n"));
        web->On("/cgi-bin/cf_logger.cgi", guarded("OK"));

        state.UpdateImeiNumber("351234567890123");
        state.UpdateImsiNumber("240071234567890");
        state.UpdateRegistrationStatePS(REG_HOME, "0000ABCD", "00FF");
        state.UpdateExtendedRegistration(17, "Op", "", "24007", "");
    }

    std::vector<WebServer::Request> Calls(std::string_view path) {
        std::vector<WebServer::Request> calls;
        for (const WebServer::Request& request : web->Received()) {
            if (request.target.starts_with(path) && !request.authorization.empty())
                calls.push_back(request);
        }
        return calls;
    }

    TestPc pc;
    std::unique_ptr<WebServer> web = WebServer::Secure(pc.Folder());
    os::Event commandEvent;
    Catalog catalog;
    CCmdHandler queue{commandEvent, catalog};
    CDataCache cache;
    CModuleState state{queue, cache};
    LongTermOrbits orbits;
};

TEST_F(CellId, AsksWhereTheServingCellIs) {
    EXPECT_EQ(orbits.GetLocation("", state), std::nullopt);
    EXPECT_TRUE(web->Received().empty());

    EXPECT_EQ(orbits.GetLocation(web->Host(), state), "\"33.500000\",\"S\",\"151.200000\",\"E\"");
    state.UpdateRegistrationService(33);
    EXPECT_EQ(orbits.GetLocation(web->Host(), state), "\"33.500000\",\"S\",\"151.200000\",\"E\"");
    state.UpdateRegistrationService(35);
    EXPECT_EQ(orbits.GetLocation(web->Host(), state), std::nullopt);

    const auto calls = Calls("/conv.pl");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].target, "/conv.pl?CellID=43981&LAC=255&MNC=07&MCC=240&IMEI=35123456");
    EXPECT_EQ(calls[1].target, "/conv.pl?CellID=43981&MNC=07&MCC=240&IMEI=35123456");
    EXPECT_EQ(calls[0].method, "GET");
    EXPECT_EQ(calls[0].userAgent, "NIST");
    EXPECT_EQ(calls[0].authorization, "Basic " + Base64("cells:look"));
}

TEST_F(CellId, GivesTheDatabaseTheFixOfTheServingCell) {
    const GpsPosition fix{12.5, 'S', 45.25, 'W', 10, 5, 7};
    EXPECT_FALSE(orbits.SaveLocation(state, fix));
    EXPECT_TRUE(web->Received().empty());

    // Only a host that was set up for uploads is told the position, not the lookup host.
    TestPc::Set("CellIdServer", web->Host());
    EXPECT_FALSE(orbits.SaveLocation(state, fix));
    TestPc::Set("CellIdUploadServer", web->Host());
    EXPECT_TRUE(orbits.SaveLocation(state, fix));
    state.UpdateRegistrationService(34);
    EXPECT_TRUE(orbits.SaveLocation(state, fix));

    const auto calls = Calls("/cgi-bin/cf_logger.cgi");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "POST");
    EXPECT_EQ(calls[0].userAgent, "Ambrix/0.94");
    EXPECT_EQ(calls[0].contentType, "application/octet-stream");
    EXPECT_EQ(calls[0].authorization, "Basic " + Base64("cells:up"));
    const char* time = R"(time=[0-9][0-9]/[0-9][0-9]/20[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9])";
    EXPECT_THAT(Gunzip(calls[0].body),
                MatchesRegex(std::string{"imei=35123456,"} + time +
                             ",mcc=240,cid=43981,mnc=07,lac=255,longitude=-45.250000,latitude=-12.500000,"
                             "altitude=10,horzAccuracy=5,vertAccuracy=7\r"));
    EXPECT_THAT(Gunzip(calls[1].body),
                MatchesRegex(std::string{"imei=35123456,"} + time +
                             ",mcc=240,cid=43981,mnc=07,longitude=-45.250000,"
                             "latitude=-12.500000,altitude=10,horzAccuracy=5,vertAccuracy=7\r"));
}

TEST_F(CellId, RefusesAServerThatThePcDoesNotTrust) {
    pc.Write("certificates.pem", "");
    EXPECT_EQ(orbits.GetLocation(web->Host(), state), std::nullopt);
    EXPECT_TRUE(web->Received().empty());
}

}  // namespace
}  // namespace trv::test
