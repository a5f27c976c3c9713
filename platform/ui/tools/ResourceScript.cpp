/*
 * Turns the text of a resource script into C++ source: one function that registers the script's
 * dialogs, menus, strings, pictures and AVI data, preceded by the arrays those calls copy from.
 * Compile runs the stages in order: Lexer splits the whole text into tokens, Parser walks them
 * once and fills three strings (includes, data, body), and Compile joins these around fixed text.
 * Names in the script are not resolved here but pass into the output as they stand, for the C++
 * compiler to look up in the included headers. VERSIONINFO is the exception, being built into
 * finished bytes here. A mistake at any stage is thrown as a Failure and becomes a single error
 * text with its script line.
 */
#include "ResourceScript.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace rc {

namespace {

// Open and Close stand for braces as well as for BEGIN and END, so the parser needs one check for
// both spellings. End is the last token of a list and the default of a new Token.
enum class Kind { Name, Number, String, Comma, Bar, Open, Close, Include, End };

struct Token {
    // Next returns a token with this default when the text has run out, so end of input needs no
    // case of its own.
    Kind kind = Kind::End;
    // For a String the text with its escapes already resolved; for a Number the spelling from the
    // script, sign and L suffix included; for an Include the name with its quotes or brackets. The
    // punctuation tokens leave it empty.
    std::string text;
    int line = 0;
};

// Thrown by value from the lexer and the parser, and caught in Compile, which puts the script's
// name in front. Nothing between catches it, so parsing stops at the first mistake.
struct Failure {
    int line;
    std::string why;
};

class Lexer {
public:
    // Keeps a reference, not a copy: the text has to outlive the lexer, as it does in Compile.
    explicit Lexer(const std::string& s) : s_(s) {}

    // The list ends with one End token and is therefore never empty. Parser::Peek counts on that
    // when it takes the size minus one.
    std::vector<Token> All()
    {
        std::vector<Token> out;
        for (;;) {
            Token t = Next();
            out.push_back(t);
            if (t.kind == Kind::End) return out;
        }
    }

private:
    Token Next()
    {
        Skip();
        Token t;
        // Taken after Skip, so the line is that of the token itself and not of blanks or comments
        // before it.
        t.line = line_;
        if (i_ >= s_.size()) return t;
        const char c = s_[i_];
        if (c == ',') return ++i_, t.kind = Kind::Comma, t;
        if (c == '|') return ++i_, t.kind = Kind::Bar, t;
        if (c == '{') return ++i_, t.kind = Kind::Open, t;
        if (c == '}') return ++i_, t.kind = Kind::Close, t;
        if (c == '"') return String(t);
        if (c == '#') {
            // A directive takes the rest of its line, comments included. With a // remark after
            // the name the last character is no longer a quote or bracket, and the check below
            // refuses the line.
            size_t e = i_;
            while (e < s_.size() && s_[e] != '\n') ++e;
            std::string directive = s_.substr(i_, e - i_);
            i_ = e;
            if (directive.rfind("#include", 0) != 0) throw Failure{t.line, "unknown directive " + directive};
            t.kind = Kind::Include;
            t.text = directive.substr(8);
            const size_t a = t.text.find_first_not_of(" \t");
            // The carriage return is trimmed too, since a script with CRLF line ends leaves one
            // before the newline.
            const size_t b = t.text.find_last_not_of(" \t\r");
            t.text = a == std::string::npos ? std::string() : t.text.substr(a, b - a + 1);
            // Three characters is the least that holds a name between its two delimiters; a bare
            // pair of quotes is refused.
            if (t.text.size() < 3 || !((t.text.front() == '"' && t.text.back() == '"') ||
                                       (t.text.front() == '<' && t.text.back() == '>')))
                throw Failure{t.line, "#include needs a quoted or bracketed name"};
            return t;
        }
        // A minus belongs to the number only when a digit follows directly. There is no
        // arithmetic: 5-3 becomes the two numbers 5 and -3, which the parser then refuses wherever
        // it wants a comma between them.
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
            // Runs over letters as well as digits, so that 12ab is one bad number and does not
            // fall apart into 12 and a name ab.
            size_t e = i_ + 1;
            while (e < s_.size() && std::isalnum(static_cast<unsigned char>(s_[e]))) ++e;
            t.kind = Kind::Number;
            t.text = s_.substr(i_, e - i_);
            i_ = e;
            std::string digits = t.text[0] == '-' ? t.text.substr(1) : t.text;
            // A trailing L (a 32-bit number) is kept in the text; C++ reads it the same.
            if (digits.size() > 1 && (digits.back() == 'L' || digits.back() == 'l')) digits.pop_back();
            // More than two characters are asked for, so a lone 0x is checked as a decimal and
            // fails on its x. The L has gone by now: 0x10L is checked as 0x10, and 0xL as 0x.
            const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
            for (size_t k = hex ? 2 : 0; k < digits.size(); ++k)
                if (!(hex ? std::isxdigit(static_cast<unsigned char>(digits[k])) : std::isdigit(static_cast<unsigned char>(digits[k]))))
                    throw Failure{t.line, "bad number " + t.text};
            return t;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t e = i_ + 1;
            while (e < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[e])) || s_[e] == '_')) ++e;
            t.kind = Kind::Name;
            t.text = s_.substr(i_, e - i_);
            i_ = e;
            // The text stays, but the kind changes, so neither word can serve as an id or a style
            // name. It is also what ends the option loops in Dialog and VersionInfo, which run
            // while names follow.
            if (t.text == "BEGIN") t.kind = Kind::Open;
            else if (t.text == "END") t.kind = Kind::Close;
            return t;
        }
        throw Failure{t.line, std::string("unexpected character '") + c + "'"};
    }

    // Called with the position on the opening quote and the token's line already set. A string may
    // not run over a line end, which is why no lines are counted here.
    Token String(Token t)
    {
        ++i_;
        t.kind = Kind::String;
        for (;;) {
            if (i_ >= s_.size() || s_[i_] == '\n') throw Failure{t.line, "unterminated string"};
            const char c = s_[i_++];
            if (c == '"') {
                // Two quotes in a row stand for one quote inside the string: "a""b" gives a"b. A
                // single one ends it.
                if (i_ < s_.size() && s_[i_] == '"') {
                    t.text += '"';
                    ++i_;
                    continue;
                }
                return t;
            }
            if (c == '\\' && i_ < s_.size()) {
                // Exactly one character follows the backslash, so \012 gives a zero byte and then
                // the digits 1 and 2, not an octal escape.
                const char e = s_[i_++];
                if (e == 'n') t.text += '\n';
                else if (e == 't') t.text += '\t';
                else if (e == '\\' || e == '"') t.text += e;
                else if (e == '0') t.text += '\0';
                else throw Failure{t.line, std::string("unknown escape \\") + e};
                continue;
            }
            t.text += c;
        }
    }

    void Skip()
    {
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '\n') {
                ++line_;
                ++i_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++i_;
            } else if (s_.compare(i_, 2, "//") == 0) {
                while (i_ < s_.size() && s_[i_] != '\n') ++i_;
            } else if (s_.compare(i_, 2, "/*") == 0) {
                const size_t e = s_.find("*/", i_ + 2);
                if (e == std::string::npos) throw Failure{line_, "unterminated comment"};
                for (size_t k = i_; k < e; ++k)
                    if (s_[k] == '\n') ++line_;
                i_ = e + 2;
            } else {
                return;
            }
        }
    }

    const std::string& s_;
    size_t i_ = 0;
    int line_ = 1;
};

// A C++ string literal; bytes outside printable ASCII as three-digit octal
// escapes, so that no following digit joins them.
std::string Literal(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F && c != '?') {
            out += static_cast<char>(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\%03o", c);
            out += b;
        }
    }
    return out + "\"";
}

// A recursive descent over the token list with one token of lookahead. The methods named after a
// resource type read that resource from behind its type word and hand back or append generated
// C++.
class Parser {
public:
    Parser(std::vector<Token> tokens, std::string folder) : t_(std::move(tokens)), folder_(std::move(folder)) {}

    // Appends to three separate texts because the order in the output differs from the script:
    // includes come first wherever they stood, then the data arrays, then the calls, which name
    // those arrays.
    void Run(std::string& includes, std::string& data, std::string& body)
    {
        int avis = 0, icons = 0, cursors = 0;
        while (Peek().kind != Kind::End) {
            if (Peek().kind == Kind::Include) {
                includes += "#include " + Take().text + "\n";
                continue;
            }
            const Token id = Id();
            // STRINGTABLE has no id in front, so it is recognised in the place where other
            // resources have theirs.
            if (id.kind == Kind::Name && id.text == "STRINGTABLE") {
                body += StringTable();
                continue;
            }
            const Token what = Expect(Kind::Name, "a resource type");
            if (what.text == "DIALOG" || what.text == "DIALOGEX") body += Dialog(id);
            else if (what.text == "MENU" || what.text == "MENUEX") body += Menu(id);
            else if (what.text == "AVI") body += Avi(id, avis++, data);
            else if (what.text == "ICON") body += Icon(id, icons++, data, false);
            else if (what.text == "CURSOR") body += Icon(id, cursors++, data, true);
            else if (what.text == "VERSIONINFO") VersionInfo(what, data);
            else throw Failure{what.line, "unknown resource type " + what.text};
        }
    }

private:
    // The index is held at the last token, so looking past the end keeps giving End.
    const Token& Peek() const { return t_[std::min(at_, t_.size() - 1)]; }
    Token Take()
    {
        Token t = Peek();
        // End is never stepped over. A block without its END therefore meets End where a statement
        // should begin, and the Expect or Id there throws, so the loops that wait for Close cannot
        // run on forever.
        if (at_ < t_.size() - 1) ++at_;
        return t;
    }
    Token Expect(Kind k, const char* what)
    {
        if (Peek().kind != k) throw Failure{Peek().line, std::string("expected ") + what};
        return Take();
    }
    void Comma() { Expect(Kind::Comma, "a comma"); }
    Token Id()
    {
        if (Peek().kind != Kind::Name && Peek().kind != Kind::Number) throw Failure{Peek().line, "expected an id"};
        return Take();
    }
    std::string Number()
    {
        const Token n = Expect(Kind::Number, "a number");
        return n.text;
    }
    // Names and numbers joined by |.
    std::string Style()
    {
        // The bar alone decides where a style stops. In STYLE WS_POPUP | WS_CAPTION CAPTION "x"
        // the second CAPTION has no bar before it and is left for the caller as the next option.
        std::string out = Id().text;
        while (Peek().kind == Kind::Bar) {
            Take();
            out += " | " + Id().text;
        }
        return out;
    }

    std::string Dialog(const Token& id)
    {
        std::string x = Number();
        Comma();
        std::string y = Number();
        Comma();
        std::string cx = Number();
        Comma();
        std::string cy = Number();
        std::string style = "0", exStyle = "0", caption;
        bool hasCaption = false;
        // Options may come in any order, and a repeated one replaces the earlier. FONT is read so
        // that the script parses, but its values do not reach the output.
        while (Peek().kind == Kind::Name) {
            const Token option = Take();
            if (option.text == "STYLE") style = Style();
            else if (option.text == "EXSTYLE") exStyle = Style();
            else if (option.text == "CAPTION") caption = Expect(Kind::String, "the caption").text, hasCaption = true;
            else if (option.text == "FONT") {
                Number();
                Comma();
                Expect(Kind::String, "the font's face");
                while (Peek().kind == Kind::Comma) Take(), Id(); // weight, italic, charset
            } else {
                throw Failure{option.line, "unknown dialog option " + option.text};
            }
        }
        Expect(Kind::Open, "BEGIN");
        std::string items;
        while (Peek().kind != Kind::Close) {
            const Token control = Expect(Kind::Name, "CONTROL or END");
            if (control.text != "CONTROL") throw Failure{control.line, "unknown dialog statement " + control.text};
            const std::string text = Expect(Kind::String, "the control's text").text;
            Comma();
            const std::string cid = Id().text;
            Comma();
            const std::string cls = Expect(Kind::String, "the control's class").text;
            Comma();
            const std::string cstyle = Style();
            std::string n[4];
            for (std::string& v : n) {
                Comma();
                v = Number();
            }
            // The script gives text, id, class, style and four numbers; the generated entry puts
            // the class first and then the text. The field order must match the item type in
            // ui/Dialog.h, as the entry is a plain brace list.
            items += "            {" + Literal(cls) + ", " + Literal(text) + ", " + cid + ", " + cstyle + ", " + n[0] +
                     ", " + n[1] + ", " + n[2] + ", " + n[3] + "},\n";
        }
        Take();
        std::string out = "    {\n        ui::DialogTemplate t;\n";
        out += "        t.id = static_cast<WORD>(" + id.text + ");\n";
        out += "        t.style = " + style + ";\n        t.exStyle = " + exStyle + ";\n";
        out += "        t.x = " + x + ";\n        t.y = " + y + ";\n        t.cx = " + cx + ";\n        t.cy = " + cy + ";\n";
        // Told apart by the flag and not by an empty text: CAPTION "" still writes an assignment,
        // while a dialog without CAPTION leaves the template's own default.
        if (hasCaption) out += "        t.caption = " + Literal(caption) + ";\n";
        if (!items.empty()) out += "        t.items = {\n" + items + "        };\n";
        out += "        ui::RegisterDialogTemplate(module, t);\n    }\n";
        return out;
    }

    // Reads one block from BEGIN to END and calls itself for each POPUP. Depth starts at 0, so 17
    // nested blocks pass and the next is refused, which bounds the recursion. The indent only
    // shapes the generated text.
    std::string MenuItems(int depth, const std::string& indent)
    {
        if (depth > 16) throw Failure{Peek().line, "menus nested too deep"};
        Expect(Kind::Open, "BEGIN");
        std::string out;
        while (Peek().kind != Kind::Close) {
            const Token what = Expect(Kind::Name, "MENUITEM, POPUP or END");
            // SEPARATOR is a bare name where an ordinary item has a quoted text, so the next
            // token's kind is enough to tell them apart.
            if (what.text == "MENUITEM" && Peek().kind == Kind::Name && Peek().text == "SEPARATOR") {
                Take();
                out += indent + "{\"\", 0, MF_SEPARATOR, {}},\n";
                continue;
            }
            if (what.text != "MENUITEM" && what.text != "POPUP")
                throw Failure{what.line, "unknown menu statement " + what.text};
            const std::string text = Expect(Kind::String, "the item's text").text;
            std::string id = "0";
            if (what.text == "MENUITEM") {
                Comma();
                id = Id().text;
            }
            // Options are joined to this start value: MENUITEM "Exit", 5, GRAYED gives the flags 0
            // | MF_GRAYED. A POPUP has no id in the script and is written with 0.
            std::string flags = what.text == "POPUP" ? "MF_POPUP" : "0";
            while (Peek().kind == Kind::Comma) {
                Take();
                const Token o = Expect(Kind::Name, "an item option");
                if (o.text == "GRAYED") flags += " | MF_GRAYED";
                else if (o.text == "INACTIVE") flags += " | MF_DISABLED";
                else if (o.text == "CHECKED") flags += " | MF_CHECKED";
                else throw Failure{o.line, "unknown item option " + o.text};
            }
            if (what.text == "POPUP") {
                const std::string sub = MenuItems(depth + 1, indent + "    ");
                out += indent + "{" + Literal(text) + ", 0, " + flags + ", {\n" + sub + indent + "}},\n";
            } else {
                out += indent + "{" + Literal(text) + ", static_cast<UINT>(" + id + "), " + flags + ", {}},\n";
            }
        }
        Take();
        return out;
    }

    std::string Menu(const Token& id)
    {
        const std::string items = MenuItems(0, "            ");
        std::string out = "    {\n        ui::MenuTemplate m;\n";
        out += "        m.id = static_cast<WORD>(" + id.text + ");\n";
        if (!items.empty()) out += "        m.items = {\n" + items + "        };\n";
        out += "        ui::RegisterMenuTemplate(module, m);\n    }\n";
        return out;
    }

    // The bytes of a file the script embeds, which lies beside it or below.
    std::string Embedded(const Token& file, const char* kind)
    {
        // Two dots are refused anywhere in the name, so a..b.ico fails as well; a folder below, as
        // in art/a.ico, is accepted.
        if (file.text.find("..") != std::string::npos || file.text.empty() || file.text[0] == '/')
            throw Failure{file.line, std::string("the ") + kind + " file must lie beside the script: " + file.text};
        std::ifstream in(folder_ + "/" + file.text, std::ios::binary);
        if (!in) throw Failure{file.line, "cannot read " + file.text};
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // An icon or cursor file's first picture, 32 bits (its alpha) or 24 bits
    // (with the AND mask for transparency), as 0xAARRGGBB words from the top
    // row. A cursor file differs in its type (2) and in its directory entry,
    // whose two words after the colour count are the hot spot.
    std::string Icon(const Token& id, int n, std::string& data, bool cursor)
    {
        const char* kind = cursor ? "cursor" : "icon";
        const Token file = Expect(Kind::String, cursor ? "the cursor file's name" : "the icon file's name");
        const std::string bytes = Embedded(file, kind);
        // Reads little-endian and checks the length on each call, so the header fields below need
        // no checks of their own. The pixel loop indexes the bytes directly and relies on the size
        // check before it.
        auto u16 = [&](size_t at) {
            if (at + 2 > bytes.size()) throw Failure{file.line, file.text + ": cut short"};
            return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at]) |
                                         (static_cast<unsigned char>(bytes[at + 1]) << 8));
        };
        auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
        if (u16(0) != 0 || u16(2) != (cursor ? 2u : 1u) || u16(4) == 0)
            throw Failure{file.line, file.text + ": not " + (cursor ? "a cursor" : "an icon") + " file"};
        // The file header takes 6 bytes and the first directory entry follows; its bytes 8 and 12
        // hold the picture's size and offset. Further entries are not looked at.
        const uint32_t size = u32(6 + 8), offset = u32(6 + 12);
        // The offset is tested first so that the subtraction cannot wrap; adding offset and size
        // as 32-bit numbers could. The 40 is the length of a BITMAPINFOHEADER, which also turns
        // away pictures stored as PNG.
        if (offset > bytes.size() || size > bytes.size() - offset || size < 40 || u32(offset) != 40)
            throw Failure{file.line, file.text + ": the picture is not a bitmap within the file"};
        const int32_t width = static_cast<int32_t>(u32(offset + 4)), doubled = static_cast<int32_t>(u32(offset + 8));
        const uint32_t bits = u16(offset + 14), compression = u32(offset + 16);
        // The bitmap header counts the colour rows and the mask rows together, so a picture 32
        // high says 64. A negative height gives less than 1 and is refused below.
        const int32_t height = doubled / 2;
        if (width < 1 || width > 256 || height < 1 || height > 256 || (bits != 32 && bits != 24) || compression != 0)
            throw Failure{file.line, file.text + ": only uncompressed 24- and 32-bit pictures up to 256 pixels"};
        // Rows are padded to 4 bytes. At 17 pixels and 24 bits, 408 bits make 13 words, or 52
        // bytes for 51 of colour; the mask row of 17 bits takes 4 bytes.
        const size_t colourRow = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
        const size_t maskRow = ((static_cast<size_t>(width) + 31) / 32) * 4;
        const size_t colours = offset + 40, mask = colours + colourRow * static_cast<size_t>(height);
        // The mask has to be present for 32-bit pictures too, because the loop reads its byte
        // before it looks at the depth.
        if (mask + maskRow * static_cast<size_t>(height) > offset + size)
            throw Failure{file.line, file.text + ": cut short"};
        const std::string name = (cursor ? "kCursor" : "kIcon") + std::to_string(n);
        data += "const uint32_t " + name + "[] = {";
        for (int32_t y = 0; y < height; ++y) {
            const size_t row = static_cast<size_t>(height - 1 - y); // bottom-up in the file
            for (int32_t x = 0; x < width; ++x) {
                const size_t at = colours + row * colourRow + static_cast<size_t>(x) * (bits / 8);
                const uint32_t b = static_cast<unsigned char>(bytes[at]), g = static_cast<unsigned char>(bytes[at + 1]),
                               r = static_cast<unsigned char>(bytes[at + 2]);
                uint32_t a = bits == 32 ? static_cast<unsigned char>(bytes[at + 3]) : 0xFFu;
                const unsigned char m = static_cast<unsigned char>(bytes[mask + row * maskRow + static_cast<size_t>(x) / 8]);
                // The leftmost pixel is the highest bit of a mask byte: x = 10 looks at byte 1
                // with 0x80 >> 2, or 0x20. A set bit means transparent; a 32-bit picture keeps its
                // own alpha and ignores the mask.
                if (bits == 24 && (m & (0x80 >> (x % 8)))) a = 0;
                if ((y * width + x) % 8 == 0) data += "\n   ";
                char word[16];
                // The file has blue first: the bytes 10 20 30 (hex) of an opaque 24-bit pixel
                // become 0xFF302010.
                std::snprintf(word, sizeof word, " 0x%08X,", (a << 24) | (r << 16) | (g << 8) | b);
                data += word;
            }
        }
        data += "\n};\n";
        const std::string dims = std::to_string(width) + ", " + std::to_string(height);
        const std::string words =
            "std::vector<uint32_t>(" + name + ", " + name + " + sizeof " + name + " / sizeof " + name + "[0])";
        // The hot spot is read only for a cursor, since an icon's directory entry uses the same
        // two words for planes and bit count.
        if (cursor)
            return "    win::RegisterCursorResource(module, static_cast<WORD>(" + id.text + "), " + dims + ", POINT{" +
                   std::to_string(u16(6 + 4)) + ", " + std::to_string(u16(6 + 6)) + "}, " + words + ");\n";
        return "    win::RegisterIconResource(module, static_cast<WORD>(" + id.text + "), " + dims + ", " + words + ");\n";
    }

    std::string Avi(const Token& id, int n, std::string& data)
    {
        const Token file = Expect(Kind::String, "the AVI file's name");
        const std::string bytes = Embedded(file, "AVI");
        const std::string name = "kAvi" + std::to_string(n);
        data += "const uint8_t " + name + "[] = {";
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i % 16 == 0) data += "\n   ";
            data.append(" ").append(std::to_string(static_cast<unsigned char>(bytes[i]))).append(",");
        }
        data += "\n};\n";
        // Plain sizeof serves as the element count here because the array holds bytes; Icon has to
        // divide by the size of a word.
        return "    ui::RegisterAviResource(module, static_cast<WORD>(" + id.text + "), std::vector<uint8_t>(" + name +
               ", " + name + " + sizeof " + name + "));\n";
    }

    // --- STRINGTABLE: "id, text" or "id text" lines between BEGIN and END.
    std::string StringTable()
    {
        Expect(Kind::Open, "BEGIN");
        std::string out;
        while (Peek().kind != Kind::Close) {
            const Token id = Id();
            if (Peek().kind == Kind::Comma) Take();
            const Token text = Expect(Kind::String, "the string's text");
            out += "    ui::RegisterStringResource(module, static_cast<UINT>(" + id.text + "), " + Literal(text.text) +
                   ");\n";
        }
        Take();
        return out;
    }

    // --- VERSIONINFO: compiled here into the binary tree that platform/core's
    // version query reads from the module's "corvane_version" section. Its
    // numbers are literals (the tree is built before any header is compiled).

    static uint32_t Value(const Token& n)
    {
        // The number's text still carries its L, which strtoll would stop at. Base 0 follows the C
        // prefixes, so 010 is 8, and 08 is refused because reading stops before the 8.
        std::string text = n.text;
        if (text.size() > 1 && (text.back() == 'L' || text.back() == 'l')) text.pop_back();
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(text.c_str(), &end, 0);
        // Accepts what fits 32 bits either signed or unsigned: -1 passes and becomes 0xFFFFFFFF.
        // Callers that want 16 bits check for that themselves.
        if (errno != 0 || *end != '\0' || v < -0x80000000LL || v > 0xFFFFFFFFLL)
            throw Failure{n.line, "bad number " + n.text};
        return static_cast<uint32_t>(v);
    }
    uint32_t NumberExpression()
    {
        uint32_t v = Value(Expect(Kind::Number, "a number"));
        while (Peek().kind == Kind::Bar) {
            Take();
            v |= Value(Expect(Kind::Number, "a number"));
        }
        return v;
    }
    // Four numbers "a, b, c, d" as the two 32-bit halves (a, b), (c, d).
    std::pair<uint32_t, uint32_t> Quad()
    {
        uint32_t n[4];
        for (int i = 0; i < 4; ++i) {
            if (i) Comma();
            const Token t = Expect(Kind::Number, "a version number");
            n[i] = Value(t);
            // Catches negative numbers too, as Value has already turned them into large unsigned
            // ones. 1, 2, 3, 4 gives 0x00010002 and 0x00030004.
            if (n[i] > 0xFFFF) throw Failure{t.line, "a version number is 0 to 65535"};
        }
        return {n[0] << 16 | n[1], n[2] << 16 | n[3]};
    }

    // Script text is Windows-1252.
    static std::u16string Wide(const std::string& s)
    {
        static const char16_t k80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                         0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
        std::u16string out;
        // Only 0x80 to 0x9F go through the table; the other bytes have the same number in Unicode.
        // The loop variable must be unsigned, or bytes from 0x80 up would be negative where char
        // is signed.
        for (unsigned char c : s) out += (c >= 0x80 && c < 0xA0) ? k80[c - 0x80] : static_cast<char16_t>(c);
        return out;
    }
    static void Put16(std::string& b, uint32_t v)
    {
        // Low byte first by shifting, so the result does not depend on the byte order of the
        // machine that runs the build.
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8 & 0xFF);
    }
    static void Put32(std::string& b, uint32_t v)
    {
        Put16(b, v & 0xFFFF);
        Put16(b, v >> 16);
    }
    static void Pad(std::string& b)
    {
        while (b.size() % 4) b += '\0';
    }
    // One node: length, value length (characters for a text), type (1 text,
    // 0 binary), the key, the value and the children, each on a 4-byte boundary.
    static std::string Node(int line, const std::string& key, const std::string& value, uint16_t valueLength, bool text,
                            const std::string& children)
    {
        // Room for the three 16-bit header words, filled in at the end when the total length is
        // known. With key "A" and text "1" the key ends at byte 10, padding brings it to 12, and
        // the value with its terminator ends at 16: length 16, value length 2, type 1.
        std::string b(6, '\0');
        for (char16_t c : Wide(key)) Put16(b, c);
        Put16(b, 0);
        Pad(b);
        b += value;
        if (!children.empty()) {
            // Pad counts from the node's own start, so alignment holds in the whole tree only if
            // each node begins on a 4-byte boundary in its parent. This line sees to it for the
            // first child, VersionChildren for the later ones.
            Pad(b);
            b += children;
        }
        // The length field has 16 bits. The check also covers the casts of the value length in the
        // callers: a value long enough to wrap there makes the node too long here.
        if (b.size() > 0xFFFF) throw Failure{line, "the version resource is longer than 65535 bytes"};
        b[0] = static_cast<char>(b.size() & 0xFF);
        b[1] = static_cast<char>(b.size() >> 8);
        b[2] = static_cast<char>(valueLength & 0xFF);
        b[3] = static_cast<char>(valueLength >> 8);
        b[4] = text ? 1 : 0;
        return b;
    }
    // Returns the nodes between BEGIN and END one after another, calling itself for a BLOCK;
    // depths 0 to 4 are accepted. Children are complete before their parent is made, since the
    // parent's length includes them.
    std::string VersionChildren(int depth)
    {
        if (depth > 4) throw Failure{Peek().line, "version blocks nested too deep"};
        Expect(Kind::Open, "BEGIN");
        std::string out;
        while (Peek().kind != Kind::Close) {
            const Token what = Expect(Kind::Name, "BLOCK, VALUE or END");
            const std::string key = Expect(Kind::String, "the name").text;
            std::string node;
            if (what.text == "BLOCK") {
                node = Node(what.line, key, "", 0, true, VersionChildren(depth + 1));
            } else if (what.text == "VALUE") {
                Comma();
                if (Peek().kind == Kind::String) {
                    std::string text = Take().text;
                    while (!text.empty() && text.back() == '\0') text.pop_back(); // one terminator is added
                    std::string value;
                    for (char16_t c : Wide(text)) Put16(value, c);
                    Put16(value, 0);
                    node = Node(what.line, key, value, static_cast<uint16_t>(value.size() / 2), true, "");
                } else {
                    std::string value;
                    for (;;) {
                        const Token n = Expect(Kind::Number, "a text or numbers");
                        // The suffix sets the width of each number on its own. VALUE
                        // "Translation", 0x409, 1252 gives the four bytes 09 04 E4 04; with an L
                        // on both it would give eight. L is no hex digit, so the last character
                        // decides without doubt.
                        const bool wide = n.text.back() == 'L' || n.text.back() == 'l';
                        const uint32_t v = Value(n);
                        if (wide) Put32(value, v);
                        else if (v > 0xFFFF) throw Failure{n.line, "a 16-bit value is 0 to 65535 (32 bits: add L)"};
                        else Put16(value, v);
                        if (Peek().kind != Kind::Comma) break;
                        Take();
                    }
                    node = Node(what.line, key, value, static_cast<uint16_t>(value.size()), false, "");
                }
            } else {
                throw Failure{what.line, "unknown version statement " + what.text};
            }
            // Padding goes before a node and not after it, so neither the last child nor its
            // parent counts trailing zeros in its length.
            Pad(out);
            out += node;
        }
        Take();
        return out;
    }
    void VersionInfo(const Token& what, std::string& data)
    {
        // The array below has a fixed name, so a second block would define it twice in the
        // generated file.
        if (haveVersion_) throw Failure{what.line, "a second VERSIONINFO"};
        haveVersion_ = true;
        std::pair<uint32_t, uint32_t> file{0, 0}, product{0, 0};
        uint32_t mask = 0, flags = 0, os = 0, type = 0, subtype = 0;
        while (Peek().kind == Kind::Name) {
            const Token option = Take();
            if (option.text == "FILEVERSION") file = Quad();
            else if (option.text == "PRODUCTVERSION") product = Quad();
            else if (option.text == "FILEFLAGSMASK") mask = NumberExpression();
            else if (option.text == "FILEFLAGS") flags = NumberExpression();
            else if (option.text == "FILEOS") os = NumberExpression();
            else if (option.text == "FILETYPE") type = NumberExpression();
            else if (option.text == "FILESUBTYPE") subtype = NumberExpression();
            else throw Failure{option.line, "unknown version option " + option.text};
        }
        // Thirteen words in the order of the Win32 VS_FIXEDFILEINFO, 52 bytes in all, become the
        // binary value of the root node. Options the script leaves out stay 0.
        std::string fixed;
        for (uint32_t v : {0xFEEF04BDu, 0x00010000u, file.first, file.second, product.first, product.second, mask, flags,
                           os, type, subtype, 0u, 0u})
            Put32(fixed, v);
        const std::string tree =
            Node(what.line, "VS_VERSION_INFO", fixed, static_cast<uint16_t>(fixed.size()), false, VersionChildren(0));
        // Kept by the compiler and the linker although nothing names it.
        data += "alignas(4) __attribute__((used, retain, section(\"corvane_version\"))) const uint8_t kVersionInfo[] = {";
        // The array is the whole result: no registration call is written, and the resource's id
        // from the script is not used.
        for (size_t i = 0; i < tree.size(); ++i) {
            if (i % 16 == 0) data += "\n   ";
            data.append(" ").append(std::to_string(static_cast<unsigned char>(tree[i]))).append(",");
        }
        data += "\n};\n";
    }

    std::vector<Token> t_;
    size_t at_ = 0;
    std::string folder_;
    bool haveVersion_ = false;
};

} // namespace

bool Compile(const std::string& script, const std::string& scriptName, const std::string& scriptFolder,
             const std::string& function, std::string* out, std::string* error)
{
    // Only one of the two results is written: *out when all has succeeded, *error after a Failure.
    // The other keeps what the caller had in it. Exceptions of other types pass through.
    try {
        Lexer lexer(script);
        // The whole text is split before parsing begins, so a bad character near the end is
        // reported ahead of a wrong statement near the top.
        Parser parser(lexer.All(), scriptFolder);
        std::string includes, data, body;
        parser.Run(includes, data, body);
        std::ostringstream o;
        // The generated heading names the script without its folder, so the output is the same
        // wherever the sources lie. The error text keeps the path as given.
        const size_t slash = scriptName.find_last_of('/');
        const std::string base = slash == std::string::npos ? scriptName : scriptName.substr(slash + 1);
        o << "// Made by corvane_rc from " << base << " as the module builds; edit the script, not this.\n"
          << "#include <cstdint>\n#include <vector>\n\n"
          << "#include \"ui/Animate.h\"\n#include \"ui/CommonControls.h\"\n#include \"ui/Controls.h\"\n"
          << "#include \"ui/Dialog.h\"\n#include \"ui/Menu.h\"\n#include \"ui/Progress.h\"\n#include \"ui/RichEdit.h\"\n"
          << "#include \"ui/Strings.h\"\n#include \"ui/Toolbar.h\"\n#include \"win/WindowClass.h\"\n"
          << includes << "\nnamespace {\n" << data << "} // namespace\n\n"
          << "void " << function << "(HINSTANCE module)\n{\n" << body << "    (void)module;\n}\n";
        *out = o.str();
        return true;
    } catch (const Failure& f) {
        *error = scriptName + ":" + std::to_string(f.line) + ": " + f.why;
        return false;
    }
}

} // namespace rc
