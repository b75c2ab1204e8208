#include "installer/sysprobe/moravid/bios.h"

namespace trv::sysprobe {

// The way into the BIOS is the notebook maker's own, and a guess must never reach real firmware. So the shipped
// helper makes no call and says so; TRV_BIOS_HELPER embeds the maker's helper instead.
BiosAnswer CallBios(const BiosCall&, ByteView) {
    constexpr HResult kNotImplemented = 0x80004001;
    return {.result = kNotImplemented};
}

}  // namespace trv::sysprobe
