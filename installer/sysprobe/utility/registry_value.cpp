#include "installer/sysprobe/utility/registry_value.h"

#include "installer/sysprobe/utility/little_endian.h"
#include "installer/sysprobe/utility/system.h"
#include "platform/text.h"

namespace trv::sysprobe {

int CzvkReg::GetDWORDValue(uint32_t& value) const {
    StoredValue stored;
    const int error = QueryRegistryValue(m_key, m_name, sizeof value, stored);
    if (!error)
        value = LittleEndian(stored.data);
    return error;
}

int CzvkReg::GetStringValue(size_t maxBytes, std::string& value) const {
    StoredValue stored;
    if (const int error = QueryRegistryValue(m_key, m_name, maxBytes, stored))
        return error;
    std::u16string text;
    for (size_t at = 0; at + 1 < stored.data.size() && WordAt(stored.data, at) != 0; at += 2)
        text += static_cast<char16_t>(WordAt(stored.data, at));
    value = ToUtf8(text);
    return 0;
}

bool CzvkReg::IsStoredAsDword() const {
    StoredValue stored;
    return QueryRegistryValue(m_key, m_name, sizeof(uint32_t), stored) == 0 && stored.isDword;
}

}  // namespace trv::sysprobe
