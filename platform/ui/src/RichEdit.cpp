/*
 * Implements a rich edit control: one byte string, a format index for each character, and a table
 * of distinct formats. RichEditProc looks up the control's RE and handles its messages. User edits
 * and EM_REPLACESEL go through Replace, which changes text and formats, mirrors the text to the
 * window, lays out again, scrolls to the caret and then notifies the parent. The lay-out (lines
 * and links) is what painting, hit testing and caret movement read, so it must be rebuilt after a
 * change of text, format, font or size before any of them runs.
 */
#include "ui/RichEdit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/CommonControls.h"

namespace {

// One distinct character format, shared by the characters that carry its index. The colour counts
// only while CFE_AUTOCOLOR is clear, and the offset is in twips like the height.
struct Format {
    DWORD effects = CFE_AUTOCOLOR;
    LONG height = 0; // twips; 0: the dialog font's size
    LONG offset = 0;
    COLORREF colour = 0;
    BYTE charset = 0;
    std::string face; // empty: the dialog font's face
    bool operator==(const Format& o) const
    {
        return effects == o.effects && height == o.height && offset == o.offset && colour == o.colour &&
               charset == o.charset && face == o.face;
    }
};

// One displayed line, which may be only part of a paragraph. After a wrap the next line starts at
// this one's end; after a line break it starts at end + 1, since the break belongs to neither.
struct Line {
    size_t start = 0, end = 0; // characters [start, end), the break not included
    int height = 0, ascent = 0;
};

// The state of one control. After each edit `fmt` must be as long as `text`, and each of its
// entries must be a valid index into `formats`, whose entry 0 is the default format and always
// exists. Once laid out, `lines` holds at least one line, even for an empty text; code that
// indexes it or clamps to size - 1 depends on that.
struct RE {
    std::string text;
    std::vector<uint16_t> fmt; // per character, into formats
    std::vector<Format> formats{Format()};
    int pending = -1; // the format for the next text put in at an empty selection
    // selStart is the anchor and selEnd the caret, so either may be the larger; code that needs a
    // range takes the min and max of the two.
    size_t selStart = 0, selEnd = 0;
    size_t limit = 32767;
    DWORD mask = 0;
    bool urls = false;
    std::vector<CHARRANGE> links;
    bool hasBack = false;
    COLORREF back = 0;
    bool hasRect = false;
    RECT rect{0, 0, 0, 0};
    int firstLine = 0;
    bool focused = false;
    // True while StoreText sets the window text, so that the WM_SETTEXT this causes is not taken
    // for a new text from outside.
    bool selfSet = false;
    HFONT dialogFont = nullptr;
    // The control owns these fonts and deletes them in FreeFonts; dialogFont belongs to whoever
    // sent WM_SETFONT and is not deleted here.
    std::map<std::pair<int, bool>, HFONT> fonts; // (format, link)
    std::vector<Line> lines;
    int emptyHeight = 0, emptyAscent = 0; // an empty line's, at the last layout
};

std::mutex g_lock;
std::unordered_map<HWND, RE> g_controls;

// Every call works on the control's own thread; the lock only guards the table.
RE& Of(HWND h)
{
    std::lock_guard lk(g_lock);
    // The entry is created by the first message a window gets. References into an unordered_map
    // survive insertions and rehashing, so the result stays usable after the lock is released,
    // until WM_DESTROY erases the entry.
    return g_controls[h];
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

// Turns CR LF pairs and lone CRs into a single LF, the one break character the rest of the code
// knows. "a\r\nb\rc" becomes "a\nb\nc", so character positions count a break as one.
std::string Normalise(const std::string& in)
{
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r') {
            out += '\n';
            if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

// Returns the index of an equal format or appends a new one. Entries are never removed, so indices
// already stored in `fmt` stay valid.
int FormatIndex(RE& re, const Format& f)
{
    for (size_t i = 0; i < re.formats.size(); ++i)
        if (re.formats[i] == f) return static_cast<int>(i);
    // Indices are stored as uint16_t in `fmt`; the highest one handed out is 65534.
    if (re.formats.size() >= 0xFFFF) return 0; // a table that full keeps the default
    re.formats.push_back(f);
    return static_cast<int>(re.formats.size() - 1);
}

// Applies to `f` only those fields the mask names. A mask of CFM_BOLD with no effects set removes
// bold and leaves italic, colour and size as they were.
Format Merge(Format f, const CHARFORMATA& cf)
{
    const DWORD effects = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_LINK;
    f.effects = (f.effects & ~(cf.dwMask & effects)) | (cf.dwEffects & cf.dwMask & effects);
    if (cf.dwMask & CFM_COLOR) {
        // Naming a colour also decides between automatic and explicit: unless the caller sets
        // CFE_AUTOCOLOR, the flag goes and crTextColor takes effect.
        f.effects = (f.effects & ~CFE_AUTOCOLOR) | (cf.dwEffects & CFE_AUTOCOLOR);
        f.colour = cf.crTextColor;
    }
    if (cf.dwMask & CFM_SIZE) f.height = std::clamp<LONG>(cf.yHeight, 0, 1638 * 20);
    if (cf.dwMask & CFM_OFFSET) f.offset = cf.yOffset;
    if (cf.dwMask & CFM_CHARSET) f.charset = cf.bCharSet;
    // The length is bounded by the field's size, so a name that fills it without a terminator is
    // not read past its end.
    if (cf.dwMask & CFM_FACE) f.face.assign(cf.szFaceName, strnlen(cf.szFaceName, LF_FACESIZE));
    return f;
}

// A face name in a fixed field: at most LF_FACESIZE - 1 bytes of it and
// zeros after, so the field is terminated whatever it held before.
void CopyFace(char (&field)[LF_FACESIZE], std::string_view face)
{
    const size_t n = std::min(face.size(), static_cast<size_t>(LF_FACESIZE - 1));
    std::memcpy(field, face.data(), n);
    std::memset(field + n, 0, LF_FACESIZE - n);
}

// Writes the format's values but leaves dwMask to the caller. A zero height or an empty face is
// replaced by the dialog font's real value, so the caller sees what is drawn and not the
// placeholder.
void Fill(const RE& re, const Format& f, CHARFORMATA* cf)
{
    cf->dwEffects = f.effects;
    cf->crTextColor = f.colour;
    cf->yOffset = f.offset;
    cf->bCharSet = f.charset;
    cf->yHeight = f.height;
    if (!f.height || f.face.empty()) { // the dialog font fills in
        LOGFONTA lf;
        GetObjectA(re.dialogFont ? re.dialogFont : GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        // At 96 dots per inch a pixel is 15 twips: a dialog font with lfHeight -11 is reported as
        // 165.
        if (!f.height) cf->yHeight = std::abs(lf.lfHeight) * 15;
        if (f.face.empty())
            CopyFace(cf->szFaceName, std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)));
    }
    if (!f.face.empty()) CopyFace(cf->szFaceName, f.face);
}

// Builds the font for a format on first use and caches it by format index and link state. The
// cached font also depends on the dialog font and on the format's contents, so FreeFonts must run
// when either changes in place.
HFONT FontFor(RE& re, int index, bool link)
{
    auto key = std::make_pair(index, link);
    if (auto it = re.fonts.find(key); it != re.fonts.end()) return it->second;
    const Format& f = re.formats[static_cast<size_t>(index)];
    LOGFONTA lf;
    GetObjectA(re.dialogFont ? re.dialogFont : GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    // Adding 7 rounds twips to the nearest pixel: 200 twips give 207 / 15 = 13. The negative sign
    // asks for a character height rather than a cell height.
    if (f.height) lf.lfHeight = -static_cast<LONG>((f.height + 7) / 15);
    if (!f.face.empty()) {
        CopyFace(lf.lfFaceName, f.face);
    }
    // Without the bold effect the dialog font's own weight remains, whereas italic, underline and
    // strikeout are set from the format either way.
    if (f.effects & CFE_BOLD) lf.lfWeight = FW_BOLD;
    lf.lfItalic = (f.effects & CFE_ITALIC) ? 1 : 0;
    lf.lfUnderline = ((f.effects & (CFE_UNDERLINE | CFE_LINK)) || link) ? 1 : 0;
    lf.lfStrikeOut = (f.effects & CFE_STRIKEOUT) ? 1 : 0;
    HFONT font = CreateFontIndirectA(&lf);
    re.fonts[key] = font;
    return font;
}

void FreeFonts(RE& re)
{
    for (auto& [k, f] : re.fonts) DeleteObject(f);
    re.fonts.clear();
}

bool IsLinkStart(const std::string& t, size_t i)
{
    static const char* const kStarts[] = {"http://", "https://", "ftp://", "mailto:", "www."};
    if (i > 0 && !std::isspace(static_cast<unsigned char>(t[i - 1])) && t[i - 1] != '<' && t[i - 1] != '"' &&
        t[i - 1] != '(')
        return false;
    for (const char* s : kStarts)
        if (t.compare(i, std::strlen(s), s) == 0 && t.size() > i + std::strlen(s)) return true;
    return false;
}

// The links in [from, to) of the text, in text order. A link never crosses
// a line break, so a paragraph's links are found from its own text.
void FindLinksIn(const RE& re, size_t from, size_t to, std::vector<CHARRANGE>& out)
{
    if (!re.urls) return;
    const std::string& t = re.text;
    for (size_t i = from; i < to;) {
        if (!IsLinkStart(t, i)) {
            ++i;
            continue;
        }
        size_t e = i;
        while (e < t.size() && !std::isspace(static_cast<unsigned char>(t[e])) && t[e] != '<' && t[e] != '>' &&
               t[e] != '"')
            ++e;
        while (e > i && std::strchr(".,;:!?)'", t[e - 1])) --e;
        out.push_back(CHARRANGE{static_cast<LONG>(i), static_cast<LONG>(e)});
        i = e + 1;
    }
}

void FindLinks(RE& re)
{
    re.links.clear();
    FindLinksIn(re, 0, re.text.size(), re.links);
}

// Returns the position in `links` of the link that holds the character, or -1. The end is
// exclusive, so the index just after a link is outside it.
int LinkAt(const RE& re, size_t index)
{
    for (size_t i = 0; i < re.links.size(); ++i)
        if (static_cast<LONG>(index) >= re.links[i].cpMin && static_cast<LONG>(index) < re.links[i].cpMax)
            return static_cast<int>(i);
    return -1;
}

bool InLink(const RE& re, size_t index) { return LinkAt(re, index) >= 0; }

RECT FormatRect(HWND h, const RE& re)
{
    // A rectangle set with EM_SETRECT is used as given; otherwise the text area is the client area
    // less one pixel on each side.
    if (re.hasRect) return re.rect;
    RECT c;
    GetClientRect(h, &c);
    InflateRect(&c, -1, -1);
    return c;
}

struct Metrics {
    int width, height, ascent;
};

// Measures one character in the font it is drawn with, which is left selected in the DC. The index
// must be a real character, not the end of the text, and the links must be current because link
// state chooses the font.
Metrics Measure(HDC dc, RE& re, size_t i)
{
    SelectObject(dc, FontFor(re, re.fmt[i], InLink(re, i)));
    SIZE s;
    GetTextExtentPoint32A(dc, &re.text[i], 1, &s);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    return Metrics{static_cast<int>(s.cx), static_cast<int>(tm.tmHeight), static_cast<int>(tm.tmAscent)};
}

// Lays out the paragraphs of [from, to) (from a paragraph's start to the
// end of the text or a line break) into `out`; the links must be known.
void LayOutRange(HWND h, RE& re, HDC dc, size_t from, size_t to, std::vector<Line>& out)
{
    const RECT r = FormatRect(h, re);
    const int width = std::max<int>(1, r.right - r.left);
    const bool wrap = (StyleOf(h) & ES_MULTILINE) != 0;
    Line line;
    line.start = from;
    int x = 0;
    size_t lastSpace = std::string::npos;
    std::vector<Metrics> m(to - from);
    // A character's metrics depend only on its format, whether it is in a
    // link, and the character: each such triple is measured once a layout,
    // so a long text (a chat view at its limit) is laid out in one sweep.
    // The links come in text order.
    std::vector<std::array<Metrics, 256>> measured;
    std::vector<std::array<bool, 256>> known;
    size_t link = 0;
    for (size_t i = from; i < to; ++i) {
        if (re.text[i] == '\n') continue;
        while (link < re.links.size() && re.links[link].cpMax <= static_cast<LONG>(i)) ++link;
        const bool inLink = link < re.links.size() && static_cast<LONG>(i) >= re.links[link].cpMin;
        // Two slots for each format, plain and link: format 3 inside a link uses slot 7.
        const size_t slot = static_cast<size_t>(re.fmt[i]) * 2 + (inLink ? 1 : 0);
        if (slot >= known.size()) {
            known.resize(slot + 1, std::array<bool, 256>{});
            measured.resize(slot + 1);
        }
        const auto c = static_cast<unsigned char>(re.text[i]);
        if (!known[slot][c]) {
            measured[slot][c] = Measure(dc, re, i);
            known[slot][c] = true;
        }
        m[i - from] = measured[slot][c];
    }
    // Closes the current line at `end` and opens the next at `next`. They are equal at a wrap and
    // one apart at a break. The line is as tall as its tallest character and takes the highest
    // ascent, and a line without characters takes the empty-line metrics.
    auto finish = [&](size_t end, size_t next) {
        line.end = end;
        line.height = 0;
        line.ascent = 0;
        for (size_t k = line.start; k < end; ++k) {
            line.height = std::max(line.height, m[k - from].height);
            line.ascent = std::max(line.ascent, m[k - from].ascent);
        }
        if (!line.height) {
            line.height = re.emptyHeight;
            line.ascent = re.emptyAscent;
        }
        out.push_back(line);
        line = Line();
        line.start = next;
        x = 0;
        lastSpace = std::string::npos;
    };
    for (size_t i = from; i < to; ++i) {
        if (re.text[i] == '\n') {
            finish(i, i + 1);
            continue;
        }
        // The test on line.start leaves at least one character on a line, so a rectangle narrower
        // than a character still makes progress.
        if (wrap && x + m[i - from].width > width && i > line.start) {
            if (lastSpace != std::string::npos && lastSpace >= line.start) {
                // The space stays on the upper line and the word begun after it moves down, so its
                // width is summed again. With 10-pixel characters in a width of 50, "abc defg"
                // overflows at 'e': the line ends at 4, and x restarts at 10 for the 'd'.
                finish(lastSpace + 1, lastSpace + 1);
                for (size_t k = line.start; k < i; ++k) x += m[k - from].width;
            } else {
                // A word with no space before it on its line is broken right where it overflows.
                finish(i, i);
            }
        }
        if (re.text[i] == ' ') lastSpace = i;
        x += m[i - from].width;
    }
    // Always adds a last line, so an empty text has one line and a text ending in a break has an
    // empty line for the caret after it.
    finish(to, to);
}

// An empty line's metrics (the pending format's font): true when they are
// the ones of the last layout.
bool SameEmptyMetrics(RE& re, HDC dc)
{
    SelectObject(dc, FontFor(re, re.pending >= 0 ? re.pending : 0, false));
    TEXTMETRICA empty;
    GetTextMetricsA(dc, &empty);
    const bool same = empty.tmHeight == re.emptyHeight && empty.tmAscent == re.emptyAscent;
    // The new values are stored whether or not they differ; a caller that gets false must make
    // sure no kept empty line still has the old height.
    re.emptyHeight = empty.tmHeight;
    re.emptyAscent = empty.tmAscent;
    return same;
}

void Layout(HWND h, RE& re)
{
    // Links come first because being in a link changes a character's font, and the empty-line
    // metrics must be known before lines are built.
    FindLinks(re);
    re.lines.clear();
    HDC dc = GetDC(nullptr);
    SameEmptyMetrics(re, dc);
    LayOutRange(h, re, dc, 0, re.text.size(), re.lines);
    ReleaseDC(nullptr, dc);
    // Fewer lines may remain than before, so the scroll position is pulled back onto an existing
    // one.
    re.firstLine = std::clamp(re.firstLine, 0, static_cast<int>(re.lines.size()) - 1);
}

// The lay-out after [a, a + removed) of the text was replaced by `inserted`
// characters of one format: only the paragraphs the change touches are laid
// out again (a chat view appends at its end and cuts whole lines from its
// top); the lines and links before them stay, those after move. The result
// is the whole lay-out's.
void Relayout(HWND h, RE& re, size_t a, size_t removed, size_t inserted)
{
    // Inserting one character at 4 in "ab\ncd" gives delta 1 and touches [3, 6) of the new text;
    // oldTo is then 5, the end of the same paragraph in the old text. When only formats change,
    // removed equals inserted and delta is 0.
    const ptrdiff_t delta = static_cast<ptrdiff_t>(inserted) - static_cast<ptrdiff_t>(removed);
    const std::string& t = re.text;
    // The paragraphs touched, in the new text: [from, to), `to` a break or the end.
    const size_t from = a == 0 ? 0 : t.rfind('\n', a - 1) == std::string::npos ? 0 : t.rfind('\n', a - 1) + 1;
    size_t to = t.find('\n', a + inserted);
    if (to == std::string::npos) to = t.size();
    const size_t oldTo = static_cast<size_t>(static_cast<ptrdiff_t>(to) - delta);
    HDC dc = GetDC(nullptr);
    bool emptyKept = false;
    for (const Line& l : re.lines)
        if ((l.start < from || l.start > oldTo) && l.start == l.end) emptyKept = true;
    // An empty line outside the touched paragraphs would keep its old height if the empty metrics
    // changed, so in that case everything is laid out again. SameEmptyMetrics stands first in the
    // condition because it must run in either case, to store the new values.
    if (!SameEmptyMetrics(re, dc) && emptyKept) {
        ReleaseDC(nullptr, dc);
        Layout(h, re);
        return;
    }
    auto moved = [delta](size_t v) { return static_cast<size_t>(static_cast<ptrdiff_t>(v) + delta); };
    std::vector<CHARRANGE> links;
    for (const CHARRANGE& c : re.links)
        if (static_cast<size_t>(c.cpMax) <= from) links.push_back(c);
    // Kept links, newly found ones and moved ones are added in this order to stay in text order,
    // which the single forward pass over the links in LayOutRange relies on.
    FindLinksIn(re, from, to, links);
    for (const CHARRANGE& c : re.links)
        if (static_cast<size_t>(c.cpMin) > oldTo)
            links.push_back(CHARRANGE{static_cast<LONG>(moved(static_cast<size_t>(c.cpMin))),
                                      static_cast<LONG>(moved(static_cast<size_t>(c.cpMax)))});
    // Has to come before LayOutRange, which reads re.links and not the local list.
    re.links = std::move(links);
    std::vector<Line> lines;
    size_t after = 0;
    while (after < re.lines.size() && re.lines[after].start < from) lines.push_back(re.lines[after++]);
    LayOutRange(h, re, dc, from, to, lines);
    for (; after < re.lines.size(); ++after) {
        // Old lines that start at or before oldTo belong to the touched paragraphs and were just
        // replaced.
        if (re.lines[after].start <= oldTo) continue;
        Line l = re.lines[after];
        l.start = moved(l.start);
        l.end = moved(l.end);
        lines.push_back(l);
    }
    ReleaseDC(nullptr, dc);
    re.lines = std::move(lines);
    re.firstLine = std::clamp(re.firstLine, 0, static_cast<int>(re.lines.size()) - 1);
}

size_t LineOf(const RE& re, size_t index)
{
    if (re.lines.empty()) return 0;
    // The last line starting at or before the index (lines in text order).
    auto it = std::upper_bound(re.lines.begin() + 1, re.lines.end(), index,
                               [](size_t i, const Line& l) { return i < l.start; });
    return static_cast<size_t>(it - re.lines.begin()) - 1;
}

// The x of a character's left edge inside its line.
int XOf(HWND, RE& re, size_t line, size_t index)
{
    HDC dc = GetDC(nullptr);
    int x = 0;
    // An index past the line's end gives the width of the whole line.
    for (size_t k = re.lines[line].start; k < index && k < re.lines[line].end; ++k) x += Measure(dc, re, k).width;
    ReleaseDC(nullptr, dc);
    return x;
}

// Turns a point into a caret position. Points above the first visible line count as on it, and
// points below the last line as on the last. The result lies from the line's start to its end
// inclusive, so it may be no character at all.
size_t IndexAt(HWND h, RE& re, POINT p)
{
    const RECT r = FormatRect(h, re);
    int y = r.top;
    size_t l = static_cast<size_t>(re.firstLine);
    while (l + 1 < re.lines.size() && p.y >= y + re.lines[l].height) y += re.lines[l++].height;
    HDC dc = GetDC(nullptr);
    int x = r.left;
    size_t i = re.lines[l].start;
    for (; i < re.lines[l].end; ++i) {
        const int w = Measure(dc, re, i).width;
        // The middle of a character decides: for one 10 pixels wide starting at x = 1, a point at
        // 5 goes before it and a point at 6 after it.
        if (p.x < x + w / 2) break;
        x += w;
    }
    ReleaseDC(nullptr, dc);
    return i;
}

// Needs a current lay-out, because it reads the line heights up to the caret's line. It changes
// only firstLine; repainting is left to the caller.
void ScrollCaret(HWND h, RE& re)
{
    const int caretLine = static_cast<int>(LineOf(re, re.selEnd));
    const RECT r = FormatRect(h, re);
    if (caretLine < re.firstLine) re.firstLine = caretLine;
    // The caret's line must end inside the rectangle: the first line moves
    // down the least that makes the lines from it to the caret's fit.
    int y = r.top;
    for (int l = re.firstLine; l <= caretLine; ++l) y += re.lines[static_cast<size_t>(l)].height;
    while (y > r.bottom && re.firstLine < caretLine) y -= re.lines[static_cast<size_t>(re.firstLine++)].height;
}

void Notify(HWND h, WORD code)
{
    if (HWND parent = GetParent(h))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), code), reinterpret_cast<LPARAM>(h));
}

// Keeps the window's own text equal to re.text, so GetWindowText returns the edited text. Without
// the flag, the WM_SETTEXT sent from here would reset formats, selection and scrolling after each
// edit.
void StoreText(HWND h, RE& re)
{
    re.selfSet = true;
    SetWindowTextA(h, re.text.c_str());
    re.selfSet = false;
}

// Chooses the format for new text: the pending one if set, else that of the first selected
// character, else that of the character before the caret, else the default.
int InsertFormat(const RE& re)
{
    if (re.pending >= 0) return re.pending;
    const size_t a = std::min(re.selStart, re.selEnd);
    if (a < std::max(re.selStart, re.selEnd)) return re.fmt[a];
    if (a > 0 && a <= re.fmt.size()) return re.fmt[a - 1];
    return 0;
}

// Replaces the selection, or inserts at the caret when it is empty; an empty string deletes. It
// does not look at ES_READONLY, so the handlers of user input test that themselves.
void Replace(HWND h, RE& re, const std::string& given)
{
    std::string with = Normalise(given);
    const size_t a = std::min({re.selStart, re.selEnd, re.text.size()});
    const size_t b = std::min(std::max(re.selStart, re.selEnd), re.text.size());
    const size_t rest = re.text.size() - (b - a);
    // With a limit of 10, 8 characters and 3 of them selected, 5 remain and 5 may come in; a
    // longer insertion is cut. A full control can still delete, because room then is 0 and not
    // negative.
    const size_t room = re.limit > rest ? re.limit - rest : 0;
    if (with.size() > room) with.resize(room);
    if (with.empty() && a == b) return;
    // Picked before the erase below, since it may read the format of a character about to go.
    const auto format = static_cast<uint16_t>(InsertFormat(re));
    re.text.replace(a, b - a, with);
    re.fmt.erase(re.fmt.begin() + static_cast<std::ptrdiff_t>(a), re.fmt.begin() + static_cast<std::ptrdiff_t>(b));
    re.fmt.insert(re.fmt.begin() + static_cast<std::ptrdiff_t>(a), with.size(), format);
    re.selStart = re.selEnd = a + with.size();
    re.pending = -1;
    StoreText(h, re);
    // Relayout expects text, formats and pending to be in their new state already, and ScrollCaret
    // needs the lines it makes.
    Relayout(h, re, a, b - a, with.size());
    ScrollCaret(h, re);
    InvalidateRect(h, nullptr, TRUE);
    // Sent last, because SendMessage runs the parent's handler at once and that handler may query
    // or change this control.
    if (re.mask & ENM_CHANGE) Notify(h, EN_CHANGE);
}

void Paint(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RE& re = Of(h);
    RECT c;
    GetClientRect(h, &c);
    const bool enabled = IsWindowEnabled(h);
    // Only a brush created here is deleted; system colour brushes are shared and must not be.
    HBRUSH back = re.hasBack ? CreateSolidBrush(re.back) : nullptr;
    FillRect(dc, &c, back ? back : GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    if (back) DeleteObject(back);
    const RECT r = FormatRect(h, re);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    SetBkMode(dc, TRANSPARENT);
    const size_t sa = std::min(re.selStart, re.selEnd), sb = std::max(re.selStart, re.selEnd);
    int y = r.top;
    for (size_t l = static_cast<size_t>(re.firstLine); l < re.lines.size() && y < r.bottom; ++l) {
        const Line& line = re.lines[l];
        int x = r.left;
        for (size_t i = line.start; i < line.end;) {
            // A run: same format, link state and selection state.
            const bool link = InLink(re, i), sel = re.focused && i >= sa && i < sb;
            size_t e = i + 1;
            while (e < line.end && re.fmt[e] == re.fmt[i] && InLink(re, e) == link &&
                   (re.focused && e >= sa && e < sb) == sel)
                ++e;
            const Format& f = re.formats[re.fmt[i]];
            SelectObject(dc, FontFor(re, re.fmt[i], link));
            TEXTMETRICA tm;
            GetTextMetricsA(dc, &tm);
            SIZE s;
            GetTextExtentPoint32A(dc, &re.text[i], static_cast<int>(e - i), &s);
            if (sel) {
                RECT hl{x, y, x + s.cx, y + line.height};
                FillRect(dc, &hl, GetSysColorBrush(COLOR_HIGHLIGHT));
            }
            COLORREF ink = (f.effects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : f.colour;
            // Later tests win: link blue replaces the format's colour, the selection's colour
            // replaces that, and a disabled control is grey throughout.
            if (link) ink = RGB(0, 0, 255);
            if (sel) ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
            if (!enabled) ink = GetSysColor(COLOR_GRAYTEXT);
            SetTextColor(dc, ink);
            // Runs of different size share a baseline: with a line ascent of 20, a run of ascent
            // 12 starts 8 pixels lower. A positive offset raises the run, at 15 twips to the
            // pixel.
            TextOutA(dc, x, y + line.ascent - tm.tmAscent - f.offset / 15, &re.text[i], static_cast<int>(e - i));
            x += s.cx;
            i = e;
        }
        // The caret is painted as part of the text, a bar one pixel wide, so moving it requires
        // invalidating the window. A read-only control shows none.
        if (re.focused && !(StyleOf(h) & ES_READONLY) && LineOf(re, re.selEnd) == l) {
            const int cx = r.left + XOf(h, re, l, re.selEnd);
            RECT caret{cx, y, cx + 1, y + line.height};
            FillRect(dc, &caret, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        y += line.height;
    }
    EndPaint(h, &ps);
}

NMHDR HeaderOf(HWND h, UINT code)
{
    NMHDR n;
    n.hwndFrom = h;
    n.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    n.code = code;
    return n;
}

// Tells the parent about a mouse message over a link and returns its answer; 0 also stands for no
// link, no ENM_LINK and no parent.
LRESULT LinkNotify(HWND h, RE& re, UINT m, WPARAM wp, LPARAM lp)
{
    if (!(re.mask & ENM_LINK) || re.links.empty()) return 0;
    // The casts to short keep the sign, since coordinates can be negative.
    POINT p{static_cast<short>(LOWORD(static_cast<uintptr_t>(lp))), static_cast<short>(HIWORD(static_cast<uintptr_t>(lp)))};
    const size_t index = IndexAt(h, re, p);
    // The caret place is after a character's middle: the link may end there.
    int link = LinkAt(re, index);
    // For a link [4, 13), a point on the right half of character 12 gives index 13, which is
    // outside; index 12 finds the link.
    if (link < 0 && index > 0) link = LinkAt(re, index - 1);
    if (link < 0) return 0;
    ENLINK en;
    en.nmhdr = HeaderOf(h, EN_LINK);
    en.msg = m;
    en.wParam = wp;
    en.lParam = lp;
    en.chrg = re.links[static_cast<size_t>(link)];
    HWND parent = GetParent(h);
    return parent ? SendMessageA(parent, WM_NOTIFY, en.nmhdr.idFrom, reinterpret_cast<LPARAM>(&en)) : 0;
}

// A key (ENM_KEYEVENTS) or mouse button (ENM_MOUSEEVENTS) message shown to
// the parent first: true when it took it.
bool KeyFiltered(HWND h, const RE& re, UINT m, WPARAM wp, LPARAM lp)
{
    const bool key = (re.mask & ENM_KEYEVENTS) && (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR);
    const bool mouse = (re.mask & ENM_MOUSEEVENTS) && m >= WM_LBUTTONDOWN && m <= WM_MBUTTONDBLCLK;
    // Mouse moves and the wheel lie outside the range tested above, so the parent is not asked
    // about them.
    if (!key && !mouse) return false;
    MSGFILTER f;
    f.nmhdr = HeaderOf(h, EN_MSGFILTER);
    f.msg = m;
    f.wParam = wp;
    f.lParam = lp;
    HWND parent = GetParent(h);
    // Only the answer is used: changes the parent makes to the structure do not reach the handling
    // that follows.
    return parent && SendMessageA(parent, WM_NOTIFY, f.nmhdr.idFrom, reinterpret_cast<LPARAM>(&f)) != 0;
}

// The characters Ctrl+A, C, V and X give (TranslateMessage).
constexpr unsigned char kCtrlA = 1, kCtrlC = 3, kCtrlV = 22, kCtrlX = 24;

LRESULT RichEditProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    RE& re = Of(h);
    const DWORD style = StyleOf(h);
    // The parent is asked before any handling, so a key or click it takes has no effect here.
    if (KeyFiltered(h, re, m, wp, lp)) return 0;
    switch (m) {
    case WM_CREATE: {
        const int n = GetWindowTextLengthA(h);
        std::string t(static_cast<size_t>(n), '\0');
        if (n) GetWindowTextA(h, t.data(), n + 1);
        re.text = Normalise(t);
        re.fmt.assign(re.text.size(), 0);
        // Written back only when Normalise changed something; the window already holds the text
        // otherwise.
        if (re.text != t) StoreText(h, re);
        Layout(h, re);
        return 0;
    }
    case WM_DESTROY: {
        // Erasing the entry would drop the font handles without deleting them, so they are freed
        // first. `re` is dangling after the erase and must not be used again.
        FreeFonts(re);
        std::lock_guard lk(g_lock);
        g_controls.erase(h);
        return 0;
    }
    case WM_SETTEXT: {
        if (re.selfSet) return TRUE;
        // The new text is read back from the window, not from lp.
        const int n = GetWindowTextLengthA(h);
        std::string t(static_cast<size_t>(n), '\0');
        if (n) GetWindowTextA(h, t.data(), n + 1);
        re.text = Normalise(t);
        if (re.text.size() > re.limit) re.text.resize(re.limit);
        // A text set from outside starts in the default format, with the caret at its beginning
        // and no pending format.
        re.fmt.assign(re.text.size(), 0);
        re.selStart = re.selEnd = 0;
        re.firstLine = 0;
        re.pending = -1;
        if (re.text != t) StoreText(h, re);
        Layout(h, re);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case WM_SETFONT:
        re.dialogFont = reinterpret_cast<HFONT>(wp);
        // The cached fonts were derived from the old dialog font, and Layout would measure with
        // them if they were still there.
        FreeFonts(re);
        Layout(h, re);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(re.dialogFont ? re.dialogFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
        // The wrap width follows the client area, so a new size can change where lines break.
        Layout(h, re);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_PAINT: Paint(h); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        const auto* key = reinterpret_cast<const MSG*>(lp);
        // Enter is claimed from the dialog manager only by a multi-line control with
        // ES_WANTRETURN; otherwise it is left to the dialog. Tab is not claimed either.
        if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN && (style & ES_MULTILINE) &&
            (style & ES_WANTRETURN))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        re.focused = m == WM_SETFOCUS;
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, m == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: LinkNotify(h, re, m, wp, lp); return 0;
    case WM_LBUTTONDOWN: {
        // A non-zero answer from the parent means it took the click on the link, so neither focus
        // nor caret moves.
        if (LinkNotify(h, re, m, wp, lp)) return 0;
        SetFocus(h);
        POINT p{static_cast<short>(LOWORD(static_cast<uintptr_t>(lp))), static_cast<short>(HIWORD(static_cast<uintptr_t>(lp)))};
        re.selStart = re.selEnd = IndexAt(h, re, p);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // One notch up is +120 and gives -3, three lines towards the top.
        const int lines = -static_cast<short>(HIWORD(static_cast<uintptr_t>(wp))) / 120 * 3;
        return SendMessageA(h, EM_LINESCROLL, 0, lines);
    }
    case WM_CHAR: {
        const auto ch = static_cast<unsigned char>(wp);
        // Tab reaches the control only when no dialog manager took its key.
        if (ch == VK_TAB) {
            ui::TabFrom(h, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
            return 0;
        }
        if (ch == kCtrlA) {
            re.selStart = 0;
            re.selEnd = re.text.size();
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        if (ch == kCtrlC) return SendMessageA(h, WM_COPY, 0, 0);
        // Select all and copy are handled above this line and so work in a read-only control; what
        // follows changes the text.
        if (style & ES_READONLY) return 0;
        if (ch == kCtrlX) return SendMessageA(h, WM_CUT, 0, 0);
        if (ch == kCtrlV) return SendMessageA(h, WM_PASTE, 0, 0);
        if (ch == VK_BACK) {
            // With nothing selected, the character before the caret is selected first, and Replace
            // then deletes it.
            if (re.selStart == re.selEnd && re.selEnd > 0) re.selStart = re.selEnd - 1;
            if (re.selStart != re.selEnd) Replace(h, re, "");
            return 0;
        }
        if (ch == '\r') {
            if ((style & ES_MULTILINE) && (style & ES_WANTRETURN)) Replace(h, re, "\n");
            return 0;
        }
        if (ch < 0x20 || ch == 0x7F) return 0;
        Replace(h, re, std::string(1, static_cast<char>(ch)));
        return 0;
    }
    case WM_COPY:
    case WM_CUT: {
        // If nothing was copied, a cut removes nothing either.
        if (!ui::CopySelection(re.text, re.selStart, re.selEnd)) return 0;
        if (m == WM_CUT && !(style & ES_READONLY)) Replace(h, re, "");
        return 0;
    }
    case WM_PASTE: {
        if (style & ES_READONLY) return 0;
        const std::string paste = ui::PasteText(style);
        if (!paste.empty()) Replace(h, re, paste);
        return 0;
    }
    case WM_CLEAR:
        if (!(style & ES_READONLY) && re.selStart != re.selEnd) Replace(h, re, "");
        return 0;
    case WM_KEYDOWN: {
        const size_t len = re.text.size();
        const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0, ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        if (wp == VK_INSERT) {
            if (shift) SendMessageA(h, WM_PASTE, 0, 0);
            else if (ctrl) SendMessageA(h, WM_COPY, 0, 0);
            return 0;
        }
        if (wp == VK_DELETE && shift) return SendMessageA(h, WM_CUT, 0, 0);
        const size_t lo = std::min(std::min(re.selStart, re.selEnd), len);
        const size_t hi = std::min(std::max(re.selStart, re.selEnd), len);
        // The caret does not move a further step here: with [3, 7) selected, Left gives 3 and
        // Right gives 7.
        if (!shift && lo != hi && (wp == VK_LEFT || wp == VK_RIGHT)) {
            // An arrow without Shift first drops the selection at its edge.
            re.selStart = re.selEnd = wp == VK_LEFT ? lo : hi;
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        size_t caret = std::min(re.selEnd, len);
        const size_t line = LineOf(re, caret);
        switch (wp) {
        case VK_LEFT: caret = caret > 0 ? caret - 1 : 0; break;
        case VK_RIGHT: caret = std::min(caret + 1, len); break;
        case VK_HOME: caret = ctrl ? 0 : re.lines[line].start; break;
        case VK_END: caret = ctrl ? len : re.lines[line].end; break;
        case VK_UP:
        case VK_DOWN: {
            const bool up = wp == VK_UP;
            if ((up && line == 0) || (!up && line + 1 >= re.lines.size())) break;
            const size_t to = up ? line - 1 : line + 1;
            const RECT r = FormatRect(h, re);
            int y = r.top;
            // Sums the heights from the first visible line to the target, so that IndexAt finds
            // the line again from a point. The added 1 puts the point inside the line and not on
            // its edge.
            for (size_t l = static_cast<size_t>(re.firstLine); l < to; ++l) y += re.lines[l].height;
            POINT p{r.left + XOf(h, re, line, caret), y + 1};
            // A target above the visible part has no y of its own. It is made the first visible
            // line before IndexAt runs, since IndexAt starts counting there.
            if (static_cast<int>(to) < re.firstLine) {
                re.firstLine = static_cast<int>(to);
                p.y = r.top + 1;
            }
            caret = IndexAt(h, re, p);
            break;
        }
        case VK_DELETE:
            if (style & ES_READONLY) return 0;
            if (re.selStart == re.selEnd && re.selEnd < len) re.selEnd++;
            if (re.selStart != re.selEnd) Replace(h, re, "");
            return 0;
        default: return 0;
        }
        // Shift moves the caret end and keeps the anchor.
        if (!shift) re.selStart = caret;
        re.selEnd = caret;
        ScrollCaret(h, re);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case EM_GETSEL: {
        if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(std::min(re.selStart, re.selEnd));
        if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(std::max(re.selStart, re.selEnd));
        // The return value has room for 16 bits per end; positions above 65535 are complete only
        // through the pointers.
        return static_cast<LRESULT>((std::min(re.selStart, re.selEnd) & 0xFFFF) |
                                    ((std::max(re.selStart, re.selEnd) & 0xFFFF) << 16));
    }
    case EM_SETSEL:
    case EM_EXSETSEL: {
        LONG a, b;
        if (m == EM_SETSEL) {
            a = static_cast<LONG>(static_cast<intptr_t>(wp));
            b = static_cast<LONG>(lp);
        } else {
            if (!lp) return 0;
            a = reinterpret_cast<const CHARRANGE*>(lp)->cpMin;
            b = reinterpret_cast<const CHARRANGE*>(lp)->cpMax;
        }
        const size_t len = re.text.size();
        // A negative start collapses the selection at the caret and ignores the end. Otherwise a
        // negative end means the end of the text, so 0 and -1 select everything.
        if (a < 0) {
            re.selStart = re.selEnd;
        } else {
            re.selStart = std::min(static_cast<size_t>(a), len);
            re.selEnd = b < 0 ? len : std::min(static_cast<size_t>(b), len);
        }
        // A format chosen for typing at the old caret must not carry over to the new place.
        re.pending = -1;
        InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(re.selEnd);
    }
    case EM_EXGETSEL:
        if (lp) {
            auto* cr = reinterpret_cast<CHARRANGE*>(lp);
            cr->cpMin = static_cast<LONG>(std::min(re.selStart, re.selEnd));
            cr->cpMax = static_cast<LONG>(std::max(re.selStart, re.selEnd));
        }
        return 0;
    // Works on a read-only control too, so a program can fill a view its user cannot edit. A null
    // pointer deletes the selection.
    case EM_REPLACESEL: Replace(h, re, lp ? reinterpret_cast<const char*>(lp) : ""); return 0;
    case EM_LIMITTEXT:
    case EM_EXLIMITTEXT: {
        const size_t given = m == EM_LIMITTEXT ? static_cast<size_t>(wp) : static_cast<size_t>(lp);
        // Zero asks for a default, which differs between the two messages. A text already longer
        // than the new limit is not cut; the limit acts on later insertions and on WM_SETTEXT.
        re.limit = given ? given : (m == EM_LIMITTEXT ? 0x7FFFFFFE : 65536);
        return 0;
    }
    case EM_SETREADONLY:
        SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(wp ? (style | ES_READONLY) : (style & ~ES_READONLY)));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case EM_SETEVENTMASK: {
        const DWORD old = re.mask;
        re.mask = static_cast<DWORD>(lp);
        return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK: return static_cast<LRESULT>(re.mask);
    case EM_AUTOURLDETECT:
        re.urls = wp != 0;
        FreeFonts(re);
        // Turning detection on or off adds or removes links in the text already present, and with
        // them underlined fonts that may measure differently.
        Layout(h, re);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case EM_GETAUTOURLDETECT: return re.urls ? TRUE : FALSE;
    case EM_SETBKGNDCOLOR: {
        const COLORREF old = re.hasBack ? re.back : GetSysColor(COLOR_WINDOW);
        // A non-zero wParam means the system window colour, and lParam then has no visible effect.
        re.hasBack = wp == 0;
        re.back = static_cast<COLORREF>(lp);
        InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(old);
    }
    case EM_SETCHARFORMAT: {
        if (!lp) return 0;
        const auto& cf = *reinterpret_cast<const CHARFORMATA*>(lp);
        if (wp & SCF_ALL) {
            // Remembers the result for each old format, so a long text in two formats costs two
            // merges and table searches. The size is taken before FormatIndex appends, which is
            // enough because each character is mapped once, from its old index.
            std::vector<int> mapped(re.formats.size(), -1);
            for (uint16_t& f : re.fmt) {
                if (mapped[f] < 0) mapped[f] = FormatIndex(re, Merge(re.formats[f], cf));
                f = static_cast<uint16_t>(mapped[f]);
            }
        } else if (wp & SCF_SELECTION) {
            const size_t a = std::min({re.selStart, re.selEnd, re.text.size()});
            const size_t b = std::min(std::max(re.selStart, re.selEnd), re.text.size());
            // With no selection there are no characters to change: the merged format waits in
            // pending for the next insertion.
            if (a == b) re.pending = FormatIndex(re, Merge(re.formats[static_cast<size_t>(InsertFormat(re))], cf));
            for (size_t i = a; i < b && i < re.fmt.size(); ++i)
                re.fmt[i] = static_cast<uint16_t>(FormatIndex(re, Merge(re.formats[re.fmt[i]], cf)));
            // Only the selection's paragraphs change (or, at an empty
            // selection, the format the next text takes).
            Relayout(h, re, a, b - a, b - a);
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        } else {
            // Changes the default format in place, so the characters using index 0 change with it
            // and those with a format of their own do not. Fonts cached for index 0 are stale
            // after this and must go before Layout.
            re.formats[0] = Merge(re.formats[0], cf);
            FreeFonts(re);
        }
        Layout(h, re);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case EM_GETCHARFORMAT: {
        if (!lp) return 0;
        auto* cf = reinterpret_cast<CHARFORMATA*>(lp);
        DWORD mask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_LINK | CFM_CHARSET | CFM_OFFSET |
                     CFM_FACE | CFM_COLOR | CFM_SIZE;
        Format f = re.formats[0];
        if (wp & SCF_SELECTION) {
            const size_t a = std::min(re.selStart, re.selEnd), b = std::max(re.selStart, re.selEnd);
            // The first selected character, or the format typing would use at an empty selection,
            // supplies the values. A selection partly bold returns that value with CFM_BOLD
            // cleared in the mask, so callers have to check the mask first.
            f = re.formats[static_cast<size_t>(InsertFormat(re))];
            // Fields that differ over the selection are left out of the mask.
            for (size_t i = a; i < b && i < re.fmt.size(); ++i) {
                const Format& g = re.formats[re.fmt[i]];
                const DWORD differ = f.effects ^ g.effects;
                mask &= ~(differ & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_LINK));
                if (g.colour != f.colour || (differ & CFE_AUTOCOLOR)) mask &= ~CFM_COLOR;
                if (g.height != f.height) mask &= ~CFM_SIZE;
                if (g.face != f.face) mask &= ~CFM_FACE;
                if (g.charset != f.charset) mask &= ~CFM_CHARSET;
                if (g.offset != f.offset) mask &= ~CFM_OFFSET;
            }
        }
        Fill(re, f, cf);
        // Set after Fill, which leaves this field alone.
        cf->dwMask = mask;
        return static_cast<LRESULT>(mask);
    }
    case EM_GETTEXTRANGE: {
        if (!lp) return 0;
        auto* tr = reinterpret_cast<TEXTRANGEA*>(lp);
        const size_t len = re.text.size();
        const size_t a = std::min(static_cast<size_t>(std::max<LONG>(0, tr->chrg.cpMin)), len);
        // A negative end means the end of the text. The caller's buffer must hold b - a + 1 bytes,
        // because the copy adds no terminator and one is written after it.
        const size_t b = tr->chrg.cpMax < 0 ? len : std::min(static_cast<size_t>(tr->chrg.cpMax), len);
        if (!tr->lpstrText || b < a) return 0;
        re.text.copy(tr->lpstrText, b - a, a);
        tr->lpstrText[b - a] = '\0';
        return static_cast<LRESULT>(b - a);
    }
    case EM_GETLINECOUNT: return static_cast<LRESULT>(re.lines.size());
    case EM_LINEINDEX: {
        const intptr_t l = static_cast<intptr_t>(wp);
        // A negative number asks for the caret's line. Lines are displayed lines, so a wrapped
        // paragraph counts more than once; a number past the last line gives -1.
        const size_t line = l < 0 ? LineOf(re, re.selEnd) : static_cast<size_t>(l);
        return line < re.lines.size() ? static_cast<LRESULT>(re.lines[line].start) : -1;
    }
    case EM_LINEFROMCHAR: {
        const intptr_t c = static_cast<intptr_t>(wp);
        return static_cast<LRESULT>(LineOf(re, c < 0 ? re.selEnd : static_cast<size_t>(c)));
    }
    case EM_GETFIRSTVISIBLELINE: return re.firstLine;
    case EM_LINESCROLL:
        // Scrolls by whole lines and vertically only. The clamp lets the last line reach the top
        // but not leave the view.
        re.firstLine = std::clamp(re.firstLine + static_cast<int>(lp), 0, static_cast<int>(re.lines.size()) - 1);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case EM_SCROLLCARET:
        ScrollCaret(h, re);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case EM_SETRECT:
        // A null pointer drops the set rectangle and returns to the client area; either way the
        // wrap width may change, hence the new lay-out.
        re.hasRect = lp != 0;
        if (lp) re.rect = *reinterpret_cast<const RECT*>(lp);
        Layout(h, re);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case EM_GETRECT:
        if (lp) *reinterpret_cast<RECT*>(lp) = FormatRect(h, re);
        return 0;
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

} // namespace

namespace ui {

void RegisterRichEditClass()
{
    static std::once_flag once;
    // The class is registered once per process, however often and from however many threads this
    // is called.
    std::call_once(once, [] {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = RichEditProc;
        wc.lpszClassName = "RichEdit20A";
        RegisterClassExA(&wc);
    });
}

} // namespace ui
