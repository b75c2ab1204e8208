// Fanstall.ini and sysprobe_ANSI.ini, which come with a driver package.

#include "installer/launcher/ini_reader.h"
#include "tests/fuzz/cuts.h"

// Parses the input as ini text, looks up a value at each record position and at one past the last,
// then converts each value to wide text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto records = trv::launcher::IniReader::Parse(trv::fuzz::Text(data, size));
    for (size_t position = 0; position <= records.size(); ++position)
        trv::launcher::ValueAt(records, position);
    for (const auto& record : records)
        trv::launcher::IniValueToWide(record.value);
    return 0;
}
