#pragma once

#include <string>

namespace trv::sysprobe {

struct Options {
    std::string programPath;
    std::string title;  ///< Of both dialogs.
    bool silent = false;
    bool showUi = false;
    bool outputIni = false;
};

/// Words are separated by spaces, and only the program path can be quoted. A word that begins with an option,
/// in any case of letters, is that option; other words are ignored.
Options ParseCmdLine(std::string_view commandLine);

}  // namespace trv::sysprobe
