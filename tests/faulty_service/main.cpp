#include "Service/core/core.h"
#include "Service/core/entry.h"
#include "Service/program/features.h"
#include "platform/process.h"
#include "tests/faulty_service/faulty_service.h"

namespace trv::test {
namespace {

constexpr CmdKind kCrash{"CCmdCrash"};

struct CCmdCrash : CCmd {
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kCrash; }
    CmdProcessResult SetupCmd(CommandContext&) override {
        Crash();
        return CMD_COMPLETED;
    }
};

void AddFeaturesAndCrash(CCore& core) {
    AddAllFeatures(core);
    core.GetCatalog().AddRequests<CCmdCrash>({kCrashRequest});
}

}  // namespace
}  // namespace trv::test

int main(int argc, char** argv) {
    return trv::wmain(trv::os::CommandLine(argc, argv), trv::test::AddFeaturesAndCrash);
}
