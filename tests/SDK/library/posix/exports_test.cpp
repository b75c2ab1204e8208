#include <elf.h>

#include <cstring>
#include <set>

#include "tests/SDK/library/loaded_library.h"

namespace trv::test {
namespace {

/// The symbols that the library defines for others to bind, from its dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const std::string& file) {
    const std::string image = os::ReadFile(file).value_or("");
    const auto at = [&](size_t offset, size_t size) {
        if (offset > image.size() || size > image.size() - offset)
            throw std::runtime_error{"a table lies beyond the end of " + file};
        return image.data() + offset;
    };
    Elf64_Ehdr header;
    std::memcpy(&header, at(0, sizeof header), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        throw std::runtime_error{file + " is no 64-bit ELF file"};

    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), at(header.e_shoff, sections.size() * sizeof(Elf64_Shdr)),
                sections.size() * sizeof(Elf64_Shdr));
    std::set<std::string> names;
    for (const Elf64_Shdr& table : sections) {
        if (table.sh_type != SHT_DYNSYM)
            continue;
        const Elf64_Shdr& strings = sections.at(table.sh_link);
        for (size_t i = 1; i < table.sh_size / sizeof(Elf64_Sym); ++i) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, at(table.sh_offset + i * sizeof symbol, sizeof symbol), sizeof symbol);
            if (symbol.st_shndx != SHN_UNDEF && ELF64_ST_BIND(symbol.st_info) != STB_LOCAL)
                names.insert(at(strings.sh_offset + symbol.st_name, 1));
        }
    }
    return names;
}

TEST(ClientLibraryOnLinux, ExportsTheFunctionsOfTheApiAndNothingElse) {
    const std::string file = os::JoinPath(os::ProgramFolder(), os::ProductLibraryFileName("TrelvaneApi-c"));
    EXPECT_EQ(DefinedDynamicSymbols(file), std::set<std::string>(std::begin(kExports), std::end(kExports)));
}

}  // namespace
}  // namespace trv::test
