/*
 * Turns the library's callbacks into lines of text that a test can wait for and compare. Subscribe
 * makes a writer object for an event type and keeps it alive until UnsubscribeAll. The writers'
 * callbacks end in Happened or Completed, which join the type number, the callback's name and its
 * arguments and pass the line to Write. Completed also hands over the request id, by which
 * Completion later finds the line. The lines are shared under m_mutex; Take and Completion remove
 * the one they return, while Lines only copies.
 */
#include "tests/SDK/support/journal.h"

#include <algorithm>

#include "platform/format.h"
#include "platform/text.h"
#include "tests/support/test_pc.h"

// The callbacks that have the usual arguments.
#define COMPLETION(name, Interface)                                                    \
    MbnResult On##name##Complete(Interface*, uint32_t id, MbnResult status) override { \
        return this->Completed(#name, id, status);                                     \
    }
// As COMPLETION, but the pin information is added after the status. It is read through the pointer
// during the callback, so it must not be null.
#define PIN_COMPLETION(name, Interface)                                                                 \
    MbnResult On##name##Complete(Interface*, const PinInformation* info, uint32_t id, MbnResult status) \
        override {                                                                                      \
        return Completed(#name, id, status, *info);                                                     \
    }
// The name serves both as the method and as the text: EVENT(SatUpdated, ...) defines OnSatUpdated,
// which under type 12 writes a line that begins "12 SatUpdated".
#define EVENT(name, Interface)                       \
    MbnResult On##name(Interface* object) override { \
        return this->Happened(#name, object);        \
    }

namespace trv::test {
namespace {

// Base of the writers: it implements the interface Events only by way of its derived class and
// supplies the two ways to record a callback. Both members must be set before the writer is
// subscribed, which Make sees to.
template <class Events>
struct Writer : Events {
    // For callbacks that bring an object and belong to no request. It gives back the reference to
    // the object, so a callback must call it once at most and not touch the object afterwards.
    template <class... Values>
    MbnResult Happened(std::string name, IMbnBase* object, const Values&... values) {
        const std::string line = Join(type, name, values...);
        object->Release();
        // Written last, so that a test that sees the line knows that Release has already returned.
        journal->Write(line);
        return MBN_OK;
    }

    // For the answer to a request. The id is stored beside the text and not in it, so expected
    // texts stay the same from run to run: "3 Disconnect 0" is type, name and status in
    // hexadecimal.
    template <class... Values>
    MbnResult Completed(std::string name, uint32_t id, MbnResult status, const Values&... values) {
        journal->Write(Join(type, name, Format("%X", status), values...), id);
        return MBN_OK;
    }

    Journal* journal;
    MBN_EVENT_TYPE type;
};

/// The first of two calls: gives room.
template <class Element>
MbnResult GiveRoom(Element**& array, uint32_t count) {
    // The array goes into the caller's own pointer through the reference. Its elements are not set
    // here: the caller has to fill them before the second call, in which ShowArray frees the
    // array.
    array = new Element*[count];
    return MBN_OK;
}

// Takes over an array made by GiveRoom and frees it on return, so it must be called once per
// array. Two elements give "2: a; b"; an empty or null array gives the count alone.
template <class Element>
std::string ShowArray(Element** array, uint32_t count) {
    const std::unique_ptr<Element* []> room { array };
    std::string text = Show(count);
    for (uint32_t i = 0; array && i < count; ++i)
        text += (i ? "; " : ": ") + Show(array[i]);
    return text;
}

struct InterfaceWriter : Writer<IMbnInterfaceEvents> {
    COMPLETION(ScanNetwork, IMbnInterface)
    EVENT(ReadyStateChange, IMbnInterfaceEx_2)
    MbnResult OnCustomUnsolicited(IMbnInterface* device, MbnString line) override {
        return Happened("CustomUnsolicited", device, line);
    }
};

struct PinWriter : Writer<IMbnPinEvents> {
    PIN_COMPLETION(Enable, IMbnPin)
    PIN_COMPLETION(Disable, IMbnPin)
    PIN_COMPLETION(Enter, IMbnPin)
    PIN_COMPLETION(Change, IMbnPin)
    PIN_COMPLETION(Unblock, IMbnPin)
};

struct PinManagerWriter : Writer<IMbnPinManagerEvents> {
    PIN_COMPLETION(PinState, IMbnPinManager)
};

struct ConnectionWriter : Writer<IMbnConnectionEvents> {
    COMPLETION(Connect, IMbnConnection)
    COMPLETION(Disconnect, IMbnConnection)
    COMPLETION(SetAutoConnectionState, IMbnConnection)
    EVENT(ConnectStateChange, IMbnConnection)
};

struct RadioWriter : Writer<IMbnRadioEvents> {
    EVENT(RadioStateChange, IMbnRadio)
    COMPLETION(SetSoftwareRadioState, IMbnRadio)
    COMPLETION(SetAutoRadioState, IMbnRadio)
    COMPLETION(SetSleepRadioState, IMbnRadio)
};

struct RegistrationWriter : Writer<IMbnRegistrationEventsEx_1> {
    EVENT(PacketServiceStateChange, IMbnRegistration)
    COMPLETION(SetRegisterMode, IMbnRegistration)
    EVENT(AllowManualSelectionModeChange, IMbnRegistration)
    EVENT(PsRegistrationStateChange, IMbnRegistrationEx_1)
    EVENT(CsRegistrationStateChange, IMbnRegistrationEx_1)
    EVENT(CurrentCellInformationChange, IMbnRegistrationEx_1)
    MbnResult OnGetCurrentBandChange(IMbnRegistration* registration, uint32_t band, uint32_t hertz) override {
        return Happened("GetCurrentBandChange", registration, band, hertz);
    }
};

struct SignalWriter : Writer<IMbnSignalEvents> {
    EVENT(SignalStateChange, IMbnSignal)
};

// Made for two event types, 7 and 14. The number at the start of each line tells which
// subscription it came through.
struct GpsWriter : Writer<IMbnSuplSettingsEvents> {
    COMPLETION(SetMode, IMbnGps)
    EVENT(GpsStateChange, IMbnGps)
    MbnResult OnGpsSuplNotification(IMbnGps* gps, GpsSuplNotificationRecord* record) override {
        return Happened("GpsSuplNotification", gps, *record);
    }
    MbnResult OnGpsCertificateUnknown(IMbnGps* gps, GpsCertificateUnknownRecord record) override {
        return Happened("GpsCertificateUnknown", gps, record);
    }
    MbnResult OnSuplSettingsUpdate(IMbnGps* gps, uint32_t status, SuplSettingsRecord* record) override {
        return Happened("SuplSettingsUpdate", gps, status, *record);
    }
};

struct ProfileWriter : Writer<IMbnConnectionProfileManagerEvents> {
    MbnResult OnProfileStatusChange(IMbnConnectionProfileManager* manager, uint32_t status,
                                    IMbnConnectionProfile*** array, uint32_t count) override {
        // The first call only makes room and writes nothing, so the manager is released once, in
        // the second call. A null array skips this step and is written at once with its count.
        if (array && !*array)
            return GiveRoom(*array, count);
        return Happened("ProfileStatusChange", manager, status, ShowArray(array ? *array : nullptr, count));
    }
};

struct SmsWriter : Writer<IMbnSmsEventsEx_1> {
    COMPLETION(SetSmsConfiguration, IMbnSms)
    COMPLETION(SmsSend, IMbnSms)
    COMPLETION(SmsDelete, IMbnSms)
    EVENT(SmsStateChange, IMbnSms)
    MbnResult OnSmsReadComplete(IMbnSms*, IMbnSmsReadMsgPdu*** array, uint32_t count, int16_t, uint32_t id,
                                MbnResult status) override {
        // A read that failed brings no array and is written straight away. With a count of 0 and
        // MBN_OK, GiveRoom still yields a pointer that is not null, so the second call gets past
        // this test.
        if (!*array && status == MBN_OK)
            return GiveRoom(*array, count);
        return Completed("SmsRead", id, status, ShowArray(*array, count));
    }
    MbnResult OnSmsNewClass0Message(IMbnSms* sms, IMbnSmsReadMsgPdu*** array, uint32_t count) override {
        // As with the other arrays, the call that makes room leaves no line and does not release
        // the object; the call with the filled array does both.
        return *array ? Happened("SmsNewClass0Message", sms, ShowArray(*array, count))
                      : GiveRoom(*array, count);
    }
};

struct RelayWriter : Writer<IMbnMessageRelayEvents> {
    COMPLETION(SendMessage, IMbnMessageRelay)
    COMPLETION(SendTestMessage, IMbnMessageRelay)
    COMPLETION(DeleteMessage, IMbnMessageRelay)
    MbnResult OnShowAvailableMessagesComplete(IMbnMessageRelay*, uint32_t count, const uint32_t* indexes,
                                              uint32_t id, MbnResult status) override {
        // The count comes first and then each index, so a count of 2 with indexes 4 and 7 reads "2
        // 4 7".
        std::string text = Show(count);
        for (uint32_t i = 0; i < count; ++i)
            text = Join(text, indexes[i]);
        return Completed("ShowAvailableMessages", id, status, text);
    }
    MbnResult OnReadMessageComplete(IMbnMessageRelay*, uint32_t index, uint32_t addressLength,
                                    const MbnChar* address, uint32_t dataLength, const char* data, uint32_t id,
                                    MbnResult status) override {
        // Address and data are taken by their lengths and need no NUL at the end. Null data shows
        // as "null", which keeps it apart from data of length 0.
        return Completed("ReadMessage", id, status, index, MbnAllocString(address, addressLength),
                         data ? std::string{data, dataLength} : "null");
    }
    MbnResult OnNewMessageReceived(IMbnMessageRelay* relay, uint32_t index) override {
        return Happened("NewMessageReceived", relay, index);
    }
};

struct ProvisioningWriter : Writer<IMbnProvisioningEvents> {
    MbnResult OnNewProvisioningDocument(IMbnProvisioning* provisioning, uint32_t id, bool pin) override {
        // The id is part of the text here and is not stored as a request id, so a test finds this
        // line with Take and not by its id.
        return Happened("NewProvisioningDocument", provisioning, id, pin);
    }
};

struct SatWriter : Writer<IMbnSatEvents> {
    EVENT(SatUpdated, IMbnInterfaceEx_1)
};

struct ModuleStateWriter : Writer<IMbnModuleStateEvents> {
    EVENT(ModuleStateChange, IMbnDiagnosis)
};

struct UpgradeWriter : Writer<IMbnModuleUpgradeEvents> {
    MbnResult OnUpgradeNotification(IMbnModuleUpgrade* upgrade, uint32_t value, MbnString* a, MbnString* b,
                                    MbnString* c) override {
        // The strings come through pointers and are read during the callback, so none of the
        // pointers may be null.
        return Happened("UpgradeNotification", upgrade, value, *a, *b, *c);
    }
    MbnResult OnUpgradeResultNotification(IMbnModuleUpgrade* upgrade, uint32_t value, MbnString* a) override {
        return Happened("UpgradeResultNotification", upgrade, value, *a);
    }
    MbnResult OnUpgradeProgress(IMbnModuleUpgrade* upgrade, uint32_t file, uint32_t total) override {
        return Happened("UpgradeProgress", upgrade, file, total);
    }
    MbnResult OnNdfuNotification(IMbnModuleUpgrade* upgrade, uint32_t value, MbnString* a, MbnString* b,
                                 MbnString* c) override {
        return Happened("NdfuNotification", upgrade, value, *a, *b, *c);
    }
};

struct ChannelWriter : Writer<IMbnTransparentChannelEvents> {
    // This callback brings no object, so there is nothing to release.
    MbnResult OnTransparentChannelSendComplete(uint32_t id, MbnResult status) override {
        return Completed("TransparentChannelSend", id, status);
    }
};

struct AssistedGpsWriter : Writer<IMbnAssistedGpsEvents> {
    EVENT(AssistedGpsDataRequest, IMbnAssistedGpsData)
};

// Each instance has the same signature whatever the writer, which lets kMakers hold them all in
// one table.
template <class T>
std::shared_ptr<IMbnEvents> Make(Journal* journal, MBN_EVENT_TYPE type) {
    auto writer = std::make_shared<T>();
    writer->journal = journal;
    writer->type = type;
    return writer;
}

/// By event type.
constexpr decltype(&Make<PinWriter>) kMakers[] = {
    Make<InterfaceWriter>, Make<PinWriter>,          Make<PinManagerWriter>, Make<ConnectionWriter>,
    Make<RadioWriter>,     Make<RegistrationWriter>, Make<SignalWriter>,     Make<GpsWriter>,
    Make<ProfileWriter>,   Make<SmsWriter>,          Make<RelayWriter>,      Make<ProvisioningWriter>,
    Make<SatWriter>,       Make<ModuleStateWriter>,  Make<GpsWriter>,        Make<UpgradeWriter>,
    Make<ChannelWriter>,   Make<RegistrationWriter>, Make<SmsWriter>,        Make<AssistedGpsWriter>,
};

}  // namespace

void Journal::Subscribe(std::initializer_list<MBN_EVENT_TYPE> types) {
    for (const MBN_EVENT_TYPE type : types) {
        // The type is the index into kMakers, unchecked, so the table's order must match the
        // enumeration and a type beyond its end must not be passed.
        const auto writer = kMakers[type](this, type);
        if (!IMbnEventManagerGetInstance()->Subscribe(type, writer.get()))
            throw std::logic_error{"the type has a subscriber"};
        // The manager was given a bare pointer; this entry owns the writer. It is stored only
        // after success, so a refused type leaves the earlier writer in place. Types earlier in
        // the list stay subscribed when a later one throws.
        m_subscribers[type] = writer;
    }
}

void Journal::SubscribeAll() {
    for (uint32_t type = 0; type < std::size(kMakers); ++type)
        Subscribe({static_cast<MBN_EVENT_TYPE>(type)});
}

void Journal::UnsubscribeAll() {
    // The exchange empties m_subscribers first, so a second call does nothing. The old map lives
    // until the loop ends, so no writer is destroyed before every type is unsubscribed.
    for (const auto& [type, writer] : std::exchange(m_subscribers, {}))
        IMbnEventManagerGetInstance()->Unsubscribe(type);
}

// Matches the start of the text and takes the oldest such line. A short start can catch more than
// meant: "3 Connect" also fits "3 ConnectStateChange", while "3 Connect " with the space does not.
std::string Journal::Take(std::string_view start) {
    return TakeIf(start, [&](const Line& line) { return line.text.starts_with(start); });
}

// Takes the result of the call that sent the request. If sending failed, no callback is awaited
// and the failure's text is returned instead. The id compared is the current requestId, so call
// this before another request overwrites it.
std::string Journal::Completion(MbnResult sendResult) {
    if (sendResult != MBN_OK)
        return Failure(sendResult);
    return TakeIf("the completion", [&](const Line& line) { return line.requestId == requestId; });
}

std::string Journal::TakeIf(std::string_view what, const std::function<bool(const Line&)>& wanted) {
    std::string taken;
    const bool came = Eventually([&] {
        // Locked anew on each attempt and not across the wait, since Write needs the same mutex to
        // add the line that is awaited.
        const std::lock_guard lock{m_mutex};
        const auto line = std::ranges::find_if(m_lines, wanted);
        if (line == m_lines.end())
            return false;
        // The text is copied before the erase, which invalidates the iterator. Removing the line
        // means that the next call finds a later one.
        taken = line->text;
        m_lines.erase(line);
        return true;
    });
    if (came)
        return taken;
    std::string message = Format("no callback for \"%s\" among:", what);
    // Lines takes the mutex itself, so it is called here, where no lock is held. The lines that
    // did come go into the message to show what arrived instead.
    for (const std::string& line : Lines())
        message += "\n  " + line;
    throw std::runtime_error{message};
}

void AwaitClientLibrary() {
    if (!Eventually([] {
            uint32_t state = 0;
            return Own(IMbnConnectionGetNew())->GetConnectionState(&state) == MBN_OK;
        }))
        throw std::runtime_error{"the client library does not reach the service"};
}

// Returns copies in order of arrival and removes nothing, so a test can check that no unexpected
// line is left.
std::vector<std::string> Journal::Lines() {
    const std::lock_guard lock{m_mutex};
    std::vector<std::string> texts;
    for (const Line& line : m_lines)
        texts.push_back(line.text);
    return texts;
}

// Lines are added at the end, and the searches start at the front, so equal lines are taken in the
// order they came.
void Journal::Write(std::string line, uint32_t id) {
    const std::lock_guard lock{m_mutex};
    m_lines.push_back({std::move(line), id});
}

}  // namespace trv::test
