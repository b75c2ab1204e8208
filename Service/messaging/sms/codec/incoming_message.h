#pragma once

#include "Service/messaging/sms/codec/pdu.h"

namespace trv {

/// The parts of one message that have come so far. A single message is complete from the start.
class CIncomingMessage {
public:
    explicit CIncomingMessage(CPdu first);

    bool Accepts(const CPdu& part) const { return part.IsSiblingOf(*m_parts[m_last]); }
    /// For a part that it accepts. It replaces one with the same sequence number.
    void Add(CPdu part);
    bool IsComplete() const;

    /// The text has " ... " for each missing part; all else is that of the part that came last.
    CSmsMessage Join() const;

private:
    std::vector<std::optional<CPdu>> m_parts;
    size_t m_last = 0;
};

/// The stored parts of the message that `part`, one of the listing's, belongs to, itself among them, in the
/// order of the listing. When a sender has used one reference for more than one message, nothing in their parts
/// tells them apart: the first copy of each sequence number in the listing belongs to the first message, the
/// second copy to the second, and so on.
std::vector<CPdu> PartsOfMessage(const CPdu& part, const CSmsMessageList& listing);

}  // namespace trv
