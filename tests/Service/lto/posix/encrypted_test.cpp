// Encrypted orbit files, made with a key pair of the test's own.

#include "encrypted_files.h"

namespace trv::lto {
namespace {

using namespace testing;

constexpr int64_t kNow = int64_t{2000} * kSecondsPerWeek + 1000;

TEST_F(EncryptedFile, IsDecipheredWithTheConfiguredKey) {
    const std::vector records{SampleRecord(1), SampleRecord(17), SampleRecord(30)};
    const KeyMaterial keys = Keys();
    for (const uint32_t type : {1u, 2u}) {
        FileLayout layout{.type = type, .encrypted = 1, .wrappedKey = Wrapped(dataKey)};
        if (type == 1) {
            layout.dataSets = {{static_cast<uint32_t>(kNow), Enciphered(PlainModel(records))}};
        } else {
            // A base that is not the nearest data set, and a delta that names one satellite of it.
            BitWriter base;
            base.Header(records.size());
            for (const Fields& record : records)
                base.Record(record);
            base.Align();
            for (int field = 0; field < kFieldCount; ++field)
                base.Put(field == 0 ? 0x85 : 0, 8);  // only the PRN is present, and it is replaced
            BitWriter delta;
            delta.Header(1);
            delta.Put(17, 6);
            layout.dataSets = {{static_cast<uint32_t>(kNow - 7000), Enciphered(base.Data())},
                               {static_cast<uint32_t>(kNow + 10), Enciphered(delta.Data())}};
        }
        RecordingHost host{kNow};
        EXPECT_EQ(ltoConvert(MakeFile(layout), "f", host, &keys), nullptr) << type;
        EXPECT_EQ(host.Prns(), type == 1 ? (std::vector{1, 17, 30}) : (std::vector{17})) << type;
        ASSERT_FALSE(host.ephemerides.empty());
        EXPECT_EQ(host.ephemerides.back().fields[19], records[type == 1 ? 2 : 1][19]) << type;
    }
}

TEST_F(EncryptedFile, FailsWhenItsKeyCannotBeUnwrapped) {
    const Bytes dataSet = PlainModel({SampleRecord(6)});
    KeyMaterial wrongBlockKey = Keys();
    wrongBlockKey.blockKey[0] ^= 0x10;
    const KeyMaterial keys = Keys();
    struct Case {
        const char* what;
        const KeyMaterial* keys;
        Bytes wrappedKey;
    };
    const Case cases[] = {
        {"no key material", nullptr, Wrapped(dataKey)},
        {"another block key", &wrongBlockKey, Wrapped(dataKey)},
        {"a data key of 15 bytes", &keys, Wrapped(ByteView{dataKey}.first(15))},
    };
    for (const auto& [what, material, wrappedKey] : cases) {
        RecordingHost host{kNow};
        const Bytes file = MakeFile({.encrypted = 1,
                                     .dataSets = {{static_cast<uint32_t>(kNow), Enciphered(dataSet)}},
                                     .wrappedKey = wrappedKey});
        EXPECT_STREQ(ltoConvert(file, "f", host, material), "Internal error") << what;
        EXPECT_TRUE(host.ephemerides.empty()) << what;
    }
}

}  // namespace
}  // namespace trv::lto
