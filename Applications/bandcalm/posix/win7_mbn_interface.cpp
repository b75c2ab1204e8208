#include "Applications/bandcalm/win7_mbn_interface.h"

namespace trv {

std::unique_ptr<Win7MbnInterface> Win7MbnInterface::Create() {
    return nullptr;
}

}  // namespace trv
