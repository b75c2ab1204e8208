#pragma once

// The reader of Fanstall.ini and sysprobe_ANSI.ini. Its rules are not those of the Windows profile functions,
// and existing packages are written for them: case and blanks count, a "[" anywhere makes a section line, and
// a line is a comment only when it holds neither "[" nor "=".

#include <string>
#include <string_view>
#include <vector>

namespace trv::launcher {

struct IniRecord {
    std::string comments;    ///< The comment lines before this one, each with its line feed.
    char commentChar = ' ';  ///< '#' or ';' when the line began with one. It counts all the same.
    std::string section;
    std::string key;  ///< Empty for a section line.
    std::string value;

    bool operator==(const IniRecord&) const = default;
};
using IniRecords = std::vector<IniRecord>;

/// Every query reads the file anew. A file that cannot be read has no records.
class IniReader {
public:
    static IniRecords Parse(std::string_view content);
    /// False, with `records` untouched, when the file cannot be read.
    static bool Load(const std::string& path, IniRecords& records);

    /// The entries of all blocks of the section, in file order.
    static IniRecords GetSection(std::string_view section, const std::string& path);
    /// The first match alone, or nothing.
    static IniRecords GetRecord(std::string_view key, std::string_view section, const std::string& path);
    static std::string GetValue(std::string_view key, std::string_view section, const std::string& path);

private:
    static void Trim(std::string_view& text);
};

/// Each byte stands for the character of the same code, whatever the PC's code page is.
std::u16string IniValueToWide(std::string_view value);

/// The value at a position as UTF-8; empty past the end.
std::string ValueAt(const IniRecords& entries, size_t position);

}  // namespace trv::launcher
