#include "platform/windows/file_rights.h"

#include "platform/file_rights.h"
#include "platform/format.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace trv::os {
namespace {

using Sid = std::vector<uint8_t>;

/// The rights that let an account put other content in a file or folder, put another in its place, or give
/// itself those rights.
constexpr ACCESS_MASK kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE |
                                      WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
/// Those that let an account rename or delete a folder on the way, or an entry in it, or change its rights.
/// Adding an entry is not one of them, nor does GENERIC_WRITE stand for one.
constexpr ACCESS_MASK kWayRights = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;

/// The rights of a folder that the service makes. Inherited by what is made inside, which then needs no rights
/// of its own.
constexpr wchar_t kNewFolderRights[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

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

std::optional<std::string> WhoElseMayWrite(const ACL& list, Reach reach) {
    const ACCESS_MASK rights = reach == Reach::Whole ? kChangeRights : kWayRights;
    const char* const what =
        reach == Reach::Whole ? " write to it" : " rename or delete what is in it, or change its rights";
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
            if ((allowed->Mask & rights) && !IsTrusted(&allowed->SidStart))
                return "lets " + TextOf(&allowed->SidStart) + what;
            break;
        }
        case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
            // Files have no such entries; one that is there anyway is not taken on trust.
            if (static_cast<const ACCESS_ALLOWED_OBJECT_ACE*>(entry)->Mask & rights)
                return std::string{"lets an account"} + what + " through an object entry";
            break;
        default:
            // Denials take rights away, and audits none.
            break;
        }
    }
    return std::nullopt;
}

std::string OwnerText(PSID owner) {
    return "is owned by " + (owner ? TextOf(owner) : std::string{"nobody"});
}

Handle OpenFolder(const std::wstring& path, DWORD access) {
    // Without delete sharing nobody may rename it or delete it while it is held, where the handle may list it:
    // sharing counts only for a handle with a right to the content. Without following a link, what is held is
    // what is judged.
    return FileHandle(CreateFileW(path.c_str(),
                                  access | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

/// Why the open folder is not one to use: a link, or no folder at all.
std::optional<std::string> WhyNoFolder(HANDLE folder) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(folder, &information))
        return Unexaminable(GetLastError());
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return "is a link to elsewhere";
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return "is not a folder";
    return std::nullopt;
}

/// With the links resolved, as the system's calls take it; empty where the system cannot say (before Vista).
std::wstring FinalPathOf(HANDLE handle) {
    using GetFinalPath = DWORD WINAPI(HANDLE, LPWSTR, DWORD, DWORD);
    using AnyFunction = void();
    static GetFinalPath* const getFinalPath = reinterpret_cast<GetFinalPath*>(reinterpret_cast<AnyFunction*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW")));
    if (!getFinalPath)
        return {};
    std::wstring path(32768, L'\0');
    const DWORD length = getFinalPath(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    // "\\?\C:\..." where the path is on a drive.
    if (path.starts_with(L"\\\\?\\") && !path.starts_with(L"\\\\?\\UNC\\"))
        path.erase(0, 4);
    return path;
}

std::wstring FullPathOf(const std::wstring& path) {
    std::wstring full(32768, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    full.resize(length < full.size() ? length : 0);
    while (full.size() > 3 && full.ends_with(L'\\'))
        full.pop_back();
    return full;
}

bool IsOnADrive(const std::wstring& path) {
    return path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
}

struct FileId {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information))
        return std::nullopt;
    return FileId{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

}  // namespace

DWORD ReadRights(HANDLE handle, LocalMemory& descriptor) {
    return GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                           nullptr, nullptr, nullptr, nullptr, descriptor.Put());
}

HeldWay HoldTheWay(HANDLE target, const std::wstring& given, Reach parent) {
    HeldWay way;
    way.path = FinalPathOf(target);
    if (way.path.empty())
        way.path = FullPathOf(given);
    if (!IsOnADrive(way.path)) {
        way.why = "is not on a drive of this PC";
        return way;
    }
    // The drive's root, and each folder below it down to the one that holds the target.
    const size_t last = way.path.find_last_of(L'\\');
    std::vector<size_t> ends{3};
    for (size_t end = way.path.find(L'\\', 3); end != std::wstring::npos && end <= last;
         end = way.path.find(L'\\', end + 1))
        ends.push_back(end);
    for (const size_t end : ends) {
        way.folder = way.path.substr(0, end);
        way.isParent = end == ends.back();
        Handle folder = OpenFolder(way.folder, READ_CONTROL);
        if (!folder) {
            way.error = GetLastError();
            return way;
        }
        LocalMemory descriptor;
        if (const auto why = WhyNoFolder(folder.Get())) {
            way.why = *why;
            return way;
        }
        if (const DWORD error = ReadRights(folder.Get(), descriptor)) {
            way.error = error;
            return way;
        }
        if (const auto why = WhyOthersMayChange(descriptor.Get(), way.isParent ? parent : Reach::Way)) {
            way.why = *why;
            return way;
        }
        way.folders.push_back(std::move(folder));
    }
    way.folder.clear();
    way.isParent = false;
    return way;
}

bool IsAt(HANDLE file, const std::wstring& path) {
    const Handle named = FileHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const auto id = IdOf(file);
    return named && id && IdOf(named.Get()) == id;
}

std::optional<std::string> WhyOthersMayChange(PSECURITY_DESCRIPTOR descriptor, Reach reach) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted))
        return Unexaminable(GetLastError());
    if (!owner || !IsTrusted(owner))
        return OwnerText(owner);
    BOOL present = FALSE;
    ACL* list = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted))
        return Unexaminable(GetLastError());
    if (!present || !list)
        return "has no access list, so that anyone may write to it";
    return WhoElseMayWrite(*list, reach);
}

TrustedFolder MakeTrustedFolder(const std::string& path) {
    Security rights{kNewFolderRights};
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
    // Its rights may have to be mended, which needs the right to do so, and an owner that is trusted has it.
    Handle folder = OpenFolder(wide, READ_CONTROL | WRITE_DAC);
    if (!folder)
        folder = OpenFolder(wide, READ_CONTROL);
    if (!folder)
        return {false, Unexaminable(GetLastError())};
    if (const auto why = WhyNoFolder(folder.Get()))
        return {false, *why};
    const HeldWay way = HoldTheWay(folder.Get(), wide, Reach::Way);
    if (way.error)
        return {false, Unexaminable(way.error)};
    if (!way.why.empty())
        return {false,
                way.folder.empty() ? way.why : "lies in " + WideToUtf8(way.folder) + ", which " + way.why};

    LocalMemory descriptor;
    if (const DWORD error = ReadRights(folder.Get(), descriptor))
        return {false, Unexaminable(error)};
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor.Get(), &owner, &defaulted))
        return {false, Unexaminable(GetLastError())};
    if (!owner || !IsTrusted(owner))
        return {false, OwnerText(owner)};
    const auto why = WhyOthersMayChange(descriptor.Get(), Reach::Whole);
    if (!why)
        return {true, ""};

    // An earlier version made it with the rights that it inherited, so that users could add files to it: it
    // gets those of a new one, and what is in it inherits them.
    BOOL present = FALSE;
    ACL* list = nullptr;
    if (!GetSecurityDescriptorDacl(rights.Get()->lpSecurityDescriptor, &present, &list, &defaulted) || !list)
        return {false, *why};
    if (SetSecurityInfo(folder.Get(), SE_FILE_OBJECT,
                        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, list,
                        nullptr) != ERROR_SUCCESS)
        return {false, *why};
    if (ReadRights(folder.Get(), descriptor) != ERROR_SUCCESS ||
        WhyOthersMayChange(descriptor.Get(), Reach::Whole))
        return {false, *why};
    return {true, "", *why};
}

}  // namespace trv::os
