#pragma once

#include <memory>
#include <optional>
#include <string>

namespace trv::sysprobe {

/// An XML document with its white space kept. A text that is not well formed gives one without nodes.
class CXmlDoc {
public:
    explicit CXmlDoc(std::u16string_view text);
    ~CXmlDoc();

    /// The text of the first node that the path selects.
    std::optional<std::string> GetNodeText(const char* path) const;

private:
    struct Native;
    std::unique_ptr<Native> m_native;
};

}  // namespace trv::sysprobe
