#include "Service/program/features.h"

#include "Service/commands/commands.h"

namespace trv {

void AddAllFeatures(CCore& core) {
    AddCommands(core);
}

}  // namespace trv
