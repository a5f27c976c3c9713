// Fuzz target: the XML parser over arbitrary bytes, from a memory stream (as for
// a mapped file) and through a plain stream, then written back out. The memory
// stream is also parsed with a stop name no element can have: that parse
// copies its strings where the other reads them in place, and both must give
// the same tree and error.
#include "foundation/HvXMLDocument.h"

#include "core/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Equal texts (a string without a buffer equals an empty one).
bool Same(const HvString& a, const HvString& b) { return std::strcmp(a.CStr(), b.CStr()) == 0; }

// Equal trees: names, attributes and texts, in document order.
bool SameTree(const HvXMLTag* a, const HvXMLTag* b)
{
    std::vector<std::pair<const HvXMLTag*, const HvXMLTag*>> stack{{a, b}};
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        if (!x || !y) {
            if (x != y) return false;
            continue;
        }
        if (!Same(x->name, y->name) || !Same(x->text, y->text) || x->attributes.Count() != y->attributes.Count())
            return false;
        for (int32_t i = 0; i < x->attributes.Count(); ++i)
            if (!Same(x->attributes[i].key, y->attributes[i].key) || !Same(x->attributes[i].value, y->attributes[i].value))
                return false;
        stack.push_back({x->nextSibling, y->nextSibling});
        stack.push_back({x->firstChild, y->firstChild});
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    core::MemoryInputStream in(data, size);
    HvXMLDocument a;
    bool okA = a.Parse(in);
    std::istringstream copy(std::string(reinterpret_cast<const char*>(data), size));
    HvXMLDocument b;
    bool okB = b.Parse(copy, "stop");
    (void)okB;
    if (okA && !a.GetParsedRoot()) __builtin_trap();
    core::MemoryInputStream again(data, size);
    HvXMLDocument c;
    if (c.Parse(again, "<") != okA || !Same(c.GetError(), a.GetError()) ||
        !SameTree(a.GetParsedRoot(), c.GetParsedRoot()))
        __builtin_trap();
    // Rebuild the parsed tree under a writing root and write it.
    if (okA) {
        HvXMLDocument out("copy");
        HvXMLTag* r = a.GetParsedRoot();
        for (const HvXMLTag::Attribute& at : r->attributes) {
            bool plainName = at.key.Length() > 0;
            for (const char* c = at.key.CStr(); *c; ++c)
                plainName = plainName && ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || *c == '_');
            if (plainName) out.GetRoot()->AddAttribute(at.key, at.value);
        }
        out.GetRoot()->SetText(r->text);
        std::ostringstream text;
        out.Write(text);
        HvXMLDocument back;
        std::istringstream again(text.str());
        if (!back.Parse(again)) __builtin_trap(); // what we write we read
        // ... and read it as it was.
        const HvXMLTag* w = out.GetRoot();
        const HvXMLTag* b = back.GetParsedRoot();
        if (!b || !Same(b->text, w->text) || b->attributes.Count() != w->attributes.Count()) __builtin_trap();
        for (int32_t i = 0; i < w->attributes.Count(); ++i)
            if (!Same(b->attributes[i].key, w->attributes[i].key) || !Same(b->attributes[i].value, w->attributes[i].value))
                __builtin_trap();
    }
    return 0;
}
