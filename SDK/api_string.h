#pragma once

// Texts on their way to and from the client.

#include <trelvane/base.h>

#include <string>

#include "SDK/owned_string.h"

namespace trv {

using namespace trelvane;

/// A text of the client; null is empty.
std::u16string Text16(const MbnChar* text);
std::string Text8(const MbnChar* text);

/// A string for the client, freed unless it is given away.
class ApiString {
public:
    ApiString() = default;
    explicit ApiString(std::u16string_view text);
    /// From the ANSI code page.
    explicit ApiString(std::string_view text);

    MbnString Get() const { return m_text.Get(); }
    MbnString Release() { return m_text.Release(); }

private:
    OwnedMbnString m_text;
};

// Stores an output of a method. The client passes null for one that it does not want.
template <class T, class Value>
MbnResult Give(T* output, const Value& value) {
    if (output)
        *output = value;
    return MBN_OK;
}
inline MbnResult GiveString(MbnString* output, ApiString& text) {
    return output ? Give(output, text.Release()) : MBN_OK;
}
inline MbnResult GiveString(MbnString* output, ApiString&& text) {
    return GiveString(output, text);
}

}  // namespace trv
