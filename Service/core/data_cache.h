#pragma once

#include <map>
#include <optional>
#include <string>

namespace trv {

/// Answers that do not change while the port stays open, by the request id that produced them.
/// Core thread only.
class CDataCache {
public:
    std::optional<std::string> GetStringById(uint32_t id) const;
    /// Nothing unless the whole text is a number.
    std::optional<int32_t> GetIntById(uint32_t id) const;

    /// False when the id is cached already: a value is never replaced.
    bool AddStringById(uint32_t id, std::string_view text);
    bool AddIntById(uint32_t id, int32_t value) { return AddStringById(id, std::to_string(value)); }

    void Clear();
    /// Forgets what was read from the SIM, after it was swapped or refreshed.
    void DropSimAnswers();

private:
    std::map<uint32_t, std::string> m_entries;
};

}  // namespace trv
