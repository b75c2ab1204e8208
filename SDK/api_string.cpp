#include "SDK/api_string.h"

#include <algorithm>

#include "platform/text.h"

namespace trv {

std::u16string Text16(const MbnChar* text) {
    const std::basic_string_view<MbnChar> view = text ? text : MBN_TEXT("");
    return {view.begin(), view.end()};
}

std::string Text8(const MbnChar* text) {
    return ToAnsi(Text16(text));
}

ApiString::ApiString(std::u16string_view text)
    : m_text(MbnAllocString(nullptr, static_cast<uint32_t>(text.size()))) {
    if (!m_text)
        throw std::bad_alloc{};
    std::copy(text.begin(), text.end(), m_text.Get());
}

ApiString::ApiString(std::string_view text) : ApiString(FromAnsi(text)) {}

}  // namespace trv
