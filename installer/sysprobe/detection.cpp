#include "installer/sysprobe/detection.h"

#include "installer/sysprobe/utility/system.h"

namespace trv::sysprobe {

void RunDetection(DetectionResults& results) {
    InitializeCom();
    results.progressCallback(25);
    utilMsiGetValues(results);
    results.progressCallback(50);
    utilMsiGetFeatures(results);
    results.progressCallback(75);
    results.progressCallback(90);
    WriteIniFiles(results);
    results.progressCallback(100);
}

}  // namespace trv::sysprobe
