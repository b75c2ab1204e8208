// client-request [--as-user UID] [--from PORT] [--hold] PORT CMD [PAYLOAD-HEX]: sends the request and prints
// the answer's error code and payload, as "error 22 payload 4142". As root on Linux, --as-user first becomes
// that user, and its group of the same number. --from makes the client's end 127.0.0.2:PORT, another address of
// the loopback net. --hold then prints "port N" with the port of its own end, and keeps the connection until
// the service ends it. Exits with 0 when an answer came.

#ifdef _WIN32
#include <winsock2.h>
#else
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/socket.h"
#include "platform/text.h"
#include "protocol/packet.h"

namespace {

using namespace trv;

constexpr uint32_t kWaitMs = 60000;

bool BecomeUser(const char* id) {
#ifdef _WIN32
    (void)id;
    return false;
#else
    const auto number = static_cast<uid_t>(std::strtoul(id, nullptr, 10));
    return setgroups(0, nullptr) == 0 && setgid(number) == 0 && setuid(number) == 0 && getuid() == number;
#endif
}

Bytes FromHex(std::string_view digits) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(HexDigitValue(digits[i]) << 4 | HexDigitValue(digits[i + 1])));
    return bytes;
}

/// Binds the socket to 127.0.0.2 and the port.
bool BindElsewhere(const os::Socket& socket, const char* port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x7F000002);
    address.sin_port = htons(static_cast<uint16_t>(std::strtoul(port, nullptr, 10)));
    return bind(socket.NativeHandle(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const char* from = nullptr;
    bool hold = false;
    for (; first < argc && std::string_view{argv[first]}.starts_with("--"); ++first) {
        const std::string_view option = argv[first];
        if (option == "--hold") {
            hold = true;
        } else if (option == "--from" && first + 1 < argc) {
            from = argv[++first];
        } else if (option == "--as-user" && first + 1 < argc) {
            if (!BecomeUser(argv[++first])) {
                std::fprintf(stderr, "cannot become user %s\n", argv[first]);
                return 2;
            }
        } else {
            break;
        }
    }
    if (argc - first < 2) {
        std::fprintf(stderr,
                     "usage: client-request [--as-user UID] [--from PORT] [--hold] PORT CMD [PAYLOAD-HEX]\n");
        return 2;
    }
    const os::SocketLibrary sockets;
    const auto port = static_cast<uint16_t>(std::strtoul(argv[first], nullptr, 10));
    const os::Socket socket = os::Socket::Create();
    if (from && !BindElsewhere(socket, from)) {
        std::fprintf(stderr, "cannot bind 127.0.0.2:%s\n", from);
        return 2;
    }
    if (!socket.ConnectTo(port, kWaitMs)) {
        std::fprintf(stderr, "cannot connect to port %u\n", port);
        return 2;
    }
    CommandPacket request;
    request.CmdId = static_cast<uint32_t>(std::strtoul(argv[first + 1], nullptr, 10));
    request.PacketId = 1;
    request.payload = argc - first > 2 ? FromHex(argv[first + 2]) : Bytes{};
    if (!socket.SendAll(request.Serialize(), kWaitMs))
        return 2;

    // Events may come first.
    Bytes stream;
    uint8_t block[4096];
    while (os::WaitReadable(socket, kWaitMs)) {
        const auto count = socket.Receive(block);
        if (!count)
            break;
        stream.insert(stream.end(), block, block + *count);
        while (const auto header = PacketHeader::Parse(stream)) {
            if (stream.size() < kPacketHeaderSize + header->PayloadSize)
                break;
            const ByteView payload = ByteView{stream}.subspan(kPacketHeaderSize, header->PayloadSize);
            if (header->CmdType == TRV_TYPE_RESPONSE && header->PacketId == request.PacketId) {
                std::printf("error %u payload %s\n", header->ErrorCode, HexOf(payload).c_str());
                if (hold) {
                    std::printf("port %u\n", socket.LocalPort());
                    std::fflush(stdout);
                    while (!os::WaitReadable(socket, kWaitMs) || socket.Receive(block)) {
                    }
                }
                return 0;
            }
            stream.erase(stream.begin(), stream.begin() + kPacketHeaderSize + header->PayloadSize);
        }
    }
    std::fprintf(stderr, "no answer\n");
    return 1;
}
