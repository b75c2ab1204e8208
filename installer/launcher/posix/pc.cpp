#include "installer/launcher/pc.h"

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "installer/launcher/texts.h"
#include "platform/clock.h"
#include "platform/posix/devices.h"
#include "platform/posix/stand_in.h"
#include "platform/text.h"

namespace trv::launcher::pc {
namespace {

namespace fs = std::filesystem;

/// The entry of the folder that Windows would take the name for. Linux programs have no ".exe".
fs::path Entry(const fs::path& folder, const std::string& name) {
    std::error_code error;
    if (fs::exists(folder / name, error))
        return folder / name;
    for (const auto& entry : fs::directory_iterator{folder, error}) {
        const std::string spelling = entry.path().filename();
        if (EqualsNoCase(spelling, name) ||
            (EqualsNoCase(spelling + ".exe", name) && entry.is_regular_file(error)))
            return entry.path();
    }
    return folder / name;
}

}  // namespace

std::string NativePath(const std::string& path) {
    const bool onDriveC = EqualsNoCase(path.substr(0, 3), "C:\\");
    fs::path native = onDriveC ? os::StandInPath("") : path.starts_with('/') ? "/" : ".";
    if (path.empty() || native.empty())
        return "";
    for (const std::string& name : Split(path.substr(onDriveC ? 3 : 0), "\\/"))
        native = Entry(native, name);
    return native;
}

std::string WindowsFolder() {
    return "C:\\Windows";
}

std::string SystemFolder() {
    return WindowsFolder() + "\\System32";
}

std::optional<bool> Is64BitWindows() {
    return os::ReadDevices()["windows"]["bits"].value_or(32) == 64;
}

std::optional<std::vector<std::string>> FirstHardwareIds() {
    const toml::table hardware = os::ReadDevices();
    std::vector<std::string> ids;
    for (size_t i = 0; hardware["device"][i]; ++i) {
        if (auto id = hardware["device"][i]["hardware_ids"][0].value<std::string>())
            ids.push_back(std::move(*id));
    }
    return ids;
}

bool CopyOver(const std::string& source, const std::string& destination) {
    const fs::path target = NativePath(destination);
    std::error_code error;
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add, error);
    if (!fs::copy_file(NativePath(source), target, fs::copy_options::overwrite_existing, error))
        return false;
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add, error);
    return true;
}

bool CopyFolder(const std::string& source, const std::string& destination) {
    const fs::path target = NativePath(destination);
    std::error_code error;
    fs::create_directories(target, error);
    fs::copy(NativePath(source), target, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
             error);
    return !error;
}

std::optional<Program> Program::Start(const std::string& path, const std::string& parameters) {
    std::vector<std::string> words = Split(parameters, " ");
    words.insert(words.begin(), NativePath(path));
    std::vector<char*> arguments;
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);

    pid_t process = 0;
    if (posix_spawn(&process, arguments[0], nullptr, nullptr, arguments.data(), environ) != 0)
        return std::nullopt;
    return Program{process};
}

uint32_t Program::Wait(uint32_t timeoutMs) const {
    // Polled, so that the time-out follows the stand-in PC's clock.
    for (const uint32_t start = os::TickCount(); os::TickCount() - start < timeoutMs; os::Sleep(2)) {
        if (int status = 0; waitpid(static_cast<pid_t>(m_process.Get()), &status, WNOHANG) > 0)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return kStillActive;
}

void Program::Close(intptr_t process) {
    waitpid(static_cast<pid_t>(process), nullptr, WNOHANG);
}

}  // namespace trv::launcher::pc
