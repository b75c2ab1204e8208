#pragma once

#include <cstdint>

namespace trv {

/// The error word of a packet: one of the codes below, or a module error made by CmeError() or CmsError().
using ErrorCode = uint32_t;

constexpr ErrorCode TRV_NO_ERRORS = 0;
constexpr ErrorCode TRV_INTERNAL_ERROR = 10;
constexpr ErrorCode TRV_INVALID_PARAMETER = 11;
constexpr ErrorCode TRV_NOT_IMPLEMENTED = 12;
constexpr ErrorCode TRV_TYPE_CONVERSION_ERROR = 13;
constexpr ErrorCode TRV_AT_ERROR = 14;
constexpr ErrorCode TRV_DEVICE_NOT_OPEN = 15;
constexpr ErrorCode TRV_DEVICE_ALREADY_OPEN = 16;
constexpr ErrorCode TRV_IMPLICITY_DETATCHED = 17;
constexpr ErrorCode TRV_UNKNOWN_DETATCH_CAUSE = 18;
constexpr ErrorCode TRV_FAILED_TO_CONNECT = 19;
/// The module is connected, but the PC's adapter has only a 169.254.x.x address.
constexpr ErrorCode kErrorLinkLocalAddress = 20;
constexpr ErrorCode TRV_TIMEOUT = 21;
constexpr ErrorCode TRV_NO_VALID_DATA = 22;
constexpr ErrorCode TRV_MODULE_NOT_AVAILABLE = 23;
constexpr ErrorCode TRV_NOT_ABLE_TO_SEND_PACKET = 24;
constexpr ErrorCode TRV_NOT_ENOUGH_SPACE_FOR_RESPONSE_DATA = 25;
constexpr ErrorCode TRV_NO_PROFILE_SET = 26;
constexpr ErrorCode TRV_NO_SUCH_CUSTOM_PROFILE = 27;
constexpr ErrorCode TRV_NOT_CONNECTED = 28;
constexpr ErrorCode TRV_SMS_NOT_IN_PDU_MODE = 29;
constexpr ErrorCode TRV_SMS_NOT_IN_MSG_MODE = 30;
constexpr ErrorCode TRV_ALREADY_CONNECTED_OR_CONNECTING = 31;
constexpr ErrorCode TRV_MODULE_INITIALIZING = 32;
constexpr ErrorCode TRV_NOT_SUPPORTED = 33;
/// The SIM has no room for all parts of a message.
constexpr ErrorCode kErrorSmsStorageFull = 35;
constexpr ErrorCode TRV_SIM_NETWORK_LOCK_TIMER = 36;

// Why the network refused or ended a connection; the number in the name is the 3GPP TS 24.008 cause.
constexpr ErrorCode TRV_SM8_OP_DETERMINED_BARRING = 1000;
constexpr ErrorCode TRV_SM24_INSUFFICIENT_CAPABILITIES = 1001;
constexpr ErrorCode TRV_SM25_LLC_OR_SNDCP_FAILURE = 1002;
constexpr ErrorCode TRV_SM26_INSUFFICIENT_RESOURCES = 1003;
constexpr ErrorCode TRV_SM27_MISSING_OR_UNKNOWN_APN = 1004;
constexpr ErrorCode TRV_SM28_UNKNOWN_PDP = 1005;
constexpr ErrorCode TRV_SM29_USER_AUTHENTICATION_FAILED = 1006;
constexpr ErrorCode TRV_SM30_ACTIVATION_REJECTED_GGSN = 1007;
constexpr ErrorCode TRV_SM31_ACTIVATION_REJECTED = 1008;
constexpr ErrorCode TRV_SM32_SERVICE_NOT_SUPPORTED = 1009;
constexpr ErrorCode TRV_SM33_SERVICE_NOT_SUBSCRIBED = 1010;
constexpr ErrorCode TRV_SM34_SERVICE_OUT_OF_ORDER = 1011;
constexpr ErrorCode TRV_SM37_QOS_NOT_ACCEPTED = 1013;
constexpr ErrorCode TRV_SM38_NETWORK_FAILURE = 1014;
constexpr ErrorCode TRV_SM40_FEATURE_NOT_SUPPORTED = 1016;
constexpr ErrorCode TRV_SM41_SEMANTIC_ERROR = 1017;
constexpr ErrorCode TRV_SM42_SYNTACTICAL_ERROR = 1018;
constexpr ErrorCode TRV_SM43_UNKNOWN_PDP_CONTEXT = 1019;
constexpr ErrorCode TRV_SM44_SEMANTIC_ERRORS = 1020;
constexpr ErrorCode TRV_SM45_SYNTACTICAL_ERRORS = 1021;
constexpr ErrorCode TRV_SM46_PDP_WITHOUT_TFT = 1022;
constexpr ErrorCode TRV_SM47_MULTICAST_TIMEOUOT = 1023;
constexpr ErrorCode TRV_SM48_BCM_VIOLATION = 1024;
constexpr ErrorCode TRV_SM49_PDP_AUTHENTICATIO_FAILURE = 1025;
constexpr ErrorCode TRV_SM81_INVALID_TRANSACTION_ID = 1026;
constexpr ErrorCode TRV_SM95_SEMANTICALLY_INCORRECT = 1027;
constexpr ErrorCode TRV_SM96_INVALID_INFORMATION = 1028;
constexpr ErrorCode TRV_SM97_MSG_TYPE_NON_EXISTENT = 1029;
constexpr ErrorCode TRV_SM98_INCOMPATIBLE_MSG_TYPE = 1030;
constexpr ErrorCode TRV_SM99_INFOELEMENT_NON_EXISTANT = 1031;
constexpr ErrorCode TRV_SM100_CONDITIONAL_IE_ERROR = 1032;
constexpr ErrorCode TRV_SM101_UNCOMPATIBLE_MSG = 1033;
constexpr ErrorCode TRV_SM111_UNSPECIFIED_PROTOCOL_ERROR = 1034;
constexpr ErrorCode TRV_SM112_APN_INCOMPATIBLE = 1035;

/// "+CME ERROR: n" and "+CMS ERROR: n".
constexpr ErrorCode CmeError(uint32_t n) {
    return 0xF000 | n;
}
constexpr ErrorCode CmsError(uint32_t n) {
    return 0xE000 | n;
}
constexpr bool IsModuleError(ErrorCode code) {
    return (code & 0xF000) != 0;
}
constexpr uint32_t ModuleErrorNumber(ErrorCode code) {
    return code & 0x0FFF;
}

// The module's errors that the system acts on, each with the meaning that 3GPP TS 27.007 gives its number.
constexpr ErrorCode kCmePhSimPin = CmeError(5);
constexpr ErrorCode kCmeSimNotInserted = CmeError(10);
constexpr ErrorCode kCmeSimPin = CmeError(11);
constexpr ErrorCode kCmeSimPuk = CmeError(12);
constexpr ErrorCode kCmeSimFailure = CmeError(13);
constexpr ErrorCode kCmeSimBusy = CmeError(14);
constexpr ErrorCode kCmeSimWrong = CmeError(15);
constexpr ErrorCode kCmeIncorrectPassword = CmeError(16);
constexpr ErrorCode kCmeSimPin2 = CmeError(17);
constexpr ErrorCode kCmeSimPuk2 = CmeError(18);
constexpr ErrorCode kCmeInvalidIndex = CmeError(21);
constexpr ErrorCode kCmeNetworkPin = CmeError(40);
constexpr ErrorCode kCmeNetworkSubsetPin = CmeError(42);
constexpr ErrorCode kCmeServiceProviderPin = CmeError(44);
constexpr ErrorCode kCmeCorporatePin = CmeError(46);
constexpr ErrorCode kCmeCorporatePuk = CmeError(47);
constexpr ErrorCode kCmeUnknown = CmeError(100);
/// Beyond the standard: the module refuses a query that it cannot answer in its present state.
constexpr ErrorCode kCmeRefused = CmeError(263);
/// The module's answer while the hardware switch holds its radio off.
constexpr ErrorCode kErrorRadioSwitchedOff = CmeError(272);
constexpr ErrorCode kCmsInvalidMemoryIndex = CmsError(321);
constexpr ErrorCode kCmsSmscAddressUnknown = CmsError(330);

}  // namespace trv
