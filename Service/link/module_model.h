#pragma once

// All that this layer knows of the layers above it.

#include <string_view>

#include "protocol/module_types.h"

namespace trv {

/// What AT answers read and update; CModuleState is the one that the service uses.
class ModuleModel {
public:
    virtual ~ModuleModel() = default;

    virtual bool IsEchoEnabled() const = 0;
    virtual void SetEchoEnabled() = 0;
    virtual void SetEchoDisabled() = 0;

    virtual void UpdateCFUN(RadioState state, bool sendEvent) = 0;
    virtual void UpdateLastKnownRadioState() = 0;
    virtual void UpdateE2CFUN(WDisableState state) = 0;
    virtual void UpdateCPIN(SimLockState state) = 0;
    virtual void UpdateRegistrationStateCS(RegistrationState state, std::string_view cellId,
                                           std::string_view lac) = 0;
    virtual void UpdateRegistrationStatePS(RegistrationState state, std::string_view cellId,
                                           std::string_view lac) = 0;
};

/// Takes the lines that are not the answer to a command.
class UnsolicitedParser {
public:
    virtual ~UnsolicitedParser() = default;

    /// Whether the line starts like a report that the module sends on its own.
    virtual bool IsReport(std::string_view line) const = 0;
    /// Whether the line parsed last was a report that announced a line without a prefix to follow it.
    virtual bool AnnouncedNextLine() const = 0;
    /// False when the line made no sense. `followsAnnouncement`: the line right before it, wherever it went,
    /// was one after which AnnouncedNextLine() held.
    virtual bool ParseForUnsolicitedAt(std::string_view line, bool followsAnnouncement) = 0;
};

}  // namespace trv
