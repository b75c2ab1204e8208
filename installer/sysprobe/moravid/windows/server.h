#pragma once

// The pieces of our helper service.

#include "installer/sysprobe/moravid/windows/contract.h"

namespace trv::sysprobe {

constexpr GUID kAppId{0x6B1E7C52, 0x93A4, 0x4D0F, {0xA7, 0x3B, 0x2C, 0x58, 0xE1, 0x94, 0x6D, 0x07}};

/// Lives as long as the process.
IClassFactory& CallBiosFactory();

/// For "/Service". It takes the place of an earlier registration.
bool RegisterServer();
/// For "/UnRegServer". It stops the service first.
bool UnregisterServer();

/// COM carries the interface between processes by its description in a type library: moravid.tlb, which
/// registration writes beside the program.
bool RegisterTypeLibrary();
void UnregisterTypeLibrary();
HRESULT LoadInterfaceDescription(ITypeInfo** description);

}  // namespace trv::sysprobe
