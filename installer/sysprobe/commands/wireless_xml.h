#pragma once

// The two XML documents of CWireless.

#include "installer/sysprobe/commands/results.h"
#include "installer/sysprobe/commands/wireless_blocks.h"
#include "installer/sysprobe/commands/xml_doc.h"
#include "installer/sysprobe/utility/log.h"

namespace trv::sysprobe {

constexpr TraceStyle kXmlTrace{"%s: Started", "%s: Completed with: 0x%08lX"};

/// Writes "GetWirelessDeviceInfoOutput".
std::string BuildDeviceInfoXmlFromStructs(const WirelessSummary& summary);

/// Reads "SetWirelessStateInput".
StepCode ParseXMmlData(const CXmlDoc& document, StateRequest& request);

}  // namespace trv::sysprobe
