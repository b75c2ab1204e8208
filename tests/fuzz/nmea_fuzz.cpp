// What the module's GPS port sends, cut anywhere.

#include "Service/link/nmea.h"
#include "tests/fuzz/cuts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    trv::NmeaReader reader;
    trv::NmeaFix fix;
    for (const std::string_view block : trv::fuzz::Blocks(data, size))
        reader.UpdatePositionValues(block, fix);
    return 0;
}
