#include <gmock/gmock.h>

#include <filesystem>

#include "tests/Drivers/darnhelper/expected_command.h"
#include "tests/support/posix/child_process.h"
#include "tests/support/test_pc.h"

namespace trv::test {
namespace {

TEST(Darnhelper, WorksWithoutTheLogLibraryAndNeverTakesItFromTheCurrentDirectory) {
    const TestPc pc;
    std::filesystem::copy_file(LinuxBinary("Darnhelper"), pc.Path("Darnhelper"));

    ChildProcess agent{{pc.Path("Darnhelper")}, LinuxBinary("")};
    agent.Type("suspend\nresume\ncancel-end-session\nend-session\nsuspend\n");
    EXPECT_EQ(agent.Wait(), 0);
    EXPECT_EQ(pc.Read("vendor-commands.bin"), HostPowerCommand(3) + HostPowerCommand(5));
    EXPECT_EQ(agent.Output(), "Failed to setup Debug outputs. No debug printouts will be available\n");
}

}  // namespace
}  // namespace trv::test
