#include "installer/sysprobe/commands/xml_doc.h"

#include <pugixml.hpp>

#include "platform/text.h"

namespace trv::sysprobe {

struct CXmlDoc::Native {
    pugi::xml_document document;
};

CXmlDoc::CXmlDoc(std::u16string_view text) : m_native(std::make_unique<Native>()) {
    // After an error, pugixml keeps the nodes that came before it.
    if (!m_native->document.load_string(ToUtf8(text).c_str(), pugi::parse_default | pugi::parse_ws_pcdata))
        m_native->document.reset();
}

CXmlDoc::~CXmlDoc() = default;

std::optional<std::string> CXmlDoc::GetNodeText(const char* path) const {
    const pugi::xpath_node node = m_native->document.select_node(path);
    return node ? std::optional{pugi::xpath_query{"."}.evaluate_string(node)} : std::nullopt;
}

}  // namespace trv::sysprobe
