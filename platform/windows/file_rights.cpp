#include "platform/windows/file_rights.h"

#include "platform/file_rights.h"
#include "platform/format.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace trv::os {
namespace {

using Sid = std::vector<uint8_t>;

/// The rights that let an account put other content in a file or folder, or give itself those rights.
constexpr ACCESS_MASK kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | WRITE_DAC |
                                      WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

Sid CopyOf(PSID sid) {
    Sid copy(GetLengthSid(sid));
    CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid);
    return copy;
}

Sid SidOfText(const wchar_t* text) {
    LocalMemory sid;
    return ConvertStringSidToSidW(text, reinterpret_cast<PSID*>(sid.Put())) ? CopyOf(sid.Get()) : Sid{};
}

/// The account of this process's own token, not of one that a thread may be acting as.
Sid OwnAccount() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const Handle owned{token};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<uint8_t> user(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size))
        return {};
    return CopyOf(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
}

bool IsTrusted(PSID sid) {
    static const std::vector<Sid> trusted{
        SidOfText(L"S-1-5-18"),                                                        // LocalSystem
        SidOfText(L"S-1-5-32-544"),                                                    // Administrators
        SidOfText(L"S-1-5-80-956008885-3425590416-2186264908-3023346456-1220346450"),  // TrustedInstaller
        OwnAccount(),
    };
    for (const Sid& account : trusted) {
        if (!account.empty() && EqualSid(const_cast<uint8_t*>(account.data()), sid))
            return true;
    }
    return false;
}

std::string TextOf(PSID sid) {
    LocalMemory text;
    return ConvertSidToStringSidW(sid, reinterpret_cast<wchar_t**>(text.Put()))
               ? WideToUtf8(static_cast<const wchar_t*>(text.Get()))
               : "an account";
}

std::string Unexaminable(DWORD error) {
    return Format("cannot be examined (error %d)", static_cast<int>(error));
}

std::optional<std::string> WhoElseMayWrite(const ACL& list) {
    for (DWORD i = 0; i < list.AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(const_cast<ACL*>(&list), i, &entry))
            return Unexaminable(GetLastError());
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // Such an entry is only handed down to what is made inside.
        if (header->AceFlags & INHERIT_ONLY_ACE)
            continue;
        switch (header->AceType) {
        case ACCESS_ALLOWED_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
            if ((allowed->Mask & kChangeRights) && !IsTrusted(&allowed->SidStart))
                return "lets " + TextOf(&allowed->SidStart) + " write to it";
            break;
        }
        case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
            // Files have no such entries; one that is there anyway is not taken on trust.
            if (static_cast<const ACCESS_ALLOWED_OBJECT_ACE*>(entry)->Mask & kChangeRights)
                return "lets an account write to it through an object entry";
            break;
        default:
            // Denials take rights away, and audits none.
            break;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> WhyOthersMayChange(PSECURITY_DESCRIPTOR descriptor) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted))
        return Unexaminable(GetLastError());
    if (!owner || !IsTrusted(owner))
        return "is owned by " + (owner ? TextOf(owner) : std::string{"nobody"});
    BOOL present = FALSE;
    ACL* list = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted))
        return Unexaminable(GetLastError());
    if (!present || !list)
        return "has no access list, so that anyone may write to it";
    return WhoElseMayWrite(*list);
}

std::optional<std::string> WhyOthersMayChange(const std::string& path, LinkAtPath link) {
    std::wstring wide = ToWide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Unexaminable(GetLastError());
    if (link == LinkAtPath::Refuse && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return "is a link to elsewhere";

    LocalMemory descriptor;
    const DWORD error = GetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, nullptr, nullptr, descriptor.Put());
    if (error != ERROR_SUCCESS)
        return Unexaminable(error);
    return WhyOthersMayChange(descriptor.Get());
}

TrustedFolder MakeTrustedFolder(const std::string& path) {
    // Inherited by what is made inside, which then needs no rights of its own.
    Security rights{L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"};
    const std::wstring wide = ToWide(path);
    if (!rights.Get())
        return {};
    if (CreateDirectoryW(wide.c_str(), rights.Get()))
        return {true, ""};
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return {};

    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {false, Unexaminable(GetLastError())};
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return {false, "is a link to elsewhere"};
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {false, "is not a folder"};
    PSID owner = nullptr;
    LocalMemory descriptor;
    std::wstring name = wide;
    const DWORD error = GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                              nullptr, nullptr, nullptr, descriptor.Put());
    if (error != ERROR_SUCCESS)
        return {false, Unexaminable(error)};
    if (!owner || !IsTrusted(owner))
        return {false, "is owned by " + (owner ? TextOf(owner) : std::string{"nobody"})};
    return {true, ""};
}

}  // namespace trv::os
