// The game's sample UI content: "orl.res" (the colour table, one selection
// group and two screens), "strings.res" (the texts the screens show) and,
// through SampleFonts.h, "font.res" with its atlas "font.hvb".
// Screens, compiled from their layout sources testing/layouts/*.xml
// (UiLayoutXml.h), colour ids named after the table's entries below:
// - "MAIN": the shell's main menu with the buttons TRAINING, CAMPAIGN,
//   CUSTOM_MISSION, MULTI_PLAYER, REPLAYS, OPTIONS, CREDITS and QUIT and the
//   label VERSION; focus moves down and up the column of buttons.
// - "GALLERY": one of each UI type built so far: a textured component, a
//   panel, text components in the five states (one with a shadow), a toggle
//   group, list rows (27 and 29), a wrapped and a scrolled text box, an edit
//   field, a spinner and a tagged text.
// - "WIDGETS": one of each widget (framed styles, state skins, line lists,
//   statistics graph, sprites, textured image and bar, pager, chat box).
// - "FRAMES": the framed text styles 13 to 19 and 28 in each state.
// - The shared dialogs (testing/layouts/dialogs.xml): "DIALOG_YESNO",
//   "DIALOG_INFO", "DIALOG_EDIT" with "EDIT", the list dialogs with a pager
//   "LIST", their "_LCD" forms and the rest, and "ACTION_INFO", all edit
//   dialogs on the frame of "ui_frame.hvb" with buttons of "ui_button.hvb".
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "render/images/HvImage.h"
#include "testing/SampleCharacter.h"
#include "testsupport/UiResourceWriter.h"

namespace sample {

// A 32-bit image file from a function giving each texel's 0xAARRGGBB: an
// alpha of 0xFF stays opaque, which a 4444 image's 0xF does not (its nibbles
// widen to 0xF0).
template <class Texel>
std::string Image8888(int w, int h, Texel texel)
{
    HvImage image;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    image.SetFormat(8, 8, 8, 8);
    image.AllocateBuffers();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t argb = texel(x, y);
            const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
            for (int k = 0; k < 4; ++k) image.pixels[i + size_t(k)] = uint8_t(argb >> (24 - 8 * k));
        }
    std::ostringstream out(std::ios::binary);
    image.Write(out);
    return out.str();
}

// A 16-bit 4444 image file from a function giving each texel's word
// (alpha, red, green, blue, four bits each, alpha highest).
template <class Texel>
std::string Image4444(int w, int h, Texel texel)
{
    HvImage image;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    image.SetFormat(4, 4, 4, 4);
    image.AllocateBuffers();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint16_t word = texel(x, y);
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            image.pixels[i * 2] = uint8_t(word & 0xFF);
            image.pixels[i * 2 + 1] = uint8_t(word >> 8);
        }
    std::ostringstream out(std::ios::binary);
    image.Write(out);
    return out.str();
}

// Indices of the sample colour table (table 0).
enum UiColour : uint32_t {
    kUiWhite,
    kUiNormal,
    kUiHighlight,
    kUiSelected,
    kUiDisabled,
    kUiPressed,
    kUiPanel,
    kUiButton,
    kUiSolid, // the panel's colour, opaque: what lies behind does not show through
    kUiColourCount
};

uires::File UiLayout();
// "orl.res", "strings.res", the mouse cursor "arrow.hvb" and the UI
// textures "ui_frame.hvb" and "ui_button.hvb".
std::vector<ContentFile> UiFiles();
// "font.res" and "font.hvb" from the DejaVu faces of the source tree.
std::vector<ContentFile> UiFonts();
// The seeds of the fuzz targets UiResourceFile (one file per type, the
// sample file, tables only, empty), FontFile, TextLayout and ChatBoxLines, as
// "<target>/<name>" under kelvra/ui/fuzz/corpus.
std::vector<ContentFile> UiFuzzSeeds();

} // namespace sample
