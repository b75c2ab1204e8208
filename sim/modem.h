#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "sim/command.h"
#include "sim/pty.h"

namespace sim {

class Modem;

/// One subject that the modem knows: its state, and the commands that work on it. It registers them with
/// Modem::On() when it is constructed, and is listed in features.cpp.
class Feature {
public:
    virtual ~Feature() = default;
    /// The modem has been plugged in or reset: forget what a real one would.
    virtual void OnPowerOn() {}
    virtual void OnPowerOff() {}
};

/// A feature, held against the modem's thread until the end of the expression: `modem.Get<Sim>()->pin = "1"`.
template <class T>
struct Locked {
    std::unique_lock<std::recursive_mutex> lock;
    T* feature;
    T* operator->() const { return feature; }
};

/// A modem on a pseudo-terminal, as hardware of a stand-in PC. It answers ERROR to what it does not know.
/// Any thread may call anything.
class Modem {
public:
    enum Variant { Current, Older };

    /// It starts unplugged.
    explicit Modem(std::string pcFolder);
    ~Modem();

    // ---- For tests ----

    void Plug(Variant variant = Current);
    void Unplug();
    bool IsOlder() const;
    bool IsPlugged() const;
    /// A link to the management port, which stays the same over a replug.
    std::string PortPath() const { return m_pcFolder + "/dev/COM5"; }

    template <class T>
    Locked<T> Get() {
        std::unique_lock lock{m_mutex};
        for (const auto& feature : m_features) {
            if (T* wanted = dynamic_cast<T*>(feature.get()))
                return {std::move(lock), wanted};
        }
        throw std::logic_error{"the modem has no such feature"};
    }

    /// An unsolicited line. From a command's handler it follows that command's final result.
    void Report(std::string_view line);
    /// Bytes exactly as given.
    void Send(std::string_view bytes);

    // Cues: each holds for the next command line that contains `part`.
    void AnswerNext(std::string part, Reply reply);
    void FailNext(std::string part, std::string result = "ERROR") {
        AnswerNext(std::move(part), {{}, std::move(result)});
    }
    /// Between the echo and the answer.
    void ReportDuringNext(std::string part, std::vector<std::string> lines);
    /// Echoes it, and then says nothing.
    void IgnoreNext(std::string part) { AnswerNext(std::move(part), {{}, ""}); }
    void UnplugAtNext(std::string part);

    /// While silent it hears nothing and says nothing.
    void SetSilent(bool silent);
    /// At most this many bytes in a write, with a pause in between; 0 for no limit.
    void SplitWrites(size_t bytes);
    /// Keeps the ready indication back; letting go sends it.
    void HoldReady(bool hold);

    /// Every command line so far, without its line end.
    std::vector<std::string> Commands() const;
    size_t Count(std::string_view part) const;
    void ClearCommands();

    // ---- For features ----

    using Handler = std::function<Reply(const Command&)>;
    void On(std::string name, Handler handler);
    /// A command that only sets and reads back `value`, within 0 to `max`.
    void OnSetting(const std::string& name, int& value, int max = 1);

    /// Return this from a handler to send the prompt. `take` gets the data: up to Ctrl-Z, or `length` bytes.
    Reply Prompt(std::function<Reply(const std::string& data)> take, size_t length = 0);
    /// After the current answer every byte goes to `take`, unechoed, until this is called with null.
    void SetRawMode(std::function<void(std::string_view bytes)> take);

    /// Runs later on the modem's thread, unless the power goes first.
    void After(uint32_t milliseconds, std::function<void()> action);
    /// Leaves the PC and comes back, shortly after the current answer.
    void Restart();

    /// An entry of devices.toml, which the PC sees while the modem is plugged in. An empty text removes it.
    void SetDevice(const std::string& key, std::string toml);
    const std::string& PcFolder() const { return m_pcFolder; }

    // The settings of the command line itself; use them under a lock, as in a handler.
    bool echo = true;
    std::string characterSet = "IRA";

private:
    struct Cue {
        std::string part;
        std::optional<Reply> reply;
        std::vector<std::string> reports;
        bool unplug = false;
    };

    void AddFeatures();
    void Serve();
    int Work();
    void Wake() const;
    void SetWaiting(bool waiting);
    void Receive(std::string_view bytes);
    void TakeCommandLine(const std::string& line);
    void TakePromptedData();
    Reply Execute(std::string_view line);
    void Finish(const std::function<Reply()>& produce);
    void AddCue(Cue cue);
    void WriteDevices() const;

    const std::string m_pcFolder;
    mutable std::recursive_mutex m_mutex;
    std::vector<std::unique_ptr<Feature>> m_features;
    std::map<std::string, Handler> m_handlers;
    std::map<std::string, std::string> m_devices;

    std::unique_ptr<Pty> m_port;
    Variant m_variant = Current;
    std::string m_input, m_output;
    /// What has to wait for the final result of the command under way.
    std::optional<std::string> m_deferred;
    char m_lastByte = 0;
    bool m_greeted = false;
    std::function<Reply(const std::string&)> m_takePrompted;
    size_t m_promptedLength = 0;
    std::function<void(std::string_view)> m_takeRaw;
    std::multimap<int64_t, std::function<void()>> m_timers;

    std::vector<Cue> m_cues;
    std::vector<std::string> m_commands;
    bool m_silent = false;
    bool m_holdReady = false;
    size_t m_writeLimit = 0;

    bool m_quit = false;
    int m_wakeUp;
    /// Whether the modem's thread is in its wait on the port, which keeps the port open until it returns.
    std::mutex m_waitMutex;
    std::condition_variable m_waitEnded;
    bool m_waiting = false;
    std::thread m_thread;
};

}  // namespace sim
