#include <algorithm>

#include "Service/messaging/sms/codec/pdu.h"
#include "debuglog/log.h"

namespace trv {
namespace {

struct Meaning {
    uint8_t status;
    const char* text;
};

constexpr Meaning kMeanings[] = {
    {0x00, "Short message received by the SME"},
    {0x01, "Short message forwarded by the SC to the SME but the SC is unable to confirm delivery"},
    {0x02, "Short message replaced by the SC"},
    {0x20, "Congestion"},
    {0x21, "SME busy"},
    {0x22, "No response from SME"},
    {0x23, "Service rejected"},
    {0x24, "Quality of service not available"},
    {0x25, "Error in SME"},
    {0x40, "Remote procedure error"},
    {0x41, "Incompatible destination"},
    {0x42, "Connection rejected by SME"},
    {0x43, "Not obtainable"},
    {0x44, "Quality of service not available"},
    {0x45, "No interworking available"},
    {0x46, "SM Validity Period Expired"},
    {0x47, "SM Deleted by originating SME"},
    {0x48, "SM Deleted by SC Administration"},
    {0x49,
     "SM does not exist (The SM may have previously existed in the SC but the SC no longer has knowledge of "
     "it or the SM may never have previously existed in the SC)"},
};

}  // namespace

void OutputStatus(uint8_t status) {
    switch (status >> 4) {
    case 0x2:
        LOG_INFO("Temporary error, SC still trying to transfer SM (0x%X)", status);
        break;
    case 0x4:
        LOG_INFO("Permanent error, SC is not making any more transfer attempts (0x%X)", status);
        break;
    case 0x6:
        LOG_INFO("Temporary error, SC is not making any more transfer attempts (0x%X)", status);
        status -= 0x40;  // The causes are those of the errors that it still tries to overcome.
        break;
    default:
        LOG_INFO("Short message transaction completed (0x%X)", status);
    }
    const Meaning* meaning = std::ranges::find(kMeanings, status, &Meaning::status);
    LOG_INFO("%s", meaning == std::end(kMeanings) ? "Unkown status" : meaning->text);
}

}  // namespace trv
