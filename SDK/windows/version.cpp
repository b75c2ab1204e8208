#include "SDK/version.h"

#include "debuglog/log.h"
#include "platform/bytes.h"
#include "platform/windows/win32.h"

namespace trv {
namespace {

std::nullopt_t Fail(const char* text) {
    LOG_AS("GetApiVersion", log::kError, "%s", text);
    return std::nullopt;
}

}  // namespace

std::optional<std::u16string> ReadLibraryVersion() {
    const HMODULE module = os::ThisModule();
    if (!module)
        return Fail("Module handle missing");
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
    if (!resource)
        return Fail("FindResource failed");
    const HGLOBAL loaded = LoadResource(module, resource);
    if (!loaded)
        return Fail("LoadResource failed");
    const auto* data = static_cast<const uint8_t*>(LockResource(loaded));
    if (!data)
        return Fail("LockResource failed");

    // VerQueryValue may write to the block, and a resource is read-only.
    Bytes block{data, data + SizeofResource(module, resource)};
    void* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\StringFileInfo\\000004b0\\ProductVersion", &text, &length) || !length)
        return Fail("VerQueryValue failed");
    return os::FromWide(static_cast<const wchar_t*>(text));
}

}  // namespace trv
