/*
 * The roll is laid out afresh in each Update, downwards from a scroll position that moves up a
 * pixel at a time, and ends when the bottom of the layout passes the top of the display. Activate
 * prepares the pictures and the two bands, and SetVisible(true) starts the roll from the
 * beginning. Within a frame the layout places the pictures and queues the text, and the drawing
 * then goes from back to front: background, pictures, text, bands. The end of the roll and the
 * player's input both go out through Leave.
 */
#include "screens/UICredits.h"

#include <algorithm>
#include <fstream>

#include "foundation/HvStrMgr.h"
#include "foundation/HvStringTable.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "render/images/HvImage.h"
#include "screens/HvScreen.h"
#include "screens/OrlScreenServices.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvColorTable.h"
#include "ui/components/HvUIDraw.h"
#include "ui/fonts/HvFont.h"

namespace {

const HvColor kCreditTitleColor{1, 1, 1, 1};
const HvColor kCreditTextColor{192 / 255.0f, 192 / 255.0f, 192 / 255.0f, 1};

// A text's id is the table number shifted up 20 bits with the entry index below it: entry 3 of
// table 42 is 0x02A00003. Without a string manager or the table the list is empty.
std::vector<HvWString> TableLines()
{
    std::vector<HvWString> out;
    const HvStrMgr* strings = HvStrMgr::Get();
    const HvStringTable* table = strings ? strings->GetTable(int32_t(UICredits::kTable)) : nullptr;
    if (!table) return out;
    for (int32_t i = 0; i < table->GetEntryCount(); ++i) out.push_back(table->GetText((UICredits::kTable << 20) | uint32_t(i)));
    return out;
}

// Shared by all instances; passing null to SetLineSource brings the string table back.
UICredits::LineSource g_source = &TableLines;

// Splits at every character of the delimiters; runs give no empty token.
std::vector<HvWString> Tokens(const HvWString& s, const char16_t* delimiters)
{
    std::vector<HvWString> out;
    std::u16string current;
    const auto isDelimiter = [&](char16_t c) {
        for (const char16_t* d = delimiters; *d; ++d)
            if (*d == c) return true;
        return false;
    };
    for (uint32_t i = 0; i < s.Length(); ++i) {
        const char16_t c = s[i];
        if (isDelimiter(c)) {
            if (!current.empty()) out.push_back(HvWString(current.c_str()));
            current.clear();
        } else {
            current += c;
        }
    }
    // The last token needs no closing delimiter.
    if (!current.empty()) out.push_back(HvWString(current.c_str()));
    return out;
}

// A screen position in display pixels to the quad's corners, as fractions
// less half a pixel, at depth 0.01.
void Corners(HvUIVertex* v, float l, float t, float r, float b, float W, float H, bool halfPixel)
{
    const float hx = halfPixel ? 0.5f / W : 0, hy = halfPixel ? 0.5f / H : 0;
    // The corners run top left, top right, bottom left, bottom right. The texture coordinates in
    // PlaceImage and Update, and the i < 2 test for the bands, rely on this order.
    const float xs[4] = {l, r, l, r}, ys[4] = {t, t, b, b};
    for (int i = 0; i < 4; ++i) {
        v[i].x = xs[i] / W - hx;
        v[i].y = ys[i] / H - hy;
        v[i].z = 0.01f;
    }
}

// The size of a texture of the drawer's folder; false when it cannot be read.
bool TextureSize(const HvWString& name, int32_t& width, int32_t& height)
{
    const std::string& folder = HvUIDraw::TextureFolder();
    if (folder.empty()) return false;
    std::string file;
    // The name is turned into a plain file path: a backslash becomes a slash, and a character
    // outside ASCII becomes an underscore.
    for (uint32_t i = 0; i < name.Length(); ++i) file += name[i] == u'\\' ? '/' : char(name[i] < 128 ? name[i] : '_');
    std::ifstream in(folder + "/" + file, std::ios::binary);
    HvImage image;
    // A zero side counts as unreadable, which keeps PlaceImage from dividing by it.
    if (!in || !image.ReadHeader(in) || !image.width || !image.height) return false;
    width = int32_t(image.width);
    height = int32_t(image.height);
    return true;
}

} // namespace

void UICredits::SetLineSource(LineSource source) { g_source = source ? source : &TableLines; }

std::vector<HvWString> UICredits::Lines() const { return g_source(); }

UICredits::Line UICredits::Parse(const HvWString& entry)
{
    Line line;
    if (entry == HvWString("<br>")) {
        line.kind = Line::kBreak;
    } else if (entry.StartsWith(u"<image")) {
        // "<image,logo.hvb,200,100>" gives image, logo.hvb, 200 and 100. Since empty tokens are
        // dropped, a missing name leaves three, and a comma inside the name makes five; both are
        // ignored.
        const std::vector<HvWString> t = Tokens(entry, u"<,>");
        if (t.size() != 4) {
            line.kind = Line::kIgnored;
            return line;
        }
        line.kind = Line::kPicture;
        line.text = t[1];
        // A width of 5000 becomes 1024 and a negative one 0, so a picture can never move the
        // layout backwards.
        line.width = std::clamp(t[2].ToInt(), 0, kMaxPictureSide);
        line.height = std::clamp(t[3].ToInt(), 0, kMaxPictureSide);
    } else if (entry.StartsWith(u"<title>")) {
        line.kind = Line::kTitle;
        // The prefix test has already found a '>', so the search cannot fail: it stops at 6 and
        // the title starts at 7.
        const int at = entry.Find(u'>');
        line.text = entry.Mid(uint32_t(at + 1));
    } else {
        line.kind = Line::kText;
        line.text = entry;
    }
    return line;
}

UICredits::UICredits() = default;
UICredits::~UICredits() = default;

bool UICredits::Load(HvUILoad& load)
{
    if (!HvContainer::Load(load)) return false;
    drawsSurface = 1;
    return true;
}

void UICredits::Activate()
{
    // The children are never activated: the screen draws everything itself.
    float W = 0, H = 0;
    ScreenSize(W, H);
    const float x = float(screenX), y = float(screenY), w = float(width), h = float(height);
    Corners(topBand_.vertices.data(), x, y, x + w, y + kBandHeight, W, H, false);
    Corners(bottomBand_.vertices.data(), x, y + h - kBandHeight, x + w, y + h, W, H, false);
    for (int i = 0; i < 4; ++i) {
        topBand_.vertices[size_t(i)].s = topBand_.vertices[size_t(i)].t = 0;
        bottomBand_.vertices[size_t(i)].s = bottomBand_.vertices[size_t(i)].t = 0;
        // The bands are gradients: each is opaque at the outer edge of the screen and clear at its
        // inner edge, so the text fades in at the bottom and out at the top.
        const bool upper = i < 2;
        topBand_.vertices[size_t(i)].colour = {0, 0, 0, upper ? 1.0f : 0.0f};
        bottomBand_.vertices[size_t(i)].colour = {0, 0, 0, upper ? 0.0f : 1.0f};
    }
    // Pictures are loaded only here. One that first appears in the lines afterwards takes up its
    // space in the layout but is not drawn.
    for (const HvWString& entry : Lines()) {
        const Line line = Parse(entry);
        if (line.kind == Line::kPicture) LoadImage(line.text, line.width, line.height);
    }
}

void UICredits::LoadImage(const HvWString& name, int32_t w, int32_t h)
{
    // Pictures are kept by name, so when a name comes up again the size from its first entry
    // stands.
    if (images_.count(name)) return;
    CreditImage image;
    image.width = w;
    image.height = h;
    image.mesh = std::make_unique<HvUISurface>(1);
    image.mesh->texture = std::u16string(name.GetBuffer() ? name.GetBuffer() : u"");
    // Zero texture sizes mark a picture that could not be read; PlaceImage and the drawing loop
    // both pass over it.
    if (!TextureSize(name, image.textureWidth, image.textureHeight)) image.textureWidth = image.textureHeight = 0;
    CreditImage& kept = images_[name] = std::move(image);
    PlaceImage(kept, 0, -300);
}

void UICredits::PlaceImage(CreditImage& image, int32_t px, int32_t py)
{
    if (!image.mesh || image.textureWidth <= 0 || image.textureHeight <= 0) return;
    float W = 0, H = 0;
    ScreenSize(W, H);
    HvUIVertex* v = image.mesh->vertices.data();
    Corners(v, float(px), float(py), float(px + image.width), float(py + image.height), W, H, true);
    // The picture is cut from the upper left of its texture rather than squeezed to fit: 200
    // pixels of a 256 pixel wide texture give s = 0.78125.
    const float s1 = float(image.width) / float(image.textureWidth), t1 = float(image.height) / float(image.textureHeight);
    const float ss[4] = {0, s1, 0, s1}, ts[4] = {0, 0, t1, t1};
    for (int i = 0; i < 4; ++i) {
        v[i].s = ss[i];
        v[i].t = ts[i];
    }
    ++image.mesh->verticesChanged;
}

void UICredits::ReleaseSurface() { HvContainer::ReleaseSurface(); }

void UICredits::RestoreSurface()
{
    // An existing surface is kept. Without one, Update leaves out the background and still runs
    // the roll.
    if (!surface_) surface_ = std::make_unique<HvUISurface>(1);
}

void UICredits::SetVisible(bool visible)
{
    HvContainer::SetVisible(visible);
    HvScreen::SetCursorVisible(visible);
    if (!visible) return;
    // Every show starts over. The active flag must be set again because the end of an earlier roll
    // cleared it, and Update would otherwise stop after the background.
    scrollTop_ = kStartY;
    scrollTime_ = 0;
    active_ = 1;
    OrlScreenServices::Get().PlayMusic(kMusic, -1, true);
}

void UICredits::Update()
{
    float W = 0, H = 0;
    ScreenSize(W, H);
    if (surface_) {
        surface_->texture = u"01.hvb";
        Corners(surface_->vertices.data(), 0, 0, W, H, W, H, true);
        // Only the upper left part of the texture, 0.625 of its width and 0.9375 of its height, is
        // stretched over the display.
        const float ss[4] = {0, 0.625f, 0, 0.625f}, ts[4] = {0, 0, 0.9375f, 0.9375f};
        for (int i = 0; i < 4; ++i) {
            surface_->vertices[size_t(i)].s = ss[i];
            surface_->vertices[size_t(i)].t = ts[i];
            surface_->vertices[size_t(i)].colour.alpha = 1;
        }
        surface_->Draw();
    }
    // The background is already drawn by now, so it stays up after the roll has ended.
    if (!active_) return;
    HvClock* clock = HvClock::Existing();
    scrollTime_ += clock ? clock->frameTime : 0.0f;
    // The gathered time is cleared, not reduced by a step: at 0.02 s a frame, every second frame
    // reaches 0.04 and moves one pixel. Without a clock the roll stands still.
    if (scrollTime_ >= kStepSeconds) {
        scrollTime_ = 0;
        --scrollTop_;
    }
    HvFontMgr* fonts = HvFontMgr::Existing();
    const HvFont* font = fonts ? fonts->GetFont(kFont) : nullptr;
    const int32_t lineHeight = font ? font->GetHeight() : 0;
    HvColor shadow{0, 0, 0, 1};
    if (HvColorTableMgr* colours = HvColorTableMgr::Existing()) shadow = colours->GetColor(kShadowColour, shadow);
    int32_t y = scrollTop_;
    const std::vector<HvWString> entries = Lines();
    // The stored widths were measured in the old font, so a change of font throws the whole layout
    // away.
    if (laidFont_ != font) laid_.clear();
    laidFont_ = font;
    laid_.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        LaidLine& laid = laid_[i];
        // A new slot holds the empty entry's layout: plain text, no width.
        if (laid.entry != entries[i]) {
            laid.entry = entries[i];
            laid.line = Parse(laid.entry);
            const bool text = laid.line.kind == Line::kTitle || laid.line.kind == Line::kText;
            laid.textWidth = font && text ? font->GetTextWidth(laid.line.text.GetBuffer()) : 0;
        }
        const Line& line = laid.line;
        switch (line.kind) {
        case Line::kBreak:
            // The fraction is cut off: a line height of 15 gives a space of 22.
            y += int32_t(float(lineHeight) * 1.5f);
            break;
        case Line::kPicture: {
            auto it = images_.find(line.text);
            // This only moves the picture's corners; it is drawn after the loop, once all the
            // lines have their place.
            if (it != images_.end()) PlaceImage(it->second, (kColumn - line.width) / 2, y);
            y += line.height + lineHeight;
            break;
        }
        case Line::kIgnored:
            break;
        case Line::kTitle:
        case Line::kText: {
            // A text 100 wide starts at x = 110. One wider than the column starts left of the
            // display: 400 wide gives -40.
            const int32_t x = (kColumn - laid.textWidth) / 2;
            const char16_t* text = line.text.GetBuffer() ? line.text.GetBuffer() : u"";
            // A line (and its shadow a pixel lower) wholly above or below the
            // display would draw nothing.
            const bool shows = y + 1 + lineHeight >= 0 && float(y) < H;
            if (fonts && font && *text && shows) {
                fonts->DrawTextAtPixel(text, float(x + 1), float(y + 1), shadow, font, 0, 0, 0);
                fonts->DrawTextAtPixel(text, float(x), float(y), line.kind == Line::kTitle ? kCreditTitleColor
                                                                                          : kCreditTextColor,
                                       font, 0, 0, 0);
            }
            y += lineHeight;
            break;
        }
        }
    }
    layoutEnd_ = y;
    // y is now the bottom of the whole layout, so below zero nothing is left to see. Clearing the
    // flag first means that later updates stop early and Leave is not called again from here.
    if (y < 0) {
        active_ = 0;
        Leave();
        return;
    }
    for (auto& [name, image] : images_)
        if (image.mesh && image.textureWidth > 0) image.mesh->Draw();
    // The text queued above is flushed after the pictures so that it lies over them, and before
    // the bands so that they fade it too.
    if (fonts) fonts->FlushText();
    topBand_.Draw();
    bottomBand_.Draw();
}

void UICredits::Leave()
{
    Close();
    HvScreen::PostToLocal(HvGameMessage::Create(kMsgLeave));
}

void UICredits::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case 163:
    case 165:
    case 167:
    case 188:
    case 189:
        Leave();
        return;
    case 180:
        if (HvScreen::ClickedName(message) == HvWString("BACK")) Leave();
        // Clicks on anything else end here and do not reach the container.
        return;
    default:
        HvContainer::HandleGameMessage(message);
        return;
    }
}
