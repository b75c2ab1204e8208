#include "Service/core/entry.h"
#include "Service/program/features.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    return trv::wmain(trv::os::CommandLine(argc, argv), trv::AddAllFeatures);
}
