#include "Service/core/net_totals.h"

#include "Service/core/settings.h"
#include "debuglog/log.h"

namespace trv {
namespace {

struct Total {
    uint64_t NetTotals::*sum;
    const Integer64Setting& value;
    const char* description;
};

constexpr Total kTotals[] = {
    {&NetTotals::bytesSent, setting::AccumulatedTx, "accumulated tx"},
    {&NetTotals::bytesReceived, setting::AccumulatedRx, "accumulated rx"},
    {&NetTotals::milliseconds, setting::TotalConnectedTime, "total connected time"},
};

}  // namespace

NetTotals NetTotals::Load() {
    NetTotals totals;
    for (const Total& total : kTotals) {
        if (const auto sum = CGlobalSettings::Read(total.value))
            totals.*total.sum = *sum;
        else
            LOG_ERROR("Failed to read %s", total.description);
    }
    return totals;
}

bool NetTotals::Store() const {
    bool stored = true;
    for (const Total& total : kTotals) {
        if (!CGlobalSettings::Set(total.value, this->*total.sum)) {
            LOG_ERROR("Failed to write %s", total.description);
            stored = false;
        }
    }
    return stored;
}

}  // namespace trv
