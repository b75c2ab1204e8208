#pragma once

#include <memory>

namespace trv::sysprobe {

/// Installs the helper service for one run, from the copy that this program carries as a resource.
class CzvkWmiHelper {
public:
    CzvkWmiHelper();
    ~CzvkWmiHelper();

    // Both return 0 for success and -1 for failure.
    int zvkInstallWmiServiceFromResource();
    int zvkUninstallWmiServiceFromResource();

private:
    struct Installation;
    std::unique_ptr<Installation> m_installation;
};

}  // namespace trv::sysprobe
