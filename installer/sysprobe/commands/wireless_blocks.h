#pragma once

// The wireless data blocks of both BIOS generations. Blocks of any size are safe to decode.

#include <array>
#include <optional>
#include <string>

#include "platform/bytes.h"

namespace trv::sysprobe {

enum class WirelessDeviceType : uint8_t { Wlan, Bluetooth, Wwan, Gps, Unknown = 255 };
enum class WirelessBusType : uint8_t { Pci, Usb, Unknown = 255 };

constexpr std::array kRadios{WirelessDeviceType::Wlan, WirelessDeviceType::Bluetooth, WirelessDeviceType::Wwan,
                             WirelessDeviceType::Gps};

/// One value for each type of radio.
template <class T>
struct PerRadio : std::array<T, kRadios.size()> {
    T& operator[](WirelessDeviceType type) { return this->at(static_cast<size_t>(type)); }
    const T& operator[](WirelessDeviceType type) const { return this->at(static_cast<size_t>(type)); }
};

constexpr PerRadio<const char*> kTechnologyNames{{"WLAN", "Bluetooth", "WWAN", "GPS"}};

struct WirelessDeviceRecord {
    WirelessDeviceType type;
    WirelessBusType bus;
    uint8_t rawBus;  ///< As the BIOS codes it, which differs between the generations.
    uint16_t vendorId, deviceId, subVendorId, subSystemId;
    uint8_t powerSource;  ///< The number that selects this radio in a write.
    /// WLAN: bit 0 LAN/WAN switching. WWAN: bit 0 SIM card access, bits 1 to 3 the preferred operator setting.
    uint16_t features;

    std::string BusText() const;
};

/// The bits of a radio's state: whether it is on, and what each of its three switches asked for last.
enum RadioStateBit : unsigned {
    kEnabled,
    kRequestedByWmi,
    kRequestedBySetup,
    kRequestedByButton,
    kRadioStateBits
};

struct WirelessSummary {
    uint8_t powerSources = 0;
    bool wwanAntenna = false;
    bool gpsIncluded = false;
    PerRadio<std::optional<WirelessDeviceRecord>> devices{};
    PerRadio<uint8_t> states{};
};

struct WirelessEnumeration {
    PerRadio<bool> supported{};
    std::vector<WirelessDeviceRecord> entries;  ///< At most 16. Subsystem ids are 0 unless the bus is PCI.
};

WirelessEnumeration DecodeEnumerationW4(ByteView block);
WirelessSummary DecodeSummaryW4(ByteView block);

/// The legacy state block is four bytes, here one little-endian word.
WirelessEnumeration DecodeEnumerationLegacy(uint32_t state, ByteView deviceList);
WirelessSummary DecodeSummaryLegacy(uint32_t state, ByteView deviceList);

constexpr uint8_t kAllRadios = 0xFE;

struct StateRequest {
    uint8_t powerSource;
    bool on;
};
using WriteBlock = std::array<uint8_t, 4>;

WriteBlock EncodeRequestW4(StateRequest request);
/// Nothing when the power source is none of the summary's.
std::optional<WriteBlock> EncodeRequestLegacy(StateRequest request, const WirelessSummary& summary);

}  // namespace trv::sysprobe
