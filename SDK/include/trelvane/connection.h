#pragma once

// The data connection, its profiles and its traffic.

#include "base.h"

namespace trelvane {

enum MbnConnectionState : uint32_t {
    MBN_CONNECTION_UNKNOWN = 0,
    MBN_CONNECTION_CONNECTED = 1,
    MBN_CONNECTION_VERIFYING = 2,  ///< Up at the module; the PC's adapter still waits for its address.
    MBN_CONNECTION_CONNECTING = 3,
    MBN_CONNECTION_DISCONNECTED = 4,
};

/// Callbacks go to MBN_EVENT_TYPE_CONNECTION_EVENTS.
class IMbnConnection : public IMbnBase {
public:
    /// OnConnectComplete tells that the attempt has begun, OnConnectStateChange how it goes on.
    virtual MbnResult Connect(uint32_t* requestId) = 0;
    /// OnDisconnectComplete.
    virtual MbnResult Disconnect(uint32_t* requestId) = 0;
    /// An MbnConnectionState; MBN_CONNECTION_UNKNOWN after a failure.
    virtual MbnResult GetConnectionState(uint32_t* state) = 0;
    /// Of the current connection; E_MBN_NOT_CONNECTED without one.
    virtual MbnResult GetStatistics(uint64_t* bytesSent, uint64_t* bytesReceived, uint64_t* milliseconds) = 0;
    /// Whether the service connects by itself when it starts.
    virtual MbnResult GetAutoConnectionState(bool* enabled) = 0;
    /// 1 is on and anything else off. OnSetAutoConnectionStateComplete.
    virtual MbnResult SetAutoConnectionState(uint32_t state, uint32_t* requestId) = 0;
    /// Whether the service may connect by itself after the PC has slept.
    virtual MbnResult GetAllowAutoconnectAfterSleepState(bool* allowed) = 0;
    /// 0 or 1.
    virtual MbnResult SetAllowAutoconnectAfterSleepState(uint32_t state) = 0;
    /// The id of the serving cell.
    virtual MbnResult GetCellId(MbnString* cellId) = 0;
};

class IMbnConnectionEx_1 : public IMbnConnection {
public:
    /// "0.0.0.0" while there is no connection.
    virtual MbnResult GetIpAddress(MbnString* address) = 0;
    /// The name servers that the network gave.
    virtual MbnResult GetDnsServers(MbnString* primary, MbnString* secondary) = 0;
};

class IMbnConnectionEx_2 : public IMbnConnectionEx_1 {
public:
    /// Why the last connection ended or failed, as the service reports it.
    virtual MbnResult GetDisconnectCause(uint32_t* cause) = 0;
};

enum MbnProfileStatus : uint32_t {
    MBN_PROFILE_NOT_SET = 0,
    MBN_PROFILE_NO_MATCH = 1,
    MBN_PROFILE_SEVERAL_MATCHES = 2,
    MBN_PROFILE_AUTOMATIC = 3,
    MBN_PROFILE_MANUAL = 4,
    MBN_PROFILE_OTHER = 5,  ///< Such as a profile that the operator has provisioned.
};

/// A copy of a profile, for one thread at a time. Its getters do not block.
class IMbnConnectionProfile : public IMbnBase {
public:
    /// 0 is the generic profile, which stands for the automatic choice.
    virtual MbnResult GetProfileId(int32_t* id) = 0;
    /// A value of the client's own, which the service only keeps.
    virtual MbnResult GetProfileKind(int32_t* kind) = 0;
    virtual MbnResult GetName(MbnString* name) = 0;
    virtual MbnResult GetUserName(MbnString* userName) = 0;
    virtual MbnResult GetPassword(MbnString* password) = 0;
    virtual MbnResult GetPrimaryDns(MbnString* address) = 0;
    virtual MbnResult GetSecondaryDns(MbnString* address) = 0;
    virtual MbnResult GetApn(MbnString* apn) = 0;
    virtual MbnResult GetAuthentication(MbnString* authentication) = 0;
    virtual MbnResult GetStaticIp(MbnString* address) = 0;
    /// Makes it the profile of the next connection.
    virtual MbnResult SetAsCurrent() = 0;
    /// Changes the service's profile and, when that has worked, this copy.
    virtual MbnResult Update(int32_t kind, const MbnChar* name, const MbnChar* userName,
                             const MbnChar* password, const MbnChar* apn, const MbnChar* authentication,
                             const MbnChar* primaryDns, const MbnChar* secondaryDns,
                             const MbnChar* staticIp) = 0;
    /// Deletes the service's profile and, when that has worked, releases this object.
    virtual MbnResult Delete() = 0;
};

class IMbnConnectionProfileManager : public IMbnBase {
public:
    /// Without an array, `count` gets the number there are. With one it gives the capacity and gets the
    /// number stored. All lists of this API work so.
    virtual MbnResult GetConnectionProfiles(IMbnConnectionProfile** profiles, uint32_t* count) = 0;
    /// E_MBN_NO_PROFILE for an unknown id. Id 0 does not block.
    virtual MbnResult GetConnectionProfile(int32_t id, IMbnConnectionProfile** profile) = 0;
    /// E_MBN_NO_PROFILE when none is chosen. The copy has no authentication text.
    virtual MbnResult GetCurrentConnectionProfile(IMbnConnectionProfile** profile) = 0;
    /// The name may have 49 characters, the authentication 6 and the other texts 39.
    virtual MbnResult CreateConnectionProfile(int32_t kind, const MbnChar* name, const MbnChar* userName,
                                              const MbnChar* password, const MbnChar* apn,
                                              const MbnChar* authentication, int32_t* newId,
                                              const MbnChar* primaryDns, const MbnChar* secondaryDns,
                                              const MbnChar* staticIp) = 0;
};

struct AccumulativeStatistics {
    uint64_t transmittedBytes;
    uint64_t receivedBytes;
    uint64_t connectedTime;
};

class IMbnNetworkStatistics : public IMbnBase {
public:
    /// The sums over all connections since the last reset.
    virtual MbnResult GetAccumulativeStatistics(AccumulativeStatistics* statistics) = 0;
    /// Does not wait for the answer: 0 only says that the request was sent.
    virtual MbnResult ResetAccumulativeStatistics() = 0;
};

MBN_EXPORT IMbnConnection* IMbnConnectionGetNew();
MBN_EXPORT IMbnConnectionEx_1* IMbnConnectionGetNewEx_1();
MBN_EXPORT IMbnConnectionEx_2* IMbnConnectionGetNewEx_2();
MBN_EXPORT IMbnConnectionProfileManager* IMbnConnectionProfileManagerGetNew();
MBN_EXPORT IMbnNetworkStatistics* IMbnNetworkStatisticsGetNew();

}  // namespace trelvane
