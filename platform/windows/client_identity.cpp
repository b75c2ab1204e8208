#include "platform/client_identity.h"

#include "platform/files.h"
#include "platform/windows/win32.h"

#include <iphlpapi.h>

#include <cstdlib>
#include <optional>
#include <type_traits>
#include <vector>

namespace trv::os {
namespace {

constexpr ULONG kInternet = 2;  // AF_INET, whose header clashes with this one's order

// The table holds addresses and ports in network order, the port in the low 16 bits.
constexpr DWORD TableAddress(uint32_t address) {
    return (address & 0xFF) << 24 | (address >> 8 & 0xFF) << 16 | (address >> 16 & 0xFF) << 8 | address >> 24;
}
constexpr DWORD TablePort(uint16_t port) {
    return static_cast<DWORD>((port & 0xFF) << 8 | port >> 8);
}

template <class Function>
Function* SystemFunction(const wchar_t* library, const char* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    // Loaded for the life of the process, from the system's folder only.
    const HMODULE module = LoadLibraryW((std::wstring{folder} + L"\\" + library).c_str());
    using AnyFunction = void();
    return module ? reinterpret_cast<Function*>(reinterpret_cast<AnyFunction*>(GetProcAddress(module, name)))
                  : nullptr;
}

/// The process that a connection's row names, and when its socket was made: 0 where the system does not say.
struct Owner {
    DWORD processId = 0;
    uint64_t socketCreated = 0;
};

/// The rows of the system's table of IPv4 connections in the class whose table is of type Table, or nothing.
template <class Table, class Row = std::remove_cvref_t<decltype(Table::table[0])>>
std::optional<std::vector<Row>> TcpTable(TCP_TABLE_CLASS tableClass) {
    using GetTable = DWORD WINAPI(PVOID, PDWORD, BOOL, ULONG, TCP_TABLE_CLASS, ULONG);
    static GetTable* const getTable = SystemFunction<GetTable>(L"iphlpapi.dll", "GetExtendedTcpTable");
    if (!getTable)
        return std::nullopt;
    std::vector<uint64_t> buffer(1024);  // aligned as the rows with a time stamp are
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    // The table may grow between the calls.
    for (int attempt = 0; attempt < 4 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        DWORD size = static_cast<DWORD>(buffer.size() * sizeof(uint64_t));
        result = getTable(buffer.data(), &size, FALSE, kInternet, tableClass, 0);
        if (result == ERROR_INSUFFICIENT_BUFFER)
            buffer.resize(size / sizeof(uint64_t) + 256);
    }
    if (result != NO_ERROR)
        return std::nullopt;
    const auto* table = reinterpret_cast<const Table*>(buffer.data());
    return std::vector<Row>(table->table, table->table + table->dwNumEntries);
}

/// The owner of the connected socket whose local end is the client's and whose far end is the service's.
template <class Row>
std::optional<Owner> FindOwner(const std::vector<Row>& rows, const LoopbackConnection& connection) {
    for (const Row& row : rows) {
        // A closed connection's row may stay a while, in TIME_WAIT, with no owner or another one.
        if (row.dwState != MIB_TCP_STATE_ESTAB || row.dwLocalAddr != TableAddress(connection.clientAddress) ||
            (row.dwLocalPort & 0xFFFF) != TablePort(connection.clientPort) ||
            row.dwRemoteAddr != TableAddress(connection.serviceAddress) ||
            (row.dwRemotePort & 0xFFFF) != TablePort(connection.servicePort))
            continue;
        if (row.dwOwningPid == 0)
            return std::nullopt;
        if constexpr (requires { row.liCreateTimestamp; })
            return Owner{row.dwOwningPid, static_cast<uint64_t>(row.liCreateTimestamp.QuadPart)};
        else
            return Owner{row.dwOwningPid};
    }
    return std::nullopt;
}

/// The class with module data also says when the socket was made. Older systems than XP SP2 cannot say who owns
/// a connection at all, and so serve no such request.
std::optional<Owner> OwnerOf(const LoopbackConnection& connection) {
    if (const auto rows = TcpTable<MIB_TCPTABLE_OWNER_MODULE>(TCP_TABLE_OWNER_MODULE_ALL))
        return FindOwner(*rows, connection);
    if (const auto rows = TcpTable<MIB_TCPTABLE_OWNER_PID>(TCP_TABLE_OWNER_PID_ALL))
        return FindOwner(*rows, connection);
    return std::nullopt;
}

uint64_t Ticks(const FILETIME& time) {
    return uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
}

/// An impersonation token of the owner's user, or null. A process started after the socket was made only has
/// the id of the one that made it, which has ended since.
Handle TokenOf(const Owner& owner) {
    Handle process{OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, owner.processId)};
    if (!process)  // XP lacks the limited right, which suffices where it exists
        process = Handle{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner.processId)};
    if (!process)
        return {};
    if (owner.socketCreated != 0) {
        FILETIME created{}, exited{}, kernel{}, user{};
        if (!GetProcessTimes(process.Get(), &created, &exited, &kernel, &user) ||
            Ticks(created) > owner.socketCreated)
            return {};
    }
    Handle token;
    if (!OpenProcessToken(process.Get(), TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_IMPERSONATE, token.Put()))
        return {};
    Handle impersonation;
    if (!DuplicateTokenEx(token.Get(), TOKEN_QUERY | TOKEN_IMPERSONATE, nullptr, SecurityImpersonation,
                          TokenImpersonation, impersonation.Put()))
        return {};
    return impersonation;
}

/// The calling thread acts as the token's user while this exists.
class Impersonation {
public:
    explicit Impersonation(const Handle& token) : m_active(SetThreadToken(nullptr, token.Get())) {}
    Impersonation(const Impersonation&) = delete;
    Impersonation& operator=(const Impersonation&) = delete;
    ~Impersonation() {
        // The thread would go on with rights that are not the service's.
        if (m_active && !RevertToSelf())
            std::abort();
    }
    explicit operator bool() const { return m_active; }

private:
    bool m_active;
};

std::wstring FullPath(const std::wstring& path) {
    std::wstring full(32768, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    std::wstring longer(32768, L'\0');
    longer.resize(GetLongPathNameW(full.c_str(), longer.data(), static_cast<DWORD>(longer.size())));
    return longer.empty() || longer.size() >= 32768 ? full : longer;
}

bool SameText(const std::wstring& one, const std::wstring& other) {
    return one.size() == other.size() &&
           CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, one.data(), static_cast<int>(one.size()),
                          other.data(), static_cast<int>(other.size())) == CSTR_EQUAL;
}

/// Whether the opened file is the one that the path names on its face, and so no reparse point on the way
/// sent the open elsewhere. Where the system cannot name an opened file (XP), no folder on the way may be one.
ClientFileStatus CheckWay(HANDLE file, const std::wstring& full) {
    using GetFinalPath = DWORD WINAPI(HANDLE, LPWSTR, DWORD, DWORD);
    static GetFinalPath* const getFinalPath =
        SystemFunction<GetFinalPath>(L"kernel32.dll", "GetFinalPathNameByHandleW");
    if (!getFinalPath) {
        for (size_t separator = full.find(L'\\', 3); separator != full.npos;
             separator = full.find(L'\\', separator + 1)) {
            const DWORD attributes = GetFileAttributesW(full.substr(0, separator).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
                return ClientFileStatus::NotAFile;
        }
        return ClientFileStatus::Read;
    }
    std::wstring final(32768, L'\0');
    final.resize(getFinalPath(file, final.data(), static_cast<DWORD>(final.size()),
                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS));
    if (final.empty() || final.size() >= 32768)
        return ClientFileStatus::NotAFile;
    if (final.starts_with(L"\\\\?\\UNC\\"))
        return ClientFileStatus::NotLocal;
    if (final.starts_with(L"\\\\?\\"))
        final.erase(0, 4);
    return SameText(final, full) ? ClientFileStatus::Read : ClientFileStatus::NotAFile;
}

/// Runs as the client.
ClientFileStatus Open(const std::string& path, Handle& file) {
    // As the client, whose mapped drives are its own.
    if (!IsLocalPath(path))
        return ClientFileStatus::NotLocal;
    const std::wstring full = FullPath(ToWide(path));
    // Anonymous: were the path a pipe, its server could otherwise act as the client. A reparse point itself is
    // opened, not followed, and refused below.
    file = FileHandle(CreateFileW(
        full.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS, nullptr));
    if (!file)
        return ClientFileStatus::NotFound;
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file.Get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.Get(), &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
        return ClientFileStatus::NotAFile;
    return CheckWay(file.Get(), full);
}

}  // namespace

ClientFile ReadFileAsClient(const LoopbackConnection& connection, const std::string& path, size_t maxBytes) {
    ClientFile result;
    const std::optional<Owner> owner = OwnerOf(connection);
    const Handle token = owner ? TokenOf(*owner) : Handle{};
    if (!token) {
        result.status = ClientFileStatus::UnknownClient;
        return result;
    }
    Handle file;
    {
        const Impersonation client{token};
        if (!client) {
            result.status = ClientFileStatus::UnknownClient;
            return result;
        }
        result.status = Open(path, file);
    }
    if (result.status != ClientFileStatus::Read)
        return result;

    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) {
        result.status = ClientFileStatus::NotFound;
        return result;
    }
    if (static_cast<uint64_t>(size.QuadPart) > maxBytes) {
        result.status = ClientFileStatus::TooLarge;
        return result;
    }
    result.content.resize(size.LowPart);
    DWORD count = 0;
    if (!::ReadFile(file.Get(), result.content.data(), size.LowPart, &count, nullptr) ||
        count != size.LowPart) {
        result.status = ClientFileStatus::NotFound;
        result.content.clear();
    }
    return result;
}

}  // namespace trv::os
