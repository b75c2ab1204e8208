// What the module sends, cut anywhere: answers, reports in the middle of them, noise. The pending command and
// the unsolicited parser are the service's own.

#include "Service/core/data_cache.h"
#include "Service/core/module_state.h"
#include "Service/core/unsolicited.h"
#include "Service/link/at_generic.h"
#include "Service/link/at_handler.h"
#include "tests/fuzz/cuts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    trv::os::Event event;
    trv::Catalog catalog;
    trv::CCmdHandler queue{event, catalog};
    trv::CDataCache cache;
    trv::CModuleState state{queue, cache};
    trv::CUnsolicited unsolicited{state, queue};
    trv::CAtHandler handler{state, unsolicited, [] {}};

    trv::CAtCmdString pending{"AT+CGSN\r\n"};
    handler.SendAtCommand(pending);
    for (const std::string_view block : trv::fuzz::Blocks(data, size))
        handler.ParseAtData(block);
    return 0;
}
