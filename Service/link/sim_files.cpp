#include "Service/link/sim_files.h"

#include "Service/link/at_text.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr uint8_t kUnused = 0xFF;

/// What is missing or garbled reads as unused, as an empty part of a file does.
uint8_t ByteAt(std::string_view hex, size_t index) {
    if (hex.size() < 2 * index + 2 || !IsHexDigits(hex.substr(2 * index, 2)))
        return kUnused;
    return static_cast<uint8_t>(HexDigitValue(hex[2 * index]) * 16 + HexDigitValue(hex[2 * index + 1]));
}

}  // namespace

std::optional<std::string> DecodeIccid(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string digits;
    for (; !hex.empty(); hex.remove_prefix(2)) {
        digits += hex[1];
        if (hex[0] == 'F')
            break;
        digits += hex[0];
    }
    return digits;
}

std::optional<ServiceProviderName> DecodeSpn(std::string_view hex) {
    constexpr size_t kFileSize = 17;
    constexpr uint8_t kUcs2Follows = 0x80;

    std::string used;
    while (used.size() < kFileSize && ByteAt(hex, used.size()) != kUnused)
        used += static_cast<char>(ByteAt(hex, used.size()));
    if (used.size() < 2)
        return std::nullopt;

    ServiceProviderName provider{.displayCondition = ByteAt(hex, 0)};
    if (ByteAt(hex, 1) == kUcs2Follows) {
        provider.nameW = Ucs2HexToWide(hex.substr(4, 2 * (used.size() - 2)));
    } else {
        provider.name = used.substr(1);
        provider.nameW = Widen(*provider.name);
    }
    return provider;
}

std::optional<std::vector<std::string>> DecodeSpdi(std::string_view hex) {
    constexpr uint8_t kDisplayInfoTag = 0xA3;
    constexpr uint8_t kPlmnListTag = 0x80;

    const size_t length = ByteAt(hex, 3);
    if (ByteAt(hex, 0) != kDisplayInfoTag || ByteAt(hex, 2) != kPlmnListTag || length < 3 || length == kUnused)
        return std::nullopt;

    std::vector<std::string> networks;
    for (std::string_view c = hex.substr(8, 2 * length); c.size() >= 6; c.remove_prefix(6)) {
        if (c.starts_with("FFFFFF"))
            continue;
        // The order of the digits is that of 3GPP TS 24.008.
        networks.push_back({c[1], c[0], c[3], c[5], c[4]});
        if (c[2] != 'F')
            networks.back() += c[2];
    }
    return networks;
}

}  // namespace trv
