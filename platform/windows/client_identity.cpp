#include "platform/client_identity.h"

#include "platform/files.h"
#include "platform/windows/win32.h"

#include <iphlpapi.h>
#include <winioctl.h>
#include <winternl.h>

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

// Of the system's driver kit.
constexpr ULONG kRemoteDevice = 0x10;  // FILE_REMOTE_DEVICE

/// Whether the opened file lies on another machine, where a link on the way may have led the open. The volume's
/// device tells a share from a disk; one that cannot be told is not taken for a disk.
bool IsRemote(HANDLE file) {
    using QueryVolume = LONG NTAPI(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, FS_INFORMATION_CLASS);
    static QueryVolume* const queryVolume =
        SystemFunction<QueryVolume>(L"ntdll.dll", "NtQueryVolumeInformationFile");
    IO_STATUS_BLOCK io{};
    FILE_FS_DEVICE_INFORMATION device{};
    return !queryVolume || queryVolume(file, &io, &device, sizeof device, FileFsDeviceInformation) < 0 ||
           device.DeviceType == FILE_DEVICE_NETWORK_FILE_SYSTEM ||
           (device.Characteristics & kRemoteDevice) != 0;
}

/// Runs as the client.
ClientFileStatus Open(const std::string& path, Handle& file) {
    // As the client, whose mapped drives are its own.
    if (!IsLocalPath(path))
        return ClientFileStatus::NotLocal;
    // Links, junctions and mount points on the way are followed: they lead only where the client's own rights
    // do. Anonymous: were the path a pipe, its server could otherwise act as the client.
    file = FileHandle(CreateFileW(ToWide(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS, nullptr));
    if (!file)
        return ClientFileStatus::NotFound;
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file.Get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.Get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ClientFileStatus::NotAFile;
    return IsRemote(file.Get()) ? ClientFileStatus::NotLocal : ClientFileStatus::Read;
}

}  // namespace

LoopbackConnection ConnectionOf(const Socket& accepted) {
    const SocketEnd peer = accepted.PeerEnd();
    const SocketEnd local = accepted.LocalEnd();
    return {.clientAddress = peer.address,
            .clientPort = peer.port,
            .serviceAddress = local.address,
            .servicePort = local.port};
}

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
    if (std::optional<std::string> content = ReadWhole(file.Get(), size.LowPart))
        result.content = std::move(*content);
    else
        result.status = ClientFileStatus::NotFound;
    return result;
}

}  // namespace trv::os
