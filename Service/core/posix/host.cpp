// On the stand-in PC the service controls are lines on the FIFO "control". Each is acknowledged on the standard
// output once it has been handled.

#include "Service/core/host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <cstdio>

#include "Service/core/service.h"
#include "debuglog/log.h"
#include "platform/posix/stand_in.h"
#include "platform/process.h"

namespace trv {
namespace {

constexpr int kLogComponent = log::kService;

void ServiceCtrlHandler(Service& service, const std::string& control) {
    if (unsigned milliseconds = 0; std::sscanf(control.c_str(), "advance %u", &milliseconds) == 1)
        os::AdvanceClock(milliseconds);
    else if (control == "stop")
        service.StopTrelvane();
    else if (control == "shutdown")
        std::printf("wait hint %u\n", service.OnShutdown());
    else if (control == "suspend")
        service.OnSuspend();
    else if (control == "resume")
        service.OnResume();
    else if (control == "arrival")
        service.OnModemArrival();
    else if (control == "query-remove")
        service.OnQueryRemove();
    else if (control == "removal")
        service.OnRemovalComplete();
    else
        std::printf("unknown control\n");
    std::printf("done: %s\n", control.c_str());
}

void ReadControls(Service& service, int fifo, int ended) {
    pollfd waits[] = {{ended, POLLIN, 0}, {fifo, POLLIN, 0}};
    std::string line;
    while (poll(waits, 2, -1) < 0 || !waits[0].revents) {
        for (char c = 0; read(fifo, &c, 1) == 1;) {
            if (c == '\n')
                ServiceCtrlHandler(service, std::exchange(line, {}));
            else
                line += c;
        }
    }
}

int NoServiceManager() {
    std::printf("Only Windows has a service manager. Here, run \"Trelvane servicemode\".\n");
    return 1;
}

}  // namespace

int InstallCoreService(const std::string&) {
    return NoServiceManager();
}

int RemoveCoreService() {
    return NoServiceManager();
}

bool RunAsService(Service& service) {
    const std::string path = os::StandInPath("control");
    mkfifo(path.c_str(), 0600);
    // Open for writing too, so that the FIFO does not end when a writer leaves.
    const os::FileDescriptor fifo{open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)};
    int ended[2];
    if (!fifo || pipe2(ended, O_CLOEXEC) != 0) {
        LOG_ERROR("Failed to start Trelvane Service, error %d", os::LastError());
        std::printf("TRELVANE_ROOT must name the folder of a stand-in PC.\n");
        return false;
    }
    const os::FileDescriptor endedReader{ended[0]};
    os::FileDescriptor endedWriter{ended[1]};

    std::thread controls{ReadControls, std::ref(service), fifo.Get(), endedReader.Get()};
    const int error = service.StartTrelvane();
    if (error != 0)
        LOG_ERROR("StartCon::Trelvane stopped caused by error: %d", error);
    endedWriter.Reset();
    controls.join();
    return error == 0;
}

std::optional<char> ReadConsoleKey(os::Event& cancel) {
    // The kernel cannot wait on an Event, so a thread that does closes a pipe.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return std::nullopt;
    const os::FileDescriptor cancelled{ends[0]};
    os::Event keyRead;
    std::thread watcher{[&, writer = os::FileDescriptor{ends[1]}] { os::WaitAny({&cancel, &keyRead}); }};

    pollfd waits[] = {{cancelled.Get(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    char key = 0;
    const bool pressed = poll(waits, 2, -1) > 0 && !waits[0].revents && read(STDIN_FILENO, &key, 1) == 1;
    keyRead.Set();
    watcher.join();
    return pressed ? std::optional{key} : std::nullopt;
}

}  // namespace trv
