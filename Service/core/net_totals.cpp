#include "Service/core/net_totals.h"

#include "Service/core/settings.h"
#include "debuglog/log.h"

namespace trv {
namespace {

struct Total {
    uint64_t NetTotals::*sum;
    const char* value;
    const char* description;
};

constexpr Total kTotals[] = {
    {&NetTotals::bytesSent, "AccumulatedTx", "accumulated tx"},
    {&NetTotals::bytesReceived, "AccumulatedRx", "accumulated rx"},
    {&NetTotals::milliseconds, "TotalConnectedTime", "total connected time"},
};

}  // namespace

NetTotals NetTotals::Load() {
    NetTotals totals;
    for (const Total& total : kTotals) {
        if (const auto sum = CGlobalSettings::GetInteger64(total.value))
            totals.*total.sum = *sum;
        else
            LOG_ERROR("Failed to read %s", total.description);
    }
    return totals;
}

bool NetTotals::Store() const {
    bool stored = true;
    for (const Total& total : kTotals) {
        if (!CGlobalSettings::SetInteger64(total.value, this->*total.sum)) {
            LOG_ERROR("Failed to write %s", total.description);
            stored = false;
        }
    }
    return stored;
}

}  // namespace trv
