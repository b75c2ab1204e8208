#include "installer/sysprobe/moravid/table_bios.h"

#include <sstream>

#include "platform/files.h"
#include "platform/format.h"

namespace trv::sysprobe {
namespace {

void Record(const BiosCall& call, ByteView input) {
    std::string line = Format("%X %02X", call.command, call.type);
    for (const uint8_t byte : input)
        line += Format(" %02X", byte);
    if (const auto file = os::AppendFile::Open(os::JoinPath(os::CommonAppDataFolder(), "bios-calls.txt")))
        file->Append(line + '\n');
}

BiosAnswer ReadAnswer(std::istream& words, size_t outputSize) {
    BiosAnswer answer{.result = kOk};
    if (!(words >> answer.returnCode))
        return {};
    for (unsigned byte; words >> byte;)
        answer.output.push_back(static_cast<uint8_t>(byte));
    answer.output.resize(std::max(outputSize, answer.output.size()));
    return answer;
}

}  // namespace

std::string BiosTablePath() {
    return os::JoinPath(os::CommonAppDataFolder(), "bios.txt");
}

BiosAnswer CallBios(const BiosCall& call, ByteView input) {
    const auto table = os::ReadFile(BiosTablePath());
    if (!table)
        return {};
    Record(call, input);
    std::istringstream lines{*table};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words{line};
        uint32_t command = 0, type = 0;
        if (words >> std::hex >> command >> type && command == call.command && type == call.type)
            return ReadAnswer(words, call.outputSize);
    }
    return {kOk, kBiosNotSupported, Bytes(call.outputSize)};
}

}  // namespace trv::sysprobe
