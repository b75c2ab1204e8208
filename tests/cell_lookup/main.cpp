// cell_lookup: prints where the cell 0000ABCD of the network 24007 is, as the service would ask for an LTO
// start, or "none".

#include <cstdio>

#include "Service/core/catalog.h"
#include "Service/core/cmd_handler.h"
#include "Service/core/data_cache.h"
#include "Service/core/module_state.h"
#include "Service/core/settings.h"
#include "Service/messaging/location/orbits_host.h"
#include "debuglog/log.h"

int main() {
    using namespace trv;
    LoadDebugLog();
    os::Event commandEvent;
    Catalog catalog;
    CCmdHandler queue{commandEvent, catalog};
    CDataCache cache;
    CModuleState state{queue, cache};
    state.UpdateImeiNumber("351234567890123");
    state.UpdateImsiNumber("240071234567890");
    state.UpdateRegistrationStatePS(REG_HOME, "0000ABCD", "00FF");
    state.UpdateExtendedRegistration(17, "Op", "", "24007", "");

    LongTermOrbits orbits;
    const auto location = orbits.GetLocation(CGlobalSettings::Read(setting::CellIdServer).value_or(""), state);
    std::printf("%s\n", location ? location->c_str() : "none");
    return location ? 0 : 1;
}
