/*
 * Appends XML text to the caller's string while a stack of open elements records what each has
 * received so far. A start tag stays unended until a child, a text or Close decides how it ends,
 * so attributes must come before either. Stack depth doubles as indentation. The typed element
 * methods turn their value into text and share one routine that writes a whole element without
 * touching the stack, except to mark its parent.
 */
#include "foundation/HvXMLWriter.h"

#include <charconv>

#include "com/Com.h"
#include "foundation/HvXMLDocument.h"

HvXMLWriter::HvXMLWriter(std::string& out) : out_(out) { open_.reserve(8); }

void HvXMLWriter::BeginChild()
{
    // With nothing open the element is a root: no parent tag to end, no line break before it.
    if (open_.empty()) return;
    Frame& parent = open_.back();
    if (!parent.content) out_ += '>';
    parent.content = parent.children = true;
    out_ += '\n';
    // The parent is still on the stack, so a child of the root gets one tab, a grandchild two.
    out_.append(open_.size(), '\t');
}

void HvXMLWriter::Open(std::string_view name)
{
    BeginChild();
    out_ += '<';
    out_ += name;
    // The frame holds a view of the name, not a copy: the caller's characters must stay valid
    // until Close writes the end tag.
    open_.push_back({name});
}

void HvXMLWriter::Attribute(std::string_view name, std::string_view value)
{
    if (open_.empty() || open_.back().content) return; // only in a start tag
    out_ += ' ';
    out_ += name;
    out_ += " = \"";
    HvXMLDocument::AppendEscaped(out_, value);
    out_ += '"';
}

void HvXMLWriter::Close()
{
    if (open_.empty()) return;
    // A copy, since pop_back destroys the frame that the rest of the method reads.
    const Frame f = open_.back();
    open_.pop_back();
    if (!f.content) {
        out_ += "/>";
        return;
    }
    if (f.children) {
        out_ += '\n';
        // Counted after the pop, so the end tag lines up with its own start tag: no tab for the
        // root.
        out_.append(open_.size(), '\t');
    }
    out_ += "</";
    out_ += f.name;
    out_ += '>';
}

void HvXMLWriter::Finish()
{
    while (!open_.empty()) Close();
    out_ += '\n';
}

void HvXMLWriter::Body(std::string_view text)
{
    // An empty text leaves the start tag open, so attributes may still follow and Close can write
    // "/>".
    if (open_.empty() || open_.back().content || text.empty()) return;
    out_ += '>';
    HvXMLDocument::AppendText(out_, text);
    open_.back().content = true;
}

void HvXMLWriter::Leaf(std::string_view name, std::string_view text)
{
    // No frame is pushed, so the name need only last for this call.
    BeginChild();
    out_ += '<';
    out_ += name;
    if (text.empty()) {
        out_ += "/>";
        return;
    }
    out_ += '>';
    HvXMLDocument::AppendText(out_, text);
    out_ += "</";
    out_ += name;
    out_ += '>';
}

void HvXMLWriter::Text(std::string_view name, std::string_view text) { Leaf(name, text); }

void HvXMLWriter::Int(std::string_view name, long value)
{
    char buf[24];
    // to_chars writes no terminator, so the length comes from r.ptr. A 64-bit long takes at most
    // 20 characters.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    Leaf(name, std::string_view(buf, size_t(r.ptr - buf)));
}

void HvXMLWriter::UInt(std::string_view name, unsigned long value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    Leaf(name, std::string_view(buf, size_t(r.ptr - buf)));
}

void HvXMLWriter::Float(std::string_view name, float value)
{
    char buf[kFloatRoom];
    Leaf(name, std::string_view(buf, FormatFloat(buf, value)));
}

void HvXMLWriter::Bool(std::string_view name, bool value) { Leaf(name, value ? "TRUE" : "FALSE"); }

void HvXMLWriter::Guid(std::string_view name, const GUID& guid)
{
    std::string text;
    // 32 digits, four hyphens and two braces.
    text.reserve(38);
    AppendGuid(text, guid);
    Leaf(name, text);
}

void HvXMLWriter::AppendInt(std::string& out, long value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, size_t(r.ptr - buf));
}

void HvXMLWriter::AppendUInt(std::string& out, unsigned long value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, size_t(r.ptr - buf));
}

void HvXMLWriter::AppendFloat(std::string& out, float value)
{
    char buf[kFloatRoom];
    out.append(buf, FormatFloat(buf, value));
}

size_t HvXMLWriter::FormatFloat(char (&buf)[kFloatRoom], float value)
{
    // Fixed with six decimals, as "%f" of the double: exact, rounded to
    // nearest with ties to even, "inf" and "nan" as the C library writes
    // them. The longest text (-FLT_MAX) has 47 characters.
    const auto r = std::to_chars(buf, buf + kFloatRoom, static_cast<double>(value), std::chars_format::fixed, 6);
    return r.ec == std::errc() ? size_t(r.ptr - buf) : 0;
}

namespace {

// Highest digit first, padded with zeros: 0x2a with four digits gives "002a".
void AppendHex(std::string& out, uint32_t v, int digits)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kDigits[(v >> shift) & 0xF];
}

} // namespace

void HvXMLWriter::AppendGuid(std::string& out, const GUID& g)
{
    out += '{';
    AppendHex(out, uint32_t(g.Data1), 8);
    out += '-';
    AppendHex(out, g.Data2, 4);
    out += '-';
    AppendHex(out, g.Data3, 4);
    out += '-';
    AppendHex(out, g.Data4[0], 2);
    AppendHex(out, g.Data4[1], 2);
    out += '-';
    for (int i = 2; i < 8; ++i) AppendHex(out, g.Data4[i], 2);
    out += '}';
}
