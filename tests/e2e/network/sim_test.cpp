// The SIM: its passwords, its files, and swapping it.

#include "tests/e2e/network/network_test.h"

namespace trv::test {
namespace {

using testing::IsEmpty;

// The tests change the simulated card and check how the service unlocks it, reads its files and
// follows a swap. Password requests carry one of these types as a word, followed by the texts.
// Malformed ones must be refused before a command is sent, and no password may appear in the log.
// A swap goes through SwapSim, which changes the card while it is out and returns once the service
// has dealt with the new one.
enum PasswordType { kPin = 1, kPuk = 2, kNetwork = 4, kCorporate = 7, kEsl = 8 };

using Sim = NetworkTest;

TEST_F(Sim, ThreeWrongPinsNeedThePukAndNoPasswordIsLogged) {
    Card()->pin.enabled = true;
    Card()->puk.code = "90817263";
    Start();
    EXPECT_EQ(Ask(TRV_CMD_GET_SIMLOCK_STATE), Ok(Words(SIM_PIN)));
    // The answer carries the tries left for the PIN and the PUK. The first two failures say "wrong
    // password", and the third, with none left, says that the PUK is needed.
    for (const int left : {2, 1, 0})
        EXPECT_EQ(Ask(TRV_CMD_UNLOCK_SIM, Texts({"55443322"}, Words(kPin))),
                  Failed(CmeError(left ? 11 : 12), Words(left, 10)));
    client.WaitForEvent(TRV_EVENT_SIMLOCK, SIM_PUK);

    // A wrong PUK costs one of its ten tries. The right one below sets the second text as the new
    // PIN and restores both counters.
    EXPECT_EQ(Ask(TRV_CMD_UNLOCK_SIM, Texts({"55443322", "73915064"}, Words(kPuk))),
              Failed(CmeError(12), Words(0, 9)));
    EXPECT_EQ(Ask(TRV_CMD_UNLOCK_SIM, Texts({"90817263", "73915064"}, Words(kPuk))), Ok(Words(3, 10)));
    client.WaitForEvent(TRV_EVENT_NET_REGISTRATION, REG_HOME);
    // The identity is read once, not again after each attempt to unlock.
    EXPECT_EQ(modem.Count("+CIMI"), 1u);

    EXPECT_EQ(Ask(TRV_CMD_CHANGE_SIM_PASSWORD, Texts({"55443322", "64646464"})),
              Failed(CmeError(16), Words(2, 10)));
    EXPECT_EQ(Ask(TRV_CMD_CHANGE_SIM_PASSWORD, Texts({"73915064", "64646464"})), Ok(Words(3, 10)));
    // The lock is on at this point, so it is turned off first and then on again, and the query
    // must follow both times.
    for (const bool enable : {false, true}) {
        EXPECT_EQ(Ask(enable ? TRV_CMD_ENABLE_SIMLOCK_FACILITY : TRV_CMD_DISABLE_SIMLOCK_FACILITY,
                      Texts({"64646464"}, Words(kPin))),
                  Ok(Words(3, 10)));
        EXPECT_EQ(Ask(TRV_CMD_QUERY_SIMLOCK_FACILITY, Words(kPin)), Ok(Words(enable)));
    }
    // The wrong entries count as secrets too, since a mistyped PIN may be close to the real one.
    for (const char* secret : {"55443322", "73915064", "90817263", "64646464"})
        EXPECT_EQ(CountInLog(secret), 0u) << secret;
}

TEST_F(Sim, AMalformedPasswordNeverReachesTheModem) {
    Start();
    Bytes unterminated = Texts({"123456"}, Words(kPin));
    // Takes away the closing NUL. The digits are fine, but a text without its end must be refused.
    unterminated.pop_back();
    // Each payload has one flaw: too few or too many digits, a character that could break out of
    // the quoted argument, a PUK without a new PIN, or a type outside the known ones. The PUK
    // cases with a bad digit count or a stray return keep one of the two texts from passing on the
    // strength of the other.
    for (const Bytes& payload :
         {Texts({"123"}, Words(kPin)), Texts({"123456789"}, Words(kPin)), Texts({"1\";+Z"}, Words(kPin)),
          Texts({"1234567", "1234"}, Words(kPuk)), Texts({"12345678", "12\r4"}, Words(kPuk)),
          Texts({"12345678"}, Words(kPuk)), Texts({"12345678901234567"}, Words(kNetwork)),
          Texts({"1234"}, Words(0)), Texts({"12345678"}, Words(9)), unterminated}) {
        EXPECT_EQ(Ask(TRV_CMD_UNLOCK_SIM, payload), Failed(TRV_INTERNAL_ERROR, Words(0, 0)));
        EXPECT_EQ(Ask(TRV_CMD_ENABLE_SIMLOCK_FACILITY, payload), Failed(TRV_INTERNAL_ERROR));
    }
    for (const Bytes& payload : {Texts({"1234", "123"}), Texts({"12\"4", "1234"}), Texts({"1234", "12\n4"})})
        EXPECT_EQ(Ask(TRV_CMD_CHANGE_SIM_PASSWORD, payload), Failed(TRV_INTERNAL_ERROR));
    for (const Bytes& payload : {Words(kPuk), Words(kEsl), Words(kPin, 0)})
        EXPECT_EQ(Ask(TRV_CMD_QUERY_SIMLOCK_FACILITY, payload), Failed(TRV_INTERNAL_ERROR));
    EXPECT_THAT(modem.Commands(), IsEmpty());
}

TEST_F(Sim, NetworkLocksHaveCountersOfTheirOwn) {
    // Sixteen digits are accepted for this lock, while the seventeen in the test before are
    // refused.
    Card()->modemLocks["PC"] = {.code = "1234567890123456", .attempts = 258, .enabled = true};
    Start();
    EXPECT_EQ(Ask(TRV_CMD_GET_SIMLOCK_STATE), Ok(Words(SIM_PH_CORP_PIN)));
    EXPECT_EQ(Ask(TRV_CMD_UNLOCK_SIM, Texts({"00000000"}, Words(kCorporate))),
              Failed(CmeError(11), Words(2, 10)));
    EXPECT_EQ(Ask(TRV_CMD_GET_PIN_INFORMATION_EX), Ok(Words(3, 10, 3, 10, 10, 10, 10, 2, 260)));

    modem.FailNext("+CPIN=", "+CME ERROR: 100");
    // The lock asked for after the refusal is not the one being unlocked. The client gets the
    // timer error and an event for the network lock.
    modem.AnswerNext("+CPIN?", sim::Answer("+CPIN: PH-ESL PIN"));
    EXPECT_EQ(Ask(TRV_CMD_UNLOCK_SIM, Texts({"00000000"}, Words(kNetwork))),
              Failed(TRV_SIM_NETWORK_LOCK_TIMER, Words(5, 10)));
    client.WaitForEvent(TRV_EVENT_SIMLOCK, SIM_PH_NET_PIN);
    // The eight numbers are passed on in the order in which the modem gives them. The ninth word
    // does not come from this line.
    modem.AnswerNext("*EPIN?", sim::Answer("*EPIN: 1,2,3,4,5,6,7,8"));
    EXPECT_EQ(Ask(TRV_CMD_GET_PIN_INFORMATION_EX), Ok(Words(1, 2, 3, 4, 5, 6, 7, 8, 260)));

    EXPECT_EQ(Ask(TRV_CMD_UNLOCK_SIM, Texts({"1234567890123456"}, Words(kCorporate))), Ok(Words(3, 10)));
    client.WaitForEvent(TRV_EVENT_SIMLOCK, SIM_READY);
}

TEST_F(Sim, ErrorsOfOtherCommandsTellItsState) {
    Start();
    EXPECT_EQ(Ask(TRV_CMD_GET_PIN_INFORMATION), Ok(Words(3, 10)));
    modem.AnswerNext("*EPIN?", sim::Answer("*EPIN: 3,10"));
    EXPECT_EQ(Ask(TRV_CMD_GET_PIN_INFORMATION), Failed(TRV_AT_ERROR));
    // Two counters where more are expected make the answer useless, so the unlocking is given up
    // and reports zeros for both.
    modem.AnswerNext("*EPIN?", sim::Answer("*EPIN: 3,10"));
    EXPECT_EQ(Ask(TRV_CMD_UNLOCK_SIM, Texts({"1234"}, Words(kPin))), Failed(TRV_INTERNAL_ERROR, Words(0, 0)));
    EXPECT_EQ(CountInLog("No PIN data aviable"), 1u);

    modem.FailNext("+CLCK", "+CME ERROR: 13");
    // The counters cannot be read either, but the client must get the error of the command it
    // asked for.
    modem.FailNext("*EPIN?");
    EXPECT_EQ(Ask(TRV_CMD_ENABLE_SIMLOCK_FACILITY, Texts({"1234"}, Words(kPin))), Failed(CmeError(13)));
    client.WaitForEvent(TRV_EVENT_SIMLOCK, SIM_FAILURE);
    // A reset has nothing to do with the card, yet its error tells that there is none, and the
    // event must follow from that.
    modem.FailNext("*E2RESET", "+CME ERROR: 10");
    EXPECT_EQ(Ask(TRV_CMD_RESET_MODULE), Failed(CmeError(10)));
    client.WaitForEvent(TRV_EVENT_SIMLOCK, SIM_NOT_INSERTED);
    // The client that asked hears the result first. The broadcast comes after it.
    EXPECT_TRUE(
        AnsweredBefore(">> Broadcast: TRV_EVENT_SIMLOCK (1)", TRV_CMD_RESET_MODULE, "SEND: AT*E2RESET"));
}

TEST_F(Sim, ASwapGivesItsEventsAndLeavesNothingOfTheOldCard) {
    // The first byte is the display condition, then come the letters of "Old" and FF as filler.
    Card()->files[sim::SimCard::Spn] = "004F6C64FF";
    Card()->serviceProfile = 0x7F;
    Start();
    const auto identities = [this] {
        std::string all;
        for (const uint32_t id : {TRV_CMD_GET_IMSI, TRV_CMD_GET_ICCID, TRV_CMD_GET_OWN_NUMBER,
                                  TRV_CMD_SMS_GET_SERVICE_CENTER, TRV_CMD_GET_OPERATOR_DISPLAY_STRING})
            all += client.Request(id).Text() + ";";
        return all;
    };
    EXPECT_EQ(identities(), "001010123456789;8900101234567890123;+15550100;+15550199;Old;");
    EXPECT_EQ(Ask(TRV_CMD_GET_MANUAL_SELECTION_MODE_ALLOWED), Ok(Words(0)));
    modem.Report("+PACSP1");
    client.WaitForEvent(TRV_EVENT_ALLOW_MANUAL_SELECTION_MODE, 1);

    pc.Set("AutoConnect", 1);
    Card()->Remove();
    client.WaitForEvent(TRV_EVENT_SIM_HOTSWAP_STATE, 0);
    client.WaitForEvent(TRV_EVENT_SIMLOCK, SIM_NOT_INSERTED);
    // With the card out, zeros are given and not the number of the card that was there.
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMSI).Text(), "000000000000");
    EXPECT_EQ(Setting("AutoConnect"), 0);

    // Everything the old card had is replaced or taken away, so any leftover would show up in the
    // identities below.
    SwapSim([](sim::SimCard& card) {
        card.imsi = "001020000000001";
        card.ownNumber = "+15550200";
        card.serviceCenter = "+15550299";
        card.serviceProfile.reset();
        card.files.erase(sim::SimCard::Spn);
        // Digits are stored in swapped pairs: 98 76 54 32 F1 reads as 89 67 45 23 1F, and the F is
        // filler, which leaves 896745231.
        card.files[sim::SimCard::Iccid] = "98765432F1";
    });
    client.WaitForEvent(TRV_EVENT_SIM_HOTSWAP_STATE, 1);
    client.WaitForEvent(TRV_EVENT_SIMLOCK, SIM_READY);
    EXPECT_EQ(identities(), "001020000000001;896745231;+15550200;+15550299;Other Network;");
    EXPECT_EQ(Ask(TRV_CMD_GET_MNC_LENGTH), Ok(Words(2)));
    modem.Report("+PACSP0");
    Drain();
    EXPECT_EQ(Ask(TRV_CMD_GET_MANUAL_SELECTION_MODE_ALLOWED), Ok(Words(1)));
}

TEST_F(Sim, ItsProviderNameIsShownAsItsDisplayConditionSays) {
    struct Case {
        const char *spn, *spdi;
        bool roaming;
        const char* name;
        const char* shown;
        const char16_t* shownWide;
    };
    // The last three bytes, 00F120, are network 00102 with its digits swapped, the one used for
    // roaming below. The three FF bytes before it are an unused entry.
    constexpr char kListed[] = "A3088006FFFFFF00F120";
    Start();
    // The first byte decides. At home, 01 adds the network's name to the provider's and 00 does
    // not. When roaming, 02 hides the provider's name unless the network is listed or has no name.
    // The 80 after the condition marks UCS-2 text, which only the wide answer can show. The last
    // name fills its sixteen bytes, so it has no FF to end it.
    for (const Case& c : {
             Case{"00414243FF", "", false, "Net", "ABC", u"ABC"},
             {"01414243FF", "", false, "Net", "ABC\nNet", u"ABC\nNet"},
             {"00414243FF", "", true, "Net", "Net\nABC", u"Net\nABC"},
             {"02414243FF", "", true, "Net", "Net", u"Net"},
             {"02414243FF", kListed, true, "Net", "ABC", u"ABC"},
             {"02414243FF", "", true, "", "ABC", u"ABC"},
             {"00FFFFFFFF", "", false, "Net", "Net", u"Net"},
             {"008004100411FF", "", false, "Net", "Net", u"АБ"},
             {"025649564FFF", "", true, "Net", "VIVO\nNet", u"VIVO\nNet"},
             {"005649564FFF", "", true, "00102", "VIVO", u"VIVO"},
             {"0030313233343536373839414243444546", "", false, "Net", "0123456789ABCDEF", u"0123456789ABCDEF"},
         }) {
        SCOPED_TRACE(c.spn);
        // The card belongs to 00101, so the id alone decides whether this counts as roaming.
        Network()->operators = {{c.name, "", c.roaming ? "00102" : "00101"}};
        SwapSim([&c](sim::SimCard& card) {
            card.files[sim::SimCard::Spn] = c.spn;
            card.files[sim::SimCard::Spdi] = c.spdi;
        });
        EXPECT_EQ(client.Request(TRV_CMD_GET_OPERATOR_DISPLAY_STRING).Text(), c.shown);
        EXPECT_EQ(Ask(TRV_CMD_GET_OPERATOR_DISPLAY_STRING_W), Ok(PayloadWriter{}.Text16(c.shownWide).Take()));
    }
}

TEST_F(Sim, TheSlowOneHasItsNetworkNamedFromTheList) {
    Card()->files[sim::SimCard::Iccid] = "981610214365870921F3";
    Start();
    // The last contains the id of the first.
    for (const auto& [id, name] :
         {std::pair{"20801", "Orange F"}, {"50502", "YES OPTUS"}, {"920801", "Telstra Mobile"}}) {
        Network()->operators = {{"Slow", "Slow", id}};
        modem.Report("+CIEV: 5,1");
        Drain();
        EXPECT_EQ(client.Request(TRV_CMD_GET_OPERATOR_DISPLAY_STRING).Text(), name);
    }
    // The modem is not asked for the long or short name at all, so "Slow" can never be shown and
    // the names must come from the list.
    EXPECT_EQ(modem.Count("+COPS=3,0") + modem.Count("+COPS=3,1"), 0u);
    EXPECT_THAT(Log(), testing::HasSubstr("Found matching plmn 50502 & 50502F"));
}

}  // namespace
}  // namespace trv::test
