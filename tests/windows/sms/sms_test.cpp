#include "sim/sms.h"
#include "platform/text.h"
#include "sim/sim_card.h"
#include "tests/rig/wine_test.h"

namespace trv::test {
namespace {

using WindowsSms = WineTest;

/// The sender and the text, in UTF-8, of a new-message event.
std::pair<std::string, std::string> MessageOf(const Received& event) {
    PayloadReader in{event.payload};
    in.Raw(28);
    std::string sender = in.Text();
    const std::u16string text = in.Text16();
    EXPECT_TRUE(in.Done());
    return {std::move(sender), ToUtf8(text)};
}

// The text of an 8-bit message is taken through the PC's code page here, and each long message has a thread
// that waits for its missing parts. The service sends no 8-bit data, so the network's message is made by hand.
TEST_F(WindowsSms, SendsAndReceivesLongMessagesOfEveryCoding) {
    StartWithModem();
    ASSERT_EQ(client.Request(TRV_CMD_SMS_SET_INDICATIONS, Words(2)).ErrorCode, TRV_NO_ERRORS);
    const std::string own = modem.Get<sim::SimCard>()->ownNumber;
    for (const std::u16string_view piece : {u"plain {text} ", u"á la carte € ", u"Dağ başı ", u"Привет 😀 "}) {
        std::u16string text;
        while (text.size() < 300)
            text += piece;
        const Bytes request = PayloadWriter{}.Text(own).Text16(text).Take();
        EXPECT_EQ(client.Request(TRV_CMD_SMS_SEND_TEXT, request).ErrorCode, TRV_NO_ERRORS) << ToUtf8(piece);
        EXPECT_EQ(MessageOf(client.WaitForEvent(TRV_EVENT_NEW_SMS_PDU)), std::pair(own, ToUtf8(text)))
            << ToUtf8(piece);
    }
    EXPECT_GE(modem.Get<sim::Sms>()->sent.size(), 12u);

    modem.Get<sim::Sms>()->Receive("0004049121430004123040506070000CE1206C612063617274652080");
    EXPECT_EQ(MessageOf(client.WaitForEvent(TRV_EVENT_NEW_SMS_PDU)),
              std::pair(std::string{"+1234"}, ToUtf8(u"á la carte €")));
}

}  // namespace
}  // namespace trv::test
