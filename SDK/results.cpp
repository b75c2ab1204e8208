#include "SDK/results.h"

#include <utility>

#include "debuglog/log.h"
#include "protocol/error_names.h"
#include "protocol/sim_errors.h"

namespace trv {
namespace {

/// The codes other than the SIM's whose result is not E_MBN_FAILURE.
constexpr std::pair<ErrorCode, MbnResult> kResults[] = {
    {TRV_NO_ERRORS, MBN_OK},
    {TRV_NOT_IMPLEMENTED, E_NOTIMPL},
    {TRV_AT_ERROR, E_MBN_AT_ERROR},
    {TRV_TIMEOUT, E_MBN_TIMEOUT},
    {TRV_NO_VALID_DATA, E_MBN_NO_VALID_DATA},
    {TRV_MODULE_NOT_AVAILABLE, E_MBN_MODULE_NOT_AVAILABLE},
    {TRV_NOT_ABLE_TO_SEND_PACKET, MBN_ERROR_SERVICE_NOT_ACTIVE},
    {TRV_NO_PROFILE_SET, E_MBN_NO_PROFILE},
    {TRV_NO_SUCH_CUSTOM_PROFILE, E_MBN_NO_PROFILE},
    {TRV_NOT_CONNECTED, E_MBN_NOT_CONNECTED},
    {TRV_ALREADY_CONNECTED_OR_CONNECTING, E_MBN_ALREADY_CONNECTED_OR_CONNECTING},
    {TRV_SM29_USER_AUTHENTICATION_FAILED, E_MBN_INCORRECT_PASSWORD},
    {kCmsSmscAddressUnknown, E_MBN_SMSC_ADDRESS_UNKNOWN},
    {kCmeInvalidIndex, E_MBN_INVALID_INDEX},
};

constexpr std::pair<SimComplaint, MbnResult> kSimResults[] = {
    {SimComplaint::NotInserted, E_MBN_SIM_NOT_INSERTED},
    {SimComplaint::Failure, E_MBN_SIM_FAILURE},
    {SimComplaint::CodeRequired, E_MBN_PIN_REQUIRED},
    {SimComplaint::WrongCode, E_MBN_INCORRECT_PASSWORD},
};

MbnResult ResultOf(ErrorCode code) {
    for (const auto& [known, result] : kResults) {
        if (known == code)
            return result;
    }
    if (const SimError* sim = FindSimError(code)) {
        for (const auto& [complaint, result] : kSimResults) {
            if (complaint == sim->complaint)
                return result;
        }
    }
    return E_MBN_FAILURE;
}

}  // namespace

std::string TrvError2String(ErrorCode code) {
    const char* name = ErrorName(code, ErrorSide::Client);
    return name ? name : Format("TRV Error %d", code);
}

MbnResult ConvertTrvError2MbnError(ErrorCode code) {
    if (code == TRV_NOT_SUPPORTED)
        return MBN_ERROR_NOT_SUPPORTED;

    const char* name = ErrorName(code, ErrorSide::Client);
    if (!name || code == TRV_SIM_NETWORK_LOCK_TIMER) {
        LOG_WARNING("Unknown TRV Error %s found, returning E_MBN_FAILURE\n", TrvError2String(code));
        return E_MBN_FAILURE;
    }
    const MbnResult result = ResultOf(code);
    if (result == E_MBN_PIN_REQUIRED)
        LOG_INFO("TRV Error Pin required %s, returning E_MBN_PIN_REQUIRED\n", name);
    else if (result == E_MBN_FAILURE)
        LOG_INFO("No exact match for the TRV Error %s found, returning E_MBN_FAILURE\n", name);
    return result;
}

}  // namespace trv
