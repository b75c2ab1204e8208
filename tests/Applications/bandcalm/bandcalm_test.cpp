// A host with Bandcalm, beside the real client library, the service and the simulated modem.

#include <filesystem>

#include "sim/network.h"
#include "tests/bandcalm_host/running_host.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

struct Bandcalm : ServiceTest {
    /// A copy with no other library beside it.
    std::string LoneCopy() const {
        std::filesystem::create_directory(pc.Path("alone"));
        std::filesystem::copy_file(LinuxBinary("Bandcalm.so"), pc.Path("alone/Bandcalm.so"));
        return pc.Path("alone/Bandcalm.so");
    }

    void Request(uint32_t command) { EXPECT_EQ(client.Request(command).ErrorCode, TRV_NO_ERRORS); }

    /// It runs in the folder that has all the libraries.
    RunningHost host{{LinuxBinary("bandcalm_host")}, LinuxBinary("")};
};

TEST_F(Bandcalm, SignalsEachChangeOfTheChannelOnce) {
    StartWithModem();
    host.Do("load " + LinuxBinary("Bandcalm.so"));
    host.ExpectSignal(kNoChannel);

    Request(TRV_CMD_CONNECT_NDIS);
    host.ExpectSignal(kOn2140Megahertz);

    {
        const auto network = modem.Get<sim::Network>();
        network->wcdmaBand = 2;
        network->channel = 9800;
        network->megahertz = 1960;
        network->Update();
    }
    host.ExpectSignal("0 1960000000 3840000 0 0 0 1 0");
    WaitForLog(" Now on band MBN_BAND_CLASS_II");

    // The report only prompts a reading, and that finds nothing new.
    const size_t readings = CountInLog("currentCenterFrequency 1960000000");
    modem.Report("*E2CHAN: 1,0,1,2140");
    WaitForLog("currentCenterFrequency 1960000000", readings + 1);

    Request(TRV_CMD_DISCONNECT);
    host.ExpectSignal(kNoChannel);
    host.Quit();
}

TEST_F(Bandcalm, StaysConnectedWithoutAFrequencyWhenTheBandCannotBeRead) {
    StartWithModem();
    Request(TRV_CMD_CONNECT_NDIS);
    client.WaitForEvent(TRV_EVENT_CONNECTION, CONNECTION_CONNECTED);
    host.Do("load " + LinuxBinary("Bandcalm.so"));
    host.ExpectSignal(kOn2140Megahertz);

    modem.Get<sim::Network>()->wcdmaBand = 0;
    modem.Report("*E2CHAN: 1,0,0,0");
    host.ExpectSignal("0 0 0 0 0 0 1 0");
    host.Quit();
}

TEST_F(Bandcalm, GoesOnLoggingEventsAfterTheHostHasFreedIt) {
    StartWithModem();
    host.Do("load " + LinuxBinary("Bandcalm.so"));
    host.ExpectSignal(kNoChannel);
    host.Do("free");

    modem.Get<sim::Radio>()->SetSwitch(true);
    WaitForLog("\t8\t9\tmyIMbnRadioEvents::OnRadioStateChange\tRadio state has changed.");
    modem.Get<sim::Radio>()->SetSwitch(false);
    WaitForLog("\tmyIMbnRegistrationEvents::OnPacketServiceStateChange\tHome.");
    // The band has gone and come back meanwhile.
    host.IgnoreSignals();
    host.Quit();
}

TEST_F(Bandcalm, FindsTheClientLibraryInTheInstallationFolder) {
    pc.Set("TrelvanePath", LinuxBinary(""));
    host.Do("load " + LoneCopy());
    // No service runs, which reads as no connection.
    host.ExpectSignal(kNoChannel);
    host.Quit();
}

TEST_F(Bandcalm, NeverTakesTheClientLibraryFromTheCurrentDirectory) {
    std::filesystem::copy_file(LinuxBinary("NbxDebug.so"), pc.Path("NbxDebug.so"));
    host.Do("load " + LoneCopy());
    EXPECT_EQ(CountInLog("\t32\t9\tDllMain\tCould not open the client API"), 1u);
    EXPECT_EQ(host.Read(), "0 0 0 0 0 0 4294967295 0");
    host.Quit();
}

}  // namespace
}  // namespace trv::test
