#pragma once

// The module's GPS receiver.

#include "base.h"

namespace trelvane {

/// Stands for a mode or status that the library does not know.
constexpr uint32_t MBN_GPS_UNKNOWN = 0xFFFFFFFF;

enum MbnGpsMode : uint32_t {
    MBN_GPS_MODE_OFF = 0,
    MBN_GPS_MODE_STANDALONE = 1,
    MBN_GPS_MODE_LTO = 2,   ///< With downloaded long-term orbits.
    MBN_GPS_MODE_SUPL = 3,  ///< Assisted by the operator's server.
    MBN_GPS_MODE_PGPS = 4,  ///< With downloaded predictions.
};

enum MbnGpsStatus : uint32_t {
    MBN_GPS_OFF = 0,
    MBN_GPS_SEARCHING = 1,
    MBN_GPS_TRACKING = 2,
};

struct GpsStatusInfo {
    uint32_t mode;  ///< An MbnGpsMode.
    uint32_t fixInterval;
    uint32_t status;  ///< An MbnGpsStatus.
    uint32_t trackingStatus;
    uint32_t fallbackStatus;  ///< 0, or why an assisted mode gave way to standalone: 1 to 10, or 100.
};

struct GpsPositionInfo {
    double latitude;  ///< Degrees, never negative.
    char northSouth;  ///< 'N' or 'S'.
    double longitude;
    char eastWest;  ///< 'E' or 'W'.
    int32_t altitude;
    int32_t horizontalAccuracy;
    int32_t verticalAccuracy;
};

struct GpsSupportedTypes {
    bool standalone, lto, supl;
};

struct GpsSupportedTypesEx_1 {
    bool standalone, lto, supl, singleShot, pgps;
};

struct GpsSuplFlags {
    uint8_t enabled;
    uint8_t networkInitiatedAllowed;
};

class IMbnGps : public IMbnBase {
public:
    virtual MbnResult GetGpsStatus(GpsStatusInfo* status) = 0;
    /// An MbnGpsMode and 1 to 60 seconds. It may block while it looks up the user's HTTP proxy, which the
    /// service uses for its downloads. OnSetModeComplete, of MBN_EVENT_TYPE_GPS_EVENTS only.
    virtual MbnResult SetMode(uint32_t mode, uint32_t fixInterval, uint32_t* requestId) = 0;
    /// The number of the COM port that carries NMEA. Blocks for at most 20 s.
    virtual MbnResult GetComPort(uint32_t* port) = 0;
    virtual MbnResult GetSuplConfig(GpsSuplFlags* flags, MbnString* slpAddress, MbnString* userName,
                                    MbnString* password, MbnString* apn, MbnString* authentication) = 0;
    virtual MbnResult SetSuplConfig(GpsSuplFlags flags, const MbnChar* slpAddress, const MbnChar* userName,
                                    const MbnChar* password, const MbnChar* apn,
                                    const MbnChar* authentication) = 0;
    /// Answers OnGpsSuplNotification.
    virtual MbnResult SendSuplNotificationResponse(uint32_t messageId, uint8_t allow) = 0;
    /// Answers OnGpsCertificateUnknown.
    virtual MbnResult SendGpsCertificateUnknownResponse(uint32_t messageId, uint8_t allow) = 0;
    virtual MbnResult GetSupportedGpsTypes(GpsSupportedTypes* types) = 0;
    /// E_MBN_NO_VALID_DATA without a fix.
    virtual MbnResult GetPosition(GpsPositionInfo* position) = 0;
};

class IMbnGpsEx_1 : public IMbnGps {
public:
    virtual MbnResult GetSupportedGpsTypesEx_1(GpsSupportedTypesEx_1* types) = 0;
};

struct GpsAutoSensingConfig {
    uint8_t enable;
    int32_t mode;  ///< An MbnGpsMode.
    int32_t fixInterval;
};

/// With auto-sensing the service runs the receiver while a program has the NMEA port open.
class IMbnGpsAutoSensing : public IMbnBase {
public:
    virtual MbnResult SetGpsAutoSensingConfig(const GpsAutoSensingConfig* config) = 0;
    virtual MbnResult GetGpsAutoSensingConfig(GpsAutoSensingConfig* config) = 0;
};

class IMbnAssistedGpsData : public IMbnBase {
public:
    /// Makes the service ask, with OnAssistedGpsDataRequest, before it downloads predictions.
    virtual MbnResult EnableAssistedGpsDataEvent() = 0;
    virtual MbnResult DisableAssistedGpsDataEvent() = 0;
    /// 1 when it asks.
    virtual MbnResult GetAssistedGpsDataEventState(uint32_t* state) = 0;
    /// The answer; the service waits a minute for it.
    virtual MbnResult AllowAssistedGpsDataDownload(uint8_t allow) = 0;
};

MBN_EXPORT IMbnGps* IMbnGpsGetNew();
MBN_EXPORT IMbnGpsEx_1* IMbnGpsGetNewEx_1();
MBN_EXPORT IMbnGpsAutoSensing* IMbnGpsAutoSensingGetNew();
MBN_EXPORT IMbnAssistedGpsData* IMbnAssistedGpsDataGetNew();

}  // namespace trelvane
