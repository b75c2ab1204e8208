#include "SDK/method.h"
#include "SDK/sms_message.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr Audience kAudience{.type = MBN_EVENT_TYPE_SMS_EVENTS_EX_1,
                             .missingAtStart = "Missing callback subscription to IMbnSmsEvents.\n",
                             .fallback = MBN_EVENT_TYPE_SMS_EVENTS};

// The values of AT+CMGL and AT+CMGD.
enum ListStatus : uint32_t { kUnread = 0, kRead = 1, kUnsent = 2, kSent = 3, kAnyStatus = 4 };
enum DeleteMode : uint32_t { kDeleteOne = 0, kDeleteRead = 1, kDeleteAll = 4 };

constexpr Translation kListStatuses[] = {
    {kAnyStatus, MBN_SMS_ALL}, {kUnread, MBN_SMS_UNREAD}, {kRead, MBN_SMS_READ},
    {kSent, MBN_SMS_SENT},     {kUnsent, MBN_SMS_UNSENT},
};

/// The four words before the service centre in the configuration.
constexpr size_t kSendSettingsSize = 16;

/// Deletes what a listing of one status has found. The module's own modes for sent and unsent messages would
/// take all read ones too.
template <ListStatus status>
ErrorCode DeleteListed(Answer& in) {
    constexpr size_t kLongestList = 100;
    const auto records = in.List(SmsPduMessageRecord::Read);
    if (in.Error() || !in.Ok())
        return in.Error() ? in.Error() : TRV_INTERNAL_ERROR;

    size_t deleted = 0;
    for (const SmsPduMessageRecord& record : records) {
        if (record.status != status)
            continue;
        const Answer done =
            CommandHandler::SendSyncRequest(TRV_CMD_SMS_DELETE_PDU, Words(kDeleteOne, record.index));
        if (done.Error())
            return done.Error();
        ++deleted;
    }
    if (deleted < kLongestList)
        return TRV_NO_ERRORS;
    Answer more = CommandHandler::SendSyncRequest(TRV_CMD_SMS_READ_ALL_PDU, Words(status));
    return DeleteListed<status>(more);
}

class SmsConfiguration final : public Object<IMbnSmsConfiguration> {
public:
    explicit SmsConfiguration(std::optional<std::u16string> address = {}) : m_address(std::move(address)) {}

    MbnResult GetServiceCenterAddress(MbnString* address) override {
        return Guarded([&] { return m_address ? GiveString(address, ApiString{*m_address}) : E_MBN_FAILURE; });
    }

    MbnResult SetServiceCenterAddress(const MbnChar* address) override {
        return Guarded([&] { return Give(&m_address, Text16(address)); });
    }

private:
    std::optional<std::u16string> m_address;
};

std::string ServiceCenterOf(IMbnSmsConfiguration& configuration) {
    OwnedMbnString address;
    if (configuration.GetServiceCenterAddress(address.Put()) == E_OUTOFMEMORY)
        throw std::bad_alloc{};
    return Text8(address.Get());
}

class Sms final : public Object<IMbnSms> {
public:
    MbnResult GetSmsConfiguration(IMbnSmsConfiguration** configuration) override {
        return Guarded([&] {
            Answer in = Method{"IMbnSms::GetSmsConfiguration"}.Ask(TRV_CMD_SMS_GET_CONFIG);
            in.Raw(kSendSettingsSize);
            const std::u16string address = FromAnsi(in.TextOrRest());
            return in.Result() ? in.Result() : GiveObject(configuration, Make<SmsConfiguration>(address));
        });
    }

    MbnResult SetSmsConfiguration(IMbnSmsConfiguration* configuration, uint32_t* requestId) override {
        const Method method{"IMbnSms::SetSmsConfiguration"};
        return Guarded([&] {
            if (!kAudience.IsPresent(method.Name()))
                return E_MBN_FAILURE;
            if (!configuration)
                return E_INVALIDARG;
            Answer in = method.Ask(TRV_CMD_SMS_GET_CONFIG);
            const ByteView settings = in.Raw(kSendSettingsSize);
            if (in.Result())
                return E_MBN_FAILURE;
            return Send({NAMED(TRV_CMD_SMS_SET_CONFIG)},
                        PayloadWriter{}.Raw(settings).Text(ServiceCenterOf(*configuration)).Take(), requestId,
                        kAudience.Completion("imbn_sms::OnSetSmsConfigurationComplete_Cb",
                                             &IMbnSmsEvents::OnSetSmsConfigurationComplete, this));
        });
    }

    MbnResult SmsSendPdu(const MbnChar* pdu, uint32_t length, uint32_t* requestId) override {
        return Guarded([&] {
            if (!kAudience.IsPresent("IMbnSms::SmsSendPdu"))
                return E_MBN_FAILURE;
            if (length < 1 || length > 254 || !pdu || !requestId)
                return E_INVALIDARG;
            return Send({NAMED(TRV_CMD_SMS_SEND_PDU)}, PayloadWriter{}.U32(length).Text(Text8(pdu)).Take(),
                        requestId,
                        Report("imbn_sms::OnSmsSendPdu_Cb", "SmsSendPdu failed due to %d.\n",
                               &IMbnSmsEvents::OnSmsSendComplete));
        });
    }

    MbnResult SmsRead(SmsSelection selection, uint32_t* requestId) override {
        return Guarded([&] {
            if (!kAudience.IsPresent("IMbnSms::SmsRead"))
                return E_MBN_FAILURE;
            if (selection.flag == MBN_SMS_BY_INDEX) {
                return Send(
                    {NAMED(TRV_CMD_SMS_READ_PDU)}, Words(selection.index), requestId, [this](Answer& in) {
                        DeliverRead("imbn_sms::OnSmsReadComplete_Cb", in, {SmsPduMessageRecord::Read(in)}, 1);
                    });
            }
            const auto status = ToCore(kListStatuses, selection.flag);
            if (!status)
                return E_INVALIDARG;
            return Send({NAMED(TRV_CMD_SMS_READ_ALL_PDU)}, Words(*status), requestId, [this](Answer& in) {
                DeliverRead("imbn_sms::OnSmsReadAllComplete_Cb", in, in.List(SmsPduMessageRecord::Read), 0);
            });
        });
    }

    MbnResult SmsDelete(const SmsSelection* selection, uint32_t* requestId) override {
        return Guarded([&] {
            if (!kAudience.IsPresent("IMbnSms::SmsDelete"))
                return E_MBN_FAILURE;
            if (!selection)
                return E_INVALIDARG;
            constexpr NamedRequest kDelete{NAMED(TRV_CMD_SMS_DELETE_PDU)},
                kList{NAMED(TRV_CMD_SMS_READ_ALL_PDU)};
            const auto report = Report("imbn_sms::OnSmsDeleteComplete_Cb", "SmsDelete failed due to %d.\n",
                                       &IMbnSmsEvents::OnSmsDeleteComplete);
            switch (selection->flag) {
            case MBN_SMS_ALL:
                return Send(kDelete, Words(kDeleteAll, 0), requestId, report);
            case MBN_SMS_BY_INDEX:
                return Send(kDelete, Words(kDeleteOne, selection->index), requestId, report);
            case MBN_SMS_READ:
                return Send(kDelete, Words(kDeleteRead, 0), requestId, report);
            case MBN_SMS_SENT:
                return Send(kList, Words(kSent), requestId, report, DeleteListed<kSent>);
            case MBN_SMS_UNSENT:
                return Send(kList, Words(kUnsent), requestId, report, DeleteListed<kUnsent>);
            default:
                return E_INVALIDARG;
            }
        });
    }

    MbnResult GetSmsStatus(SmsStatusInfo* status) override {
        if (!status)
            return E_INVALIDARG;
        *status = {};
        SmsStorageStatus storage{};
        if (const MbnResult result = GetSMSStorageStatus(&storage))
            return result;
        if (storage.phoneFull)
            status->flags = MBN_SMS_STORE_FULL;

        uint32_t count = 0, highestIndex = 0;
        const MbnResult result = GetNbrOfNewSMS(&count, &highestIndex);
        if (count > 0)
            *status = {status->flags | MBN_SMS_NEW_MESSAGE, highestIndex};
        return result;
    }

    MbnResult SetSmsIndications(const uint32_t* enabled) override {
        if (!enabled)
            return E_INVALIDARG;
        if (*enabled > 1)
            return MBN_ERROR_NOT_SUPPORTED;
        return Method{"IMbnSms::SetSmsIndications"}.Tell(TRV_CMD_SMS_SET_INDICATIONS, {*enabled});
    }

    MbnResult GetSMSStorageStatus(SmsStorageStatus* status) override {
        const Method method{"IMbnSms::GetSMSStorageStatus",
                            "Error when trying to get module state.(error code: %s)\n"};
        return Guarded([&] {
            Answer in = method.Ask(TRV_CMD_SMS_GET_STORAGE_STATUS);
            return GiveRecord(in, status,
                              {in.U32() == 1, in.U32() == 1, in.U32(), in.U32(), in.U32(), in.U32()});
        });
    }

    MbnResult GetNbrOfNewSMS(uint32_t* count, uint32_t* highestIndex) override {
        return Method{"IMbnSms::GetNbrOfNewSMS",
                      "Error when trying to get information about unread messages (error code: %s)\n"}
            .GetWords(TRV_CMD_SMS_GET_NBR_OF_NEW_SMS, {count, highestIndex});
    }

private:
    MbnResult Send(NamedRequest request, Bytes payload, uint32_t* requestId, CompletionFunction completion,
                   FollowUp followUp = nullptr) {
        return CheckErrorCode("imbn_sms::CheckErrorCode", request.name,
                              CommandHandler::SendAsyncRequest(request.id, std::move(payload), requestId, *this,
                                                               std::move(completion), followUp));
    }

    CompletionFunction Report(const char* function, FormatString<ErrorCode> failureText,
                              decltype(&IMbnSmsEvents::OnSmsSendComplete) slot) {
        return [=, complete = kAudience.Completion(function, slot, this)](Answer& answer) {
            if (answer.Error())
                LOG_AS(function, log::kWarning, failureText, answer.Error());
            complete(answer);
        };
    }

    /// Calls once for room and once with the messages, or just once with the failure.
    void DeliverRead(const char* function, Answer& in, const std::vector<SmsPduMessageRecord>& records,
                     uint32_t countOnFailure) {
        const MbnResult status = in.Result();
        const auto count = status ? countOnFailure : static_cast<uint32_t>(records.size());
        kAudience.Deliver<IMbnSmsEvents>(function, [&](const auto& subscriber) {
            IMbnSmsReadMsgPdu** array = nullptr;
            const auto call = [&] {
                const MbnResult result =
                    subscriber->OnSmsReadComplete(this, &array, count, 0, in.RequestId(), status);
                CheckCallback(function, result);
                return result;
            };
            if (status == MBN_OK && call() != MBN_OK)
                return;

            std::vector<Owned<IMbnSmsReadMsgPdu>> messages;
            for (uint32_t i = 0; array && i < count; ++i)
                messages.push_back(MakeSmsMessage(records[i]));
            if (!subscriber.StillSubscribed(function))
                return;
            std::ranges::transform(messages, array, [](auto& message) { return message.release(); });
            call();
        });
    }
};

bool IsFilterIndex(const char* method, uint32_t index) {
    if (index >= 1 && index <= 10)
        return true;
    LOG_AS(method, log::kWarning, "Invalid index (%d), valid range 1-10", index);
    return false;
}

class SmsFilter final : public Object<IMbnSmsFilter> {
public:
    MbnResult AddFilter(const SmsFilterEntry* entry) override {
        const Method method{"IMbnSmsFilter::AddFilter"};
        if (!entry || !IsFilterIndex(method.Name(), entry->index))
            return E_INVALIDARG;
        return Guarded([&] {
            const std::string address = Text8(entry->originatingAddress), data = Text8(entry->userData);
            if (address.size() > 15) {
                LOG_AS(method.Name(), log::kWarning, "Invalid originatingAddress length (%d), valid range 0-15",
                       address.size());
                return E_INVALIDARG;
            }
            if (data.size() > 160) {
                LOG_AS(method.Name(), log::kWarning, "Invalid userData length (%d), valid range 0-160",
                       data.size());
                return E_INVALIDARG;
            }
            return method
                .Ask(TRV_CMD_SMS_FILTER_ADD, PayloadWriter{}.I32(entry->index).Text(address).Text(data).Take())
                .Result();
        });
    }

    MbnResult DeleteFilter(uint32_t index) override {
        const Method method{"IMbnSmsFilter::DeleteFilter"};
        return IsFilterIndex(method.Name(), index) ? method.Tell(TRV_CMD_SMS_FILTER_DELETE, {index})
                                                   : E_INVALIDARG;
    }

    MbnResult DeleteAllFilters() override {
        return Method{"IMbnSmsFilter::DeleteAllFilters"}.Tell(TRV_CMD_SMS_FILTER_CLEAR);
    }

    MbnResult ListAllFilters(SmsFilterEntry* entries, uint32_t* count) override {
        return Guarded([&] {
            Answer in = Method{"IMbnSmsFilter::ListAllFilters"}.Ask(TRV_CMD_SMS_FILTER_LIST);
            const auto filters = in.List([](PayloadReader& in) {
                return IndexedTexts<std::string>{in.I32(), in.Text(), in.Text()};
            });
            return in.Result() ? in.Result() : GiveList(filters, entries, count);
        });
    }
};

}  // namespace
}  // namespace trv

namespace trelvane {

IMbnSms* IMbnSmsGetNew() {
    return trv::New<trv::Sms>();
}

IMbnSmsConfiguration* IMbnSmsConfigurationGetNew() {
    return trv::New<trv::SmsConfiguration>();
}

IMbnSmsFilter* IMbnSmsFilterGetNew() {
    return trv::New<trv::SmsFilter>();
}

}  // namespace trelvane
