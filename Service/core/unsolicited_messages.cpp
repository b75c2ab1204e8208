// Reports about short messages and the message relay.

#include "Service/core/unsolicited.h"
#include "Service/link/at_text.h"
#include "Service/link/stored_message.h"
#include "debuglog/log.h"
#include "platform/text.h"

namespace trv {
namespace {

/// What the module gives as the index of a class-0 message, which it has stored somewhere else.
constexpr int32_t kClass0Index = 60417;
constexpr uint32_t kNotStored = 0xFFFFFFFF;

}  // namespace

CUnsolicited::Outcome CUnsolicited::OnRelayMessage(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited *E2CRMI = Message Relay notification");
    const int32_t index = NumberChain{fields}.Next();
    if (index == 0) {
        LOG_REPORT(kError, "Parse error on *E2CRMI");
        return Malformed;
    }
    m_state.SendMessageRelayEvent(index);
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnMessageReceived(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited *ESMSRECV = new message");
    if (const auto index = AtParseInt(fields))
        Queue(m_queue.Make().incomingSms(TRV_EVENT_NEW_SMS_PDU, *index));
    else
        LOG_REPORT(kError, "Parse error on *ESMSRECV");
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnMessageStatus(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited *ESMSSEND = new status report");
    const auto reference = AtParseInt(fields);
    if (!reference) {
        LOG_REPORT(kError, "Parse error on *ESMSSEND");
        return Handled;
    }
    const auto status = AtParseInt(fields);
    if (!status)
        LOG_REPORT(kWarning, "Parse error on *ESMSSEND");
    SendBroadcast(TRV_EVENT_SMS_STATUS_REPORT, Words(*reference, status.value_or(0)));
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnMessageStorageFull(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited *ESMSSTORE = storage full");
    PayloadWriter out;
    for (int i = 0; i < 6; ++i) {
        const auto number = AtParseInt(fields);
        if (!number) {
            LOG_REPORT(kError, "Parse error on *ESMSSTORE");
            return Handled;
        }
        out.I32(*number);
    }
    SendBroadcast(TRV_EVENT_SMS_STORAGE_FULL, out.Take());
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnMessageStored(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited +CMTI = New Message Indication");
    const auto name = AtParseQuotedString(fields, 4);
    const auto index = AtParseInt(fields);
    if (!name || !index || !IsSmsIndex(*index)) {
        LOG_REPORT(kError, "Parse error on +CMTI");
        return Handled;
    }
    const uint32_t storage = SmsStorageNamed(*name);
    const CModuleState::SmsMode mode = m_state.GetSmsMode();
    if (!storage || mode == CModuleState::SMS_MODE_OFF)
        return Handled;

    if (mode == CModuleState::SMS_MODE_PDU) {
        Queue(m_queue.Make().incomingSms(TRV_EVENT_NEW_SMS_MSG, storage | *index));
    } else if (*index == kClass0Index) {
        LOG_REPORT(kInfo, "Received SMS index 60417 - perform the class 0 workaround");
        Queue(m_queue.Make().incomingSmsEx(TRV_CMD_SMS_READ_ALL_MSG, kSmsUnread));
    } else {
        Queue(m_queue.Make().incomingSmsEx(TRV_EVENT_NEW_SMS_PDU, storage | *index));
    }
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnMessageFollows(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited +CMT = Received Message");
    AtParseQuotedString(fields);  // The sender's name in the phonebook.
    if (AtParseInt(fields))
        Announce(&CUnsolicited::OnMessageLine);
    else
        LOG_REPORT(kError, "Parse error on +CMT");
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnBroadcastFollows(std::string_view) {
    LOG_REPORT(kInfo, "Unsolicited +CBM = SMS Status Report");
    Announce(&CUnsolicited::OnMessageLine);
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnStatusReportFollows(std::string_view) {
    LOG_REPORT(kInfo, "Unsolicited +CDS = SMS Status Report");
    Announce(&CUnsolicited::OnStatusReportLine);
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnMessageLine(std::string_view line) {
    const CModuleState::SmsMode mode = m_state.GetSmsMode();
    if (mode == CModuleState::SMS_MODE_PDU) {
        const auto length = static_cast<uint32_t>(line.size());
        SendBroadcast(TRV_EVENT_NEW_SMS_MSG,
                      PayloadWriter{}.U32(kNotStored).U32(length).Text16(Widen(line)).Take());
    } else if (mode != CModuleState::SMS_MODE_TEXT) {
        LOG_REPORT(kError, "Wrong SMS mode (%d)", mode);
    }
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnStatusReportLine(std::string_view line) {
    if (m_state.GetSmsMode() != CModuleState::SMS_MODE_TEXT)
        return OnMessageLine(line);
    if (const auto report = m_queue.Make().parseSmsStatusReport(line)) {
        const auto [reference, status] = *report;
        LOG_REPORT(kInfo, "Message Reference %d", reference);
        SendBroadcast(TRV_EVENT_SMS_STATUS_REPORT, Words(reference, status));
    }
    return Handled;
}

}  // namespace trv
