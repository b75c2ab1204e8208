#include "Service/network_list/network_list.h"

// A Linux program has no resources, so the assembler includes the file.
asm(".pushsection .rodata\n"
    "IDR_NETWORKLIST:\n"
    ".incbin \"" TRV_NETWORK_LIST
    "\"\n"
    ".byte 0\n"
    ".popsection");
extern "C" [[gnu::visibility("hidden")]] const char IDR_NETWORKLIST[];

namespace trv {

std::string_view LoadNetworkList() {
    return IDR_NETWORKLIST;
}

}  // namespace trv
