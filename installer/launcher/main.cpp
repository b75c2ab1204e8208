#include "installer/launcher/launcher.h"
#include "platform/files.h"

int main() {
    return static_cast<int>(trv::launcher::RunLauncher(trv::os::ProgramFolder()));
}
