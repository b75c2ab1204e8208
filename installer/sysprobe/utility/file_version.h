#pragma once

// Both give "NULL" for a file without version data.

#include <string>

namespace trv::sysprobe {

struct CzvkVersion {
    /// Like 1.2.3.4.
    static std::string GetFileVersion(const std::string& path);
};

/// Like 01.02.03.0004.
std::string zvkGetFileVersionEx(const std::string& path);

}  // namespace trv::sysprobe
