// The downloads of GPS assistance data through the Windows service's own HTTP libraries.

#include <cctype>
#include <cstdlib>

#include "platform/format.h"
#include "sim/predictive_data.h"
#include "tests/e2e/assistance/web_server.h"
#include "tests/rig/wine_test.h"

namespace trv::test {
namespace {

using WindowsDownloads = WineTest;

TEST_F(WindowsDownloads, FetchPredictiveDataForTheModuleWhole) {
    std::string data;
    // 13 shares no factor with 256, so every byte value occurs once in each run of 256 bytes: 0,
    // 13, 26 and so on. A download that stopped at a zero byte or converted line ends would not
    // match.
    for (int i = 0; data.size() < 20000; ++i)
        data += static_cast<char>(i * 13 % 256);
    WebServer web;
    web.Serve("/pgps", data);
    StartWithModem();

    modem.Report("*EEGPSEEDATA: 1,3,\"" + web.Url("/pgps") + "\"");
    ASSERT_TRUE(Eventually([&] { return !modem.Get<sim::PredictiveData>()->received.empty(); }));
    EXPECT_EQ(modem.Get<sim::PredictiveData>()->received.at(0).number, 3);
    // Compared inside EXPECT_TRUE so that a failure does not print 20000 bytes of binary data.
    EXPECT_TRUE(modem.Get<sim::PredictiveData>()->received.at(0).data == data);
    EXPECT_EQ(web.Requests("/pgps"), 1u);
}

/// Makes Wine trust the certificate: the system's store of roots, in the registry, as Windows keeps it.
std::string TrustedRootEntry(const TestPc& pc) {
    const std::string der = pc.Path("cert.der");
    const std::string print = pc.Path("fingerprint.txt");
    const std::string command = "openssl x509 -in '" + pc.Path("cert.pem") + "' -outform DER -out '" + der +
                                "' && openssl x509 -in '" + pc.Path("cert.pem") +
                                "' -noout -fingerprint -sha1 > '" + print + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string thumbprint;
    // The label before the equals sign has to go first, since its letters can be hex digits too.
    // The filter then drops the colons and the line end, so "=AB:0c" gives "AB0C".
    for (const char c : pc.Read("fingerprint.txt").substr(pc.Read("fingerprint.txt").find('=') + 1))
        if (std::isxdigit(static_cast<unsigned char>(c)))
            thumbprint += static_cast<char>(std::toupper(c));
    // A stored certificate is a list of properties; the encoded certificate is property 32.
    const std::string bytes = pc.Read("cert.der");
    std::string blob;
    // Three 32-bit numbers, lowest byte first, precede the certificate: the property, a 1 and the
    // length. A length of 800 (0x320) becomes "20,03,00,00,".
    for (const uint32_t word : {32u, 1u, static_cast<uint32_t>(bytes.size())})
        for (int shift = 0; shift < 32; shift += 8)
            blob += Format("%02x,", word >> shift & 0xFF);
    // Without the cast a negative char would be widened with its sign, and 0x82 would print as
    // ffffff82.
    for (const char c : bytes)
        blob += Format("%02x,", static_cast<uint8_t>(c));
    blob.pop_back();
    return "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\" + thumbprint +
           "]\n\"Blob\"=hex:" + blob + "\n";
}

TEST_F(WindowsDownloads, AskTheCellIdServiceOverHttps) {
    const auto web = WebServer::Secure(pc.Folder());
    web->On("/conv.pl", [](const httplib::Request& request, httplib::Response& response) {
        // The lookup gets its coordinates only if the client answers this challenge with
        // credentials.
        if (!request.has_header("Authorization")) {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"cells\"");
            return;
        }
        response.set_content("43981,x,y,z,-33.5,151.2", "text/plain");
    });
    // WinHTTP under Wine matches names, not addresses.
    SetSettings("\"CellIdServer\"=" + RegText("localhost:" + std::to_string(web->Port())) +
                "\n\"CellIdUserName\"=\"cells\"\n" + "\"CellIdLookupPassword\"=\"look\"");

    // Not trusted yet.
    EXPECT_THAT(Wine({WindowsBinary("cell_lookup.exe")}).output, testing::HasSubstr("none"));
    // The TLS handshake fails before any HTTP request is sent, so neither the cell nor the
    // credentials reach the server.
    EXPECT_TRUE(web->Received().empty());

    ImportRegistry(TrustedRootEntry(pc));
    const RunResult lookup = Wine({WindowsBinary("cell_lookup.exe")});
    // The sign moves into the hemisphere letter: -33.5 becomes 33.500000 with S, and 151.2 stays
    // positive with E.
    EXPECT_THAT(lookup.output, testing::HasSubstr("\"33.500000\",\"S\",\"151.200000\",\"E\""));
    const auto received = web->Received();
    ASSERT_FALSE(received.empty());
    // The last request is the one to check, as a challenged one without credentials may come
    // before it.
    EXPECT_EQ(received.back().target, "/conv.pl?CellID=43981&LAC=255&MNC=07&MCC=240&IMEI=35123456");
    EXPECT_EQ(received.back().userAgent, "NIST");
    EXPECT_EQ(received.back().authorization, "Basic Y2VsbHM6bG9vaw==");
}

}  // namespace
}  // namespace trv::test
