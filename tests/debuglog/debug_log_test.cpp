/*
 * Checks what the debug log puts into its file and its shared memory block, both through the LOG
 * macros with the library loaded and on a DebugLog made directly. Each test first calls
 * Configure(), since the settings and the file path have to be in place before a log is made. The
 * file is then read back as text, while the shared block is mapped and examined in place.
 */
#include "debuglog/library/debug_log.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "debuglog/log.h"
#include "debuglog/logged_setting.h"
#include "tests/support/test_pc.h"

namespace trv {
namespace {

using testing::EndsWith;
using testing::HasSubstr;

constexpr int kLogComponent = 7;

struct Log : testing::Test {
    // An outputs value of 1 gives the file alone, and 3 adds the shared log. The level is a mask:
    // 0x38 is 8 + 16 + 32, which lets LOG_INFO's level 8 through but not LOG_TRACE.
    void Configure(uint32_t outputs) {
        pc.Set("Nbx_DbgLogEn", outputs);
        pc.Set("Nbx_DbgLogLevel", 0x38);
        pc.Set("Nbx_DbgLogFile", pc.Path("log"));
    }
    static void Speak() {
        LOG_TRACE("not wanted");
        LOG_INFO("%S has %I64d", u"modem", int64_t{1} << 40);
    }
    test::TestPc pc;
};

TEST_F(Log, TheLibraryAppendsWantedLevelsToTheFile) {
    Configure(1);
    pc.Write("log", "old\r\n");
    ASSERT_TRUE(LoadDebugLog());
    Speak();
    EXPECT_TRUE(UnloadDebugLog());
    Speak();

    const std::string log = pc.Read("log");
    unsigned process = 0;
    int start = 0;
    // Only the process number counts as a conversion, hence 1: starred fields and %n do not. The
    // offset from %n lets the next check compare all the rest, so a line from the second Speak()
    // would fail it.
    ASSERT_EQ(std::sscanf(log.c_str(), "old\r\n%*2d:%*2d:%*2d.%*3d\t%X/%*X%n", &process, &start), 1) << log;
    EXPECT_EQ(log.substr(start), "\t8\t7\tLog::Speak\tmodem has 1099511627776\r\n");
}

// 798 characters are the longest message accepted here; the one of 799 leaves no trace, not even a
// shortened entry.
TEST_F(Log, WithoutTheSharedLogALongMessageIsDropped) {
    Configure(1);
    DebugLog log;
    log.Write(8, 0, "f", std::string(798, 'a'));
    log.Write(8, 0, "f", std::string(799, 'b'));
    EXPECT_THAT(pc.Read("log"), EndsWith("\tf\t" + std::string(798, 'a') + "\r\n"));
}

// AT texts end in CR: written as they are, they would break an entry into lines without a time or a process.
TEST_F(Log, LineEndsInAMessageAreWrittenVisiblySoThatAnEntryStaysOneLine) {
    Configure(3);
    DebugLog log;
    const auto memory = os::SharedMemory::Open("Global\\TrelvaneLog", 1 << 20);
    const char* view = reinterpret_cast<const char*>(memory->Map());
    // The block begins with a 32-bit count of the bytes used after it. Entries follow from offset
    // 4, each ended by a zero byte instead of CR LF.
    const auto& used = *reinterpret_cast<const uint32_t*>(view);

    log.Write(8, 0, "f", "Got result from Cmd: AT+CGMI\r. Result = 0");
    log.Write(8, 0, "f", "\r\nOK\n\r");
    const std::string file = pc.Read("log");
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 2) << file;
    EXPECT_EQ(std::count(file.begin(), file.end(), '\r'), 2) << file;
    EXPECT_THAT(file, HasSubstr("\tf\tGot result from Cmd: AT+CGMI\\r. Result = 0\r\n"));
    EXPECT_THAT(file, EndsWith("\tf\t\\r\\nOK\\n\\r\r\n"));

    const std::string first = view + 4;
    const std::string second = view + 4 + first.size() + 1;
    EXPECT_THAT(first, EndsWith("\tf\tGot result from Cmd: AT+CGMI\\r. Result = 0"));
    EXPECT_THAT(second, EndsWith("\tf\t\\r\\nOK\\n\\r"));
    // The 2 stands for the zero bytes that end the two entries.
    EXPECT_EQ(used, first.size() + second.size() + 2);
}

TEST_F(Log, ACountOutOfRangeMeansFullAndSilencesOnlyTheSharedLog) {
    Configure(3);
    DebugLog log;
    const auto memory = os::SharedMemory::Open("Global\\TrelvaneLog", 1 << 20);
    char* view = reinterpret_cast<char*>(memory->Map());
    auto& used = *reinterpret_cast<uint32_t*>(view);

    log.Write(8, 0, "f", "one");
    log.Write(8, 0, "f", "two");
    const std::string first = view + 4;
    const std::string second = view + 4 + first.size() + 1;
    EXPECT_THAT(second, EndsWith("\tf\ttwo"));
    EXPECT_EQ(used, first.size() + second.size() + 2);

    // Adding 32 to 0xFFFFFFF0 would wrap to 16 and seem to fit. The other count, 1048476, lies
    // inside the block of 1048576 bytes but already means full.
    for (const uint32_t count : {0xFFFFFFF0u, (1u << 20) - 100}) {
        used = count;
        log.Write(8, 0, "f", std::to_string(count));
        EXPECT_EQ(used, count);
        EXPECT_THAT(pc.Read("log"), HasSubstr(std::to_string(count)));
    }

    // Constructing another log sets the count, left at 1048476, back to 0.
    const DebugLog anotherProcess;
    EXPECT_EQ(used, 0u);
}

// The service and a host helper read their settings through it, each under its own name and component.
TEST_F(Log, ASettingThatCannotBeReadSaysWhyUnderItsReader) {
    Configure(1);
    pc.Set("TrelvanePath", "C:\\Trelvane");
    pc.Set("Long", std::string(256, 'x'));
    ASSERT_TRUE(LoadDebugLog());
    EXPECT_EQ(ReadLoggedSetting("getTrelvanePath", 16, setting::TrelvanePath), u"C:\\Trelvane");
    EXPECT_EQ(ReadLoggedSetting("g", 16, "Software\\Absent\\", "TrelvanePath", 512), std::nullopt);
    EXPECT_EQ(ReadLoggedSetting("s", 0, setting::TrelvanePath.key, "Missing", 512), std::nullopt);
    // The limit is in bytes and includes the terminator: 256 UTF-16 units take 512, and the ending
    // zero makes it 514.
    EXPECT_EQ(ReadLoggedSetting("s", 0, setting::TrelvanePath.key, "Long", 512), std::nullopt);
    EXPECT_EQ(ReadLoggedSetting("s", 0, setting::TrelvanePath.key, "Long", 514), std::u16string(256, u'x'));
    EXPECT_TRUE(UnloadDebugLog());

    std::vector<std::string> lines;
    std::istringstream log{pc.Read("log")};
    // Cuts each line after its second tab, dropping the time and the process, which vary between
    // runs.
    for (std::string line; std::getline(log, line);)
        lines.push_back(line.substr(line.find('\t', line.find('\t') + 1) + 1));
    EXPECT_THAT(lines,
                testing::ElementsAre(
                    "32\t16\tg\tFailed to open registry (path Software\\Absent\\, var TrelvanePath). Error 2\r",
                    "16\t0\ts\tFailed to read Missing from registry. Error 2\r",
                    "16\t0\ts\tFailed to read Long from registry. Error 234\r"));
}

}  // namespace
}  // namespace trv
