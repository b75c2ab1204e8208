#pragma once

// The one reader and the one writer of payloads, on both sides of the socket. Numbers are little-endian;
// texts end with a NUL.

#include <algorithm>
#include <string>

#include "platform/bytes.h"

namespace trv {

/// Never reads past the end: a field that is not all there gives zero or an empty text, and so does every
/// later one. Read a whole layout, then ask Ok() once.
///
/// The reader also knows how much of the payload its answers so far depend on (Seen()): the same reads over
/// just that many first bytes give the same answers. A command that waits keeps no more than that.
class PayloadReader {
public:
    /// The bytes must outlive the reader.
    explicit PayloadReader(ByteView payload) : m_payload(payload) {}

    uint8_t U8() { return static_cast<uint8_t>(Number(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Number(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Number(4)); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64() { return Number(8); }

    std::string Text();
    std::u16string Text16();
    /// A text that ends at its NUL or at the end of the payload, whichever comes first.
    std::string TextOrRest() {
        bool terminated = false;
        return TextOrRest(terminated);
    }
    /// The same, and whether it ended at its NUL.
    std::string TextOrRest(bool& terminated);
    /// `count` UTF-16 units with no terminator.
    std::u16string Units(size_t count);
    ByteView Raw(size_t count);
    ByteView Rest() { return Raw(Remaining()); }
    /// Skips the padding up to the next multiple of four, as far as the payload has it.
    void Align();

    bool Ok() const { return m_ok; }
    /// Everything was there, and nothing more.
    bool Done() const;
    size_t Remaining() const;
    /// Whether the payload holds more than `size` bytes in all.
    bool LongerThan(size_t size) const;
    /// The number of first bytes of the payload that the answers so far depend on.
    size_t Seen() const { return m_seen; }

private:
    uint64_t Number(size_t size);
    size_t Left() const { return m_payload.size() - m_position; }
    void See(size_t size) const { m_seen = std::max(m_seen, std::min(size, m_payload.size())); }

    ByteView m_payload;
    size_t m_position = 0;
    bool m_ok = true;
    mutable size_t m_seen = 0;
};

class PayloadWriter {
public:
    PayloadWriter& U8(uint8_t value) { return Number(value, 1); }
    PayloadWriter& U16(uint16_t value) { return Number(value, 2); }
    PayloadWriter& U32(uint32_t value) { return Number(value, 4); }
    PayloadWriter& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    PayloadWriter& U64(uint64_t value) { return Number(value, 8); }

    PayloadWriter& Text(std::string_view text) { return Raw(AsBytes(text)).U8(0); }
    PayloadWriter& Text16(std::u16string_view text) { return Units(text).U16(0); }
    /// UTF-16 units with no terminator.
    PayloadWriter& Units(std::u16string_view text);
    PayloadWriter& Raw(ByteView bytes);
    /// Zeros up to the next multiple of four.
    PayloadWriter& Align();

    size_t Size() const { return m_bytes.size(); }
    Bytes Take() { return std::move(m_bytes); }

private:
    PayloadWriter& Number(uint64_t value, size_t size);

    Bytes m_bytes;
};

/// A payload of nothing but 32-bit words.
template <class... Word>
Bytes Words(Word... words) {
    PayloadWriter out;
    (out.U32(static_cast<uint32_t>(words)), ...);
    return out.Take();
}

}  // namespace trv
