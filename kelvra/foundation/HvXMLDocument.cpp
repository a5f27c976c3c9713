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

void HvXMLDocument::WriteEscaped(std::string& out, const HvString& text)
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
        out.append(run, size_t(p - run));
        out += entity;
        run = p + 1;
    }
    out.append(run, size_t(p - run));
}

void HvXMLDocument::WriteText(std::string& out, const HvString& text)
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
        out += '"';
        WriteEscaped(out, text);
        out += '"';
        return;
    default:
        WriteEscaped(out, text);
    }
}

namespace {

void WriteTag(std::string& out, const HvXMLTag* tag, int depth)
{
    out.append(size_t(depth), '\t');
    out += '<';
    out += tag->name.CStr();
    for (const HvXMLTag::Attribute& a : tag->attributes) {
        out += ' ';
        out += a.key.CStr();
        out += " = \"";
        HvXMLDocument::WriteEscaped(out, a.value);
        out += '"';
    }
    if (tag->firstChild) {
        out += '>';
        for (const HvXMLTag* c = tag->firstChild; c; c = c->nextSibling) {
            out += '\n';
            WriteTag(out, c, depth + 1);
        }
        out += '\n';
        out.append(size_t(depth), '\t');
        out += "</";
        out += tag->name.CStr();
        out += '>';
    } else if (tag->text.Length() == 0) {
        out += "/>";
    } else {
        out += '>';
        HvXMLDocument::WriteText(out, tag->text);
        out += "</";
        out += tag->name.CStr();
        out += '>';
    }
}

} // namespace

void HvXMLDocument::Write(std::ostream& out) const
{
    if (!newRoot_) return;
    std::string text;
    WriteTag(text, newRoot_, 0);
    text += '\n';
    out.write(text.data(), std::streamsize(text.size()));
}
