// Reading a file that only the trusted accounts can change, judged by the handle that it is read through.

#include "platform/file_rights.h"
#include "platform/windows/file_rights.h"

#include <aclapi.h>

namespace trv::os {

std::optional<std::string> ReadTrustedFile(const std::string& path, size_t maxBytes, std::string& why) {
    why.clear();
    // Nobody may write, rename or delete it while it is held, so what is judged stays what is read. Anonymous:
    // were the path a pipe, its server could otherwise act as this process.
    const Handle file = FileHandle(
        CreateFileW(ToWide(path).c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS, nullptr));
    if (!file)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    LARGE_INTEGER size{};
    if (GetFileType(file.Get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.Get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(file.Get(), &size) ||
        static_cast<uint64_t>(size.QuadPart) > maxBytes) {
        SetLastError(ERROR_INVALID_DATA);
        return std::nullopt;
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        why = "is a link to elsewhere";
        return std::nullopt;
    }
    LocalMemory descriptor;
    if (const DWORD error = ReadRights(file.Get(), descriptor)) {
        SetLastError(error);
        return std::nullopt;
    }
    if (const auto others = WhyOthersMayChange(descriptor.Get())) {
        why = *others;
        return std::nullopt;
    }

    return ReadWhole(file.Get(), size.LowPart);
}

}  // namespace trv::os
