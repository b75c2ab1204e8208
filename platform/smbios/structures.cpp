#include "platform/smbios/structures.h"

namespace trv::smbios {
namespace {

constexpr size_t kHeaderSize = 4;
constexpr std::string_view kEndOfStrings{"\0\0", 2};

}  // namespace

uint8_t Structure::Byte(size_t offset) const {
    return offset < formatted.size() ? formatted[offset] : 0;
}

uint32_t Structure::Dword(size_t offset) const {
    if (offset + 4 > formatted.size())
        return 0;
    return Byte(offset) | Byte(offset + 1) << 8 | Byte(offset + 2) << 16 | uint32_t{Byte(offset + 3)} << 24;
}

std::string_view Structure::String(uint8_t number) const {
    std::string_view rest = AsText(strings);
    for (size_t end; number > 0 && (end = rest.find('\0')) != rest.npos; rest.remove_prefix(end + 1)) {
        if (--number == 0)
            return rest.substr(0, end);
    }
    return {};
}

std::vector<Structure> Structures(ByteView table) {
    std::vector<Structure> structures;
    while (table.size() >= kHeaderSize && table[1] >= kHeaderSize) {
        const size_t length = table[1];
        const size_t end = AsText(table).find(kEndOfStrings, length);
        if (end == std::string_view::npos)
            break;
        structures.push_back({table.first(length), table.subspan(length, end + kEndOfStrings.size() - length)});
        table = table.subspan(structures.back().Size());
    }
    return structures;
}

}  // namespace trv::smbios
