#include "Service/messaging/location/orbits/lto_file.h"

#include <gtest/gtest.h>

#include "lto_builder.h"
#include "platform/format.h"

namespace trv::lto {
namespace {

using namespace testing;

constexpr int64_t kNow = int64_t{1554} * kSecondsPerWeek + 43215;

std::vector<int32_t> Passed(const Fields& fields) {
    std::vector<int32_t> passed(fields.begin(), fields.begin() + 35);
    passed[1] = 1;
    return passed;
}

std::vector<int32_t> Got(const Ephemeris& ephemeris) {
    return {ephemeris.fields.begin(), ephemeris.fields.end()};
}

TEST(LtoFile, HandsOnEveryRecordOfAPlainModelAndMarksTheLast) {
    Fields negative = SampleRecord(9);
    negative[16] = -5;                                // af0
    negative[19] = INT32_MIN;                         // M0, all 32 bits
    negative[34] = -(1 << 13);                        // IDOT, the most negative of 14 bits
    negative[23] = static_cast<int32_t>(0xFFFFFFFF);  // unsigned, 32 bits
    const std::vector records{SampleRecord(3), negative, SampleRecord(31)};
    RecordingHost host{kNow};
    const Bytes file = MakeFile({.dataSets = {{static_cast<uint32_t>(kNow - 100), PlainModel(records)}}});

    EXPECT_EQ(ltoConvert(file, "lto.dat", host, nullptr), nullptr);
    ASSERT_EQ(host.ephemerides.size(), 3u);
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(Got(host.ephemerides[i]), Passed(records[i])) << i;
    EXPECT_EQ(host.lasts, (std::vector{false, false, true}));
    EXPECT_EQ(host.id, kNow - 100);
    EXPECT_EQ(host.log, "LTO File lto.dat has 1 data sets.  LTO Expired 0:01:40 hours ago\n");
}

TEST(LtoFile, ChoosesTheDataSetNearestToNow) {
    struct Case {
        std::vector<int64_t> offsets;  // of each data set from now; data set i carries PRN i + 1
        int prn;                       // 0: none is recent enough
        const char* log;
    };
    for (const auto& [offsets, prn, log] : {
             Case{{-1000, -9000, 2000}, 1, "is good for 0:33:20 hours\n"},
             Case{{-10801, 20000}, 0, "is good for 5:33:20 hours\n"},
             Case{{-10801}, 0, "Expired 3:00:01 hours ago\n"},
             Case{{10800, 12000}, 1, "not valid for 3:00:00 hours\n"},
             Case{{-500, 500}, 1, "is good for 0:08:20 hours\n"},
             Case{{500, -500}, 1, "is good for 0:08:20 hours\n"},
         }) {
        FileLayout layout;
        for (size_t i = 0; i < offsets.size(); ++i)
            layout.dataSets.push_back({static_cast<uint32_t>(kNow + offsets[i]),
                                       PlainModel({SampleRecord(static_cast<int>(i) + 1)})});
        RecordingHost host{kNow};
        const char* error = ltoConvert(MakeFile(layout), "f", host, nullptr);

        const std::string where = ::testing::PrintToString(offsets);
        EXPECT_EQ(host.Prns(), prn ? std::vector{prn} : std::vector<int>{}) << where;
        EXPECT_STREQ(error, prn ? nullptr : "No recent data available") << where;
        EXPECT_EQ(host.log,
                  Format("LTO File f has %d data sets.  LTO %s", static_cast<int>(offsets.size()), log))
            << where;
    }
}

TEST(LtoFile, RefusesADamagedFileAndDecodesNothing) {
    const FileLayout good{
        .dataSets = {{static_cast<uint32_t>(kNow), PlainModel({SampleRecord(4), SampleRecord(5)})}}};
    const Bytes sealed = MakeFile(good);
    const auto changed = [&](size_t at, uint8_t value) {
        Bytes file = sealed;
        file[at] = value;
        return file;
    };
    const auto resealed = [](Bytes file, size_t at, uint32_t value) {
        SetU32(file, at, value);
        return Seal(std::move(file));
    };
    // The LTO header begins after the skipped block and the header block's own 8 bytes.
    const size_t p = 28 + 12 + 8;
    // Its only data set lies behind the index: its length word, and its two records in 36 words.
    const size_t dataSetAt = p + 12 + 16 + 4 + 8;

    struct Case {
        const char* what;
        Bytes file;
        const char* error;
    };
    const Case cases[] = {
        {"a changed byte", changed(sealed.size() - 1, sealed.back() ^ 1), "Bad checksum"},
        {"a changed digest", changed(12, sealed[12] ^ 1), "Bad checksum"},
        {"a cut file", Seal(Bytes(sealed.begin(), sealed.end() - 40)), "Cannot read file"},
        {"another magic", changed(0, 0xFE), "Invalid file"},
        {"version 2", changed(8, 2), "Invalid file"},
        {"only the start", Bytes(sealed.begin(), sealed.begin() + 20), "Cannot read file"},
        {"no header block", Seal(Bytes(sealed.begin(), sealed.begin() + 40)), "Invalid file"},
        {"type 3", resealed(sealed, p, 3), "Invalid file"},
        {"encryption 2", resealed(sealed, p + 4, 2), "Invalid file"},
        {"a key count past the end", resealed(sealed, p + 8, 1000), "Cannot read header"},
        {"an index past the end", resealed(sealed, p + 28, 1000), "Cannot read index"},
        {"a data set too large", resealed(sealed, dataSetAt, kBufferBytes + 4), "Invalid file"},
        {"a data set beyond the end", resealed(sealed, dataSetAt, kBufferBytes), "Cannot read file"},
        {"more records than data", resealed(sealed, dataSetAt + 4, 0x18000000), "parseNavModel() failed"},
    };
    for (const auto& [what, file, error] : cases) {
        RecordingHost host{kNow};
        EXPECT_STREQ(ltoConvert(file, "f", host, nullptr), error) << what;
        EXPECT_TRUE(host.ephemerides.empty()) << what;
    }
}

/// A compressed file: the base with its descriptors, and deltas to it.
class CompressedFile : public ::testing::Test {
protected:
    static constexpr int kReplacedField = 16;  // af0, signed, 22 bits
    static constexpr int kAddedField = 24;     // toe, 16 bits

    static Bytes Base(const std::vector<Fields>& records) {
        BitWriter writer;
        writer.Header(records.size());
        for (const Fields& record : records)
            writer.Record(record);
        writer.Align();
        for (int field = 0; field < kFieldCount; ++field) {
            const bool present = field == 0 || field == kReplacedField || field == kAddedField;
            const int width = field == 0 ? 6 : field == kReplacedField ? 22 : 16;
            writer.Put(present, 1);
            writer.Put(field == kAddedField, 1);
            writer.Put(field == kReplacedField, 1);
            writer.Put(present ? width - 1 : 0, 5);
        }
        return writer.Data();
    }

    /// Each delta: the PRN, a new af0 and what is added to toe.
    static Bytes Delta(const std::vector<std::array<int32_t, 3>>& deltas) {
        BitWriter writer;
        writer.Header(deltas.size());
        for (const auto& [prn, af0, toe] : deltas) {
            writer.Put(prn, 6);
            writer.Put(static_cast<uint32_t>(af0), 22);
            writer.Put(toe, 16);
        }
        return writer.Data();
    }

    const std::vector<Fields> base{SampleRecord(2), SampleRecord(7), SampleRecord(12)};
};

TEST_F(CompressedFile, DecodesTheBaseAloneWhenItIsNearest) {
    RecordingHost host{kNow};
    const Bytes file = MakeFile({.type = 2,
                                 .dataSets = {{static_cast<uint32_t>(kNow), Base(base)},
                                              {static_cast<uint32_t>(kNow + 5000), Delta({{7, 1, 1}})}}});
    EXPECT_EQ(ltoConvert(file, "f", host, nullptr), nullptr);
    ASSERT_EQ(host.ephemerides.size(), 3u);
    for (size_t i = 0; i < base.size(); ++i)
        EXPECT_EQ(Got(host.ephemerides[i]), Passed(base[i])) << i;
    EXPECT_EQ(host.lasts, (std::vector{false, false, true}));
}

TEST_F(CompressedFile, MergesEachDeltaIntoTheBaseOfItsSatellite) {
    RecordingHost host{kNow};
    // PRN 5 is not in the base, and it comes last: the ephemeris before it is then the last one.
    const Bytes file = MakeFile({.type = 2,
                                 .dataSets = {{static_cast<uint32_t>(kNow - 9000), Base(base)},
                                              {static_cast<uint32_t>(kNow),
                                               Delta({{12, -5, 100}, {2, 77, 1}, {12, 0, 0}, {5, 1, 1}})}}});

    EXPECT_EQ(ltoConvert(file, "f", host, nullptr), nullptr);
    EXPECT_EQ(host.Prns(), (std::vector{12, 2, 12}));
    EXPECT_EQ(host.lasts, (std::vector{false, false, true}));
    EXPECT_EQ(host.id, kNow - 9000);

    Fields merged = base[2];
    merged[kReplacedField] = -5;
    merged[kAddedField] += 100;
    ASSERT_EQ(host.ephemerides.size(), 3u);
    EXPECT_EQ(Got(host.ephemerides[0]), Passed(merged));
    EXPECT_EQ(host.ephemerides[1].fields[kReplacedField], 77);
    EXPECT_EQ(host.ephemerides[1].fields[kAddedField], base[0][kAddedField] + 1);
    EXPECT_EQ(host.ephemerides[2].fields[kReplacedField], 0);
    EXPECT_EQ(host.ephemerides[2].fields[kAddedField], base[2][kAddedField]);
}

TEST(LtoBits, ReadsFromTheTopOfEachWordAcrossWordEnds) {
    // Words 0x12345678 and 0x9ABCDEF0, little-endian.
    const Bytes data{0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A};
    BitReader reader{data};
    EXPECT_EQ(reader.ltoGetBits(4), 0x1u);
    EXPECT_EQ(reader.ltoGetBits(24), 0x234567u);
    EXPECT_EQ(reader.ltoGetBits(8), 0x89u);  // 4 bits of each word
    EXPECT_EQ(reader.ltoGetSignedBits(4), -6);
    EXPECT_EQ(reader.ltoGetBits(24), 0xBCDEF0u);
    EXPECT_TRUE(reader.Ok());
    EXPECT_EQ(reader.ltoGetBits(1), 0u);
    EXPECT_FALSE(reader.Ok());
}

}  // namespace
}  // namespace trv::lto
