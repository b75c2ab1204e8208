#include <bit>
#include <future>

#include "tests/SDK/scripted_test.h"

#define CALL(expression) [&] { return out(expression); }
#define START(expression) [&] { return journal.Completion(expression); }

namespace trv::test {
namespace {

using testing::IsEmpty;

/// One call that makes one request.
struct Exchange {
    std::function<std::string()> call;
    uint32_t id;
    Bytes request;
    Bytes answer;
    std::string shown;
    ErrorCode error = TRV_NO_ERRORS;
};

struct Methods : Scripted {
    void Check(std::initializer_list<Exchange> exchanges) {
        for (const Exchange& row : exchanges) {
            server->Answer(row.id, row.answer, row.error);
            EXPECT_EQ(row.call(), row.shown) << row.id;
            EXPECT_EQ(Requests(), (Sent{{row.id, row.request}}));
        }
    }

    /// For synchronous methods that need all of their answer and map errors in the usual way.
    void CheckWithFaults(std::initializer_list<Exchange> exchanges) {
        Check(exchanges);
        for (const Exchange& row : exchanges) {
            for (size_t size = 0; size < row.answer.size(); ++size) {
                server->Answer(row.id, ToBytes(ByteView{row.answer}.first(size)));
                EXPECT_EQ(row.call(), kFailed) << row.id << " cut to " << size;
            }
            server->Answer(row.id, row.answer, TRV_MODULE_NOT_AVAILABLE);
            EXPECT_EQ(row.call(), Failure(E_MBN_MODULE_NOT_AVAILABLE)) << row.id;
        }
        Requests();
    }

    /// Also sees that a count which promises more than there is gives an error.
    void CheckList(uint32_t request, const Bytes& entries, const std::function<std::string()>& show,
                   const std::string& shown) {
        server->Answer(request, Payload(3, entries));
        server->Answer(request, Payload(3, entries));
        EXPECT_EQ(show(), shown);
        server->Answer(request, Payload(0xFFFFFFFF, entries));
        EXPECT_EQ(show(), kFailed);
        Requests();
    }

    auto NewPin(uint32_t type) {
        IMbnPin* pin = nullptr;
        server->Answer(203, Words(1));
        EXPECT_EQ(Own(IMbnPinManagerGetNew())->GetPin(type, &pin), MBN_OK);
        Requests();
        return Own(pin);
    }
};

Bytes Wide(std::initializer_list<uint64_t> values) {
    PayloadWriter out;
    for (const uint64_t value : values)
        out.U64(value);
    return out.Take();
}

TEST_F(Methods, OfTheDevice) {
    IMbnInterfaceEx_3* device = IMbnInterfaceGetInstanceEx_3();
    const auto texts = Own(IMbnDeviceInformationGetNew());
    const auto wake = Own(IMbnWakeGetNew());
    const auto upgrade = Own(IMbnModuleUpgradeGetNew());
    CheckWithFaults({
        {CALL(device->GetHardwareVersion(out[0])), 7, {}, Payload("R1\xE5"), "'R1å'"},
        {CALL(texts->GetFirmwareProduct(out[0])), 24, {}, Payload("a"), "'a'"},
        {CALL(texts->GetNetworkCustomizationVersion(out[0])), 25, {}, Payload("b"), "'b'"},
        {CALL(texts->GetCurrentNetworkSetting(out[0])), 26, {}, Payload(""), "''"},
        {CALL(Own(IMbnDiagnosisGetNew())->GetModuleState(out[0])), 706, {}, Words(2, 1), "2 1"},
        {CALL(Own(IMbnProvisioningGetNew())->VerifyProvisioningDocument(4, 1, T("12"))), 760,
         Payload(4, 1, "12")},
        {CALL(wake->GetWakeConfiguration(out[0])), 920, {}, Words(1, 2), "1 2"},
        {CALL(wake->SetWakeConfiguration({1, 2})), 921, Words(1, 2)},
        {CALL(upgrade->VerifyUpgrade(1)), 901, Words(1)},
        {CALL(upgrade->VerifyUpgradeActivation(0)), 902, Words(0)},
        {CALL(upgrade->VerifyNDFUActivation(255)), 903, Words(255)},
    });

    const auto upgradeInfo = [&] {
        UpgradeInfo info;
        const MbnResult result = upgrade->GetUpgradeInfo(&info);
        return Join(Failure(result), info);
    };
    const auto at = [&] {
        MbnString answer;
        const MbnResult result = device->SendAtCommand(T("AT\r\n"), &answer, 500);
        return Join(Failure(result), answer);
    };
    const Bytes command = Payload(500, "AT\r\n");
    Check({
        {upgradeInfo, 900, {}, Payload(2, 1, u"M", u"new", u"old"), "error 0 2 1 'M' 'new' 'old'"},
        {upgradeInfo, 900, {}, Payload(2, 1, u"M"), kFailed + " 0 4 'Unknown' 'Unknown' 'Unknown'"},
        {at, 19, command, Payload("OK", Bytes{'\n'}), "error 0 'OK'"},
        {at, 19, command, {}, "error 0 null"},
        {at, 19, command, Payload("x"), kFailed + " '+CME ERROR: 10'", 0xF00A},
        {at, 19, command, {}, kFailed + " '+CMS ERROR: 330'", 0xE14A},
        {at, 19, command, Payload("N/A"), kFailed + " null", TRV_AT_ERROR},
        {CALL(device->ResetModule()), 21, {}, {}, kFailed, TRV_MODULE_NOT_AVAILABLE},
        {CALL(device->GetReadyState(out[0])), 200, {}, Words(7), "6"},
        {CALL(device->GetReadyState(out[0])), 200, {}, Words(10), "4"},
        {CALL(device->GetReadyState(out[0])), 200, {}, {}, kFailed},
        {CALL(device->GetReadyState(out[0])), 200, {}, {}, "2", 0xF00A},
        {CALL(device->GetReadyState(out[0])), 200, {}, {}, "0", TRV_MODULE_NOT_AVAILABLE},
        {CALL(device->GetReadyState(out[0])), 200, {}, {}, Failure(E_NOTIMPL), TRV_NOT_IMPLEMENTED},
    });

    EXPECT_EQ(wake->SetWakeConfiguration({1, 1}), 50);
    EXPECT_EQ(wake->SetWakeConfiguration({2, 0}), E_INVALIDARG);
    EXPECT_EQ(wake->SetWakeConfiguration({0, 3}), E_INVALIDARG);
}

TEST_F(Methods, GatherTheCapabilities) {
    const auto script = [&] {
        server->Answer(111, Words(0x73));
        server->Answer(770, Words(4, 1, 0, 33, 1, 36, 1, 99, 1));
        for (const uint32_t request : {1, 27, 5, 6, 8})
            server->Answer(request, Payload(std::to_string(request)));
        server->Answer(22, Payload("N/A"), TRV_AT_ERROR);
    };
    const std::string rest = "3 3 '1' '27' '5' '6' '8' '<Error getting Customization Version>' 1";
    script();
    EXPECT_EQ(out(IMbnInterfaceGetInstance()->GetInterfaceCapability(out[0])), "1 1 1 2 31 262 0 " + rest);
    script();
    EXPECT_EQ(out(IMbnInterfaceGetInstanceEx_2()->GetInterfaceCapabilityEx_2(out[0])),
              "1 1 1 2 2147483679 'HSPA Evolution' 262 0 null " + rest);
}

TEST_F(Methods, ScanForNetworks) {
    IMbnInterface* device = IMbnInterfaceGetInstanceEx_1();
    const auto scan = [&](const char* imsi, uint32_t capacity) {
        server->Answer(601,
                       Payload(R"((2,"A (3G), Inc),(","A","24001",2),(1,"","B","24002",0),(3,"","","1",0),)"
                               R"((3,"C","C","",7),,(0,1,2,3,4),(0,1,2))"));
        server->Answer(2, Payload(imsi));
        EXPECT_EQ(journal.Completion(device->ScanNetwork(id)), "0 ScanNetwork 0");
        ProviderRecord providers[9];
        EXPECT_EQ(device->GetVisibleProviders(nullptr, providers, &capacity), MBN_OK);
        std::string shown;
        for (uint32_t i = 0; i < capacity; ++i)
            shown += Show(providers[i]) + ";";
        return shown;
    };
    EXPECT_EQ(device->ScanNetwork(id), E_MBN_FAILURE);
    journal.Subscribe({MBN_EVENT_TYPE_INTERFACE_EVENTS});
    EXPECT_EQ(scan("240011234", 9), "'24001' 1 'A (3G), Inc),(' 28;'24002' 8 'B' 3;'' 2 'C' 0;");
    EXPECT_EQ(scan("240021234", 2), "'24001' 8 'A (3G), Inc),(' 28;'24002' 1 'B' 3;");

    server->Fail(601, CmeError(10));
    EXPECT_EQ(journal.Completion(device->ScanNetwork(id)), "0 ScanNetwork 81700006");
    EXPECT_EQ(out(device->GetVisibleProviders(nullptr, nullptr, out[0])), "3");
    EXPECT_EQ(out(IMbnInterfaceGetInstance()->GetVisibleProviders(nullptr, nullptr, out[0])),
              Failure(E_MBN_NO_SCAN_RESULT));

    ProviderRecord record{MbnAllocString(T("1"), 1), 8, MbnAllocString(T("N"), 1), 3};
    uint32_t count = 1;
    device->StoreScanResult(&record, 1);
    EXPECT_EQ(out(device->GetVisibleProviders(nullptr, out[0], &count)), "'1' 8 'N' 3");
}

TEST_F(Methods, OfTheSim) {
    IMbnSubscriberInformationEx_1* sim = nullptr;
    ASSERT_EQ(IMbnInterfaceGetInstanceEx_1()->GetSubscriberInformationEx_1(&sim), MBN_OK);
    const auto book = Own(IMbnPhonebookGetNewEx_1());
    CheckWithFaults({
        {CALL(sim->GetSubscriberId(out[0])), 2, {}, Payload("2400123"), "'2400123'"},
        {CALL(sim->GetSimIccId(out[0])), 3, {}, Payload("89"), "'89'"},
        {CALL(sim->GetOwnNumber(out[0])), 4, {}, Payload("+46"), "'+46'"},
        {CALL(sim->GetMCC(out[0])), 2, {}, Payload("2400123"), "'240'"},
        {CALL(sim->GetMCC(out[0])), 2, {}, Payload("24"), "null"},
        {CALL(Own(IMbnPinManagerGetNewEx_1())->GetPinInformation(out[0], out[1])),
         206,
         {},
         Words(3, 10),
         "3 10"},
        {CALL(book->GetStoreInfo(out[0], out[1])), 320, {}, Words(250, 12), "250 12"},
        {CALL(book->GetStoreInfoEx_1(out[0], out[1], out[2], out[3])),
         320,
         {},
         Words(250, 12, 40, 18),
         "250 12 40 18"},
        {CALL(book->WriteEntry(-1, T("+46"), nullptr)), 322, Payload(-1, u"+46", u"")},
        {CALL(book->DeleteEntry(5)), 323, Words(5)},
    });
    CheckList(
        321, Payload(1, u"11", u"Åsa", 2, u"22", u"", 3, u"33", u"C"),
        [&] { return ShowList<IMbnPhonebook>(*book, &IMbnPhonebook::ReadAllEntries, 2); },
        "3: 1 '11' 'Åsa'; 2 '22' ''");

    for (const auto& [length, mnc] : {std::pair{3u, "'012'"}, {5, "null"}, {0xFFFFFFFF, "null"}}) {
        server->Answer(2, Payload("2400123"));
        server->Answer(11, Words(length));
        EXPECT_EQ(out(sim->GetMNC(out[0])), mnc);
    }
}

TEST_F(Methods, ListTheLocks) {
    const auto manager = Own(IMbnPinManagerGetNew());
    Check({
        {CALL(manager->GetPin(2, out[0])), 203, Words(1), Words(0), "2 1 4 8 2"},
        {CALL(manager->GetPin(2, out[0])), 203, Words(1), {}, "2 1 4 8 1", 0xF00C},
        {CALL(manager->GetPin(3, out[0])), 203, Words(4), {}, "3 1 8 16 1", 0xF064},
        {CALL(manager->GetPin(7, out[0])), 203, Words(3), {}, kFailed, 0xF00B},
        {CALL(manager->GetPin(2, out[0])), 203, Words(1), {}, kFailed},
    });
    EXPECT_EQ(manager->GetPin(1, nullptr), 50);

    for (const ErrorCode error : {0, 14, 0, 0, 0, 0, /* and with the array: */ 0, 14, 0})
        server->Answer(203, Words(1), error);
    EXPECT_EQ(ShowList(*manager, &IMbnPinManager::GetPinList, 2), "5: 2 1 4 8 1; 4 1 8 16 1");
    EXPECT_EQ(Requests().size(), 9u);
}

TEST_F(Methods, APinOperationCompletesExactlyOnce) {
    const auto pin = NewPin(MBN_LOCK_PIN1), network = NewPin(MBN_LOCK_NETWORK);
    EXPECT_EQ(network->Enable(T("12345678"), id), 50);
    EXPECT_EQ(pin->Enter(T("1234"), id), E_MBN_FAILURE);
    journal.Subscribe({MBN_EVENT_TYPE_PIN_EVENTS});
    for (const MbnResult result : {pin->Enter(T("123"), id), network->Enter(T("12345678901234567"), id),
                                   pin->Change(T("1234"), T("1"), id), pin->Unblock(T("1"), nullptr, id)})
        EXPECT_EQ(result, E_MBN_INVALID_PIN_LENGTH);

    const auto checkWithState = [&](uint32_t state, const Exchange& row) {
        server->Answer(row.id, row.answer, row.error);
        server->Answer(200, Words(state));
        EXPECT_EQ(row.call(), row.shown);
        EXPECT_EQ(Requests(), (Sent{{row.id, row.request}, {200, {}}}));
    };
    const auto enter = START(pin->Enter(T("1234"), id));
    const Bytes entered = Payload(1, "1234");
    checkWithState(5, {enter, 201, entered, Words(3, 10), "1 Enter 0 0 0 3"});
    checkWithState(
        5, {START(pin->Enable(T("1234"), id)), 204, entered, Words(2, 10), "1 Enable 81700002 0 0 2", 0xF010});
    checkWithState(5, {START(pin->Change(T("1234"), T("5678"), id)), 202, Payload("1234", "5678"), Words(3, 10),
                       "1 Change 0 0 0 3"});
    checkWithState(11, {START(network->Enter(T("12345678"), id)), 201, Payload(4, "12345678"), Words(4, 0),
                        "1 Enter 81700005 1 3 4", 36});
    checkWithState(7, {START(pin->Unblock(T("1"), T("4321"), id)), 201, Payload(2, "1", "4321"), Words(0, 9),
                       "1 Unblock 81700002 2 2 9", 0xF00C});
    checkWithState(6, {enter, 201, entered, Words(2, 10), "1 Enter 81700005 1 2 2", 0xF010});
    checkWithState(10, {enter, 201, entered, Words(1, 10), "1 Enter 81700002 1 2 2"});
    checkWithState(1, {enter, 201, entered, Words(1, 10), "1 Enter 81700006 1 2 2", 0xF00A});
    Check({
        {enter, 201, entered, Words(1, 10), "1 Enter 81700002 1 2 2", TRV_AT_ERROR},
        {enter, 201, entered, {}, "1 Enter 81700002 1 2 2"},
        {START(pin->Disable(T("1234"), id)),
         205,
         entered,
         {},
         "1 Disable 81700011 1 2 2",
         TRV_MODULE_NOT_AVAILABLE},
    });
    journal.UnsubscribeAll();
    EXPECT_THAT(journal.Lines(), IsEmpty());
}

// Each row is one module error as the ready state, the usual result mapping and a PIN's completion take it; a
// verdict on the code makes the PIN object read the SIM's state back.
TEST_F(Methods, ASimErrorMeansTheSameToEveryObject) {
    struct Case {
        ErrorCode error;
        const char* ready;
        MbnResult result;
        bool verdict;
    };
    IMbnInterface* device = IMbnInterfaceGetInstance();
    const auto pin = NewPin(MBN_LOCK_PIN1);
    journal.Subscribe({MBN_EVENT_TYPE_PIN_EVENTS});
    for (const auto& [error, ready, result, verdict] : {
             Case{CmeError(0), "0", E_MBN_FAILURE, false},
             {CmeError(5), "0", E_MBN_PIN_REQUIRED, false},
             {CmeError(10), "2", E_MBN_SIM_NOT_INSERTED, true},
             {CmeError(11), "0", E_MBN_PIN_REQUIRED, true},
             {CmeError(12), "0", E_MBN_PIN_REQUIRED, true},
             {CmeError(13), "3", E_MBN_SIM_FAILURE, true},
             {CmeError(14), "4", E_MBN_FAILURE, false},
             {CmeError(15), "3", E_MBN_FAILURE, false},
             {CmeError(16), "0", E_MBN_INCORRECT_PASSWORD, true},
             {CmeError(17), "0", E_MBN_PIN_REQUIRED, true},
             {CmeError(18), "0", E_MBN_PIN_REQUIRED, true},
             {CmeError(19), "0", E_MBN_FAILURE, false},
             {CmeError(21), "0", E_MBN_INVALID_INDEX, false},
             {CmeError(40), "0", E_MBN_PIN_REQUIRED, false},
             {CmeError(47), "0", E_MBN_PIN_REQUIRED, false},
             {CmeError(100), "0", E_MBN_FAILURE, true},
             {CmsError(10), "0", E_MBN_FAILURE, false},
             {CmsError(330), "0", E_MBN_SMSC_ADDRESS_UNKNOWN, false},
         }) {
        server->Fail(200, error);
        EXPECT_EQ(out(device->GetReadyState(out[0])), ready) << error;
        server->Fail(7, error);
        EXPECT_EQ(out(IMbnInterfaceGetInstanceEx_3()->GetHardwareVersion(out[0])), Failure(result)) << error;
        Requests();

        server->Answer(201, Words(1, 10), error);
        if (verdict)
            server->Answer(200, Words(6));
        const std::string completion = journal.Completion(pin->Enter(T("1234"), id));
        EXPECT_EQ(Requests().size(), verdict ? 2u : 1u) << error;
        EXPECT_TRUE(verdict || completion.starts_with("1 Enter 81700002 ")) << error << " " << completion;
    }
    journal.UnsubscribeAll();
}

TEST_F(Methods, ThePinStateCompletesExactlyOnce) {
    const auto manager = Own(IMbnPinManagerGetNew());
    journal.Subscribe({MBN_EVENT_TYPE_PIN_MANAGER_EVENTS});
    const std::string prefix = "2 PinState ", unknown = " 4294967295";
    for (const auto& [state, shown] :
         std::initializer_list<std::pair<uint32_t, std::string>>{{5, "0 0 0 30"},
                                                                 {6, "0 1 2 30"},
                                                                 {7, "0 2 2 31"},
                                                                 {11, "0 1 3 34"},
                                                                 {14, "0 1 6 37"},
                                                                 {10, "0 1 7" + unknown},
                                                                 {1, "81700006 0 0" + unknown},
                                                                 {16, "81700001 0 0" + unknown},
                                                                 {99, "81700002 0 0" + unknown}}) {
        server->Answer(200, Words(state));
        server->Answer(207, Words(30, 31, 32, 33, 34, 35, 36, 37, 38));
        EXPECT_EQ(journal.Completion(manager->GetPinState(id)), prefix + shown) << state;
    }
    server->Answer(200, Words(6));
    server->Answer(207, Words(30));
    EXPECT_EQ(journal.Completion(manager->GetPinState(id)), prefix + "0 1 2" + unknown);
    Requests();
    Check({
        {START(manager->GetPinState(id)), 200, {}, Words(5), prefix + "81700014 0 0" + unknown, TRV_AT_ERROR},
        {START(manager->GetPinState(id)), 200, {}, {}, prefix + "81700002 0 0" + unknown},
    });
    journal.UnsubscribeAll();
    EXPECT_THAT(journal.Lines(), IsEmpty());
}

TEST_F(Methods, OfTheRadioAndTheNetwork) {
    const auto radio = Own(IMbnRadioGetNewEx_1());
    const auto network = Own(IMbnRegistrationGetNewEx_1());
    const auto reporting = Own(IMbnSignalReportingGetNew());
    const auto frequency = Own(IMbnFrequencyGetNew());
    FrequencyBand first{1, 7}, last{32, 0};
    FrequencyBand* const bands[] = {&first, nullptr, &last};
    const int32_t bandCount = 3;
    CheckWithFaults({
        {CALL(radio->get_SoftwareRadioState(out[0])), 14, {}, Words(1), "4"},
        {CALL(radio->GetAutomaticRadioState(out[0])), 700, {}, Words(0), kFailed},
        {CALL(radio->GetSleepRadioState(out[0])), 704, {}, Words(4), "1"},
        {CALL(radio->get_HardwareRadioState(out[0])), 17, {}, Words(0), "4"},
        {CALL(radio->GetKeepRadioStateDuringSleep(out[0])), 709, {}, Words(1), "1"},
        {CALL(radio->GetKeepRadioStateDuringShutdown(out[0])), 711, {}, Words(2), "0"},
        {CALL(radio->SetKeepRadioStateDuringSleep(1)), 710, Words(1)},
        {CALL(radio->SetKeepRadioStateDuringShutdown(0)), 712, Words(0)},
        {CALL(network->GetRegisterState(out[0])), 100, {}, Words(5), "4"},
        {CALL(network->GetRegisterState(out[0])), 100, {}, Words(7), kFailed},
        {CALL(network->GetCurrentDataClass(out[0])), 100, {}, Words(1, 35), "2147483648"},
        {CALL(network->GetProviderID(out[0])), 100, {}, Payload(1, 34, "Op", "24001"), "'24001'"},
        {CALL(network->GetProviderName(out[0])), 23, {}, Payload(u"Öp"), "'Öp'"},
        {CALL(network->GetRegisterMode(out[0])), 13, {}, Words(1), "2"},
        {CALL(network->GetManualRegisterModeAllowed(out[0])), 18, {}, Words(2), kFailed},
        {CALL(network->GetCurrentBand(out[0], out[1])), 20, {}, Words(10, 21), "1024 21"},
        {CALL(network->GetCurrentBand(out[0], out[1])), 20, {}, Words(11, 21), kFailed},
        {CALL(network->GetPSRegisterState(out[0])), 113, {}, Words(1, 2), "2"},
        {CALL(network->GetCSRegisterState(out[0])), 113, {}, Words(1, 2, 3), "6"},
        {CALL(network->GetCurrentCellInformation(out[0], out[1], out[2], out[3], out[4])),
         114,
         {},
         Payload(18, "c", "240", "01", "l"),
         "'c' '240' '01' 'l' 2"},
        {CALL(Own(IMbnSignalGetNew())->GetSignalStrength(out[0])), 12, {}, Payload("5,3,1"), "3"},
        {CALL(reporting->GetSignalStrengthReporting(out[0], out[1])), 30, {}, Words(60, 2), "60 2"},
        {CALL(reporting->SetSignalStrengthReporting(60, 2)), 29, Words(60, 2)},
        {CALL(frequency->SetFrequencyBands(bands, &bandCount)), 771, Words(2, 1, 1, 32, 0)},
    });
    CheckList(
        770, Words(1, 1, 8, 2, 32, 1),
        [&] { return ShowList(*frequency, &IMbnFrequency::GetFrequencyBands, 2); }, "3: 1 1; 8 0");

    EXPECT_EQ(radio->SetSoftwareRadioState(4, id), E_MBN_FAILURE);
    journal.Subscribe({MBN_EVENT_TYPE_RADIO_EVENTS, MBN_EVENT_TYPE_REGISTRATION_EVENTS});
    for (const MbnResult result :
         {radio->SetSleepRadioState(0, id), network->SetRegisterMode(2, T("1"), 0x40, id),
          network->SetRegisterMode(2, nullptr, 1, id), network->SetRegisterMode(3, T("1"), 1, id)})
        EXPECT_EQ(result, E_MBN_FAILURE);
    Check({
        {START(radio->SetSoftwareRadioState(1, id)),
         15,
         Words(4),
         {},
         "4 SetSoftwareRadioState 81700005",
         0xF00B},
        {START(radio->SetAutomaticRadioState(2, id)), 701, Words(5), {}, "4 SetAutoRadioState 81700002", 14},
        {START(radio->SetSleepRadioState(4, id)), 705, Words(1), {}, "4 SetSleepRadioState 0"},
        {START(network->SetRegisterMode(1, nullptr, 0, id)), 16, Words(0), {}, "5 SetRegisterMode 0"},
    });
    journal.Subscribe({MBN_EVENT_TYPE_REGISTRATION_EVENTS_EX_1});
    Check({{START(network->SetRegisterMode(2, T("24001"), 0x9, id)),
            16,
            Words(1, 24001, 2),
            {},
            "17 SetRegisterMode 0"}});
}

TEST_F(Methods, OfTheConnection) {
    const auto connection = Own(IMbnConnectionGetNewEx_2());
    const auto statistics = Own(IMbnNetworkStatisticsGetNew());
    CheckWithFaults({
        {CALL(connection->GetConnectionState(out[0])), 104, {}, Words(2), "3"},
        {CALL(connection->GetConnectionState(out[0])), 104, {}, Words(7), "0"},
        {CALL(connection->GetStatistics(nullptr, out[0], out[1])),
         105,
         {},
         Wide({1, 1ull << 32, 3}),
         "4294967296 3"},
        {CALL(connection->GetAutoConnectionState(out[0])), 702, {}, Words(2), "1"},
        {CALL(connection->GetAllowAutoconnectAfterSleepState(out[0])), 707, {}, Words(0), "0"},
        {CALL(connection->SetAllowAutoconnectAfterSleepState(1)), 708, Words(1)},
        {CALL(connection->GetIpAddress(out[0])), 106, {}, Payload("10.0.0.9"), "'10.0.0.9'"},
        {CALL(connection->GetDnsServers(out[0], out[1])), 109, {}, Payload("1.1", "2.2"), "'1.1' '2.2'"},
        {CALL(connection->GetDisconnectCause(out[0])), 112, {}, Words(33), "33"},
        {CALL(statistics->GetAccumulativeStatistics(out[0])), 107, {}, Wide({1, 2, 3}), "1 2 3"},
    });
    EXPECT_EQ(connection->SetAllowAutoconnectAfterSleepState(2), E_MBN_FAILURE);
    EXPECT_EQ(connection->Connect(id), E_MBN_FAILURE);
    journal.Subscribe({MBN_EVENT_TYPE_CONNECTION_EVENTS});
    Check({
        {START(connection->Connect(id)), 101, {}, {}, "3 Connect 81700000", 31},
        {START(connection->SetAutoConnectionState(5, id)), 703, Words(0), {}, "3 SetAutoConnectionState 0"},
    });
    EXPECT_EQ(statistics->ResetAccumulativeStatistics(), MBN_OK);
    EXPECT_EQ(server->TakeRequest().CmdId, 108u);
}

TEST_F(Methods, OfTheProfiles) {
    const auto manager = Own(IMbnConnectionProfileManagerGetNew());
    const auto entry = [](int32_t id) {
        return Payload(id, 1, u"N", u"u", u"p", u"d1", u"d2", "apn", "0", u"ip4");
    };
    const Bytes entries = Payload(entry(5), Bytes(2), entry(6), Bytes(2), entry(7), Bytes(2));
    const std::string texts = " 1 'N' 'u' 'p' 'apn' '0' 'd1' 'd2' 'ip4'";
    const auto create = CALL(manager->CreateConnectionProfile(1, T("N"), T("u"), T("p"), T("apn"), T("0"),
                                                              out[0], T("d1"), T("d2"), T("ip4")));
    CheckWithFaults({
        {CALL(manager->GetCurrentConnectionProfile(out[0])),
         500,
         {},
         Payload(4, u"N", u"u", u"p", u"apn", u"d1", u"d2", u"ip4"),
         "4 2 'N' 'u' 'p' 'apn' '' 'd1' 'd2' 'ip4'"},
        {create, 502, entry(-1), Words(8), "8"},
    });
    Check({
        {create, 502, entry(-1), Words(-1), kFailed},
        {CALL(manager->GetCurrentConnectionProfile(out[0])), 500, {}, Words(-1), Failure(E_MBN_NO_PROFILE)},
        {CALL(manager->GetConnectionProfile(7, out[0])), 501, {}, Payload(3, entries), "7" + texts},
        {CALL(manager->GetConnectionProfile(8, out[0])),
         501,
         {},
         Payload(3, entries),
         Failure(E_MBN_NO_PROFILE)},
    });
    CheckList(
        501, entries,
        [&] { return ShowList(*manager, &IMbnConnectionProfileManager::GetConnectionProfiles, 2); },
        "3: 5" + texts + "; 6" + texts);

    IMbnConnectionProfile* profile = nullptr;
    ASSERT_EQ(manager->GetConnectionProfile(0, &profile), MBN_OK);
    EXPECT_EQ(profile->Delete(), E_MBN_NO_PROFILE);
    EXPECT_EQ(Show(profile), "0 2 'Generic System Profile' '' '' '' '' '' '' ''");

    server->Answer(501, Payload(3, entries));
    ASSERT_EQ(manager->GetConnectionProfile(6, &profile), MBN_OK);
    Requests();
    const auto update = [&] {
        const MbnResult result =
            profile->Update(3, T("M"), nullptr, nullptr, T("a"), nullptr, nullptr, nullptr, T("new"));
        profile->GetName(out[0]);
        profile->GetStaticIp(out[1]);
        return Join(Failure(result), out(MBN_OK));
    };
    const Bytes updated = Payload(6, 3, u"M", u"", u"", u"", u"", "a", "", u"new");
    Check({
        {update, 502, updated, {}, kFailed + " 'N' 'ip4'", TRV_INVALID_PARAMETER},
        {update, 502, updated, Words(0), "error 0 'M' 'new'"},
        {CALL(profile->SetAsCurrent()), 504, Words(6)},
        {CALL(profile->Delete()), 503, Words(6), {}, kFailed, TRV_INVALID_PARAMETER},
        {CALL(profile->Delete()), 503, Words(6)},
    });
}

TEST_F(Methods, OfTheShortMessages) {
    const auto sms = Own(IMbnSmsGetNew());
    const auto filter = Own(IMbnSmsFilterGetNew());
    const uint32_t on = 1, bad = 2;
    MbnChar address[] = T("+46"), data[] = T("wake"), tooLong[] = T("1234567890123456");
    const SmsFilterEntry entry{10, address, data}, badIndex{11, address, data}, badAddress{1, tooLong, data};
    CheckWithFaults({
        {CALL(sms->GetSmsConfiguration(out[0])), 412, {}, Words(1, 2, 3, 4), "''"},
        {CALL(sms->SetSmsIndications(&on)), 415, Words(1)},
        {CALL(sms->GetSMSStorageStatus(out[0])), 416, {}, Words(1, 2, 3, 4, 5, 6), "1 0 3 4 5 6"},
        {CALL(filter->AddFilter(&entry)), 423, Payload(10, "+46", "wake")},
        {CALL(filter->DeleteFilter(1)), 424, Words(1)},
        {CALL(filter->DeleteAllFilters()), 425},
    });
    CheckList(
        426, Payload(1, "a", "b", 2, "", "c", 3, "d", ""),
        [&] { return ShowList(*filter, &IMbnSmsFilter::ListAllFilters); }, "3: 1 'a' 'b'; 2 '' 'c'; 3 'd' ''");
    server->Answer(416, Words(1, 0, 3, 3, 0, 9));
    server->Answer(422, Words(2, 7));
    EXPECT_EQ(out(sms->GetSmsStatus(out[0])), "3 7");
    Requests();

    EXPECT_EQ(sms->SmsRead({}, id), E_MBN_FAILURE);
    journal.Subscribe({MBN_EVENT_TYPE_SMS_EVENTS});
    const SmsSelection all{MBN_SMS_ALL, 9}, one{MBN_SMS_BY_INDEX, 9}, read{MBN_SMS_READ, 9},
        unread{MBN_SMS_UNREAD};
    EXPECT_EQ(sms->SetSmsIndications(&bad), 50);
    for (const MbnResult result :
         {sms->SmsSendPdu(T("00"), 255, id), sms->SmsDelete(&unread, id), sms->SmsRead({6}, id),
          filter->AddFilter(&badIndex), filter->AddFilter(&badAddress), filter->DeleteFilter(0)})
        EXPECT_EQ(result, E_INVALIDARG);

    const Bytes record = Payload(9, 1, 2, "AABB");
    Check({
        {START(sms->SmsSendPdu(T("0011"), 1, id)), 409, Payload(1, "0011"), {}, "9 SmsSend 81700007", 0xE14A},
        {START(sms->SmsRead(unread, id)), 401, Words(0), Payload(2, record, 10, 0, 1, "CC"),
         "9 SmsRead 0 2: 9 1 'AABB'; 10 0 'CC'"},
        {START(sms->SmsRead(all, id)), 401, Words(4), Words(0), "9 SmsRead 0 0"},
        {START(sms->SmsRead(read, id)), 401, Words(1), Payload(2, record), "9 SmsRead 81700002 0"},
        {START(sms->SmsRead(one, id)), 403, Words(9), record, "9 SmsRead 0 1: 9 1 'AABB'"},
        {START(sms->SmsRead(one, id)), 403, Words(9), {}, "9 SmsRead 81700014 1", TRV_AT_ERROR},
        {START(sms->SmsDelete(&all, id)), 405, Words(4, 0), {}, "9 SmsDelete 0"},
        {START(sms->SmsDelete(&one, id)), 405, Words(0, 9), {}, "9 SmsDelete 0"},
        {START(sms->SmsDelete(&read, id)), 405, Words(1, 0), {}, "9 SmsDelete 0"},
    });

    const auto configuration = Own(IMbnSmsConfigurationGetNew());
    EXPECT_EQ(configuration->GetServiceCenterAddress(nullptr), E_MBN_FAILURE);
    configuration->SetServiceCenterAddress(T("+4670"));
    journal.Subscribe({MBN_EVENT_TYPE_SMS_EVENTS_EX_1});
    server->Answer(412, Payload(1, 2, 3, 4, "+1"));
    server->Answer(413);
    EXPECT_EQ(journal.Completion(sms->SetSmsConfiguration(configuration.get(), id)),
              "18 SetSmsConfiguration 0");
    EXPECT_EQ(Requests(), (Sent{{412, {}}, {413, Payload(1, 2, 3, 4, "+4670")}}));
}

TEST_F(Methods, DeletingSentOrUnsentMessagesSparesTheOthers) {
    journal.Subscribe({MBN_EVENT_TYPE_SMS_EVENTS});
    const SmsSelection sent{MBN_SMS_SENT}, unsent{MBN_SMS_UNSENT};
    const auto sms = Own(IMbnSmsGetNew());
    server->Answer(401, Payload(3, 0x80000001, 3, 1, "AA", 5, 1, 1, "BB", 0x40000002, 3, 1, "CC"));
    server->Answer(405);
    server->Fail(405, TRV_AT_ERROR);
    EXPECT_EQ(journal.Completion(sms->SmsDelete(&sent, id)), "9 SmsDelete 81700014");
    EXPECT_EQ(Requests(), (Sent{{401, Words(3)}, {405, Words(0, 0x80000001)}, {405, Words(0, 0x40000002)}}));

    // A full listing may not be all; and the work is done even when nobody waits for it.
    Bytes full = Words(100);
    for (int i = 0; i < 100; ++i) {
        full = Payload(full, i, 2, 1, "AA");
        server->Answer(405);
    }
    ASSERT_EQ(Own(IMbnSmsGetNew())->SmsDelete(&unsent, id), MBN_OK);
    const CommandPacket listing = server->TakeRequest();
    server->Answer(401, Words(0));
    server->Send(listing.Response(0, full));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(server->TakeRequest().payload, Words(0, i));
    EXPECT_EQ(server->TakeRequest().payload, Words(2));
    EXPECT_THAT(journal.Lines(), IsEmpty());
}

TEST_F(Methods, OfTheMessageRelay) {
    const auto relay = Own(IMbnMessageRelayGetNew());
    const auto read = [&](uint32_t addressLength, uint32_t dataLength) {
        return [=, &relay]() mutable {
            std::vector<MbnChar> address(addressLength, 'x');
            std::vector<char> data(dataLength, 'x');
            const MbnResult result =
                relay->SyncReadMessage(2, &addressLength, address.data(), &dataLength, data.data(), 40000);
            return Join(Failure(result), addressLength, dataLength, MbnAllocString(address.data(), 3),
                        std::string{data.begin(), data.end()});
        };
    };
    const Bytes message = Payload(2, "123", "hello"), sent = Payload("123", "hel");
    EXPECT_EQ(relay->DeleteMessage(1, id), E_MBN_FAILURE);
    journal.Subscribe({MBN_EVENT_TYPE_MESSAGE_RELAY_EVENTS});
    EXPECT_EQ(relay->SendMessageW(9, T("123"), 1, "x", id), E_INVALIDARG);
    Check({
        {read(4, 6), 451, Words(2), message, std::string{"error 0 3 5 '123' hello"} + '\0'},
        {read(3, 6), 451, Words(2), message, kFailed + " 3 5 'xxx' xxxxxx"},
        {read(4, 5), 451, Words(2), message, kFailed + " 3 5 'xxx' xxxxx"},
        {read(4, 1), 451, Words(2), Payload(2, "", "a"), kFailed + " 0 0 'xxx' x"},
        {START(relay->ShowAvailableMessages(id)), 450, {}, Words(2, 2, 5), "10 ShowAvailableMessages 0 2 2 5"},
        {START(relay->ShowAvailableMessages(id)), 450, {}, Words(9, 2), "10 ShowAvailableMessages 81700002 0"},
        {START(relay->ReadMessage(2, id)), 451, Words(2), message, "10 ReadMessage 0 2 '123' hello"},
        {START(relay->ReadMessage(2, id)), 451, Words(2), {}, "10 ReadMessage 81700014 4294967295 '' null", 14},
        {START(relay->SendMessageW(3, T("123"), 3, "hello", id)), 452, sent, {}, "10 SendMessage 0"},
        {START(relay->SendTestMessage(3, T("123"), 3, "hello", id)), 453, sent, {}, "10 SendTestMessage 0"},
        {START(relay->DeleteMessage(2, id)), 454, Words(2), {}, "10 DeleteMessage 0"},
    });
}

TEST_F(Methods, OfTheGpsReceiver) {
    const auto gps = Own(IMbnGpsGetNewEx_1());
    const auto sensing = Own(IMbnGpsAutoSensingGetNew());
    const auto assistance = Own(IMbnAssistedGpsDataGetNew());
    const GpsAutoSensingConfig config{1, 2, 30};
    const Bytes supl = Payload(1, 0, "slp", "u", "", "apn", "1");
    const Bytes position = Payload(Wide({std::bit_cast<uint64_t>(57.7)}), Bytes{'N'},
                                   Wide({std::bit_cast<uint64_t>(11.97)}), Bytes{'E'}, -3, 20, 30);
    CheckWithFaults({
        {CALL(gps->GetGpsStatus(out[0])), 301, {}, Words(7, 99, 2, 3, 100), "4294967295 99 2 4294967295 100"},
        {CALL(gps->GetComPort(out[0])), 300, {}, Words(6), "6"},
        {CALL(gps->GetSuplConfig(out[0], out[1], out[2], out[3], out[4], out[5])),
         304,
         {},
         supl,
         "1 0 'slp' 'u' '' 'apn' '1'"},
        {CALL(gps->SetSuplConfig({1, 0}, T("slp"), T("u"), nullptr, T("apn"), T("1"))), 303, supl},
        {CALL(gps->SendSuplNotificationResponse(7, 1)), 306, Words(7, 1)},
        {CALL(gps->SendGpsCertificateUnknownResponse(8, 0)), 750, Words(8, 0)},
        {CALL(gps->GetSupportedGpsTypes(out[0])), 305, {}, Words(1, 0, 2), "1 0 0"},
        {CALL(gps->GetSupportedGpsTypesEx_1(out[0])), 305, {}, Words(0, 1, 1, 0, 1), "0 1 1 0 1"},
        {CALL(gps->GetPosition(out[0])), 307, {}, position, "57.70N 11.97E -3 20 30"},
        {CALL(sensing->SetGpsAutoSensingConfig(&config)), 308, Words(1, 2, 30)},
        {CALL(sensing->GetGpsAutoSensingConfig(out[0])), 309, {}, Words(1, 5, 30), "1 -1 30"},
        {CALL(assistance->EnableAssistedGpsDataEvent()), 310},
        {CALL(assistance->DisableAssistedGpsDataEvent()), 311},
        {CALL(assistance->GetAssistedGpsDataEventState(out[0])), 312, {}, Words(1), "1"},
        {CALL(assistance->AllowAssistedGpsDataDownload(1)), 313, Words(1)},
    });
    EXPECT_EQ(gps->SetMode(1, 1, id), E_MBN_FAILURE);
    journal.Subscribe({MBN_EVENT_TYPE_GPS_EVENTS});
    EXPECT_EQ(gps->SetMode(1, 0, id), E_MBN_FAILURE);
    EXPECT_EQ(gps->SetMode(1, 61, id), E_MBN_FAILURE);
    Check({{START(gps->SetMode(5, 60, id)), 302, Words(-1, 60), {}, "7 SetMode 32", TRV_NOT_SUPPORTED}});
}

struct Channel : Methods {
    static Request Piece(uint32_t buffer, size_t size, uint8_t value) {
        return {790, Payload(buffer, size, Bytes(size, value), 0)};
    }
    void Accept(std::initializer_list<uint32_t> requests) {
        for (const uint32_t request : requests)
            server->Answer(request, Words(7));
    }
    static MbnResult Send(size_t size, uint8_t value) {
        return Own(IMbnTransparentChannelGetNew())
            ->TransparentChannelSend(Bytes(size, value).data(), static_cast<int32_t>(size), nullptr);
    }
    static Sent Whole(uint8_t value) {
        return {Piece(-1, 2048, value), Piece(7, 1, value), {803, Words(7)}, {791, Words(7)}};
    }
    static Sent Then(Sent first, const Sent& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }
};

TEST_F(Channel, SendsSmallBlocksWholeAndLargeOnesInPieces) {
    Check({{CALL(Send(2048, 1)), 802, Payload(2048, Bytes(2048, 1))}});

    journal.Subscribe({MBN_EVENT_TYPE_TRANSPARENT_CHANNEL_EVENTS});
    Accept({790, 790, 791});
    server->Fail(803, TRV_AT_ERROR);
    const auto channel = Own(IMbnTransparentChannelGetNew());
    EXPECT_EQ(journal.Completion(channel->TransparentChannelSendAsync(Bytes(2049, 1).data(), 2049, id)),
              "16 TransparentChannelSend 81700014");
    EXPECT_EQ(Requests(), Whole(1));
}

TEST_F(Channel, AFailedUploadLeavesNothingInFrontOfTheNext) {
    Accept({790, 791});
    server->Fail(790, TRV_INTERNAL_ERROR);
    EXPECT_EQ(Send(5000, 1), E_MBN_FAILURE);
    EXPECT_EQ(Requests(), (Sent{Piece(-1, 2048, 1), Piece(7, 2048, 1), {791, Words(7)}}));

    // Without the buffer's id, the clearing has to wait for the next send.
    server->Fail(790, TRV_TIMEOUT);
    EXPECT_EQ(Send(5000, 2), E_MBN_TIMEOUT);
    Accept({790, 791, 790, 790, 803, 791});
    EXPECT_EQ(Send(2049, 3), MBN_OK);
    EXPECT_EQ(Requests(), Then({Piece(-1, 2048, 2), Piece(-1, 1, 3), {791, Words(7)}}, Whole(3)));
}

TEST_F(Channel, TwoThreadsDoNotMixTheirPieces) {
    auto first = std::async(std::launch::async, Send, 2049, 1);
    const CommandPacket held = server->TakeRequest();
    auto second = std::async(std::launch::async, Send, 2049, 2);
    Accept({790, 803, 791, 790, 790, 803, 791});
    server->Send(held.Response(0, Words(7)));
    EXPECT_EQ(first.get(), MBN_OK);
    EXPECT_EQ(second.get(), MBN_OK);
    EXPECT_EQ(Then({{held.CmdId, held.payload}}, Requests()), Then(Whole(1), Whole(2)));
}

}  // namespace
}  // namespace trv::test
