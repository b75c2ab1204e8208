#include <bit>

#include "platform/event.h"
#include "tests/SDK/library/loaded_library.h"
#include "tests/SDK/support/outputs.h"
#include "tests/SDK/support/packet_server.h"
#include "tests/support/test_pc.h"

namespace trv::test {
namespace {

using testing::HasSubstr;

struct ClientLibrary : testing::Test {
    ClientLibrary() {
        pc.Set("Nbx_DbgLogEn", 1);
        pc.Set("Nbx_DbgLogLevel", 0x78);
        pc.Set("Nbx_DbgLogFile", pc.Path("log"));
        server.Listen();
        library = LoadClientLibrary();
    }

    TestPc pc;
    PacketServer server;
    os::SharedLibrary library;
    Outputs out;
};

/// Calls by the number of the slot, as a client that another compiler has built does.
template <class Result, class... Args>
Result CallSlot(IMbnBase* object, ptrdiff_t slot, Args... arguments) {
    // In GCC's pointer to a virtual method, the first word is one more than its offset in the table.
    const ptrdiff_t words[] = {1 + slot * ptrdiff_t{sizeof(void*)}, 0};
    return (object->*std::bit_cast<Result (IMbnBase::*)(Args...)>(words))(arguments...);
}

TEST_F(ClientLibrary, GoesAgainWhenItHasMadeNoObject) {
    EXPECT_EQ(out(library.Find<decltype(GetApiVersion)>("GetApiVersion")(out[0], out[1], out[2], out[3])),
              "7 0 1 1");
    library = {};
    const std::string log = pc.Read("log");
    EXPECT_THAT(log, HasSubstr("\t8\t100\tDllMain\tDebug logging setup (local dll)"));
    EXPECT_THAT(log, HasSubstr("DLL_PROCESS_ATTACH (dynamically)"));
    EXPECT_THAT(log, HasSubstr("DLL_PROCESS_DETACH (DLL unloaded or load failed)"));
}

TEST_F(ClientLibrary, EveryFactoryGivesAnObjectAndTheFirstCallWorks) {
    server.Answer(TRV_CMD_GET_CELL_ID, ToBytes(AsBytes({"1A", 3})));
    IMbnBase* connection = library.Find<IMbnBase*()>("IMbnConnectionGetNew")();
    MbnString cellId = nullptr;
    EXPECT_EQ(CallSlot<MbnResult>(connection, 11, &cellId), MBN_OK);
    EXPECT_EQ(Show(cellId), "'1A'");
    CallSlot<void>(connection, 0);

    for (const char* name : std::span{kExports}.subspan(1)) {
        const auto factory = library.Find<IMbnBase*()>(name);
        ASSERT_NE(factory, nullptr) << name;
        IMbnBase* object = factory();
        EXPECT_TRUE(CallSlot<bool>(object, 1)) << name;
        CallSlot<void>(object, 2);
    }
}

TEST_F(ClientLibrary, StaysForItsThreadsAndLetsTheProcessEndDuringACallback) {
    struct Events final : IMbnSignalEvents {
        MbnResult OnSignalStateChange(IMbnSignal* signal) override {
            signal->Release();
            entered.Set();
            never.Wait();
            return MBN_OK;
        }
        os::Event entered, never;
    };
    static auto* const events = new Events;
    library.Find<decltype(IMbnEventManagerGetInstance)>("IMbnEventManagerGetInstance")()->Subscribe(
        MBN_EVENT_TYPE_SIGNAL_EVENTS, events);
    server.WaitForClient();

    library = {};
    server.Event(TRV_EVENT_RSSI);
    EXPECT_TRUE(events->entered.Wait(40000));
}

}  // namespace
}  // namespace trv::test
