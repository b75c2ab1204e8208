// The factories that the other tests of the library leave alone, each with a call that has to reach the real
// service and come back with what the simulated modem holds.

#include "tests/SDK/support/journal.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

struct Exports : ServiceTest {
    Exports() {
        StartWithModem();
        EXPECT_TRUE(AwaitClientLibrary());
    }
    Outputs out;
};

TEST_F(Exports, EachFactoryGivesAnObjectThatTheServiceAnswers) {
    const auto connection = Own(IMbnConnectionGetNew());
    const auto connectionEx1 = Own(IMbnConnectionGetNewEx_1());
    const auto gps = Own(IMbnGpsGetNew());
    const auto book = Own(IMbnPhonebookGetNew());
    const auto pins = Own(IMbnPinManagerGetNew());
    const auto signal = Own(IMbnSignalGetNew());
    IMbnInterfaceEx_1* const deviceEx1 = IMbnInterfaceGetInstanceEx_1();
    IMbnInterfaceEx_2* const deviceEx2 = IMbnInterfaceGetInstanceEx_2();
    IMbnSubscriberInformationEx_1* subscriber = nullptr;
    ASSERT_EQ(deviceEx1->GetSubscriberInformationEx_1(&subscriber), MBN_OK);

    struct Case {
        const char* call;
        std::function<MbnResult()> make;
        std::string expected;
    };
    const Case cases[] = {
        {"IMbnConnection::GetCellId", [&] { return connection->GetCellId(out[0]); }, "'0001B2C3'"},
        {"IMbnConnectionEx_1::GetIpAddress", [&] { return connectionEx1->GetIpAddress(out[0]); }, "'0.0.0.0'"},
        {"IMbnInterfaceEx_1::GetSubscriberInformationEx_1", [&] { return subscriber->GetSubscriberId(out[0]); },
         "'001010123456789'"},
        {"IMbnInterfaceEx_2::GetReadyState", [&] { return deviceEx2->GetReadyState(out[0]); }, "1"},
        {"IMbnGps::GetGpsStatus", [&] { return gps->GetGpsStatus(out[0]); }, "0 1 0 0 0"},
        // The SIM's PIN is not enabled, so the lock's mode is 2.
        {"IMbnPinManager::GetPin", [&] { return pins->GetPin(MBN_LOCK_PIN1, out[0]); }, "2 1 4 8 2"},
        {"IMbnPhonebook::GetStoreInfo", [&] { return book->GetStoreInfo(out[0], out[1]); }, "250 0"},
        {"IMbnSignal::GetSignalStrength", [&] { return signal->GetSignalStrength(out[0]); }, "4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(out(c.make()), c.expected) << c.call;

    // A configuration of one's own is what a client gives the service to change the centre.
    Journal journal;
    journal.Subscribe({MBN_EVENT_TYPE_SMS_EVENTS});
    const auto configuration = Own(IMbnSmsConfigurationGetNew());
    EXPECT_EQ(configuration->SetServiceCenterAddress(u"+15550123"), MBN_OK);
    EXPECT_EQ(
        journal.Completion(Own(IMbnSmsGetNew())->SetSmsConfiguration(configuration.get(), &journal.requestId)),
        "9 SetSmsConfiguration 0");
    IMbnSmsConfiguration* stored = nullptr;
    ASSERT_EQ(Own(IMbnSmsGetNew())->GetSmsConfiguration(&stored), MBN_OK);
    EXPECT_EQ(Show(stored), "'+15550123'");

    // The state of the question lives in the service's settings.
    const auto assisted = Own(IMbnAssistedGpsDataGetNew());
    for (const bool enable : {true, false}) {
        EXPECT_EQ(enable ? assisted->EnableAssistedGpsDataEvent() : assisted->DisableAssistedGpsDataEvent(),
                  MBN_OK);
        EXPECT_EQ(out(assisted->GetAssistedGpsDataEventState(out[0])), enable ? "1" : "0");
    }
}

}  // namespace
}  // namespace trv::test
