#pragma once

// Short messages as PDUs of 3GPP TS 23.040, and the module's message relay.

#include "base.h"

namespace trelvane {

/// A message as it was read. Nothing here blocks.
class IMbnSmsReadMsgPdu : public IMbnBase {
public:
    /// Becomes a copy of the other message.
    virtual MbnResult Assign(IMbnSmsReadMsgPdu* other) = 0;
    /// For MBN_SMS_BY_INDEX. The high bits name the storage.
    virtual MbnResult GetIndex(int32_t* index) = 0;
    /// 0 unread, 1 read, 2 unsent, 3 sent.
    virtual MbnResult GetStatus(int32_t* status) = 0;
    /// The PDU in hexadecimal, service centre first.
    virtual MbnResult GetText(MbnString* pdu) = 0;
};

/// Only holds the address: nothing here blocks.
class IMbnSmsConfiguration : public IMbnBase {
public:
    /// E_MBN_FAILURE while none is held.
    virtual MbnResult GetServiceCenterAddress(MbnString* address) = 0;
    virtual MbnResult SetServiceCenterAddress(const MbnChar* address) = 0;
};

enum MbnSmsFlag : uint32_t {
    MBN_SMS_ALL = 0,
    MBN_SMS_BY_INDEX = 1,
    MBN_SMS_UNREAD = 2,  ///< Not for deleting.
    MBN_SMS_READ = 3,
    MBN_SMS_SENT = 4,
    MBN_SMS_UNSENT = 5,
};

struct SmsSelection {
    uint32_t flag;  ///< An MbnSmsFlag.
    uint32_t index;
};

struct SmsStorageStatus {
    bool phoneFull;
    bool simFull;
    uint32_t phoneUsed;
    uint32_t phoneTotal;
    uint32_t simUsed;
    uint32_t simTotal;
};

enum MbnSmsStatusFlag : uint32_t {
    MBN_SMS_STORE_FULL = 0x1,
    MBN_SMS_NEW_MESSAGE = 0x2,
};

struct SmsStatusInfo {
    uint32_t flags;         ///< MbnSmsStatusFlag bits.
    uint32_t messageIndex;  ///< The highest of the unread messages, or 0.
};

/// Callbacks go to MBN_EVENT_TYPE_SMS_EVENTS_EX_1, or else to MBN_EVENT_TYPE_SMS_EVENTS.
class IMbnSms : public IMbnBase {
public:
    virtual MbnResult GetSmsConfiguration(IMbnSmsConfiguration** configuration) = 0;
    /// Blocks while it reads the other settings, which it keeps. OnSetSmsConfigurationComplete.
    virtual MbnResult SetSmsConfiguration(IMbnSmsConfiguration* configuration, uint32_t* requestId) = 0;
    /// The PDU in hexadecimal, and its length in octets without the service centre. OnSmsSendComplete.
    virtual MbnResult SmsSendPdu(const MbnChar* pdu, uint32_t length, uint32_t* requestId) = 0;
    /// Reading marks a message as read. OnSmsReadComplete.
    virtual MbnResult SmsRead(SmsSelection selection, uint32_t* requestId) = 0;
    /// OnSmsDeleteComplete.
    virtual MbnResult SmsDelete(const SmsSelection* selection, uint32_t* requestId) = 0;
    /// The two methods below in one. After a failure it holds what was learnt until then.
    virtual MbnResult GetSmsStatus(SmsStatusInfo* status) = 0;
    /// 1 switches the events for new messages on, for all clients. They are off when the service starts.
    virtual MbnResult SetSmsIndications(const uint32_t* enabled) = 0;
    virtual MbnResult GetSMSStorageStatus(SmsStorageStatus* status) = 0;
    /// Counts the unread messages and leaves them unread.
    virtual MbnResult GetNbrOfNewSMS(uint32_t* count, uint32_t* highestIndex) = 0;
};

struct SmsFilterEntry {
    int32_t index;                 ///< 1 to 10.
    MbnString originatingAddress;  ///< At most 15 characters.
    MbnString userData;            ///< At most 160 characters.
};

/// The messages for which the module wakes the PC.
class IMbnSmsFilter : public IMbnBase {
public:
    /// The entry's strings stay the caller's.
    virtual MbnResult AddFilter(const SmsFilterEntry* entry) = 0;
    virtual MbnResult DeleteFilter(uint32_t index) = 0;
    virtual MbnResult DeleteAllFilters() = 0;
    /// A list.
    virtual MbnResult ListAllFilters(SmsFilterEntry* entries, uint32_t* count) = 0;
};

/// Lengths do not count the NUL. Callbacks go to MBN_EVENT_TYPE_MESSAGE_RELAY_EVENTS.
class IMbnMessageRelay : public IMbnBase {
public:
    /// OnShowAvailableMessagesComplete.
    virtual MbnResult ShowAvailableMessages(uint32_t* requestId) = 0;
    /// OnReadMessageComplete.
    virtual MbnResult ReadMessage(uint32_t index, uint32_t* requestId) = 0;
    /// OnSendMessageComplete.
    virtual MbnResult SendMessageW(uint32_t addressLength, const MbnChar* address, uint32_t dataLength,
                                   const char* data, uint32_t* requestId) = 0;
    /// OnSendTestMessageComplete.
    virtual MbnResult SendTestMessage(uint32_t addressLength, const MbnChar* address, uint32_t dataLength,
                                      const char* data, uint32_t* requestId) = 0;
    /// OnDeleteMessageComplete.
    virtual MbnResult DeleteMessage(uint32_t index, uint32_t* requestId) = 0;
    /// On entry the lengths give the buffers' capacities in characters, NUL included. When one is too small,
    /// the result is E_MBN_FAILURE and the lengths are the message's; after another failure they are 0.
    virtual MbnResult SyncReadMessage(uint32_t index, uint32_t* addressLength, MbnChar* address,
                                      uint32_t* dataLength, char* data, uint32_t timeoutMs) = 0;
    /// SendMessageW() that blocks instead of calling back.
    virtual MbnResult SyncSendMessage(uint32_t addressLength, const MbnChar* address, uint32_t dataLength,
                                      const char* data, uint32_t timeoutMs) = 0;
};

MBN_EXPORT IMbnSms* IMbnSmsGetNew();
MBN_EXPORT IMbnSmsConfiguration* IMbnSmsConfigurationGetNew();
MBN_EXPORT IMbnSmsFilter* IMbnSmsFilterGetNew();
MBN_EXPORT IMbnMessageRelay* IMbnMessageRelayGetNew();

}  // namespace trelvane
