#include "Service/messaging/sms/codec/incoming_message.h"

#include <algorithm>
#include <bitset>

namespace trv {

CIncomingMessage::CIncomingMessage(CPdu first) : m_parts(first.concatenation.value_or(Concatenation{}).total) {
    Add(std::move(first));
}

void CIncomingMessage::Add(CPdu part) {
    m_last = part.concatenation.value_or(Concatenation{}).sequence - 1u;
    m_parts.at(m_last) = std::move(part);
}

bool CIncomingMessage::IsComplete() const {
    return std::ranges::all_of(m_parts, [](const auto& part) { return part.has_value(); });
}

CSmsMessage CIncomingMessage::Join() const {
    const CPdu& last = *m_parts[m_last];
    CSmsMessage message{.indexWord = last.indexWord,
                        .sender = last.address,
                        .replyPath = last.replyPath,
                        .messageClass = last.GetMessageClass(),
                        .simStorage = SmsStorageOf(last.indexWord) == kSmsOnSim,
                        .status = last.messageStatus};
    // Class 0 has a message shown and deleted. In a stored draft it is meant for whoever will receive it.
    if (last.type == PduType::Submit && message.messageClass == 0)
        message.messageClass = 1;
    for (const std::optional<CPdu>& part : m_parts) {
        message.text += part ? part->text : u" ... ";
        if (part)
            message.entries.push_back(SmsEntryOf(part->indexWord));
    }
    return message;
}

std::vector<CPdu> PartsOfMessage(const CPdu& part, const CSmsMessageList& listing) {
    std::vector<CPdu> parts;
    std::bitset<kMaxSmsParts + 1> sequences;
    for (const CPduEntry& entry : listing) {
        std::optional<CPdu> pdu = ParseStoredPdu(entry);
        if (!pdu || !pdu->IsSiblingOf(part))
            continue;
        if (sequences.count() == pdu->concatenation->total) {
            if (std::ranges::count(parts, part.indexWord, &CPdu::indexWord) > 0)
                break;
            parts.clear();
            sequences.reset();
        }
        sequences.set(pdu->concatenation->sequence);
        parts.push_back(std::move(*pdu));
    }
    return parts;
}

}  // namespace trv
