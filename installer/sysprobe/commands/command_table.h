#pragma once

#include <string>
#include <string_view>

namespace trv::sysprobe {

enum class CommandClass {
    Als,
    Battery,
    Debug,
    Diags,
    Feature,
    PanelBrightness,
    Pmc,
    Wireless,
    PcVelmoray,
    Bios,
    Pelm,
    Platform
};

using CommandId = int;
constexpr CommandId kNoCommand = -1;

/// A name is found only within its own class, in any case of letters.
CommandId GetCommandId(std::u16string_view name, CommandClass commandClass);
/// Empty for an id that no command has.
std::u16string GetCommandName(CommandId id);

}  // namespace trv::sysprobe
