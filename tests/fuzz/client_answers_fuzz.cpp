// The texts in the service's answers that the client library takes apart.

#include "SDK/parsers.h"
#include "tests/fuzz/cuts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = trv::fuzz::Text(data, size);
    trv::ParseScanResult(text);
    trv::IsClass0Message(text);
    trv::ChooseHttpProxy(text);
    trv::MaskCredentials(text);
    return 0;
}
