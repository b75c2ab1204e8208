#include "platform/format.h"

#include <cstdio>
#include <cstring>

#include "platform/text.h"

namespace trv {
namespace {

template <class T>
void Append(std::string& out, const std::string& conversion, T value) {
    const int length = std::snprintf(nullptr, 0, conversion.c_str(), value);
    if (length <= 0)
        return;
    const size_t start = out.size();
    out.resize(start + length);
    std::snprintf(&out[start], length + size_t{1}, conversion.c_str(), value);
}

bool Skip(const char*& format, std::string_view word) {
    if (std::strncmp(format, word.data(), word.size()) != 0)
        return false;
    format += word.size();
    return true;
}

}  // namespace

std::string FormatV(const char* format, va_list arguments) {
    std::string out;
    while (*format) {
        if (*format != '%') {
            out += *format++;
            continue;
        }

        std::string head{*format++};
        for (; *format && std::strchr("-+ #.*0123456789", *format); ++format)
            head += *format == '*' ? std::to_string(va_arg(arguments, int)) : std::string{*format};
        const bool is64 = Skip(format, "I64") || Skip(format, "ll");
        const bool isLong = Skip(format, "l");
        Skip(format, "h");
        if (!*format)
            break;

        const char conversion = *format++;
        if (conversion == 'S' || (conversion == 's' && isLong)) {
            const auto* text = va_arg(arguments, const char16_t*);
            Append(out, head + 's', text ? ToUtf8(text).c_str() : "(null)");
        } else if (conversion == 's') {
            const auto* text = va_arg(arguments, const char*);
            Append(out, head + 's', text ? text : "(null)");
        } else if (conversion == 'p') {
            Append(out, head + 'p', va_arg(arguments, void*));
        } else if (std::strchr("eEfgG", conversion)) {
            Append(out, head + conversion, va_arg(arguments, double));
        } else if (!std::strchr("cdiouxX", conversion)) {
            out += conversion;
        } else if (is64) {
            Append(out, head + "ll" + conversion, va_arg(arguments, long long));
        } else {
            Append(out, head + conversion, va_arg(arguments, int));
        }
    }
    return out;
}

std::string format_detail::FormatUnchecked(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatV(format, arguments);
    va_end(arguments);
    return text;
}

}  // namespace trv
