#pragma once

#include <trelvane/sim.h>

namespace trv {

trelvane::IMbnSubscriberInformationEx_1* SubscriberInformation();

}  // namespace trv
