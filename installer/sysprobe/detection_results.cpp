#include "installer/sysprobe/detection_results.h"

#include "installer/sysprobe/utility/log.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

namespace trv::sysprobe {
namespace {

std::string IniText(const DetectionResults& results) {
    const auto later = [](const char* name, const IniSection& section) {
        return Format("\r\n\r\n[%s]\r\n", name) + section.Lines();
    };
    return Format("[%s]\r\n", "Information") + results.information.Lines() +
           later("Wireless", results.wireless) + later("Values", results.values) +
           later("Features", results.features) + later("System", results.system);
}

/// Little-endian, without a byte-order mark.
std::string Utf16Bytes(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text)
        bytes += {static_cast<char>(unit), static_cast<char>(unit >> 8)};
    return bytes;
}

void WriteIniFile(std::string_view name, std::string_view content) {
    const std::string appData = os::CommonAppDataFolder();
    const std::string folder = os::JoinPath(appData, "Brakton");
    if (appData.empty() || !os::CreateFolders(folder) ||
        !os::WriteFileAtomically(os::JoinPath(folder, name), content))
        LogError("WriteIniFiles: %s was not written, LastError: %ld", name, os::LastError());
}

}  // namespace

void IniSection::Set(std::string_view key, std::string value) {
    for (auto& entry : m_entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(key, std::move(value));
}

std::string IniSection::Lines() const {
    std::string lines;
    for (const auto& [key, value] : m_entries)
        lines += Format("%s=%s\r\n", key, value);
    return lines;
}

void WriteIniFiles(const DetectionResults& results) {
    const std::string text = IniText(results);
    if (results.outputIni) {
        const std::u16string units = FromUtf8(text);
        WriteIniFile("sysprobe.ini", Utf16Bytes(units));
        WriteIniFile("sysprobe_ANSI.ini", ToAnsi(units));
    }
    results.resultCallback(results.showUi ? text : "");
}

}  // namespace trv::sysprobe
