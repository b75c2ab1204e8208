#pragma once

// The lines and fields that all profile files have in common.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trv::csv {

struct Line {
    std::string_view text;
    size_t number;  ///< As an editor counts them.
    bool ended;     ///< The last line of a file may lack its line end.
};

/// The lines that are not empty. CR and LF both end a line.
std::vector<Line> Lines(std::string_view file);

std::string_view SkipBlanks(std::string_view text);
bool IsComment(std::string_view line);
/// The decimal number that the text starts with.
std::optional<int32_t> LeadingNumber(std::string_view text);
std::vector<std::string_view> Split(std::string_view text, char separator);

/// Whether the text can be a field without disturbing its line.
bool IsPlainField(std::string_view text);

/// The fields of one line, taken from the left. A field that is refused is passed all the same.
class Fields {
public:
    /// People put a blank after a comma. The service does not, and must get back the blanks that it wrote.
    enum Blanks { Keep, Skip };
    Fields(std::string_view line, Blanks blanks);

    /// Nothing when it is too long, or when the line has ended.
    std::optional<std::string> Text(size_t maxLength);
    std::string TextOrEmpty(size_t maxLength) { return Text(maxLength).value_or(""); }
    std::optional<int32_t> Number();

private:
    std::optional<std::string_view> Next();

    std::vector<std::string_view> m_fields;
    size_t m_next = 0;
    Blanks m_blanks;
};

}  // namespace trv::csv
