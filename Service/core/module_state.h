#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "Service/core/cmd_handler.h"
#include "Service/link/module_model.h"

namespace trv {

struct NetStats;

const char* ProfileStatusName(ProfileStatus status);

/// What the service knows of the module, and the decisions that follow from a change: commands to queue and
/// events to send. Its operations are in the files module_state*.cpp, one for each subject.
///
/// Any thread may call any operation. `m_mutex` guards the fields and nothing else: it is released before a
/// command is queued, an event sent, the registry touched or a wait begun, and getters return copies.
class CModuleState final : public ModuleModel {
    template <class T>
    T Read(const T& field) const {
        const std::lock_guard lock{m_mutex};
        return field;
    }
    /// Returns the old value.
    template <class T>
    T Write(T& field, std::type_identity_t<T> value) {
        const std::lock_guard lock{m_mutex};
        std::swap(field, value);
        return value;
    }
    /// The one way for a change that reads some fields and writes others: `decide` reads and writes them in one
    /// step under the lock, and returns what is to be done once the lock is released (commands to queue, events
    /// to send, the registry), which the caller then does. Nothing can come in between, so no update made
    /// meanwhile is lost.
    template <class Decision>
    auto Decide(Decision&& decide) {
        const std::lock_guard lock{m_mutex};
        return std::forward<Decision>(decide)();
    }
    /// The same for a decision that reads several fields and writes none.
    template <class Decision>
    auto Decide(Decision&& decide) const {
        const std::lock_guard lock{m_mutex};
        return std::forward<Decision>(decide)();
    }

public:
    using OptionalText = std::optional<std::string>;
    static constexpr char kNoAddress[] = "0.0.0.0";

    CModuleState(CCmdHandler& cmdHandler, CDataCache& dataCache);
    ~CModuleState() override;

    CCmdHandler& GetCmdHandler() const { return m_cmdHandler; }
    void SetClientCallback(PacketSink callback) { Write(m_clientCallback, std::move(callback)); }

    // ---- Presence and power ----

    ModulePresentState GetModulePresentState() const { return Read(m_presentState); }
    /// MODULE_STATE_READY is taken only from MODULE_STATE_INITIALIZING: the module may have gone meanwhile.
    void SetModulePresentState(ModulePresentState state);
    void InitializationDone();
    /// SYS_SUSPEND and SYS_SHUTDOWN close the module down; anything else resumes.
    void UpdatePowerState(SystemEvent event);
    /// Closes the module down if that is still asked for. A resume that overtakes the sleep preparation has
    /// done so already, and must not be followed by a second close that nothing would wake from.
    void CloseDownIfPreparingForSleep(SystemEvent event);
    /// Tells the monitors that the core has stopped; they hear nothing after that.
    void StopMonitors();

    bool IsSystemInSleep() const { return Read(m_systemInSleep); }
    bool IsPrepareForSleep() const { return Read(m_prepareForSleep); }
    void SetPrepareForSleep(bool prepare) { Write(m_prepareForSleep, prepare); }
    bool IsEmrdyReceived() const { return Read(m_emrdyReceived); }
    void SetEmrdyReceived() { Write(m_emrdyReceived, true); }
    void ClearEmrdyReceived() { Write(m_emrdyReceived, false); }

    bool IsEchoEnabled() const override { return Read(m_echoEnabled); }
    void SetEchoEnabled() override;
    void SetEchoDisabled() override;
    bool IsTransparentChannelMode() const { return Read(m_live.transparentChannelMode); }
    void SetTransparentChannelMode(bool on) { Write(m_live.transparentChannelMode, on); }
    bool IsWakeSupported() const { return Read(m_live.wakeSupported); }
    void SetWakeSupported(bool supported) { Write(m_live.wakeSupported, supported); }

    // ---- Radio ----

    RadioState GetRadioState() const { return Read(m_radioState); }
    RadioState GetLastKnownRadioState() const { return Read(m_lastKnownRadioState); }
    void SetLastKnownRadioState(RadioState state) { Write(m_lastKnownRadioState, state); }
    int32_t GetUseModuleRadioLogic() const { return Read(m_useModuleRadioLogic); }
    void SetUseModuleRadioLogic(int32_t value) { Write(m_useModuleRadioLogic, value); }

    /// RADIO_POWER_DOWN is never stored.
    void UpdateCFUN(RadioState state, bool sendEvent) override;
    /// Takes the radio state as the one to restore at the next start.
    void UpdateLastKnownRadioState() override;
    void SetLastKnownRadioStateWhenWDisableToggled(RadioState state, WDisableState wDisable);
    void UpdateE2CFUN(WDisableState state) override;

    // ---- SIM ----

    /// As the module gave it, where clients are told SIM_PH_NET_PIN for SIM_PH_ESL_PIN.
    SimLockState GetCpinState() const { return Read(m_live.rawSimLockState); }
    std::string GetImei() const { return Read(m_imei); }
    std::string GetImsi() const { return Read(m_imsi); }
    std::string GetImsiMcc() const { return Read(m_imsiMcc); }
    std::string GetImsiMnc() const { return Read(m_imsiMnc); }
    int32_t GetMncLength() const { return Read(m_mncLength); }
    OptionalText GetServiceProviderName() const { return Read(m_live.provider.name); }
    std::optional<std::u16string> GetServiceProviderNameW() const { return Read(m_live.provider.nameW); }
    uint8_t GetSpnDisplayCondition() const { return Read(m_live.provider.displayCondition); }

    enum CspState : int32_t { CSP_NOT_READ, CSP_READ, CSP_UNREADABLE };
    CspState GetCspPlmnModeState() const { return Read(m_cspPlmnModeState); }
    void SetCspPlmnModeState(CspState state) { Write(m_cspPlmnModeState, state); }
    bool IsManualSelectionAllowed() const { return Read(m_manualSelectionAllowed); }
    void SetManualSelectionAllowed(bool allowed) { Write(m_manualSelectionAllowed, allowed); }
    void UpdateManualSelectionAllowed(bool allowed);

    /// Core thread only, since a swap reaches into the data cache.
    void UpdateCPIN(SimLockState state) override;
    /// Some errors of other commands tell the state of the SIM.
    void UpdateCpinFromError(ErrorCode result);
    void UpdateImeiNumber(std::string_view imei);
    void UpdateImsiNumber(std::string_view imsi);
    // These take EF ICCID, EF SPN and EF SPDI in hexadecimal.
    void UpdateIccidNumber(std::string_view hex);
    void SetServiceProviderInfo(std::string_view hex);
    void SetServiceProviderDisplayInfo(std::string_view hex);
    bool IsInSpdiList(std::string_view plmn) const;

    // ---- Registration ----

    RegistrationState GetRegistrationState() const { return Read(m_live.registration); }
    RegistrationState GetCsRegistrationState() const { return Read(m_live.csRegistration); }
    RegistrationState GetPsRegistrationState() const { return Read(m_live.psRegistration); }
    int32_t GetServiceType() const { return Read(m_live.serviceType); }
    std::string GetCellId() const { return Read(m_cell.id); }
    std::string GetLac() const { return Read(m_cell.lac); }
    OptionalText GetOperatorName() const { return Read(m_live.network.name); }
    OptionalText GetOperatorNumber() const { return Read(m_live.network.number); }
    OptionalText GetOperatorMcc() const { return Read(m_live.network.mcc); }
    OptionalText GetOperatorMnc() const { return Read(m_live.network.mnc); }
    OptionalText GetLoci() const { return Read(m_live.network.loci); }

    struct CellInformation {
        int32_t serviceType;
        std::string id, mcc, mnc, lac;
        Bytes Payload() const {
            return PayloadWriter{}.I32(serviceType).Text(id).Text(mcc).Text(mnc).Text(lac).Take();
        }
    };
    /// Nothing until the network and its service are known.
    std::optional<CellInformation> GetCellInformation() const;

    void UpdateRegistrationStateCS(RegistrationState state, std::string_view cellId,
                                   std::string_view lac) override;
    void UpdateRegistrationStatePS(RegistrationState state, std::string_view cellId,
                                   std::string_view lac) override;
    void SetAttachMode(AttachMode mode);
    void UpdateRegistrationService(int32_t serviceType);
    /// Also starts the automatic connection.
    void UpdateExtendedRegistration(int32_t serviceType, const std::string& name, const std::string& secondName,
                                    const std::string& number, const std::string& loci);
    void UpdateIndicator(int32_t indicator, int32_t value);

    // ---- Profiles ----

    ProfileStatus GetProfileStatus() const { return Read(m_profileStatus); }
    ConnectionProfile GetCurrentProfile() const { return Read(m_currentProfile); }
    ProfileStatus GetSuplProfileStatus() const { return Read(m_suplProfileStatus); }
    SuplProfile GetSuplProfile() const { return Read(m_suplProfile); }
    /// The current profile, if there is one to connect with.
    std::optional<ConnectionProfile> GetProfileInUse() const;

    /// Chooses the profile that the setting `ProfileId` names, or else by the SIM.
    void SearchFindAndSetAnApnIfPossible();
    /// Follows the chosen profile when it has been changed, and chooses again when it has gone.
    void OnCustomProfilesChanged();
    void SetProfileStatus(ProfileStatus status, const ConnectionProfile* profile = nullptr);
    void SearchFindAndSetSuplSettingsIfPossible();
    void UpdateSuplProfileState(ProfileStatus status, const SuplProfile& profile);
    /// `administrativeData` is the SIM's EF AD in hexadecimal; empty when it could not be read.
    void TryToDetermineMncLength(const std::string& imsi, std::string_view administrativeData);

    // ---- Connection ----

    ConnectionState GetConnectionState() const { return Read(m_live.connectionState); }
    bool IsConnectionActive() const { return GetConnectionState() != CONNECTION_DISCONNECTED; }
    int32_t GetDisconnectCause() const { return Read(m_live.disconnectCause); }
    std::string GetIpAddress() const { return Read(m_live.ipAddress); }
    std::string GetPrimaryDns() const { return Read(m_primaryDns); }
    std::string GetSecondaryDns() const { return Read(m_secondaryDns); }
    /// Which APN of the profile is being tried: 1 the primary, 2 the secondary, 0 none.
    int32_t GetApnIndex() const { return Read(m_apnIndex); }
    void SetApnIndex(int32_t index) { Write(m_apnIndex, index); }

    /// What the module reports. Clients hear of it from the follow-up command that this queues.
    void UpdateConnectionState(ConnectionState state, int32_t cause);
    /// Takes what the module answered to *ENAP?, unless a report has changed the state since it was asked.
    void TakeConnectionAnswer(ConnectionState answer, ConnectionState whenAsked);
    struct IpSettings {
        std::string address = kNoAddress, primaryDns = kNoAddress, secondaryDns = kNoAddress;
    };
    /// What the follow-up found. Connected with an error means that the PC cannot use the connection.
    void UpdateExtendedConnectionState(ConnectionState state, ErrorCode result,
                                       const IpSettings& settings = {kNoAddress, kNoAddress, kNoAddress});

    /// Adds the connection to the totals and the history, if the new state ends it.
    void StopSessionStatistics(ConnectionState newState);
    /// The same for the connection so far, which then counts from 0. Returns its new start time, or -1.
    int64_t ResetSessionStatistics();
    /// Milliseconds of the present connection, or else of the last one.
    uint32_t GetConnectionDuration() const;
    /// Fills `traffic` in even when the result is TRV_NOT_CONNECTED.
    ErrorCode GetNetStatistics(NetStats& traffic) const;

    PcMaker GetPcMaker();

    // ---- GPS ----

    GpsMode GetGpsMode() const { return Read(m_live.gpsMode); }
    GpsStatus GetGpsStatus() const { return Read(m_live.gpsStatus); }
    int32_t GetAgpsStatus() const { return Read(m_live.gpsFallbackStatus); }
    void SetAgpsStatus(int32_t status) { Write(m_live.gpsFallbackStatus, status); }
    int32_t GetGpsFixInterval() const { return Read(m_live.gpsFixInterval); }
    void SetGpsFixInterval(int32_t seconds) { Write(m_live.gpsFixInterval, seconds); }
    GpsSupport GetGpsStandaloneSupport() const { return Read(m_live.gpsSupport[0]); }
    GpsSupport GetGpsLtoSupport() const { return Read(m_live.gpsSupport[1]); }
    GpsSupport GetGpsSuplSupport() const { return Read(m_live.gpsSupport[2]); }
    GpsSupport GetGpsPgpsSupport() const { return Read(m_live.gpsSupport[3]); }
    void SetGpsStandaloneSupport(GpsSupport value) { Write(m_live.gpsSupport[0], value); }
    void SetGpsLtoSupport(GpsSupport value) { Write(m_live.gpsSupport[1], value); }
    void SetGpsSuplSupport(GpsSupport value) { Write(m_live.gpsSupport[2], value); }
    void SetGpsPgpsSupport(GpsSupport value) { Write(m_live.gpsSupport[3], value); }
    /// The modes 1 to 4 that the module is known to have.
    bool IsGpsModeSupported(int32_t mode) const;
    /// The mode last set on the older module, whose status report leaves it out.
    bool IsBriselGpsStandalone() const { return Read(m_live.briselGpsStandalone); }
    bool IsBriselGpsLto() const { return Read(m_live.briselGpsLto); }
    void SetBriselGpsStandalone(bool on) { Write(m_live.briselGpsStandalone, on); }
    void SetBriselGpsLto(bool on) { Write(m_live.briselGpsLto, on); }
    /// The mode that the older module's status report stands for: 2 LTO, 1 standalone, 0 neither.
    int32_t BriselGpsMode() const;
    /// Asks for the position to be read, and given to the cell database, at the next LTO fix.
    void SetPositionWanted(bool wanted) { Write(m_live.gpsPositionWanted, wanted); }

    /// Takes what the module reports or was told, falls back to standalone where the module has given up an
    /// assisted mode, and tells the clients. `force` reports it even when nothing has changed.
    void UpdateGPSStatus(int32_t mode, int32_t status, int32_t trackingStatus, int32_t fallbackStatus,
                         bool force);
    void UpdateAgpsStatus(int32_t fallbackStatus);
    /// The GPS port of the older module has a new fix.
    void NewGPSFixDetected();

    // ---- Messages ----

    /// How new messages are reported: not at all, as PDUs, or decoded and joined.
    enum SmsMode : uint32_t { SMS_MODE_OFF, SMS_MODE_PDU, SMS_MODE_TEXT };
    SmsMode GetSmsMode() const { return Read(m_smsMode); }
    void SetSmsMode(SmsMode mode) { Write(m_smsMode, mode); }
    static constexpr uint32_t kDefaultSmsValiditySeconds = 86400;
    uint32_t GetSmsValidityPeriod() const { return Read(m_smsValiditySeconds); }
    void SetSmsValidityPeriod(uint32_t seconds) { Write(m_smsValiditySeconds, seconds); }
    bool GetSmsStatusReportRequest() const { return Read(m_smsStatusReportRequest); }
    void SetSmsStatusReportRequest(bool request) { Write(m_smsStatusReportRequest, request); }
    bool GetSmsReplyPath() const { return Read(m_smsReplyPath); }
    void SetSmsReplyPath(bool replyPath) { Write(m_smsReplyPath, replyPath); }
    OptionalText GetSmsServiceCenter() const { return Read(m_live.smsServiceCenter); }
    void SetSmsServiceCenter(OptionalText number) { Write(m_live.smsServiceCenter, std::move(number)); }
    /// 1 for reading and deleting, 2 for writing and sending, 3 for receiving.
    uint32_t GetMessageStorage(size_t which) const { return Read(m_messageStorage).at(which - 1); }
    /// Both queue the command that tells the module.
    void UpdateMessageStorage(uint32_t read, uint32_t write, uint32_t receive);
    void SetDefaultMessageStorage();

    // ---- The internet and GPS assistance data ----

    bool IsInternetAvailable() const { return Read(m_internetAvailable); }
    /// Tells the module when it changes.
    void setInternetAvailable(bool available);
    static bool IsAssistedGPSDownloadEventEnabled();
    static bool SetAssistedGPSDownloadEventEnabled(bool enabled);
    /// Asks the clients, when the setting wants that, and waits for their answer; no answer is a refusal, and
    /// so is `cancel`, a manual-reset event. One question at a time.
    bool IsAssistedGPSDownloadAllowed(os::Event* cancel = nullptr);
    /// Dropped while no question is open.
    void SetAssistedGPSDownloadAnswer(bool allowed);

    // ---- Events. A client id of kAllClients sends to all. ----

    /// Sends a packet that was built elsewhere. False when there is nobody to send it to yet.
    bool SendToClients(const CommandPacket& packet) const;
    void SendModuleStateEvent(uint32_t clientId, ModulePresentState state) const;
    void SendModuleStateEventTo(uint32_t clientId) const {
        SendModuleStateEvent(clientId, GetModulePresentState());
    }
    void SendCfunEvent(uint32_t clientId = kAllClients) const;
    void SendSimLockStateEvent(uint32_t clientId = kAllClients) const;
    void SendNetRegistrationEvent(uint32_t clientId = kAllClients) const;
    void SendConnectionEvent(uint32_t clientId = kAllClients) const;
    void SendGPSEvent(uint32_t clientId = kAllClients) const;
    void SendProfileEvent(uint32_t clientId = kAllClients) const;
    void SendRssiEvent(int32_t level) const;
    void SendWDisableEvent(uint32_t clientId = kAllClients) const;
    void SendMessageRelayEvent(int32_t value) const;
    void SendAllowManualSelectionModeEvent(bool allowed) const;
    void SendSuplProfileEvent(uint32_t clientId = kAllClients) const;
    void SendSimHotSwapStateEvent(bool inserted) const;
    void SendPSRegistrationStateEvent(uint32_t clientId = kAllClients) const;
    void SendCSRegistrationStateEvent(uint32_t clientId = kAllClients) const;
    void SendCurrentCellInformation(uint32_t clientId = kAllClients) const;
    void SendGPSDownloadEvent(uint32_t clientId = kAllClients) const;

    // ---- Requests that the API thread answers at once. Anything but 0 is left for the caller to send. ----

    ErrorCode HandleDirectStatusRequest(const CommandPacket& request) const;
    ErrorCode HandleStatisticsRequest(const CommandPacket& request) const;
    ErrorCode HandleDebugStatusDump() const;
    ErrorCode HandleDiagnosRequest(const CommandPacket& request) const;

private:
    struct Network {
        OptionalText name, number, mcc, mnc, loci;
    };
    struct ServiceProvider {
        uint8_t displayCondition = 0;
        OptionalText name;  ///< Absent when the SIM has it in UCS-2.
        std::optional<std::u16string> nameW;
        std::vector<std::string> spdiList;
    };
    struct Cell {
        std::string id = "0FFFFFFF";
        std::string lac;
    };

    /// What holds only while the module is there, by subject: ResetState() returns it to these values, but for
    /// the PGPS support, the older module's GPS mode and the wish for a position.
    struct Live {
        // Presence and power.
        int64_t moduleAvailableTime = 0;
        bool transparentChannelMode = false;
        bool wakeSupported = false;

        // SIM.
        SimLockState simLockState = SIM_UNKNOWN;
        SimLockState rawSimLockState = SIM_UNKNOWN;
        ServiceProvider provider;

        // Registration.
        AttachMode attachMode = ATTACH_UNKNOWN;
        RegistrationState csRegistration = REG_UNKNOWN;
        RegistrationState psRegistration = REG_UNKNOWN;
        RegistrationState registration = REG_UNKNOWN;
        int32_t serviceType = 0;
        Network network;

        // Connection.
        ConnectionState connectionState = CONNECTION_DISCONNECTED;
        /// What clients were last told, which lags behind while a follow-up command waits in the queue.
        ConnectionState announcedConnectionState = CONNECTION_DISCONNECTED;
        int32_t disconnectCause = 0;
        ErrorCode lastConnectionResult = TRV_NO_ERRORS;
        std::string ipAddress = kNoAddress;

        // GPS.
        GpsMode gpsMode = GPS_MODE_UNKNOWN;
        GpsStatus gpsStatus = GPS_STATUS_UNKNOWN;
        int32_t gpsTrackingStatus = -1;
        int32_t gpsFallbackStatus = 0;
        int32_t gpsFixInterval = 0;
        /// Standalone, LTO, SUPL and PGPS.
        std::array<GpsSupport, 4> gpsSupport{};
        bool briselGpsStandalone = false;
        bool briselGpsLto = false;
        bool gpsPositionWanted = false;

        // Messages.
        OptionalText smsServiceCenter;
    };

    const Catalog& Make() const { return m_cmdHandler.Make(); }
    void Queue(CmdPtr command) const { m_cmdHandler.AddCommandToQueue(std::move(command)); }
    /// False when there is nobody to send to yet.
    bool Send(const CommandPacket& packet) const;

    CCmdHandler& m_cmdHandler;
    CDataCache& m_dataCache;
    mutable std::recursive_mutex m_mutex;
    PacketSink m_clientCallback;
    Live m_live;

    // ---- Presence and power ----

    void OnModuleReady();
    void OnModuleAbsent();
    void ResetState();
    ModulePresentState ReportedState(ModulePresentState state) const;

    /// These two each make a sequence of changes one step. They are taken in this order, and before `m_mutex`.
    std::recursive_mutex m_powerMutex;
    std::mutex m_presenceMutex;
    bool m_monitorsStopped = false;
    ModulePresentState m_presentState = MODULE_STATE_ABSENT;
    bool m_isInitialized = false;       ///< A module has been set up since the service started.
    bool m_initializationDone = false;  ///< This one has.
    bool m_systemInSleep = false;
    bool m_prepareForSleep = false;
    bool m_emrdyReceived = false;
    bool m_echoEnabled = true;

    // ---- Radio ----

    RadioState m_radioState = RADIO_UNKNOWN;
    RadioState m_lastKnownRadioState = RADIO_UNKNOWN;
    WDisableState m_wDisableState = W_DISABLE_UNKNOWN;
    int32_t m_useModuleRadioLogic = 0;

    // ---- SIM ----

    void ForgetSim();
    void StoreImeiAndUpdateRadioState();

    std::string m_imei, m_imsi, m_iccid, m_imsiMcc, m_imsiMnc;
    int32_t m_mncLength = 0;
    CspState m_cspPlmnModeState = CSP_NOT_READ;
    bool m_manualSelectionAllowed = false;

    // ---- Registration ----

    /// True when the state has changed.
    bool StoreRegistration(RegistrationState& field, Cell& cell, RegistrationState state,
                           std::string_view cellId, std::string_view lac);
    /// True while the registration cannot be resolved; SetAttachMode() comes back to it.
    bool AwaitAttachMode();
    void UpdateRegistrationStateCurrent();
    void QueueRegistrationFollowUp() const;
    void ConnectAutomatically() const;

    Cell m_csCell, m_psCell, m_cell;

    // ---- Profiles ----

    void SelectCustomProfile(const ConnectionProfile& profile);
    void SelectAutomaticProfile();

    /// Makes a choice of profile one step. Taken after `m_presenceMutex` and before `m_mutex`.
    std::mutex m_selectionMutex;
    ProfileStatus m_profileStatus = NO_PROFILE_SET;
    ConnectionProfile m_currentProfile{.nProfileId = -1};
    std::vector<ConnectionProfile> m_profileMatches;
    ProfileStatus m_suplProfileStatus = NO_PROFILE_SET;
    SuplProfile m_suplProfile;

    // ---- Connection ----

    struct ConnectionChange {
        bool causeChanged;
        ConnectionState before;
    };
    ConnectionChange StoreConnectionState(ConnectionState state, int32_t cause);
    void ActOnConnectionState(const ConnectionChange& change, ConnectionState state, int32_t cause);
    /// Returns the start time, or -1 when the module has gone.
    int64_t BeginStatistics();
    /// False when they were not running.
    bool EndStatistics();
    static void WriteNetStatistics(int64_t startTime, uint32_t duration);

    std::string m_primaryDns = kNoAddress;
    std::string m_secondaryDns = kNoAddress;
    int32_t m_apnIndex = 0;
    bool m_linkLocalRestartAllowed = true;
    struct Session {
        int64_t startTime;
        uint32_t startTick;
    };
    /// Makes the start or end of the statistics one step. Taken after `m_presenceMutex` and before `m_mutex`.
    std::mutex m_statisticsMutex;
    std::optional<Session> m_session;  ///< While statistics run.
    uint32_t m_lastConnectionDuration = 0;
    PcMaker m_pcMaker = PC_MAKER_UNKNOWN;

    // ---- GPS ----

    /// What follows from a new GPS status.
    struct GpsChange {
        bool fallBack = false, readPosition = false, changed = false;
        bool laterEvent = false;  ///< Off with no fix interval: the event waits, since an "on" may follow.
    };
    /// Nothing when nothing has changed.
    std::optional<GpsChange> DecideGpsStatus(int32_t mode, int32_t status, int32_t trackingStatus,
                                             int32_t fallbackStatus, bool force);
    void ActOnGpsStatus(const std::optional<GpsChange>& change);
    /// Sends the GPS event a little later, unless a newer change sends it first.
    void SendGPSEventLater();
    void CancelLaterGPSEvent();
    /// The one thread that sends the late events. It lives as long as the state, so that the service's
    /// threads do not come and go with the receiver.
    void GpsEventTimer();

    std::mutex m_gpsEventMutex;
    bool m_gpsEventPending = false;
    uint64_t m_gpsEventRequest = 0;
    std::atomic<bool> m_gpsEventTimerStop{false};
    os::Event m_gpsEventArmed{os::Event::AutoReset};
    os::Event m_gpsEventCancel{os::Event::ManualReset};

    // ---- Messages ----

    SmsMode m_smsMode = SMS_MODE_OFF;
    uint32_t m_smsValiditySeconds = kDefaultSmsValiditySeconds;
    bool m_smsStatusReportRequest = false;
    bool m_smsReplyPath = false;
    std::array<uint32_t, 3> m_messageStorage{};

    // ---- The internet and GPS assistance data ----

    /// A question that is open when the module goes is refused.
    void RefuseOpenQuestion();

    bool m_internetAvailable = false;
    struct DownloadQuestion {
        os::Event answered{os::Event::ManualReset};
        bool allowed = false;
    };
    std::mutex m_questionMutex;  ///< Held while a question is open.
    std::mutex m_answerMutex;
    std::shared_ptr<DownloadQuestion> m_question;

    /// Last, since it starts in the constructor and may use every field above.
    std::thread m_gpsEventThread;
};

}  // namespace trv
