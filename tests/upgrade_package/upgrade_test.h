/*
 * Takes a simulated modem through an upgrade, either straight to its end or with an unplug halfway
 * and a second try. A derived test supplies the built package and its file name, and
 * DeliverPackage() puts it into the installation folder. The two Expect methods then act as a
 * client of the service, and compare what the client is told with what reached the modem, as
 * Modem() and Channel() show it.
 */
#pragma once

#include <sys/stat.h>

#include "platform/files.h"
#include "sim/transparent_channel.h"
#include "sim/upgrade.h"
#include "tests/SDK/support/journal.h"
#include "tests/rig/service_test.h"

namespace trv::test {

/// What the upgrade tests of both systems share. The installation folder has to be the PC's "install".
template <class Rig>
class UpgradeTest : public Rig {
protected:
    UpgradeTest(std::string built, std::string_view name)
        : m_built(std::move(built)), m_package(this->pc.Path("install/") + std::string{name}) {
        os::CreateFolders(this->pc.Path("install"));
    }

    auto Modem() { return this->modem.template Get<sim::Upgrade>(); }
    auto Channel() { return this->modem.template Get<sim::TransparentChannel>(); }
    bool HasPackage() const { return os::PathExists(m_package); }

    /// In one step, and read-only as from a CD.
    void DeliverPackage(const std::optional<std::string>& content = std::nullopt) {
        const std::string aside = this->pc.Path("package");
        this->pc.Write("package", content ? *content : os::ReadFile(m_built).value());
        ASSERT_EQ(chmod(aside.c_str(), 0555), 0);
        // The mode is set before the rename, and both paths are in the PC's folder, so the package
        // appears whole and already read-only.
        ASSERT_EQ(rename(aside.c_str(), m_package.c_str()), 0);
    }

    /// As a user sees it through the client library, with the service running.
    void ExpectAWholeUpgrade() {
        AwaitClientLibrary();
        Journal journal;
        journal.Subscribe({MBN_EVENT_TYPE_MODULE_UPGRADE_EVENTS});
        const auto upgrade = Own(IMbnModuleUpgradeGetNew());
        const auto info = [&] {
            Outputs out;
            return out(upgrade->GetUpgradeInfo(out[0]));
        };
        EXPECT_EQ(info(), "5 0 'Unknown' 'Unknown' 'Unknown'");

        DeliverPackage();
        EXPECT_EQ(journal.Take(), "15 UpgradeNotification 1 'K9000' 'R2' 'R1'");
        EXPECT_EQ(info(), "1 1 'K9000' 'R2' 'R1'");
        EXPECT_EQ(this->modem.Count("EETC"), 0u) << "nothing is sent without consent";

        EXPECT_EQ(upgrade->VerifyUpgrade(1), MBN_OK);
        // The share of the current file, then that of all 110020 bytes: the end of the first file
        // makes 100010 of them, which is 90 percent.
        for (const char* percentages : {"65 59", "100 90", "100 100"})
            journal.Take(std::string{"15 UpgradeProgress "} + percentages);
        EXPECT_EQ(journal.Take(), "15 UpgradeResultNotification 1 'K9000'");
        EXPECT_EQ(info(), "1 3 'K9000' 'R2' 'R1'");
        const std::vector<std::string> received = Channel()->requests;
        // The configuration set, then the two files. Size and ending together show that the first
        // file's two datagrams were joined in full.
        ASSERT_EQ(received.size(), 3u);
        EXPECT_TRUE(received[1].size() == 100010 && received[1].ends_with("0123456789"));
        EXPECT_TRUE(received[2].size() == 10010 && received[2].ends_with("abcdefghij"));

        // The transfer alone leaves the modem at R1, as info() has just shown; the new revision
        // comes with this second consent.
        EXPECT_EQ(upgrade->VerifyUpgradeActivation(1), MBN_OK);
        EXPECT_EQ(journal.Take(), "15 UpgradeResultNotification 2 'K9000'");
        EXPECT_TRUE(Eventually([&] { return Modem()->revision == "R2"; }));
        // Under Wine it takes a write to notice that the modem has restarted.
        this->client.Send(TRV_CMD_GET_MODEL);
        this->client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
        this->Settle();
        EXPECT_FALSE(HasPackage());
        EXPECT_THAT(journal.Lines(), testing::IsEmpty());
    }

    /// With the service running.
    void ExpectAnUnplugToEndItWithoutSuccess() {
        DeliverPackage();
        this->client.WaitForEvent(TRV_EVENT_UPGRADE_NOTIF, 1);
        // The configuration set is datagram 1 and the first part of BOOT datagram 2, so the modem
        // goes before that file is complete.
        Channel()->unplugAtDatagram = 3;
        this->client.Request(TRV_CMD_MODULE_UPGRADE_VERIFY, Words(1));
        this->client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
        this->modem.Plug();
        this->Settle();

        EXPECT_EQ(this->client.WaitForEvent(TRV_EVENT_UPGRADE_PROGRESS).payload, Words(65, 59));
        // The wait above took the one progress event that datagram 2 caused; no other may be left.
        EXPECT_EQ(this->client.CountEvents(TRV_EVENT_UPGRADE_PROGRESS), 0u);
        EXPECT_EQ(this->client.CountEvents(TRV_EVENT_UPGRADE_RESULT_NOTIF), 0u);
        EXPECT_EQ(Channel()->datagrams.size(), 2u);
        EXPECT_TRUE(HasPackage());

        // The package was kept, so a new consent is enough and nothing is delivered again.
        this->client.Request(TRV_CMD_MODULE_UPGRADE_VERIFY, Words(1));
        EXPECT_EQ(this->client.WaitForEvent(TRV_EVENT_UPGRADE_RESULT_NOTIF).Word(), 1) << "a second try works";
    }

private:
    const std::string m_built, m_package;
};

}  // namespace trv::test
