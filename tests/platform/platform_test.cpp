// The same expectations hold for both back ends: this file runs on Linux and under Wine.

#include <gtest/gtest.h>

#include <thread>

#include "platform/files.h"
#include "platform/folder_watch.h"
#include "platform/format.h"
#include "platform/ipc.h"
#include "platform/registry.h"
#include "platform/socket.h"
#include "platform/text.h"
#include "tests/support/test_pc.h"

namespace trv::os {
namespace {

TEST(Text, ConvertsBetweenEncodingsAndMarksWhatIsIllFormed) {
    EXPECT_EQ(ToUtf8(u"aé€😀"), "aé€😀");
    EXPECT_EQ(FromUtf8("aé€😀"), u"aé€😀");
    EXPECT_EQ(ToUtf8(std::u16string{0xD83D, u'x'}), "\uFFFDx");
    EXPECT_EQ(FromUtf8("\xC0\x80|\xE2\x82"), u"\uFFFD|\uFFFD");
    EXPECT_EQ(FromAnsi("\x80\xE9"), u"€é");
    EXPECT_EQ(ToAnsi(u"€é中"), "\x80\xE9?");
}

TEST(Format, SpeaksTheSameDialectOnEverySystem) {
    EXPECT_EQ(
        Format("%S|%ls|%5s|%.2s", u"é", std::u16string{u"b"}, std::string_view{"cde"}.substr(0, 2), "xyz"),
        "é|b|   cd|xy");
    EXPECT_EQ(Format("%I64d %04X %lu %d%% %.1f", int64_t{-5'000'000'000}, 255, 7u, true, 2.25f + 0.5),
              "-5000000000 00FF 7 1% 2.8");
}

TEST(Event, WaitAnyTakesTheFirstThatIsSetAndClearsOnlyAutoResetOnes) {
    Event automatic;
    Event manual{Event::ManualReset};
    EXPECT_EQ(WaitAny({&automatic, &manual}, 1), std::nullopt);
    std::thread{[&] { manual.Set(), automatic.Set(); }}.join();
    EXPECT_EQ(WaitAny({&automatic, &manual}), 0u);
    EXPECT_EQ(WaitAny({&automatic, &manual}), 1u);
    EXPECT_TRUE(manual.Wait(0));
}

TEST(Registry, KeepsEveryKindOfValue) {
    const test::TestPc pc;
    const std::vector<std::u16string> list{u"a*", u"ü"};
    ASSERT_TRUE(WriteRegistry(kProductKey, "Small", uint32_t{0xFFFFFFFF}));
    ASSERT_TRUE(WriteRegistry(kProductKey, "Large", ~uint64_t{1}));
    ASSERT_TRUE(WriteRegistry(kProductKey, "Text", u"a\\'\"é"));
    ASSERT_TRUE(WriteRegistry(kProductKey, "List", list));

    uint32_t small = 0;
    uint64_t large = 0;
    std::u16string text;
    std::vector<std::u16string> texts;
    EXPECT_TRUE(ReadRegistry({"SOFTWARE\\trelvane"}, "small", small) && small == 0xFFFFFFFF);
    EXPECT_TRUE(ReadRegistry(kProductKey, "Large", large) && large == ~uint64_t{1});
    EXPECT_TRUE(ReadRegistry(kProductKey, "Text", text, 12) && text == u"a\\'\"é");
    EXPECT_TRUE(ReadRegistry(kProductKey, "List", texts) && texts == list);
    EXPECT_EQ(ReadRegistry(kProductKey, "Text", text, 10).error, kErrorMoreData);
}

TEST(Registry, TellsAMissingKeyFromAMissingValueAndCreatesNeither) {
    const test::TestPc pc;
    uint32_t value = 7;
    const RegistryStatus noValue = ReadRegistry(kProductKey, "Absent", value);
    EXPECT_TRUE(noValue.keyOpened && noValue.error == kErrorNotFound && value == 7);
    const RegistryStatus noKey = WriteRegistry({"Software\\Trelvane\\Absent"}, "Value", value);
    EXPECT_TRUE(!noKey.keyOpened && noKey.error == kErrorNotFound);
}

TEST(Registry, AWatchSeesAValueGo) {
    const test::TestPc pc;
    pc.Set("Marker", 1);
    Event changed;
    RegistryWatch watch{kProductKey, changed};
    ASSERT_TRUE(watch.Arm());
    ASSERT_TRUE(DeleteRegistryValue(kProductKey, "Marker"));
    EXPECT_TRUE(changed.Wait(30000));
}

TEST(Files, AreReplacedWholeAndReadWithinALimit) {
    const test::TestPc pc;
    const std::string folder = JoinPath(pc.Path("a b"), "é");
    const std::string path = JoinPath(folder, "file");
    EXPECT_FALSE(WriteFileAtomically(path, "no folder yet"));
    ASSERT_TRUE(CreateFolders(folder));
    ASSERT_TRUE(WriteFileAtomically(path, "a longer text"));
    ASSERT_TRUE(WriteFileAtomically(path, "new", FileAccess::AdministratorsOnly));
    ASSERT_TRUE(AppendFile::Open(path)->Append("er"));
    EXPECT_EQ(ReadFile(path, 5), "newer");
    EXPECT_EQ(ReadFile(path, 4), std::nullopt);
    EXPECT_EQ(ReadFile(folder), std::nullopt);
}

TEST(InstanceLock, IsHeldByOneAtATime) {
    const test::TestPc pc;
    bool held = false;
    auto first = InstanceLock::Acquire("Global\\TrelvaneTest", held);
    ASSERT_TRUE(first);
    EXPECT_TRUE(!InstanceLock::Acquire("Global\\TrelvaneTest", held) && held);
    first.reset();
    EXPECT_TRUE(InstanceLock::Acquire("Global\\TrelvaneTest", held));
}

TEST(Socket, GivesUpOnAPeerThatDoesNotReadAndSeesItLeave) {
    const SocketLibrary sockets;
    const Socket listener = Socket::Create();
    ASSERT_TRUE(listener.Bind(0) && listener.Listen(1));
    Socket client = Socket::Connect(listener.LocalPort(), 30000);
    ASSERT_TRUE(client && WaitReadable(listener, 30000));
    const Socket server = listener.Accept();

    Bytes block(1 << 20);
    EXPECT_EQ(server.Receive(block), 0u);
    int sent = 0;
    while (sent < 1000 && server.SendAll(block, 20))
        ++sent;
    EXPECT_LT(sent, 1000);

    client = {};
    ASSERT_TRUE(WaitReadable(server, 30000));
    EXPECT_EQ(server.Receive(block), std::nullopt);
}

TEST(Files, TellsFullAndLocalPathsFromOthers) {
    const test::TestPc pc;
    EXPECT_TRUE(IsFullPath(pc.Path("a")) && IsLocalPath(pc.Path("a")));
    for (const char* path : {"", "a", "C:a", "\\a", "../a"})
        EXPECT_FALSE(IsFullPath(path)) << path;
    for (const char* path : {"//server/share/a", "//./pipe/a"})
        EXPECT_FALSE(IsLocalPath(path)) << path;
}

TEST(FolderWatch, NamesTheFilesThatComeAndGo) {
    const test::TestPc pc;
    Event changed;
    EXPECT_FALSE(FolderWatch::Open(pc.Path("missing"), changed));
    const auto watch = FolderWatch::Open(pc.Folder(), changed);
    ASSERT_TRUE(watch);
    const auto hearsOf = [&](const char* name) {
        while (changed.Wait(30000)) {
            if (const auto names = watch->TakeNames().value(); std::count(names.begin(), names.end(), name))
                return true;
        }
        return false;
    };

    AppendFile::Open(pc.Path("new"));
    EXPECT_TRUE(hearsOf("new"));
    RemoveFile(pc.Path("new"));
    EXPECT_TRUE(hearsOf("new"));
}

}  // namespace
}  // namespace trv::os
