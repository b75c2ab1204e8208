#include "tests/upgrade_package/upgrade_test.h"

#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/format.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace trv::test {
namespace {

constexpr uint32_t kGetInfo = TRV_CMD_MODULE_UPGRADE_GET_INFO;

struct Upgrade : UpgradeTest<ServiceTest> {
    Upgrade() : UpgradeTest(LinuxBinary("TestUpgradePackage.so"), "Quarlink.so") {
        pc.Set("TrelvanePath", pc.Path("install"));
    }

    /// With a package that the start-up check has found and left alone.
    void StartWithPackage() {
        Modem()->remark = "action 0";
        DeliverPackage();
        StartWithModem();
        pc.Set("UpgradeInstallOptions", 0u);
        client.ForgetEvents();
    }

    /// One pass, with the package steered so.
    void Verify(const std::string& remark) {
        Modem()->remark = remark;
        EXPECT_EQ(client.Request(TRV_CMD_MODULE_UPGRADE_VERIFY, Words(1)).ErrorCode, TRV_NO_ERRORS);
        Settle();
    }

    /// The first words of the events with this id.
    std::vector<int32_t> Events(uint32_t id) {
        std::vector<int32_t> words;
        while (client.CountEvents(id) > 0)
            words.push_back(client.WaitForEvent(id).Word());
        return words;
    }

    static uint32_t InstallOptions() {
        uint32_t value = 99;
        os::ReadRegistry(os::kProductKey, "UpgradeInstallOptions", value);
        return value;
    }
};

TEST_F(Upgrade, RunsFromThePackagesArrivalToTheReset) {
    StartWithModem();
    ExpectAWholeUpgrade();
}

TEST_F(Upgrade, AnUnplugLeavesAWorkingServiceAndReportsNoSuccess) {
    StartWithModem();
    ExpectAnUnplugToEndItWithoutSuccess();
}

TEST_F(Upgrade, APackageThatIsThereAtStartUpIsInstalledWithoutAsking) {
    DeliverPackage();
    StartService();
    modem.Plug();
    AdvanceUntil([&] { return Modem()->revision == "R2"; });
    // Until the service has noticed the reset, the module it set up before looks ready.
    client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
    AwaitModem();
    EXPECT_THAT(Events(TRV_EVENT_UPGRADE_NOTIF), testing::ElementsAre(3));
    EXPECT_EQ(client.CountEvents(TRV_EVENT_UPGRADE_PROGRESS), 0u);
    EXPECT_FALSE(HasPackage());
    EXPECT_EQ(InstallOptions(), 0u);
    EXPECT_EQ(CountInLog("ModuleUpgradeThread started"), 1u);
}

struct ActionCase {
    int action;
    std::vector<int32_t> notified, results;
    int32_t state;
    size_t transfers;
    bool deletes;
};
struct UpgradeAction : Upgrade, testing::WithParamInterface<ActionCase> {};

TEST_P(UpgradeAction, HasItsEffects) {
    const ActionCase& expected = GetParam();
    StartWithPackage();
    // Or the configuration set would lead to the next pass.
    Channel()->onRequest = nullptr;
    Verify(Format("action %d", expected.action));
    EXPECT_EQ(Events(TRV_EVENT_UPGRADE_NOTIF), expected.notified);
    EXPECT_EQ(Events(TRV_EVENT_UPGRADE_RESULT_NOTIF), expected.results);
    EXPECT_EQ(client.Request(kGetInfo).Word(1), expected.state);
    EXPECT_EQ(Channel()->requests.size(), expected.transfers);
    EXPECT_EQ(HasPackage(), !expected.deletes);
    EXPECT_EQ(modem.Count("E2RESET"), 0u);
}

// The others are part of the whole upgrades above.
INSTANTIATE_TEST_SUITE_P(
    , UpgradeAction,
    testing::Values(ActionCase{1, {4}, {}, 0, 0, true}, ActionCase{2, {6}, {}, 0, 0, true},
                    ActionCase{4, {2}, {}, 1, 1, false}, ActionCase{7, {}, {}, 2, 2, false},
                    ActionCase{9, {}, {0}, 3, 0, false}, ActionCase{12, {}, {2}, 0, 0, true},
                    ActionCase{14, {}, {}, 0, 0, true}, ActionCase{15, {6}, {}, 0, 0, true},
                    ActionCase{16, {}, {}, 4, 0, false}),
    [](const auto& test) { return std::to_string(test.param.action); });

TEST_F(Upgrade, AFaultyPackageSendsNothing) {
    StartWithPackage();
    for (const auto& [remark, line] : {std::pair{"crash in check_next_action", "Exception in pCheckNextAction"},
                                       {"action 6, crash in get_configset", "Exception in pGetConfigset"},
                                       {"action 7, crash in get_item", "Exception in pGetItem"},
                                       {"action 7, crash in get_next", "Exception in pGetNext"},
                                       {"action 7, lose a file", "Upgrade file LOST is missing"}}) {
        Verify(remark);
        EXPECT_EQ(CountInLog(line), 1u) << line;
    }
    EXPECT_EQ(modem.Count("EETC"), 0u);
    EXPECT_EQ(client.Request(kGetInfo).Word(1), 4) << "nor does it claim to be sending";

    Channel()->onRequest = nullptr;
    Verify("action 7, total 0");
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_UPGRADE_PROGRESS).payload, Words(65, 0));
}

TEST_F(Upgrade, TheQuestionForInformationIsAlwaysAnswered) {
    StartWithModem();
    modem.FailNext("EEVINFO=4");
    EXPECT_EQ(client.Request(kGetInfo).ErrorCode, TRV_AT_ERROR);

    // Elsewhere, so that the watch starts no passes of its own.
    pc.Set("TrelvanePath", pc.Path("other"));
    const std::string package = os::ReadFile(LinuxBinary("TestUpgradePackage.so")).value();
    Modem()->remark = "crash in get_upgrade_info";
    for (const auto& [content, line] :
         {std::pair{std::string{"no library"}, "failed with error"},
          {os::ReadFile(LinuxBinary("NbxDebug.so")).value(), "Failed to load check_next"},
          {package, "failed to gather information"}}) {
        // A copy of the log library must not be taken for the one that is loaded.
        os::RemoveFile(pc.Path("other/Quarlink.so"));
        pc.Write("other/Quarlink.so", content);
        EXPECT_EQ(client.Request(kGetInfo).ErrorCode, TRV_INTERNAL_ERROR) << line;
        EXPECT_GE(CountInLog(line), 1u) << line;
    }

    pc.Set("TrelvanePath", "other");
    EXPECT_EQ(client.Request(kGetInfo).Word(), 5) << "a path that is not full names no package";

    modem.UnplugAtNext("EEVINFO=4");
    const uint32_t lost = client.Send(kGetInfo);
    AdvanceUntil([&] { return client.HasResponse(lost); });
    EXPECT_EQ(client.WaitForResponse(lost).ErrorCode, TRV_INTERNAL_ERROR);
}

/// A way to let others than root and the service's own user change the package, and what the log says of it.
struct Exposure {
    const char* what;
    /// 0 when it worked, as the system's calls answer.
    std::function<int(const std::string& package)> expose;
    const char* line;
};

/// The user that the files of the root-only cases are given to.
constexpr uid_t kOtherUser = 65534;

struct UntrustedUpgrade : Upgrade {
    /// Each case in turn on a fresh package that the watch does not see, and then that package unchanged.
    void ExpectOnlyTheUnchangedPackageToLoad(const std::vector<Exposure>& cases) {
        StartWithModem();
        pc.Set("TrelvanePath", pc.Path("other"));
        const std::string package = pc.Path("other/Quarlink.so");
        const auto place = [&] {
            os::RemoveFile(package);
            pc.Write("other/Quarlink.so", os::ReadFile(LinuxBinary("TestUpgradePackage.so")).value());
            ASSERT_EQ(chmod(pc.Path("other").c_str(), 0755), 0);
            ASSERT_EQ(chown(pc.Path("other").c_str(), geteuid(), getegid()), 0);
        };
        for (const auto& [what, expose, line] : cases) {
            place();
            ASSERT_EQ(expose(package), 0) << what;
            EXPECT_EQ(client.Request(kGetInfo).ErrorCode, TRV_INTERNAL_ERROR) << what;
            EXPECT_EQ(CountInLog(line), 1u) << what;
        }
        EXPECT_EQ(CountInLog("only the system and the administrators may be able to change it"), cases.size());
        place();
        const Received info = client.Request(kGetInfo);
        EXPECT_EQ(info.ErrorCode, TRV_NO_ERRORS);
        PayloadReader reader{info.payload};
        reader.Raw(8);  // the type and the state
        EXPECT_EQ(ToUtf8(reader.Text16()), "K9000") << "the package gave the model";
    }
};

TEST_F(UntrustedUpgrade, LoadsNoPackageThatOtherUsersMayChange) {
    const std::string folder = pc.Path("other");
    ExpectOnlyTheUnchangedPackageToLoad({
        {"a folder for every user", [&](auto&) { return chmod(folder.c_str(), 0777); },
         "since its folder can be written by every user;"},
        {"a folder of a group", [&](auto&) { return chmod(folder.c_str(), 0775); },
         "since its folder can be written by group"},
        {"a package for every user", [](auto& package) { return chmod(package.c_str(), 0646); },
         "since it can be written by every user;"},
        {"a link to a package elsewhere",
         [&](auto& package) {
             pc.Write("elsewhere/Quarlink.so", os::ReadFile(package).value());
             os::RemoveFile(package);
             return symlink(pc.Path("elsewhere/Quarlink.so").c_str(), package.c_str());
         },
         "since it is a link to elsewhere;"},
    });
}

TEST_F(UntrustedUpgrade, LoadsNoPackageThatAnotherUserOwns) {
    if (geteuid() != 0)
        GTEST_SKIP() << "Only root can give a file to another user.";
    const std::string folder = pc.Path("other");
    ExpectOnlyTheUnchangedPackageToLoad({
        {"another's package", [](auto& package) { return chown(package.c_str(), kOtherUser, kOtherUser); },
         "since it is owned by user 65534;"},
        {"another's folder", [&](auto&) { return chown(folder.c_str(), kOtherUser, kOtherUser); },
         "since its folder is owned by user 65534;"},
    });
}

TEST_F(UntrustedUpgrade, RunsNoPackageOfAUserWhoTurnsALinkOnTheWayMeanwhile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "Only root can give a folder to another user.";
    StartWithModem();
    ASSERT_EQ(chmod(pc.Folder().c_str(), 0755), 0);
    // The package of the installation, and the user's own, which leaves a mark if it is ever loaded.
    pc.Write("trusted/Quarlink.so", os::ReadFile(LinuxBinary("TestUpgradePackage.so")).value());
    pc.Write("mine/Quarlink.so", os::ReadFile(LinuxBinary("TestForeignPackage.so")).value());
    pc.Write("home/unrelated", "");
    for (const char* name : {"home", "mine", "mine/Quarlink.so"})
        ASSERT_EQ(chown(pc.Path(name).c_str(), kOtherUser, kOtherUser), 0);
    // The installation folder is a link in the user's folder, which the user turns between the two.
    const std::string link = pc.Path("home/install");
    const std::string next = pc.Path("home/next");
    ASSERT_EQ(symlink(pc.Path("trusted").c_str(), link.c_str()), 0);
    pc.Set("TrelvanePath", link);
    std::atomic<bool> done = false;
    std::thread user{[&] {
        for (bool theirs = true; !done; theirs = !theirs) {
            unlink(next.c_str());
            if (symlink(pc.Path(theirs ? "mine" : "trusted").c_str(), next.c_str()) != 0 ||
                rename(next.c_str(), link.c_str()) != 0)
                ADD_FAILURE() << "the link could not be turned";
        }
    }};
    const std::string mark = pc.Path("foreign package ran");
    for (int request = 0; request < 200 && !os::PathExists(mark); ++request)
        EXPECT_EQ(client.Request(kGetInfo).ErrorCode, TRV_INTERNAL_ERROR);
    done = true;
    user.join();
    EXPECT_FALSE(os::PathExists(mark)) << "the user's library ran as root";
    WaitForLog(Format("since the folder %s is owned by user 65534;", pc.Path("home")), 200);
}

TEST_F(Upgrade, RequestsNeedAVerdictAndAModuleThatReportsUpgrades) {
    StartWithModem();
    for (const uint32_t id : {901, 902, 903})
        EXPECT_EQ(client.Request(id).ErrorCode, TRV_INVALID_PARAMETER);

    Modem()->supported = false;
    modem.Plug();
    client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
    AwaitModem();
    for (const uint32_t id : {900, 901, 902, 903})
        EXPECT_EQ(client.Request(id, Words(1)).ErrorCode, TRV_NOT_SUPPORTED);
    EXPECT_EQ(modem.Count("EEVINFO"), 0u);
}

TEST_F(Upgrade, WhatIsPostponedIsAskedAgainAndOnlyThen) {
    StartWithPackage();
    pc.Set("UpgradeReminderSeconds", 20);
    Modem()->remark = "";
    const auto postpone = [&](uint32_t request, uint32_t question) {
        modem.ClearCommands();
        EXPECT_EQ(client.Request(request, Words(0)).ErrorCode, TRV_NO_ERRORS);
        EXPECT_EQ(modem.Count("EEVINFO"), 0u);
        AdvanceUntil([&] { return client.CountEvents(question) > 0; }, 1000);
        return client.WaitForEvent(question).Word();
    };
    os::WriteFileAtomically(pc.Path("install/history.dat"), "");
    EXPECT_EQ(postpone(TRV_CMD_MODULE_UPGRADE_VERIFY, TRV_EVENT_UPGRADE_NOTIF), 1);
    EXPECT_EQ(CountInLog("A file changed"), 0u);

    Modem()->SetState(sim::Upgrade::Installed);
    client.WaitForEvent(TRV_EVENT_UPGRADE_RESULT_NOTIF, 1);
    EXPECT_EQ(postpone(TRV_CMD_MODULE_UPGRADE_VERIFY_ACTIVATION, TRV_EVENT_UPGRADE_RESULT_NOTIF), 1);

    // One that is still waiting must not keep the service from stopping.
    pc.Set("UpgradeReminderSeconds", 0xFFFFFFFF);
    client.Request(TRV_CMD_MODULE_UPGRADE_VERIFY, Words(0));
}

TEST_F(Upgrade, APostponementReplacesTheOneThatIsWaiting) {
    StartWithPackage();
    pc.Set("UpgradeReminderSeconds", 20);
    Modem()->remark = "";
    const auto postpone = [&](size_t times) {
        EXPECT_EQ(client.Request(TRV_CMD_MODULE_UPGRADE_VERIFY, Words(0)).ErrorCode, TRV_NO_ERRORS);
        WaitForLog("ReminderType = 0", times);
    };
    postpone(1);
    for (int second = 0; second < 10; ++second)
        Advance(1000);
    postpone(2);
    AdvanceUntil([&] { return client.CountEvents(TRV_EVENT_UPGRADE_NOTIF) > 0; }, 1000);
    for (int second = 0; second < 40; ++second)
        Advance(1000);
    Settle();
    EXPECT_EQ(Events(TRV_EVENT_UPGRADE_NOTIF), std::vector<int32_t>{1});
    EXPECT_EQ(CountInLog("UPGRADE_REMINDER_UPGRADE Triggered"), 1u);
}

TEST_F(Upgrade, FirmwareChosenByTheNetworkNeedsNoPackage) {
    pc.Set("UpgradeReminderSeconds", 0u);
    StartWithModem();
    EXPECT_TRUE(AwaitClientLibrary());
    Journal journal;
    journal.Subscribe({MBN_EVENT_TYPE_MODULE_UPGRADE_EVENTS});
    const auto upgrade = Own(IMbnModuleUpgradeGetNew());
    const std::string question = "15 NdfuNotification 0 'K9000' 'operator.example' '00101'";

    // Consent to what was never asked does nothing.
    EXPECT_EQ(upgrade->VerifyNDFUActivation(1), MBN_OK);
    Settle();
    Modem()->SetState(11);
    Modem()->SetState(12);
    EXPECT_EQ(journal.Take(), question);
    EXPECT_EQ(upgrade->VerifyNDFUActivation(0), MBN_OK);
    EXPECT_EQ(journal.Take(), question);
    Modem()->SetState(13);
    EXPECT_EQ(journal.Take(), "15 NdfuNotification 1 '' '' ''");
    Settle();
    EXPECT_EQ(modem.Count("E2RESET"), 0u);

    EXPECT_EQ(upgrade->VerifyNDFUActivation(1), MBN_OK);
    EXPECT_EQ(journal.Take(), "15 NdfuNotification 1 '' '' ''");
    WaitForCommand("E2RESET");
}

TEST_F(Upgrade, AModuleThatHasResetItselfEndsTheUpgrade) {
    StartWithPackage();
    Modem()->SetState(5);
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_UPGRADE_RESULT_NOTIF).Word(), 2);
    Settle();
    EXPECT_FALSE(HasPackage());
    EXPECT_EQ(modem.Count("EEVINFO"), 0u);
}

}  // namespace
}  // namespace trv::test
