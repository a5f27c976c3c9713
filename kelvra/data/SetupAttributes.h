// SetupAttributes: the attribute rules of a mission's setup elements, shared by
// the setup lists, the unit tree and the AI plans.
//
// Rules:
// - Attributes are taken in file order by exact name; the last of a name wins
//   because every one is applied in turn.
// - A setup boolean is true exactly for the text "1".
// - Vectors are "x;y;z;" with a missing number read as 0; written "%.2f;%.2f;%.2f;".
// - A float counts as significant when its magnitude exceeds 0.000001.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "foundation/HvXMLTag.h"

inline bool SetupBool(const HvString& text) { return text == "1"; }
void SetupVector(const HvString& text, float v[3]);
inline bool IsSignificant(float v) { return v > 0.000001f || v < -0.000001f; }

// Calls f(name, value) for every attribute of the tag in file order.
template <class F>
void ForEachAttribute(const HvXMLTag& tag, F&& f)
{
    for (const HvXMLTag::Attribute& a : tag.attributes) f(a.key, a.value);
}

void AttrText(HvXMLTag& tag, const char* name, const HvString& value);
void AttrInt(HvXMLTag& tag, const char* name, int64_t value);
void AttrUnsigned(HvXMLTag& tag, const char* name, uint32_t value);
void AttrVector(HvXMLTag& tag, const char* name, const float v[3]);
void AttrF2(HvXMLTag& tag, const char* name, float value); // "%.2f"
void AttrOne(HvXMLTag& tag, const char* name);             // "1"
// A new child element of that name, appended to parent.
HvXMLTag* AddElement(HvXMLTag& parent, const char* name);
// The text after the last backslash (the whole text when there is none).
HvString FilePart(const HvString& path);
