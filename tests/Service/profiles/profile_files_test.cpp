#include "Service/core/profiles/profile_files.h"

#include <map>

#include "Service/core/data_cache.h"
#include "Service/core/module_state.h"
#include "Service/core/profiles/csv.h"
#include "Service/link/adapter.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::Field;
using testing::HasSubstr;

auto Says(const std::string& text) {
    return Field(&Remark::text, text);
}

TEST(PredefinedProfiles, EveryColumnHasItsPlace) {
    Remarks remarks;
    const auto lists = ParsePredefinedProfiles(
        "\t262,F,01;02;07,Net,apn,user,pw,1.1.1.1,1,apn2,2.2.2.2,pap,,,,,Net GmbH,IPV4\r\n\r\n"
        "310,T,410,Six,apn,,,,0,,,,slp1,sapn,suser,spw,,IPV6,IPV6\n"
        "263,F,01,Cut short,apn,,,,1,,,,,,,,,IPV4",
        remarks);
    EXPECT_THAT(lists.profiles, ElementsAre(ConnectionProfile{0,
                                                              262,
                                                              2,
                                                              {1, 2, 7},
                                                              0,
                                                              "Net",
                                                              "Net",
                                                              "apn",
                                                              "user",
                                                              "pw",
                                                              "1.1.1.1",
                                                              1,
                                                              "apn2",
                                                              "2.2.2.2",
                                                              "00010",
                                                              "",
                                                              "Net GmbH"}));
    EXPECT_THAT(lists.suplProfiles,
                ElementsAre(SuplProfile{0, 310, 3, {410}, "Six", "slp1", "sapn", "suser", "spw", "", 1}));
    EXPECT_THAT(remarks, ElementsAre(Says("Unsupported IP type (profile Six, IP type \"IPV6\")")));
}

TEST(PredefinedProfiles, ABadLineIsSkippedWithItsReason) {
    const std::string rest = ",,,,1,,,,,,,,,IPV4";
    const std::pair<std::string, std::string> cases[] = {
        {"x,F,01,Net,apn" + rest, "Not Valid MCC field"},
        {"262,X,01,Net,apn" + rest, "Not Valid MNC length field"},
        {"262,F,,Net,apn" + rest, "Not Valid MNC field"},
        {"262,F,01," + std::string(50, 'n') + ",apn" + rest, "Not Valid Operator field"},
        {"262,F,01,Net," + std::string(40, 'a') + rest, "Not Valid APN field (profile Net)"},
        {"262,F,01,Net,", "Not Valid APN field (profile Net)"},
        {std::string(200, ';'), "Too long line in profile list."},
        {";19073 - QLV105034 abc", "ProfileList version: 19073 - QLV105034 abc"},
    };
    for (const auto& [line, reason] : cases) {
        Remarks remarks;
        const auto lists = ParsePredefinedProfiles(line + "\n1,F,1,Good,apn" + rest + "\n", remarks);
        EXPECT_THAT(lists.profiles, ElementsAre(Field(&ConnectionProfile::szProfileName, "Good"))) << line;
        EXPECT_THAT(remarks, ElementsAre(Says(reason)));
    }
}

TEST(ProfileFiles, AuthenticationIsAListWhenPredefinedAndAChoiceWhenImported) {
    struct Case {
        std::string text, predefined, imported;
    };
    for (const auto& [text, predefined, imported] : {Case{"PAP CHAP", "00110", "00100"},
                                                     {"MS-CHAPv2", "11100", "10000"},
                                                     {"ms-chap", "01100", "00100"},
                                                     {"None", "00001", "00001"},
                                                     {"kerberos", "00000", "00111"},
                                                     {"", "00111", "00111"}}) {
        Remarks remarks;
        const auto lists = ParsePredefinedProfiles("1,F,1,Net,apn,,,,1,,," + text + ",,,,,,IPV4\n", remarks);
        EXPECT_EQ(lists.profiles.at(0).szAuthProt, predefined) << text;
        EXPECT_EQ(ParseImportedProfiles("Net,apn,,,,,," + text, remarks).value().at(0).szAuthProt, imported)
            << text;
    }
}

TEST(ImportedProfiles, OneBadLineSpoilsTheListAndItsContentIsNotRepeated) {
    const std::pair<std::string, std::string> cases[] = {
        {"C,apn,user,secret,,,", "Invalid profile format (line 3)"},
        {",apn,,,,,,", "Empty ProfileName field"},
        {"C,apn,," + std::string(40, 's') + ",,,,", "Invalid Password field"},
        {"C,a\x1Apn,,,,,,", "Invalid APN field"},
        {"C,apn,,,,,," + std::string(190, ' '), "Too long line in imported profile list."},
    };
    for (const auto& [line, reason] : cases) {
        Remarks remarks;
        EXPECT_FALSE(ParseImportedProfiles("A,apn,,,,,,\r\n\r\n" + line, remarks)) << line;
        EXPECT_THAT(remarks, ElementsAre(Says(reason)));
    }
}

TEST(CustomSuplProfile, IsReadBackAtFullWidthAndTheLastLineWins) {
    const SuplProfile profile{.nProfileId = 1,
                              .szProfileName = std::string(49, 'n'),
                              .szSlpAddress = std::string(49, 's'),
                              .szApn = std::string(39, 'a'),
                              .szUserName = std::string(39, 'u'),
                              .szPassword = std::string(39, ' '),
                              .szAuthProt = "001110",
                              .nIpType = 1};
    Remarks remarks;
    EXPECT_TRUE(IsStorable(profile));
    EXPECT_FALSE(IsStorable(SuplProfile{.szPassword = "a,b"}));
    EXPECT_EQ(ParseCustomSuplProfile("1,Old,slp\r\n" + FormatCustomSuplProfile(profile), remarks), profile);
    EXPECT_FALSE(ParseCustomSuplProfile("1,Only a name,,,,,00111,IPV4\r\n", remarks));
}

TEST(OperatorData, EveryShippedProfileIsReadAndEveryNetworkCanBeChosenFor) {
    Remarks remarks;
    const auto lists = ParsePredefinedProfiles(Shipped("ConnectionProfiles.csv"), remarks);
    EXPECT_THAT(remarks, ElementsAre(Field(&Remark::text, HasSubstr("ProfileList version: "))));
    EXPECT_GT(lists.profiles.size(), 500u);

    std::map<std::string, int> preferred;
    for (const ConnectionProfile& profile : lists.profiles) {
        for (const int32_t mnc : profile.pMncList)
            preferred[Format("%d/%d/%d", profile.nMcc, profile.nMncLength, mnc)] += profile.nAutoLoad;
    }
    for (const auto& [network, count] : preferred)
        EXPECT_TRUE(count >= 1 && count <= 30) << network << " has " << count;
}

TEST(OperatorData, TheNetworkListKeepsItsForm) {
    const std::string list = Shipped("NetworkList.txt");
    const size_t end = list.find("\r\n|\r\n#");
    ASSERT_NE(end, list.npos);
    for (const csv::Line& line : csv::Lines(std::string_view{list}.substr(0, end)))
        ASSERT_THAT(std::string{line.text}, testing::MatchesRegex("[0-9]{5}[0-9F]#[^#]{1,15}#[^#]{1,23}"));
    EXPECT_THAT(list, HasSubstr("\r\n50502F#YES OPTUS#YES OPTUS\r\n"));
}

TEST(AdapterDescription, IsGradedByWhatFollowsThePrefix) {
    EXPECT_EQ(TP_MatchNdisDescription(u"abc*", "abc"), 2);
    EXPECT_EQ(TP_MatchNdisDescription(u"abc*", "abc #2"), 2);
    EXPECT_EQ(TP_MatchNdisDescription(u"abc*", "abc - Packet Scheduler"), 1);
    EXPECT_EQ(TP_MatchNdisDescription(u"abc*", "ab"), 0);
    EXPECT_EQ(TP_MatchNdisDescription(u"abc", "abc"), 2);
    EXPECT_EQ(TP_MatchNdisDescription(u"abc", "abc #2"), 0);
}

TEST(PcMaker, IsToldByTheSystemManufacturer) {
    // The manufacturer is the second string.
    const auto system = [](const std::string& name) { return "\1\5\0\0\2Corvel\0"s + name + "\0\0"s; };
    const std::pair<std::string, PcMaker> cases[] = {
        {system("The STELLAN company"), PC_MAKER_STELLAN},
        {system("Brakton") + system("MARWICK"), PC_MAKER_MARWICK},
        {system("Marwick"), PC_MAKER_OTHER},
        {system(std::string(41, '.') + "Brakton"), PC_MAKER_OTHER},
        {"", PC_MAKER_OTHER},
    };
    const TestPc pc;
    os::Event event;
    const Catalog catalog;
    CCmdHandler queue{event, catalog};
    CDataCache cache;
    for (const auto& [table, maker] : cases) {
        pc.Write("smbios.bin", table);
        EXPECT_EQ(CModuleState(queue, cache).GetPcMaker(), maker) << table;
    }

    pc.Write("smbios.bin", system("MARWICK"));
    pc.Write("devices.toml", "[smbios]\nmajor = 1\n");
    EXPECT_EQ(CModuleState(queue, cache).GetPcMaker(), PC_MAKER_OTHER);
}

}  // namespace
}  // namespace trv::test
