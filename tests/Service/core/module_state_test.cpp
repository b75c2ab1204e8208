#include <gmock/gmock.h>

#include "Service/core/data_cache.h"
#include "Service/core/module_state.h"
#include "Service/core/module_upgrade.h"
#include "Service/link/module_variant.h"
#include "Service/link/transport.h"
#include "platform/posix/stand_in.h"
#include "tests/support/test_pc.h"

namespace trv::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

/// Stands for a command that the module state queues, and says what it was made with.
class Noted final : public CCmd {
public:
    explicit Noted(std::string what) : note(std::move(what)) {}
    explicit Noted(GpsMode mode, const char* name) : note(name + std::to_string(mode)) {}
    Noted(const char* name) : note(name) {}

    const std::string note;
};

/// The module state with a queue that nothing takes from, and clients that only listen.
class ModuleState : public testing::Test {
protected:
    ModuleState() {
        catalog.setGps.Use<Noted>("mode ");
        catalog.getGpsPosition.Use<Noted>("position");
        catalog.sendAtText.Use<Noted>();
        state.SetClientCallback([this](const CommandPacket& packet) {
            const std::lock_guard lock{mutex};
            events.push_back(packet);
            sent.notify_all();
        });
    }

    /// The GPS status events so far, as status, tracking, mode and fallback.
    std::vector<std::vector<uint32_t>> GpsEvents() {
        const std::lock_guard lock{mutex};
        std::vector<std::vector<uint32_t>> found;
        for (const CommandPacket& event : events) {
            if (event.CmdId != TRV_EVENT_GPS_STATUS)
                continue;
            PayloadReader in{event.payload};
            found.push_back({in.U32(), in.U32(), in.U32(), in.U32()});
        }
        return found;
    }
    std::vector<std::string> Queued() {
        std::vector<std::string> notes;
        while (const CmdPtr command = queue.GetNextCommand(false))
            notes.push_back(dynamic_cast<const Noted&>(*command).note);
        return notes;
    }
    void Report(GpsMode mode, GpsStatus status, int32_t tracking = 0, int32_t agps = 0) {
        state.UpdateGPSStatus(mode, status, tracking, agps, false);
    }

    /// What the port look-up found lasts until the port is closed, and these tests open none.
    ~ModuleState() override { ForgetPresentModule(); }

    TestPc pc;
    os::Event commandEvent;
    Catalog catalog;
    CCmdHandler queue{commandEvent, catalog};
    CDataCache cache;
    CModuleState state{queue, cache};
    std::mutex mutex;
    std::condition_variable sent;
    std::vector<CommandPacket> events;
};

TEST_F(ModuleState, AnAssistedModeThatTheModuleGivesUpFallsBackToStandalone) {
    struct Case {
        GpsMode before;
        GpsStatus statusBefore;
        int32_t agps;
        int32_t fallback;
        bool standalone;
    };
    for (const Case& c : {
             Case{GPS_MODE_SUPL, GPS_STATUS_UNKNOWN, 0, 1, true},
             {GPS_MODE_SUPL, GPS_STATUS_UNKNOWN, 5, 1, true},
             {GPS_MODE_SUPL, GPS_STATUS_SEARCHING, 3, 3, true},
             {GPS_MODE_SUPL, GPS_STATUS_SEARCHING, 0, 0, false},
             {GPS_MODE_LTO, GPS_STATUS_SEARCHING, 9, 9, true},
             {GPS_MODE_STANDALONE, GPS_STATUS_SEARCHING, 8, 8, false},
         }) {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.agps);
        state.SetAgpsStatus(0);
        state.UpdateGPSStatus(c.before, c.statusBefore, 0, 0, true);
        Queued();
        state.UpdateGPSStatus(c.agps >= 8 ? c.before : GPS_MODE_OFF, GPS_STATUS_OFF, 0, c.agps, false);
        EXPECT_EQ(state.GetAgpsStatus(), c.fallback);
        EXPECT_EQ(Queued(), c.standalone ? std::vector<std::string>{"mode 1"} : std::vector<std::string>{});
    }
}

TEST_F(ModuleState, AnOffIsToldOnlyWhenNothingFollowsItWithinAMoment) {
    Report(GPS_MODE_STANDALONE, GPS_STATUS_SEARCHING);
    EXPECT_THAT(GpsEvents(), ElementsAre(ElementsAre(1, 0, 1, 0)));

    // The next state cancels the waiting "off", and is told at once.
    Report(GPS_MODE_OFF, GPS_STATUS_OFF);
    Report(GPS_MODE_STANDALONE, GPS_STATUS_SEARCHING, 1);
    os::AdvanceClock(2000);
    EXPECT_THAT(GpsEvents(), ElementsAre(ElementsAre(1, 0, 1, 0), ElementsAre(1, 1, 1, 0)));

    // An "off" that stays is told after the moment; the next one at once.
    Report(GPS_MODE_OFF, GPS_STATUS_OFF);
    EXPECT_EQ(GpsEvents().size(), 2u);
    while (GpsEvents().size() < 3)
        os::AdvanceClock(500);
    Report(GPS_MODE_STANDALONE, GPS_STATUS_OFF);
    EXPECT_THAT(GpsEvents(), ElementsAre(ElementsAre(1, 0, 1, 0), ElementsAre(1, 1, 1, 0),
                                         ElementsAre(0, 0, 0, 0), ElementsAre(0, 0, 1, 0)));
}

TEST_F(ModuleState, ANewModeOrTheOlderModulesFixDecideWhatIsTold) {
    // A mode that starts with an "off" is no change of status.
    state.UpdateGPSStatus(GPS_MODE_LTO, GPS_STATUS_UNKNOWN, -1, 0, true);
    state.SetGpsFixInterval(5);
    Report(GPS_MODE_LTO, GPS_STATUS_OFF);
    EXPECT_EQ(state.GetGpsStatus(), GPS_STATUS_UNKNOWN);

    // A locked LTO fix brings the position that was asked for, once.
    state.SetPositionWanted(true);
    Report(GPS_MODE_LTO, GPS_STATUS_TRACKING);
    Report(GPS_MODE_LTO, GPS_STATUS_TRACKING, 1);
    EXPECT_THAT(Queued(), ElementsAre("position"));

    // The older module is believed only when its NMEA port shows the fix.
    pc.Write("devices.toml",
             "[[port]]\nname = \"COM5\"\ndescription = \"K7720r Mobile Broadband Device Management\"\n");
    ASSERT_TRUE(EnumerateSerialPorts({u"*Device Management"}));
    Report(GPS_MODE_LTO, GPS_STATUS_SEARCHING);
    state.SetPositionWanted(true);
    Report(GPS_MODE_LTO, GPS_STATUS_TRACKING);
    EXPECT_EQ(state.GetGpsStatus(), GPS_STATUS_SEARCHING);
    EXPECT_THAT(Queued(), IsEmpty());
    state.NewGPSFixDetected();
    state.NewGPSFixDetected();
    EXPECT_EQ(state.GetGpsStatus(), GPS_STATUS_TRACKING);
    EXPECT_THAT(Queued(), ElementsAre("position"));
    EXPECT_THAT(GpsEvents().back(), ElementsAre(2, 0, 2, 0));
    EXPECT_EQ(GpsEvents().size(), 6u);
}

TEST_F(ModuleState, ALostModuleTakesWhatItCouldDoButLeavesThePgpsSupportAndTheOlderModulesMode) {
    state.SetModulePresentState(MODULE_STATE_INITIALIZING);
    state.SetGpsStandaloneSupport(GPS_SUPPORTED);
    state.SetGpsLtoSupport(GPS_SUPPORTED);
    state.SetGpsSuplSupport(GPS_SUPPORTED);
    state.SetGpsPgpsSupport(GPS_SUPPORTED);
    state.SetBriselGpsLto(true);
    state.SetModulePresentState(MODULE_STATE_ABSENT);
    EXPECT_NE(state.GetGpsStandaloneSupport(), GPS_SUPPORTED);
    EXPECT_NE(state.GetGpsLtoSupport(), GPS_SUPPORTED);
    EXPECT_NE(state.GetGpsSuplSupport(), GPS_SUPPORTED);
    EXPECT_EQ(state.GetGpsPgpsSupport(), GPS_SUPPORTED);
    EXPECT_EQ(state.BriselGpsMode(), GPS_MODE_LTO);
}

TEST_F(ModuleState, EveryModuleIsToldWhetherItCanReachTheInternet) {
    state.setInternetAvailable(true);
    state.setInternetAvailable(true);
    state.SetModulePresentState(MODULE_STATE_INITIALIZING);
    Queued();
    state.setInternetAvailable(true);
    EXPECT_THAT(Queued(), ElementsAre("AT*EEGPSEEDATA=1\r\n"));
}

TEST_F(ModuleState, AnUpgradeEventTellsWhetherItCouldBeSent) {
    CModuleState unheard{queue, cache};
    EXPECT_EQ(CModuleUpgrade{unheard}.SendUpgradeEvent(TRV_EVENT_NDFU_NOTIF, Words(1)), TRV_INTERNAL_ERROR);
    EXPECT_EQ(CModuleUpgrade{state}.SendUpgradeEvent(TRV_EVENT_NDFU_NOTIF, Words(1)), TRV_NO_ERRORS);
    const std::lock_guard lock{mutex};
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].CmdId, TRV_EVENT_NDFU_NOTIF);
}

}  // namespace
}  // namespace trv::test
