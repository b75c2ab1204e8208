// PDUs as the module lists them: whatever the text, a parse gives a message or nothing.

#include "Service/messaging/sms/codec/pdu.h"
#include "tests/fuzz/cuts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const std::string_view text = trv::fuzz::Text(data + 1, size - 1);
    trv::CPduEntry entry{.text = std::string(text), .length = data[0], .status = data[0] % 4, .indexWord = 1};
    trv::GetMessageType(entry);
    if (const auto pdu = trv::ParseStoredPdu(entry)) {
        if (pdu->concatenation &&
            (pdu->concatenation->sequence < 1 || pdu->concatenation->sequence > pdu->concatenation->total ||
             pdu->concatenation->total > trv::kMaxSmsParts))
            __builtin_trap();
    }
    trv::ParseStatusPdu(text);
    return 0;
}
