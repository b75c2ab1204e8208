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

/// Waits until the condition holds; false when it has not after a time that only a fault can explain.
[[nodiscard]] bool Eventually(const std::function<bool()>& condition);

}  // namespace trv::test
