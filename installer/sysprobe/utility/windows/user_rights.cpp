#include "installer/sysprobe/utility/windows/user_rights.h"

#include <algorithm>

#include "platform/bytes.h"
#include "platform/windows/win32.h"

namespace trv::sysprobe {
namespace {

/// Empty on failure.
Bytes TokenInformation(TOKEN_INFORMATION_CLASS subject) {
    os::Handle token;
    DWORD size = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put()))
        return {};
    GetTokenInformation(token.Get(), subject, nullptr, 0, &size);
    Bytes block(size);
    if (!GetTokenInformation(token.Get(), subject, block.data(), size, &size))
        block.clear();
    return block;
}

}  // namespace

bool CzvkIsUser::IsVistaOrLater() {
    OSVERSIONINFOEXW vista{.dwOSVersionInfoSize = sizeof vista, .dwMajorVersion = 6, .dwMinorVersion = 0};
    ULONGLONG conditions = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_MINORVERSION, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&vista, VER_MAJORVERSION | VER_MINORVERSION, conditions);
}

bool CzvkIsUser::IsMemberOfBuiltinGroup(uint32_t relativeId) {
    const Bytes block = TokenInformation(TokenGroups);
    SID_IDENTIFIER_AUTHORITY authority = {SECURITY_NT_AUTHORITY};
    os::Unique<PSID, FreeSid> wanted;
    if (block.empty() || !AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, relativeId, 0, 0,
                                                   0, 0, 0, 0, wanted.Put()))
        return false;
    const auto* list = reinterpret_cast<const TOKEN_GROUPS*>(block.data());
    const SID_AND_ATTRIBUTES* groups = list->Groups;
    return std::any_of(groups, groups + list->GroupCount,
                       [&](const SID_AND_ATTRIBUTES& group) { return EqualSid(group.Sid, wanted.Get()); });
}

bool CzvkIsUser::IsAdmin() {
    return IsMemberOfBuiltinGroup(DOMAIN_ALIAS_RID_ADMINS);
}

bool CzvkIsUser::IsProcessElevated() {
    if (!IsVistaOrLater())
        return IsAdmin();
    const Bytes block = TokenInformation(TokenElevationType);
    if (block.size() < sizeof(TOKEN_ELEVATION_TYPE))
        return false;
    const auto type = *reinterpret_cast<const TOKEN_ELEVATION_TYPE*>(block.data());
    return type == TokenElevationTypeDefault ? IsAdmin() : type == TokenElevationTypeFull;
}

}  // namespace trv::sysprobe
