// HvXMLDocument: reads an XML stream into a tree of HvXMLTag, or holds a new
// root tag for writing and writes its tree.
//
// Each document owns the tags of its trees (the parsed one and the one built
// under its new root): they go back to the tag pool when the document is
// destroyed or parses again, never while it lives, so any number of documents
// can be open at once. Tags added under the new root become the document's.
//
// Writing (HvXMLWriter writes the same without a tree): tab-indented,
// attributes as  name = "value", an element without children or text as
// "/>", the four characters " & < > escaped as entities, no declaration line;
// a newline after the root. A text beginning with whitespace, '/' or an
// apostrophe is written double-quoted (see WriteText), so that every text and
// attribute value written reads back as it was.
#pragma once

#include "foundation/HvString.h"
#include "foundation/HvXMLParser.h"
#include "foundation/HvXMLTag.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class HvXMLDocument {
public:
    HvXMLDocument();
    explicit HvXMLDocument(const char* rootName);
    virtual ~HvXMLDocument();
    HvXMLDocument(const HvXMLDocument&) = delete;
    HvXMLDocument& operator=(const HvXMLDocument&) = delete;

    // Replaces any earlier parse; true when no error occurred. With a stop name
    // the tree holds what came before the first element of that name.
    bool Parse(std::istream& in, const char* stopName = nullptr);
    HvXMLTag* IsRootNamed(const char* name) const;
    HvXMLTag* GetParsedRoot() const { return parsedRoot_; }
    HvXMLTag* GetRoot() const { return newRoot_; }
    HvString GetError() const;
    // The document made in one buffer and given to the stream in one write.
    void Write(std::ostream& out) const;

    static void WriteEscaped(std::string& out, const HvString& text);
    static void AppendEscaped(std::string& out, std::string_view text);
    // An element's text as the parser reads it back: escaped, and double-quoted
    // when it begins with whitespace, '/' or an apostrophe.
    static void WriteText(std::string& out, const HvString& text);
    static void AppendText(std::string& out, std::string_view text);

private:
    HvXMLTag* newRoot_ = nullptr;
    std::unique_ptr<HvXMLParser> parser_;
    HvXMLTag* parsedRoot_ = nullptr;
    std::vector<HvXMLTag*> parsedTags_; // the parse's single tags, in the order taken
    HvMemoryPoolRun parsedRun_;         // or the pool blocks that hold its tags
};
