#include "Service/messaging/location/location.h"

#include "Service/core/core.h"

namespace trv {

void AddLocation(CCore& core) {
    Catalog& catalog = core.GetCatalog();
    AddGpsMode(catalog);
    AddGpsQueries(catalog);
    AddGpsAutoSensing(core);
    AddSuplConfig(catalog);
    AddAssistanceData(core);
    AddLongTermOrbits(core);
}

}  // namespace trv
