// HvXMLWriter: writes an XML document element by element into one text, in
// the form HvXMLDocument::Write gives a tree of tags (see HvXMLDocument.h),
// without building the tree: a save that knows its elements in order (the
// options file) makes no tag and no string per element.
//
// Open starts an element, Attribute adds to it until its first child or Body,
// Close ends the innermost one: "/>" with neither, "<x>text</x>" with a text,
// the children on lines of their own, indented by tabs, with one. Names are
// written as given; attribute values and texts are escaped (and a text quoted)
// as HvXMLDocument writes them. Numbers are written in the C locale whatever
// the process locale, without iostreams. Finish closes what is still open and
// ends the root's line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/HvString.h"

struct GUID; // com/Com.h

class HvXMLWriter {
public:
    // Appends to out, which the caller may have reserved.
    explicit HvXMLWriter(std::string& out);

    void Open(std::string_view name);
    void Attribute(std::string_view name, std::string_view value);
    void Attribute(std::string_view name, const HvString& value) { Attribute(name, View(value)); }
    void Attribute(std::string_view name, const char* value) { Attribute(name, std::string_view(value)); }
    // The text of the open element, which then takes no child (nothing for
    // an empty text).
    void Body(std::string_view text);
    void Close();
    void Finish();

    // Elements without children: their name and text (none for an empty one).
    void Text(std::string_view name, std::string_view text);
    void Text(std::string_view name, const HvString& text) { Text(name, View(text)); }
    void Text(std::string_view name, const char* text) { Text(name, std::string_view(text)); }
    void Int(std::string_view name, long value);
    void UInt(std::string_view name, unsigned long value);
    // "%f" of the value as a double.
    void Float(std::string_view name, float value);
    // "TRUE" or "FALSE".
    void Bool(std::string_view name, bool value);
    // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", lower case.
    void Guid(std::string_view name, const GUID& guid);

    // The texts of the numbers above, appended to out.
    static void AppendInt(std::string& out, long value);
    static void AppendUInt(std::string& out, unsigned long value);
    static void AppendFloat(std::string& out, float value);
    static void AppendGuid(std::string& out, const GUID& guid);

    static constexpr size_t kFloatRoom = 64;
    static size_t FormatFloat(char (&buf)[kFloatRoom], float value);

    static std::string_view View(const HvString& s) { return {s.CStr(), s.Length()}; }

private:
    struct Frame {
        std::string_view name;
        bool content = false; // a child or a text was written: the start tag is closed
        bool children = false;
    };
    // Ends the open start tag, when there is one, before a child.
    void BeginChild();
    void Leaf(std::string_view name, std::string_view text);

    std::string& out_;
    std::vector<Frame> open_;
};
