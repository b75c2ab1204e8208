// The simulated modem as a program: hardware of the stand-in PC that TRELVANE_ROOT names, for as long as its
// standard input stays open.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/modem.h"

int main(int argc, char** argv) {
    const char* root = std::getenv("TRELVANE_ROOT");
    const bool older = argc == 2 && std::strcmp(argv[1], "--older") == 0;
    if (!root || (argc > 1 && !older)) {
        std::fprintf(stderr,
                     "usage: TRELVANE_ROOT=FOLDER %s [--older]\n"
                     "Takes these lines on its input: plug, unplug, silent, talk, report LINE\n",
                     argv[0]);
        return 2;
    }

    sim::Modem modem{root};
    const auto variant = older ? sim::Modem::Older : sim::Modem::Current;
    modem.Plug(variant);
    std::printf("Simulated modem on %s\n", modem.PortPath().c_str());
    std::fflush(stdout);

    for (char buffer[4096]; std::fgets(buffer, sizeof buffer, stdin);) {
        const std::string_view line{buffer, std::strcspn(buffer, "\n")};
        if (line == "plug")
            modem.Plug(variant);
        else if (line == "unplug")
            modem.Unplug();
        else if (line == "silent" || line == "talk")
            modem.SetSilent(line == "silent");
        else if (line.starts_with("report "))
            modem.Report(line.substr(7));
        else
            std::fprintf(stderr, "unknown line\n");
    }
    return 0;
}
