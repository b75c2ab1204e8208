#pragma once

// The radio and the network that it is registered with.

#include "base.h"

namespace trelvane {

enum MbnRadioState : uint32_t {
    MBN_RADIO_STATE_UNKNOWN = 0,
    MBN_RADIO_STATE_OFF = 1,
    MBN_RADIO_STATE_GSM_ONLY = 2,
    MBN_RADIO_STATE_WCDMA_ONLY = 3,
    MBN_RADIO_STATE_ON = 4,
};

/// States are MbnRadioState values. Callbacks go to MBN_EVENT_TYPE_RADIO_EVENTS.
class IMbnRadio : public IMbnBase {
public:
    /// The state that the radio is in.
    virtual MbnResult get_SoftwareRadioState(uint32_t* state) = 0;
    /// OnSetSoftwareRadioStateComplete.
    virtual MbnResult SetSoftwareRadioState(uint32_t state, uint32_t* requestId) = 0;
    /// The state for start-up. The service reports none, so this gives E_MBN_FAILURE.
    virtual MbnResult GetAutomaticRadioState(uint32_t* state) = 0;
    /// OnSetAutoRadioStateComplete.
    virtual MbnResult SetAutomaticRadioState(uint32_t state, uint32_t* requestId) = 0;
    /// On when the radio keeps its state while the PC sleeps, else off.
    virtual MbnResult GetSleepRadioState(uint32_t* state) = 0;
    /// OnSetSleepRadioStateComplete.
    virtual MbnResult SetSleepRadioState(uint32_t state, uint32_t* requestId) = 0;
    /// The notebook's radio switch: on or off.
    virtual MbnResult get_HardwareRadioState(uint32_t* state) = 0;
};

/// Whether the radio stays as it is, instead of going off, while the PC sleeps or is shut down; 0 or 1.
class IMbnRadioEx_1 : public IMbnRadio {
public:
    virtual MbnResult GetKeepRadioStateDuringSleep(bool* keep) = 0;
    virtual MbnResult SetKeepRadioStateDuringSleep(uint8_t keep) = 0;
    virtual MbnResult GetKeepRadioStateDuringShutdown(bool* keep) = 0;
    virtual MbnResult SetKeepRadioStateDuringShutdown(uint8_t keep) = 0;
};

enum MbnRegisterState : uint32_t {
    MBN_REGISTRATION_UNKNOWN = 0,
    MBN_REGISTRATION_NONE = 1,
    MBN_REGISTRATION_SEARCHING = 2,
    MBN_REGISTRATION_HOME = 3,
    MBN_REGISTRATION_ROAMING = 4,
    MBN_REGISTRATION_DENIED = 6,
};

enum MbnRegisterMode : uint32_t {
    MBN_SELECTION_UNKNOWN = 0,
    MBN_SELECTION_AUTOMATIC = 1,
    MBN_SELECTION_MANUAL = 2,
};

/// Bits.
enum MbnDataClass : uint32_t {
    MBN_DATA_NONE = 0,
    MBN_DATA_GPRS = 0x1,
    MBN_DATA_EDGE = 0x2,
    MBN_DATA_UMTS = 0x4,
    MBN_DATA_HSDPA = 0x8,
    MBN_DATA_HSUPA = 0x10,
    MBN_DATA_LTE = 0x20,
    MBN_DATA_CUSTOM = 0x80000000,  ///< HSPA Evolution.
};

/// Callbacks go to MBN_EVENT_TYPE_REGISTRATION_EVENTS_EX_1, or else to MBN_EVENT_TYPE_REGISTRATION_EVENTS.
class IMbnRegistration : public IMbnBase {
public:
    /// An MbnRegisterState.
    virtual MbnResult GetRegisterState(uint32_t* state) = 0;
    /// An MbnRegisterMode.
    virtual MbnResult GetRegisterMode(uint32_t* mode) = 0;
    /// The digits of the network's MCC and MNC.
    virtual MbnResult GetProviderID(MbnString* id) = 0;
    /// The operator's name as it should be shown.
    virtual MbnResult GetProviderName(MbnString* name) = 0;
    /// One MbnDataClass.
    virtual MbnResult GetCurrentDataClass(uint32_t* dataClass) = 0;
    /// The provider and the MbnDataClass bits count for manual selection only. OnSetRegisterModeComplete.
    virtual MbnResult SetRegisterMode(uint32_t mode, const MbnChar* providerId, uint32_t dataClasses,
                                      uint32_t* requestId) = 0;
    /// 2 when the SIM allows manual selection, 1 when it does not, 0 after a failure.
    virtual MbnResult GetManualRegisterModeAllowed(uint32_t* allowed) = 0;
    /// Band n is the bit 1 << n, and 0 is none. The frequency is in Hz.
    virtual MbnResult GetCurrentBand(uint32_t* bandClass, uint32_t* centerFrequency) = 0;
};

class IMbnRegistrationEx_1 : public IMbnRegistration {
public:
    /// The MbnRegisterState for packet-switched service.
    virtual MbnResult GetPSRegisterState(uint32_t* state) = 0;
    /// The MbnRegisterState for circuit-switched service.
    virtual MbnResult GetCSRegisterState(uint32_t* state) = 0;
    /// E_MBN_NO_VALID_DATA while the module is not registered.
    virtual MbnResult GetCurrentCellInformation(MbnString* cellId, MbnString* mcc, MbnString* mnc,
                                                MbnString* lac, uint32_t* dataClass) = 0;
};

class IMbnSignal : public IMbnBase {
public:
    /// 0 to 5; 99 after a failure.
    virtual MbnResult GetSignalStrength(uint32_t* strength) = 0;
};

/// When the module reports the signal: an interval of at most 600 and a level of at most 5.
class IMbnSignalReporting : public IMbnBase {
public:
    virtual MbnResult GetSignalStrengthReporting(uint32_t* interval, uint32_t* level) = 0;
    virtual MbnResult SetSignalStrengthReporting(uint32_t interval, uint32_t level) = 0;
};

struct FrequencyBand {
    uint32_t id;  ///< 1 to 10 are WCDMA bands, 32 to 36 GSM bands.
    uint8_t enabled;
};

/// Frees a record from GetFrequencyBands(). They come from the strings' heap, which all compilers share.
inline void MbnFreeFrequencyBand(FrequencyBand* band) {
    MbnFreeString(reinterpret_cast<MbnString>(band));
}

class IMbnFrequency : public IMbnBase {
public:
    /// Bands that are not listed as enabled are switched off. Null entries are passed over.
    virtual MbnResult SetFrequencyBands(FrequencyBand* const* bands, const int32_t* count) = 0;
    /// A list of the module's bands; free each with MbnFreeFrequencyBand().
    virtual MbnResult GetFrequencyBands(FrequencyBand** bands, int32_t* count) = 0;
};

MBN_EXPORT IMbnRadio* IMbnRadioGetNew();
MBN_EXPORT IMbnRadioEx_1* IMbnRadioGetNewEx_1();
MBN_EXPORT IMbnRegistration* IMbnRegistrationGetNew();
MBN_EXPORT IMbnRegistrationEx_1* IMbnRegistrationGetNewEx_1();
MBN_EXPORT IMbnSignal* IMbnSignalGetNew();
MBN_EXPORT IMbnSignalReporting* IMbnSignalReportingGetNew();
MBN_EXPORT IMbnFrequency* IMbnFrequencyGetNew();

}  // namespace trelvane
