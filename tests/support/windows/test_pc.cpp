/*
 * Gives a test an empty product key and a scratch folder under Windows, and clears both away with
 * the object. The key is shared by the whole registry, so two of these objects must not live in it
 * at once.
 */
#include "tests/support/test_pc.h"

#include <filesystem>

#include "platform/format.h"
#include "platform/registry.h"
#include "platform/windows/win32.h"

extern "C" WINADVAPI LONG WINAPI RegDeleteTreeW(HKEY key, LPCWSTR subkey);

namespace trv::test {
namespace {

void WipeProductKey() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProductKeyOfOwnView);
}

}  // namespace

TestPc::TestPc() {
    static int count = 0;
    // The counter keeps apart two folders that are made within one tick.
    const auto folder = std::filesystem::temp_directory_path() /
                        Format("trelvane-%u-%u-%d", GetCurrentProcessId(), GetTickCount(), ++count);
    std::filesystem::create_directories(folder);
    m_folder = os::WideToUtf8(folder.native());
    WipeProductKey();
    os::CreateRegistryKey(os::kProductKey);
}

TestPc::~TestPc() {
    WipeProductKey();
    std::error_code ignored;
    std::filesystem::remove_all(os::ToWide(m_folder), ignored);
}

}  // namespace trv::test
