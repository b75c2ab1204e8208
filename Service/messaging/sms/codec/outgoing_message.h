#pragma once

#include "Service/messaging/sms/codec/submit.h"

namespace trv {

/// A text on its way out: chooses its coding and cuts it into PDUs.
class COutgoingMessageEx {
public:
    /// `lastReference` counts the concatenation references from 1 to 255, over all messages that are sent.
    explicit COutgoingMessageEx(uint8_t& lastReference) : m_lastReference(lastReference) {}

    /// False when the text needs more than kMaxSmsParts, or the envelope holds something that is no number.
    bool CreatePDUs(const SmsEnvelope& envelope, std::u16string_view text);

    /// In sequence order.
    const std::vector<CPduEntry>& Pdus() const { return m_pdus; }

private:
    uint8_t& m_lastReference;
    std::vector<CPduEntry> m_pdus;
};

}  // namespace trv
