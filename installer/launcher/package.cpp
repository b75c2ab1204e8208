#include "installer/launcher/package.h"

#include <cstdio>

#include "installer/launcher/pc.h"

namespace trv::launcher {

bool Exists(const std::string& path) {
    return os::PathExists(pc::NativePath(path));
}

void Print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace trv::launcher
