#pragma once

#include <string>

#include "installer/launcher/output_file.h"
#include "platform/format.h"
#include "platform/text.h"

namespace trv::launcher {

bool Exists(const std::string& path);
/// Writes 8-bit text to the console, at once: the programs that the launcher starts share it.
void Print(std::string_view text);

/// The driver package that the launcher lies in, and the two ways to report on its installation.
struct Package {
    std::string folder;
    bool debugMode = false;
    COutputFile log;

    std::string Path(std::string_view name) const { return folder + '\\' + std::string{name}; }

    /// Prints in debug mode only.
    template <class... Args>
    void Debug(FormatString<Args...> format, const Args&... arguments) const {
        if (debugMode)
            Print(ToAnsi(FromUtf8(Format<Args...>(format, arguments...))));
    }
};

}  // namespace trv::launcher
