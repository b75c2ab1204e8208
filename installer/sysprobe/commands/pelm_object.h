#pragma once

#include <functional>

#include "installer/sysprobe/commands/command_table.h"
#include "installer/sysprobe/commands/value.h"

namespace trv::sysprobe {

enum class CommandKind { Get = 1, Set = 2, Execute = 3 };

/// An object that answers named commands such as "Wireless.WLAN.Present". For one thread at a time.
class PelmObject {
public:
    using Name = std::u16string_view;

    virtual HResult TypeOfGet(Name command, VarType* type) const = 0;
    virtual HResult TypeOfSet(Name command, VarType* type) const = 0;
    virtual HResult TypeOfExecute(Name command, VarType* argumentType, VarType* resultType) const = 0;

    // Each gives an array of names, or leaves the value as it is when there are none.
    virtual HResult SupportedGetCommands(Value* names) const;
    virtual HResult SupportedSetCommands(Value* names) const;
    virtual HResult SupportedExecuteCommands(Value* names) const;

    virtual HResult Get(Name command, Value* value) = 0;
    virtual HResult Set(Name command, const Value& value) = 0;
    virtual HResult Execute(Name command, const Value& argument, Value* result) = 0;

    virtual bool IsSignatureCheckRequired(CommandKind, CommandId) const { return false; }
    bool IsCallerAllowed(CommandKind kind, CommandId id) const;

protected:
    /// Each list is in the order in which it is reported.
    struct Commands {
        std::vector<CommandId> get, set, execute;
    };

    PelmObject(CommandClass commandClass, Commands commands)
        : m_class(commandClass), m_commands(std::move(commands)) {}
    ~PelmObject() = default;

    /// Runs `operation` on the command's id, if the caller is allowed and this object serves the command.
    HResult Dispatch(CommandKind kind, Name command, const std::function<HResult(CommandId)>& operation) const;
    /// Stores what `typeOf` says of the command's id, if this object serves the command.
    HResult Describe(CommandKind kind, Name command, VarType* type, VarType (*typeOf)(CommandId)) const;

    // The whole of Execute and TypeOfExecute for an object that has nothing to execute.
    HResult ExecuteNothing(Name command, const Value* result) const;
    static HResult DescribeNothing(const VarType* argumentType, const VarType* resultType);

private:
    const std::vector<CommandId>& ListOf(CommandKind kind) const;
    bool Serves(CommandKind kind, CommandId id) const;
    HResult BuildCommandArray(const char* operation, CommandKind kind, Value* names) const;

    CommandClass m_class;
    Commands m_commands;
};

}  // namespace trv::sysprobe
