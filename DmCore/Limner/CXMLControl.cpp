#include "Limner/CXMLControl.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const char* TagOf(int type)
{
    switch (type) {
    case CXMLControl::kDialog: return "dialog";
    case CXMLControl::kList: return "list";
    case CXMLControl::kToolbar: return "toolbar";
    case CXMLControl::kMenu: return "menu";
    default: return nullptr;
    }
}

bool ParseLong(const std::string& text, int base, long& out)
{
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, base);
    if (errno == ERANGE || *end != '\0') return false;
    out = v;
    return true;
}

} // namespace

CXMLControl::CXMLControl() = default;
CXMLControl::~CXMLControl() = default;

bool CXMLControl::LoadLayout(const char* path)
{
    entries_.clear();
    document_.reset();
    auto doc = std::make_unique<CMyXML>();
    if (!path || !doc->LoadLocal(path)) return false;
    CXMLElement* root = doc->GetRoot();
    if (!root || root->GetTagName() != "limner") return false;
    document_ = std::move(doc);
    return true;
}

void CXMLControl::SetCtrlType(int type)
{
    type_ = type;
    entries_.clear();
}

bool CXMLControl::InitControl(int id)
{
    entries_.clear();
    const char* tag = TagOf(type_);
    CXMLElement* root = document_ ? document_->GetRoot() : nullptr;
    if (!tag || !root) return false;
    int pos = 0;
    CXMLElement* section = nullptr;
    while (root->GetNextChild(pos, &section)) {
        if (section->GetTagName() != tag) continue;
        long number = 0;
        if (!Number(section, "id", number) || number != id) continue;
        int entryPos = 0;
        CXMLElement* entry = nullptr;
        while (section->GetNextChild(entryPos, &entry)) {
            CXMLAttribute* key = entry->GetTagName() == "entry" ? entry->GetAttribute("key") : nullptr;
            if (key) entries_.emplace(key->GetValue(), entry); // the first one counts
        }
        return true;
    }
    return false;
}

bool CXMLControl::Number(CXMLElement* element, const char* attribute, long& out) const
{
    CXMLAttribute* a = element ? element->GetAttribute(attribute) : nullptr;
    return a && ParseLong(a->GetValue(), 10, out);
}

CXMLElement* CXMLControl::GetElement(const char* key) const
{
    if (!key) return nullptr;
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
}

POINT CXMLControl::GetCtrlPosition(const char* key) const
{
    POINT p{-1, -1};
    long x = 0, y = 0;
    CXMLElement* e = GetElement(key);
    if (Number(e, "x", x) && Number(e, "y", y)) {
        p.x = x;
        p.y = y;
    }
    return p;
}

CSize CXMLControl::GetCtrlSize(const char* key) const
{
    long cx = 0, cy = 0;
    CXMLElement* e = GetElement(key);
    if (Number(e, "cx", cx) && Number(e, "cy", cy)) return CSize(cx, cy);
    return CSize(-1, -1);
}

CString CXMLControl::GetSafeElementText(const char* key) const
{
    CXMLElement* e = GetElement(key);
    return e ? CString(e->GetText()) : CString();
}

long CXMLControl::GetSafeElementNumber(const char* key) const
{
    long v = 0;
    CXMLElement* e = GetElement(key);
    return e && ParseLong(e->GetText(), 10, v) ? v : 0;
}

unsigned long CXMLControl::GetRGBColor(const char* key) const
{
    CXMLElement* e = GetElement(key);
    if (!e) return 0;
    std::string text = e->GetText();
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    long v = 0;
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos ||
        !ParseLong(text, 16, v))
        return 0;
    return static_cast<unsigned long>(v);
}

bool CXMLControl::GetTileInfo(const char* key, POINT& tile, CString& source, CSize& size) const
{
    CXMLElement* e = GetElement(key);
    long column = 0, row = 0, cx = 0, cy = 0;
    CXMLAttribute* sheet = e ? e->GetAttribute("source") : nullptr;
    if (!sheet || !Number(e, "column", column) || !Number(e, "row", row) || !Number(e, "cx", cx) ||
        !Number(e, "cy", cy))
        return false;
    tile.x = column;
    tile.y = row;
    source = sheet->GetValue();
    size = CSize(cx, cy);
    return true;
}
