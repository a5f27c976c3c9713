// Helpers for the record tests: save a record and read its text, load a text,
// and stream a record through its byte form.
#pragma once

#include <sstream>
#include <string>

#include "DataTestFolder.h"

template <class R>
std::string SavedText(R& record, DataTestFolder& f, const std::string& name)
{
    if (!record.SaveToFile(f.Index(name))) return "<save failed>";
    return f.Read(name);
}

template <class R>
std::string StreamBytes(const R& record)
{
    std::ostringstream out;
    record.Write(out);
    return out.str();
}

// Little-endian fields of a hand-built byte fixture.
inline std::string U32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}
inline std::string U16(uint16_t v) { return U32(v).substr(0, 2); }
inline std::string F32(float f)
{
    uint32_t bits;
    static_assert(sizeof bits == sizeof f);
    __builtin_memcpy(&bits, &f, 4);
    return U32(bits);
}
// An HvString stream form holding text and its zero (capacity = length + 1).
inline std::string Str(const std::string& text) { return U32(static_cast<uint32_t>(text.size() + 1)) + text + '\0'; }
// The null string's form: capacity 0.
inline std::string NullStr() { return U32(0); }

inline bool Contains(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

// The root of a parsed text (the document keeps the tree).
inline HvXMLTag* ParseRoot(HvXMLDocument& doc, const std::string& text)
{
    std::istringstream in(text);
    return doc.Parse(in) ? doc.GetParsedRoot() : nullptr;
}

// The text a tree writes.
inline std::string TreeText(const HvXMLDocument& doc)
{
    std::ostringstream out;
    doc.Write(out);
    return out.str();
}

// A written tree's text with its attributes as name="value".
inline std::string Compact(std::string t)
{
    for (size_t at; (at = t.find(" = ")) != std::string::npos;) t.replace(at, 3, 1, '=');
    return t;
}
