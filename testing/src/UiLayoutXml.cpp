/*
 * Turns the XML text of a screen layout into a tree of uires::Node in two passes. Compile first
 * has Parser read the text by recursive descent into Element values, which hold tags, attributes
 * and line numbers but no meaning. Builder then walks them from the root down, fills one node per
 * element and supplies defaults for absent attributes. Either pass stops with one message that
 * starts with a line number. Builder keeps state for the current element only, so an element is
 * finished before its children are built.
 */
#include "testing/UiLayoutXml.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace uilayout {
namespace {

struct Element {
    std::string tag;
    std::map<std::string, std::string> attributes;
    std::vector<Element> children;
    // Line of the opening '<', counted from 1, which Builder quotes in its messages.
    int line = 0;
};

class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    bool Parse(Element& root, std::string& error)
    {
        Skip();
        if (!ParseElement(root)) {
            error = "line " + std::to_string(Line()) + ": " + error_;
            return false;
        }
        Skip();
        if (i_ != s_.size()) {
            error = "line " + std::to_string(Line()) + ": text after the screen";
            return false;
        }
        return true;
    }

private:
    // Counts the newlines before i_, so the reading methods have only one position to keep. An
    // error thus names the place where reading stopped, which for an unclosed element is the end
    // of the text.
    int Line() const
    {
        int n = 1;
        for (size_t k = 0; k < i_ && k < s_.size(); ++k) n += s_[k] == '\n';
        return n;
    }
    // Blanks, comments and the XML declaration.
    void Skip()
    {
        for (;;) {
            while (i_ < s_.size() && isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
            if (s_.compare(i_, 4, "<!--") == 0) {
                const size_t end = s_.find("-->", i_);
                // An unclosed comment runs to the end of the text; inside an element, ParseElement
                // then reports that the file ends there.
                i_ = end == std::string::npos ? s_.size() : end + 3;
            } else if (s_.compare(i_, 2, "<?") == 0) {
                const size_t end = s_.find("?>", i_);
                i_ = end == std::string::npos ? s_.size() : end + 2;
            } else {
                return;
            }
        }
    }
    std::string Name()
    {
        const size_t from = i_;
        while (i_ < s_.size() && (isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-' || s_[i_] == '_')) ++i_;
        return s_.substr(from, i_ - from);
    }
    bool Fail(const std::string& why)
    {
        error_ = why;
        return false;
    }
    // Reads one element and, by calling itself, its children. On success i_ stands just past the
    // element; on failure e may be half filled, and the reason in error_ passes up unchanged
    // through the outer calls.
    bool ParseElement(Element& e)
    {
        if (i_ >= s_.size() || s_[i_] != '<') return Fail("an element expected");
        ++i_;
        e.line = Line();
        e.tag = Name();
        if (e.tag.empty()) return Fail("an element name expected");
        for (;;) {
            while (i_ < s_.size() && isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
            if (i_ >= s_.size()) return Fail("the file ends inside <" + e.tag + ">");
            if (s_.compare(i_, 2, "/>") == 0) {
                i_ += 2;
                return true;
            }
            if (s_[i_] == '>') {
                ++i_;
                break;
            }
            const std::string key = Name();
            if (key.empty() || i_ + 1 >= s_.size() || s_[i_] != '=' || s_[i_ + 1] != '"')
                return Fail("an attribute name=\"value\" expected in <" + e.tag + ">");
            i_ += 2;
            const size_t end = s_.find('"', i_);
            if (end == std::string::npos) return Fail("an attribute value does not end");
            std::string value = s_.substr(i_, end - i_);
            // The ampersand comes last: "&amp;lt;" ends as "&lt;", while the other order would go
            // on to make it "<". Each replacement shortens the value, so the inner loop ends.
            for (auto [from, to] : {std::pair<const char*, const char*>{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"},
                                    {"&amp;", "&"}})
                for (size_t at; (at = value.find(from)) != std::string::npos;) value.replace(at, strlen(from), to);
            if (!e.attributes.emplace(key, value).second) return Fail("attribute " + key + " given twice");
            i_ = end + 1;
        }
        for (;;) {
            Skip();
            if (i_ >= s_.size()) return Fail("the file ends inside <" + e.tag + ">");
            if (s_.compare(i_, 2, "</") == 0) {
                i_ += 2;
                if (Name() != e.tag || i_ >= s_.size() || s_[i_] != '>') return Fail("</" + e.tag + "> expected");
                ++i_;
                return true;
            }
            Element child;
            // Whatever is not a closing tag has to be a child, so plain text between elements
            // fails in this call.
            if (!ParseElement(child)) return false;
            e.children.push_back(std::move(child));
        }
    }

    const std::string& s_;
    size_t i_ = 0;
    std::string error_;
};

// Fills nodes from elements, with at_ as the element in hand and used_ as the attribute names read
// so far. An attribute that was not read is refused, so reading one under a condition also makes
// it legal only under that condition: "rows" on a container of type 1 is an unknown attribute.
class Builder {
public:
    Builder(const std::map<std::string, uint32_t>& colours, std::string& error) : colours_(colours), error_(error) {}

    bool Build(const Element& e, uires::Node& n)
    {
        at_ = &e;
        used_.clear();
        const std::string& tag = e.tag;
        if (tag != "component" && tag != "container" && tag != "screen" && tag != "text" && tag != "box")
            return Fail("unknown element <" + tag + ">");
        if (tag == "screen" && !Has("type")) return Fail("<screen> takes its type");
        const uint32_t defaultType = tag == "container" ? 1 : tag == "text" ? 3 : tag == "box" ? 5 : 0;
        n = uires::Node();
        n.type = uint8_t(U32("type", defaultType));
        n.container = tag == "container" || tag == "screen";
        if (tag == "screen") {
            // The screen record: the PDA map name's text id, then the name.
            core::ByteWriter head;
            head.U32(U32("pda-text-id", 0xFFFFFFFFu));
            uires::Text8(head, Str("pda", ""));
            n.head = head.Data();
        }
        n.flags = U32("flags", tag == "text" ? 0x1B : 0x13);
        n.state = U32("state", 0);
        n.style = U32("style", tag == "text" ? 0xF : 0);
        n.name = Str("name", "");
        n.frameIndex = U32("frame", 0);
        n.x = I32("x", 0);
        n.y = I32("y", 0);
        n.width = I32("w", 0);
        n.height = I32("h", 0);
        n.colourId = Colour("colour", 0xFFFFFFFFu);
        // A given list must have four entries like the default one, since nb[0] to nb[3] are read
        // below.
        const std::vector<uint32_t> nb = List("neighbours", {0xFF, 0xFF, 0xFF, 0xFF});
        if (nb.size() != 4) return Fail("neighbours takes four indices");
        for (size_t k = 0; k < 4; ++k) n.neighbours[k] = uint8_t(nb[k]);
        n.textureWidth = F("texture-w", 0);
        n.textureHeight = F("texture-h", 0);
        n.text = Str("texture", "");
        if (Has("rects")) {
            // "0,0,1,0.5;0,0.5,1,1" is cut at ';' into two pieces and each piece at ',' into four
            // numbers, giving two rectangles. A closing ';' adds no third.
            std::stringstream all(Str("rects", ""));
            for (std::string one; std::getline(all, one, ';');) {
                const std::vector<float> v = Floats(one);
                if (v.size() != 4) return Fail("a rectangle takes four numbers");
                n.rects.push_back({v[0], v[1], v[2], v[3]});
            }
        }
        for (const std::string& id : Pieces(Str("colour-ids", ""))) n.colourIds.push_back(ColourOf(id));
        n.drawsSurface = uint8_t(U32("draws", 0));
        n.blendMode = uint8_t(U32("blend", 1));
        if (n.container) {
            n.spareByte = uint8_t(U32("spare", 0));
            n.transition = uint8_t(U32("transition", 0));
            n.passToParent = uint8_t(U32("pass-parent", 0));
            n.passToOpener = uint8_t(U32("pass-opener", 0));
            n.spareWord = U32("spare-word", 0xFFFFFFFFu);
            n.renderAfterChildren = uint8_t(U32("render-after", 0));
        } else if (!e.children.empty()) {
            return Fail("<" + tag + "> holds no children");
        }
        if (tag == "text") {
            uires::TextFields t;
            t.font = uint8_t(U32("font", 0));
            t.textId = U32("text-id", 0xFFFFFFFFu);
            t.text = Str("text", "");
            t.valueId = U32("value-id", 0xFFFFFFFFu);
            t.value = Str("value", "");
            if (Has("colours")) {
                const std::vector<std::string> c = Pieces(Str("colours", ""));
                if (c.size() != 5) return Fail("colours takes five colour ids");
                for (size_t k = 0; k < 5; ++k) t.stateColours[k] = ColourOf(c[k]);
            }
            t.marginX = uint8_t(U32("margin-x", 1));
            t.marginY = uint8_t(U32("margin-y", 1));
            t.linger = uint8_t(U32("linger", 0));
            t.group = U32("group", 0xFFFFFFFFu);
            t.startSelected = uint8_t(U32("selected", 0));
            t.soundId = U32("sound-id", 0xFFFFFFFFu);
            t.sound = Str("sound", "");
            n.tail = uires::TextTail(t);
        } else if (tag == "box") {
            uires::BoxFields b;
            b.font = U32("font", 0);
            b.stringId = U32("string-id", 0xFFFFFFFFu);
            b.text = Str("text", "");
            b.leftMargin = uint8_t(U32("left", 0));
            b.topMargin = uint8_t(U32("top", 0));
            for (auto [key, colour] : {std::pair<const char*, uires::Colour*>{"highlight", &b.highlight}, {"normal", &b.normal}}) {
                if (!Has(key)) continue;
                const std::vector<float> v = Floats(Str(key, ""));
                if (v.size() != 4) return Fail(std::string(key) + " takes r,g,b,a");
                *colour = {v[0], v[1], v[2], v[3]};
            }
            // Follows the final type, not the tag: a box is type 5 unless its type attribute says
            // otherwise.
            b.editFlags = n.type == 6;
            b.scroll = uint8_t(U32("scroll", 0));
            b.password = uint8_t(U32("password", 0));
            b.fileName = uint8_t(U32("file-name", 0));
            n.tail = uires::BoxTail(b);
        }
        // The widgets' own fields: the pager's (and the player list's) rows a page, the sprite's
        // stretch and pick bytes.
        if (n.container && (n.type == 9 || n.type == 32)) {
            // Four bytes, lowest first: 258 rows become 2, 1, 0, 0.
            const uint32_t rows = U32("rows", 0);
            for (int k = 0; k < 4; ++k) n.tail.push_back(uint8_t(rows >> (8 * k)));
        }
        if (tag == "component" && n.type == 4)
            n.tail = {uint8_t(U32("stretch-x", 0)), uint8_t(U32("stretch-y", 0)), uint8_t(U32("pick", 0))};
        // Number records a bad value but still returns one, so the reads above run on after it.
        // Such an error stops the build here.
        if (!error_.empty()) return false;
        // Relies on the reads above being complete: a new attribute must be read before this loop,
        // or it is refused.
        for (const auto& [key, value] : e.attributes)
            if (!used_.count(key)) return Fail("unknown attribute " + key + " of <" + tag + ">");
        // Must come last, because the calls below point at_ and used_ at the child and do not
        // restore them.
        for (const Element& c : e.children) {
            uires::Node child;
            if (!Build(c, child)) return false;
            n.children.push_back(std::move(child));
        }
        return true;
    }

private:
    // Keeps the first error and ignores later ones. The result is always false, so callers can
    // return it directly.
    bool Fail(const std::string& why)
    {
        if (error_.empty()) error_ = "line " + std::to_string(at_->line) + ": " + why;
        return false;
    }
    // Does not mark the name as used; one of the readers has to follow, or the attribute counts as
    // unknown.
    bool Has(const std::string& key) const { return at_->attributes.count(key) != 0; }
    std::string Str(const std::string& key, const std::string& otherwise)
    {
        used_[key] = true;
        auto it = at_->attributes.find(key);
        return it == at_->attributes.end() ? otherwise : it->second;
    }
    // Base 0 takes decimal, hexadecimal and octal: "0x1B" is 27, "010" is 8. Characters left over
    // after the number are an error. Empty text needs its own test, since *end is then the
    // terminator and looks like a full read.
    long long Number(const std::string& text)
    {
        char* end = nullptr;
        const long long v = std::strtoll(text.c_str(), &end, 0);
        if (text.empty() || *end) Fail("not a number: " + text);
        return v;
    }
    // The long long in between holds the full unsigned range, and "-1" wraps to 0xFFFFFFFF.
    uint32_t U32(const std::string& key, uint32_t otherwise)
    {
        return Has(key) ? uint32_t(Number(Str(key, ""))) : (used_[key] = true, otherwise);
    }
    int32_t I32(const std::string& key, int32_t otherwise)
    {
        return Has(key) ? int32_t(Number(Str(key, ""))) : (used_[key] = true, otherwise);
    }
    float F(const std::string& key, float otherwise)
    {
        return Has(key) ? std::strtof(Str(key, "").c_str(), nullptr) : (used_[key] = true, otherwise);
    }
    // Cuts at commas and trims no blanks. Empty text gives no pieces, "a,,b" gives three with an
    // empty one between, and a comma at the end adds none.
    static std::vector<std::string> Pieces(const std::string& text)
    {
        std::vector<std::string> out;
        if (text.empty()) return out;
        std::stringstream all(text);
        for (std::string one; std::getline(all, one, ',');) out.push_back(one);
        return out;
    }
    static std::vector<float> Floats(const std::string& text)
    {
        std::vector<float> out;
        for (const std::string& p : Pieces(text)) out.push_back(std::strtof(p.c_str(), nullptr));
        return out;
    }
    std::vector<uint32_t> List(const std::string& key, std::vector<uint32_t> otherwise)
    {
        if (!Has(key)) return (used_[key] = true, otherwise);
        std::vector<uint32_t> out;
        for (const std::string& p : Pieces(Str(key, ""))) out.push_back(uint32_t(Number(p)));
        return out;
    }
    // The table comes first, so a name made of digits wins over the number it spells. An id that
    // is neither is recorded as an error by Number.
    uint32_t ColourOf(const std::string& id)
    {
        auto it = colours_.find(id);
        return it != colours_.end() ? it->second : uint32_t(Number(id));
    }
    uint32_t Colour(const std::string& key, uint32_t otherwise) { return Has(key) ? ColourOf(Str(key, "")) : (used_[key] = true, otherwise); }

    const std::map<std::string, uint32_t>& colours_;
    std::string& error_;
    const Element* at_ = nullptr;
    std::map<std::string, bool> used_;
};

} // namespace

// A parse error leaves out untouched; a build error may leave it partly filled.
bool Compile(const std::string& xml, const std::map<std::string, uint32_t>& colourNames, uires::Node& out,
             std::string& error)
{
    // Builder takes a non-empty string for a failure, so text from an earlier call would fail a
    // good layout.
    error.clear();
    Element root;
    if (!Parser(xml).Parse(root, error)) return false;
    return Builder(colourNames, error).Build(root, out);
}

} // namespace uilayout
