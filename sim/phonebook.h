#pragma once

#include "sim/modem.h"

namespace sim {

/// The phonebook of the SIM. Texts travel in the modem's current character set.
class Phonebook : public Feature {
public:
    struct Entry {
        std::u16string number, name;
        bool operator==(const Entry&) const = default;
    };
    static constexpr int kPlaces = 250;
    static constexpr size_t kNumberLength = 40;
    static constexpr size_t kNameLength = 18;

    explicit Phonebook(Modem& modem);

    /// By index, from 1.
    std::map<int, Entry> entries;

private:
    Reply Read(const Command& command) const;
    Reply Write(const Command& command);
    std::string Encode(std::u16string_view text) const;
    std::optional<std::u16string> Decode(const std::string& text) const;

    Modem& m_modem;
};

}  // namespace sim
