/*
 * Starts programs for the tests, natively or under Wine, and collects what they print. The child
 * writes both output streams to one memory file, which Output() can read at any moment, and takes
 * its input from a socket that Type() feeds. IsRunning() and Kill() reap the child and set
 * m_exitCode; once that is set, the process id is neither waited for nor signalled again.
 */
#include "tests/support/posix/child_process.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>

#include "platform/files.h"
#include "tests/support/test_pc.h"

namespace trv::test {

std::string LinuxBinary(std::string_view name) {
    return os::JoinPath(os::ProgramFolder(), name);
}

namespace {

const char* WindowsBuild() {
    const char* build = std::getenv("TRV_WINDOWS_BUILD");
    return build && *build ? build : "win64";
}

// A test that ctest gave a Wine prefix of several (see scripts/with-wine) uses that one, from its start on.
[[maybe_unused]] const bool kPrefixChosen = [] {
    const char* folder = std::getenv("TRV_WINE_PREFIXES_FOLDER");
    const char* group = std::getenv("CTEST_RESOURCE_GROUP_0_PREFIX");
    if (!folder || !group || std::string_view{group}.substr(0, 3) != "id:")
        return false;
    // Of "id:2,slots:1" this leaves "2"; without a comma, find() gives npos and the whole rest is
    // the id.
    const std::string_view id = std::string_view{group}.substr(3);
    setenv("WINEPREFIX", os::JoinPath(folder, id.substr(0, id.find(','))).c_str(), 1);
    return true;
}();

}  // namespace

bool Windows32Bit() {
    return std::string_view{WindowsBuild()} == "win32";
}

std::string WindowsBinary(std::string_view name) {
    return os::JoinPath(os::FolderOf(os::FolderOf(os::ProgramFolder())) + "/" + WindowsBuild() + "/bin", name);
}

std::string WindowsLibrary(std::string_view name) {
    return WindowsBinary(std::string{name} + (Windows32Bit() ? ".dll" : "-64.dll"));
}

std::vector<std::string> UnderWine(std::vector<std::string> command) {
    const char* loader = std::getenv("WINELOADER");
    if (!loader)
        throw std::runtime_error{"run this test through scripts/with-wine"};
    command.insert(command.begin(), loader);
    return command;
}

std::string WinePath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

ChildProcess::ChildProcess(const std::vector<std::string>& command, const std::string& folder)
    : m_output(memfd_create("output", MFD_CLOEXEC)) {
    fcntl(m_output.Get(), F_SETFL, O_APPEND);
    // A socket, since writing to the pipe of a program that has ended would raise SIGPIPE.
    int input[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0)
        throw std::runtime_error{"socketpair failed"};
    const os::FileDescriptor childsInput{input[0]};
    m_input.Reset(input[1]);

    // Built before the fork, since in the child of a program with threads an allocation may wait
    // forever for a lock.
    std::vector<char*> arguments;
    for (const std::string& word : command)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);

    m_id = fork();
    if (m_id < 0)
        throw std::runtime_error{"fork failed"};
    if (m_id == 0) {
        // This survives the exec. It is tied to the thread that forked, so the child dies when
        // that thread ends, even if the test goes on.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(childsInput.Get(), STDIN_FILENO);
        dup2(m_output.Get(), STDOUT_FILENO);
        dup2(m_output.Get(), STDERR_FILENO);
        if (folder.empty() || chdir(folder.c_str()) == 0)
            execvp(arguments[0], arguments.data());
        // Reached only when chdir or execvp failed. 127 is a shell's code for a command not found,
        // and _exit() skips the exit handlers copied from the test.
        _exit(127);
    }
}

void ChildProcess::Type(std::string_view input) const {
    send(m_input.Get(), input.data(), input.size(), MSG_NOSIGNAL);
}

std::string ChildProcess::Output() const {
    std::string output;
    char block[65536];
    // pread leaves alone the file offset that the child shares, and each call starts at byte 0, so
    // the output is never used up.
    for (ssize_t count;
         (count = pread(m_output.Get(), block, sizeof block, static_cast<off_t>(output.size()))) > 0;)
        output.append(block, count);
    return output;
}

bool ChildProcess::IsRunning() {
    // An exit with 3 gives 3, an end by SIGABRT, which is 6, gives 134. While the child runs,
    // WNOHANG makes waitpid return 0 and m_exitCode stays empty.
    if (int status = 0; !m_exitCode && waitpid(m_id, &status, WNOHANG) == m_id)
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return !m_exitCode;
}

int ChildProcess::Wait() {
    // A child that ends just after the last check keeps its real code, since Kill() asks
    // IsRunning() first. Either way m_exitCode is set below.
    if (!Eventually([this] { return !IsRunning(); }))
        Kill();
    return *m_exitCode;
}

void ChildProcess::Kill() {
    if (!IsRunning())
        return;
    kill(m_id, SIGKILL);
    waitpid(m_id, nullptr, 0);
    m_exitCode = -1;
}

RunResult RunProgram(const std::vector<std::string>& command, const std::string& folder) {
    ChildProcess child{command, folder};
    const int exitCode = child.Wait();
    return {exitCode, child.Output()};
}

}  // namespace trv::test
