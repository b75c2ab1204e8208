#pragma once

#include <functional>
#include <string>

namespace trv::test {

/// A PC of the test's own, with an empty product key and a scratch folder. On Linux it is a fresh stand-in
/// PC that TRELVANE_ROOT names while the object lives; under Wine the product key is wiped before and after.
class TestPc {
public:
    TestPc();
    TestPc(const TestPc&) = delete;
    TestPc& operator=(const TestPc&) = delete;
    ~TestPc();

    const std::string& Folder() const { return m_folder; }
    std::string Path(std::string_view name) const;

    /// Empty when the file is missing.
    std::string Read(std::string_view name) const;
    /// Creates the folders on the way.
    void Write(std::string_view name, std::string_view content) const;

    /// Values of the product key.
    static void Set(std::string_view name, uint32_t value);
    static void Set(std::string_view name, std::string_view text);

private:
    std::string m_folder;
};

#ifdef _WIN32
/// The product key as this build's own view of the registry names it: a 64-bit program finds the 32-bit view,
/// which the service reads, under Wow6432Node, and a 32-bit one in its own place.
inline constexpr const wchar_t* kProductKeyOfOwnView =
    sizeof(void*) == 8 ? L"Software\\Wow6432Node\\Trelvane" : L"Software\\Trelvane";
#endif

/// A time that only a fault can explain: longer for the 32-bit Windows build, whose Wine runs under an emulator
/// (writing a minidump there takes half a minute).
uint32_t PatienceMs();

/// Waits until the condition holds; false when it has not after PatienceMs().
[[nodiscard]] bool Eventually(const std::function<bool()>& condition);

}  // namespace trv::test
