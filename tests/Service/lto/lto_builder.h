#pragma once

// Writes orbit files for the tests: records into bit streams, data sets into a checked file.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Service/messaging/location/orbits/lto_file.h"
#include "platform/crypto/legacy.h"

namespace trv::lto::testing {

using Fields = std::array<int32_t, kFieldCount>;

class BitWriter {
public:
    void Put(uint32_t value, int width) {
        for (int i = width - 1; i >= 0; --i, ++m_bit) {
            if (m_bit / 32 >= m_words.size())
                m_words.push_back(0);
            m_words[m_bit / 32] |= (value >> i & 1u) << (31 - m_bit % 32);
        }
    }
    void Align() {
        if (m_bit % 32)
            Put(0, 32 - m_bit % 32);
    }
    void Record(const Fields& fields) {
        for (int i = 0; i < kFieldCount; ++i)
            Put(static_cast<uint32_t>(fields[i]), kFieldBits[i]);
    }
    void Header(size_t count) {
        Put(static_cast<uint32_t>(count - 1), 5);
        Put(0, 27);
    }
    Bytes Data() const {
        Bytes data;
        for (const uint32_t word : m_words)
            for (int shift = 0; shift < 32; shift += 8)
                data.push_back(static_cast<uint8_t>(word >> shift));
        return data;
    }

private:
    std::vector<uint32_t> m_words;
    size_t m_bit = 0;
};

/// A record whose every field says which satellite it is, and where it differs from its neighbours.
inline Fields SampleRecord(int prn) {
    Fields fields{};
    for (int i = 0; i < kFieldCount; ++i) {
        const uint32_t mask = kFieldBits[i] == 32 ? ~0u : (1u << kFieldBits[i]) - 1;
        const uint32_t value =
            (static_cast<uint32_t>(prn) * 2654435761u + static_cast<uint32_t>(i) * 40503u) & mask;
        fields[i] = static_cast<int32_t>(value);
        if (kFieldSigned[i] && kFieldBits[i] < 32 && (value >> (kFieldBits[i] - 1) & 1))
            fields[i] = static_cast<int32_t>(value | ~mask);
    }
    fields[0] = prn;
    return fields;
}

inline Bytes PlainModel(const std::vector<Fields>& records) {
    BitWriter writer;
    writer.Header(records.size());
    for (const Fields& record : records) {
        writer.Record(record);
        writer.Put(0, kPlainRecordGapBits);
    }
    return writer.Data();
}

struct DataSet {
    uint32_t time = 0;
    Bytes data;
};

struct FileLayout {
    uint32_t type = 1;
    uint32_t encrypted = 0;
    std::vector<DataSet> dataSets;
    Bytes wrappedKey;
};

inline void PutU32(Bytes& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

inline void SetU32(Bytes& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

/// The digest is filled in by Seal(), so that a test can damage the file before or after.
inline Bytes Unsealed(const FileLayout& layout) {
    Bytes file;
    PutU32(file, kMagic);
    PutU32(file, 0);
    PutU32(file, 1);
    file.resize(28);
    // A block of another kind comes first, and is to be stepped over.
    PutU32(file, 0x00AA0000);
    PutU32(file, 4);
    PutU32(file, 0xDEADBEEF);

    Bytes header;
    PutU32(header, layout.type);
    PutU32(header, layout.encrypted);
    PutU32(header, 2);
    PutU32(header, 7);  // a key entry of no interest
    PutU32(header, 0);
    PutU32(header, kWrappedKeyId);
    const size_t keyOffsetAt = header.size();
    PutU32(header, 0);
    PutU32(header, static_cast<uint32_t>(layout.dataSets.size()));
    const size_t indexAt = header.size();
    for (const DataSet& set : layout.dataSets) {
        PutU32(header, set.time);
        PutU32(header, 0);
    }
    for (size_t i = 0; i < layout.dataSets.size(); ++i) {
        SetU32(header, indexAt + 8 * i + 4, static_cast<uint32_t>(header.size()));
        PutU32(header, static_cast<uint32_t>(layout.dataSets[i].data.size()));
        header.insert(header.end(), layout.dataSets[i].data.begin(), layout.dataSets[i].data.end());
    }
    SetU32(header, keyOffsetAt, static_cast<uint32_t>(header.size()));
    PutU32(header, static_cast<uint32_t>(layout.wrappedKey.size()));
    header.insert(header.end(), layout.wrappedKey.begin(), layout.wrappedKey.end());

    PutU32(file, kHeaderMarker);
    PutU32(file, static_cast<uint32_t>(header.size()));
    file.insert(file.end(), header.begin(), header.end());
    return file;
}

inline Bytes Seal(Bytes file) {
    const Bytes digest = os::Md5(ByteView{file}.subspan(28));
    std::copy(digest.begin(), digest.end(), file.begin() + 12);
    return file;
}

inline Bytes MakeFile(const FileLayout& layout) {
    return Seal(Unsealed(layout));
}

/// Takes what the decoder hands over.
class RecordingHost : public Host {
public:
    explicit RecordingHost(int64_t now) {
        time.usGpsWeek = static_cast<uint16_t>(now / kSecondsPerWeek);
        time.ulWeekMs = static_cast<uint32_t>(now % kSecondsPerWeek * 1000);
    }

    int glSetEphemeris(const Ephemeris* record, bool last) override {
        ephemerides.push_back(*record);
        lasts.push_back(last);
        return 0;
    }
    int glGetTimeGlFmt(GpsTime* out) override {
        *out = time;
        return 0;
    }
    int glSetLtoId(uint32_t value) override {
        id = value;
        return 0;
    }
    int glSysLog(const char*, std::string_view text) override {
        log += text;
        return 0;
    }

    std::vector<int> Prns() const {
        std::vector<int> prns;
        for (const Ephemeris& ephemeris : ephemerides)
            prns.push_back(ephemeris.fields[0]);
        return prns;
    }

    GpsTime time;
    std::vector<Ephemeris> ephemerides;
    std::vector<bool> lasts;
    uint32_t id = 0;
    std::string log;
};

}  // namespace trv::lto::testing
