#include "Service/messaging/sms/codec/incoming_message.h"

#include <algorithm>
#include <array>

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
    // Each sibling with its copy number: how many siblings with its sequence number the listing had before it.
    std::vector<std::pair<size_t, CPdu>> siblings;
    std::array<size_t, kMaxSmsParts + 1> copies{};
    std::optional<size_t> ownCopy;
    for (const CPduEntry& entry : listing) {
        std::optional<CPdu> pdu = ParseStoredPdu(entry);
        if (!pdu || !pdu->IsSiblingOf(part))
            continue;
        const size_t copy = copies.at(pdu->concatenation->sequence)++;
        if (pdu->indexWord == part.indexWord)
            ownCopy = copy;
        siblings.emplace_back(copy, std::move(*pdu));
    }
    std::vector<CPdu> parts;
    for (auto& [copy, sibling] : siblings) {
        if (copy == ownCopy)
            parts.push_back(std::move(sibling));
    }
    return parts;
}

}  // namespace trv
