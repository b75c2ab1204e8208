#pragma once

#include <cstdint>
#include <string>

namespace trv::sysprobe {

/// One value below HKEY_LOCAL_MACHINE. Neither read looks at the stored type. Both return the registry's error
/// code and leave `value` as it was after a failure.
class CzvkReg {
public:
    CzvkReg(std::string key, std::string name) : m_key(std::move(key)), m_name(std::move(name)) {}

    int GetDWORDValue(uint32_t& value) const;
    /// `maxBytes` bounds the stored UTF-16 data, which need not be terminated.
    int GetStringValue(size_t maxBytes, std::string& value) const;

    bool IsStoredAsDword() const;

private:
    std::string m_key;
    std::string m_name;
};

}  // namespace trv::sysprobe
