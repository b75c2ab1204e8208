#pragma once

// What sets one kind of module apart from the others: the texts that it needs and the steps that it skips. The
// port look-up tells which kind is present; everything else asks PresentModule() what that kind does, and never
// for the kind by name. Another kind is one more record here, with the descriptions of its ports.

#include <cstdint>
#include <span>
#include <string_view>

namespace trv {

/// What a module does. The values given here are those of the current modules; a kind that differs names only
/// what it does otherwise.
struct ModuleVariant {
    /// How its ports are described, by its maker and by the PC makers who sold it. A port that matches none of
    /// the descriptions of kDescribedModules belongs to the current kind.
    std::span<const std::u16string_view> descriptions;

    /// It runs in back-compatible mode, which the log tells at each start of the module.
    bool backCompatible = false;

    // Start-up.

    /// What it needs after its ready indication before it takes commands.
    uint32_t extraReadyWaitMs = 0;
    /// How often the set-up asks again for the radio reports when the module refuses them.
    int setupRetries = 0;
    /// The set-up step that switches its reports of provisioning, certificates and relayed messages on.
    const char* setupReports = "AT*E2PROV=1;*E2PROVIND=1;*E2CERTUN=1;*E2CRMI=1\r\n";

    // Identity.

    /// The query of its versions, and the labels of its answer.
    const char* versionQuery = "AT*EEVINFO=1\r\n";
    const char* fwProductLabel = "FW Product";
    const char* custProductLabel = "Cust. Product";
    const char* custVersionLabel = "Cust. Version";
    /// Its driver version stands where its own driver package put it.
    bool ownDriverPackage = false;

    // Radio, SIM and connection.

    /// It reports every change of the IMSI and of the radio, connection and SIM lock states, so that the module
    /// state can answer for them.
    bool reportsStatusChanges = true;
    /// It goes back to its former radio state when the hardware switch is released.
    bool restoresRadioAfterSwitch = true;
    /// It refuses the query of the connection state with +CME ERROR 263 when no connection is up.
    bool refusesConnectionQueryWhenDown = false;
    /// What removes its accounts before a connection is defined; none: the connection's own account is removed.
    const char* accountReset = nullptr;
    /// Marking a message unread names the message's storage.
    bool unreadMarkNamesStorage = true;
    /// It takes the SUPL settings that go with the SIM's network.
    bool takesSuplSettings = true;

    // GPS.

    /// Its status report names the mode and the assisted-GPS status; without them the mode is the one last set.
    bool gpsStatusNamesMode = true;
    /// While its receiver runs the service reads its NMEA port, which is the only place that tells of a fix.
    bool gpsPortReadByService = false;
    /// How long a read of that port waits; 0 for the port's usual interval.
    uint32_t gpsPortReadIntervalMs = 0;
    bool gpsSingleShot = true;
    bool gpsAutoSensing = true;
};

inline constexpr ModuleVariant kCurrentModule{};

inline constexpr std::u16string_view kK7720rPorts[] = {
    u"Velmark K7720r Device Mgmt",
    u"Velmark K7720r Wireless Modem",
    u"Velmark K7720r Modem",
    u"Velmark K7720r NBX 1.0 Modem",
    u"Velmark K7720r NBX 1.0 Data Modem",
    u"Velmark K7720r NBX 1.0 Device Management",
    u"Velmark K7720r Mobile Broadband Minicard USB Modem",
    u"Velmark K7720r Mobile Broadband Minicard Modem",
    u"Velmark K7720r Mobile Broadband Minicard Data Modem",
    u"Velmark K7720r Mobile Broadband Minicard Device Management",
    u"Marwick K7720r Mobile Broadband Modem",
    u"Marwick K7720r Mobile Broadband Data Modem",
    u"Marwick K7720r Mobile Broadband Device Management",
    u"Brakton 7720 HSPA Mobile Broadband Minicard Modem",
    u"Brakton 7720 HSPA Mobile Broadband Minicard Modem 2",
    u"Brakton 7720 HSPA Mobile Broadband Minicard",
    u"K7720r Mobile Broadband Modem Port",
    u"K7720r Mobile Broadband Device Management",
    u"Brakton 7720 HSPA Mini-Card Modem",
    u"Brakton 7720 HSPA Mini-Card Device Management",
    u"MARWICK K7720r Mobile Broadband Modem",
    u"MARWICK K7720r Mobile Broadband Device Management",
};

/// The K7720r, which runs in back-compatible mode.
inline constexpr ModuleVariant kOlderModule{
    .descriptions = kK7720rPorts,
    .backCompatible = true,
    .extraReadyWaitMs = 2000,
    // It says that it is ready some seconds before it takes the radio reports.
    .setupRetries = 7,
    // It has none of those reports; a bare "AT" stands in their place, and an error there aborts the set-up.
    .setupReports = "AT\r\n",
    .versionQuery = "AT*EVERS\r\n",
    .fwProductLabel = "Software Product",
    .custProductLabel = "Customization Product",
    .custVersionLabel = "Customization Version",
    .ownDriverPackage = true,
    .reportsStatusChanges = false,
    .restoresRadioAfterSwitch = false,
    .refusesConnectionQueryWhenDown = true,
    .accountReset = "AT*EIAD=0\r\n",
    .unreadMarkNamesStorage = false,
    .takesSuplSettings = false,
    .gpsStatusNamesMode = false,
    .gpsPortReadByService = true,
    .gpsPortReadIntervalMs = 400,
    .gpsSingleShot = false,
    .gpsAutoSensing = false,
};

/// The kinds that the port look-up tells by their descriptions.
inline constexpr const ModuleVariant* kDescribedModules[] = {&kOlderModule};

/// The kind of the module whose port has been found since the port was last closed; the current kind until
/// then.
const ModuleVariant& PresentModule();
/// For the port look-up, and for the close of the port.
void SetPresentModule(const ModuleVariant& module);
void ForgetPresentModule();

}  // namespace trv
