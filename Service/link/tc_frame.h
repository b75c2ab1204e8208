#pragma once

// The frames of the transparent channel. Each starts with the version, 2, and its type; 16-bit words follow:
//
//     Control            command
//     Control Response   command, result
//     Datagram           protocol, session, sequence number, length, and then that many bytes
//     Ack                protocol, session, sequence number, result

#include <optional>

#include "platform/bytes.h"

namespace trv {

constexpr uint8_t kTcVersion = 2;
constexpr uint16_t kTcCommandClose = 0;
constexpr size_t kTcMaxDatagramPayload = 65535;

/// One whole frame.
class TcFrame {
public:
    enum Type : uint8_t { kControl = 0, kControlResponse = 1, kDatagram = 2, kAck = 3 };

    static TcFrame Close();
    /// The payload must not be longer than kTcMaxDatagramPayload.
    static TcFrame Datagram(uint16_t session, uint16_t sequence, ByteView payload);
    static TcFrame AckFor(const TcFrame& datagram, uint16_t result);

    uint8_t GetType() const { return m_bytes[1]; }
    /// The n-th word after the type; 0 when the frame has none.
    uint16_t Word(size_t index) const;
    /// Empty unless this is a datagram.
    ByteView Payload() const;
    ByteView Raw() const { return m_bytes; }

    bool operator==(const TcFrame&) const = default;

private:
    friend class TcFrameReader;
    explicit TcFrame(Bytes bytes) : m_bytes(std::move(bytes)) {}

    Bytes m_bytes;
};

/// Puts frames together, however their bytes are cut. Between frames it skips all that cannot start one.
class TcFrameReader {
public:
    /// Takes bytes off the front of `input` until a frame is whole or none are left.
    std::optional<TcFrame> Next(ByteView& input);

private:
    size_t Missing() const;

    Bytes m_partial;
};

}  // namespace trv
