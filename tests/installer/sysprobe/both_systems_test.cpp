// What has a different back end on Windows and on Linux, and has to behave alike on both.

#include <gmock/gmock.h>

#include "installer/sysprobe/command_line.h"
#include "installer/sysprobe/commands/caller_gate.h"
#include "installer/sysprobe/commands/verify_signature.h"
#include "installer/sysprobe/commands/wireless_xml.h"
#include "installer/sysprobe/utility/log_writer.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/installer/sysprobe/signer.h"
#include "tests/support/test_pc.h"

namespace trv::sysprobe {
namespace {

using testing::EndsWith;
using testing::StartsWith;

/// A registry value that is gone with the object.
struct Policy {
    Policy(std::string_view path, std::string_view valueName)
        : key{path, os::RegistryView::Native}, name(valueName) {
        os::CreateRegistryKey(key);
    }
    ~Policy() { os::DeleteRegistryValue(key, name); }
    void Set(auto value) const { EXPECT_TRUE(os::WriteRegistry(key, name, value)); }

    os::RegistryPath key;
    std::string_view name;
};

TEST(SysprobeCommandLine, TakesOptionsByTheirBeginning) {
    const struct {
        const char *line, *program;
        bool silent, showUi, outputIni;
    } rows[] = {
        {"probe  /qn OUTPUT_INI=1", "probe", true, false, true},
        {"probe /QNx show_ui=10 x", "probe", true, true, false},
        {"probe SHOW_UI=2 OUTPUT_INI=1 OUTPUT_INI=0 \"/qn\"", "probe", false, false, false},
        {"/qn SHOW_UI=1 SHOW_UI=0", "/qn", false, false, false},
        {"\"C:\\A /qn\\probe\" SHOW_UI=1", "C:\\A /qn\\probe", false, true, false},
        {"\"open /qn", "open /qn", false, false, false},
        {"", "", false, false, false},
    };
    for (const auto& row : rows) {
        const Options options = ParseCmdLine(row.line);
        EXPECT_EQ(std::tuple(options.programPath, options.silent, options.showUi, options.outputIni),
                  std::tuple(row.program, row.silent, row.showUi, row.outputIni))
            << row.line;
    }
}

TEST(SysprobeLogWriter, FollowsThePolicyAndKeepsLinesWhole) {
    const test::TestPc pc;
    const Policy policy{"Software\\Policies\\ZVKLOG", "test"};
    const auto logAfter = [&](uint32_t bits, const std::string& message) {
        policy.Set(bits);
        LogWriter writer{"test.log", std::string{policy.key.path}, "test"};
        writer.Write(message);
        return os::ReadFile(writer.GetLogPath()).value_or("");
    };
    constexpr size_t kMarkAndStamp = 3 + 26;

    const std::string first = logAfter(0x09, "caf\xC3\xA9\n");
    EXPECT_THAT(first, StartsWith("\xEF\xBB\xBF[2"));
    EXPECT_EQ(first.substr(kMarkAndStamp), "caf\xC3\xA9\r\n\r\n");
    EXPECT_EQ(logAfter(0x10, "dropped"), first);
    EXPECT_THAT(
        logAfter(0x11, "more"),
        AllOf(StartsWith(first + '['), EndsWith("] more\r\n"),
              testing::HasSubstr("] >>> Start of Logging, AlwaysLog: TRUE, LogOnError:FALSE, UserLog:FALSE, "
                                 "AppendLog:TRUE\r\n")));
    EXPECT_EQ(logAfter(0x08, std::string(600, 'x')).substr(kMarkAndStamp), std::string(492, 'x') + "\r\n");
}

TEST(SysprobeXml, ReadsTheStateRequest) {
    const auto data = [](const std::string& nodes) {
        return "<?xml version=\"1.0\"?><SetWirelessStateInput><Input><Data>" + nodes +
               "</Data></Input></SetWirelessStateInput>";
    };
    const auto request = [&](const char* state, const char* source) {
        return data(Format("<PowerSource>%s</PowerSource><RequestedState>%s</RequestedState>", source, state));
    };
    const std::pair<std::string, const char*> rows[] = {
        {request("ON", "2x"), "2 on"},
        {request("o&#102;f", "<![CDATA[255]]>"), "255 off"},
        {request("1", "2"), "1003"},
        {request(" on", "2"), "1003"},
        {request("on", "x2"), "1003"},
        {request("on", ""), "1003"},
        {request("on", "256"), "1003"},
        {data("<RequestedState>on</RequestedState>"), "1007"},
        {data("<PowerSource>1</PowerSource>"), "1007"},
        {request("on", "2") + "<", "1007"},
    };
    for (const auto& [text, expected] : rows) {
        StateRequest read{};
        const StepCode code = ParseXMmlData(CXmlDoc{Widen(text)}, read);
        EXPECT_EQ(code ? Format("%X", code) : Format("%d %s", read.powerSource, read.on ? "on" : "off"),
                  expected)
            << text;
    }
}

TEST(SysprobeCallerGate, AdmitsOnlyAProgramWithAValidSignature) {
    const test::TestPc pc;
    const std::string program = pc.Path("prog.exe");
    const std::string content(5000, 'p');
    const auto [key, signature] = test::SignWithNewKey(content);
    const std::vector<Bytes> keys{key};
    const auto admitted = [&] { return CallerGate{program, keys}.Allows(true); };
    pc.Write("prog.exe", content);

    CallerGate early{program, keys};
    EXPECT_TRUE(early.Allows(false));
    EXPECT_FALSE(early.Allows(true));

    pc.Write("prog.exe.tarnsign", signature);
    EXPECT_TRUE(admitted());
    EXPECT_FALSE(early.Allows(true)) << "a verdict lasts";
    EXPECT_FALSE(CVerifySignature{program}.Verify({}));
    EXPECT_FALSE(CVerifySignature{program}.Verify(std::vector<Bytes>{Bytes(276, 6)}));

    for (const std::string& wrongSize : {signature + '\0', signature.substr(1), std::string{}}) {
        pc.Write("prog.exe.tarnsign", wrongSize);
        EXPECT_FALSE(admitted()) << wrongSize.size();
    }
    pc.Write("prog.exe.tarnsign", signature);
    pc.Write("prog.exe", content + '!');
    EXPECT_FALSE(admitted());
}

TEST(SysprobeCallerGate, ThePolicyCanAdmitEveryone) {
    const test::TestPc pc;
    const Policy policy{"SOFTWARE\\Policies\\Brakton\\Tarn Ostraline", "AllowUnsignedAssemblies"};
    const auto admittedWith = [&](auto value) {
        policy.Set(value);
        return CallerGate{pc.Path("unsigned.exe"), {}}.Allows(true);
    };
    // The number 0x31 has the bytes of the text "1".
    for (const uint32_t number : {0, 1, 2, 0x31})
        EXPECT_EQ(admittedWith(number), number == 1) << number;
    for (const std::u16string_view text : {u"Enabled", u"TRUE", u"yes", u"on", u"1"})
        EXPECT_TRUE(admittedWith(text)) << Narrow(text);
    for (const std::u16string_view text : {u"false", u"2", u"", u"\x01"})
        EXPECT_FALSE(admittedWith(text)) << Narrow(text);
}

}  // namespace
}  // namespace trv::sysprobe
