#pragma once

#include <functional>
#include <string>
#include <vector>

namespace trv::sysprobe {

/// The entries of an INI section. They keep the order in which their keys were first set: the launcher takes a
/// bracket anywhere for a new section, so the machine id has to come before the model name.
class IniSection {
public:
    void Set(std::string_view key, std::string value);
    void SetFlag(std::string_view key, bool yes) { Set(key, yes ? "1" : "0"); }

    std::string Lines() const;

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};

/// What the detection found, and where it is to go.
struct DetectionResults {
    IniSection information, wireless, values, features, system;

    bool showUi = false;
    bool outputIni = false;
    std::function<void(int percentage)> progressCallback = [](int) {};
    /// Gets the text of the INI files; an empty one without `showUi`.
    std::function<void(const std::string& text)> resultCallback = [](const std::string&) {};
};

/// With `outputIni`, replaces sysprobe.ini (UTF-16) and sysprobe_ANSI.ini; a file that cannot be written is
/// skipped. Then calls the result callback.
void WriteIniFiles(const DetectionResults& results);

}  // namespace trv::sysprobe
