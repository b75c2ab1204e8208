// The profile files, which people edit by hand. What a reader takes must be written back as it was read.

#include "Service/core/profiles/profile_files.h"
#include "tests/fuzz/cuts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file = trv::fuzz::Text(data, size);
    trv::Remarks remarks;
    trv::ParsePredefinedProfiles(file, remarks);
    trv::ParseCustomSuplProfile(file, remarks);
    trv::ParseImportedProfiles(file, remarks);
    const trv::ProfileList custom = trv::ParseCustomProfiles(file, remarks);
    for (const auto& profile : custom) {
        if (!trv::IsStorable(profile))
            continue;
        const auto again = trv::ParseCustomProfiles(trv::FormatCustomProfiles({profile}), remarks);
        if (again.size() != 1)
            __builtin_trap();
    }
    return 0;
}
