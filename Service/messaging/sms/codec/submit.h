#pragma once

// Building an SMS-SUBMIT of 3GPP TS 23.040.

#include "Service/messaging/sms/codec/pdu.h"

namespace trv {

/// What all parts of one message have in common.
struct SmsEnvelope {
    std::string destination;
    std::string serviceCenter;  ///< Empty for the one that the module knows.
    uint8_t validity = 0;       ///< See ValidityOctet().
    bool statusReport = false;
    bool replyPath = false;
};

struct SmsCoding {
    SmsAlphabet alphabet = SmsAlphabet::Gsm7;
    bool turkishShift = false;
};

/// An optional '+' and 1 to 20 digits.
bool IsSmsNumber(std::string_view number);

/// TP-VP in the relative format, rounded down.
uint8_t ValidityOctet(uint32_t seconds);

/// The body has to fit one PDU. Gives nothing when the destination or the service centre is not a number.
std::optional<CPduEntry> ConstructSubmitPdu(const SmsEnvelope& envelope, std::u16string_view body,
                                            SmsCoding coding, Concatenation part);

}  // namespace trv
