#include "platform/windows/win32.h"

// The public headers have to compile after <windows.h>.
#include <trelvane/api.h>

#include "tests/SDK/library/loaded_library.h"

namespace trv::test {
namespace {

static_assert(std::is_same_v<trelvane::MbnString, wchar_t*>);

TEST(ClientLibraryOnWindows, ExportsByOrdinalToo) {
    const os::SharedLibrary library = LoadClientLibrary();
    const auto module = static_cast<HMODULE>(library.NativeHandle());
    int ordinal = 0;
    for (const char* name : kExports)
        EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(++ordinal)), GetProcAddress(module, name)) << name;
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(++ordinal)), nullptr);
}

}  // namespace
}  // namespace trv::test
