/*
 * Serves the phonebook commands from a map of index to entry, which a reset leaves alone. Texts
 * are held as UTF-16: Write() passes them through Decode() and Read() through Encode(), both
 * following the character set at that moment, so an entry written in one set can be read in
 * another.
 */
#include "sim/phonebook.h"

namespace sim {
namespace {

// 3GPP TS 27.007, 9.2.1.
enum { kMemoryFull = 20, kInvalidIndex, kNotFound, kTextTooLong = 24, kInvalidCharacters };

}  // namespace

Phonebook::Phonebook(Modem& modem) : m_modem(modem) {
    modem.On("+CPBS", [this](const Command& command) {
        if (command.form == Command::Read)
            return Answer(Print("+CPBS: \"SM\",%zu,%d", entries.size(), kPlaces));
        return command.Text(0) == "SM" ? Ok() : Error();
    });
    modem.On("+CPBR", [this](const Command& command) { return Read(command); });
    modem.On("+CPBW", [this](const Command& command) { return Write(command); });
}

Reply Phonebook::Read(const Command& command) const {
    if (command.form == Command::Test)
        return Answer(Print("+CPBR: (1-%d),%zu,%zu,20,16,60", kPlaces, kNumberLength, kNameLength));
    const int first = command.Number(0);
    // A second number below the first reads a single place: "5,2" covers only 5.
    const int last = std::max(first, command.Number(1));
    if (first < 1 || last > kPlaces)
        return CmeError(kInvalidIndex);

    Reply reply;
    // Walking the map gives ascending order and skips empty places; if none in the range is
    // filled, the answer is an error.
    for (const auto& [index, entry] : entries) {
        if (index >= first && index <= last)
            reply.lines.push_back(Print("+CPBR: %d,\"%s\",%d,\"%s\"", index, Encode(entry.number).c_str(),
                                        entry.number.starts_with('+') ? 145 : 129, Encode(entry.name).c_str()));
    }
    return reply.lines.empty() ? CmeError(kNotFound) : reply;
}

Reply Phonebook::Write(const Command& command) {
    int index = command.Number(0);
    // Without an index the lowest free place is taken: with 1, 2 and 4 in use, that is 3. When all
    // 250 are filled the search ends at 251, which means full.
    if (command.Text(0).empty()) {
        for (index = 1; entries.contains(index);)
            ++index;
        if (index > kPlaces)
            return CmeError(kMemoryFull);
    }
    if (index < 1 || index > kPlaces)
        return CmeError(kInvalidIndex);
    // An index alone deletes, and an already empty place is no error.
    if (command.arguments.size() == 1) {
        entries.erase(index);
        return Ok();
    }

    // The third argument, the number's type, is not used; Read() derives it from a leading plus
    // sign.
    const auto number = Decode(command.Text(1));
    const auto name = Decode(command.Text(3));
    if (!number || !name)
        return CmeError(kInvalidCharacters);
    // Lengths count decoded UTF-16 units, so a name of 72 hex digits in UCS2 just fits. A refused
    // command leaves the old entry as it was.
    if (number->size() > kNumberLength || name->size() > kNameLength)
        return CmeError(kTextTooLong);
    entries[index] = {*number, *name};
    return Ok();
}

// Outside UCS2, anything beyond ASCII becomes a question mark; in UCS2, "A" becomes 0041.
std::string Phonebook::Encode(std::u16string_view text) const {
    std::string encoded;
    for (const char16_t unit : text)
        encoded += m_modem.characterSet == "UCS2" ? Print("%04X", unit) : Print("%c", unit < 128 ? unit : '?');
    return encoded;
}

std::optional<std::u16string> Phonebook::Decode(const std::string& text) const {
    if (m_modem.characterSet != "UCS2")
        return std::u16string{text.begin(), text.end()};
    // Lowercase digits are refused too. Past this check std::stoi gets exactly four hex digits and
    // cannot throw.
    if (text.size() % 4 != 0 || text.find_first_not_of("0123456789ABCDEF") != text.npos)
        return std::nullopt;
    std::u16string decoded;
    for (size_t at = 0; at < text.size(); at += 4)
        decoded += static_cast<char16_t>(std::stoi(text.substr(at, 4), nullptr, 16));
    return decoded;
}

}  // namespace sim
