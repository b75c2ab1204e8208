// The text that a client shows as the name of the network.

#include "Service/commands/commands.h"
#include "Service/core/module_state.h"
#include "debuglog/log.h"
#include "platform/text.h"

namespace trv {
namespace {

/// What the choice between the SIM's service provider name (SPN) and the network's name rests on.
struct Names {
    explicit Names(const CModuleState& state)
        : spn(state.GetServiceProviderName()),
          spnW(state.GetServiceProviderNameW().value_or(u"")),
          condition(state.GetSpnDisplayCondition()),
          name(state.GetOperatorName().value_or("")),
          number(state.GetOperatorNumber().value_or("")),
          registration(state.GetRegistrationState()),
          inSpdi(!number.empty() && state.IsInSpdiList(number)) {}

    std::optional<std::string> spn;
    std::u16string spnW;
    uint8_t condition;
    std::string name, number;
    RegistrationState registration;
    bool inSpdi;
};

struct Choice {
    bool spnFirst, showSpn, showName;
};

Choice Choose(const Names& names) {
    constexpr char kCaller[] = "CCmdGetOperatorDisplayString::Process";
    // The bits of EF SPN's display condition (3GPP TS 31.102).
    constexpr uint8_t kNameWantedAtHome = 0x01;
    constexpr uint8_t kSpnUnwantedAway = 0x02;

    if (names.spnW.starts_with(u"VIVO")) {
        LOG_AS(kCaller, log::kInfo, "Operator display string - special VIVO case");
        const bool nameIsNumber = !names.number.empty() && names.name.starts_with(names.number);
        return {true, true, !names.name.empty() && !nameIsNumber};
    }

    const bool home = names.registration == REG_HOME || names.inSpdi;
    Choice choice{.spnFirst = home,
                  .showSpn = home || !(names.condition & kSpnUnwantedAway),
                  .showName = !home || (names.condition & kNameWantedAtHome)};
    if (choice.showName && names.name.empty()) {
        LOG_AS(kCaller, log::kInfo, "Operator name missing - exclude it from operator display string");
        choice.showName = false;
        choice.showSpn |= !names.spnW.empty();
    }
    if (choice.showSpn && names.spnW.empty()) {
        LOG_AS(kCaller, log::kInfo, "SPN missing - exclude it from operator display string");
        choice.showSpn = false;
        choice.showName = !names.name.empty();
    }
    return choice;
}

std::u16string Compose(const Names& names, Choice choice) {
    const std::u16string name = Widen(names.name);
    if (choice.showSpn && choice.showName)
        return choice.spnFirst ? names.spnW + u'\n' + name : name + u'\n' + names.spnW;
    return choice.showSpn ? names.spnW : choice.showName ? name : u"";
}

class CCmdGetOperatorDisplayString final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kGetOperatorDisplayString; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult Process(CommandContext& context) override {
        const Names names{context.moduleState};
        const Choice choice = Choose(names);
        // An SPN in UCS-2 has no 8-bit form, so there the network's name stands in for it.
        const std::string narrow = choice.showSpn && !names.spn ? names.name : Narrow(Compose(names, choice));

        const bool wide = CmdId() == TRV_CMD_GET_OPERATOR_DISPLAY_STRING_W;
        LOG_INFO(
            "Operator display string (SPN \"%s\", OpName \"%s\", OpNetNum \"%s\", RegState %d, DisplayCondition 0x%02x, PlmnInServiceProviderDisplayInfo %d, DisplayString \"%s\")",
            names.spn.value_or(!wide                ? ""
                               : names.spnW.empty() ? "(Missing)"
                                                    : "(In UTF-16)"),
            names.name, names.number, names.registration, names.condition, names.inSpdi, narrow);
        PayloadWriter out;
        return Respond(context, TRV_NO_ERRORS,
                       (wide ? out.Text16(Compose(names, choice)) : out.Text(narrow)).Take());
    }
};

}  // namespace

void AddOperatorDisplay(Catalog& catalog) {
    catalog.AddRequestsWithoutPayload<CCmdGetOperatorDisplayString>(
        {TRV_CMD_GET_OPERATOR_DISPLAY_STRING, TRV_CMD_GET_OPERATOR_DISPLAY_STRING_W});
}

}  // namespace trv
