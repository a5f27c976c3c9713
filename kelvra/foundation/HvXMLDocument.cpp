#include "foundation/HvXMLDocument.h"

HvXMLDocument::HvXMLDocument() = default;

HvXMLDocument::HvXMLDocument(const char* rootName) : newRoot_(HvXMLTag::Create(rootName ? rootName : "")) {}

namespace {

// One parser kept per thread for the next document: a program reads file after
// file, and each document would otherwise build a parser and its lists anew.
thread_local std::unique_ptr<HvXMLParser> t_spareParser;

} // namespace

HvXMLDocument::~HvXMLDocument()
{
    HvXMLTag::ReleaseTree(newRoot_);
    HvXMLTag::ReleaseTags(parsedTags_);
    HvXMLTag::ReleaseRun(parsedRun_);
    if (parser_ && !t_spareParser) { // the tree is back in the pool: its strings may go
        parser_->Recycle(parsedTags_);
        t_spareParser = std::move(parser_);
    }
}

bool HvXMLDocument::Parse(std::istream& in, const char* stopName)
{
    HvXMLTag::ReleaseTags(parsedTags_);
    HvXMLTag::ReleaseRun(parsedRun_);
    parsedRoot_ = nullptr;
    if (!parser_ && t_spareParser) parser_ = std::move(t_spareParser);
    if (parser_) parser_->Restart(in, stopName);
    else parser_ = std::make_unique<HvXMLParser>(in, stopName);
    bool ok = parser_->Parse();
    parsedRoot_ = parser_->TakeRoot(parsedTags_, parsedRun_);
    return ok;
}

HvXMLTag* HvXMLDocument::IsRootNamed(const char* name) const
{
    return parsedRoot_ && name && parsedRoot_->name == name ? parsedRoot_ : nullptr;
}

HvString HvXMLDocument::GetError() const { return parser_ ? parser_->GetError() : HvString(""); }

void HvXMLDocument::WriteEscaped(std::ostream& out, const HvString& text)
{
    const char* p = text.CStr();
    const char* run = p;
    for (; *p; ++p) {
        const char* entity = nullptr;
        switch (*p) {
        case '"': entity = "&quot;"; break;
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        default: continue;
        }
        out.write(run, p - run);
        out << entity;
        run = p + 1;
    }
    out.write(run, p - run);
}

void HvXMLDocument::WriteText(std::ostream& out, const HvString& text)
{
    // The parser drops leading whitespace, refuses a leading '/' and reads a
    // leading apostrophe as the start of a quoted string. A text beginning so is
    // written as one double-quoted string, which the parser reads back without
    // its quotes (inner double quotes are escaped, so the string ends where
    // meant).
    switch (text.CStr()[0]) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '/':
    case '\'':
        out << '"';
        WriteEscaped(out, text);
        out << '"';
        return;
    default:
        WriteEscaped(out, text);
    }
}

namespace {

void WriteTag(std::ostream& out, const HvXMLTag* tag, int depth)
{
    for (int i = 0; i < depth; ++i) out << '\t';
    out << '<' << tag->name;
    for (const HvXMLTag::Attribute& a : tag->attributes) {
        out << ' ' << a.key << " = \"";
        HvXMLDocument::WriteEscaped(out, a.value);
        out << '"';
    }
    if (tag->firstChild) {
        out << '>';
        for (const HvXMLTag* c = tag->firstChild; c; c = c->nextSibling) {
            out << '\n';
            WriteTag(out, c, depth + 1);
        }
        out << '\n';
        for (int i = 0; i < depth; ++i) out << '\t';
        out << "</" << tag->name << '>';
    } else if (tag->text.Length() == 0) {
        out << "/>";
    } else {
        out << '>';
        HvXMLDocument::WriteText(out, tag->text);
        out << "</" << tag->name << '>';
    }
}

} // namespace

void HvXMLDocument::Write(std::ostream& out) const
{
    if (!newRoot_) return;
    WriteTag(out, newRoot_, 0);
    out << '\n';
}
