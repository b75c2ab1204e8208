#pragma once

// printf as this product speaks it, the same on every system: %S and %ls are UTF-16 texts, %I64 is a 64-bit
// number, %l is 32 bits, and %X also shows an address. Formats are checked when they are compiled.

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace trv {

/// UTF-16 arguments come out as UTF-8.
std::string FormatV(const char* format, va_list arguments);

namespace format_detail {

// Hold() makes a value that lives to the end of the call; Pass() turns it into what a "..." can take.
template <class T>
const T& Hold(const T& value) {
    return value;
}
template <class Char>
std::basic_string<Char> Hold(const std::basic_string_view<Char>& text) {
    return std::basic_string<Char>{text};
}

template <class T>
auto Pass(const T& value) {
    if constexpr (requires { value.c_str(); })
        return value.c_str();
    else if constexpr (std::is_enum_v<T>)
        return +static_cast<std::underlying_type_t<T>>(value);
    else
        return +value;
}

template <class T>
consteval bool Fits(char conversion, bool is64, bool isLong) {
    using Passed = decltype(Pass(Hold(std::declval<const T&>())));
    const auto isAnyOf = [conversion](std::string_view set) { return set.find(conversion) != set.npos; };
    if (conversion == 'S' || (conversion == 's' && isLong))
        return std::is_convertible_v<Passed, const char16_t*>;
    if (conversion == 's')
        return std::is_convertible_v<Passed, const char*>;
    if (std::is_pointer_v<Passed>)
        return isAnyOf("pxX") && !is64;
    if (std::is_floating_point_v<Passed>)
        return isAnyOf("eEfgG");
    return isAnyOf("cdiouxX") && (is64 ? sizeof(Passed) == 8 : sizeof(Passed) <= sizeof(size_t));
}

// Not constexpr: reaching it while compiling is the error message.
void FormatDoesNotFitItsArguments();

std::string FormatUnchecked(const char* format, ...);

template <class... Args>
struct Checked {
    consteval Checked(const char* format) : text(format) {
        std::string_view rest{format};
        if (!(Take<Args>(rest) && ...) || NextConversion(rest))
            FormatDoesNotFitItsArguments();
    }

    static consteval bool NextConversion(std::string_view& rest) {
        for (size_t at = rest.find('%'); at != rest.npos; at = rest.find('%')) {
            rest.remove_prefix(at + 1);
            if (!rest.starts_with('%'))
                return true;
            rest.remove_prefix(1);
        }
        return false;
    }

    template <class T>
    static consteval bool Take(std::string_view& rest) {
        if (!NextConversion(rest))
            return false;
        const size_t end = rest.find_first_not_of("-+ #.0123456789hlI");
        const std::string_view flags = rest.substr(0, end);
        return Fits<T>(rest.at(end), flags.ends_with("I64") || flags.ends_with("ll"), flags.ends_with('l'));
    }

    const char* text;
};

}  // namespace format_detail

template <class... Args>
using FormatString = format_detail::Checked<std::type_identity_t<Args>...>;

/// Takes strings, string views and enumerations as they are.
template <class... Args>
std::string Format(FormatString<Args...> format, const Args&... arguments) {
    return format_detail::FormatUnchecked(format.text, format_detail::Pass(format_detail::Hold(arguments))...);
}

}  // namespace trv
