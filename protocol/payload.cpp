/*
 * Reads and writes payload fields. The reader's fields all pass through Raw(), which checks the
 * length, moves the position and records through See() how far the answers depend on the payload;
 * the writer appends to one growing buffer.
 */
#include "protocol/payload.h"

#include <algorithm>

namespace trv {
namespace {

size_t PaddingAfter(size_t size) {
    // The outer remainder turns 4 into 0: size 5 needs 3 bytes, size 8 none.
    return (4 - size % 4) % 4;
}

}  // namespace

ByteView PayloadReader::Raw(size_t count) {
    if (count > Left()) {
        m_ok = false;
        // Moving to the end makes every later read of one byte or more fail too.
        m_position = m_payload.size();
        See(m_position);
        return {};
    }
    m_position += count;
    See(m_position);
    return m_payload.subspan(m_position - count, count);
}

bool PayloadReader::Done() const {
    // Whether anything follows is told by the next byte alone.
    See(m_position + 1);
    return m_ok && Left() == 0;
}

size_t PayloadReader::Remaining() const {
    See(m_payload.size());
    return Left();
}

bool PayloadReader::LongerThan(size_t size) const {
    See(size + 1);
    return m_payload.size() > size;
}

uint64_t PayloadReader::Number(size_t size) {
    const ByteView bytes = Raw(size);
    uint64_t value = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        value |= uint64_t{bytes[i]} << 8 * i;
    return value;
}

std::string PayloadReader::Text() {
    // Without a NUL, find() gives npos, which is more than Raw() can have, so the read fails and
    // the text is empty.
    const std::string_view text = AsText(Raw(AsText(m_payload.subspan(m_position)).find('\0')));
    U8();
    return std::string{text};
}

std::string PayloadReader::TextOrRest(bool& terminated) {
    terminated = AsText(m_payload.subspan(m_position)).find('\0') != std::string_view::npos;
    return terminated ? Text() : std::string{AsText(Rest())};
}

std::u16string PayloadReader::Text16() {
    std::u16string text;
    while (const char16_t unit = U16())
        text += unit;
    // A missing unit also reads as zero and ends the loop, so a text that was cut off is dropped.
    return m_ok ? text : u"";
}

std::u16string PayloadReader::Units(size_t count) {
    // Doubling only a count that is within Left() cannot overflow; a larger count goes in as it is
    // and Raw() refuses it.
    PayloadReader units{Raw(count <= Left() ? count * 2 : count)};
    std::u16string text;
    while (units.Remaining() > 0)
        text += static_cast<char16_t>(units.U16());
    return text;
}

void PayloadReader::Align() {
    // Padding that the payload lacks is no error: m_ok stays as it was.
    m_position += std::min(PaddingAfter(m_position), Left());
    See(m_position);
}

PayloadWriter& PayloadWriter::Number(uint64_t value, size_t size) {
    constexpr size_t kUsualPayload = 64;
    m_bytes.reserve(kUsualPayload);
    for (size_t i = 0; i < size; ++i)
        m_bytes.push_back(static_cast<uint8_t>(value >> 8 * i));
    return *this;
}

PayloadWriter& PayloadWriter::Units(std::u16string_view text) {
    for (const char16_t unit : text)
        U16(unit);
    return *this;
}

PayloadWriter& PayloadWriter::Raw(ByteView bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

PayloadWriter& PayloadWriter::Align() {
    return Number(0, PaddingAfter(m_bytes.size()));
}

}  // namespace trv
