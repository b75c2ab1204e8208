// A raw SMBIOS table, as the firmware wrote it.

#include "platform/smbios/structures.h"

// Walks the structures in the input and reads fields at offsets 0 to 39 whatever a structure's
// size; it traps if their sizes add up to more than the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t total = 0;
    for (const auto& structure : trv::smbios::Structures({data, size})) {
        total += structure.Size();
        for (size_t offset = 0; offset < 40; ++offset) {
            structure.Byte(offset);
            structure.Dword(offset);
            structure.StringField(offset);
        }
    }
    if (total > size)
        __builtin_trap();
    return 0;
}
