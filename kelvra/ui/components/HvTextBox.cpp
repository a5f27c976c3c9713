/*
 * Wraps, draws and edits text in UI boxes. Setting a text runs Wrap, which keeps line starts as
 * offsets into that text; Render then passes the text through the virtual DrawLines to DrawLine
 * and PlaceLine, so a derived box can swap in what it shows. The pen position and colour left by
 * the last drawn line are shared state that the edit field's caret reuses. Font, margins and width
 * must be in place before a text is set, since wrapping measures with them and drawing does not
 * wrap again. Edits that change the length drop the stored wrap and draw as one line.
 */
#include "ui/components/HvTextBox.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "foundation/HvStrMgr.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvColorTable.h"
#include "ui/components/HvContainer.h"

namespace {
// Stands in when no font manager exists, so measuring code can use the result of GetFont without a
// null test.
const HvFont& LeastFont()
{
    static const HvFont font;
    return font;
}

bool Delimiter(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

HvWString Slice(const HvWString& s, uint32_t from, uint32_t to)
{
    // Both offsets are clamped to the text and a reversed pair collapses, so a start past the end
    // gives an empty string instead of reading outside the buffer.
    const uint32_t n = s.Length();
    from = std::min(from, n);
    to = std::min(std::max(to, from), n);
    return HvWString(std::u16string(s.GetBuffer() + from, to - from).c_str());
}
} // namespace

// ---- HvTextBox

void HvTextBox::SetFont(int32_t index)
{
    fontIndex = static_cast<uint32_t>(index);
    HvFontMgr* mgr = HvFontMgr::Existing();
    font_ = mgr ? mgr->GetFont(index) : nullptr;
    // The height is cached for layout and scrolling. The text is not wrapped again here, so a font
    // change after SetText keeps the old line starts until the text is set again.
    lineHeight = GetFont()->GetLineHeight();
}

const HvFont* HvTextBox::GetFont() const
{
    // Without a cached font the index is looked up on each call, which lets a box set up before
    // the font manager existed find its font later.
    if (font_) return font_;
    HvFontMgr* mgr = HvFontMgr::Existing();
    return mgr ? mgr->GetFont(static_cast<int32_t>(fontIndex)) : &LeastFont();
}

int32_t HvTextBox::Width(const HvWString& s) const { return GetFont()->GetTextWidth(s.GetBuffer()); }
int32_t HvTextBox::Advance(char16_t c) const { return GetFont()->GetCharWidth(c); }

// Greedy word wrap. The result holds the start of each line plus the text's length as a closing
// entry, so line i runs from entry i to entry i + 1. An empty text gives {0, 0}, which is one
// empty line. Newlines and tabs only separate words; they do not force a line break.
std::vector<uint32_t> HvTextBox::Wrap(const HvWString& text) const
{
    const HvFont* font = GetFont();
    const int32_t spacing = font->fixed ? 0 : static_cast<int32_t>(font->spacing);
    const int32_t usable = width - leftMargin;
    const int32_t space = font->GetCharWidth(u' ') + spacing;
    const uint32_t len = text.Length();
    const char16_t* t = text.GetBuffer();
    std::vector<uint32_t> starts{0};
    // 64 bits: a long run of blanks charges the room without bound.
    int64_t room = usable;
    bool first = true;
    uint32_t pos = 0;

    // Charges one word or piece to the current line and opens a new line when the room goes
    // negative. With usable 100, spacing 1 and space 5, words of widths 40 and 60 leave 59 and
    // then 59 - 66 = -7, so the second word starts a line.
    auto place = [&](int64_t w, uint32_t n, bool last) {
        if (first)
            first = false;
        else
            w += space;
        room -= spacing + w;
        if (room < 0) {
            // pos is still the start of the word being placed, because it only moves on below. It
            // can stand one past the end after a last word, hence the min.
            starts.push_back(std::min(pos, len));
            first = true;
            // The word that overflowed is charged to the new line, and the gap added to w is given
            // back as a line has no leading gap: 100 - 1 - 65 + 5 = 39 in the example above.
            room = usable - spacing - w + space;
        }
        // A finished word also consumes the delimiter after it; a piece cut from inside a word has
        // none to consume.
        pos += last ? n + 1 : n;
        // Further blanks stay with the line before them and use up its room, so the next line does
        // not start with them.
        while (pos < len && t[pos] == u' ') {
            ++pos;
            room -= space;
        }
    };

    uint32_t i = 0;
    while (i < len) {
        while (i < len && Delimiter(t[i])) ++i;
        if (i >= len) break;
        uint32_t end = i;
        while (end < len && !Delimiter(t[end])) ++end;
        const int32_t wordWidth = font->GetTextWidth(t + i, end - i);
        if (wordWidth <= usable) {
            place(wordWidth, end - i, true);
        } else {
            // Cut into pieces that fit; the first is placed as a line's first.
            first = true;
            uint32_t from = i;
            while (from < end) {
                uint32_t to = from;
                int64_t sum = 0;
                // Takes characters while the sum stays below the usable width. With usable 10 and
                // 3 per character, a word of seven is cut into 3, 3 and 1.
                while (to < end && sum + font->GetCharWidth(t[to]) + spacing < usable) {
                    sum += font->GetCharWidth(t[to]) + spacing;
                    ++to;
                }
                // A character wider than the box still makes a piece of one,
                // so the wrap ends.
                if (to == from) to = from + 1;
                bool last = false;
                // The remaining characters, when they fit, are the last piece.
                int64_t rest = 0;
                for (uint32_t k = from; k < end; ++k) rest += font->GetCharWidth(t[k]) + spacing;
                if (to >= end || rest < usable) {
                    to = end;
                    last = true;
                }
                place(font->GetTextWidth(t + from, to - from), to - from, last);
                from = to;
            }
        }
        i = end;
    }
    // The closing entry gives the last line its end; LineCount subtracts it again.
    starts.push_back(len);
    // Never backwards, never past the end.
    for (size_t k = 1; k < starts.size(); ++k) starts[k] = std::min(std::max(starts[k], starts[k - 1]), len);
    return starts;
}

void HvTextBox::SetText(const HvWString& text)
{
    content = text;
    lineStarts = Wrap(content);
}

void HvTextBox::SetTextId(uint32_t id)
{
    // The id is stored even when it is 0xFFFFFFFF, but that value leaves the current text alone.
    // Without a string manager the text becomes empty.
    stringId = id;
    if (id == 0xFFFFFFFFu) return;
    HvStrMgr* strings = HvStrMgr::Get();
    SetText(strings ? strings->GetText(id) : HvWString());
}

void HvTextBox::ScrollDown(HvComponent* previous, HvComponent* next)
{
    // The line moves without a bound here. The limit comes from the button states set next, and
    // DrawLines clamps the first line it draws.
    ++firstVisible;
    UpdateScrollButtons(previous, next);
}

void HvTextBox::ScrollUp(HvComponent* previous, HvComponent* next)
{
    --firstVisible;
    UpdateScrollButtons(previous, next);
}

void HvTextBox::UpdateScrollButtons(HvComponent* previous, HvComponent* next)
{
    // One line fewer than fits, matching the end that DrawLines computes. A height of 100 with
    // lines of 20 shows 4, so with 10 lines the next button stays enabled until firstVisible
    // reaches 6.
    const int32_t visible = height / std::max(lineHeight, 1) - 1;
    const int32_t lines = LineCount();
    if (previous) previous->SetFlag(kEnabled, firstVisible > 0);
    if (next) next->SetFlag(kEnabled, firstVisible + visible < lines);
}

void HvTextBox::DrawString(const HvWString& s, int32_t px, int32_t py, const HvColor& colour, float clip) const
{
    HvFontMgr* mgr = HvFontMgr::Existing();
    if (!mgr || s.Length() == 0) return;
    mgr->DrawTextAtPixel(s.GetBuffer(), float(px), float(py), colour, GetFont(), 0, 0, clip);
}

// Computes the pen for one line from the box position, the alignment bits and the running offsets.
// Horizontal alignment uses this line's own width, so each line of a centred text is centred
// separately.
void HvTextBox::PlaceLine(const HvWString& line)
{
    penX = screenX + contentX;
    penY = screenY + contentY;
    const int32_t lw = Width(line);
    if ((style & 3) == 3)
        penX += (width - lw) / 2;
    else if ((style & 3) == 2)
        penX += width - lw;
    // Vertical alignment treats several lines as one block if the box is taller than two lines.
    // Three lines of 20 in a height of 100 give a block of 60 and start 20 down; runningY then
    // steps from line to line.
    const int32_t lines = LineCount();
    const int32_t block =
        lines >= 2 && height > 2 * lineHeight ? lineHeight * lines : GetFont()->GetHeight();
    if ((style & 0xC) == 12)
        penY += (height - block) / 2;
    else if ((style & 0xC) == 8)
        penY += height - block;
    penX += offsetX;
    penY += runningY;
}

void HvTextBox::DrawLine(const HvWString& line)
{
    PlaceLine(line);
    // Bits 4 to 7 of the style are the shadow's offset in pixels, so 0x20 shifts it by 2. It is
    // drawn first so that the text covers it.
    const int32_t shadow = int32_t(style >> 4 & 0xF);
    if (shadow && line.Length()) DrawString(line, penX + shadow, penY + shadow, HvUIColors::kBlack, 0);
    // Kept in a member because the edit field draws its caret in the same colour after the line.
    drawColour = (flags & kHighlighted) ? highlightColour : normalColour;
    DrawString(line, penX, penY, drawColour, 0);
}

void HvTextBox::DrawLines(const HvWString& text)
{
    const int32_t lines = LineCount();
    // Also taken when the wrap was dropped after an edit, where the line count is 0: the text is
    // then drawn whole, without using line starts.
    if (lines < 2) {
        DrawLine(text);
        runningY += lineHeight;
        return;
    }
    int32_t start = 0, end = lines;
    if (style & kScrollLines) {
        start = std::clamp(firstVisible, 0, lines);
        end = std::min(height / lineHeight + firstVisible - 1, lines);
    }
    for (int32_t i = start; i < end; ++i) {
        // The first line is drawn even in a box too low for it; later ones stop before their
        // bottom reaches the box height.
        if (i > start && (i - start + 1) * lineHeight >= height) break;
        DrawLine(Slice(text, lineStarts[size_t(i)], lineStarts[size_t(i) + 1]));
        runningY += lineHeight;
    }
}

void HvTextBox::Render()
{
    HvComponent::Render();
    offsetX = leftMargin;
    runningY = topMargin;
    // For right and bottom alignment the margin has to pull the text back inward, so its sign is
    // turned.
    if ((style & 3) == 2) offsetX = -offsetX;
    if ((style & 0xC) == 8) runningY = -runningY;
    DrawLines(content);
}

// Reads the fields in record order and applies them only at the end. SetText comes last because it
// wraps with the margins and font, and an edit field also measures its shown text with the flags
// read by LoadExtra.
bool HvTextBox::Load(HvUILoad& load)
{
    if (!HvComponent::Load(load)) return false;
    core::ByteReader& in = load.in;
    const uint32_t font = in.U32();
    stringId = in.U32();
    if (!in.Ok()) return load.Refuse("short text box record");
    HvWString text;
    // Text is stored in the record only when the id is 0xFFFFFFFF; reading it in the other case
    // would shift all following fields.
    if (stringId == 0xFFFFFFFFu) {
        if (!ReadText(load, text)) return false;
    } else if (HvStrMgr* strings = HvStrMgr::Get()) {
        text = strings->GetText(stringId);
    }
    leftMargin = in.U8();
    topMargin = in.U8();
    for (HvColor* c : {&highlightColour, &normalColour}) {
        c->red = in.F32();
        c->green = in.F32();
        c->blue = in.F32();
        c->alpha = in.F32();
    }
    if (!in.Ok()) return load.Refuse("short text box record");
    if (!LoadExtra(load)) return false;
    SetFont(static_cast<int32_t>(font));
    SetText(text);
    return true;
}

// ---- HvTextBox6

bool HvTextBox6::LoadExtra(HvUILoad& load)
{
    scrollFlag = load.in.U8();
    passwordFlag = load.in.U8();
    fileNameFlag = load.in.U8();
    return load.in.Ok() ? true : load.Refuse("short edit field record");
}

HvWString HvTextBox6::Displayed() const
{
    // Password display wins over scrolling: one star is shown for each character, whatever the
    // scroll offset.
    if (passwordFlag) return HvWString(std::u16string(content.Length(), u'*').c_str());
    if (scrollFlag && scrollOffset > 0) return Slice(content, uint32_t(scrollOffset), content.Length());
    return content;
}

// Puts the caret 3 pixels after the shown text, but no further than the box's right edge. With
// screenX 100, margin 5 and a text of 40 that is 148; a box 60 wide caps it at 160.
void HvTextBox6::UpdateCaret() { caretX = std::min(screenX + leftMargin + Width(Displayed()) + 3, screenX + width); }

void HvTextBox6::SetText(const HvWString& text)
{
    HvTextBox::SetText(text);
    // Reset before the caret is placed, since the caret is measured from the text as shown from
    // this offset.
    scrollOffset = 0;
    UpdateCaret();
    // The cursor is the index of the last character, so it is -1 for an empty text.
    cursor = int32_t(content.Length()) - 1;
}

void HvTextBox6::SetEditing(bool on)
{
    if (on) {
        editing = 1;
        cursor = int32_t(content.Length()) - 1;
        UpdateCaret();
    } else {
        editing = 0;
        // A caret left of the box is one of the conditions that make Render skip drawing it.
        caretX = -1;
        cursor = -1;
    }
}

void HvTextBox6::Render()
{
    const HvFont* font = GetFont();
    const HvWString shown = Displayed();
    if (scrollFlag && Width(shown) > width - leftMargin - Advance(u'_') - int32_t(font->spacing)) {
        // Scrolls so that the last 8 characters remain: 30 shown characters move the offset by 22.
        // The clamp covers a shown text shorter than 8. The base Render below asks for the
        // displayed text again and so uses the new offset.
        scrollOffset += int32_t(shown.Length()) - 8;
        scrollOffset = std::clamp(scrollOffset, 0, int32_t(content.Length()));
    }
    HvTextBox::Render();
    // Must follow the base Render, which sets penX, penY and drawColour for the caret.
    if (!editing || !caretEnabled || caretX < screenX) return;
    HvClock* clock = HvClock::Existing();
    const double t = clock ? clock->gameTime : 0.0;
    // Blinks once per second of game time: shown at 12.3, hidden at 12.7. Without a clock the time
    // stays 0 and the caret is steady.
    if (t - std::floor(t) < 0.5)
        DrawString(HvWString(u"_"), caretX, penY, drawColour, float(width - (penX - screenX)));
}

void HvTextBox6::TellParent(int32_t code)
{
    if (!parent) return;
    HvGameMessage* m = HvGameMessage::Create(184);
    if (!m) return;
    m->AddParam(HvInt::Create(code));
    // The field takes an extra reference before it goes in as a parameter; the freshly created
    // code value goes in without one.
    AddRef();
    m->AddParam(this);
    parent->HandleGameMessage(m);
    m->Release();
}

void HvTextBox6::Type(char16_t c)
{
    const HvFont* font = GetFont();
    const int32_t len = int32_t(content.Length());
    if (c == 8) {
        if (len == 0) return;
        content = Slice(content, 0, uint32_t(len - 1));
        --cursor;
        // Deleting back to the first shown character scrolls left by up to 8. With 12 characters
        // and offset 10, one deletion puts the cursor at 10 and the offset at 2.
        if (scrollFlag && cursor == scrollOffset) scrollOffset = std::max(scrollOffset - 8, 0);
    } else if (c == 13) {
        if (len == 0) return;
        TellParent(5);
    } else {
        static const char16_t kExtra[] = {209, 241, 225, 233, 237, 243, 250, 191, 161, 252};
        const bool printable = (c >= 32 && c <= 126) || std::find(std::begin(kExtra), std::end(kExtra), c) !=
                                                            std::end(kExtra);
        if (!printable) return;
        // These characters are refused because Windows does not allow them in file names.
        if (fileNameFlag && std::u16string_view(u"\\/?:*\"<>|").find(c) != std::u16string_view::npos) return;
        // The length is tested first: a refused character must not scroll
        // the field (the offset would pass the text's end).
        if (maxLength >= 0 && !(cursor < maxLength - 1)) return;
        // Keeps room for the underscore caret. A field that cannot scroll refuses the character; a
        // scrolling one moves on by 3.
        if (Width(Displayed()) + Advance(c) > width - leftMargin - Advance(u'_') - 2 * int32_t(font->spacing)) {
            if (!scrollFlag) return;
            scrollOffset += 3;
        }
        content += c;
        ++cursor;
    }
    // Comes before the caret update, which measures the text from this offset; a deletion may have
    // left the offset past the end.
    scrollOffset = std::clamp(scrollOffset, 0, int32_t(content.Length()));
    UpdateCaret();
    // The old line starts no longer match the text. A single entry makes DrawLines take its
    // one-line path.
    lineStarts = {0};
}

void HvTextBox6::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case 179:
        if (IsEnabled()) TellParent(4);
        return;
    case 187: {
        const HvObject* p = message->GetParam(0);
        const int32_t c = p ? p->AsLong() : 0;
        // Zero, which is also what a missing parameter gives, and values beyond 16 bits are
        // dropped before the cast could turn them into another character.
        if (c > 0 && c < 0x10000) Type(static_cast<char16_t>(c));
        return;
    }
    default:
        HvComponent::HandleGameMessage(message);
    }
}

// ---- HvTextBox7

const char16_t* HvTextBox7::CharacterSet()
{
    return u"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!@#$%^&*()-_=+,.<>;:'\"[]{}/?";
}

void HvTextBox7::SetText(const HvWString& text)
{
    HvTextBox::SetText(text);
    caretX = Width(content) + screenX + 1;
    cursor = int32_t(content.Length()) - 1;
}

void HvTextBox7::OnFocus(bool focused)
{
    if (!focused) return;
    caretX = Width(content) + screenX + 1;
    // The selection restarts at the first character while the text stays as it is, so the next
    // step forward writes B and a step back writes the set's last sign.
    cursor = int32_t(content.Length()) - 1;
    selected = 0;
}

void HvTextBox7::Command(int32_t command)
{
    const char16_t* set = CharacterSet();
    const int32_t len = int32_t(content.Length());
    switch (command) {
    case 0: {
        // The last remaining character cannot be removed, which also keeps the read at len - 2 in
        // range.
        if (len <= 1) return;
        const char16_t removed = content[uint32_t(len - 1)];
        content = Slice(content, 0, uint32_t(len - 1));
        --cursor;
        caretX -= Advance(removed);
        const char16_t last = content[uint32_t(len - 2)];
        // Moves the selection to the new last character so that stepping continues from it; a
        // character outside the set falls back to index 0.
        selected = 0;
        for (int32_t i = kSetSize - 1; i >= 0; --i)
            if (set[i] == last) {
                selected = i;
                break;
            }
        lineStarts = {0};
        return;
    }
    case 1: {
        // Appends a copy of the selected character, which commands 2 and 3 then change in place.
        const char16_t c = set[selected];
        if (c < 32 || c > 126) return;
        if (!(Width(content) + Advance(c) < width - leftMargin)) return;
        if (maxLength >= 0 && !(cursor < maxLength - 1)) return;
        content += c;
        ++cursor;
        caretX += Advance(c);
        lineStarts = {0};
        return;
    }
    case 2:
    case 3:
        // An empty text has no character at the cursor to change: nothing
        // happens, the selection included.
        if (cursor < 0 || cursor >= len) return;
        // Adding the set size less one steps back without a negative remainder: 0 becomes 63, and
        // forward 63 becomes 0.
        selected = command == 2 ? (selected + kSetSize - 1) % kSetSize : (selected + 1) % kSetSize;
        content[uint32_t(cursor)] = set[selected];
        return;
    default:
        return;
    }
}

void HvTextBox7::HandleGameMessage(HvGameMessage* message)
{
    // Only message 184 with a first parameter of 1 carries a command; other messages go to the
    // base.
    if (message && message->GetId() == 184 && message->GetParamU32(0) == 1) {
        Command(static_cast<int32_t>(message->GetParamU32(1)));
        return;
    }
    HvComponent::HandleGameMessage(message);
}

// ---- HvTextBox8

void HvTextBox8::SetText(const HvWString& text)
{
    content = text;
    storedLines.clear();
    const uint32_t length = text.Length();
    if (length == 0) return;
    const std::u16string_view all(text.GetBuffer(), length);
    const auto part = [&](size_t from, size_t to) { return HvWString(std::u16string(all.substr(from, to - from)).c_str()); };
    auto append = [&](const HvWString& piece) {
        // An empty part still wraps to one empty line, so two "{br}" in a row leave a blank line
        // between texts.
        const std::vector<uint32_t> starts = Wrap(piece);
        for (size_t i = 0; i + 1 < starts.size(); ++i) storedLines.push_back(Slice(piece, starts[i], starts[i + 1]));
    };
    // One pass: each search starts after the last "}".
    size_t rest = 0;
    for (;;) {
        const size_t open = all.find(u'{', rest), close = all.find(u'}', rest);
        if (open == all.npos || close == all.npos) break;
        // A "}" before the "{" makes no tag: the text up to it is dropped.
        const std::u16string_view tag = close > open ? all.substr(open + 1, close - open - 1) : std::u16string_view();
        if (tag == u"br" || tag == u"p") {
            append(part(rest, open));
            if (tag == u"p") storedLines.push_back(HvWString());
        }
        rest = close + 1;
    }
    // A rest that is empty adds no line.
    if (rest < length) append(part(rest, length));
}

void HvTextBox8::UpdateScrollButtons(HvComponent* previous, HvComponent* next)
{
    // No line is held back here, unlike in the base, which matches the end computed in this type's
    // Render.
    const int32_t visible = height / std::max(lineHeight, 1);
    const int32_t lines = int32_t(storedLines.size());
    if (previous) previous->SetFlag(kEnabled, firstVisible > 0);
    if (next) next->SetFlag(kEnabled, firstVisible + visible < lines);
}

void HvTextBox8::Render()
{
    // Skips the text box's own Render, which would draw content with its tags. The offsets start
    // at 0, so the margins do not move these lines.
    HvComponent::Render();
    offsetX = 0;
    runningY = 0;
    const int32_t count = int32_t(storedLines.size());
    int32_t start = 0, end = count;
    if (style & kScrollLines) {
        start = std::clamp(firstVisible, 0, count);
        end = std::min(height / lineHeight + firstVisible, count);
    }
    for (int32_t i = start; i < end; ++i) {
        DrawLine(storedLines[size_t(i)]);
        runningY += lineHeight;
    }
}
