#include "installer/sysprobe/commands/wireless_blocks.h"

#include <bit>

#include "installer/sysprobe/utility/little_endian.h"
#include "platform/format.h"

namespace trv::sysprobe {
namespace {

using enum WirelessDeviceType;

constexpr size_t kMaxEnumerated = 16;
constexpr uint8_t kStateMask = 0x0F;

// The generation-4 block: a header, then entries of the same size.
constexpr size_t kEntrySizeW4 = 16;
constexpr size_t kFlagsOffset = 2;
constexpr size_t kPowerSourcesOffset = 6;
constexpr size_t kCountOffset = 7;

/// In the order of their bits, state bytes and power sources.
constexpr std::array kLegacyRadios{Wlan, Bluetooth, Wwan};
constexpr unsigned kLegacyAllRadiosBit = 3;
constexpr unsigned kLegacySwitchingBit = 4;
constexpr unsigned kLegacyAntennaBit = 6;
constexpr unsigned kLegacyGpsBit = 7;
constexpr unsigned kLegacyWwanFeaturesShift = 28;

/// Both generations have the ids at the same offsets.
void ReadIds(ByteView entry, WirelessDeviceRecord& record) {
    record.vendorId = WordAt(entry, 2);
    record.deviceId = WordAt(entry, 4);
    if (entry.size() >= 10) {
        record.subVendorId = WordAt(entry, 6);
        record.subSystemId = WordAt(entry, 8);
    }
}

WirelessBusType BusType(uint8_t code, uint8_t pci) {
    return code == pci       ? WirelessBusType::Pci
           : code == pci + 1 ? WirelessBusType::Usb
                             : WirelessBusType::Unknown;
}

struct EntryW4 {
    WirelessDeviceRecord record;
    uint8_t state;
};

std::vector<EntryW4> EntriesW4(ByteView block) {
    std::vector<EntryW4> entries;
    for (size_t at = kEntrySizeW4; at + kEntrySizeW4 <= block.size() && entries.size() < block[kCountOffset];
         at += kEntrySizeW4) {
        const ByteView entry = block.subspan(at, kEntrySizeW4);
        WirelessDeviceRecord record{.type = entry[0] < kRadios.size() ? kRadios[entry[0]] : Unknown,
                                    .bus = BusType(entry[1], 0),
                                    .rawBus = entry[1],
                                    .powerSource = entry[10],
                                    .features = WordAt(entry, 12)};
        ReadIds(entry, record);
        entries.push_back({record, static_cast<uint8_t>(entry[11] & kStateMask)});
    }
    return entries;
}

std::vector<WirelessDeviceRecord> EntriesLegacy(ByteView list) {
    std::vector<WirelessDeviceRecord> records;
    while (!list.empty() && list[0] != 0) {
        const WirelessBusType bus = BusType(list[0], 1);
        const size_t size = bus == WirelessBusType::Pci ? 10 : 6;
        if (size > list.size())
            break;
        const size_t radio = list[1] - 1u;
        records.push_back({.type = radio < kLegacyRadios.size() ? kLegacyRadios[radio] : Unknown,
                           .bus = bus,
                           .rawBus = list[0]});
        ReadIds(list.first(size), records.back());
        // Only the bus tells where the next entry starts.
        if (bus == WirelessBusType::Unknown)
            break;
        list = list.subspan(size);
    }
    return records;
}

}  // namespace

std::string WirelessDeviceRecord::BusText() const {
    if (bus == WirelessBusType::Unknown)
        return Format("Unknown(0x%08lX)", rawBus);
    return bus == WirelessBusType::Pci ? "PCI" : "USB";
}

WirelessEnumeration DecodeEnumerationW4(ByteView block) {
    WirelessEnumeration enumeration;
    enumeration.supported[Gps] = block.size() >= kEntrySizeW4 && Bit(block[kFlagsOffset], 1);
    for (auto [record, state] : EntriesW4(block)) {
        if (record.type != Unknown)
            enumeration.supported[record.type] = true;
        if (record.bus != WirelessBusType::Pci)
            record.subVendorId = record.subSystemId = 0;
        if (enumeration.entries.size() < kMaxEnumerated)
            enumeration.entries.push_back(record);
    }
    return enumeration;
}

WirelessSummary DecodeSummaryW4(ByteView block) {
    if (block.size() < kEntrySizeW4)
        return {};
    WirelessSummary summary{.powerSources = block[kPowerSourcesOffset],
                            .wwanAntenna = Bit(block[kFlagsOffset], 0),
                            .gpsIncluded = Bit(block[kFlagsOffset], 1)};
    for (const auto& [record, state] : EntriesW4(block)) {
        if (record.type != Unknown) {
            summary.devices[record.type] = record;
            summary.states[record.type] = state;
        }
    }
    return summary;
}

WirelessEnumeration DecodeEnumerationLegacy(uint32_t state, ByteView deviceList) {
    WirelessEnumeration enumeration{.entries = EntriesLegacy(deviceList)};
    enumeration.entries.resize(std::min(enumeration.entries.size(), kMaxEnumerated));
    for (unsigned i = 0; i < kLegacyRadios.size(); ++i)
        enumeration.supported[kLegacyRadios[i]] = Bit(state, i);
    enumeration.supported[Gps] = Bit(state, kLegacyGpsBit);
    return enumeration;
}

WirelessSummary DecodeSummaryLegacy(uint32_t state, ByteView deviceList) {
    WirelessSummary summary{.powerSources = static_cast<uint8_t>(std::popcount(state & 0b111)),
                            .wwanAntenna = Bit(state, kLegacyAntennaBit),
                            .gpsIncluded = Bit(state, kLegacyGpsBit)};
    for (unsigned i = 0; i < kLegacyRadios.size(); ++i)
        summary.states[kLegacyRadios[i]] = state >> 8 * (i + 1) & kStateMask;
    for (WirelessDeviceRecord record : EntriesLegacy(deviceList)) {
        if (record.type == Unknown)
            continue;
        record.powerSource = static_cast<uint8_t>(record.type);
        if (record.type == Wlan)
            record.features = Bit(state, kLegacySwitchingBit);
        else if (record.type == Wwan)
            record.features = static_cast<uint16_t>(state >> kLegacyWwanFeaturesShift);
        summary.devices[record.type] = record;
    }
    return summary;
}

WriteBlock EncodeRequestW4(StateRequest request) {
    return {1, 0, request.powerSource, request.on};
}

std::optional<WriteBlock> EncodeRequestLegacy(StateRequest request, const WirelessSummary& summary) {
    const auto blockFor = [&](unsigned bit) {
        return WriteBlock{static_cast<uint8_t>(request.on << bit), static_cast<uint8_t>(1 << bit), 0, 0};
    };
    for (unsigned i = 0; i < kLegacyRadios.size(); ++i) {
        // A radio that the device list lacks has power source 0, which is the WLAN's.
        const auto& device = summary.devices[kLegacyRadios[i]];
        if ((device ? device->powerSource : 0) == request.powerSource)
            return blockFor(i);
    }
    return request.powerSource >= kAllRadios ? std::optional{blockFor(kLegacyAllRadiosBit)} : std::nullopt;
}

}  // namespace trv::sysprobe
