// A client's request of any id, with any payload, through the service's own commands. No module is there: each
// write to the port fails, as when it has just gone, and the command is then aborted as the core would.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Service/core/core.h"
#include "Service/program/features.h"
#include "platform/registry.h"

namespace {

trv::CCore* g_core = nullptr;

/// Made once, since the state of the module starts a thread: what it learns from one input, the next sees.
struct Shared {
    trv::os::Event commandEvent;
    trv::CCmdHandler queue{commandEvent, g_core->GetCatalog()};
    trv::CDataCache cache;
    trv::CModuleState state{queue, cache};
};
Shared* g_shared = nullptr;
std::vector<uint32_t> g_ids;
std::string g_root;

void RemoveRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
}

/// The command's steps until it ends; a write that fails, or a step that keeps waiting, aborts it.
void RunToEnd(trv::CCmd& command, trv::CommandContext& context, const bool& writeFailed) {
    constexpr int kMaxSteps = 32;
    for (int step = 0; step < kMaxSteps; ++step) {
        const trv::CmdProcessResult result = command.Step(context);
        if (result != trv::CMD_PENDING && result != trv::CMD_PENDING_SHORT_DELAY)
            return;
        if (writeFailed)
            break;
    }
    command.Abort();
    command.Step(context);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_root = (std::filesystem::temp_directory_path() / "trelvane-fuzz-XXXXXX").string();
    if (!mkdtemp(g_root.data()))
        std::abort();
    setenv("TRELVANE_ROOT", g_root.c_str(), 1);
    std::atexit(RemoveRoot);
    trv::os::CreateRegistryKey(trv::os::kProductKey);

    // The core is never run: it only lends its catalog, which the features fill in.
    g_core = new trv::CCore;
    trv::AddAllFeatures(*g_core);
    for (const auto& [id, make] : g_core->GetCatalog().requests)
        g_ids.push_back(id);
    g_shared = new Shared;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const uint32_t id = g_ids[(data[0] | data[1] << 8) % g_ids.size()];
    trv::CommandPacket request{.CmdId = id, .ClientId = 1, .PacketId = 1, .payload = {data + 2, data + size}};

    trv::os::Event stopping{trv::os::Event::ManualReset};
    stopping.Set();
    bool writeFailed = false;
    const auto onWriteFailure = [&writeFailed] { writeFailed = true; };
    trv::CCmdHandler& queue = g_shared->queue;
    trv::CDataCache& cache = g_shared->cache;
    trv::CModuleState& state = g_shared->state;
    trv::CUnsolicited unsolicited{state, queue};
    trv::CAtHandler atHandler{state, unsolicited, onWriteFailure};
    trv::CTcHandler tcHandler{state, atHandler, onWriteFailure};
    trv::CModuleUpgrade upgrade{state};
    trv::CommandContext context{.respond = [](const trv::CommandPacket&) {},
                                .atHandler = atHandler,
                                .tcHandler = tcHandler,
                                .moduleUpgrade = upgrade,
                                .dataCache = cache,
                                .moduleState = state,
                                .cmdHandler = queue,
                                .stopping = stopping};

    // What the request queues runs after it, as far as a few commands go.
    constexpr int kMaxCommands = 8;
    trv::CmdPtr command = g_core->GetCatalog().requests.at(id)(request);
    for (int count = 0; command && count < kMaxCommands; ++count, command = queue.GetNextCommand()) {
        writeFailed = false;
        RunToEnd(*command, context, writeFailed);
        atHandler.Reset();
        tcHandler.Reset();
    }
    queue.CancelAllPendingCommands();
    return 0;
}
