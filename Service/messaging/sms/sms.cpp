#include "Service/messaging/sms/sms.h"

#include "Service/core/core.h"
#include "Service/messaging/sms/codec/pdu.h"

namespace trv {

void AddSms(CCore& core) {
    Catalog& catalog = core.GetCatalog();
    AddSmsReading(core);
    AddSmsSending(catalog);
    AddSmsDeletion(catalog);
    AddSmsConfiguration(catalog);
    AddSmsFilters(catalog);
    AddMessageRelay(catalog);

    catalog.parseSmsStatusReport = [](std::string_view line) {
        const std::optional<CPdu> report = ParseStatusPdu(line);
        return report ? std::optional{std::pair{report->messageReference, report->status}} : std::nullopt;
    };
}

}  // namespace trv
