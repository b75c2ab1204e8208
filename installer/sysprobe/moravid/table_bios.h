#pragma once

// The BIOS of the stand-in PC and of tests: a text file with a line for each call that it knows.
//
//     command type return-code [byte...]
//
// All numbers are hexadecimal. Missing output bytes are zero, and surplus ones are delivered. The return code
// "-" makes the call itself fail; a call without a line is answered with "not supported". Each call is recorded
// in bios-calls.txt beside the table as "command type [input byte...]".

#include <string>

#include "installer/sysprobe/moravid/bios.h"

namespace trv::sysprobe {

/// bios.txt in the common application data folder.
std::string BiosTablePath();

}  // namespace trv::sysprobe
