#include <gmock/gmock.h>

#include <filesystem>
#include <stdexcept>

#include "Service/core/data_cache.h"
#include "Service/core/module_state.h"
#include "Service/link/at_generic.h"
#include "Service/link/at_handler.h"
#include "Service/link/at_manage.h"
#include "Service/link/at_network.h"
#include "Service/link/at_sim.h"
#include "Service/link/at_sms_text.h"
#include "Service/link/at_text.h"
#include "Service/link/transport.h"
#include "tests/support/test_pc.h"

namespace trv {
namespace {

using namespace std::string_view_literals;
using testing::ElementsAre;

TEST(Patterns, AStarTakesTheShortestRunAndNeverBacktracks) {
    for (const auto& [pattern, text, matches] : {std::tuple{u"*", u"anything", true},
                                                 {u"abc*", u"abc", true},
                                                 {u"a*d", u"abcd", true},
                                                 {u"*b", u"abab", false},
                                                 {u"a*d", u"abc", false},
                                                 {u"abc", u"ABC", false}})
        EXPECT_EQ(TP_MatchPattern(pattern, text), matches);
}

TEST(AtFields, NumbersMoveTheCursorByTheRules) {
    struct Case {
        std::string_view line;
        std::optional<int32_t> value;
        std::string_view rest;
    };
    for (auto [line, value, rest] : {Case{" , -12,3", -12, ",3"},
                                     {",,5", {}, ",5"},
                                     {", abc", {}, "abc"},
                                     {" ", {}, " "},
                                     {"99999999999999999999x", INT32_MAX, "x"}}) {
        EXPECT_EQ(AtParseInt(line), value) << rest;
        EXPECT_EQ(line, rest);
    }
}

TEST(AtFields, TextsMustBeWholeAndFit) {
    std::string_view line = R"( ,"a,b", c,"open)";
    EXPECT_EQ(AtParseQuotedString(line, 3), std::nullopt);
    EXPECT_EQ(AtParseQuotedString(line, 4), "a,b");
    EXPECT_EQ(AtParseField(line), " c");
    EXPECT_EQ(AtParseQuotedString(line), std::nullopt);
    EXPECT_EQ(Ucs2HexToWide(WideToUcs2Hex(u"A€") + "0"), u"A€");
    EXPECT_FALSE(IsSafeAtText("a\"") || IsSafeAtText("a\r") || IsSafeAtText("\x1A"));
    EXPECT_TRUE(IsSafeAtText("a;b,\xE9"));
}

TEST(AtText, TheTraceEndsAtTheFirstCarrierOfASecretInAnyCase) {
    for (const auto& [text, trace] : {std::pair{"AT+CIND?"sv, "AT+CIND?"sv},
                                      {"+CIND: 5,3", "+CIND: 5,3"},
                                      {"CPIN=1", "CPIN=1"},
                                      {"AT+CPIN=", "AT+CPIN="},
                                      {"AT+CPWD=\"SC\",\"1\",\"2\"", "AT+CPWD="},
                                      {"at+cgmi;+cpin=\"1234\"", "at+cgmi;+cpin="},
                                      {"AT+CFUN=1;*e2prova=1,\"pw\"", "AT+CFUN=1;*e2prova="},
                                      {"AT+CLCK=\"SC\",1,\"0000\";+CPIN=\"1\"", "AT+CLCK="},
                                      {"*E2NAPPROV: 1,\"user\",\"pw\"", "*E2NAPPROV:"},
                                      {"AT*EIAAUW=1,1,\"user\",\"pw\"", "AT*EIAAUW="},
                                      {"AT+CPIN =\"1234\"", "AT+CPIN ="},
                                      {"AT + CPIN=\"1234\"", "AT + CPIN="},
                                      {"AT+C PIN  =\"1234\"", "AT+C PIN  ="},
                                      {"AT +CPIN? ", "AT +CPIN? "}})
        EXPECT_EQ(AtTraceForm(text), trace) << text;
}

// No port is open, so nothing is written; the answers are fed in by hand.
struct AtHandler : testing::Test, UnsolicitedParser {
    bool IsReport(std::string_view line) const override {
        return line.starts_with("+CMT: ") || line.starts_with("+CREG: ");
    }
    bool AnnouncedNextLine() const override { return !reports.empty() && reports.back().starts_with("+CMT: "); }
    bool ParseForUnsolicitedAt(std::string_view line, bool) override {
        if (line == "crash")
            throw std::runtime_error("unsolicited parser fault");
        return reports.emplace_back(line), true;
    }

    /// Byte by byte, after the command's echo.
    void Exchange(CAtCmd& command, std::string_view answer) {
        handler.SendAtCommand(command);
        for (const char c : command.m_command + std::string{answer})
            handler.ParseAtData({&c, 1});
    }

    os::Event event;
    Catalog catalog;
    CCmdHandler queue{event, catalog};
    CDataCache cache;
    CModuleState state{queue, cache};
    std::vector<std::string> reports;
    CAtHandler handler{state, *this, [] {}};
};

TEST_F(AtHandler, ReportsInMidAnswerAreNotLostAndDoNotEndTheCommand) {
    CAtCmdString imei{"AT+CGSN\r\n"};
    Exchange(imei,
             "+CMT: ,3\r\nABCD\r\n12\0"
             "34\r\n+CREG: 1\r\nOK\r\n"sv);
    EXPECT_EQ(imei.m_answer, "1234");

    CAtCmd plain{"AT+CREG=2\r\n"};
    Exchange(plain, "stray\r\n+CREG: 5\r\n+CME ERROR: 10\r\n");
    EXPECT_EQ(plain.m_nAtErrorCode, 0xF00Au);

    CAtCmdString asked{"at+creg?\r\n"};
    Exchange(asked, "+CREG: 2,1\r\nOK\r\n");
    EXPECT_EQ(asked.m_answer, "+CREG: 2,1");
    EXPECT_THAT(reports, ElementsAre("+CMT: ,3", "ABCD", "+CREG: 1", "+CREG: 5"));
}

TEST_F(AtHandler, AReportThatCameWithoutItsLineDoesNotTakeALaterAnswer) {
    for (const bool echoes : {true, false}) {
        echoes ? state.SetEchoEnabled() : state.SetEchoDisabled();
        handler.ParseAtData("\r\n+CMT: ,3\r\n");
        CAtCmdString imsi{"AT+CIMI\r\n"};
        handler.SendAtCommand(imsi);
        handler.ParseAtData(std::string{echoes ? "AT+CIMI\r\n" : ""} + "240011234567890\r\nOK\r\n");
        EXPECT_EQ(imsi.m_answer, "240011234567890") << echoes;
    }
    EXPECT_THAT(reports, ElementsAre("+CMT: ,3", "+CMT: ,3"));
}

TEST_F(AtHandler, GivesEachAnswerItsResult) {
    CAtCmdSendPDU prompted{"AT+CMGS=5\r", kAtPrompt};
    Exchange(prompted, "\r\n> ");
    EXPECT_TRUE(prompted.IsOk() && !handler.IsBusy());

    CAtCmdEcho refused{false};
    Exchange(refused, "ERROR\r\n");
    EXPECT_TRUE(state.IsEchoEnabled());

    // Only the switch to the transparent channel ends on a line that is no final result.
    CAtCmdTcOpen channel;
    Exchange(channel, "frames\r\n");
    EXPECT_TRUE(channel.IsOk() && !handler.IsBusy());
}

TEST_F(AtHandler, StaysUsableAfterEitherParserCrashes) {
    // The dumps go to the current folder.
    const test::TestPc pc;
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(pc.Folder());

    struct Crashing : CAtCmd {
        using CAtCmd::CAtCmd;
        AtParseResult Parse(std::string_view, ModuleModel&) override {
            throw std::runtime_error("parser fault");
        }
    };
    Crashing crashing{"AT+CGMI\r\n"};
    Exchange(crashing, "Velmark\r\n");
    EXPECT_FALSE(handler.IsBusy());
    handler.ParseAtData("crash\r\n");

    // Its echo is awaited again, and not taken for its answer.
    CAtCmdInt query{"AT+X?\r\n", "+X:"};
    Exchange(query, "+X: 7\r\nOK\r\n");
    EXPECT_TRUE(query.IsOk() && query.m_value == 7);

    std::filesystem::current_path(home);
    size_t dumps = 0;
    for (const auto& entry : std::filesystem::directory_iterator{pc.Folder()})
        dumps += entry.path().extension() == ".dmp";
    EXPECT_GE(dumps, 1u);
}

TEST_F(AtHandler, AnAnswerThatIsTakenAfterTheModulesLossIsNotHeldAgainstTheNextModule) {
    CAtCmdSysGetSimLock late;
    Exchange(late, "+CPIN: READY\r\nOK\r\n");
    ASSERT_EQ(state.GetCpinState(), SIM_READY);
    state.SetModulePresentState(MODULE_STATE_INITIALIZING);
    EXPECT_EQ(state.GetCpinState(), SIM_UNKNOWN);
}

// The query's answer says what the SIM is; another SIM command's error says only what it is sure of, and
// otherwise leaves the state that the query found.
TEST_F(AtHandler, ASimErrorTellsTheSimsState) {
    struct Case {
        ErrorCode error;
        SimLockState asAnswer, afterCommand;
    };
    for (const auto& [error, asAnswer, afterCommand] : {
             Case{CmeError(5), SIM_UNKNOWN, SIM_READY},
             {CmeError(10), SIM_NOT_INSERTED, SIM_NOT_INSERTED},
             {CmeError(11), SIM_UNKNOWN, SIM_READY},
             {CmeError(12), SIM_UNKNOWN, SIM_PUK},
             {CmeError(13), SIM_FAILURE, SIM_FAILURE},
             {CmeError(14), SIM_BUSY, SIM_READY},
             {CmeError(15), SIM_WRONG, SIM_READY},
             {CmeError(16), SIM_UNKNOWN, SIM_READY},
             {CmeError(17), SIM_UNKNOWN, SIM_READY},
             {CmeError(18), SIM_UNKNOWN, SIM_READY},
             {CmeError(100), SIM_UNKNOWN, SIM_READY},
             {CmsError(10), SIM_NOT_INSERTED, SIM_READY},
             {TRV_AT_ERROR, SIM_UNKNOWN, SIM_READY},
         }) {
        const auto number = std::to_string(ModuleErrorNumber(error));
        const std::string answer = error == TRV_AT_ERROR ? "ERROR"
                                   : IsModuleError(error) && error == CmeError(ModuleErrorNumber(error))
                                       ? "+CME ERROR: " + number
                                       : "+CMS ERROR: " + number;
        CAtCmdSysGetSimLock ready, failed;
        Exchange(ready, "+CPIN: READY\r\nOK\r\n");
        Exchange(failed, answer + "\r\n");
        EXPECT_EQ(state.GetCpinState(), asAnswer) << answer;

        Exchange(ready, "+CPIN: READY\r\nOK\r\n");
        state.UpdateCpinFromError(error);
        EXPECT_EQ(state.GetCpinState(), afterCommand) << answer;
    }
}

TEST_F(AtHandler, AnOverlongLocationAreaIsNotTakenForTheCell) {
    CAtCmdCGREG query;
    Exchange(query, "+CGREG: 2,1,\"ABCDE\",\"1234\"\r\nOK\r\n");
    EXPECT_EQ(state.GetLac(), "");
    EXPECT_EQ(state.GetCellId(), "1234");
}

TEST_F(AtHandler, TheModulesOwnMessageListAsksForAReadOfEachMessage) {
    std::vector<int32_t> reads;
    for (const char* answer :
         {"*ESMSSTORE: 1\r\n9\r\nERROR\r\n", "8\r\n*ESMSSTORE: 2\r\n4\r\n7\r\n5\r\nOK\r\n"}) {
        CAtCmdGetAllMsg list{[&](int32_t index) { reads.push_back(index); }};
        Exchange(list, answer);
    }
    EXPECT_THAT(reads, ElementsAre(4, 7));
}

TEST_F(AtHandler, AMessageOfTheModulesOwnModeHasEveryUnitThatItsLengthAnnounces) {
    for (const auto& [data, text] : {std::pair{"16,0048000000690021", u"H\0i!"sv},
                                     {"14,00480069002100", u"Hi!"sv},  // A part of a unit is dropped.
                                     {"12,0048006\r\n9002", u"Hi "sv},
                                     {"12,0048X069", u"Hi"sv}}) {  // No digit came for the last one.
        std::vector<CSmsMessage> list;
        CAtCmdGetMsg read{3, list};
        Exchange(read, std::string{"*ESMSREAD: 3\r\n\"+99\",11,12,1,2,5,1\r\n"} + data + "\r\nOK\r\n");
        ASSERT_EQ(list.size(), 1u) << data;
        EXPECT_EQ(list[0].text, text) << data;
        EXPECT_EQ(list[0].sender, "+99");
    }
}

TEST_F(AtHandler, AShortMessageStatusIsTakenButAShortConfigurationIsNot) {
    CAtCmdGetStorageStatusMsg status;
    Exchange(status, "*ESMSSTORE: 1,2,3\r\nOK\r\n");
    EXPECT_TRUE(status.IsOk());
    EXPECT_THAT(status.m_storeValues, ElementsAre(1, 2, 3, 0, 0, 0));

    CAtCmdGetConfig config;
    Exchange(config, "*ESMSPROPS: \"+46\",4,5\r\nOK\r\n");
    EXPECT_EQ(config.m_nAtErrorCode, TRV_AT_ERROR);
    EXPECT_EQ(config.m_configText, "+46");
    EXPECT_THAT(config.m_configValues, ElementsAre(4, 5, 0));
}

// The account's texts go into a connection profile, which holds names of 49 characters and APNs and
// credentials of 39; the flags are those of a profile.
TEST_F(AtHandler, AProvisionedAccountIsTakenAsLongAsAProfileHoldsIt) {
    const std::string name(49, 'n'), apn(39, 'a'), user(39, 'u'), password(39, 'p');
    CAtCmdReadProvisionedAccountInfo account{"7"};
    Exchange(account, "*E2NAPPROV: \"7\",\"" + name + "\",\"" + apn + "\",1,\"" + user + "\",\"" + password +
                          "\",\"10.0.0.1,10.0.0.2\",\"\"\r\nOK\r\n");
    EXPECT_TRUE(account.IsOk());
    EXPECT_EQ(account.m_name, name);
    EXPECT_EQ(account.m_apn, apn);
    EXPECT_EQ(account.m_username, user);
    EXPECT_EQ(account.m_password, password);
    EXPECT_EQ(account.m_authProtocols, "00010");
    EXPECT_EQ(account.m_dns1 + " " + account.m_dns2, "10.0.0.1 10.0.0.2");

    for (const auto& [fields, flags] : {std::pair{"\"7\",\"n\",\"a\",2,\"u\",\"p\",\"\",\"\"", "00100"},
                                        {"\"7\",\"n\",\"a\",0,\"u\",\"p\",\"\",\"\"", ""}}) {
        CAtCmdReadProvisionedAccountInfo other{"7"};
        Exchange(other, "*E2NAPPROV: " + std::string{fields} + "\r\nOK\r\n");
        EXPECT_TRUE(other.IsOk()) << fields;
        EXPECT_EQ(other.m_authProtocols, flags) << fields;
    }

    for (const auto& [servers, split] : {std::pair<std::string, std::string>{",5.6.7.8", " 5.6.7.8"},
                                         {"1.2.3.4", "1.2.3.4 "},
                                         {"1.2.3.4,5.6.7.8,9.9.9.9", "1.2.3.4 5.6.7.8"},
                                         {std::string(25, '1') + ",", std::string(19, '1') + " "}}) {
        CAtCmdReadProvisionedAccountInfo other{"7"};
        Exchange(other, "*E2NAPPROV: \"7\",\"n\",\"a\",1,\"u\",\"p\",\"" + servers + "\",\"\"\r\nOK\r\n");
        EXPECT_EQ(other.m_dns1 + " " + other.m_dns2, split) << servers;
    }

    CAtCmdReadProvisionedAccountInfo tooLong{"7"};
    Exchange(tooLong, "*E2NAPPROV: \"7\",\"" + name + "n\",\"a\",1,\"u\",\"p\",\"\",\"\"\r\nOK\r\n");
    EXPECT_EQ(tooLong.m_nAtErrorCode, TRV_AT_ERROR);
}

}  // namespace
}  // namespace trv
