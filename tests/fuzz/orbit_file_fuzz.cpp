// A long-term-orbit file, as a server sent it: the decoder must refuse what is broken and never read past it.
// Most inputs get a valid header and checksum, so that the fuzzer reaches what lies behind them.

#include "Service/messaging/location/orbits/lto_file.h"
#include "platform/crypto/legacy.h"
#include "protocol/payload.h"

namespace {

struct Host final : trv::lto::Host {
    int glSetEphemeris(const trv::lto::Ephemeris*, bool) override { return 0; }
    int glGetTimeGlFmt(trv::lto::GpsTime* time) override {
        *time = {.usGpsWeek = 2200, .ulWeekMs = 302400000};
        return 0;
    }
    int glSetLtoId(uint32_t) override { return 0; }
    int glSysLog(const char*, std::string_view) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Host host;
    const trv::lto::KeyMaterial keys{.keyBlock = trv::Bytes(280, 0x5A)};
    trv::Bytes file{data, data + size};
    if (size > 0 && data[0] % 8 != 0) {
        const trv::ByteView body{data + 1, size - 1};
        file =
            trv::PayloadWriter{}.U32(trv::lto::kMagic).U32(0).U32(1).Raw(trv::os::Md5(body)).Raw(body).Take();
    }
    trv::lto::ltoConvert(file, "fuzz", host, nullptr);
    trv::lto::ltoConvert(file, "fuzz", host, &keys);
    return 0;
}
