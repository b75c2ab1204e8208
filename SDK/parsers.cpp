#include "SDK/parsers.h"

#include <algorithm>
#include <optional>

#include "platform/text.h"

namespace trv {
namespace {

std::string StripQuotes(std::string_view field) {
    const bool quoted = field.size() >= 2 && field.front() == '"' && field.back() == '"';
    return std::string{quoted ? field.substr(1, field.size() - 2) : ""};
}

void AddNetwork(std::vector<std::string>& fields, std::vector<ScannedNetwork>& networks) {
    fields.resize(5);
    ScannedNetwork network{fields[0], StripQuotes(fields[1]), StripQuotes(fields[2]), StripQuotes(fields[3]),
                           fields[4]};
    if (!network.longName.empty() || !network.shortName.empty())
        networks.push_back(std::move(network));
    fields.clear();
}

std::optional<size_t> Octet(std::string_view pdu, size_t index) {
    const auto digit = [](char c) { return c >= 'a' ? -1 : HexDigitValue(c); };
    if (index >= pdu.size() / 2)
        return std::nullopt;
    const int high = digit(pdu[2 * index]), low = digit(pdu[2 * index + 1]);
    return high < 0 || low < 0 ? std::nullopt : std::optional<size_t>{high * 16 + low};
}

/// Takes the first entry off a proxy list.
std::string_view NextEntry(std::string_view& list) {
    const std::string_view entry = list.substr(0, list.find(';'));
    list.remove_prefix(std::min(list.size(), entry.size() + 1));
    return entry;
}

}  // namespace

std::vector<ScannedNetwork> ParseScanResult(std::string_view text) {
    std::vector<ScannedNetwork> networks;
    std::vector<std::string> fields;  // Empty between the entries.
    bool quoted = false;
    for (const char c : text) {
        quoted ^= c == '"';
        if (fields.empty()) {
            if (c == '(' && !quoted)
                fields.emplace_back();
        } else if (c == ')' && !quoted) {
            AddNetwork(fields, networks);
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    AddNetwork(fields, networks);
    return networks;
}

bool IsClass0Message(std::string_view pdu) {
    const auto centreLength = Octet(pdu, 0);
    if (!centreLength)
        return false;
    // A status report comes the same way, and has other fields in these places.
    const auto firstOctet = Octet(pdu, *centreLength + 1);
    const auto senderDigits = Octet(pdu, *centreLength + 2);
    if (!firstOctet || (*firstOctet & 0x03) != 0 || !senderDigits)
        return false;

    const auto coding = Octet(pdu, *centreLength + (*senderDigits + 1) / 2 + 5);
    // Of the coding groups in 3GPP TS 23.038, only 0xxx and 1111 have a class.
    return coding && (*coding < 0x80 || *coding >= 0xF0) && (*coding & 0x13) == 0x10;
}

std::string ChooseHttpProxy(std::string_view list) {
    constexpr std::string_view kKey = "http=", kScheme = "http://";
    std::string lower{list};
    for (char& c : lower)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;

    for (std::string_view rest = lower; !rest.empty();) {
        std::string_view entry = NextEntry(rest);
        if (entry.starts_with(kKey))
            entry.remove_prefix(kKey.size());
        else if (entry.find('=') != entry.npos)
            continue;
        if (!entry.empty())
            return std::string{entry.starts_with(kScheme) ? "" : kScheme}.append(entry);
    }
    return {};
}

std::string MaskCredentials(std::string_view list) {
    // A password may hold any separator, so everything from the first scheme to the last '@' goes.
    const size_t at = list.rfind('@');
    if (at == list.npos)
        return std::string{list};
    const size_t scheme = list.find("://");
    const size_t start = scheme < at && scheme == list.find(':') ? scheme + 3 : 0;
    return std::string{list.substr(0, start)}.append("***").append(list.substr(at));
}

}  // namespace trv
