/*
 * Converts between setup values and the attribute text of an HvXMLTag. The writers format a value
 * and add it under the given name; SetupVector and the text-to-number functions go the other way.
 */
#include "data/SetupAttributes.h"

#include <string>

#include "data/DataFileFields.h"

void SetupVector(const HvString& text, float v[3]) { HvXMLTag::ParseVector3(text.CStr(), v[0], v[1], v[2]); }

void AttrText(HvXMLTag& tag, const char* name, const HvString& value) { tag.AddAttribute(name, value.CStr()); }

void AttrInt(HvXMLTag& tag, const char* name, int64_t value) { tag.AddAttribute(name, FormatInt(value).c_str()); }

void AttrUnsigned(HvXMLTag& tag, const char* name, uint32_t value)
{
    // Widened to 64 bits first, so 4294967295 is written as that number and not as -1.
    tag.AddAttribute(name, FormatInt(static_cast<int64_t>(value)).c_str());
}

void AttrVector(HvXMLTag& tag, const char* name, const float v[3])
{
    char buffer[3 * 64];
    HvXMLTag::FormatVector3(v[0], v[1], v[2], buffer, sizeof buffer);
    tag.AddAttribute(name, buffer);
}

void AttrF2(HvXMLTag& tag, const char* name, float value) { tag.AddAttribute(name, FormatF2(value).c_str()); }

void AttrOne(HvXMLTag& tag, const char* name) { tag.AddAttribute(name, "1"); }

HvXMLTag* AddElement(HvXMLTag& parent, const char* name)
{
    HvXMLTag* t = HvXMLTag::Create(name);
    parent.AddChild(t);
    return t;
}

HvString FilePart(const HvString& path)
{
    const std::string s = path.CStr() ? path.CStr() : "";
    const size_t slash = s.rfind('\\');
    // With no backslash the whole text is kept: "a\b.xml" gives "b.xml", "b.xml" stays, and "a\"
    // gives empty text.
    return HvString(slash == std::string::npos ? s.c_str() : s.c_str() + slash + 1);
}

int32_t SetupTextToInt(const HvString& text) { return TextToInt(text); }
float SetupTextToFloat(const HvString& text) { return TextToFloat(text); }
