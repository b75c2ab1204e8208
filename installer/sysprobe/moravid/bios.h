#pragma once

// The one call by which the helper service reaches the BIOS.

#include "installer/sysprobe/utility/result.h"
#include "platform/bytes.h"

namespace trv::sysprobe {

constexpr uint32_t kBiosRead = 1;
constexpr uint32_t kBiosWrite = 2;
constexpr uint32_t kBiosSecurity = 0x20000;

constexpr uint32_t kBiosSuccess = 0;
constexpr uint32_t kBiosInvalidSize = 3;
constexpr uint32_t kBiosNotSupported = 4;
constexpr uint32_t kBiosNoAnswer = 255;

struct BiosCall {
    uint32_t command;
    uint32_t type;
    uint32_t outputSize;
};

struct BiosAnswer {
    HResult result = kFail;  ///< A failure means that the call was not made.
    uint32_t returnCode = kBiosNoAnswer;
    Bytes output;

    bool Succeeded() const { return !Failed(result) && returnCode == kBiosSuccess; }
};

/// Defined by the back end that the program is linked with.
BiosAnswer CallBios(const BiosCall& call, ByteView input);

}  // namespace trv::sysprobe
