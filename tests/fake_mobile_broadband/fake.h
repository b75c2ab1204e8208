#pragma once

// Wine has no Mobile Broadband API; FakeMobileBroadband.dll serves its two managers in its place. It reads
// three texts of the product key afresh for every call:
//
//   FakeInterfaces    a letter for each interface: 'v' takes vendor commands, 'f' refuses them, 'n' has no
//                     vendor-specific operation
//   FakeConnections   a character for each connection: its activation state as a digit, or 'f' when that
//                     cannot be read
//   FakeCommandFile   gets each vendor command, behind the digit of the interface's position
//
// A list of "!" makes its manager fail, and one of "?" makes it give out an array of numbers.

#include "platform/files.h"
#include "platform/shared_library.h"
#include "platform/windows/win32.h"

namespace trv::test {

/// The fake is registered under the real class ids while this object lives.
class FakeMobileBroadband {
public:
    FakeMobileBroadband() {
        for (const std::wstring& key : m_keys) {
            const std::wstring path = os::ToWide(m_path);
            os::RegistryKey server;
            RegCreateKeyW(HKEY_CLASSES_ROOT, (key + L"\\InprocServer32").c_str(), server.Put());
            RegSetValueW(server.Get(), nullptr, REG_SZ, path.c_str(), 0);
            RegSetValueExW(server.Get(), L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"Both"),
                           sizeof L"Both");
        }
    }

    ~FakeMobileBroadband() {
        for (const std::wstring& key : m_keys) {
            RegDeleteKeyW(HKEY_CLASSES_ROOT, (key + L"\\InprocServer32").c_str());
            RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
        }
    }

    /// Calls the method of that name on the sink that this process has advised. False when there is none.
    bool Raise(const std::string& method) const {
        return m_library.Find<bool(const char*)>("Raise")(method.c_str());
    }

private:
    const std::wstring m_keys[2] = {L"CLSID\\{BDFEE05B-4418-11DD-90ED-001C257CCFF1}",
                                    L"CLSID\\{BDFEE05C-4418-11DD-90ED-001C257CCFF1}"};
    const std::string m_path = os::JoinPath(os::ProgramFolder(), "FakeMobileBroadband.dll");
    const os::SharedLibrary m_library{m_path};
};

}  // namespace trv::test
