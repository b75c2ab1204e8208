#include "Service/messaging/sms/codec/incoming_message.h"

#include <algorithm>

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
    for (const std::optional<CPdu>& part : m_parts) {
        message.text += part ? part->text : u" ... ";
        if (part)
            message.entries.push_back(part->indexWord & ~kSmsConcatenated);
    }
    return message;
}

}  // namespace trv
