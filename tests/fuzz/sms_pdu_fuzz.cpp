// PDUs as the module lists them: whatever the text, a parse gives a message or nothing.

#include "Service/messaging/sms/codec/pdu.h"
#include "tests/fuzz/cuts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const std::string_view text = trv::fuzz::Text(data + 1, size - 1);
    trv::CPduEntry entry{.text = std::string(text), .length = data[0], .status = data[0] % 4, .indexWord = 1};
    trv::GetMessageType(entry);
    const trv::ParsedPdu pdu = trv::ParseStoredPdu(entry);
    // Every failure has its reason, and only a failure has one.
    if (pdu.has_value() == !pdu.error.empty())
        __builtin_trap();
    if (pdu && pdu->concatenation &&
        (pdu->concatenation->sequence < 1 || pdu->concatenation->sequence > pdu->concatenation->total ||
         pdu->concatenation->total > trv::kMaxSmsParts))
        __builtin_trap();
    const trv::ParsedPdu report = trv::ParseStatusPdu(text);
    if (report.has_value() == !report.error.empty())
        __builtin_trap();
    return 0;
}
