#include "sim/command.h"

#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace sim {
namespace {

bool Skip(std::string_view& text, std::string_view word) {
    const bool there = text.starts_with(word);
    text.remove_prefix(there ? word.size() : 0);
    return there;
}

std::string TakeWhile(std::string_view& text, int (*test)(int)) {
    std::string taken;
    for (; !text.empty() && test(static_cast<unsigned char>(text.front())); text.remove_prefix(1))
        taken += static_cast<char>(std::toupper(text.front()));
    return taken;
}

bool TakeArguments(std::string_view& text, std::vector<std::string>& arguments) {
    bool quoted = false;
    arguments.emplace_back();
    for (; !text.empty() && (quoted || text.front() != ';'); text.remove_prefix(1)) {
        if (text.front() == '"')
            quoted = !quoted;
        else if (text.front() == ',' && !quoted)
            arguments.emplace_back();
        else if (text.front() != ' ' || quoted)
            arguments.back() += text.front();
    }
    return !quoted;
}

}  // namespace

std::string Command::Text(size_t index) const {
    return index < arguments.size() ? arguments[index] : "";
}

int Command::Number(size_t index) const {
    const std::string text = Text(index);
    int number = -1;
    const char* end = text.data() + text.size();
    return std::from_chars(text.data(), end, number).ptr == end ? number : -1;
}

std::optional<std::vector<Command>> ParseCommandLine(std::string_view line) {
    std::vector<Command> commands;
    while (!line.empty()) {
        Command& command = commands.emplace_back();
        command.name = static_cast<char>(std::toupper(line.front()));
        line.remove_prefix(1);
        if (command.name != "+" && command.name != "*") {
            command.form = Command::Set;
            command.arguments = {TakeWhile(line, std::isdigit)};
        } else {
            command.name += TakeWhile(line, std::isalnum);
            TakeWhile(line, std::isblank);
            command.form = Skip(line, "=?")  ? Command::Test
                           : Skip(line, "?") ? Command::Read
                           : Skip(line, "=") ? Command::Set
                                             : Command::Run;
            if (command.form == Command::Set && !TakeArguments(line, command.arguments))
                return std::nullopt;
        }
        Skip(line, ";");
    }
    return commands;
}

std::string Print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char* buffer = nullptr;
    const int length = vasprintf(&buffer, format, arguments);
    va_end(arguments);
    if (length < 0)
        return "";
    std::string text{buffer, static_cast<size_t>(length)};
    std::free(buffer);
    return text;
}

}  // namespace sim
