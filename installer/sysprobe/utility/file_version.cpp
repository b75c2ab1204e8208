#include "installer/sysprobe/utility/file_version.h"

#include "installer/sysprobe/utility/system.h"
#include "platform/format.h"

namespace trv::sysprobe {
namespace {

std::string VersionText(const std::string& path, FormatString<uint16_t, uint16_t, uint16_t, uint16_t> format) {
    const auto version = FixedFileVersion(path);
    if (!version)
        return "NULL";
    const auto [major, minor, build, revision] = *version;
    return Format(format, major, minor, build, revision);
}

}  // namespace

std::string CzvkVersion::GetFileVersion(const std::string& path) {
    return VersionText(path, "%d.%d.%d.%d");
}

std::string zvkGetFileVersionEx(const std::string& path) {
    return VersionText(path, "%02d.%02d.%02d.%04d");
}

}  // namespace trv::sysprobe
