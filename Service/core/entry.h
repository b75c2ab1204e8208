#pragma once

#include <string>
#include <vector>

namespace trv {

class CCore;

/// The whole program: reads the command line, and installs, removes or runs the service. Returns the exit code.
int wmain(const std::vector<std::string>& arguments, void (*addFeatures)(CCore&));

}  // namespace trv
