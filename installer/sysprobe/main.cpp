#include "installer/sysprobe/app.h"
#include "installer/sysprobe/utility/system.h"

int main(int argc, char** argv) {
    trv::sysprobe::CsysprobeApp{}.InitInstance(trv::sysprobe::RawCommandLine(argc, argv));
    // What was found, and what was not, is in the INI files.
    return 0;
}
