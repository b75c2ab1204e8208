#include <cstdarg>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>

#include "SDK/packet_stream.h"
#include "SDK/parsers.h"
#include "SDK/results.h"
#include "SDK/trelvane_connection.h"
#include "debuglog/log.h"
#include "tests/SDK/scripted_test.h"

namespace trv::test {

bool ServiceDown::IsConnected() {
    return TrelvaneConnection::GetInstance().IsConnected();
}

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

/// What the library does when the process ends.
struct Detach : testing::Environment {
    void TearDown() override { TrelvaneConnection::Close(false); }
};
const auto* const g_detach = testing::AddGlobalTestEnvironment(new Detach);

std::vector<uint32_t> IdsOf(const std::vector<CommandPacket>& packets) {
    std::vector<uint32_t> ids;
    for (const CommandPacket& packet : packets)
        ids.push_back(packet.CmdId);
    return ids;
}

TEST(PacketStream, FindsThePacketsWhereverTheBytesAreCut) {
    const Bytes bytes = Payload(CommandPacket::Event(1, Payload("text")).Serialize(),
                                CommandPacket{.CmdType = TRV_TYPE_REQUEST, .CmdId = 2}.Serialize(),
                                CommandPacket::Event(3).Serialize());
    for (size_t size = 1; size <= bytes.size(); ++size) {
        PacketStream stream;
        std::vector<CommandPacket> packets;
        for (size_t at = 0; at < bytes.size(); at += size) {
            const ByteView piece = ByteView{bytes}.subspan(at, std::min(size, bytes.size() - at));
            std::ranges::move(stream.HandleReceivedPacket(piece), std::back_inserter(packets));
        }
        ASSERT_THAT(IdsOf(packets), ElementsAre(1, 3)) << size;
        EXPECT_EQ(packets[0].payload, Payload("text"));
    }
}

TEST(PacketStream, DropsWhatFollowsABadHeaderInTheSameReceive) {
    const Bytes good = CommandPacket::Event(1).Serialize();
    for (const Bytes& bad :
         {Words(0x12345678, 17, 2, 0, 0, 0, 0), Words(kPacketMagic, 17, 2, 0, 0, 0, 0x10000)}) {
        PacketStream stream;
        EXPECT_THAT(IdsOf(stream.HandleReceivedPacket(Payload(good, bad, good))), ElementsAre(1));
        EXPECT_THAT(IdsOf(stream.HandleReceivedPacket(good)), ElementsAre(1));
    }
}

TEST(Results, MapAndNameTheErrorCodes) {
    for (const auto& [code, result, name] :
         std::initializer_list<std::tuple<ErrorCode, MbnResult, const char*>>{
             {0, 0, "TRV_NO_ERRORS"},
             {12, 0x80004001, "TRV_NOT_IMPLEMENTED"},
             {16, 0x81700002, "TRV Error 16"},
             {24, 1062, "TRV_NOT_ABLE_TO_SEND_PACKET"},
             {33, 50, "TRV Error 33"},
             {36, 0x81700002, "TRV_SIM_NETWORK_LOCK_TIMER"},
             {1006, 0x81700004, "TRV_SM29_USER_AUTHENTICATION_FAILED"},
             {0xE14A, 0x81700007, "TRV_CMS330_SMSC_ADDRESS_UNKNOWN"},
             {0xF00B, 0x81700005, "TRV_CME11_SIM_PIN_REQUIRED"},
             {0xF00E, 0x81700002, "TRV Error 61454"},
         }) {
        EXPECT_EQ(ConvertTrvError2MbnError(code), result) << code;
        EXPECT_EQ(TrvError2String(code), name);
    }
}

TEST(Parsers, Class0IsOnlyInTheCodingGroupsThatHaveAClass) {
    const auto pdu = [](std::string first, std::string coding) {
        return "0391214"
               "3" +
               first +
               "0391214"
               "300" +
               coding;
    };
    for (const char* coding : {"10", "18", "50", "F0", "F4"})
        EXPECT_TRUE(IsClass0Message(pdu("04", coding))) << coding;
    for (const char* coding : {"00", "11", "90", "D0", "F1", "f0", "1", ""})
        EXPECT_FALSE(IsClass0Message(pdu("04", coding))) << coding;
    EXPECT_FALSE(IsClass0Message(pdu("06", "10")));
    EXPECT_FALSE(IsClass0Message("FF"));
}

TEST(Parsers, ChooseTheHttpProxyAndHideItsPassword) {
    EXPECT_EQ(ChooseHttpProxy("ftp=f:21;HTTP=Proxy.Example:80;b:1"), "http://proxy.example:80");
    EXPECT_EQ(ChooseHttpProxy(";host:8080"), "http://host:8080");
    EXPECT_EQ(ChooseHttpProxy("http=HTTP://host"), "http://host");
    EXPECT_EQ(ChooseHttpProxy("https=host:443"), "");
    EXPECT_EQ(MaskCredentials("http://me:s@e;cret@host:80"), "http://***@host:80");
    EXPECT_EQ(MaskCredentials("me:se://cret@host"), "***@host");
}

/// The library's log lines while it lives, each as its function's name and its text. The library's threads may
/// log at any time, so what they write to outlives the test.
class LogLines {
public:
    LogLines() : m_before(log::g_entry.exchange(&Write)) {
        Locked([](Lines& lines) { lines.clear(); });
    }
    ~LogLines() { log::g_entry = m_before; }

    /// The functions that logged the text, in their order.
    std::vector<std::string> FunctionsThatSaid(std::string_view text) const {
        std::vector<std::string> functions;
        Locked([&](Lines& lines) {
            for (const auto& [function, line] : lines) {
                if (line == text)
                    functions.push_back(function);
            }
        });
        return functions;
    }

private:
    using Lines = std::vector<std::pair<std::string, std::string>>;
    static void Locked(const std::function<void(Lines&)>& use) {
        static auto* const mutex = new std::mutex;
        static auto* const lines = new Lines;
        const std::lock_guard lock{*mutex};
        use(*lines);
    }

    static int Write(int, int, const char* function, const char* format, ...) {
        char text[1024];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        Locked([&](Lines& lines) { lines.emplace_back(function, text); });
        return 0;
    }

    log::Entry* const m_before;
};

// An asynchronous request says twice that it could not be sent; a synchronous one, and one that waits for no
// answer, once.
TEST_F(ServiceDown, SaysWhereARequestCouldNotBeSent) {
    const auto radio = Own(IMbnRadioGetNew());
    journal.Subscribe({MBN_EVENT_TYPE_RADIO_EVENTS});
    const LogLines log;
    EXPECT_EQ(radio->SetSoftwareRadioState(MBN_RADIO_STATE_ON, id), 1062);
    EXPECT_EQ(radio->get_SoftwareRadioState(nullptr), 1062);
    EXPECT_FALSE(IMbnEventManagerGetInstance()->RequestAllEvents());
    EXPECT_THAT(log.FunctionsThatSaid("Packet could not be sent."),
                ElementsAre("CommandHandler::SendAsyncRequest", "CommandHandler::SendAsyncRequest",
                            "CommandHandler::SendSyncRequest", "CommandHandler::SendSyncRequest"));
}

TEST_F(ServiceDown, AnObjectWorksOnceTheServiceIsUp) {
    const auto radio = Own(IMbnRadioGetNew());
    journal.Subscribe({MBN_EVENT_TYPE_MODULE_STATE, MBN_EVENT_TYPE_RADIO_EVENTS});
    EXPECT_TRUE(radio->IsValid());
    EXPECT_EQ(radio->get_SoftwareRadioState(nullptr), 1062);
    EXPECT_EQ(radio->SetSoftwareRadioState(MBN_RADIO_STATE_ON, id), 1062);
    EXPECT_FALSE(IMbnEventManagerGetInstance()->RequestAllEvents());
    EXPECT_EQ(out(Own(IMbnDiagnosisGetNew())->GetModuleState(out[0])), "0 0");
    EXPECT_EQ(out(IMbnInterfaceGetInstance()->GetInterfaceCapability(out[0])),
              "1 1 1 2 31 0 0 3 3 '<Error getting Device ID>' '<Error getting Manufacturer type>' "
              "'<Error getting Model Version>' '<Error getting Firmware Version>' "
              "'<Error getting Driver Version>' '<Error getting Customization Version>' 1");

    server->Answer(TRV_CMD_GET_RADIO_STATE, Words(5));
    server->Listen();
    EXPECT_EQ(journal.Take(), "13 ModuleStateChange");
    EXPECT_EQ(out(radio->get_SoftwareRadioState(out[0])), "2");
}

TEST_F(Scripted, RecoversFromABusyServiceAndFromALossInMidPacket) {
    const Bytes packet = CommandPacket::Event(TRV_EVENT_RSSI, Bytes(100)).Serialize();
    for (const ByteView last : {AsBytes("Sorry.. busy busy"), ByteView{packet}.first(60)}) {
        journal.Subscribe({MBN_EVENT_TYPE_MODULE_STATE});
        server->SendBytes(last);
        server->Drop();
        journal.Take("13 ModuleStateChange");
        server->WaitForClient();
        journal.Take("13 ModuleStateChange");
        journal.UnsubscribeAll();

        AwaitConnection();
        server->Answer(TRV_CMD_GET_CELL_ID, Payload("1A2B"));
        EXPECT_EQ(out(Own(IMbnConnectionGetNew())->GetCellId(out[0])), "'1A2B'");
    }
}

TEST_F(Scripted, AnswersFindTheirCallersInAnyOrder) {
    std::vector<std::future<std::string>> callers;
    for (int i = 0; i < 8; ++i) {
        callers.push_back(std::async(std::launch::async, [i] {
            const std::basic_string<MbnChar> command(60000, static_cast<MbnChar>('a' + i));
            Outputs out;
            return out(IMbnInterfaceGetInstance()->SendAtCommand(command.c_str(), out[0], 0));
        }));
    }
    std::vector<CommandPacket> requests;
    while (requests.size() < callers.size())
        requests.insert(requests.begin(), server->TakeRequest());
    for (const CommandPacket& request : requests)
        server->Send(request.Response(0, ToBytes(ByteView{request.payload}.subspan(4))));
    for (size_t i = 0; i < callers.size(); ++i)
        EXPECT_TRUE(callers[i].get() == "'" + std::string(60000, static_cast<char>('a' + i)) + "'") << i;
}

TEST_F(Scripted, RefusesWhatIsTooLongInEitherDirection) {
    const std::basic_string<MbnChar> longest(0xFFFF - 9, '1');
    const auto provisioning = Own(IMbnProvisioningGetNew());
    server->Answer(TRV_CMD_PROVISIONING_INSTALL_RESPONSE);
    EXPECT_EQ(provisioning->VerifyProvisioningDocument(1, 1, (longest + T("1")).c_str()), 1062);
    EXPECT_EQ(provisioning->VerifyProvisioningDocument(1, 1, longest.c_str()), 0);
    EXPECT_EQ(Requests().size(), 1u);

    server->Answer(TRV_CMD_GET_DISCONNECT_CAUSE, Words(1, 2));
    uint32_t cause = 7;
    EXPECT_EQ(Own(IMbnConnectionGetNewEx_2())->GetDisconnectCause(&cause), E_MBN_FAILURE);
    EXPECT_EQ(cause, 7u);
}

TEST_F(Scripted, ALateAnswerIsNotTakenForTheNextOne) {
    const auto relay = Own(IMbnMessageRelayGetNew());
    EXPECT_EQ(relay->SyncSendMessage(1, T("1"), 1, "x", 1), E_MBN_TIMEOUT);
    server->Send(server->TakeRequest().Response(TRV_AT_ERROR));
    server->Answer(TRV_CMD_MSG_RELAY_SEND_MSG);
    EXPECT_EQ(relay->SyncSendMessage(1, T("1"), 1, "x", 40000), MBN_OK);
}

TEST_F(Scripted, SingletonsOutliveReleaseAndATypeKeepsItsFirstSubscriber) {
    IMbnEventManager* manager = IMbnEventManagerGetInstance();
    for (IMbnBase* singleton : std::initializer_list<IMbnBase*>{manager, IMbnInterfaceGetInstanceEx_3()}) {
        singleton->Release();
        EXPECT_TRUE(singleton->IsValid());
    }
    EXPECT_EQ(manager, IMbnEventManagerGetInstance());

    IMbnSignalEvents first, second;
    EXPECT_TRUE(manager->Subscribe(MBN_EVENT_TYPE_SIGNAL_EVENTS, &first));
    EXPECT_FALSE(manager->Subscribe(MBN_EVENT_TYPE_SIGNAL_EVENTS, &second));
    EXPECT_EQ(manager->Unsubscribe(MBN_EVENT_TYPE_SIGNAL_EVENTS), &first);
    EXPECT_EQ(manager->Unsubscribe(MBN_EVENT_TYPE_SIGNAL_EVENTS), nullptr);
}

TEST_F(Scripted, AReleasedObjectGetsNoCompletionNorDoesItsSuccessor) {
    journal.Subscribe({MBN_EVENT_TYPE_CONNECTION_EVENTS});
    ASSERT_EQ(Own(IMbnConnectionGetNew())->Connect(id), MBN_OK);
    const auto successor = Own(IMbnConnectionGetNew());
    server->Send(server->TakeRequest().Response(0));
    server->Answer(TRV_CMD_DISCONNECT);
    EXPECT_EQ(journal.Completion(successor->Disconnect(id)), "3 Disconnect 0");
    journal.UnsubscribeAll();
    EXPECT_THAT(journal.Lines(), IsEmpty());
}

TEST_F(Scripted, ReleaseAndUnsubscribeAreSafeWhileACallbackRuns) {
    struct Events final : IMbnConnectionEvents {
        MbnResult OnConnectComplete(IMbnConnection* connection, uint32_t, MbnResult) override {
            entered.Set();
            EXPECT_TRUE(released.Wait(PatienceMs()));
            valid = connection->IsValid();
            connection->Release();
            // Ends only when Unsubscribe() has begun, which therefore has to wait.
            EXPECT_TRUE(Eventually(
                [] { return !IMbnEventManagerGetInstance()->IsSubscribed(MBN_EVENT_TYPE_CONNECTION_EVENTS); }));
            finished = true;
            return MBN_OK;
        }
        os::Event entered, released;
        bool valid = true, finished = false;
    } events;
    IMbnEventManagerGetInstance()->Subscribe(MBN_EVENT_TYPE_CONNECTION_EVENTS, &events);
    server->Answer(TRV_CMD_CONNECT_NDIS);
    IMbnConnection* connection = IMbnConnectionGetNew();
    ASSERT_EQ(connection->Connect(id), MBN_OK);

    if (!events.entered.Wait(PatienceMs())) {
        events.released.Set();
        FAIL() << "no connect completion came";
    }
    connection->Release();
    events.released.Set();
    IMbnEventManagerGetInstance()->Unsubscribe(MBN_EVENT_TYPE_CONNECTION_EVENTS);
    EXPECT_TRUE(events.finished);
    EXPECT_FALSE(events.valid);
}

TEST_F(Scripted, CallbacksMayUnsubscribeEachOtherAndThemselves) {
    static std::atomic<int> entered, left;
    entered = left = 0;
    static constexpr auto unsubscribe = [](IMbnBase* object, MBN_EVENT_TYPE type) {
        object->Release();
        ++entered;
        EXPECT_TRUE(Eventually([] { return entered == 3; }));
        EXPECT_NE(IMbnEventManagerGetInstance()->Unsubscribe(type), nullptr);
        ++left;
        return MBN_OK;
    };
    static struct : IMbnSignalEvents {
        MbnResult OnSignalStateChange(IMbnSignal* s) override {
            return unsubscribe(s, MBN_EVENT_TYPE_RADIO_EVENTS);
        }
    } signal;
    static struct : IMbnRadioEvents {
        MbnResult OnRadioStateChange(IMbnRadio* r) override {
            return unsubscribe(r, MBN_EVENT_TYPE_SIGNAL_EVENTS);
        }
    } radio;
    static struct : IMbnGpsEvents {
        MbnResult OnGpsStateChange(IMbnGps* g) override { return unsubscribe(g, MBN_EVENT_TYPE_GPS_EVENTS); }
    } gps;
    IMbnEventManagerGetInstance()->Subscribe(MBN_EVENT_TYPE_SIGNAL_EVENTS, &signal);
    IMbnEventManagerGetInstance()->Subscribe(MBN_EVENT_TYPE_RADIO_EVENTS, &radio);
    IMbnEventManagerGetInstance()->Subscribe(MBN_EVENT_TYPE_GPS_EVENTS, &gps);
    for (const EventId event : {TRV_EVENT_RSSI, TRV_EVENT_CFUN_UPDATE, TRV_EVENT_GPS_STATUS})
        server->Event(event);
    EXPECT_TRUE(Eventually([] { return left == 3; }));
}

TEST_F(Scripted, EventsReachTheirSubscribers) {
    struct Case {
        EventId event;
        Bytes payload;
        std::vector<std::string> lines;
    };
    const std::string class0 = "0004039121F30010", class1 = "0004039121F30011";
    const Bytes profile = Payload(7, 1, u"Home", u"me", u"pw", u"d1", u"d2", "apn", "00111", u"ip");
    const Case cases[] = {
        {TRV_EVENT_CFUN_UPDATE, {}, {"4 RadioStateChange"}},
        {TRV_EVENT_W_DISABLE, {}, {"4 RadioStateChange"}},
        {TRV_EVENT_SIMLOCK, {}, {"0 ReadyStateChange"}},
        {TRV_EVENT_NET_REGISTRATION, {}, {"5 PacketServiceStateChange", "17 PacketServiceStateChange"}},
        {TRV_EVENT_ALLOW_MANUAL_SELECTION_MODE,
         {},
         {"5 AllowManualSelectionModeChange", "17 AllowManualSelectionModeChange"}},
        {TRV_EVENT_CURRENT_BAND_CHANGE, Words(11, 1), {}},
        {TRV_EVENT_CURRENT_BAND_CHANGE,
         Words(4, 21),
         {"5 GetCurrentBandChange 16 21", "17 GetCurrentBandChange 16 21"}},
        {TRV_EVENT_PS_REGISTRATION_STATE, {}, {"17 PsRegistrationStateChange"}},
        {TRV_EVENT_CS_REGISTRATION_STATE, {}, {"17 CsRegistrationStateChange"}},
        {TRV_EVENT_CURRENT_CELL_INFO, {}, {"17 CurrentCellInformationChange"}},
        {TRV_EVENT_RSSI, {}, {"6 SignalStateChange"}},
        {TRV_EVENT_CONNECTION, {}, {"3 ConnectStateChange"}},
        {TRV_EVENT_SIM_HOTSWAP_STATE, Words(1), {}},
        {TRV_EVENT_SAT_REFRESH, {}, {"12 SatUpdated"}},
        {TRV_EVENT_CUSTOM_UNSOLICITED, Payload("*X: 1"), {"0 CustomUnsolicited '*X: 1'"}},
        {TRV_EVENT_NEW_PROVISIONING_DOCUMENT, Words(9, 1), {"11 NewProvisioningDocument 9 1"}},
        {TRV_EVENT_PROFILE_STATUS, Payload(2, 1, profile), {"8 ProfileStatusChange 3 0"}},
        {TRV_EVENT_PROFILE_STATUS, Words(9, 0), {"8 ProfileStatusChange 5 0"}},
        {TRV_EVENT_PROFILE_STATUS,
         Payload(4, 0xFFFFFFFF, profile, 1),
         {"8 ProfileStatusChange 2 1: 7 1 'Home' 'me' 'pw' 'apn' '00111' 'd1' 'd2' 'ip'"}},
        {TRV_EVENT_SMS_STORAGE_FULL, {}, {"18 SmsStateChange"}},
        {TRV_EVENT_NEW_SMS_MSG, Payload(5, 0, 7, class1), {"18 SmsStateChange"}},
        {TRV_EVENT_NEW_SMS_MSG, Payload(5, 1, 7, class0), {"18 SmsNewClass0Message 1: 0 1 '" + class0 + "'"}},
        {TRV_EVENT_NEW_SMS_MSG,
         Payload(-1, 16, u"0004039121F30010"),
         {"18 SmsNewClass0Message 1: 0 0 '" + class0 + "'"}},
        {TRV_EVENT_NEW_SMS_MSG, Payload(-1, 0x80000001, u"00"), {"18 SmsStateChange"}},
        {TRV_EVENT_MSG_RELAY_NEW_MSG_RECEIVED, Words(3), {"10 NewMessageReceived 3"}},
        {TRV_EVENT_GPS_STATUS, {}, {"7 GpsStateChange", "14 GpsStateChange"}},
        {TRV_EVENT_GPS_SUPL_NOTIFICATION,
         Payload(7, 4, 7, 8, u"AB", u"C"),
         {"7 GpsSuplNotification 7 -1 7 -1 'AB' 'C'", "14 GpsSuplNotification 7 -1 7 -1 'AB' 'C'"}},
        {TRV_EVENT_GPS_CERTIFICATE_UNKNOWN,
         Words(6),
         {"7 GpsCertificateUnknown 6 -1", "14 GpsCertificateUnknown 6 -1"}},
        {TRV_EVENT_SUPL_SETTINGS_UPDATE,
         Payload(2, 1, 0, "slp", "u", "p", "ap", "1", Bytes(3), 1, 0),
         {"14 SuplSettingsUpdate 2 1 0 'slp' 'u' 'p' 'ap' '1' 1"}},
        {TRV_EVENT_GPS_ASSISTANCE_DATA_EVENT, {}, {"19 AssistedGpsDataRequest"}},
        {TRV_EVENT_UPGRADE_NOTIF,
         Payload(2, u"M", u"new", u"old"),
         {"15 UpgradeNotification 2 'M' 'new' 'old'"}},
        {TRV_EVENT_UPGRADE_PROGRESS, Words(50, 25), {"15 UpgradeProgress 50 25"}},
        {TRV_EVENT_UPGRADE_RESULT_NOTIF, Payload(1, u"M"), {"15 UpgradeResultNotification 1 'M'"}},
        {TRV_EVENT_NDFU_NOTIF, Words(1), {"15 NdfuNotification 1 '' '' ''"}},
        {TRV_EVENT_INITIALIZATION_DONE, {}, {"13 ModuleStateChange"}},
    };
    journal.SubscribeAll();
    for (const Case& row : cases) {
        server->Event(row.event, row.payload);
        for (const std::string& line : row.lines)
            EXPECT_EQ(journal.Take(line.substr(0, line.find(' ') + 1)), line) << row.event;
    }
    journal.UnsubscribeAll();
    // The library's own event for the new connection may have come after the subscription.
    EXPECT_THAT(journal.Lines(), testing::Each("13 ModuleStateChange"));

    journal.Subscribe({MBN_EVENT_TYPE_SMS_EVENTS});
    server->Event(TRV_EVENT_NEW_SMS_MSG, Payload(5, 0, 7, class0));
    EXPECT_EQ(journal.Take("9 "), "9 SmsStateChange");
}

}  // namespace
}  // namespace trv::test
