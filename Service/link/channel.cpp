#include "Service/link/channel.h"

#include <span>

#include "debuglog/log.h"

namespace trv {
namespace {

/// In both systems channels are 200 kHz apart, so a carrier is `offsetKHz` + 200 * channel.
struct Channels {
    int32_t first = 1, last = 0;
    int32_t offsetKHz = 0;
    int32_t step = 1;
};
struct Band {
    int32_t code;
    const char* name;
    Channels ranges[3];
};

// 3GPP TS 45.005, in the order of the module's band numbers 1 to 4.
constexpr Band kGsmBands[] = {
    {32, "GSM 850", {{128, 251, 869200 - 128 * 200}}},
    {33, "GSM 900", {{0, 124, 935000}, {955, 1023, 935000 - 1024 * 200}}},
    {35, "DCS 1800", {{512, 885, 1805200 - 512 * 200}}},
    {36, "PCS 1900", {{512, 810, 1930200 - 512 * 200}}},
};
constexpr int32_t kWcdmaTwinOfGsmBand[] = {5, 8, 3, 2};

// 3GPP TS 25.101, with the additional channels after the general ones.
constexpr Band kWcdmaBands[] = {
    {1, "I", {{10562, 10838}}},
    {2, "II", {{9662, 9938}, {412, 687, 1850100, 25}}},
    {3, "III", {{1162, 1513, 1575000}}},
    {4, "IV", {{1537, 1738, 1805000}, {1887, 2087, 1735100, 25}}},
    {5, "V", {{4357, 4458}, {1007, 1032, 670100, 25}, {1012, 1087, 670100, 25}}},
    {6, "VI", {{4387, 4413}, {1037, 1062, 670100, 25}}},
    {8, "VIII", {{2937, 3088, 340000}}},
    {9, "IX", {{9237, 9387}}},
};

uint32_t Hertz(int32_t channel, int32_t offsetKHz) {
    return static_cast<uint32_t>((int64_t{channel} * 200 + offsetKHz) * 1000);
}

std::optional<uint32_t> Carrier(const Band& band, int32_t channel) {
    for (const Channels& range : band.ranges) {
        if (channel >= range.first && channel <= range.last && (channel - range.first) % range.step == 0)
            return Hertz(channel, range.offsetKHz);
    }
    return std::nullopt;
}

bool IsKnownGsmBand(int32_t number) {
    return number >= 1 && number <= std::ssize(kGsmBands);
}

std::optional<uint32_t> CalculateGSMFrequency(int32_t channel, int32_t number) {
    const Band* band = IsKnownGsmBand(number) ? &kGsmBands[number - 1] : nullptr;
    LOG_INFO("Reported GSM Frequency band is %d and Channel number is %d!", band ? band->code : 0, channel);
    const std::optional<uint32_t> carrier = band ? Carrier(*band, channel) : 0;
    if (!carrier)
        LOG_ERROR("Incorrect Channel number reported for %s Band!", band->name);
    return carrier;
}

std::optional<uint32_t> CalculateWCDMAFrequency(int32_t channel, int32_t number) {
    const Band* band = nullptr;
    for (const Band& known : kWcdmaBands) {
        if (known.code == number)
            band = &known;
    }
    LOG_INFO("Reported WCDMA Frequency band is %d and Channel number is %d!", band ? number : 0, channel);
    const std::optional<uint32_t> carrier = band ? Carrier(*band, channel) : Hertz(channel, 0);
    if (!carrier)
        LOG_ERROR("Invalid Channel Number returned for WCDMA Band %s", band->name);
    return carrier;
}

}  // namespace

std::optional<uint32_t> GetFrequency(int32_t gsmBand, int32_t wcdmaBand, int32_t channel) {
    if (wcdmaBand <= 0 && gsmBand <= 0) {
        LOG_ERROR("Could not get frequency band. Both GSM and WCDMA band are 0.");
        return std::nullopt;
    }
    const bool wcdma = wcdmaBand > 0;
    const auto carrier =
        wcdma ? CalculateWCDMAFrequency(channel, wcdmaBand) : CalculateGSMFrequency(channel, gsmBand);
    if (!carrier)
        LOG_ERROR("Could not calculate %s frequency.", wcdma ? "WCDMA" : "GSM");
    return carrier;
}

std::optional<int32_t> BandNumber(int32_t gsmBand, int32_t wcdmaBand, const char* caller) {
    if (IsKnownGsmBand(gsmBand))
        return kWcdmaTwinOfGsmBand[gsmBand - 1];
    if (gsmBand > 0) {
        LOG_AS(caller, log::kWarning, "Unknown GSM band (%d) received", gsmBand);
        return 0;
    }
    if (wcdmaBand > 10) {
        LOG_AS(caller, log::kWarning, "Unknown WCDMA band (%d) received", wcdmaBand);
        return std::nullopt;
    }
    return wcdmaBand > 0 ? wcdmaBand : 0;
}

int32_t ServiceType(int32_t gsm, int32_t umts) {
    if (umts == 0 && (gsm == 1 || gsm == 2))
        return 0x10 + gsm;
    return gsm == 0 && umts >= 1 && umts <= 4 ? 0x20 + umts : 0;
}

}  // namespace trv
