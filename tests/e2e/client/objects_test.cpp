// The objects of the client library against the real service and the simulated modem: what each sends has
// to be what the service reads, and what it reads has to be what the service sends.

#include "sim/gps.h"
#include "tests/SDK/support/journal.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

struct Objects : ServiceTest {
    Objects() {
        StartWithModem();
        EXPECT_TRUE(AwaitClientLibrary());
    }
    Outputs out;
};

TEST_F(Objects, ReadWhatTheServiceKnows) {
    IMbnInterfaceEx_3* device = IMbnInterfaceGetInstanceEx_3();
    IMbnSubscriberInformationEx_1* subscriber = nullptr;
    ASSERT_EQ(device->GetSubscriberInformationEx_1(&subscriber), MBN_OK);
    const auto radio = Own(IMbnRadioGetNewEx_1());
    const auto registration = Own(IMbnRegistrationGetNewEx_1());
    const auto connection = Own(IMbnConnectionGetNewEx_2());
    const auto information = Own(IMbnDeviceInformationGetNew());
    const auto diagnosis = Own(IMbnDiagnosisGetNew());
    const auto statistics = Own(IMbnNetworkStatisticsGetNew());
    const auto sms = Own(IMbnSmsGetNew());
    const auto pins = Own(IMbnPinManagerGetNewEx_1());
    IMbnSmsConfiguration* configuration = nullptr;
    ASSERT_EQ(sms->GetSmsConfiguration(&configuration), MBN_OK);
    const auto ownedConfiguration = Own(configuration);

    struct Case {
        const char* call;
        std::function<MbnResult()> make;
        std::string expected;
    };
    const Case cases[] = {
        {"GetReadyState", [&] { return device->GetReadyState(out[0]); }, "1"},
        {"GetHardwareVersion", [&] { return device->GetHardwareVersion(out[0]); }, "'VM 131 18/1 R1C'"},
        {"GetSubscriberId", [&] { return subscriber->GetSubscriberId(out[0]); }, "'001010123456789'"},
        {"GetOwnNumber", [&] { return subscriber->GetOwnNumber(out[0]); }, "'+15550100'"},
        {"GetMCC", [&] { return subscriber->GetMCC(out[0]); }, "'001'"},
        {"get_SoftwareRadioState", [&] { return radio->get_SoftwareRadioState(out[0]); }, "4"},
        {"GetRegisterState", [&] { return registration->GetRegisterState(out[0]); }, "3"},
        {"GetProviderID", [&] { return registration->GetProviderID(out[0]); }, "'00101'"},
        {"GetConnectionState", [&] { return connection->GetConnectionState(out[0]); }, "4"},
        {"GetIpAddress", [&] { return connection->GetIpAddress(out[0]); }, "'0.0.0.0'"},
        {"GetFirmwareProduct", [&] { return information->GetFirmwareProduct(out[0]); }, "'FW 901 7640/1'"},
        {"GetModuleState", [&] { return diagnosis->GetModuleState(out[0]); }, "2 0"},
        {"GetAccumulativeStatistics", [&] { return statistics->GetAccumulativeStatistics(out[0]); }, "0 0 0"},
        {"GetSMSStorageStatus", [&] { return sms->GetSMSStorageStatus(out[0]); }, "0 0 0 255 0 20"},
        {"GetServiceCenterAddress", [&] { return configuration->GetServiceCenterAddress(out[0]); },
         "'+15550199'"},
        {"GetPinInformation", [&] { return pins->GetPinInformation(out[0], out[1]); }, "3 10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(out(c.make()), c.expected) << c.call;
}

TEST_F(Objects, ChangeSettingsThatTheServiceThenReports) {
    const auto reporting = Own(IMbnSignalReportingGetNew());
    EXPECT_EQ(reporting->SetSignalStrengthReporting(30, 2), MBN_OK);
    EXPECT_EQ(out(reporting->GetSignalStrengthReporting(out[0], out[1])), "30 2");

    const auto wake = Own(IMbnWakeGetNew());
    EXPECT_EQ(wake->SetWakeConfiguration({1, 2}), MBN_OK);
    EXPECT_EQ(out(wake->GetWakeConfiguration(out[0])), "1 2");

    const auto filters = Own(IMbnSmsFilterGetNew());
    MbnString address = MbnAllocString(u"+4670", 5), text = MbnAllocString(u"Ära", 3);
    const SmsFilterEntry filter{3, address, text};
    EXPECT_EQ(filters->AddFilter(&filter), MBN_OK);
    MbnFreeString(address);
    MbnFreeString(text);
    EXPECT_EQ(ShowList(*filters, &IMbnSmsFilter::ListAllFilters), "1: 3 '+4670' 'Ära'");
    EXPECT_EQ(filters->DeleteFilter(3), MBN_OK);
    EXPECT_EQ(ShowList(*filters, &IMbnSmsFilter::ListAllFilters), "0");

    const auto profiles = Own(IMbnConnectionProfileManagerGetNew());
    int32_t id = 0;
    EXPECT_EQ(profiles->CreateConnectionProfile(0, u"Mine", u"me", u"secret", u"apn.example", u"", &id, u"",
                                                u"", u"10.1.2.3"),
              MBN_OK);
    IMbnConnectionProfile* profile = nullptr;
    ASSERT_EQ(profiles->GetConnectionProfile(id, &profile), MBN_OK);
    EXPECT_EQ(out(profile->GetApn(out[0])), "'apn.example'");
    EXPECT_EQ(out(profile->GetStaticIp(out[0])), "'10.1.2.3'");
    EXPECT_EQ(profile->Delete(), MBN_OK);
    EXPECT_EQ(profiles->GetConnectionProfile(id, &profile), E_MBN_NO_PROFILE);
}

TEST_F(Objects, ChooseTheBands) {
    const auto frequency = Own(IMbnFrequencyGetNew());
    const auto bands = [&] {
        return ShowList<IMbnFrequency>(*frequency, &IMbnFrequency::GetFrequencyBands, 20);
    };
    EXPECT_EQ(bands(), "8: 1 1; 2 1; 5 1; 8 1; 32 1; 33 1; 35 1; 36 1");
    FrequencyBand wcdma{1, 1}, gsm{33, 1};
    FrequencyBand* const chosen[] = {&wcdma, nullptr, &gsm};
    const int32_t count = 3;
    EXPECT_EQ(frequency->SetFrequencyBands(chosen, &count), MBN_OK);
    EXPECT_EQ(bands(), "8: 1 1; 2 0; 5 0; 8 0; 32 0; 33 1; 35 0; 36 0");
}

TEST_F(Objects, ScanAndSwitchTheRadioThroughTheirCallbacks) {
    Journal journal;
    journal.Subscribe({MBN_EVENT_TYPE_INTERFACE_EVENTS, MBN_EVENT_TYPE_RADIO_EVENTS});
    IMbnInterface* device = IMbnInterfaceGetInstance();
    EXPECT_EQ(journal.Completion(device->ScanNetwork(&journal.requestId)), "0 ScanNetwork 0");
    uint32_t age = 0, count = 0;
    ASSERT_EQ(device->GetVisibleProviders(&age, nullptr, &count), MBN_OK);
    std::vector<ProviderRecord> providers(count);
    ASSERT_EQ(device->GetVisibleProviders(&age, providers.data(), &count), MBN_OK);
    std::string shown;
    for (const ProviderRecord& provider : providers)
        shown += Show(provider) + "; ";
    EXPECT_EQ(shown, "'00101' 1 'Test Network' 28; '00102' 8 'Other Network' 28; ");

    const auto radio = Own(IMbnRadioGetNew());
    EXPECT_EQ(journal.Completion(radio->SetSoftwareRadioState(MBN_RADIO_STATE_OFF, &journal.requestId)),
              "4 SetSoftwareRadioState 0");
    EXPECT_EQ(out(radio->get_SoftwareRadioState(out[0])), "1");
    EXPECT_EQ(journal.Completion(radio->SetSoftwareRadioState(MBN_RADIO_STATE_ON, &journal.requestId)),
              "4 SetSoftwareRadioState 0");
    EXPECT_EQ(out(radio->get_SoftwareRadioState(out[0])), "4");
}

TEST_F(Objects, RelayAMessageAndReadItBack) {
    Journal journal;
    journal.Subscribe({MBN_EVENT_TYPE_MESSAGE_RELAY_EVENTS});
    const auto relay = Own(IMbnMessageRelayGetNew());
    modem.Report("*E2CRMI: 0");
    EXPECT_EQ(journal.Completion(relay->SendTestMessage(2, u"45", 4, "a, b", &journal.requestId)),
              "10 SendTestMessage 0");
    EXPECT_EQ(journal.Take("10 NewMessageReceived"), "10 NewMessageReceived 1");

    MbnChar address[3];
    char data[5];
    uint32_t addressLength = std::size(address), dataLength = std::size(data) - 1;
    EXPECT_EQ(relay->SyncReadMessage(1, &addressLength, address, &dataLength, data, 5000), E_MBN_FAILURE);
    EXPECT_EQ(Join(addressLength, dataLength), "2 4");
    // The lengths that came back are the message's, so the capacities have to be given again.
    addressLength = std::size(address);
    dataLength = std::size(data);
    EXPECT_EQ(relay->SyncReadMessage(1, &addressLength, address, &dataLength, data, 5000), MBN_OK);
    EXPECT_EQ(std::u16string{address}, u"45");
    EXPECT_EQ(std::string{data}, "a, b");
    EXPECT_EQ(journal.Completion(relay->DeleteMessage(1, &journal.requestId)), "10 DeleteMessage 0");
    EXPECT_NE(relay->SyncReadMessage(1, &addressLength, address, &dataLength, data, 5000), MBN_OK);
}

TEST_F(Objects, SwitchTheGpsAndReadItsFix) {
    Journal journal;
    journal.Subscribe({MBN_EVENT_TYPE_GPS_EVENTS});
    const auto gps = Own(IMbnGpsGetNewEx_1());
    // With predictive data the service has no need for long-term orbits.
    EXPECT_EQ(out(gps->GetSupportedGpsTypesEx_1(out[0])), "1 0 1 1 1");
    EXPECT_EQ(out(gps->GetGpsStatus(out[0])), "0 1 0 0 0");

    EXPECT_EQ(journal.Completion(gps->SetMode(MBN_GPS_MODE_STANDALONE, 5, &journal.requestId)), "7 SetMode 0");
    journal.Take("7 GpsStateChange");
    EXPECT_TRUE(Eventually([&] { return out(gps->GetGpsStatus(out[0])) == "1 5 2 1 0"; }));
    EXPECT_EQ(out(gps->GetPosition(out[0])), "48.12N 11.52E 545 10 15");
    EXPECT_EQ(modem.Count("AT*E2GPSCTL=1,5"), 1u);

    // A mode that the library does not know goes as one that the service refuses.
    EXPECT_EQ(journal.Completion(gps->SetMode(5, 2, &journal.requestId)), "7 SetMode 81700002");

    EXPECT_EQ(journal.Completion(gps->SetMode(MBN_GPS_MODE_OFF, 1, &journal.requestId)), "7 SetMode 0");
    EXPECT_TRUE(Eventually([&] { return out(gps->GetGpsStatus(out[0])).starts_with("0 "); }));
    EXPECT_EQ(modem.Get<sim::Gps>()->mode, 0);
    EXPECT_EQ(gps->GetPosition(out[0]), E_MBN_NO_VALID_DATA);

    EXPECT_EQ(gps->SetSuplConfig({1, 1}, u"supl.example", u"me", u"secret", u"apn.example", u"00011"), MBN_OK);
    EXPECT_EQ(modem.Count("AT*EIAAUW=2,1,\"me\",\"secret\",00011"), 1u);
    EXPECT_EQ(out(gps->GetSuplConfig(out[0], out[1], out[2], out[3], out[4], out[5])),
              "1 1 'supl.example' 'me' 'secret' 'apn.example' '00011'");
    // Switching off takes the two words and five empty texts, the shortest request there is; the service keeps
    // the account for the next time.
    EXPECT_EQ(gps->SetSuplConfig({0, 0}, nullptr, nullptr, nullptr, nullptr, nullptr), MBN_OK);
    EXPECT_EQ(modem.Count("AT*E2GPSSUPL=0"), 1u);
    EXPECT_EQ(out(gps->GetSuplConfig(out[0], out[1], out[2], out[3], out[4], out[5])),
              "0 1 'supl.example' 'me' 'secret' 'apn.example' '00011'");

    const auto sensing = Own(IMbnGpsAutoSensingGetNew());
    EXPECT_EQ(out(sensing->GetGpsAutoSensingConfig(out[0])), "0 1 1");
    const GpsAutoSensingConfig config{true, MBN_GPS_MODE_STANDALONE, 7};
    EXPECT_EQ(sensing->SetGpsAutoSensingConfig(&config), MBN_OK);
    EXPECT_EQ(out(sensing->GetGpsAutoSensingConfig(out[0])), "1 1 7");
}

}  // namespace
}  // namespace trv::test
