#pragma once

// The values that describe the module. They travel as 32-bit words, and a module may report values that have
// no name here.

#include <cstdint>

namespace trv {

enum ModulePresentState : int32_t {
    MODULE_STATE_ABSENT = 0,
    MODULE_STATE_INITIALIZING = 1,
    MODULE_STATE_READY = 2,
};

/// The module's CFUN value.
enum RadioState : int32_t {
    RADIO_POWER_DOWN = 0,
    RADIO_ON = 1,
    RADIO_OFF = 4,
    RADIO_GSM_ONLY = 5,
    RADIO_WCDMA_ONLY = 6,
    RADIO_UNKNOWN = 7,
};

constexpr bool IsRadioOn(RadioState state) {
    return state == RADIO_ON || state == RADIO_GSM_ONLY || state == RADIO_WCDMA_ONLY;
}
constexpr bool IsSettable(RadioState state) {
    return IsRadioOn(state) || state == RADIO_OFF || state == RADIO_POWER_DOWN;
}

/// The hardware radio switch. "Enabled" means that it holds the radio off.
enum WDisableState : int32_t {
    W_DISABLE_DISABLED = 0,
    W_DISABLE_ENABLED = 1,
    W_DISABLE_UNKNOWN = 2,
};

enum SimLockState : int32_t {
    SIM_NOT_INSERTED = 1,
    SIM_BUSY = 2,
    SIM_FAILURE = 3,
    SIM_WRONG = 4,
    SIM_READY = 5,
    SIM_PIN = 6,
    SIM_PUK = 7,
    SIM_PH_SIM_PIN = 10,
    SIM_PH_NET_PIN = 11,
    SIM_PH_NETSUB_PIN = 12,
    SIM_PH_SP_PIN = 13,
    SIM_PH_CORP_PIN = 14,
    SIM_PH_ESL_PIN = 15,  ///< Clients are told SIM_PH_NET_PIN.
    SIM_BLOCKED = 16,
    SIM_UNKNOWN = 17,
    SIM_NEW = 18,  ///< Only ever an input: it is stored as SIM_UNKNOWN.
};

/// The status of +CREG and +CGREG.
enum RegistrationState : int32_t {
    REG_NOT_REGISTERED = 0,
    REG_HOME = 1,
    REG_SEARCHING = 2,
    REG_DENIED = 3,
    REG_UNKNOWN = 4,
    REG_ROAMING = 5,
};

constexpr bool IsRegistered(RegistrationState state) {
    return state == REG_HOME || state == REG_ROAMING;
}

enum AttachMode : int32_t {
    ATTACH_PS_AND_CS = 0,
    ATTACH_CS_ONLY = 1,
    ATTACH_PS_ONLY = 2,
    ATTACH_UNKNOWN = 3,
    ATTACH_QUERYING = 4,
};

enum ConnectionState : int32_t {
    CONNECTION_DISCONNECTED = 0,
    CONNECTION_CONNECTED = 1,
    CONNECTION_CONNECTING = 2,
    CONNECTION_VERIFYING = 3,  ///< Connected at the module, while the PC's adapter waits for its address.
};

enum GpsMode : int32_t {
    GPS_MODE_UNKNOWN = -1,
    GPS_MODE_OFF = 0,
    GPS_MODE_STANDALONE = 1,
    GPS_MODE_LTO = 2,
    GPS_MODE_SUPL = 3,
    GPS_MODE_PGPS = 4,
};

enum GpsStatus : int32_t {
    GPS_STATUS_UNKNOWN = -1,
    GPS_STATUS_OFF = 0,
    GPS_STATUS_SEARCHING = 1,
    GPS_STATUS_TRACKING = 2,
};

enum GpsSupport : int32_t {
    GPS_SUPPORT_UNKNOWN = 0,
    GPS_SUPPORTED = 1,
    GPS_NOT_SUPPORTED = 2,
};

enum ProfileStatus : int32_t {
    NO_PROFILE_SET = 0,
    NO_AUTO_PROFILE_MATCH_FOUND = 1,
    AUTO_PROFILE_SET = 2,
    MANUAL_PROFILE_SET = 3,
    MULTIPLE_AUTO_PROFILE_MATCHES_FOUND = 4,
    MANUAL_PROFILE_SET_PROVISIONING = 5,
};

enum PcMaker : int32_t {
    PC_MAKER_UNKNOWN = 0,
    PC_MAKER_MARWICK = 1,
    PC_MAKER_BRAKTON = 2,
    PC_MAKER_STELLAN = 3,
    PC_MAKER_CORVEL = 4,
    PC_MAKER_QUINTOR = 5,
    PC_MAKER_OTHER = 6,
};

}  // namespace trv
