#include "tests/rig/service_test.h"

#include <fcntl.h>

#include <algorithm>
#include <deque>
#include <filesystem>

#include "platform/files.h"
#include "platform/registry.h"

namespace trv::test {
namespace {

size_t CountIn(std::string_view text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != text.npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

void Require(const std::string& what, const std::function<bool()>& condition) {
    if (!Eventually(condition))
        throw std::runtime_error{"waited in vain for " + what};
}

/// The last lines of a kind, whole.
class Tail {
public:
    explicit Tail(size_t lines) : m_limit(lines) {}
    void Add(std::string_view line) {
        m_lines.push_back(line);
        if (m_lines.size() > m_limit)
            m_lines.pop_front();
    }
    std::string Text() const {
        std::string text;
        for (const std::string_view line : m_lines)
            text += line;
        return text.empty() ? "none\n" : text;
    }

private:
    size_t m_limit;
    std::deque<std::string_view> m_lines;
};

/// Commands that were dropped from the queue, whose clients get no answer, and then the last lines, without
/// those that say most and tell least.
std::string Digest(std::string_view log) {
    Tail cancelled{30}, last{120};
    for (size_t end = 0; (end = log.find('\n')) != log.npos; log.remove_prefix(end + 1)) {
        const std::string_view line = log.substr(0, end + 1);
        if (line.find("for unprocessed termination") != line.npos)
            cancelled.Add(line);
        if (line.find("Packet not processed") != line.npos)
            continue;
        if (int level = 0; std::sscanf(std::string{line}.c_str(), "%*s %*s %d", &level) == 1 && level > 2)
            last.Add(line);
    }
    return "---- Cancelled without an answer ----\n" + cancelled.Text() + "---- The end of the log ----\n" +
           last.Text();
}

/// In the working directory, named after the test.
std::string KeptLogPath() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string{test->test_suite_name()} + "." + test->name() : "rig";
    std::replace(name.begin(), name.end(), '/', '_');
    return std::filesystem::absolute(name + ".trelvane.log").string();
}

}  // namespace

std::string Shipped(std::string_view name) {
    return os::ReadFile(os::JoinPath(os::FolderOf(os::ProgramFolder()) + "/share", name)).value();
}

RigTest::RigTest() {
    pc.Write("ConnectionProfiles.csv", Shipped("ConnectionProfiles.csv"));
}

RigTest::~RigTest() {
    if (!HasFailure())
        return;
    const std::string log = Log();
    const std::string kept = KeptLogPath();
    if (os::WriteFileAtomically(kept, log))
        std::printf("---- The whole log is in %s ----\n", kept.c_str());
    std::printf("%s\n", Digest(log).c_str());
}

size_t RigTest::CountInLog(std::string_view text) const {
    return CountIn(Log(), text);
}

void RigTest::WaitForLog(std::string_view text, size_t count) const {
    Require("the log line " + std::string{text}, [&] { return CountInLog(text) >= count; });
}

void RigTest::WaitForCommand(std::string_view part, size_t count) const {
    Require("the command " + std::string{part}, [&] { return modem.Count(part) >= count; });
}

void RigTest::ConnectClient(size_t start) {
    constexpr std::string_view kListening = "Listen on port ";
    WaitForLog(kListening, start);
    const std::string log = Log();
    port = static_cast<uint16_t>(std::stoi(log.substr(log.rfind(kListening) + kListening.size())));
    client = RawClient{port};
}

bool RigTest::IsServing() {
    // It takes its turn in the queue, but sends no AT command. A module that is lost or found meanwhile, as
    // after a reset that the service has not noticed yet, cancels it without an answer.
    const std::optional<Received> response = client.RequestUnlessModuleChanges(TRV_CMD_GET_IP_ADDRESS);
    return response && response->ErrorCode == TRV_NO_ERRORS;
}

void RigTest::Settle() {
    // Two turns: the first may be over before a report that is on its way has queued its command.
    Require("the service to settle", [this] {
        const size_t before = modem.Commands().size();
        return IsServing() && IsServing() && modem.Commands().size() == before;
    });
}

ServiceTest::ServiceTest() {
    pc.Write("registry.toml", Shipped("registry.toml"));
    pc.Set("TrelvanePath", pc.Folder());

    // Any free port, so that tests can run side by side.
    pc.Set("Port", 0u);
    pc.Set("Nbx_DbgLogEn", 1);
    pc.Set("Nbx_DbgLogLevel", 0x7F);
    pc.Set("Nbx_DbgLogFile", pc.Path("trelvane.log"));
}

void ServiceTest::TearDown() {
    if (service)
        StopService();
}

void ServiceTest::StartService(const std::string& program) {
    m_controls = 0;
    service.emplace(std::vector<std::string>{program, "servicemode"}, pc.Folder());
    ConnectClient(++m_starts);
}

void ServiceTest::StartWithModem(sim::Modem::Variant variant) {
    modem.Plug(variant);
    StartService();
    AwaitModem();
    modem.ClearCommands();
}

void ServiceTest::StartWithModemAndNoLog() {
    pc.Set("Nbx_DbgLogEn", 0u);
    modem.Plug();
    service.emplace(std::vector<std::string>{LinuxBinary("Trelvane"), "servicemode"}, pc.Folder());
    Require("the service to listen", [this] {
        uint32_t published = 0;
        os::ReadRegistry(os::kProductKey, "Port", published);
        port = static_cast<uint16_t>(published);
        return port != 0 && os::Socket::Connect(port, 1000);
    });
    client = RawClient{port};
    AwaitModem();
}

void ServiceTest::StopService() {
    if (service->IsRunning()) {
        Control("stop");
        Require("the service to stop", [this] { return !service->IsRunning(); });
    }
    EXPECT_EQ(service->Wait(), 0) << service->Output();
    service.reset();
}

void ServiceTest::Control(const std::string& control) {
    // Open for reading too, so that the write cannot raise SIGPIPE.
    const os::FileDescriptor fifo{open(pc.Path("control").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)};
    os::WriteAll(fifo.Get(), control + "\n");
    ++m_controls;
    Require("the control " + control,
            [this] { return CountIn(service->Output(), "done: ") >= m_controls || !service->IsRunning(); });
}

void ServiceTest::AdvanceUntil(const std::function<bool()>& condition, uint32_t stepMs) {
    Require("a condition while advancing the clock", [&] {
        if (condition())
            return true;
        Advance(stepMs);
        return false;
    });
}

void ServiceTest::AwaitModem() {
    AdvanceUntil([this] { return IsServing(); });
    Settle();
}

}  // namespace trv::test
