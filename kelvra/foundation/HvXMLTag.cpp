#include "foundation/HvXMLTag.h"

#include "foundation/HvLog.h"
#include "foundation/HvMemoryPool.h"

#include "com/Com.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void LogText(const char* a, const char* b = "", const char* c = "") { HvLog::Line(a, b, c); }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

uint32_t Hex(const char* p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 4) | uint32_t(HexDigit(p[i]));
    return v;
}

// "%.2f" in the C locale.
size_t Format2(float v, char* out, size_t room)
{
    auto r = std::to_chars(out, out + room, v, std::chars_format::fixed, 2);
    return r.ec == std::errc() ? size_t(r.ptr - out) : 0;
}

} // namespace

HvXMLTag::HvXMLTag() : attributes(0) {}

void HvXMLTag::DropBorrowedAttributes()
{
    Attribute* a = attributes.Data();
    for (int32_t i = 0, n = attributes.Capacity(); i < n; ++i) {
        if (a[i].key.IsBorrowed()) a[i].key.FreeBuffer();
        if (a[i].value.IsBorrowed()) a[i].value.FreeBuffer();
    }
}

void HvXMLTag::ResetForUse(const char* newName)
{
    DropBorrowedAttributes(); // a parse's slots may point into its freed block
    attributes.SetSize(0); // keeps the storage and the strings' own buffers for reuse
    Empty(text);
    nextSibling = firstChild = lastChild = nullptr;
    if (name.IsBorrowed()) name.FreeBuffer();
    if (newName) name = newName;
}

HvXMLTag* HvXMLTag::Create(const char* name)
{
    HvXMLTag* tag = nullptr;
    {
        const std::lock_guard<std::mutex> lock(TagPoolLock());
        tag = TagPool().Alloc();
    }
    if (tag) tag->ResetForUse(name);
    return tag;
}

void HvXMLTag::ReleaseRun(HvMemoryPoolRun& run)
{
    const std::lock_guard<std::mutex> lock(TagPoolLock());
    TagPool().ReleaseRun(run);
}

HvXMLTag* HvXMLTag::CreateWithText(const char* name, const char* text)
{
    HvXMLTag* tag = Create(name);
    if (tag) tag->text = text;
    return tag;
}

HvXMLTag* HvXMLTag::CreateBool(const char* name, bool value) { return CreateWithText(name, value ? "TRUE" : "FALSE"); }

HvXMLTag* HvXMLTag::CreateGuid(const char* name, const GUID& g)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "{%.8x-%.4x-%.4x-%.2x%.2x-%.2x%.2x%.2x%.2x%.2x%.2x}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return CreateWithText(name, buf);
}

void HvXMLTag::ReleaseTree(HvXMLTag* tag)
{
    // An explicit stack: deep documents must not exhaust the call stack.
    std::vector<HvXMLTag*> stack, all;
    if (tag) stack.push_back(tag);
    while (!stack.empty()) {
        HvXMLTag* t = stack.back();
        stack.pop_back();
        all.push_back(t);
        for (HvXMLTag* c = t->firstChild; c; c = c->nextSibling) stack.push_back(c);
    }
    ReleaseTags(all);
}

void HvXMLTag::ReleaseTags(std::vector<HvXMLTag*>& tags)
{
    HvMemoryPool<HvXMLTag>& pool = TagPool();
    const std::lock_guard<std::mutex> lock(TagPoolLock());
    // The name and text let go of a parse's string block here: the block goes
    // with the parse, the tag stays in the pool. The attribute slots are left
    // as they are (their storage lies elsewhere, and touching it would cost a
    // cache miss per tag): whoever fills a slot again drops a borrowed string
    // in it first, without reading it (see DropBorrowedAttributes).
    for (auto it = tags.rbegin(); it != tags.rend(); ++it) {
        HvXMLTag* t = *it;
        if (HvMemoryPool<HvXMLTag>::IsFromRun(t)) continue; // its document gives it back
        if (t->name.IsBorrowed()) t->name.FreeBuffer();
        if (t->text.IsBorrowed()) t->text.FreeBuffer();
        t->firstChild = t->lastChild = t->nextSibling = nullptr;
        pool.Release(t);
    }
    tags.clear();
}

int32_t HvXMLTag::FreeTagCount()
{
    const std::lock_guard<std::mutex> lock(TagPoolLock());
    return TagPool().FreeCount();
}

GUID HvXMLTag::ReadGuid() const
{
    GUID g{};
    if (text.Length() == 0) {
        LogText("HvXMLTag: GUID value not found");
        return g;
    }
    HvString lower = text;
    lower.ToLower();
    const char* t = lower.CStr();
    if (std::strlen(t) != 38) {
        LogText("HvXMLTag: GUID value of ", text.CStr(), " is not the right length");
        return g;
    }
    g.Data1 = Hex(t + 1, 8);
    g.Data2 = WORD(Hex(t + 10, 4));
    g.Data3 = WORD(Hex(t + 15, 4));
    g.Data4[0] = BYTE(Hex(t + 20, 2));
    g.Data4[1] = BYTE(Hex(t + 22, 2));
    for (int i = 0; i < 6; ++i) g.Data4[2 + i] = BYTE(Hex(t + 25 + 2 * i, 2));
    return g;
}

void HvXMLTag::FormatVector3(float x, float y, float z, char* buffer, size_t size)
{
    if (!buffer || size == 0) return;
    char tmp[3 * 64];
    size_t n = 0;
    for (float v : {x, y, z}) {
        n += Format2(v, tmp + n, sizeof tmp - n - 1);
        tmp[n++] = ';';
    }
    size_t copy = n < size - 1 ? n : size - 1;
    std::memcpy(buffer, tmp, copy);
    buffer[copy] = '\0';
}

bool HvXMLTag::ParseVector3(const char* text, float& x, float& y, float& z)
{
    float* out[3] = {&x, &y, &z};
    x = y = z = 0.0f;
    const char* p = text ? text : "";
    for (int i = 0; i < 3; ++i) {
        const char* semi = std::strchr(p, ';');
        if (!semi) return false;
        const char* b = p;
        while (b < semi && (*b == ' ' || *b == '\t' || *b == '+')) ++b;
        float v = 0.0f;
        std::from_chars(b, semi, v); // C locale; a bad number reads as 0
        *out[i] = v;
        p = semi + 1;
    }
    return true;
}

void HvXMLTag::AddAttribute(const char* n, const char* v)
{
    int32_t at = attributes.Count();
    if (!attributes.SetSize(at + 1)) return;
    // A slot past the count may still hold a string of a parse that is gone.
    if (attributes[at].key.IsBorrowed()) attributes[at].key.FreeBuffer();
    if (attributes[at].value.IsBorrowed()) attributes[at].value.FreeBuffer();
    attributes[at].key = n;
    attributes[at].value = v;
}

void HvXMLTag::AddAttribute(const HvString& n, const HvString& v) { AddAttribute(n.CStr(), v.CStr()); }

const HvString* HvXMLTag::FindAttribute(const char* n) const
{
    for (const Attribute& a : attributes)
        if (a.key == n) return &a.value;
    return nullptr;
}

void HvXMLTag::AddChild(HvXMLTag* tag)
{
    if (!tag) return;
    tag->nextSibling = nullptr;
    if (!lastChild || lastChild->nextSibling) { // the list was linked by hand
        lastChild = firstChild;
        while (lastChild && lastChild->nextSibling) lastChild = lastChild->nextSibling;
    }
    if (lastChild) lastChild->nextSibling = tag;
    else firstChild = tag;
    lastChild = tag;
}

int32_t HvXMLTag::GetChildCount() const
{
    int32_t n = 0;
    for (const HvXMLTag* c = firstChild; c; c = c->nextSibling) ++n;
    return n;
}
