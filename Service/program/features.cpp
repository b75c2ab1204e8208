#include "Service/program/features.h"

#include "Service/commands/commands.h"
#include "Service/messaging/location/location.h"
#include "Service/messaging/sms/sms.h"

namespace trv {

void AddAllFeatures(CCore& core) {
    AddCommands(core);
    AddSms(core);
    AddLocation(core);
}

}  // namespace trv
