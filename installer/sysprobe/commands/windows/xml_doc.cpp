#include "installer/sysprobe/commands/xml_doc.h"

#include "platform/windows/com.h"

#include <msxml.h>

namespace trv::sysprobe {
namespace {

constexpr CLSID kDomDocument30{0xF5078F32, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
constexpr IID kDomDocumentInterface{
    0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

os::ComPtr<IXMLDOMDocument> CreateDomDocument() {
    os::ComPtr<IXMLDOMDocument> document;
    if (SUCCEEDED(document.Create(kDomDocument30, kDomDocumentInterface)) &&
        SUCCEEDED(document->put_async(VARIANT_FALSE)) &&
        SUCCEEDED(document->put_validateOnParse(VARIANT_FALSE)) &&
        SUCCEEDED(document->put_resolveExternals(VARIANT_FALSE)))
        document->put_preserveWhiteSpace(VARIANT_TRUE);
    return document;
}

}  // namespace

struct CXmlDoc::Native {
    os::ComApartment com;
    os::ComPtr<IXMLDOMDocument> document = CreateDomDocument();
};

CXmlDoc::CXmlDoc(std::u16string_view text) : m_native(std::make_unique<Native>()) {
    VARIANT_BOOL wellFormed = VARIANT_FALSE;
    if (m_native->document)
        m_native->document->loadXML(os::MakeBstr(os::ToWide(text)).Get(), &wellFormed);
}

CXmlDoc::~CXmlDoc() = default;

std::optional<std::string> CXmlDoc::GetNodeText(const char* path) const {
    os::ComPtr<IXMLDOMNode> node;
    os::Bstr text;
    if (!m_native->document ||
        m_native->document->selectSingleNode(os::MakeBstr(os::ToWide(path)).Get(), node.Put()) != S_OK ||
        FAILED(node->get_text(text.Put())))
        return std::nullopt;
    return os::WideToUtf8(os::ViewOf(text));
}

}  // namespace trv::sysprobe
