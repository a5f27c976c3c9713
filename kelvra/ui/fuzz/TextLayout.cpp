// Text layout over arbitrary input: the first bytes give the metrics (box
// width and height, margins, the font's spacing, space width, line height,
// and glyph widths), the rest is the text and then typed characters and
// spinner commands. The wrap always ends, its line starts begin at 0, never
// go back and end at the text's length; drawing and scrolling stay inside.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ByteStream.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvTextBox.h"

namespace {
void CheckStarts(const HvTextBox& box, uint32_t length)
{
    const auto& s = box.lineStarts;
    if (s.size() < 2 || s.front() != 0 || s.back() != length) __builtin_trap();
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i] < s[i - 1] || s[i] > length) __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    core::ByteReader in(data, size);
    const int32_t width = in.I16(), height = in.I16();
    const uint8_t left = in.U8(), top = in.U8(), spacing = in.U8(), space = in.U8(), line = in.U8();
    const uint8_t fixed = in.U8() & 1;
    uint8_t widths[8];
    for (uint8_t& w : widths) w = in.U8();
    const uint8_t textLength = in.U8();
    std::u16string text;
    for (uint8_t i = 0; i < textLength && in.Remaining(); ++i) text += char16_t(in.U8());

    HvFontMgr* fonts = HvFontMgr::GetInstance();
    fonts->Initialize(256);
    HvFont font;
    font.name = "f";
    font.spacing = spacing;
    font.spaceWidth = space;
    font.fixed = fixed;
    font.advance = widths[0];
    font.fixedHeight = line;
    // One page over all 256 characters, widths cycling through the eight.
    static HvGlyphPage page;
    page.name = "f";
    page.columns = 16;
    page.rows = 16;
    page.firstChar = 0;
    page.cellHeight = line;
    page.lineHeight = line;
    page.textureWidth = page.textureHeight = 256;
    page.glyphs.assign(256, HvGlyph{});
    for (size_t i = 0; i < 256; ++i) page.glyphs[i].width = widths[i % 8];
    font.page = &page;
    fonts->AddFont(font);
    // AddFont looks the page up by name among the file's pages: none here,
    // so the font measures with the least font unless given the page.
    const_cast<HvFont*>(fonts->GetFont(0))->page = &page;

    const HvWString wide(text.c_str());
    HvTextBox box;
    box.width = width;
    box.height = height;
    box.leftMargin = left;
    box.topMargin = top;
    box.SetFont(0);
    box.style = (widths[1] & 0xF) | HvTextBox::kScrollLines * (widths[2] & 1);
    box.SetText(wide);
    CheckStarts(box, wide.Length());
    if (box.lineHeight < 1) __builtin_trap();
    box.firstVisible = int8_t(widths[3]);
    box.Render();
    HvComponent prev, next;
    box.ScrollDown(&prev, &next);
    box.ScrollUp(&prev, &next);

    HvTextBox8 tagged;
    tagged.width = width;
    tagged.height = height;
    tagged.SetFont(0);
    tagged.style = box.style;
    tagged.SetText(wide);
    tagged.firstVisible = int8_t(widths[4]);
    tagged.Render();

    HvTextBox6 field;
    field.width = width;
    field.SetFont(0);
    field.scrollFlag = widths[5] & 1;
    field.passwordFlag = widths[5] >> 1 & 1;
    field.fileNameFlag = widths[5] >> 2 & 1;
    field.maxLength = (widths[6] & 0x80) ? -1 : widths[6];
    field.SetText(HvWString(u""));
    field.SetEditing(true);
    HvTextBox7 spin;
    spin.width = width;
    spin.SetFont(0);
    spin.SetText(HvWString(u""));
    while (in.Remaining()) {
        const uint8_t c = in.U8();
        field.Type(char16_t(c));
        spin.Command(c & 3);
        if (field.maxLength >= 0 && int32_t(field.GetText().Length()) > field.maxLength) __builtin_trap();
        if (field.scrollOffset < 0 || field.scrollOffset > int32_t(field.GetText().Length())) __builtin_trap();
    }
    field.Render();
    spin.Render();
    fonts->FlushText();
    delete fonts;
    return 0;
}
