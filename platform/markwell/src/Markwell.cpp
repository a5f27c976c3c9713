/*
 * Loads XML into a pugixml tree and hands out elements and attributes as small wrappers around its
 * internal pointers. LoadLocal and LoadURL gather the bytes and pass them to LoadText, which
 * parses them. The tree and its wrappers live together in Impl; each load replaces Impl, so
 * wrappers from before a load, even a failed one, must not be used again. Text is converted from
 * pugixml's UTF-8 on the way out.
 */
#include "markwell/Markwell.h"

#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <unordered_map>

#include "core/PathMapper.h"
#include "core/Text.h"
#include "inet/Download.h"

namespace {
constexpr size_t kMaxDocument = 16u << 20;

pugi::xml_node Node(void* p) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p)); }
} // namespace

struct CXMLDocument::Impl {
    pugi::xml_document doc;
    std::unordered_map<void*, std::unique_ptr<CXMLElement>> elements;
    std::unordered_map<void*, std::unique_ptr<CXMLAttribute>> attributes;
};

std::string CXMLAttribute::GetValue() const
{
    return core::Utf8ToCp1252(pugi::xml_attribute(static_cast<pugi::xml_attribute_struct*>(attr_)).value());
}

std::string CXMLElement::GetTagName() const { return core::Utf8ToCp1252(Node(node_).name()); }
std::string CXMLElement::GetText() const { return core::Utf8ToCp1252(Node(node_).text().get()); }

// Recounts from the first child on each call, so pos is the only state kept between calls. With
// children plugin, other, plugin and pos 1, the count passes the first, returns other and leaves
// pos at 2.
int CXMLElement::GetNextChild(int& pos, CXMLElement** child)
{
    if (child) *child = nullptr;
    if (pos < 0) return 0;
    int i = 0;
    for (pugi::xml_node c = Node(node_).first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (i++ == pos) {
            ++pos;
            if (child) *child = doc_->Wrap(c.internal_object());
            return 1;
        }
    }
    return 0;
}

int CXMLElement::CountChildren(const char* name) const
{
    if (!name) return 0;
    int n = 0;
    for (pugi::xml_node c = Node(node_).child(name); c; c = c.next_sibling(name)) ++n;
    return n;
}

CXMLElement* CXMLElement::GetChild(const char* name)
{
    if (!name) return nullptr;
    pugi::xml_node c = Node(node_).child(name);
    return c ? doc_->Wrap(c.internal_object()) : nullptr;
}

CXMLAttribute* CXMLElement::GetAttribute(const char* name)
{
    if (!name) return nullptr;
    pugi::xml_attribute a = Node(node_).attribute(name);
    return a ? doc_->WrapAttribute(a.internal_object()) : nullptr;
}

CXMLDocument::CXMLDocument() : impl_(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is complete, as unique_ptr needs in order to delete it.
CXMLDocument::~CXMLDocument() = default;

// The same node gives the same wrapper, so repeated lookups return equal pointers and allocate no
// further wrappers.
CXMLElement* CXMLDocument::Wrap(void* node)
{
    auto& slot = impl_->elements[node];
    if (!slot) slot.reset(new CXMLElement(this, node));
    return slot.get();
}

CXMLAttribute* CXMLDocument::WrapAttribute(void* attr)
{
    auto& slot = impl_->attributes[attr];
    if (!slot) slot.reset(new CXMLAttribute(attr));
    return slot.get();
}

bool CXMLDocument::LoadText(const char* text, size_t length)
{
    impl_ = std::make_unique<Impl>();
    error_.clear();
    if (!text || length > kMaxDocument) {
        error_ = "document missing or larger than 16 MiB";
        return false;
    }
    // Parses a copy of the text, so the caller's buffer may go as soon as this returns; LoadLocal
    // and LoadURL pass local strings.
    pugi::xml_parse_result r = impl_->doc.load_buffer(text, length, pugi::parse_default, pugi::encoding_auto);
    if (!r) {
        error_ = std::string(r.description()) + " at offset " + std::to_string(r.offset);
        // pugixml keeps what it parsed before the error; a fresh Impl drops it, so lookups after a
        // failed parse find nothing.
        impl_ = std::make_unique<Impl>();
        return false;
    }
    if (!impl_->doc.document_element()) {
        error_ = "no root element";
        return false;
    }
    return true;
}

bool CXMLDocument::LoadLocal(const char* path)
{
    if (!path || !*path) {
        impl_ = std::make_unique<Impl>();
        error_ = "no path";
        return false;
    }
    std::string host = core::ToHostPath(path);
    FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) {
        impl_ = std::make_unique<Impl>();
        error_ = "cannot open " + host;
        return false;
    }
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Checked before appending, so data never grows past the limit; exactly 16 MiB still
        // passes.
        if (data.size() + n > kMaxDocument) {
            std::fclose(f);
            impl_ = std::make_unique<Impl>();
            error_ = "document larger than 16 MiB";
            return false;
        }
        data.append(buf, n);
    }
    std::fclose(f);
    return LoadText(data.data(), data.size());
}

bool CXMLDocument::LoadURL(const char* url, unsigned long)
{
    std::string body;
    inet::DownloadLimits limits;
    limits.maxBytes = kMaxDocument;
    inet::DownloadResult r = inet::Download(url ? url : "", body, limits);
    if (!r.ok) {
        impl_ = std::make_unique<Impl>();
        error_ = r.error;
        return false;
    }
    return LoadText(body.data(), body.size());
}

CXMLElement* CXMLDocument::GetRoot()
{
    pugi::xml_node root = impl_->doc.document_element();
    return root ? Wrap(root.internal_object()) : nullptr;
}

CXMLElement* CXMLDocument::GetElement(const char* path)
{
    if (!path || !*path) return nullptr;
    pugi::xml_node at = impl_->doc; // the document node holds the root element
    std::string p(path);
    size_t start = 0;
    for (;;) {
        size_t end = p.find(separator_, start);
        std::string part = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        long index = 0;
        size_t open = part.find('(');
        if (open != std::string::npos) {
            // At least one character must stand between the parentheses: in "plugin()" open is 6
            // and the size 8, so 6 + 2 >= 8 refuses it.
            if (part.back() != ')' || open + 2 >= part.size()) return nullptr;
            // For "lang(3)" open is 4 and the size 7, which takes one character from position 5,
            // "3"; part is then cut to "lang".
            std::string digits = part.substr(open + 1, part.size() - open - 2);
            char* stop = nullptr;
            index = std::strtol(digits.c_str(), &stop, 10);
            if (digits.empty() || *stop || index < 0) return nullptr;
            part.resize(open);
        }
        // An empty name comes from a leading, doubled or trailing separator, or from a part such
        // as "(0)".
        if (part.empty()) return nullptr;
        pugi::xml_node c = at.child(part.c_str());
        // Running out of siblings ends the walk with an empty handle, so an index past the last
        // match, however large, gives null.
        for (long i = 0; c && i < index; ++i) c = c.next_sibling(part.c_str());
        if (!c) return nullptr;
        at = c;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return Wrap(at.internal_object());
}

// A missing element, a missing attribute and an empty value all give empty text; GetElement and
// GetAttribute tell them apart.
std::string CMyXML::GetAttributeText(const char* elementPath, const char* attributeName)
{
    CXMLElement* e = GetElement(elementPath);
    CXMLAttribute* a = e ? e->GetAttribute(attributeName) : nullptr;
    return a ? a->GetValue() : std::string();
}

std::string CMyXML::GetElementText(const char* elementPath)
{
    CXMLElement* e = GetElement(elementPath);
    return e ? e->GetText() : std::string();
}
