#pragma once

#include "platform/registry.h"
#include "sim/network.h"
#include "tests/rig/service_test.h"

namespace trv::test {

class NetworkTest : public ServiceTest {
protected:
    auto Card() { return modem.Get<sim::SimCard>(); }
    auto Radio() { return modem.Get<sim::Radio>(); }
    auto Network() { return modem.Get<sim::Network>(); }

    /// Starts, and forgets the events of the start.
    void Start(sim::Modem::Variant variant = sim::Modem::Current) {
        StartWithModem(variant);
        client.ForgetEvents();
    }

    /// Returns when the service has dealt with what the modem has reported so far, and with what follows from
    /// it.
    void Drain() {
        client.Request(TRV_CMD_GET_INDICATORS);
        Settle();
    }

    void SwapSim(const std::function<void(sim::SimCard&)>& change) {
        Card()->Remove();
        change(*Card().feature);
        Card()->Insert();
        Drain();
    }

    /// -1 for a value that is missing.
    static int32_t Setting(std::string_view name) {
        uint32_t value = UINT32_MAX;
        os::ReadRegistry(os::kProductKey, name, value);
        return static_cast<int32_t>(value);
    }

    /// The result and the payload together, so that one comparison checks an answer.
    using Answer = std::pair<ErrorCode, Bytes>;
    Answer Ask(uint32_t id, Bytes payload = {}) {
        const Received response = client.Request(id, std::move(payload));
        return {response.ErrorCode, response.payload};
    }
    static Answer Ok(Bytes payload = {}) { return {TRV_NO_ERRORS, std::move(payload)}; }
    static Answer Failed(ErrorCode result, Bytes payload = {}) { return {result, std::move(payload)}; }

    /// Whether, after the last line of the log that holds `sent`, the answer to a request with this id went out
    /// before the line that holds `later`.
    bool AnsweredBefore(std::string_view later, uint32_t cmdId, std::string_view sent) const {
        const std::string log = Log();
        const size_t from = log.rfind(sent);
        const size_t answer = log.find(">> Response CMD " + std::to_string(cmdId) + " to client", from);
        const size_t line = log.find(later, from);
        return from != std::string::npos && answer < line && line != std::string::npos;
    }
};

/// Each with its NUL.
inline Bytes Texts(std::initializer_list<std::string_view> texts, Bytes before = {}) {
    PayloadWriter out;
    out.Raw(before);
    for (const std::string_view text : texts)
        out.Text(text);
    return out.Take();
}

}  // namespace trv::test
