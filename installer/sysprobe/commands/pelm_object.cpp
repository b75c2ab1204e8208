#include "installer/sysprobe/commands/pelm_object.h"

#include <algorithm>

#include "installer/sysprobe/commands/caller_gate.h"
#include "installer/sysprobe/utility/log.h"

namespace trv::sysprobe {

HResult PelmObject::SupportedGetCommands(Value* names) const {
    return BuildCommandArray("PelmObject::SupportedGetCommands", CommandKind::Get, names);
}

HResult PelmObject::SupportedSetCommands(Value* names) const {
    return BuildCommandArray("PelmObject::SupportedSetCommands", CommandKind::Set, names);
}

HResult PelmObject::SupportedExecuteCommands(Value* names) const {
    return BuildCommandArray("PelmObject::SupportedExecuteCommands", CommandKind::Execute, names);
}

bool PelmObject::IsCallerAllowed(CommandKind kind, CommandId id) const {
    return CallerGate::Instance().Allows(IsSignatureCheckRequired(kind, id));
}

HResult PelmObject::Dispatch(CommandKind kind, Name command,
                             const std::function<HResult(CommandId)>& operation) const {
    const CommandId id = GetCommandId(command, m_class);
    if (!IsCallerAllowed(kind, id))
        return PELM_E_ACCESS_DENIED;
    return Serves(kind, id) ? operation(id) : PELM_E_UNKNOWN_COMMAND;
}

HResult PelmObject::Describe(CommandKind kind, Name command, VarType* type,
                             VarType (*typeOf)(CommandId)) const {
    if (!type)
        return PELM_E_POINTER;
    const CommandId id = GetCommandId(command, m_class);
    if (!Serves(kind, id))
        return PELM_E_UNKNOWN_COMMAND;
    *type = typeOf(id);
    return kOk;
}

HResult PelmObject::ExecuteNothing(Name command, const Value* result) const {
    if (!result)
        return PELM_E_INVALID_ARG;
    return IsCallerAllowed(CommandKind::Execute, GetCommandId(command, m_class)) ? PELM_E_UNKNOWN_COMMAND
                                                                                 : PELM_E_ACCESS_DENIED;
}

HResult PelmObject::DescribeNothing(const VarType* argumentType, const VarType* resultType) {
    return argumentType && resultType ? PELM_E_UNKNOWN_COMMAND : PELM_E_POINTER;
}

const std::vector<CommandId>& PelmObject::ListOf(CommandKind kind) const {
    return kind == CommandKind::Get   ? m_commands.get
           : kind == CommandKind::Set ? m_commands.set
                                      : m_commands.execute;
}

bool PelmObject::Serves(CommandKind kind, CommandId id) const {
    return std::ranges::count(ListOf(kind), id) > 0;
}

HResult PelmObject::BuildCommandArray(const char* operation, CommandKind kind, Value* names) const {
    constexpr TraceStyle kTrace{"%s Started.", kOperationTrace.completed};
    return Traced(operation, kTrace, [&] {
        if (!names)
            return PELM_E_POINTER;
        std::vector<std::u16string> array;
        for (const CommandId id : ListOf(kind))
            array.push_back(GetCommandName(id));
        if (!array.empty())
            *names = std::move(array);
        return kOk;
    });
}

}  // namespace trv::sysprobe
