#pragma once

#include <gmock/gmock.h>

#include "tests/SDK/support/journal.h"
#include "tests/SDK/support/packet_server.h"
#include "tests/support/test_pc.h"

#define T MBN_TEXT

namespace trv::test {

inline const std::string kFailed = Failure(E_MBN_FAILURE);
inline const std::string kInvalid = Failure(E_INVALIDARG);

/// A payload: numbers become words, and texts get their NUL.
template <class... Fields>
Bytes Payload(const Fields&... fields) {
    PayloadWriter out;
    const auto write = [&]<class Field>(const Field& field) {
        if constexpr (std::is_convertible_v<Field, uint32_t>)
            out.U32(field);
        else if constexpr (std::is_same_v<Field, Bytes>)
            out.Raw(field);
        else if constexpr (std::is_convertible_v<Field, std::string_view>)
            out.Text(field);
        else
            out.Text16(field);
    };
    (write(fields), ...);
    return out.Take();
}

/// The library against a server that does not listen yet.
struct ServiceDown : testing::Test {
    /// The library has one connection in a process, which has to leave the server before the next test.
    ~ServiceDown() override {
        journal.UnsubscribeAll();
        server.reset();
        EXPECT_TRUE(Eventually([] { return !IsConnected(); }));
    }

    static bool IsConnected();

    void AwaitConnection() {
        ASSERT_TRUE(Eventually(IsConnected));
        server->WaitForClient();
    }

    using Request = std::pair<uint32_t, Bytes>;
    /// The requests since the last call.
    std::vector<Request> Requests() {
        std::vector<Request> requests;
        for (const CommandPacket& request : server->TakeRequests())
            requests.emplace_back(request.CmdId, request.payload);
        return requests;
    }
    using Sent = std::vector<Request>;

    TestPc pc;
    std::optional<PacketServer> server{std::in_place};
    Journal journal;
    uint32_t* const id = &journal.requestId;
    Outputs out;
};

struct Scripted : ServiceDown {
    void SetUp() override {
        server->Listen();
        IMbnEventManagerGetInstance();
        AwaitConnection();
    }
};

}  // namespace trv::test
