#include "SDK/method.h"

namespace trv {
namespace {

class Phonebook final : public Object<IMbnPhonebookEx_1> {
public:
    MbnResult GetStoreInfo(uint32_t* total, uint32_t* used) override {
        return Method{"IMbnPhonebook::GetStoreInfo"}.GetWords(TRV_CMD_PHONEBOOK_GET_INFO, {total, used});
    }

    MbnResult GetStoreInfoEx_1(uint32_t* total, uint32_t* used, uint32_t* maxNumberLength,
                               uint32_t* maxNameLength) override {
        return Method{"IMbnPhonebookEx_1::GetStoreInfo"}.GetWords(
            TRV_CMD_PHONEBOOK_GET_INFO, {total, used, maxNumberLength, maxNameLength});
    }

    MbnResult WriteEntry(int32_t index, const MbnChar* number, const MbnChar* name) override {
        return Guarded([&] {
            PayloadWriter out;
            out.I32(index).Text16(Text16(number)).Text16(Text16(name));
            return Method{"IMbnPhonebook::WriteEntry"}.Ask(TRV_CMD_PHONEBOOK_WRITE, out.Take()).Result();
        });
    }

    MbnResult DeleteEntry(int32_t index) override {
        return Method{"IMbnPhonebook::DeleteEntry"}.Tell(TRV_CMD_PHONEBOOK_DELETE,
                                                         {static_cast<uint32_t>(index)});
    }

    MbnResult ReadAllEntries(PhonebookEntry* entries, int32_t* count) override {
        return Guarded([&] {
            Answer in = Method{"IMbnPhonebook::ReadAllEntries"}.Ask(TRV_CMD_PHONEBOOK_READ);
            const auto stored = in.List([](PayloadReader& in) {
                return IndexedTexts<std::u16string>{in.I32(), in.Text16(), in.Text16()};
            });
            return in.Result() ? in.Result() : GiveList(stored, entries, count);
        });
    }
};

}  // namespace
}  // namespace trv

namespace trelvane {

IMbnPhonebook* IMbnPhonebookGetNew() {
    return trv::New<trv::Phonebook>();
}

IMbnPhonebookEx_1* IMbnPhonebookGetNewEx_1() {
    return trv::New<trv::Phonebook>();
}

}  // namespace trelvane
