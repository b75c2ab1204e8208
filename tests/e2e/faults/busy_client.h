#pragma once

#include <atomic>
#include <map>
#include <random>
#include <thread>

#include "tests/rig/raw_client.h"

namespace trv::test {

/// The modem answers "AT+TAG=x" with "tag x", so an answer shows whose it is.
Bytes TaggedRequest(const std::string& tag);
/// Whether the answer has this tag, and no other.
bool HasOnlyTag(const Received& answer, const std::string& tag);

/// A client that keeps asking on a thread of its own, and fails the test when it gets a wrong or second answer.
class BusyClient {
public:
    /// A resting client asks nothing new, but takes the answers that it is owed.
    enum Mood { Working, Stalled, Vanishing, Resting };

    BusyClient(uint16_t port, uint32_t seed);
    ~BusyClient();

    /// Stalled lasts until the next call; a client that has vanished comes back by itself.
    void Set(Mood mood) { m_mood = mood; }
    Mood Get() const { return m_mood; }
    size_t GoodAnswers() const { return m_goodAnswers; }

private:
    struct Asked {
        uint32_t cmdId;
        std::string tag;
    };

    void Work();
    void Converse(RawClient& connection);
    void Check(const Received& answer, std::map<uint32_t, Asked>& open);

    const uint16_t m_port;
    std::mt19937 m_random;
    std::atomic<Mood> m_mood{Working};
    std::atomic<bool> m_quit{false};
    std::atomic<size_t> m_goodAnswers{0};
    std::thread m_thread;
};

}  // namespace trv::test
