// Where the module keeps its messages.

#include "Service/core/module_state.h"
#include "Service/link/stored_message.h"
#include "debuglog/log.h"

namespace trv {

void CModuleState::UpdateMessageStorage(uint32_t read, uint32_t write, uint32_t receive) {
    Write(m_messageStorage, {read, write, receive});
    LOG_INFO("Set default Message Storage");
    Queue(Make().configureSms(TRV_CMD_SMS_SET_STORAGE, Words(read, write, receive)));
}

void CModuleState::SetDefaultMessageStorage() {
    UpdateMessageStorage(kSmsInPhone, kSmsInPhone, kSmsInPhone);
}

}  // namespace trv
