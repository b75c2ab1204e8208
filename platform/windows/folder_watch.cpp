/*
 * Reports the names of files created, deleted or renamed directly in a folder. One overlapped read
 * is kept going; its end sets the caller's event, after which TakeNames collects the entries and
 * starts the next read. The read's record and buffer live inside the object, so it has to stay in
 * place until the read is over.
 */
#include "platform/folder_watch.h"

#include "platform/windows/win32.h"

namespace trv::os {
namespace {

class WindowsFolderWatch final : public FolderWatch {
public:
    WindowsFolderWatch(Handle folder, Event& changed) : m_folder(std::move(folder)) {
        m_read.hEvent = changed.GetNative().handle.Get();
    }

    // CancelIo reaches just the calling thread's reads, so the watch has to be destroyed on the
    // thread that last started one.
    ~WindowsFolderWatch() override {
        // The system writes to this object until the read has ended.
        if (DWORD size = 0; m_reading && CancelIo(m_folder.Get()))
            GetOverlappedResult(m_folder.Get(), &m_read, &size, TRUE);
    }

    bool StartRead() {
        m_reading = ReadDirectoryChangesW(m_folder.Get(), m_buffer, sizeof m_buffer, FALSE,
                                          FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &m_read, nullptr);
        return m_reading;
    }

    std::optional<std::vector<std::string>> TakeNames() override {
        std::vector<std::string> names;
        DWORD size = 0;
        // A read still under way gives an empty list, not a failure, and is left running.
        if (!GetOverlappedResult(m_folder.Get(), &m_read, &size, FALSE) &&
            GetLastError() == ERROR_IO_INCOMPLETE)
            return names;
        // The system reports no bytes when the changes did not fit the buffer. A single empty name
        // stands for changes that cannot be listed.
        if (size == 0)
            names.emplace_back();
        for (DWORD at = 0; at < size;) {
            const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(m_buffer + at);
            // The name has no terminator, and its length is in bytes: 10 bytes are 5 units.
            names.push_back(WideToUtf8({change->FileName, change->FileNameLength / sizeof(wchar_t)}));
            at = change->NextEntryOffset ? at + change->NextEntryOffset : size;
        }
        // Restarting hands the buffer back to the system, so the names have to be copied out
        // before.
        return StartRead() ? std::optional{std::move(names)} : std::nullopt;
    }

private:
    Handle m_folder;
    OVERLAPPED m_read{};
    bool m_reading = false;
    alignas(DWORD) char m_buffer[4096];
};

}  // namespace

std::unique_ptr<FolderWatch> FolderWatch::Open(const std::string& folder, Event& changed) {
    Handle handle = FileHandle(CreateFileW(
        ToWide(folder).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    if (!handle)
        return nullptr;
    auto watch = std::make_unique<WindowsFolderWatch>(std::move(handle), changed);
    return watch->StartRead() ? std::move(watch) : nullptr;
}

}  // namespace trv::os
