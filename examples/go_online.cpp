// Goes online with the modem: unlocks the SIM, shows the operator and the signal, connects, shows the address
// and disconnects. It needs only the public headers and the client library.
//
//     go-online [PIN]
//
// The exit code is 0 only when every step has worked, and going online counts only with a real address.

#ifdef _WIN32
#include <windows.h>
#endif

#include <trelvane/api.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

using namespace trelvane;
using namespace std::chrono_literals;

namespace {

// Limits each single wait, not the whole run.
constexpr auto kPatience = 60s;

/// UTF-8 for the console; the string stays the caller's.
std::string Utf8(const MbnChar* text) {
    std::string out;
    for (; text && *text; ++text) {
        // The cast keeps the unit within 0 to 0xFFFF, even where MbnChar is signed, so the
        // comparisons below hold.
        uint32_t unit = static_cast<uint16_t>(*text);
        // Looking one unit ahead stays inside the string: the current unit is not the NUL, so the
        // next one is at worst the NUL, which fails the test.
        if (unit >= 0xD800 && unit < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
            // Each half of a surrogate pair gives ten bits. 0xD83D 0xDE00 becomes 0x10000 + (0x3D
            // << 10) + 0x200 = 0x1F600, and the second half is then skipped.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<uint16_t>(text[1]) - 0xDC00);
            ++text;
        }
        // The size of the code point picks one to four bytes: the lead byte takes the top bits and
        // each further byte six more. 0xE9 gives C3 A9, 0x20AC gives E2 82 AC and 0x1F600 gives F0
        // 9F 98 80.
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | unit >> 6);
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else if (unit < 0x10000) {
            out += static_cast<char>(0xE0 | unit >> 12);
            out += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | unit >> 18);
            out += static_cast<char>(0x80 | (unit >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

/// Takes a string that the library gave out, and frees it.
std::string Take(MbnString text) {
    // The copy has to be made before the free, as the text is gone afterwards.
    std::string out = Utf8(text);
    MbnFreeString(text);
    return out;
}

// Widens byte by byte without decoding, which is enough for the digits of a PIN. Going through
// unsigned char keeps a byte above 0x7F from turning into a large value by sign extension.
std::basic_string<MbnChar> Widen(const char* text) {
    std::basic_string<MbnChar> out;
    for (; *text; ++text)
        out += static_cast<MbnChar>(static_cast<unsigned char>(*text));
    return out;
}

bool Check(const char* what, MbnResult result) {
    if (result == MBN_OK)
        return true;
    std::printf("  %s failed: 0x%08X\n", what, static_cast<unsigned>(result));
    return false;
}

/// A value that a callback hands to the main thread.
template <class T>
class Mailbox {
public:
    // The box holds one value, so a newer one replaces one that nobody has taken yet. For
    // connection states this means that a waiter sees the latest state and may miss those in
    // between.
    void Put(T value) {
        const std::lock_guard lock{m_mutex};
        m_value = value;
        m_changed.notify_all();
    }
    /// Waits until a value is there that `accept` takes, and leaves the box empty.
    template <class Accept>
    std::optional<T> Wait(Accept accept) {
        std::unique_lock lock{m_mutex};
        // A value that came before the wait is tested first, so a fast callback is not lost. One
        // that `accept` refuses stays in the box and the wait goes on until another replaces it or
        // the time is up.
        const bool arrived = m_changed.wait_for(lock, kPatience, [&] { return m_value && accept(*m_value); });
        std::optional<T> value = arrived ? m_value : std::nullopt;
        // Emptied after a timeout too, so that a refused value does not reach the next wait.
        m_value.reset();
        return value;
    }
    std::optional<T> Wait() {
        return Wait([](const T&) { return true; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<T> m_value;
};

// The callbacks run on the library's threads. An object that a callback is given is its own to release.

struct PinManagerEvents final : IMbnPinManagerEvents {
    MbnResult OnPinStateComplete(IMbnPinManager*, const PinInformation* information, uint32_t,
                                 MbnResult result) override {
        // The information may be null; a zeroed one then goes along with the result, and readers
        // look at the result first.
        state.Put({result, information ? *information : PinInformation{}});
        return MBN_OK;
    }
    Mailbox<std::pair<MbnResult, PinInformation>> state;
};

struct PinEvents final : IMbnPinEvents {
    MbnResult OnEnterComplete(IMbnPin*, const PinInformation*, uint32_t, MbnResult result) override {
        entered.Put(result);
        return MBN_OK;
    }
    Mailbox<MbnResult> entered;
};

// Going online is reported in two parts: a completion gives the result of the request, and a state
// change tells when the connection is really up or down. Each has its own box, so neither
// overwrites the other.
struct ConnectionEvents final : IMbnConnectionEvents {
    MbnResult OnConnectComplete(IMbnConnection*, uint32_t, MbnResult result) override {
        connectStarted.Put(result);
        return MBN_OK;
    }
    MbnResult OnDisconnectComplete(IMbnConnection*, uint32_t, MbnResult result) override {
        disconnectStarted.Put(result);
        return MBN_OK;
    }
    MbnResult OnConnectStateChange(IMbnConnection* connection) override {
        uint32_t now = MBN_CONNECTION_UNKNOWN;
        // The event carries no state of its own, so it is asked for here. If that fails, nothing
        // is put and the waiter goes on waiting.
        if (connection->GetConnectionState(&now) == MBN_OK)
            state.Put(now);
        connection->Release();
        return MBN_OK;
    }
    Mailbox<MbnResult> connectStarted, disconnectStarted;
    Mailbox<uint32_t> state;
};

/// Asks until the service can answer: it may still be looking for the module.
std::optional<PinInformation> AwaitPinState(IMbnPinManager& pins, PinManagerEvents& events) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // The deadline is checked between attempts only, so an attempt that starts just before it can
    // still wait its full time for an answer.
    while (std::chrono::steady_clock::now() < deadline) {
        uint32_t requestId = 0;
        // A request that is refused at once and an answer that reports an error are treated alike:
        // pause, then ask again.
        if (pins.GetPinState(&requestId) == MBN_OK) {
            const auto answer = events.state.Wait();
            if (answer && answer->first == MBN_OK)
                return answer->second;
        }
        std::this_thread::sleep_for(500ms);
    }
    return std::nullopt;
}

bool Unlock(IMbnPinManager& pins, PinManagerEvents& pinStates, PinEvents& pinEvents, const char* code) {
    std::printf("Unlocking the SIM\n");
    const auto state = AwaitPinState(pins, pinStates);
    if (!state) {
        std::printf("  The service did not tell the SIM's state.\n");
        return false;
    }
    // Tested before the code is looked at, so an unlocked SIM passes without an argument.
    if (state->pinState == MBN_PIN_NOT_NEEDED) {
        std::printf("  The SIM asks for no PIN.\n");
        return true;
    }
    // Whatever is not a plain request for PIN1 ends here, before any attempt at entering a code is
    // spent.
    if (state->pinState != MBN_PIN_NEEDED || state->pinType != MBN_LOCK_PIN1) {
        std::printf("  The SIM asks for a code of type %u, which this program does not enter.\n",
                    state->pinType);
        return false;
    }
    if (!code) {
        std::printf("  The SIM asks for its PIN; give it as the argument.\n");
        return false;
    }

    IMbnPin* pin = nullptr;
    if (!Check("GetPin", pins.GetPin(MBN_LOCK_PIN1, &pin)))
        return false;
    uint32_t requestId = 0;
    const auto text = Widen(code);
    // The code is sent once and never repeated, because each wrong PIN uses up one of the SIM's
    // few attempts. `text` lives on until the result is in.
    MbnResult result = pin->Enter(text.c_str(), &requestId);
    if (result == MBN_OK)
        result = pinEvents.entered.Wait().value_or(E_MBN_TIMEOUT);
    // Released before the result is checked, so that both ways out below have given it back.
    pin->Release();
    if (!Check("Entering the PIN", result))
        return false;
    // The count is from the state read before the code was entered, hence "were".
    std::printf("  PIN accepted (%u attempts were left).\n", state->attemptsRemaining);
    return true;
}

bool ShowNetwork() {
    std::printf("Waiting for the network\n");
    IMbnRegistration* registration = IMbnRegistrationGetNew();
    IMbnSignal* signal = IMbnSignalGetNew();
    bool registered = false;
    // Registration is polled, with the pause as the loop's last part, so the state is asked for at
    // once and then about four times a second. Home and roaming both count.
    for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
         !registered && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(250ms)) {
        uint32_t state = MBN_REGISTRATION_UNKNOWN;
        registered = registration->GetRegisterState(&state) == MBN_OK &&
                     (state == MBN_REGISTRATION_HOME || state == MBN_REGISTRATION_ROAMING);
    }

    MbnString name = nullptr;
    uint32_t strength = 0;
    // Each question is asked only if the one before it worked, so `shown` is true only when both
    // name and strength are there.
    const bool shown = registered && Check("GetProviderName", registration->GetProviderName(&name)) &&
                       Check("GetSignalStrength", signal->GetSignalStrength(&strength));
    if (!registered)
        std::printf("  The modem did not register.\n");
    if (shown) {
        std::printf("  Operator: %s\n", Take(name).c_str());
        std::printf("  Signal:   %u of 5\n", strength);
    }
    signal->Release();
    registration->Release();
    return shown;
}

bool GoOnlineAndBack(ConnectionEvents& events) {
    std::printf("Connecting\n");
    IMbnConnectionEx_1* connection = IMbnConnectionGetNewEx_1();
    uint32_t requestId = 0;
    MbnResult result = connection->Connect(&requestId);
    if (result == MBN_OK)
        result = events.connectStarted.Wait().value_or(E_MBN_TIMEOUT);
    // The completion is awaited first, then a final state. "Disconnected" is accepted as well, so
    // that a failed attempt ends the wait early instead of after 60 seconds. A timeout gives an
    // empty optional, which compares unequal to the connected state, so `up` is false then too.
    const bool up = Check("Connect", result) && events.state.Wait([](uint32_t state) {
        return state == MBN_CONNECTION_CONNECTED || state == MBN_CONNECTION_DISCONNECTED;
    }) == MBN_CONNECTION_CONNECTED;

    MbnString text = nullptr;
    // `text` is taken, and so freed, only when this call has filled it.
    const bool known = up && Check("GetIpAddress", connection->GetIpAddress(&text));
    const std::string address = known ? Take(text) : "";
    // The service says "connected" also when the module is up but the PC's adapter never showed the module's
    // address: it then gives 0.0.0.0 and takes the connection down again. Nothing goes through such a one.
    const bool online = known && !address.empty() && address != "0.0.0.0";
    if (online)
        std::printf("  Connected, with the address %s\n", address.c_str());
    else if (known)
        std::printf(
            "  The module connected, but the service did not find its address on the PC's network "
            "adapter (it reports \"%s\") and ends the connection. Does the setting NdisDeviceList name "
            "that adapter?\n",
            address.c_str());
    else if (!up)
        std::printf("  The connection did not come up.\n");

    std::printf("Disconnecting\n");
    // Asked for whatever happened above, so that a connection that came up late or without a
    // usable address is not left standing. After a failed start the function returns false in any
    // case, since `online` is already false.
    result = connection->Disconnect(&requestId);
    if (result == MBN_OK)
        result = events.disconnectStarted.Wait().value_or(E_MBN_TIMEOUT);
    const bool down = Check("Disconnect", result) &&
                      events.state.Wait([](uint32_t state) { return state == MBN_CONNECTION_DISCONNECTED; });
    std::printf(down ? "  Disconnected.\n" : "  The connection did not go down.\n");
    connection->Release();
    return online && down;
}

}  // namespace

int main(int argc, char** argv) {
    const char* pin = argc > 1 ? argv[1] : nullptr;
    int major = 0, minor = 0, third = 0, fourth = 0;
    // Checked before anything is subscribed or created, so this early return has nothing to undo.
    if (!Check("GetApiVersion", GetApiVersion(&major, &minor, &third, &fourth)))
        return 1;
    std::printf("Client library %d.%d.%d.%d\n", major, minor, third, fourth);

    // Asynchronous methods need a subscriber for their results before they are called.
    IMbnEventManager* eventManager = IMbnEventManagerGetInstance();
    // These objects are static, so they do not depend on the stack of main while the library's
    // threads call them.
    static PinManagerEvents pinStates;
    static PinEvents pinEvents;
    static ConnectionEvents connectionEvents;
    eventManager->Subscribe(MBN_EVENT_TYPE_PIN_MANAGER_EVENTS, &pinStates);
    eventManager->Subscribe(MBN_EVENT_TYPE_PIN_EVENTS, &pinEvents);
    eventManager->Subscribe(MBN_EVENT_TYPE_CONNECTION_EVENTS, &connectionEvents);

    IMbnPinManager* pins = IMbnPinManagerGetNew();
    // Each step relies on the one before: no registration without an unlocked SIM, and no
    // connection without a network. The first failure skips the rest, but the cleanup below still
    // runs.
    const bool ok = pins->IsValid() && Unlock(*pins, pinStates, pinEvents, pin) && ShowNetwork() &&
                    GoOnlineAndBack(connectionEvents);
    pins->Release();

    // Unsubscribe waits for callbacks that are still running, so the events objects are free afterwards.
    for (const auto type :
         {MBN_EVENT_TYPE_CONNECTION_EVENTS, MBN_EVENT_TYPE_PIN_EVENTS, MBN_EVENT_TYPE_PIN_MANAGER_EVENTS})
        eventManager->Unsubscribe(type);
    std::printf(ok ? "Every step worked.\n" : "A step failed.\n");
    return ok ? 0 : 1;
}
