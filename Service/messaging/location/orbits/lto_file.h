#pragma once

// The long-term-orbit file: its check, the choice of the data set nearest to now, the deciphering of an
// encrypted file and the decoding of the satellite ephemerides. Bytes in, ephemerides out through the host's
// hooks; one conversion at a time.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace trv::lto {

constexpr uint32_t kMagic = 0x00DECAFF;
constexpr uint32_t kHeaderMarker = 0x00BBCC00;
constexpr uint32_t kWrappedKeyId = 15;
/// Every data set, wrapped key and base data set must fit this.
constexpr size_t kBufferBytes = 2316;
/// The nearest data set may lie this far from now.
constexpr uint32_t kMaxDistanceSeconds = 10800;
constexpr uint32_t kSecondsPerWeek = 604800;

constexpr int kFieldCount = 36;
/// The widths of the fields of an ephemeris record, in the order in which they follow one another.
constexpr std::array<uint8_t, kFieldCount> kFieldBits{6,  1,  2, 2,  4,  6,  10, 1,  23, 24, 24, 16,
                                                      8,  16, 8, 16, 22, 16, 16, 32, 16, 32, 16, 32,
                                                      16, 1,  5, 16, 32, 16, 32, 16, 32, 24, 14, 10};
constexpr std::array<bool, kFieldCount> kFieldSigned{
    false, false, false, false, false, false, false, false, false, false, false, false,
    true,  false, true,  true,  true,  true,  true,  true,  true,  false, true,  false,
    false, false, false, true,  true,  true,  true,  true,  true,  true,  true,  false};
constexpr int kRecordBits = 563;
constexpr int kPlainRecordGapBits = 13;

/// Fields 0 to 34 of a record; field 1 is always 1, and the week number (35) is not passed on.
struct Ephemeris {
    std::array<int32_t, 35> fields{};
};

struct GpsTime {
    uint16_t usGpsWeek = 0;
    uint32_t ulWeekMs = 0;
    uint32_t reserved0 = 0;
    uint32_t reserved3 = 3;
};

/// What deciphers the provider's public key: the enciphered key block, and the DES key and initialisation
/// vector for it.
struct KeyMaterial {
    Bytes keyBlock;
    std::array<uint8_t, 16> blockKey{};
};

/// What the decoder needs of its host. Each hook answers 0 on success.
class Host {
public:
    virtual ~Host() = default;
    virtual int glSetEphemeris(const Ephemeris* record, bool last) = 0;
    virtual int glGetTimeGlFmt(GpsTime* time) = 0;
    virtual int glSetLtoId(uint32_t id) = 0;
    virtual int glSysLog(const char* tag, std::string_view text) = 0;
};

/// The window of the index that was read.
struct Window {
    int64_t now = 0;
    uint32_t earliest = 0;
    uint32_t latest = 0;
    uint32_t count = 0;
};

/// Null on success, else the reason. `keys` may be null: then only plain files can be converted. `name` is
/// only for the log.
const char* ltoConvert(ByteView file, std::string_view name, Host& host, const KeyMaterial* keys);

/// The steps of ltoConvert, for those that need them alone.
const char* ltoCheckFile(ByteView file);
const char* ltoReadDataSet(ByteView file, const GpsTime& time, Host& host, const KeyMaterial* keys,
                           std::optional<Window>& window);

/// The current GPS time in seconds since the GPS epoch.
inline int64_t GpsSeconds(const GpsTime& time) {
    return int64_t{time.usGpsWeek} * kSecondsPerWeek + time.ulWeekMs / 1000;
}

/// Reads fields from the most significant end of little-endian 32-bit words, and never past the end.
class BitReader {
public:
    explicit BitReader(ByteView data);
    uint32_t ltoGetBits(int width);
    int32_t ltoGetSignedBits(int width);
    void Skip(int bits);
    void AlignToWord();
    /// False once a read ran past the end; it then gave 0.
    bool Ok() const { return m_ok; }

private:
    Bytes m_words;
    size_t m_bit = 0;
    bool m_ok = true;
};

/// All 36 fields of a record, in the order of kFieldBits.
std::array<int32_t, kFieldCount> ltoDecodeEphemeris(BitReader& reader);

}  // namespace trv::lto
