// Reports of the GPS receiver: its status, its wish for predictive data, and positioning asked for by the
// network.

#include "Service/core/unsolicited.h"

#include <algorithm>

#include "Service/link/at_text.h"
#include "Service/link/module_variant.h"
#include "debuglog/log.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr std::string_view kPredictiveData = "*EEGPSEEDATA: ";

/// A character that is no hex digit counts as 0.
int HexDigit(char digit) {
    return std::max(HexDigitValue(digit), 0);
}

/// Four digits a character, big-endian unless a byte-order mark says otherwise.
std::u16string Utf16FromHex(std::string_view hex) {
    bool littleEndian = false;
    if (hex.size() >= 4 && (hex.starts_with("FFFE") || hex.starts_with("FEFF"))) {
        littleEndian = hex.starts_with("FFFE");
        hex.remove_prefix(4);
    }
    std::u16string text;
    for (; hex.size() >= 4; hex.remove_prefix(4)) {
        const int d[4] = {HexDigit(hex[0]), HexDigit(hex[1]), HexDigit(hex[2]), HexDigit(hex[3])};
        const int high = littleEndian ? d[2] * 16 + d[3] : d[0] * 16 + d[1];
        const int low = littleEndian ? d[0] * 16 + d[1] : d[2] * 16 + d[3];
        text.push_back(static_cast<char16_t>(high << 8 | low));
    }
    return text;
}

}  // namespace

CUnsolicited::Outcome CUnsolicited::OnGpsStatus(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited *E2GPSSTAT = gps status");
    NumberChain numbers{fields};
    numbers.Next();
    if (!numbers.FollowedByComma())
        return Handled;
    const int32_t status = numbers.Next();
    const int32_t trackingStatus = numbers.Next();
    int32_t mode = 0, fallbackStatus = 0;
    if (PresentModule().gpsStatusNamesMode) {
        mode = numbers.Next();
        fallbackStatus = numbers.Next();
    } else {
        mode = m_state.BriselGpsMode();
    }
    m_state.UpdateGPSStatus(mode, status, trackingStatus, fallbackStatus, false);
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnPredictiveDataWanted(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited %s", kPredictiveData);
    const auto first = AtParseInt(fields);
    const auto number = first ? AtParseInt(fields) : std::nullopt;
    if (!number) {
        LOG_REPORT(kError, "Parse error on %s", kPredictiveData);
        return Handled;
    }
    const auto url = AtQuotedStringLength(fields) > 0 ? AtParseQuotedString(fields) : std::nullopt;
    if (!url || url->empty()) {
        LOG_REPORT(kWarning, "No Url found in %s", kPredictiveData);
        return Handled;
    }
    if (const auto& download = m_queue.Make().predictiveGpsDownloadUrl)
        download(*url, *number);
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnSuplNetworkRequest(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited *E2GPSSUPLNI = GPS SUPL NI request");
    int32_t header[3] = {};
    constexpr const char* kErrors[] = {"Parse error on *E2GPSSUPLNI - enable_ni_unsol",
                                       "Parse error on *E2GPSSUPLNI - message_id",
                                       "Parse error on *E2GPSSUPLNI - message_type"};
    for (size_t i = 0; i < std::size(header); ++i) {
        const auto number = AtParseInt(fields);
        if (!number) {
            LOG_REPORT(kError, "%s", kErrors[i]);
            return Handled;
        }
        header[i] = *number;
    }

    // The requestor and then the client name: each a type, and a text that may be left out.
    int32_t types[2] = {-1, -1};
    std::u16string texts[2];
    constexpr const char* kTextErrors[] = {"Parse error on *E2GPSSUPLNI - requestor_id_text",
                                           "Parse error on *E2GPSSUPLNI - client_name_text"};
    for (size_t i = 0; i < 2; ++i) {
        const auto type = AtParseInt(fields);
        types[i] = type.value_or(-1);
        if (type && AtQuotedStringLength(fields) > 0) {
            const auto hex = AtParseQuotedString(fields);
            if (!hex) {
                LOG_REPORT(kError, "%s", kTextErrors[i]);
                return Handled;
            }
            texts[i] = Utf16FromHex(*hex);
        } else {
            AtParseField(fields);
        }
    }

    const auto [enabled, id, type] = header;
    LOG_REPORT(kInfo, "Sending GPS SUPL notif event (message_id %d, message_type %d)", id, type);
    SendBroadcast(
        TRV_EVENT_GPS_SUPL_NOTIFICATION,
        PayloadWriter{}.U32(id).U32(type).U32(types[0]).U32(types[1]).Text16(texts[0]).Text16(texts[1]).Take());
    return Handled;
}

}  // namespace trv
