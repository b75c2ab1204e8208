#include "installer/launcher/copies.h"

#include "installer/launcher/pc.h"

namespace trv::launcher {
namespace {

bool CopyFileReplacing(const Package& package, const std::string& source, const std::string& destination) {
    if (!Exists(source))
        return false;
    const bool copied = pc::CopyOver(source, destination);
    if (!copied)
        package.Debug("Error Copying File.\n");
    return copied;
}

}  // namespace

void CopyAgentFolder(const Package& package) {
    const std::string source = package.Path("Lowmarch");
    if (!Exists(source))
        package.Debug("Could not copy the file / Directory because the source Lowmarch does not exist.\n");
    else if (pc::CopyFolder(source, "c:\\ZURudoz\\Lowmarch"))
        package.Debug("File copying of Lowmarch to disk, was successful\n");
    else
        package.Debug("Copy Error when trying to copy Lowmarch to disk\n");
}

void CopyDriverLibraries(const Package& package) {
    // The second is never installed without the first.
    for (const std::string name : {"Pellicant.DLL", "QCWWAN2k.dll"}) {
        if (!CopyFileReplacing(package, package.Path("Deliverables\\" + name),
                               pc::SystemFolder() + '\\' + name))
            return;
    }
}

void CopyVersionFile(const Package& package, const std::string& destination, const std::string& source) {
    if (pc::CopyOver(source, destination))
        package.Debug("Version File was written to: %s\n", destination);
    else
        package.Debug("Error Copying Version File.\n");
}

}  // namespace trv::launcher
