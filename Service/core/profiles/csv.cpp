#include "Service/core/profiles/csv.h"

#include <algorithm>
#include <charconv>

namespace trv::csv {

std::vector<Line> Lines(std::string_view file) {
    std::vector<Line> lines;
    for (size_t number = 1; !file.empty(); ++number) {
        const size_t end = file.find_first_of("\r\n");
        if (end != 0)
            lines.push_back({file.substr(0, end), number, end != file.npos});
        if (end == file.npos)
            break;
        file.remove_prefix(end + (file.substr(end).starts_with("\r\n") ? 2 : 1));
    }
    return lines;
}

std::string_view SkipBlanks(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of(" \t"), text.size()));
}

bool IsComment(std::string_view line) {
    return SkipBlanks(line).starts_with(';');
}

std::optional<int32_t> LeadingNumber(std::string_view text) {
    text = SkipBlanks(text);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    int32_t number = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), number).ec != std::errc{})
        return std::nullopt;
    return number;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (size_t end = 0; (end = text.find(separator)) != text.npos; text.remove_prefix(end + 1))
        parts.push_back(text.substr(0, end));
    parts.push_back(text);
    return parts;
}

bool IsPlainField(std::string_view text) {
    return std::ranges::none_of(text, [](unsigned char c) { return c == ',' || c < ' ' || c == 0x7F; });
}

// A text goes on the wire with a NUL at its end, so none may hold one.
Fields::Fields(std::string_view line, Blanks blanks)
    : m_fields(Split(line.substr(0, line.find('\0')), ',')), m_blanks(blanks) {
    if (m_fields.back().empty())
        m_fields.pop_back();
}

std::optional<std::string_view> Fields::Next() {
    if (m_next == m_fields.size())
        return std::nullopt;
    const std::string_view field = m_fields[m_next++];
    return m_blanks == Skip ? SkipBlanks(field) : field;
}

std::optional<std::string> Fields::Text(size_t maxLength) {
    const auto field = Next();
    return field && field->size() <= maxLength ? std::optional{std::string{*field}} : std::nullopt;
}

std::optional<int32_t> Fields::Number() {
    return LeadingNumber(Next().value_or(""));
}

}  // namespace trv::csv
