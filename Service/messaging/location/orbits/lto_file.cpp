#include "Service/messaging/location/orbits/lto_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Service/messaging/location/orbits/rsa.h"
#include "platform/crypto/legacy.h"
#include "platform/format.h"

namespace trv::lto {
namespace {

constexpr const char* kCannotRead = "Cannot read file";
constexpr const char* kInvalid = "Invalid file";
constexpr const char* kInternal = "Internal error";

uint32_t LittleEndian32(const uint8_t* data) {
    return data[0] | data[1] << 8 | data[2] << 16 | uint32_t{data[3]} << 24;
}

uint32_t BigEndian32(const uint8_t* data) {
    return uint32_t{data[0]} << 24 | data[1] << 16 | data[2] << 8 | data[3];
}

/// Reads the file as it lies in memory, so that nothing is read past its end.
class Cursor {
public:
    explicit Cursor(ByteView file) : m_file(file) {}

    bool Seek(uint64_t offset) {
        m_at = offset;
        return offset <= m_file.size();
    }
    uint64_t At() const { return m_at; }

    bool U32(uint32_t& value) {
        if (m_at + 4 > m_file.size())
            return false;
        value = LittleEndian32(m_file.data() + m_at);
        m_at += 4;
        return true;
    }

    std::optional<ByteView> Take(uint64_t count) {
        if (m_at + count > m_file.size())
            return std::nullopt;
        const ByteView part = m_file.subspan(m_at, count);
        m_at += count;
        return part;
    }

    /// A length and that many bytes, which must fit the decoder's buffer.
    const char* Block(Bytes& block) {
        uint32_t length = 0;
        if (!U32(length))
            return kCannotRead;
        if (length > kBufferBytes)
            return kInvalid;
        const auto data = Take(length);
        if (!data)
            return kCannotRead;
        block.assign(data->begin(), data->end());
        return nullptr;
    }

private:
    ByteView m_file;
    uint64_t m_at = 0;
};

/// Splits the deciphered key block into its five items.
struct PublicKey {
    ByteView n, e, rModN, rSquaredModN;
    uint32_t nPrime = 0;
};

std::optional<PublicKey> ReadPublicKey(ByteView block) {
    ByteView items[5];
    for (ByteView& item : items) {
        if (block.size() < 4)
            return std::nullopt;
        const uint32_t length = BigEndian32(block.data());
        if (length > block.size() - 4)
            return std::nullopt;
        item = block.subspan(4, length);
        block = block.subspan(4 + length);
    }
    if (items[4].size() != 4)
        return std::nullopt;
    return PublicKey{items[0], items[1], items[2], items[3], BigEndian32(items[4].data())};
}

/// The data key: bytes 0-7 are the DES key, 8-15 the initialisation vector of the data sets.
std::optional<Bytes> UnwrapDataKey(ByteView wrapped, const KeyMaterial* keys) {
    if (!keys)
        return std::nullopt;
    const std::span<const uint8_t, 16> blockKey{keys->blockKey};
    auto block = os::DesCbcDecrypt(blockKey.first<8>(), blockKey.last<8>(), keys->keyBlock);
    if (!block)
        return std::nullopt;
    std::optional<Bytes> padded;
    if (const auto key = ReadPublicKey(*block))
        padded = RsaPublic(wrapped, key->n, key->e, key->rModN, key->rSquaredModN, key->nPrime);
    Wipe(*block);
    if (!padded || padded->size() < 2)
        return std::nullopt;

    // The block layout of PKCS #1 v1.5: two bytes, the padding, a zero, and the key.
    std::optional<Bytes> dataKey;
    const auto zero = std::find(padded->begin() + 2, padded->end(), 0);
    if (zero != padded->end() && padded->end() - zero - 1 == 16)
        dataKey = Bytes(zero + 1, padded->end());
    Wipe(*padded);
    return dataKey;
}

const char* Decipher(Bytes& dataSet, const Bytes& dataKey) {
    const std::span<const uint8_t, 16> key{dataKey.data(), 16};
    auto plain = os::DesCbcDecrypt(key.first<8>(), key.last<8>(), dataSet);
    if (!plain || plain->empty() || plain->back() > 8)
        return kInternal;
    plain->resize(plain->size() - plain->back());
    dataSet = std::move(*plain);
    return nullptr;
}

/// Collects what a data set yields and hands it on once the data set was read to its end, so that a data set
/// that breaks off yields nothing, and the last ephemeris produced is the one marked as last.
class Emitter {
public:
    explicit Emitter(Host& host) : m_host(host) {}

    bool Add(const std::array<int32_t, kFieldCount>& fields) {
        Ephemeris& ephemeris = m_ready.emplace_back();
        ephemeris.fields[0] = fields[0];
        ephemeris.fields[1] = 1;
        std::copy(fields.begin() + 2, fields.begin() + 35, ephemeris.fields.begin() + 2);
        return true;
    }

    bool Finish() {
        for (size_t i = 0; i < m_ready.size(); ++i) {
            if (m_host.glSetEphemeris(&m_ready[i], i + 1 == m_ready.size()) != 0) {
                m_host.glSysLog("SDK", "<SDK_Err> glSetEphemeris() failed\n");
                return false;
            }
        }
        return true;
    }

private:
    Host& m_host;
    std::vector<Ephemeris> m_ready;
};

int RecordCount(BitReader& reader) {
    const int count = static_cast<int>(reader.ltoGetBits(5)) + 1;
    reader.Skip(27);
    return count;
}

bool parseNavModel(ByteView data, Host& host) {
    BitReader reader{data};
    Emitter emitter{host};
    const int count = RecordCount(reader);
    for (int i = 0; i < count; ++i) {
        const auto record = ltoDecodeEphemeris(reader);
        reader.Skip(kPlainRecordGapBits);
        if (!reader.Ok() || !emitter.Add(record))
            return false;
    }
    return emitter.Finish();
}

struct Descriptor {
    bool present = false;
    bool add = false;
    bool isSigned = false;
    int width = 0;
};

bool parseCompressedNavModel(ByteView base, const Bytes* delta, Host& host) {
    BitReader baseReader{base};
    Emitter emitter{host};
    const int baseCount = RecordCount(baseReader);
    std::vector<std::array<int32_t, kFieldCount>> records;
    for (int i = 0; i < baseCount; ++i)
        records.push_back(ltoDecodeEphemeris(baseReader));
    if (!baseReader.Ok())
        return false;
    if (!delta) {
        for (const auto& record : records) {
            if (!emitter.Add(record))
                return false;
        }
        return emitter.Finish();
    }

    baseReader.AlignToWord();
    std::array<Descriptor, kFieldCount> descriptors;
    for (Descriptor& descriptor : descriptors) {
        descriptor.present = baseReader.ltoGetBits(1);
        descriptor.add = baseReader.ltoGetBits(1);
        descriptor.isSigned = baseReader.ltoGetBits(1);
        descriptor.width =
            descriptor.present ? static_cast<int>(baseReader.ltoGetBits(5)) + 1 : (baseReader.ltoGetBits(5), 0);
    }
    if (!baseReader.Ok())
        return false;

    BitReader deltaReader{*delta};
    const int deltaCount = RecordCount(deltaReader);
    size_t next = 0;  // where the search for a base record goes on
    for (int d = 0; d < deltaCount; ++d) {
        std::array<int32_t, kFieldCount> change{};
        for (int field = 0; field < kFieldCount; ++field) {
            const Descriptor& descriptor = descriptors[field];
            if (!descriptor.present)
                continue;
            change[field] = descriptor.isSigned
                                ? deltaReader.ltoGetSignedBits(descriptor.width)
                                : static_cast<int32_t>(deltaReader.ltoGetBits(descriptor.width));
        }
        if (!deltaReader.Ok())
            return false;
        for (size_t tried = 0; tried < records.size(); ++tried) {
            const auto& record = records[next];
            next = (next + 1) % records.size();
            if (record[0] != change[0])
                continue;
            auto merged = record;
            for (int field = 0; field < kFieldCount; ++field) {
                if (descriptors[field].present)
                    merged[field] = descriptors[field].add
                                        ? static_cast<int32_t>(static_cast<uint32_t>(record[field]) +
                                                               static_cast<uint32_t>(change[field]))
                                        : change[field];
            }
            if (!emitter.Add(merged))
                return false;
            break;
        }
    }
    return emitter.Finish();
}

std::string Duration(int64_t seconds) {
    return Format("%d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
}

}  // namespace

BitReader::BitReader(ByteView data) : m_words(data.begin(), data.end()) {
    m_words.resize((m_words.size() + 3) / 4 * 4);
}

uint32_t BitReader::ltoGetBits(int width) {
    if (width < 1 || width > 32 || m_bit + width > m_words.size() * 8) {
        m_ok = false;
        m_bit = m_words.size() * 8;
        return 0;
    }
    uint64_t value = 0;
    while (width > 0) {
        const uint32_t word = LittleEndian32(m_words.data() + m_bit / 32 * 4);
        const int used = static_cast<int>(m_bit % 32);
        const int take = std::min(width, 32 - used);
        value = value << take | (uint64_t{word} >> (32 - used - take) & ((uint64_t{1} << take) - 1));
        m_bit += take;
        width -= take;
    }
    return static_cast<uint32_t>(value);
}

int32_t BitReader::ltoGetSignedBits(int width) {
    uint32_t value = ltoGetBits(width);
    if (width < 32 && (value >> (width - 1) & 1))
        value |= ~uint32_t{0} << width;
    return static_cast<int32_t>(value);
}

void BitReader::Skip(int bits) {
    if (m_bit + bits > m_words.size() * 8) {
        m_ok = false;
        m_bit = m_words.size() * 8;
    } else {
        m_bit += bits;
    }
}

void BitReader::AlignToWord() {
    Skip(static_cast<int>((32 - m_bit % 32) % 32));
}

std::array<int32_t, kFieldCount> ltoDecodeEphemeris(BitReader& reader) {
    std::array<int32_t, kFieldCount> fields{};
    for (int i = 0; i < kFieldCount; ++i)
        fields[i] = kFieldSigned[i] ? reader.ltoGetSignedBits(kFieldBits[i])
                                    : static_cast<int32_t>(reader.ltoGetBits(kFieldBits[i]));
    return fields;
}

const char* ltoCheckFile(ByteView file) {
    if (file.size() < 12)
        return kCannotRead;
    if (LittleEndian32(file.data()) != kMagic || LittleEndian32(file.data() + 8) != 1)
        return kInvalid;
    if (file.size() < 28)
        return kCannotRead;
    const Bytes digest = os::Md5(file.subspan(28));
    if (digest.size() != 16 || !std::equal(digest.begin(), digest.end(), file.begin() + 12))
        return "Bad checksum";
    return nullptr;
}

const char* ltoReadDataSet(ByteView file, const GpsTime& time, Host& host, const KeyMaterial* keys,
                           std::optional<Window>& window) {
    if (const char* error = ltoCheckFile(file))
        return error;
    Cursor cursor{file};
    cursor.Seek(28);
    for (;;) {
        uint32_t marker = 0;
        uint32_t length = 0;
        if (!cursor.U32(marker) || !cursor.U32(length))
            return kInvalid;
        if (marker == kHeaderMarker)
            break;
        cursor.Seek(cursor.At() + length);
    }
    const uint64_t p = cursor.At();

    uint32_t type = 0;
    uint32_t encrypted = 0;
    uint32_t keyCount = 0;
    if (!cursor.U32(type) || !cursor.U32(encrypted) || !cursor.U32(keyCount))
        return kCannotRead;
    if ((type != 1 && type != 2) || encrypted > 1)
        return kInvalid;
    std::optional<uint32_t> keyOffset;
    for (uint32_t i = 0; i < keyCount && !keyOffset; ++i) {
        uint32_t id = 0;
        uint32_t value = 0;
        if (!cursor.U32(id) || !cursor.U32(value))
            return kCannotRead;
        if (id == kWrappedKeyId)
            keyOffset = value;
    }
    Bytes dataKey;
    if (encrypted) {
        if (!keyOffset)
            return kInvalid;
        Bytes wrapped;
        cursor.Seek(p + *keyOffset);
        if (const char* error = cursor.Block(wrapped))
            return error;
        auto unwrapped = UnwrapDataKey(wrapped, keys);
        if (!unwrapped)
            return kInternal;
        dataKey = std::move(*unwrapped);
    }
    struct KeyWiper {
        Bytes& key;
        ~KeyWiper() { Wipe(key); }
    } wiper{dataKey};

    uint32_t count = 0;
    if (!cursor.Seek(p + 12 + uint64_t{keyCount} * 8) || !cursor.U32(count))
        return "Cannot read header";

    const int64_t now = GpsSeconds(time);
    uint32_t firstTime = 0;
    uint32_t firstOffset = 0;
    uint32_t chosenOffset = 0;
    uint32_t chosen = 0;
    int64_t distance = -1;
    Window read{now, 0, 0, count};
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t referenceTime = 0;
        uint32_t offset = 0;
        if (!cursor.U32(referenceTime) || !cursor.U32(offset))
            return "Cannot read index";
        if (i == 0) {
            firstTime = referenceTime;
            firstOffset = offset;
            read.earliest = read.latest = referenceTime;
        }
        read.earliest = std::min(read.earliest, referenceTime);
        read.latest = std::max(read.latest, referenceTime);
        const int64_t away = referenceTime > now ? referenceTime - now : now - referenceTime;
        if (distance < 0 || away < distance) {
            distance = away;
            chosen = i;
            chosenOffset = offset;
        }
    }
    window = read;
    if (count == 0 || distance > kMaxDistanceSeconds)
        return "No recent data available";

    const auto readDataSet = [&](uint32_t offset, Bytes& dataSet) -> const char* {
        cursor.Seek(p + offset);
        if (const char* error = cursor.Block(dataSet))
            return error;
        return encrypted ? Decipher(dataSet, dataKey) : nullptr;
    };
    Bytes dataSet;
    if (const char* error = readDataSet(chosenOffset, dataSet))
        return error;
    host.glSetLtoId(firstTime);

    if (type == 1)
        return parseNavModel(dataSet, host) ? nullptr : "parseNavModel() failed";
    bool parsed = false;
    if (chosen == 0) {
        parsed = parseCompressedNavModel(dataSet, nullptr, host);
    } else {
        Bytes base;
        if (const char* error = readDataSet(firstOffset, base))
            return error;
        parsed = parseCompressedNavModel(base, &dataSet, host);
    }
    return parsed ? nullptr : "parseCompressedNavModel() failed";
}

const char* ltoConvert(ByteView file, std::string_view name, Host& host, const KeyMaterial* keys) {
    GpsTime time;
    if (host.glGetTimeGlFmt(&time) != 0)
        return "glGetTime() failed";
    std::optional<Window> window;
    const char* error = ltoReadDataSet(file, time, host, keys, window);
    if (window) {
        std::string text = Format("LTO File %s has %d data sets.  LTO ", name, static_cast<int>(window->count));
        if (window->now > window->latest)
            text += Format("Expired %s hours ago\n", Duration(window->now - window->latest));
        else if (window->now < window->earliest)
            text += Format("not valid for %s hours\n", Duration(window->earliest - window->now));
        else
            text += Format("is good for %s hours\n", Duration(window->latest - window->now));
        host.glSysLog("LTO", text);
    }
    return error;
}

}  // namespace trv::lto
