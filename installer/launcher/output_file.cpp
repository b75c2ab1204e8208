#include "installer/launcher/output_file.h"

#include "installer/launcher/pc.h"

namespace trv::launcher {

void COutputFile::Open(const std::string& path) {
    if (const std::string native = pc::NativePath(path); os::WriteFileAtomically(native, ""))
        m_file = os::AppendFile::Open(native);
}

void COutputFile::WriteLine(std::string_view text) const {
    if (!m_file)
        return;
    std::string line;
    for (const char each : text)
        line += each == '\n' ? "\r\n" : std::string{each};
    m_file->Append(line + "\r\n");
}

}  // namespace trv::launcher
