#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/windows/file_rights.h"

#include <sddl.h>

namespace trv::os {
namespace {

struct Rights {
    const wchar_t* sddl;
    std::optional<std::string> why;
};

struct WayRights {
    const wchar_t* sddl;
    /// Of the file or folder that is used, and of a folder on the way to it.
    std::optional<std::string> whole;
    std::optional<std::string> way;
};

// Wine keeps no access lists of files, so what Windows would read from one is given here as a descriptor.
TEST(WindowsFileRights, LetNobodyButTheSystemAndTheAdministratorsChangeWhatTheyGuard) {
    constexpr wchar_t kInstaller[] = L"S-1-5-80-956008885-3425590416-2186264908-3023346456-1220346450";
    const std::wstring installerOwns = std::wstring{L"O:"} + kInstaller + L"D:(A;;FA;;;" + kInstaller + L")";
    const Rights cases[] = {
        {L"O:SYD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)", std::nullopt},
        {installerOwns.c_str(), std::nullopt},
        {L"O:BAD:(A;OICIIO;FA;;;CO)(A;OICIIO;GA;;;AU)(A;;FA;;;SY)", std::nullopt},
        {L"O:BAD:(D;;FA;;;WD)(A;;0x1301bf;;;SY)", std::nullopt},
        {L"O:BAD:P", std::nullopt},
        {L"O:BAD:(A;;0x100002;;;AU)", "lets S-1-5-11 write to it"},
        {L"O:BAD:(A;;0x100004;;;BU)", "lets S-1-5-32-545 write to it"},
        {L"O:BAD:(A;;0x100040;;;BU)", "lets S-1-5-32-545 write to it"},
        {L"O:BAD:(A;;SD;;;BU)", "lets S-1-5-32-545 write to it"},
        {L"O:BAD:(A;;WD;;;WD)", "lets S-1-1-0 write to it"},
        {L"O:BAD:(A;;WO;;;WD)", "lets S-1-1-0 write to it"},
        {L"O:BAD:(A;;GW;;;WD)", "lets S-1-1-0 write to it"},
        {L"O:BAD:(A;;GA;;;WD)", "lets S-1-1-0 write to it"},
        {L"O:S-1-5-21-1-2-3-1001D:(A;;FA;;;SY)", "is owned by S-1-5-21-1-2-3-1001"},
        {L"O:BA", "has no access list, so that anyone may write to it"},
    };
    for (const auto& [sddl, why] : cases) {
        LocalMemory descriptor;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                         descriptor.Put(), nullptr))
            << WideToUtf8(sddl);
        EXPECT_EQ(WhyOthersMayChange(descriptor.Get()), why) << WideToUtf8(sddl);
    }

    // Wine reads "D:NO_ACCESS_CONTROL" as an empty list, where Windows makes a null one.
    SECURITY_DESCRIPTOR open{};
    uint8_t system[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof system;
    ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION) &&
                CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size) &&
                SetSecurityDescriptorOwner(&open, system, FALSE) &&
                SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
    EXPECT_EQ(WhyOthersMayChange(&open), "has no access list, so that anyone may write to it");
}

// A folder on the way, such as C:\ProgramData, may let users add their own folders beside the one that is used,
// but not rename or delete it, nor change its rights; the one that holds a library may not even take a new
// file.
TEST(WindowsFileRights, LetOthersAddToAFolderOnTheWayButNotMoveWhatIsInIt) {
    constexpr auto kRename = "lets S-1-5-32-545 rename or delete what is in it, or change its rights";
    constexpr auto kWrite = "lets S-1-5-32-545 write to it";
    const WayRights cases[] = {
        {L"O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICIIO;FA;;;CO)(A;OICI;0x1200a9;;;BU)(A;CI;0x116;;;BU)",
         kWrite, std::nullopt},
        {L"O:BAD:(A;;0x100004;;;BU)", kWrite, std::nullopt},
        {L"O:BAD:(A;;GW;;;BU)", kWrite, std::nullopt},
        {L"O:BAD:(A;;SD;;;BU)", kWrite, kRename},
        {L"O:BAD:(A;;0x100040;;;BU)", kWrite, kRename},
        {L"O:BAD:(A;;WD;;;BU)", kWrite, kRename},
        {L"O:BAD:(A;;WO;;;BU)", kWrite, kRename},
        {L"O:BAD:(A;;GA;;;BU)", kWrite, kRename},
        {L"O:BAD:(A;OICIIO;SD;;;BU)", std::nullopt, std::nullopt},
        {L"O:BUD:(A;;FA;;;SY)", "is owned by S-1-5-32-545", "is owned by S-1-5-32-545"},
    };
    for (const auto& [sddl, whole, way] : cases) {
        LocalMemory descriptor;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                         descriptor.Put(), nullptr))
            << WideToUtf8(sddl);
        EXPECT_EQ(WhyOthersMayChange(descriptor.Get(), Reach::Whole), whole) << WideToUtf8(sddl);
        EXPECT_EQ(WhyOthersMayChange(descriptor.Get(), Reach::Way), way) << WideToUtf8(sddl);
    }
}

}  // namespace
}  // namespace trv::os
