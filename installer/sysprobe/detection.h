#pragma once

#include "installer/sysprobe/detection_results.h"

namespace trv::sysprobe {

class CzvkWmiSmBios;

/// Fills the results and writes them out. No step stops the others: [Values] has defaults, and the other
/// sections lack what could not be found out.
void RunDetection(DetectionResults& results);

/// Fills [Values].
void utilMsiGetValues(DetectionResults& results);
/// Fills [Features], [Wireless] and [System]. Installs the helper service meanwhile if need be.
void utilMsiGetFeatures(DetectionResults& results);

/// When SMBIOS does not say that the PC is one of ours, the OEM name of the ACPI root table decides.
bool utilZvkIsTarnFamily(const CzvkWmiSmBios& smbios);

}  // namespace trv::sysprobe
