// Fuzz target: the XML parser over arbitrary bytes, scanned in place (as for a
// mapped file) and through a plain stream, then written back out.
#include "foundation/HvXMLDocument.h"

#include "core/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// Equal texts (a string without a buffer equals an empty one).
bool Same(const HvString& a, const HvString& b) { return std::strcmp(a.CStr(), b.CStr()) == 0; }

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
