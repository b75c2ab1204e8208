#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/windows/win32.h"
#include "tests/support/test_pc.h"

namespace trv::os {
namespace {

TEST(WindowsRegistry, UsesThe32BitViewAndBearsValuesWithoutATerminator) {
    const test::TestPc pc;
    RegistryKey key;
    ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, test::kProductKeyOfOwnView, key.Put()), 0);
    RegSetValueExW(key.Get(), L"Text", 0, REG_BINARY, reinterpret_cast<const BYTE*>(L"abc"), 6);
    RegSetValueExW(key.Get(), L"List", 0, REG_BINARY, reinterpret_cast<const BYTE*>(L"a\0b"), 8);

    std::u16string text;
    std::vector<std::u16string> list;
    uint32_t number = 0;
    EXPECT_TRUE(ReadRegistry(kProductKey, "Text", text) && text == u"ab");
    EXPECT_TRUE(ReadRegistry(kProductKey, "List", list) && list == std::vector<std::u16string>{u"a"});
    EXPECT_EQ(ReadRegistry(kProductKey, "List", number).error, kErrorMoreData);
}

}  // namespace
}  // namespace trv::os
