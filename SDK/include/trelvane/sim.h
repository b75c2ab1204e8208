#pragma once

// The SIM: its identity, its locks and its phonebook.

#include "base.h"

namespace trelvane {

/// Comes from IMbnInterface, lives as long as the library and is not released.
class IMbnSubscriberInformation {
public:
    /// The IMSI.
    virtual MbnResult GetSubscriberId(MbnString* imsi) = 0;
    /// The number of the card.
    virtual MbnResult GetSimIccId(MbnString* iccid) = 0;
    /// The subscriber's telephone number, when the SIM holds it.
    virtual MbnResult GetOwnNumber(MbnString* number) = 0;

protected:
    ~IMbnSubscriberInformation() = default;
};

class IMbnSubscriberInformationEx_1 : public IMbnSubscriberInformation {
public:
    /// How many digits of the IMSI are the network code.
    virtual MbnResult GetMNCLength(uint32_t* length) = 0;
    /// The country code. An IMSI that is too short gives 0 and a null string.
    virtual MbnResult GetMCC(MbnString* mcc) = 0;
    /// The network code. An IMSI that is too short gives 0 and a null string.
    virtual MbnResult GetMNC(MbnString* mnc) = 0;
};

enum MbnPinType : uint32_t {
    MBN_LOCK_NONE = 0,
    MBN_LOCK_CUSTOM = 1,
    MBN_LOCK_PIN1 = 2,
    MBN_LOCK_NETWORK = 3,
    MBN_LOCK_NETWORK_SUBSET = 4,
    MBN_LOCK_SERVICE_PROVIDER = 5,
    MBN_LOCK_CORPORATE = 6,
    MBN_LOCK_PHONE_TO_SIM = 7,
};

enum MbnPinState : uint32_t {
    MBN_PIN_NOT_NEEDED = 0,
    MBN_PIN_NEEDED = 1,
    MBN_PIN_BLOCKED = 2,
};

enum MbnPinMode : int32_t {
    MBN_PIN_ENABLED = 1,
    MBN_PIN_DISABLED = 2,
};

constexpr uint32_t MBN_ATTEMPTS_UNKNOWN = 0xFFFFFFFF;

struct PinInformation {
    uint32_t pinState;  ///< An MbnPinState.
    uint32_t pinType;   ///< An MbnPinType.
    uint32_t attemptsRemaining;
};

/// One lock, as it was when the object was made: the getters do not block. Only Enter() works for other locks
/// than PIN1. Callbacks go to MBN_EVENT_TYPE_PIN_EVENTS.
class IMbnPin : public IMbnBase {
public:
    /// An MbnPinType.
    virtual MbnResult get_PinType(int32_t* type) = 0;
    /// Always 1: digits.
    virtual MbnResult get_PinFormat(int32_t* format) = 0;
    virtual MbnResult get_PinLengthMin(int32_t* length) = 0;
    virtual MbnResult get_PinLengthMax(int32_t* length) = 0;
    /// An MbnPinMode.
    virtual MbnResult get_PinMode(int32_t* mode) = 0;
    /// Makes the SIM ask for its PIN. OnEnableComplete.
    virtual MbnResult Enable(const MbnChar* pin, uint32_t* requestId) = 0;
    /// OnDisableComplete.
    virtual MbnResult Disable(const MbnChar* pin, uint32_t* requestId) = 0;
    /// OnEnterComplete; a wrong PIN gives E_MBN_PIN_REQUIRED there.
    virtual MbnResult Enter(const MbnChar* pin, uint32_t* requestId) = 0;
    /// OnChangeComplete.
    virtual MbnResult Change(const MbnChar* pin, const MbnChar* newPin, uint32_t* requestId) = 0;
    /// OnUnblockComplete.
    virtual MbnResult Unblock(const MbnChar* puk, const MbnChar* newPin, uint32_t* requestId) = 0;
};

class IMbnPinManager : public IMbnBase {
public:
    /// A list of the locks that the module answers for. Returns 0 even when it answers for none.
    virtual MbnResult GetPinList(IMbnPin** pins, uint32_t* count) = 0;
    /// Takes an MbnPinType from MBN_LOCK_PIN1 on.
    virtual MbnResult GetPin(uint32_t type, IMbnPin** pin) = 0;
    /// Which code the SIM waits for. OnPinStateComplete of MBN_EVENT_TYPE_PIN_MANAGER_EVENTS.
    virtual MbnResult GetPinState(uint32_t* requestId) = 0;
};

class IMbnPinManagerEx_1 : public IMbnPinManager {
public:
    /// The attempts that are left.
    virtual MbnResult GetPinInformation(uint32_t* pinAttempts, uint32_t* pukAttempts) = 0;
};

struct PhonebookEntry {
    int32_t index;
    MbnString number;
    MbnString name;
};

class IMbnPhonebook : public IMbnBase {
public:
    /// The places on the SIM.
    virtual MbnResult GetStoreInfo(uint32_t* total, uint32_t* used) = 0;
    /// A negative index takes the first free place.
    virtual MbnResult WriteEntry(int32_t index, const MbnChar* number, const MbnChar* name) = 0;
    virtual MbnResult DeleteEntry(int32_t index) = 0;
    /// A list. It may block for five minutes, and the module answers an empty phonebook with an error.
    virtual MbnResult ReadAllEntries(PhonebookEntry* entries, int32_t* count) = 0;
};

class IMbnPhonebookEx_1 : public IMbnPhonebook {
public:
    /// GetStoreInfo() with the longest number and name that an entry takes.
    virtual MbnResult GetStoreInfoEx_1(uint32_t* total, uint32_t* used, uint32_t* maxNumberLength,
                                       uint32_t* maxNameLength) = 0;
};

MBN_EXPORT IMbnPinManager* IMbnPinManagerGetNew();
MBN_EXPORT IMbnPinManagerEx_1* IMbnPinManagerGetNewEx_1();
MBN_EXPORT IMbnPhonebook* IMbnPhonebookGetNew();
MBN_EXPORT IMbnPhonebookEx_1* IMbnPhonebookGetNewEx_1();

}  // namespace trelvane
