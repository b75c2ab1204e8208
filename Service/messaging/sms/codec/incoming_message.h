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

}  // namespace trv
