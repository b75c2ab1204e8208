// The simulated modem as a program: hardware of the stand-in PC that TRELVANE_ROOT names, for as long as its
// standard input stays open.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/modem.h"
#include "sim/packet_data.h"
#include "sim/sim_card.h"

int main(int argc, char** argv) {
    const char* root = std::getenv("TRELVANE_ROOT");
    bool older = false;
    const char* pin = nullptr;
    const char* address = nullptr;
    bool usage = !root;
    for (int i = 1; i < argc && !usage; ++i) {
        if (std::strcmp(argv[i], "--older") == 0)
            older = true;
        else if (std::strcmp(argv[i], "--pin") == 0 && i + 1 < argc)
            pin = argv[++i];
        else if (std::strcmp(argv[i], "--address") == 0 && i + 1 < argc)
            address = argv[++i];
        else
            usage = true;
    }
    if (usage) {
        std::fprintf(stderr,
                     "usage: TRELVANE_ROOT=FOLDER %s [--older] [--pin CODE] [--address IP]\n"
                     "--pin makes the SIM ask for CODE. --address is what the network assigns a connection "
                     "(10.64.64.64). Takes these lines on its input: plug, unplug, silent, talk, report LINE\n",
                     argv[0]);
        return 2;
    }

    sim::Modem modem{root};
    if (pin)
        modem.Get<sim::SimCard>()->pin = {.code = pin, .attempts = 3, .enabled = true};
    if (address)
        modem.Get<sim::PacketData>()->address = address;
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
