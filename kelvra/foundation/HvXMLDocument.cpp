#include "foundation/HvXMLDocument.h"

#include "foundation/HvXMLWriter.h"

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

void HvXMLDocument::AppendEscaped(std::string& out, std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* run = p;
    for (; p < end; ++p) {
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

void HvXMLDocument::AppendText(std::string& out, std::string_view text)
{
    // The parser drops leading whitespace, refuses a leading '/' and reads a
    // leading apostrophe as the start of a quoted string. A text beginning so is
    // written as one double-quoted string, which the parser reads back without
    // its quotes (inner double quotes are escaped, so the string ends where
    // meant).
    switch (text.empty() ? '\0' : text[0]) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '/':
    case '\'':
        out += '"';
        AppendEscaped(out, text);
        out += '"';
        return;
    default:
        AppendEscaped(out, text);
    }
}

void HvXMLDocument::WriteEscaped(std::string& out, const HvString& text) { AppendEscaped(out, HvXMLWriter::View(text)); }

void HvXMLDocument::WriteText(std::string& out, const HvString& text) { AppendText(out, HvXMLWriter::View(text)); }

namespace {

void WriteTag(HvXMLWriter& out, const HvXMLTag* tag)
{
    out.Open(HvXMLWriter::View(tag->name));
    for (const HvXMLTag::Attribute& a : tag->attributes) out.Attribute(HvXMLWriter::View(a.key), a.value);
    if (tag->firstChild) {
        for (const HvXMLTag* c = tag->firstChild; c; c = c->nextSibling) WriteTag(out, c);
    } else {
        out.Body(HvXMLWriter::View(tag->text));
    }
    out.Close();
}

} // namespace

void HvXMLDocument::Write(std::ostream& out) const
{
    if (!newRoot_) return;
    std::string text;
    HvXMLWriter writer(text);
    WriteTag(writer, newRoot_);
    writer.Finish();
    out.write(text.data(), std::streamsize(text.size()));
}
