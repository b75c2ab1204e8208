// Each file in cases/ is one exchange with a module, played against the real AT handler, the real unsolicited
// parser and the real commands. The module's port is a pseudo-terminal that this test holds the other end of.
// README.md has the format.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "Service/commands/commands.h"
#include "Service/core/cmd_handler.h"
#include "Service/core/data_cache.h"
#include "Service/core/module_state.h"
#include "Service/core/module_upgrade.h"
#include "Service/core/unsolicited.h"
#include "Service/link/at_handler.h"
#include "Service/link/tc_handler.h"
#include "Service/link/transport.h"
#include "platform/format.h"
#include "platform/posix/stand_in.h"
#include "platform/text.h"
#include "protocol/payload.h"
#include "tests/support/test_pc.h"

namespace trv::test {
namespace {

/// Longer than any exchange takes, unless the service never does what the transcript says.
constexpr uint32_t kPatienceMs = 10000;

/// One line of a transcript: its keyword and what follows it.
struct Step {
    int number;
    std::string keyword;
    std::string rest;
};

std::vector<Step> ReadTranscript(const std::filesystem::path& path) {
    std::ifstream file{path};
    std::vector<Step> steps;
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        const size_t start = line.find_first_not_of(" \t");
        if (start == line.npos || line[start] == '#')
            continue;
        const size_t end = line.find_first_of(" \t", start);
        const size_t rest = end == line.npos ? line.npos : line.find_first_not_of(" \t", end);
        steps.push_back({number, line.substr(start, end - start), rest == line.npos ? "" : line.substr(rest)});
    }
    return steps;
}

/// A quoted text with the escapes \r \n \t \0 \" \\ and \xNN, from its opening quote on.
std::string Unquote(std::string_view& rest) {
    if (!rest.starts_with('"'))
        throw std::invalid_argument{"a text must be quoted"};
    std::string text;
    for (size_t at = 1; at < rest.size(); ++at) {
        char c = rest[at];
        if (c == '"') {
            rest.remove_prefix(at + 1);
            return text;
        }
        if (c == '\\' && ++at < rest.size()) {
            constexpr std::string_view kLetters = "rnt0", kMeant{"\r\n\t\0", 4};
            if ((c = rest[at]) == 'x') {
                c = static_cast<char>(std::stoi(std::string{rest.substr(at + 1, 2)}, nullptr, 16));
                at += 2;
            } else if (const size_t escape = kLetters.find(c); escape != kLetters.npos) {
                c = kMeant[escape];
            }
        }
        text += c;
    }
    throw std::invalid_argument{"a text has no closing quote"};
}

/// The form in which the transcript writes bytes.
std::string Quoted(std::string_view bytes) {
    std::string text = "\"";
    for (const char c : bytes) {
        if (c == '\r')
            text += "\\r";
        else if (c == '\n')
            text += "\\n";
        else if (c == '"' || c == '\\')
            text += {'\\', c};
        else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            text += Format("\\x%02X", static_cast<unsigned char>(c));
        else
            text += c;
    }
    return text + "\"";
}

/// Numbers become words, "texts" 8-bit texts with their NUL and u"texts" UTF-16 texts with theirs.
Bytes Fields(std::string_view rest) {
    PayloadWriter out;
    while (!(rest = rest.substr(std::min(rest.find_first_not_of(" \t"), rest.size()))).empty()) {
        if (rest.starts_with("u\"")) {
            rest.remove_prefix(1);
            out.Text16(FromUtf8(Unquote(rest)));
        } else if (rest.starts_with('"')) {
            out.Text(Unquote(rest));
        } else {
            size_t length = 0;
            out.U32(static_cast<uint32_t>(std::stoul(std::string{rest}, &length, 0)));
            rest.remove_prefix(length);
        }
    }
    return out.Take();
}

/// The first number of the fields, and the rest.
std::pair<uint32_t, std::string_view> Number(std::string_view rest) {
    size_t length = 0;
    const auto number = static_cast<uint32_t>(std::stoul(std::string{rest}, &length, 0));
    return {number, rest.substr(length)};
}

std::string Hex(const Bytes& bytes) {
    std::string text;
    for (const uint8_t byte : bytes)
        text += Format("%02X ", byte);
    return text;
}

/// The end of the port that the module would hold.
class Pty {
public:
    Pty() : m_master(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
        char path[64];
        if (!m_master || unlockpt(m_master.Get()) != 0 || ptsname_r(m_master.Get(), path, sizeof path) != 0)
            throw std::runtime_error{"cannot open a pseudo-terminal"};
        m_path = path;
        // Held open, so that the master does not see a hang-up between the service's openings.
        m_slave = os::FileDescriptor{open(path, O_RDWR | O_NOCTTY | O_CLOEXEC)};
        termios mode{};
        tcgetattr(m_slave.Get(), &mode);
        cfmakeraw(&mode);
        tcsetattr(m_slave.Get(), TCSANOW, &mode);
    }

    const std::string& Path() const { return m_path; }

    void Write(std::string_view bytes) const {
        while (!bytes.empty()) {
            const ssize_t count = write(m_master.Get(), bytes.data(), bytes.size());
            if (count > 0)
                bytes.remove_prefix(count);
        }
    }

    /// Exactly `count` bytes, or fewer when they do not come.
    std::string Read(size_t count) const {
        std::string read;
        (void)Eventually([&] {
            char buffer[4096];
            for (ssize_t got = 1; read.size() < count && got > 0;) {
                got = ::read(m_master.Get(), buffer, std::min(sizeof buffer, count - read.size()));
                if (got > 0)
                    read.append(buffer, got);
            }
            return read.size() >= count;
        });
        return read;
    }

    /// What has been written to the port and not read yet. The service writes to its port before it goes on.
    std::string Pending() const {
        std::string read;
        char buffer[4096];
        for (ssize_t got = 1; got > 0;) {
            got = ::read(m_master.Get(), buffer, sizeof buffer);
            if (got > 0)
                read.append(buffer, got);
        }
        return read;
    }

private:
    os::FileDescriptor m_master;
    os::FileDescriptor m_slave;
    std::string m_path;
};

/// The service's layers as the core puts them together, stepped by the test in place of the core thread.
class ServiceLayers {
public:
    ServiceLayers() {
        AddCommandFamilies(catalog);
        const auto record = [this](const CommandPacket& packet) {
            const std::lock_guard lock{m_mutex};
            m_packets.push_back(packet);
        };
        state.SetClientCallback(record);
        m_respond = record;
        handler.ResetForNewPort();
    }

    /// Queues the request as the gate would, and runs until the service waits for the module.
    void Request(const CommandPacket& request) {
        ASSERT_EQ(queue.HandleApiCmd(request), TRV_NO_ERRORS);
        Settle();
    }

    /// Once the module's bytes have reached the port.
    void TakeModuleBytes(size_t count, os::Event& arrived) {
        for (size_t taken = 0; taken < count;) {
            ASSERT_TRUE(arrived.Wait(kPatienceMs)) << "the port had " << taken << " of " << count << " bytes";
            const int read = handler.ReadAtData();
            ASSERT_GE(read, 0);
            taken += read;
        }
        Settle();
    }

    std::optional<CommandPacket> NextPacket() {
        const std::lock_guard lock{m_mutex};
        if (m_packets.empty())
            return std::nullopt;
        CommandPacket packet = std::move(m_packets.front());
        m_packets.pop_front();
        return packet;
    }

    /// Nothing is left to do, and nothing waits for the module. It takes what is queued.
    bool Finished() { return !m_current && !handler.IsBusy() && !queue.GetNextCommand(false); }

    Catalog catalog;
    os::Event commandEvent;
    os::Event stopping{os::Event::ManualReset};
    CDataCache cache;
    CCmdHandler queue{commandEvent, catalog};
    CModuleState state{queue, cache};
    CUnsolicited unsolicited{state, queue};
    CAtHandler handler{state, unsolicited, [] { ADD_FAILURE() << "a write to the port failed"; }};
    CTcHandler tcHandler{state, handler, [] { ADD_FAILURE() << "a write to the port failed"; }};
    CModuleUpgrade moduleUpgrade{state};

private:
    /// What the core thread does between two events: steps the current command, and the next when it ends.
    void Settle() {
        CommandContext context{m_respond, handler, tcHandler, moduleUpgrade, cache, state, queue, stopping};
        for (;;) {
            if (!m_current && !(m_current = queue.GetNextCommand()))
                return;
            const CmdProcessResult result = m_current->Step(context);
            if (result == CMD_PENDING || result == CMD_PENDING_SHORT_DELAY)
                return;
            if (result != CMD_COMPLETED || handler.IsBusy()) {
                handler.Reset();
                tcHandler.Reset();
            }
            m_current.reset();
        }
    }

    PacketSink m_respond;
    CmdPtr m_current;
    std::mutex m_mutex;
    std::deque<CommandPacket> m_packets;
};

class Transcript : public testing::TestWithParam<std::string> {
protected:
    Transcript() {
        pc.Write("devices.toml",
                 "[[port]]\nname = \"COM5\"\ndescription = \"Mobile Broadband Management Port\"\n"
                 "path = \"" +
                     pty.Path() + "\"\n");
        const PatternList ports{u"Mobile Broadband Management Port*"}, adapters{u"Mobile Broadband Network*"};
        const auto callback = [this](TransportEvent event, int) {
            if (event == TP_DATA_AVAILABLE)
                arrived.Set();
        };
        EXPECT_EQ(TP_OpenDevice(&ports, &adapters, callback), TP_OK);
        // What the port says to any module that it opens.
        EXPECT_EQ(pty.Read(4), "\r\n\r\n");
    }
    ~Transcript() override { TP_CloseDevice(); }

    /// What the service sent since the last call must be `expected`.
    void ExpectSent(const std::string& expected) {
        ASSERT_EQ(Quoted(pty.Read(expected.size())), Quoted(expected)) << "sent to the module";
    }

    /// The next answer or event. An answer is the oldest request's.
    void ExpectPacket(const CommandPacket& expected) {
        const std::optional<CommandPacket> packet = service.NextPacket();
        ASSERT_TRUE(packet) << "the service sent no "
                            << (expected.CmdType == TRV_TYPE_RESPONSE ? "answer" : "event");
        EXPECT_EQ(packet->CmdType, expected.CmdType);
        EXPECT_EQ(packet->CmdId, expected.CmdId);
        EXPECT_EQ(packet->PacketId, expected.PacketId);
        EXPECT_EQ(packet->ErrorCode, expected.ErrorCode) << Format("0x%X", packet->ErrorCode);
        EXPECT_EQ(Hex(packet->payload), Hex(expected.payload));
    }

    TestPc pc;
    Pty pty;
    os::Event arrived;
    ServiceLayers service;
    std::deque<CommandPacket> requests;
    uint32_t packetIds = 0;
};

TEST_P(Transcript, IsWhatTheServiceDoes) {
    const std::vector<Step> steps = ReadTranscript(std::filesystem::path{TRV_TRANSCRIPTS} / GetParam());
    ASSERT_FALSE(steps.empty());
    for (const auto& [number, keyword, rest] : steps) {
        SCOPED_TRACE(Format("%s:%d", GetParam(), number));
        std::string_view fields = rest;
        if (keyword == "request") {
            const auto [id, payload] = Number(fields);
            requests.push_back(
                {.CmdId = id, .ClientId = 1, .PacketId = ++packetIds, .payload = Fields(payload)});
            service.Request(requests.back());
        } else if (keyword == "module") {
            const std::string bytes = Unquote(fields);
            pty.Write(bytes);
            service.TakeModuleBytes(bytes.size(), arrived);
        } else if (keyword == "sent") {
            ExpectSent(Unquote(fields));
        } else if (keyword == "answer") {
            ASSERT_FALSE(requests.empty()) << "an answer to no request";
            const auto [error, payload] = Number(fields);
            ExpectPacket(requests.front().Response(error, Fields(payload)));
            requests.pop_front();
        } else if (keyword == "event") {
            const auto [id, more] = Number(fields);
            const auto [error, payload] = Number(more);
            ExpectPacket(
                {.CmdType = TRV_TYPE_EVENT, .CmdId = id, .ErrorCode = error, .payload = Fields(payload)});
        } else {
            FAIL() << "unknown keyword " << keyword;
        }
        if (HasFatalFailure())
            return;
    }
    EXPECT_TRUE(service.Finished()) << "the service still waits for the module";
    EXPECT_EQ(Quoted(pty.Pending()), Quoted("")) << "also sent to the module";
    const std::optional<CommandPacket> more = service.NextPacket();
    EXPECT_FALSE(more) << "the service also sent packet " << more->CmdId;
}

std::vector<std::string> Cases() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator{TRV_TRANSCRIPTS}) {
        if (entry.path().extension() == ".txt")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Cases, Transcript, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = std::filesystem::path{info.param}.stem().string();
                             std::replace_if(
                                 name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); },
                                 '_');
                             return name;
                         });

}  // namespace
}  // namespace trv::test
