#pragma once

#include <trelvane/messaging.h>

#include "SDK/api_object.h"
#include "protocol/payload.h"

namespace trv {

struct SmsPduMessageRecord {
    int32_t index = 0;
    int32_t status = 0;
    uint32_t tpduLength = 0;
    std::string pdu;

    static SmsPduMessageRecord Read(PayloadReader& in) { return {in.I32(), in.I32(), in.U32(), in.Text()}; }
};

Owned<IMbnSmsReadMsgPdu> MakeSmsMessage(const SmsPduMessageRecord& record);

}  // namespace trv
