// Sends a short message to the SIM's own number, reads it when the network has brought it back, and deletes it.
// The program builds the SMS-SUBMIT of 3GPP TS 23.040 itself, in the GSM 7-bit default alphabet, and decodes
// the SMS-DELIVER that comes. It needs only the public headers and the client library, and a SIM that is
// unlocked.
//
//     send-message [TEXT]
//
// TEXT holds letters, digits, blanks and . , ! ? only, as those have the same codes in ASCII and in the GSM
// alphabet. The exit code is 0 only when every step has worked.

#ifdef _WIN32
#include <windows.h>
#endif

#include <trelvane/api.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace trelvane;
using namespace std::chrono_literals;

namespace {

constexpr auto kPatience = 60s;
constexpr size_t kMaxSeptets = 160;

bool Check(const char* what, MbnResult result) {
    if (result == MBN_OK)
        return true;
    std::printf("  %s failed: 0x%08X\n", what, static_cast<unsigned>(result));
    return false;
}

/// The string's characters, which must all be ASCII here; it is freed.
std::string TakeAscii(MbnString text) {
    std::string out;
    for (const MbnChar* unit = text; unit && *unit; ++unit)
        out += *unit < 0x80 ? static_cast<char>(*unit) : '?';
    MbnFreeString(text);
    return out;
}

std::basic_string<MbnChar> Widen(const std::string& text) {
    return {text.begin(), text.end()};
}

bool IsPlain(const std::string& text) {
    for (const char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr(" .,!?", c))
            return false;
    }
    return !text.empty() && text.size() <= kMaxSeptets;
}

/// A value that a callback hands to the main thread.
template <class T>
class Mailbox {
public:
    void Put(T value) {
        const std::lock_guard lock{m_mutex};
        m_value = std::move(value);
        m_changed.notify_all();
    }
    std::optional<T> Wait() {
        std::unique_lock lock{m_mutex};
        m_changed.wait_for(lock, kPatience, [&] { return m_value.has_value(); });
        std::optional<T> value = std::move(m_value);
        m_value.reset();
        return value;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<T> m_value;
};

// ---- PDUs

std::string Hex(unsigned octet) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", octet & 0xFF);
    return text;
}

/// A number with its '+' as TP-DA: digit count, type of number and the digits in swapped pairs.
std::string AddressField(const std::string& number) {
    const bool international = !number.empty() && number[0] == '+';
    const std::string digits = number.substr(international ? 1 : 0);
    std::string field = Hex(static_cast<unsigned>(digits.size())) + (international ? "91" : "81");
    for (size_t i = 0; i < digits.size(); i += 2)
        field += {i + 1 < digits.size() ? digits[i + 1] : 'F', digits[i]};
    return field;
}

/// The septets one after the other, least significant bit first.
std::string PackSeptets(const std::string& text) {
    std::vector<unsigned> octets((text.size() * 7 + 7) / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t bit = i * 7;
        const unsigned septet = static_cast<unsigned char>(text[i]) & 0x7F;
        octets[bit / 8] |= septet << bit % 8 & 0xFF;
        if (bit % 8 > 1)
            octets[bit / 8 + 1] |= septet >> (8 - bit % 8);
    }
    std::string hex;
    for (const unsigned octet : octets)
        hex += Hex(octet);
    return hex;
}

struct Submit {
    std::string pdu;      ///< From the service-centre address on: none here, so the module's is taken.
    uint32_t length = 0;  ///< In octets, without the service-centre address.
};

Submit BuildSubmit(const std::string& number, const std::string& text) {
    // SMS-SUBMIT without a validity period, message reference 0 (the module sets its own), protocol 0 and the
    // default alphabet.
    const std::string tpdu =
        "0100" + AddressField(number) + "0000" + Hex(static_cast<unsigned>(text.size())) + PackSeptets(text);
    return {"00" + tpdu, static_cast<uint32_t>(tpdu.size() / 2)};
}

/// Reads octets of hexadecimal text; after a short or bad one, Ok() is false.
class OctetReader {
public:
    explicit OctetReader(std::string text) : m_text(std::move(text)) {}
    unsigned Octet() {
        if (m_at + 2 > m_text.size() || !std::isxdigit(static_cast<unsigned char>(m_text[m_at])) ||
            !std::isxdigit(static_cast<unsigned char>(m_text[m_at + 1]))) {
            m_ok = false;
            return 0;
        }
        const unsigned octet = static_cast<unsigned>(std::stoul(m_text.substr(m_at, 2), nullptr, 16));
        m_at += 2;
        return octet;
    }
    bool Ok() const { return m_ok; }

private:
    std::string m_text;
    size_t m_at = 0;
    bool m_ok = true;
};

struct Delivered {
    std::string sender;
    std::string text;
};

/// An SMS-DELIVER from a number, in the default alphabet and without a header; nothing for any other.
std::optional<Delivered> ParseDeliver(const std::string& pdu) {
    OctetReader in{pdu};
    for (unsigned skip = in.Octet(); skip > 0; --skip)  // The service centre.
        in.Octet();
    const unsigned firstOctet = in.Octet();
    const unsigned digits = in.Octet();
    const unsigned type = in.Octet();
    Delivered message;
    if ((type & 0x70) == 0x10)
        message.sender = "+";
    for (unsigned i = 0; i < (digits + 1) / 2; ++i) {
        const unsigned octet = in.Octet();
        message.sender += static_cast<char>('0' + (octet & 0x0F));
        if (2 * i + 1 < digits)
            message.sender += static_cast<char>('0' + (octet >> 4));
    }
    in.Octet();  // TP-PID
    const unsigned coding = in.Octet();
    for (int i = 0; i < 7; ++i)  // The service centre's time stamp.
        in.Octet();
    const unsigned septets = in.Octet();
    std::vector<unsigned> octets((septets * 7 + 7) / 8);
    for (unsigned& octet : octets)
        octet = in.Octet();
    if (!in.Ok() || (firstOctet & 0x43) != 0 || (coding & 0xEC) != 0 || septets > kMaxSeptets)
        return std::nullopt;
    for (unsigned i = 0; i < septets; ++i) {
        const size_t bit = i * 7;
        const unsigned window = octets[bit / 8] | (bit % 8 > 1 ? octets[bit / 8 + 1] << 8 : 0);
        const char septet = static_cast<char>(window >> bit % 8 & 0x7F);
        message.text +=
            std::isalnum(static_cast<unsigned char>(septet)) || std::strchr(" .,!?", septet) ? septet : '?';
    }
    return message;
}

// ---- The callbacks, which run on the library's threads

struct SmsEvents final : IMbnSmsEvents {
    MbnResult OnSmsSendComplete(IMbnSms*, uint32_t, MbnResult result) override {
        sent.Put(result);
        return MBN_OK;
    }
    MbnResult OnSmsStateChange(IMbnSms* sms) override {
        sms->Release();
        changed.Put(true);
        return MBN_OK;
    }
    MbnResult OnSmsReadComplete(IMbnSms*, IMbnSmsReadMsgPdu*** array, uint32_t count, int16_t, uint32_t,
                                MbnResult result) override {
        // First the room for the messages is asked for, then it is filled.
        if (result == MBN_OK && !*array) {
            m_room.assign(count, nullptr);
            *array = m_room.data();
            return MBN_OK;
        }
        std::vector<std::string> pdus;
        for (IMbnSmsReadMsgPdu* message : result == MBN_OK ? m_room : std::vector<IMbnSmsReadMsgPdu*>{}) {
            MbnString text = nullptr;
            if (message && message->GetText(&text) == MBN_OK)
                pdus.push_back(TakeAscii(text));
            if (message)
                message->Release();
        }
        m_room.clear();
        read.Put({result, pdus});
        return MBN_OK;
    }
    MbnResult OnSmsDeleteComplete(IMbnSms*, uint32_t, MbnResult result) override {
        deleted.Put(result);
        return MBN_OK;
    }

    Mailbox<MbnResult> sent, deleted;
    Mailbox<bool> changed;
    Mailbox<std::pair<MbnResult, std::vector<std::string>>> read;

private:
    std::vector<IMbnSmsReadMsgPdu*> m_room;
};

std::optional<std::string> OwnNumber() {
    IMbnSubscriberInformation* information = nullptr;
    MbnString number = nullptr;
    if (!Check("GetSubscriberInformation",
               IMbnInterfaceGetInstance()->GetSubscriberInformation(&information)) ||
        !Check("GetOwnNumber", information->GetOwnNumber(&number)))
        return std::nullopt;
    return TakeAscii(number);
}

bool Send(IMbnSms& sms, SmsEvents& events, const std::string& number, const std::string& text) {
    std::printf("Sending \"%s\" to %s\n", text.c_str(), number.c_str());
    const Submit submit = BuildSubmit(number, text);
    std::printf("  PDU: %s\n", submit.pdu.c_str());
    uint32_t requestId = 0;
    MbnResult result = sms.SmsSendPdu(Widen(submit.pdu).c_str(), submit.length, &requestId);
    if (result == MBN_OK)
        result = events.sent.Wait().value_or(E_MBN_TIMEOUT);
    return Check("Sending", result);
}

/// Reads the newest unread message, and deletes it.
bool Receive(IMbnSms& sms, SmsEvents& events, const std::string& text) {
    std::printf("Waiting for it to come back\n");
    if (!events.changed.Wait()) {
        std::printf("  No message came.\n");
        return false;
    }
    SmsStatusInfo status{};
    if (!Check("GetSmsStatus", sms.GetSmsStatus(&status)))
        return false;
    if (!(status.flags & MBN_SMS_NEW_MESSAGE)) {
        std::printf("  The service knows of no new message.\n");
        return false;
    }

    uint32_t requestId = 0;
    const SmsSelection selection{MBN_SMS_BY_INDEX, status.messageIndex};
    MbnResult result = sms.SmsRead(selection, &requestId);
    const auto read = result == MBN_OK ? events.read.Wait() : std::nullopt;
    result = result != MBN_OK ? result : read ? read->first : E_MBN_TIMEOUT;
    if (!Check("Reading", result))
        return false;
    const std::optional<Delivered> message =
        read->second.size() == 1 ? ParseDeliver(read->second[0]) : std::nullopt;
    if (!message) {
        std::printf("  The message is not one that this program can read.\n");
        return false;
    }
    std::printf("  From %s: \"%s\"\n", message->sender.c_str(), message->text.c_str());

    result = sms.SmsDelete(&selection, &requestId);
    if (result == MBN_OK)
        result = events.deleted.Wait().value_or(E_MBN_TIMEOUT);
    if (Check("Deleting", result))
        std::printf("  Deleted from the storage.\n");
    return result == MBN_OK && message->text == text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string text = argc > 1 ? argv[1] : "Hello from the notebook!";
    if (!IsPlain(text)) {
        std::printf("The text may hold only letters, digits, blanks and . , ! ? and up to %zu of them.\n",
                    kMaxSeptets);
        return 2;
    }

    IMbnEventManager* eventManager = IMbnEventManagerGetInstance();
    static SmsEvents events;
    eventManager->Subscribe(MBN_EVENT_TYPE_SMS_EVENTS, &events);
    IMbnSms* sms = IMbnSmsGetNew();
    const uint32_t on = 1;

    std::printf("Asking for the SIM's own number\n");
    const std::optional<std::string> number = OwnNumber();
    if (number)
        std::printf("  %s\n", number->c_str());
    const bool ok = number && sms->IsValid() && Check("SetSmsIndications", sms->SetSmsIndications(&on)) &&
                    Send(*sms, events, *number, text) && Receive(*sms, events, text);
    sms->Release();

    // Unsubscribe waits for callbacks that are still running, so the events object is free afterwards.
    eventManager->Unsubscribe(MBN_EVENT_TYPE_SMS_EVENTS);
    std::printf(ok ? "The message went out and came back.\n" : "A step failed.\n");
    return ok ? 0 : 1;
}
