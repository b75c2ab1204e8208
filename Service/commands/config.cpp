// The settings that clients may read and write.

#include <algorithm>

#include "Service/commands/commands.h"
#include "Service/core/catalog.h"
#include "Service/core/settings.h"
#include "debuglog/log.h"

namespace trv {
namespace {

using Value = std::optional<int32_t>;

Value OnlyFlag(int32_t value) {
    return value == 0 || value == 1 ? Value{value} : std::nullopt;
}

struct Setting {
    uint32_t getId, setId;
    const IntegerSetting& value;
    int32_t (*toClient)(int32_t stored) = [](int32_t stored) { return stored; };
    /// Nothing for a value that is refused.
    Value (*toStore)(int32_t given) = OnlyFlag;
};

constexpr Setting kSettings[] = {
    {TRV_CMD_CONFIG_GET_AUTOCONNECT_STARTUP, TRV_CMD_CONFIG_SET_AUTOCONNECT_STARTUP,
     setting::AutoConnectStartup},
    {TRV_CMD_CONFIG_GET_ALLOW_AUTOCONNECT_AFTER_SLEEP, TRV_CMD_CONFIG_SET_ALLOW_AUTOCONNECT_AFTER_SLEEP,
     setting::AllowAutoConnectAfterSleep},
    {TRV_CMD_CONFIG_GET_KEEP_RADIOSTATE_DURING_SLEEP, TRV_CMD_CONFIG_SET_KEEP_RADIOSTATE_DURING_SLEEP,
     setting::KeepRadioStateDuringSleep},
    // Older clients know the same setting as the radio state to sleep in.
    {TRV_CMD_CONFIG_GET_SLEEP_CFUN, TRV_CMD_CONFIG_SET_SLEEP_CFUN, setting::KeepRadioStateDuringSleep,
     [](int32_t keep) -> int32_t { return keep ? RADIO_ON : RADIO_OFF; },
     [](int32_t given) {
         const auto state = static_cast<RadioState>(given);
         return IsSettable(state) ? Value{IsRadioOn(state)} : std::nullopt;
     }},
    {TRV_CMD_CONFIG_GET_SHUTDOWN_CFUN, TRV_CMD_CONFIG_SET_SHUTDOWN_CFUN, setting::ShutdownCFUN,
     [](int32_t stored) -> int32_t { return stored == CGlobalSettings::kKeepRadioAtShutdown; },
     [](int32_t keep) {
         return OnlyFlag(keep) ? Value{keep ? CGlobalSettings::kKeepRadioAtShutdown : int32_t{RADIO_OFF}}
                               : std::nullopt;
     }},
};

class CCmdConfigHandler final : public CCmd {
public:
    /// Without a setting it serves the pair of requests that no longer do anything.
    CCmdConfigHandler(const CommandPacket& request, const Setting* setting)
        : CCmd(request), m_setting(setting) {}
    const CmdKind& Kind() const override { return kind::kConfigHandler; }
    bool LogsAtResults() const override { return false; }

    /// A setter's value, when it is all there and nothing follows it; a getter takes nothing.
    static Value ReadPayload(PayloadReader& in, uint32_t cmdId) {
        const bool setter =
            cmdId == TRV_CMD_CONFIG_SET_AUTORADIO ||
            std::ranges::any_of(kSettings, [cmdId](const Setting& s) { return s.setId == cmdId; });
        if (!setter)
            return std::nullopt;
        const int32_t given = in.I32();
        return in.Done() ? Value{given} : std::nullopt;
    }

private:
    CmdProcessResult Process(CommandContext& context) override {
        PayloadReader in{m_request.payload};
        const Value given = ReadPayload(in, CmdId());
        if (CmdId() == TRV_CMD_CONFIG_GET_AUTORADIO) {
            LOG_WARNING("TRV_CMD_CONFIG_GET_AUTORADIO is obsolete!");
            return Respond(context, TRV_NO_ERRORS, Words(0));
        }
        if (CmdId() == TRV_CMD_CONFIG_SET_AUTORADIO) {
            LOG_WARNING("TRV_CMD_CONFIG_SET_AUTORADIO is obsolete!");
            return Respond(context, given ? TRV_NO_ERRORS : TRV_INVALID_PARAMETER);
        }
        if (m_setting->getId == TRV_CMD_CONFIG_GET_SLEEP_CFUN)
            LOG_WARNING("Request %d is obsolete! Use TRV_CMD_CONFIG_GET/SET_KEEP_RADIOSTATE_DURING_SLEEP",
                        CmdId());

        if (CmdId() == m_setting->getId) {
            const Value stored = CGlobalSettings::Read(m_setting->value);
            return stored ? Respond(context, TRV_NO_ERRORS, Words(m_setting->toClient(*stored)))
                          : Respond(context, TRV_INTERNAL_ERROR, Words(0));
        }
        const Value value = given ? m_setting->toStore(*given) : std::nullopt;
        if (!value)
            return Respond(context, TRV_INVALID_PARAMETER);
        const bool written = CGlobalSettings::Set(m_setting->value, *value);
        return Respond(context, written ? TRV_NO_ERRORS : TRV_INTERNAL_ERROR);
    }

    const Setting* m_setting;
};

}  // namespace

void AddConfigCommands(Catalog& catalog) {
    catalog.AddRequestsReading<CCmdConfigHandler>({TRV_CMD_CONFIG_GET_AUTORADIO, TRV_CMD_CONFIG_SET_AUTORADIO},
                                                  nullptr);
    for (const Setting& setting : kSettings)
        catalog.AddRequestsReading<CCmdConfigHandler>({setting.getId, setting.setId}, &setting);
}

}  // namespace trv
