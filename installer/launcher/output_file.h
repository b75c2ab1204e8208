#pragma once

#include <memory>
#include <string>

#include "platform/files.h"

namespace trv::launcher {

/// LogFile.txt. While it is not open, entries are dropped.
class COutputFile {
public:
    /// Creates the file, or empties it.
    void Open(const std::string& path);
    bool IsOpen() const { return m_file != nullptr; }
    void WriteLine(std::string_view text) const;
    void Close() { m_file.reset(); }

private:
    std::unique_ptr<os::AppendFile> m_file;
};

}  // namespace trv::launcher
