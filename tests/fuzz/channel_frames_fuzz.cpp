// The frames of the transparent channel, however the module's bytes are cut.

#include "Service/link/tc_frame.h"
#include "tests/fuzz/cuts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    trv::TcFrameReader reader;
    for (const std::string_view block : trv::fuzz::Blocks(data, size)) {
        trv::ByteView input{reinterpret_cast<const uint8_t*>(block.data()), block.size()};
        while (const auto frame = reader.Next(input)) {
            for (size_t word = 0; word < 5; ++word)
                frame->Word(word);
            if (frame->Payload().size() > trv::kTcMaxDatagramPayload)
                __builtin_trap();
        }
    }
    return 0;
}
