#include "installer/launcher/ini_reader.h"

#include <algorithm>
#include <utility>

#include "installer/launcher/pc.h"
#include "platform/files.h"
#include "platform/text.h"

namespace trv::launcher {
namespace {

struct SectionKeyMatch {
    std::string_view section, key;
    bool operator()(const IniRecord& record) const { return record.section == section && record.key == key; }
};

std::string_view TakeLine(std::string_view& content) {
    const std::string_view line = content.substr(0, content.find('\n'));
    content.remove_prefix(std::min(line.size() + 1, content.size()));
    return line;
}

}  // namespace

void IniReader::Trim(std::string_view& text) {
    constexpr std::string_view kBlanks = " \t\n\r";
    text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
    text = text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

IniRecords IniReader::Parse(std::string_view content) {
    IniRecords records;
    std::string comments;
    std::string section;
    while (!content.empty()) {
        std::string_view line = TakeLine(content);
        Trim(line);
        if (line.empty())
            continue;

        IniRecord record;
        if (line.front() == '#' || line.front() == ';') {
            if (line.find_first_of("[=") == line.npos) {
                comments.append(line).push_back('\n');
                continue;
            }
            record.commentChar = line.front();
            line.remove_prefix(1);
            Trim(line);
        }
        if (line.find('[') != line.npos) {
            line.remove_prefix(1);
            line = line.substr(0, line.find(']'));
            record.comments = std::exchange(comments, {});
            record.section = section = line;
        }
        if (const size_t equals = line.find('='); equals != line.npos) {
            record.comments = std::exchange(comments, {});
            record.section = section;
            record.key = line.substr(0, equals);
            record.value = line.substr(equals + 1);
        }
        if (comments.empty())
            records.push_back(std::move(record));
    }
    return records;
}

bool IniReader::Load(const std::string& path, IniRecords& records) {
    const auto content = os::ReadFile(pc::NativePath(path));
    if (content)
        records = Parse(*content);
    return content.has_value();
}

IniRecords IniReader::GetSection(std::string_view section, const std::string& path) {
    IniRecords records;
    Load(path, records);
    std::erase_if(records, [&](const IniRecord& each) { return each.section != section || each.key.empty(); });
    return records;
}

IniRecords IniReader::GetRecord(std::string_view key, std::string_view section, const std::string& path) {
    IniRecords records;
    Load(path, records);
    const auto found = std::find_if(records.begin(), records.end(), SectionKeyMatch{section, key});
    return found == records.end() ? IniRecords{} : IniRecords{*found};
}

std::string IniReader::GetValue(std::string_view key, std::string_view section, const std::string& path) {
    const IniRecords found = GetRecord(key, section, path);
    return found.empty() ? "" : found.front().value;
}

std::u16string IniValueToWide(std::string_view value) {
    return Widen(value);
}

std::string ValueAt(const IniRecords& entries, size_t position) {
    return position < entries.size() ? ToUtf8(IniValueToWide(entries[position].value)) : "";
}

}  // namespace trv::launcher
