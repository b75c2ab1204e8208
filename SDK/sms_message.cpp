#include "SDK/sms_message.h"

#include "SDK/api_string.h"
#include "SDK/results.h"

namespace trv {
namespace {

class SmsMessage final : public Object<IMbnSmsReadMsgPdu> {
public:
    explicit SmsMessage(SmsPduMessageRecord record) : m_record(std::move(record)) {}

    MbnResult Assign(IMbnSmsReadMsgPdu* other) override {
        if (!other)
            return E_INVALIDARG;
        // Only the library makes these objects.
        return Guarded([&] { return Give(&m_record, static_cast<SmsMessage*>(other)->m_record); });
    }

    MbnResult GetIndex(int32_t* index) override { return Give(index, m_record.index); }
    MbnResult GetStatus(int32_t* status) override { return Give(status, m_record.status); }
    MbnResult GetText(MbnString* pdu) override {
        return Guarded([&] { return GiveString(pdu, ApiString{m_record.pdu}); });
    }

private:
    SmsPduMessageRecord m_record;
};

}  // namespace

Owned<IMbnSmsReadMsgPdu> MakeSmsMessage(const SmsPduMessageRecord& record) {
    return Make<SmsMessage>(record);
}

}  // namespace trv
