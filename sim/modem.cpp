#include "sim/modem.h"

#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

namespace sim {
namespace {

constexpr char kCtrlZ = 0x1A;
constexpr char kReadyIndication[] = "*EMRDY: 1";

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string Framed(std::string_view line) {
    return "\r\n" + std::string{line} + "\r\n";
}

}  // namespace

Modem::Modem(std::string pcFolder)
    : m_pcFolder(std::move(pcFolder)), m_wakeUp(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    AddFeatures();
    m_thread = std::thread{&Modem::Serve, this};
}

Modem::~Modem() {
    {
        const std::lock_guard lock{m_mutex};
        Unplug();
        m_quit = true;
    }
    Wake();
    m_thread.join();
    close(m_wakeUp);
}

void Modem::Plug(Variant variant) {
    const std::lock_guard lock{m_mutex};
    Unplug();
    m_variant = variant;
    echo = true;
    characterSet = "IRA";
    m_devices["management port"] =
        Print("[[port]]\nname = \"COM5\"\ndescription = \"%s\"\npath = \"%s\"\n",
              variant == Older ? "Velmark K7720r Device Mgmt" : "Mobile Broadband Management Port",
              PortPath().c_str());
    for (const auto& feature : m_features)
        feature->OnPowerOn();
    m_port = std::make_unique<Pty>(PortPath());
    WriteDevices();
    Wake();
}

void Modem::Unplug() {
    const std::lock_guard lock{m_mutex};
    if (!m_port)
        return;
    const auto port = std::move(m_port);
    WriteDevices();
    for (const auto& feature : m_features)
        feature->OnPowerOff();
    m_input.clear();
    m_output.clear();
    m_timers.clear();
    m_greeted = false;
    m_takePrompted = nullptr;
    m_takeRaw = nullptr;
    Wake();
    // A wait on the port holds it open, so that the PC could still write to it after this returns, and see
    // it gone only later. The port closes once that wait has ended.
    std::unique_lock waiting{m_waitMutex};
    m_waitEnded.wait(waiting, [this] { return !m_waiting; });
}

bool Modem::IsPlugged() const {
    const std::lock_guard lock{m_mutex};
    return m_port != nullptr;
}

bool Modem::IsOlder() const {
    const std::lock_guard lock{m_mutex};
    return m_variant == Older;
}

void Modem::Restart() {
    // Closing a pseudo-terminal throws away what the PC has not read, so it is given time for the answer.
    After(200, [this] { Plug(m_variant); });
}

void Modem::SetDevice(const std::string& key, std::string toml) {
    const std::lock_guard lock{m_mutex};
    m_devices[key] = std::move(toml);
    if (m_port)
        WriteDevices();
}

void Modem::WriteDevices() const {
    const std::string path = m_pcFolder + "/devices.toml";
    const std::string aside = path + ".new";
    if (FILE* file = std::fopen(aside.c_str(), "we")) {
        for (const auto& device : m_devices)
            std::fputs(m_port ? (device.second + "\n").c_str() : "", file);
        std::fclose(file);
        std::rename(aside.c_str(), path.c_str());
    }
}

// ---- Talking ----

void Modem::Report(std::string_view line) {
    const std::lock_guard lock{m_mutex};
    if (m_deferred)
        *m_deferred += Framed(line);
    else
        Send(Framed(line));
}

void Modem::Send(std::string_view bytes) {
    const std::lock_guard lock{m_mutex};
    if (!m_port || m_silent)
        return;
    m_output += bytes;
    if (std::this_thread::get_id() != m_thread.get_id())
        Wake();
}

void Modem::Wake() const {
    eventfd_write(m_wakeUp, 1);
}

void Modem::Serve() {
    std::unique_lock lock{m_mutex};
    while (!m_quit) {
        const int timeoutMs = Work();
        const short wanted = m_output.empty() || m_writeLimit ? POLLIN : POLLIN | POLLOUT;
        pollfd waits[] = {{m_wakeUp, POLLIN, 0}, {m_port ? m_port->Descriptor() : -1, wanted, 0}};
        SetWaiting(true);
        lock.unlock();
        if (eventfd_t count = 0; poll(waits, 2, timeoutMs) > 0 && waits[0].revents)
            eventfd_read(m_wakeUp, &count);
        SetWaiting(false);
        lock.lock();
    }
}

void Modem::SetWaiting(bool waiting) {
    {
        const std::lock_guard lock{m_waitMutex};
        m_waiting = waiting;
    }
    m_waitEnded.notify_all();
}

/// Returns how long nothing more needs doing, or -1 for ever.
int Modem::Work() {
    while (!m_timers.empty() && m_timers.begin()->first <= NowMs())
        m_timers.extract(m_timers.begin()).mapped()();
    if (m_port)
        Receive(m_port->Read());
    if (m_port && !m_output.empty())
        m_output.erase(
            0, m_port->Write(std::string_view{m_output}.substr(0, m_writeLimit ? m_writeLimit : SIZE_MAX)));

    if (m_writeLimit && !m_output.empty())
        return 1;
    return m_timers.empty() ? -1 : static_cast<int>(std::max<int64_t>(0, m_timers.begin()->first - NowMs()));
}

void Modem::Receive(std::string_view bytes) {
    for (; !bytes.empty() && m_port && !m_silent; bytes.remove_prefix(1)) {
        const char byte = bytes.front();
        // A command line ends with CR; the LF that the PC adds is not the start of what follows.
        if (std::exchange(m_lastByte, 0) == '\r' && byte == '\n')
            continue;
        if (m_takeRaw) {
            // A copy, since it may end the raw mode.
            std::function{m_takeRaw}(bytes);
            return;
        }
        if (m_takePrompted) {
            m_input += byte;
            if (m_promptedLength ? m_input.size() == m_promptedLength : byte == kCtrlZ)
                TakePromptedData();
        } else if (byte == '\r') {
            m_lastByte = byte;
            TakeCommandLine(std::exchange(m_input, {}));
        } else if (byte != '\n') {
            m_input += byte;
        }
    }
}

void Modem::TakeCommandLine(const std::string& line) {
    // A pseudo-terminal does not show that it was opened, but the empty lines that the PC starts with do.
    if (line.empty()) {
        m_greeted = true;
        if (!m_holdReady)
            Report(kReadyIndication);
        return;
    }
    m_greeted = false;
    m_commands.push_back(line);
    if (echo)
        Send(line + "\r");

    Cue cue;
    const auto found = std::find_if(m_cues.begin(), m_cues.end(),
                                    [&](const Cue& c) { return line.find(c.part) != line.npos; });
    if (found != m_cues.end()) {
        cue = std::move(*found);
        m_cues.erase(found);
    }
    if (cue.unplug)
        return Unplug();
    for (const std::string& report : cue.reports)
        Report(report);
    Finish([&] { return cue.reply ? *cue.reply : Execute(line); });
}

void Modem::TakePromptedData() {
    std::string data = std::exchange(m_input, {});
    if (echo)
        Send(data);
    if (!m_promptedLength)
        data.pop_back();
    Finish([&, take = std::exchange(m_takePrompted, nullptr)] { return take(data); });
}

void Modem::Finish(const std::function<Reply()>& produce) {
    m_deferred.emplace();
    const Reply reply = produce();
    for (const std::string& line : reply.lines)
        Send(Framed(line));
    if (!reply.result.empty())
        Send(Framed(reply.result));
    Send(*std::exchange(m_deferred, std::nullopt));
    if (m_takePrompted)
        Send("\r\n> ");
}

Reply Modem::Execute(std::string_view line) {
    if (line.size() < 2 || strncasecmp(line.data(), "AT", 2) != 0)
        return Error();
    const auto commands = ParseCommandLine(line.substr(2));
    if (!commands)
        return Error();

    Reply whole;
    for (const Command& command : *commands) {
        const auto handler = m_handlers.find(command.name);
        const Reply reply = handler == m_handlers.end() ? Error() : handler->second(command);
        whole.lines.insert(whole.lines.end(), reply.lines.begin(), reply.lines.end());
        whole.result = reply.result;
        if (whole.result != "OK")
            break;
    }
    return whole;
}

// ---- For features ----

void Modem::On(std::string name, Handler handler) {
    const std::lock_guard lock{m_mutex};
    if (!m_handlers.emplace(name, std::move(handler)).second)
        throw std::logic_error{"two handlers for " + name};
}

void Modem::OnSetting(const std::string& name, int& value, int max) {
    On(name, [name, &value, max](const Command& command) {
        if (command.form == Command::Read)
            return Answer(Print("%s: %d", name.c_str(), value));
        if (command.form != Command::Set || command.Number(0) < 0 || command.Number(0) > max)
            return Error();
        value = command.Number(0);
        return Ok();
    });
}

Reply Modem::Prompt(std::function<Reply(const std::string&)> take, size_t length) {
    m_takePrompted = std::move(take);
    m_promptedLength = length;
    return {{}, ""};
}

void Modem::SetRawMode(std::function<void(std::string_view)> take) {
    const std::lock_guard lock{m_mutex};
    m_takeRaw = std::move(take);
}

void Modem::After(uint32_t milliseconds, std::function<void()> action) {
    const std::lock_guard lock{m_mutex};
    m_timers.emplace(NowMs() + milliseconds, std::move(action));
    Wake();
}

// ---- For tests ----

void Modem::AddCue(Cue cue) {
    const std::lock_guard lock{m_mutex};
    m_cues.push_back(std::move(cue));
}

void Modem::AnswerNext(std::string part, Reply reply) {
    AddCue({.part = std::move(part), .reply = std::move(reply)});
}

void Modem::ReportDuringNext(std::string part, std::vector<std::string> lines) {
    AddCue({.part = std::move(part), .reports = std::move(lines)});
}

void Modem::UnplugAtNext(std::string part) {
    AddCue({.part = std::move(part), .unplug = true});
}

void Modem::SetSilent(bool silent) {
    const std::lock_guard lock{m_mutex};
    m_silent = silent;
}

void Modem::SplitWrites(size_t bytes) {
    const std::lock_guard lock{m_mutex};
    m_writeLimit = bytes;
}

void Modem::HoldReady(bool hold) {
    const std::lock_guard lock{m_mutex};
    if (std::exchange(m_holdReady, hold) && !hold && m_greeted)
        Report(kReadyIndication);
}

std::vector<std::string> Modem::Commands() const {
    const std::lock_guard lock{m_mutex};
    return m_commands;
}

size_t Modem::Count(std::string_view part) const {
    const std::lock_guard lock{m_mutex};
    return std::count_if(m_commands.begin(), m_commands.end(),
                         [part](const auto& line) { return line.find(part) != line.npos; });
}

void Modem::ClearCommands() {
    const std::lock_guard lock{m_mutex};
    m_commands.clear();
}

}  // namespace sim
