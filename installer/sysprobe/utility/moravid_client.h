#pragma once

#include <string>

#include "installer/sysprobe/moravid/bios.h"

namespace trv::sysprobe {

/// The way to the BIOS: the client of the helper service moravid. On the stand-in PC the table-driven BIOS
/// takes the service's place, and counts as installed when its file is there.
class CmoravidClient {
public:
    /// Expects the service program in `folder`, by default in the folder that our programs share.
    explicit CmoravidClient(const std::string& folder = zvkGetTarnSharedDir());
    virtual ~CmoravidClient();

    /// The output has the size that the call asks for, and is zero unless the BIOS filled it.
    BiosAnswer zvkExecMethodEx(const BiosCall& call, ByteView input = {}) const;

    /// False also when the service is registered with another program file.
    bool IsInstalled() const;
    const std::string& ServicePath() const { return m_servicePath; }

    /// Creates the folder. Empty on failure.
    static std::string zvkGetTarnSharedDir();

private:
    BiosAnswer CallService(const BiosCall& call, ByteView input) const;
    bool IsRegisteredHere() const;

    std::string m_servicePath;
};

}  // namespace trv::sysprobe
