#pragma once

// The result codes of the command objects.

#include "installer/sysprobe/moravid/bios.h"

namespace trv::sysprobe {

constexpr HResult PELM_E_UNKNOWN_COMMAND = 0x80001002;
constexpr HResult PELM_E_BAD_VALUE = 0x80001003;
constexpr HResult PELM_E_ACCESS_DENIED = 0x80001005;
constexpr HResult PELM_E_INVALID_ARG = 0x80001006;
constexpr HResult PELM_E_NODE_NOT_FOUND = 0x80001007;
constexpr HResult PELM_E_POINTER = 0x8000100B;
constexpr HResult PELM_E_NO_DATA = 0x80001012;
constexpr HResult PELM_E_OUTOFMEMORY = 0x80001014;

/// What the steps inside a command return and log: 0, a return code of the BIOS, or one of the codes above
/// without its failure bit.
using StepCode = uint32_t;

constexpr StepCode ToStepCode(HResult result) {
    return result & ~kFailureBit;
}

inline StepCode ToStepCode(const BiosAnswer& answer) {
    return Failed(answer.result) ? ToStepCode(PELM_E_NO_DATA) : answer.returnCode;
}

constexpr HResult ToCommandResult(StepCode code) {
    return code == 0 ? kOk : code | kFailureBit;
}

}  // namespace trv::sysprobe
