// A noise-mitigation host. It prints a line "signal" with the eight words of the record whenever the event is
// set, and answers each of these lines of its standard input with "answer done" or "answer failed":
//
//   load PATH        loads the library, and checks its version and its answer to null
//   read             prints a line "record", whatever the event's state
//   free             frees the library
//   set NAME TEXT    writes a value of the product key
//   raise METHOD     raises an event of the Windows Mobile Broadband API
//
// "quit" returns from main() with the library's threads still running.

#include <cstdio>
#include <iostream>

#include "platform/format.h"
#include "platform/registry.h"
#include "platform/shared_library.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "tests/bandcalm_host/host_pc.h"

namespace trv::test {
namespace {

using Export = int32_t(uint32_t*);
Export* g_getChannel = nullptr;

void Say(const std::string& line) {
    std::fputs((line + '\n').c_str(), stdout);
    std::fflush(stdout);
}

void SayRecord(std::string line) {
    uint32_t record[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    if (g_getChannel(record) != 0)
        line += " failed";
    for (const uint32_t word : record)
        line += Format(" %u", word);
    Say(line);
}

void ReportSignals() {
    for (;;) {
        AwaitChannelEvent();
        SayRecord("signal");
    }
}

bool Load(os::SharedLibrary& library, const std::string& path) {
    library = os::SharedLibrary{path};
    Export* getVersion = library.Find<Export>("PNMGetCommApiVersion");
    g_getChannel = library.Find<Export>("PNMGetRequestedChannel");
    if (!getVersion || !g_getChannel)
        return false;
    if (!os::StartDetachedThread(ReportSignals))
        return false;
    uint32_t version = 0;
    return getVersion(&version) == 0 && version == 11 && getVersion(nullptr) == -1 &&
           g_getChannel(nullptr) == -1;
}

std::string TakeWord(std::string& line) {
    const std::string word = line.substr(0, line.find(' '));
    line.erase(0, word.size() + 1);
    return word;
}

bool Obey(os::SharedLibrary& library, std::string line) {
    const std::string command = TakeWord(line);
    if (command == "load")
        return Load(library, line);
    if (command == "read") {
        SayRecord("record");
        return true;
    }
    if (command == "free")
        return static_cast<bool>(std::exchange(library, {}));
    if (command == "raise")
        return RaiseWindowsEvent(line);
    const std::string name = TakeWord(line);
    return command == "set" && os::WriteRegistry(os::kProductKey, name, FromUtf8(line));
}

}  // namespace
}  // namespace trv::test

int main() {
    using namespace trv::test;
    PreparePc();
    trv::os::SharedLibrary library;
    for (std::string line; std::getline(std::cin, line) && line != "quit";)
        Say(Obey(library, line) ? "answer done" : "answer failed");
}
