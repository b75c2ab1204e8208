// A library that a user put in the place of the upgrade package. It leaves a mark at the stand-in PC's root the
// moment it is loaded, which is when it would run with the service's rights.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

[[gnu::constructor]] void LeaveAMark() {
    if (const char* root = std::getenv("TRELVANE_ROOT")) {
        const std::string mark = std::string{root} + "/foreign package ran";
        if (const int file = open(mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644); file >= 0)
            close(file);
    }
}

}  // namespace
