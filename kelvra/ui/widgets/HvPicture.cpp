/*
 * Fills and draws textured quads for a sprite, a cross-fading picture strip, a region stamped at
 * several places and a five-piece bar. Apart from the strip, loading turns texel rectangles into
 * texture fractions, and the geometry steps pair them with screen pixels. The strip instead gives
 * a file name to two surfaces, and its render step runs a timer that decides which frames they
 * show and how strongly. Those surfaces must exist before an image is set, or the name does not
 * reach them.
 */
#include "ui/widgets/HvPicture.h"

#include <algorithm>

#include "framework/HvClock.h"
#include "ui/components/HvColorTable.h"
#include "ui/widgets/HvWidgetKit.h"

using namespace HvWidgetKit;

// ---- sprite

bool HvSprite::Load(HvUILoad& load)
{
    if (!HvComponent::Load(load)) return false;
    stretchX = load.in.U8();
    stretchY = load.in.U8();
    pickByIndex = load.in.U8();
    // One check after the three reads is enough, since the flags are not used until it has passed.
    if (!load.in.Ok()) return load.Refuse("short sprite record");
    if (!NeedTextureForRects(load, *this)) return true;
    DivideAllRects(*this);
    return true;
}

void HvSprite::BuildGeometry()
{
    if (!GetSurface()) return;
    const HvColor colour = colourIds.empty() ? HvUIColors::kClear : ColourOf(*this, 0);
    HvUIRect tex;
    const HvUIRect* picture = nullptr;
    if (!sourceRects.empty()) {
        // A negative frame index becomes a huge size_t, so it fails the range check below like one
        // that is too large; the quad then keeps its texture coordinates.
        const size_t i = pickByIndex ? size_t(frameIndex) : 0;
        if (i < sourceRects.size()) {
            tex = sourceRects[i];
            picture = &tex;
            // The change is made on the copy, so the loaded rectangle stays intact for the next
            // build. A width of 64 on a texture 256 wide gives a right edge of 0.25, which is one
            // texel a pixel for a rectangle starting at 0.
            if (stretchX && textureWidth > 0) tex.right = float(width) / textureWidth;
            if (stretchY && textureHeight > 0) tex.bottom = float(height) / textureHeight;
        }
    }
    SetPixelQuad(*this, 0, float(screenX), float(screenY), float(screenX) + float(width),
                 float(screenY) + float(height), picture, colour);
    // The mirrors and turns work on the vertices as they stand, so the quad has to be set afresh
    // first; without that, a second build would mirror the sprite back.
    ApplyVertexStyle(*GetSurface(), style);
    ++GetSurface()->verticesChanged;
}

// ---- picture

namespace {
bool FindDataFile(const std::string& name, std::string& found)
{
    HvFileName file(name.c_str());
    file.Resolve();
    if (!file.IsFound()) return false;
    found = file.CStr() ? file.CStr() : "";
    return true;
}
} // namespace

// Shared by all pictures. With a null finder SetImage leaves the picture blank.
HvPicture::Finder HvPicture::s_finder = &FindDataFile;

HvPicture::HvPicture() = default;
HvPicture::~HvPicture() = default;

bool HvPicture::Load(HvUILoad& load)
{
    if (!HvComponent::Load(load)) return false;
    // RestoreSurface makes the two surfaces only when this is set.
    drawsSurface = 1;
    return true;
}

void HvPicture::Activate()
{
    textureWidth = kTextureWidth;
    textureHeight = kTextureHeight;
}

void HvPicture::SetUpSurface(HvUISurface& s)
{
    s.SetQuadCount(1);
    s.blendKey = {0, 2, 3};
    s.textureKey = {4, 0, 0};
    for (HvUIVertex& v : s.vertices) v.colour = HvUIColors::kWhite;
}

void HvPicture::RestoreSurface()
{
    // A surface that is already there is kept with its texture, so repeated calls do no harm.
    if (!drawsSurface) return;
    if (!surface_) {
        surface_ = std::make_unique<HvUISurface>(1);
        SetUpSurface(*surface_);
    }
    if (!second_) {
        second_ = std::make_unique<HvUISurface>(1);
        SetUpSurface(*second_);
    }
}

void HvPicture::ReleaseSurface()
{
    surface_.reset();
    second_.reset();
}

void HvPicture::SetVisible(bool visible)
{
    HvComponent::SetVisible(visible);
    drawCurrent = drawNext = 0;
}

// Returns the timer and both draw switches to rest and forgets the file name, so that the same
// name can be set again afterwards.
void HvPicture::ClearImage()
{
    blank = 1;
    drawCurrent = drawNext = 0;
    cycling = 0;
    phase = 0;
    blend = 0;
    pictureFile = HvFileName();
}

void HvPicture::SetImage(const char* file)
{
    if (!file || !*file) {
        ClearImage();
        return;
    }
    // Setting the current name again returns here, so the running cycle is not restarted.
    if (pictureFile.CStr() && pictureFile == HvString(file)) return;
    // Has to come before SetPath, because it empties pictureFile. It also leaves the picture blank
    // if the search below fails.
    ClearImage();
    pictureFile.SetPath(HvString(file));
    std::string found;
    if (!s_finder || !s_finder(file, found)) return;
    // The surfaces take the name as given: the drawer finds textures by name
    // in its own folder.
    const std::string given(file);
    // Widens the name one char at a time, which suits plain ASCII names.
    const std::u16string wide(given.begin(), given.end());
    LoadImageIntoMeshNode(surface_.get(), wide.c_str());
    LoadImageIntoMeshNode(second_.get(), wide.c_str());
    blank = 0;
    drawCurrent = 1;
    cycling = 1;
    phase = 1;
    phaseTime = 0;
}

// At width 185, frame 2 spans texels 370 to 555 across and 0 to 140 down. At another width it
// spans 372 to 553 and 2 to 138, which keeps texels of the neighbouring frames out of a scaled
// picture.
HvUIRect HvPicture::FrameRect(int32_t n) const
{
    const float x0 = kFrameWidth * float(n);
    // Shown smaller or larger than 185 pixels, the frame drops its two-texel
    // border.
    const float inset = width == int32_t(kFrameWidth) ? 0.0f : 2.0f;
    const float right = width == int32_t(kFrameWidth) ? x0 + kFrameWidth : x0 + 183;
    const float bottom = width == int32_t(kFrameWidth) ? kFrameHeight : 138;
    return {(x0 + inset) / kTextureWidth, inset / kTextureHeight, right / kTextureWidth, bottom / kTextureHeight};
}

void HvPicture::ShowFrame(HvUISurface& s, int32_t frame, float alpha)
{
    if (s.vertices.size() < 4) return;
    float w, h;
    ScreenSize(w, h);
    // Positions are fractions of the screen, moved half a pixel left and up. The right and bottom
    // edges start from these, so the shift does not change the size.
    const float l = float(screenX) / w - 0.5f / w, t = float(screenY) / h - 0.5f / h;
    const float r = l + float(width) / w, b = t + float(height) / h;
    const HvUIRect tex = FrameRect(frame);
    const float xs[4] = {l, r, l, r}, ys[4] = {t, t, b, b};
    const float ss[4] = {tex.left, tex.right, tex.left, tex.right}, ts[4] = {tex.top, tex.top, tex.bottom, tex.bottom};
    for (int i = 0; i < 4; ++i) {
        HvUIVertex& v = s.vertices[size_t(i)];
        v.x = xs[i];
        v.y = ys[i];
        v.z = 0.01f;
        v.s = ss[i];
        v.t = ts[i];
        v.colour.alpha = alpha;
    }
    ++s.verticesChanged;
    ++s.coloursChanged;
    s.Draw();
}

// Phase 1 holds a frame and phase 2 fades to the next. When the hold ends, the same call goes on
// into the fade with blend 0; 0.75 s later blend is 0.5 and both frames are drawn at half alpha.
void HvPicture::Render()
{
    if (blank || !surface_) return;
    if (cycling) {
        HvClock* clock = HvClock::Existing();
        // Without a clock the time stands still and the current frame stays up.
        phaseTime += clock ? clock->frameTime : 0.0f;
        if (phase == 1 && phaseTime >= kHoldSeconds) {
            phase = 2;
            phaseTime = 0;
        }
        if (phase == 2 && phaseTime < kFadeSeconds) {
            drawCurrent = drawNext = 1;
            blend = phaseTime / kFadeSeconds;
        } else if (phase == 2) {
            phase = 1;
            currentFrame = nextFrame;
            // The next frame wraps round to 0 after frame 4.
            nextFrame = nextFrame + 1 >= kFrames ? 0 : nextFrame + 1;
            phaseTime = 0;
            drawCurrent = 1;
            drawNext = 0;
            blend = 0;
        }
    }
    if (drawCurrent) ShowFrame(*surface_, currentFrame, 1 - blend);
    if (drawNext && second_) ShowFrame(*second_, nextFrame, blend);
}

// ---- textured image

bool HvTextureImage::Load(HvUILoad& load)
{
    if (!HvComponent::Load(load)) return false;
    if (sourceRects.size() < 2) {
        drawsSurface = 0;
    } else {
        if (!NeedRects(load, *this, 2)) return true;
        // Only rectangle 0 is a texture region. The others are placements in pixels and must not
        // be divided.
        DivideRects(*this, 0, 1);
    }
    SetFlag(kVisible, true);
    return true;
}

void HvTextureImage::CreateSurface()
{
    HvComponent::CreateSurface();
    if (!surface_) return;
    // Rectangle 0 takes no quad, so five rectangles give four quads. The max keeps an empty list
    // from wrapping below zero.
    surface_->SetQuadCount(int32_t(std::max<size_t>(sourceRects.size(), 1) - 1));
    surface_->blendKey = {0, 2, 3};
    surface_->textureKey = {4, 0, 0};
    for (HvUIVertex& v : surface_->vertices) v.colour = HvUIColors::kWhite;
}

void HvTextureImage::Render() { FrameRender(*this); }

void HvTextureImage::BuildGeometry()
{
    if (!GetSurface() || sourceRects.size() < 2) return;
    const HvColor colour = colourIds.empty() ? HvUIColors::kClear : ColourOf(*this, 0);
    for (size_t i = 1; i < sourceRects.size(); ++i) {
        const HvUIRect& p = sourceRects[i];
        const float l = float(screenX) + p.left, t = float(screenY) + p.top;
        // In a placement, right and bottom are a width and a height. With the component at (100,
        // 50), the placement {10, 5, 64, 32} covers (110, 55) to (174, 87).
        SetPixelQuad(*this, int32_t(i - 1), l, t, l + p.right, t + p.bottom, sourceRects[0], colour);
    }
    ++GetSurface()->verticesChanged;
}

// ---- textured bar

bool HvTextureImageContainer::Load(HvUILoad& load)
{
    if (!HvContainer::Load(load)) return false;
    if (!NeedRects(load, *this, 5)) return true;
    // The sizes are wanted in texels, so they are read before DivideRects turns the rectangles
    // into fractions.
    capW = RectWidth(sourceRects[0]);
    capH = RectHeight(sourceRects[0]);
    middleW = RectWidth(sourceRects[2]);
    middleH = RectHeight(sourceRects[2]);
    DivideRects(*this, 0, 5);
    return true;
}

void HvTextureImageContainer::CreateSurface()
{
    HvContainer::CreateSurface();
    if (!surface_) return;
    for (HvUIVertex& v : surface_->vertices) v.colour = HvUIColors::kWhite;
}

void HvTextureImageContainer::Render() { FrameRender(*this); }

void HvTextureImageContainer::BuildGeometry()
{
    if (!GetSurface() || sourceRects.size() < 5) return;
    float W, H;
    ScreenSize(W, H);
    const HvColor colour = ColourOf(*this, 0);
    const float left = float(screenX) / W + 0.002f, top = float(screenY) / H + 0.002f, bottom = top + capH / H;
    const float l0 = left, r0 = left + capW / W;
    const float l1 = (float(screenX) + float(width) - capW) / W - 0.002f, r1 = l1 + capW / W;
    const float l2 = left + (float(width) - middleW) * 0.5f / W, r2 = l2 + middleW / W;
    // The rectangles run left to right along the bar, while the quads go caps, middle, fills.
    // Leaving out the 0.002 inset, a bar at x 100 with width 400, caps of 20 and a middle of 60
    // has its middle at 270 to 330 and its fills at 120 to 270 and 330 to 480.
    const struct {
        float l, r;
        size_t rect;
    } q[5] = {{l0, r0, 0}, {l1, r1, 4}, {l2, r2, 2}, {r0, l2, 1}, {r2, l1, 3}};
    for (int i = 0; i < 5; ++i) SetQuad({q[i].l, top, q[i].r, bottom}, sourceRects[q[i].rect], 4 * i, uint32_t(2 * i), colour);
    ++GetSurface()->verticesChanged;
}
