#include "installer/sysprobe/command_line.h"

#include "installer/sysprobe/utility/file_version.h"
#include "installer/sysprobe/utility/log.h"
#include "platform/text.h"

namespace trv::sysprobe {
namespace {

constexpr auto kName = "CsysprobeApp::ParseCmdLine";

constexpr struct {
    std::string_view text;
    bool Options::*setting;
    bool value;
    const char* logLine;
} kOptions[] = {
    {"/qn", &Options::silent, true, "Silent Mode"},
    {"SHOW_UI=1", &Options::showUi, true, "Show UI"},
    {"SHOW_UI=0", &Options::showUi, false, nullptr},
    {"OUTPUT_INI=1", &Options::outputIni, true, "Output ini file"},
    {"OUTPUT_INI=0", &Options::outputIni, false, nullptr},
};

/// Takes the text up to `end` off the line, and `end` with it.
std::string_view TakeUntil(std::string_view& line, char end) {
    const std::string_view word = line.substr(0, line.find(end));
    line.remove_prefix(std::min(line.size(), word.size() + 1));
    return word;
}

std::string_view TakeProgramPath(std::string_view& line) {
    line.remove_prefix(std::min(line.size(), line.find_first_not_of(' ')));
    if (!line.starts_with('"'))
        return TakeUntil(line, ' ');
    line.remove_prefix(1);
    return TakeUntil(line, '"');
}

void Apply(std::string_view word, Options& options) {
    for (const auto& option : kOptions) {
        if (!EqualsNoCase(word.substr(0, option.text.size()), option.text))
            continue;
        options.*option.setting = option.value;
        if (option.logLine)
            LogInfo("%s - %s", kName, option.logLine);
    }
}

}  // namespace

Options ParseCmdLine(std::string_view commandLine) {
    Options options;
    if (commandLine.empty()) {
        LogError("%s - Invalid Command Line Parameters", kName);
        return options;
    }
    options.programPath = TakeProgramPath(commandLine);
    options.title = "Tarn Pelm Detect " + CzvkVersion::GetFileVersion(options.programPath);
    LogInfo("%s - %s", kName, options.title);
    while (!commandLine.empty())
        Apply(TakeUntil(commandLine, ' '), options);
    return options;
}

}  // namespace trv::sysprobe
