/*
 * Loads a UI component from its record, places it on the screen, and keeps the textured quads that
 * draw it. A frame runs PreUpdate, Render and PostUpdate; Render rebuilds the quads, scales them
 * and hands the surface to its drawer. Surfaces can be made late, parked and taken back, and a
 * record of the values they were built from tells whether they must be built again. The surface's
 * change counters are shared by these steps, so whatever alters its buffers, vertices or colours
 * has to raise the matching one.
 */
#include "ui/components/HvComponent.h"

#include <climits>
#include <cstring>

#include "foundation/HvLog.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "render/device/HvRenderDevice.h"
#include "ui/components/HvColorTable.h"
#include "ui/components/HvContainer.h"

// Only the first refusal is recorded, so callers further out that refuse again do not hide the
// original place and reason. The position is taken before the reader is failed. It returns false
// so that a loader can return the call directly; a negative t means the type being read.
bool HvUILoad::Refuse(const char* reason, int32_t t)
{
    if (!refused) {
        refused = true;
        offset = in.Position();
        type = t >= 0 ? t : currentType;
        why = reason;
    }
    in.Fail();
    return false;
}

HvComponent::HvComponent() = default;
HvComponent::~HvComponent() = default;

// Falls back to 640 x 480 without a device or while either of its sizes is zero, so callers can
// divide by the results.
void HvComponent::ScreenSize(float& w, float& h)
{
    w = 640.0f;
    h = 480.0f;
    if (HvRenderDevice* device = HvRenderDevice::Get()) {
        if (device->GetWidth() > 0 && device->GetHeight() > 0) {
            w = float(device->GetWidth());
            h = float(device->GetHeight());
        }
    }
}

// Changes the screen position only, as MoveBy does; the next UpdateScreenPosition works it out
// again from x and y and overwrites it.
void HvComponent::SetPosition(int32_t px, int32_t py)
{
    screenX = px;
    screenY = py;
}

void HvComponent::MoveBy(int32_t dx, int32_t dy)
{
    screenX += dx;
    screenY += dy;
}

// Uses the parent's screen position as it stands, so parents must be updated before children. A
// parent at 100 with contentX 10 puts a child with x = 5 at 115.
void HvComponent::UpdateScreenPosition()
{
    if (parent) {
        screenX = parent->screenX + parent->contentX + x;
        screenY = parent->screenY + parent->contentY + y;
    } else {
        screenX = x;
        screenY = y;
    }
}

HvComponent* HvComponent::Pick(int32_t px, int32_t py)
{
    if (!IsVisible()) return nullptr;
    // Mouse positions come from the window: far ones hit nothing.
    const int64_t dx = int64_t(px) - screenX, dy = int64_t(py) - screenY;
    // The subtraction is done in 64 bits because two 32-bit values can differ by more than an
    // int32 holds; a wrapped result could land inside the component.
    if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) return nullptr;
    return ContainsPoint(int32_t(dx), int32_t(dy)) ? this : nullptr;
}

bool HvComponent::HasFocus() const { return parent && parent->GetFocus() == this; }

void HvComponent::Activate()
{
    // The tree is activated once after loading, but a surface that is there
    // already is kept rather than replaced.
    if (!drawsSurface && !surface_) return;
    // Deferred, the surface is only marked as due, and nothing is allocated yet.
    if (deferSurfaces_) {
        surfaceDue_ = true;
        return;
    }
    MakeSurface();
}

// Makes sure there is a surface and that its contents are current. A parked surface still has its
// buffers, and built_ still describes them, so if nothing changed meanwhile it returns without a
// rebuild. A brand new one drops that record, since its counters start afresh and could match by
// chance.
void HvComponent::MakeSurface()
{
    surfaceDue_ = false;
    if (drawsSurface && !surface_) {
        if (parked_) {
            surface_ = std::move(parked_);
            surface_->textureSurface = nullptr; // as a new one: the video hands its frames again
            surface_->activeQuads = -1;
            surface_->draws = 0;
        } else {
            surface_ = std::make_unique<HvUISurface>(quadCount);
            built_.reset();
        }
    }
    if (surface_ && !SurfaceMatchesBuild()) {
        // This order matters: CreateSurface raises buffersChanged, and RememberBuild must store
        // the raised value. Remembered earlier, the record would never match and every call would
        // rebuild.
        CreateSurface();
        BuildGeometry();
        RememberBuild();
    }
}

// Compares every value the build recorded. Visibility is masked out of the flags, so hiding and
// showing a component costs no rebuild. The buffer counter catches changes made directly to the
// surface, such as a texture reload in SetText. A field that starts to affect the geometry has to
// be added both here and in RememberBuild.
bool HvComponent::SurfaceMatchesBuild() const
{
    if (!built_ || !surface_) return false;
    const SurfaceBuild& b = *built_;
    float w, h;
    ScreenSize(w, h);
    return b.buffers == surface_->buffersChanged && b.quadCount == quadCount && b.blendMode == blendMode &&
           b.x == screenX && b.y == screenY && b.width == width && b.height == height && b.screenWidth == w &&
           b.screenHeight == h && b.textureWidth == textureWidth && b.textureHeight == textureHeight &&
           b.state == state && b.style == style && b.flags == (flags & ~kVisible) && b.colourId == colourId &&
           b.colourIds == colourIds && b.sourceRects == sourceRects && b.text == text;
}

void HvComponent::RememberBuild()
{
    if (!built_) built_ = std::make_unique<SurfaceBuild>();
    SurfaceBuild& b = *built_;
    b.text = text;
    b.quadCount = quadCount;
    b.x = screenX;
    b.y = screenY;
    b.width = width;
    b.height = height;
    ScreenSize(b.screenWidth, b.screenHeight);
    b.textureWidth = textureWidth;
    b.textureHeight = textureHeight;
    b.state = state;
    b.style = style;
    b.flags = flags & ~kVisible;
    b.colourId = colourId;
    b.buffers = surface_ ? surface_->buffersChanged : 0;
    b.blendMode = blendMode;
    b.colourIds = colourIds;
    b.sourceRects = sourceRects;
}

// Parks the surface instead of freeing it, for MakeSurface to take back. A surface that was only
// due is simply cancelled.
void HvComponent::ReleaseSurface()
{
    surfaceDue_ = false;
    if (surface_) parked_ = std::move(surface_);
}

void HvComponent::RestoreSurface()
{
    if (!surface_ && !surfaceDue_) Activate();
}

void HvComponent::Update()
{
    PreUpdate();
    Render();
    PostUpdate();
}

void HvComponent::Render()
{
    if (!GetSurface()) return;
    // The vertices are written anew each frame, so ApplyScale starts from unscaled positions.
    // Scaling last frame's vertices again would compound: a factor of 2 would become 4, then 8.
    BuildGeometry();
    ApplyScale();
    surface_->Draw();
}

void HvComponent::SetScale(float sx, float sy, float px, float py)
{
    scaleX = sx;
    scaleY = sy;
    pivotX = px;
    pivotY = py;
}

void HvComponent::ApplyScale()
{
    if (!GetSurface()) return;
    if (scaleX != 1.0f) surface_->ScaleX(scaleX, pivotX);
    if (scaleY != 1.0f) surface_->ScaleY(scaleY, pivotY);
}

// The component's text doubles as the texture name here. The surface is resized to quadCount, so
// this must come before BuildGeometry writes the quads.
void HvComponent::CreateSurface()
{
    if (!surface_) return;
    surface_->SetQuadCount(quadCount);
    surface_->blendKey = blendMode == 1 ? std::array<uint32_t, 3>{0, 2, 3} : std::array<uint32_t, 3>{1, 2, 3};
    surface_->textureKey = blendMode == 1 ? std::array<uint32_t, 3>{4, 0, 0} : std::array<uint32_t, 3>{0, 0, 0};
    surface_->texture.assign(text.GetBuffer(), text.Length());
    ++surface_->buffersChanged;
}

void HvComponent::BuildGeometry()
{
    if (!surface_) return;
    // Without a source rectangle or a texture size the whole texture is used, which also avoids
    // dividing by zero. Otherwise the first rectangle counts: 0, 12, 64, 24 on a 64 x 128 texture
    // becomes 0, 0.09375, 1, 0.1875.
    HvUIRect tex{0, 0, 1, 1};
    if (!sourceRects.empty() && textureWidth != 0 && textureHeight != 0) {
        const HvUIRect& r = sourceRects[0];
        tex = {r.left / textureWidth, r.top / textureHeight, r.right / textureWidth, r.bottom / textureHeight};
    }
    float w, h;
    ScreenSize(w, h);
    const HvUIRect screen{float(screenX) / w, float(screenY) / h, float(screenX + width) / w,
                          float(screenY + height) / h};
    SetQuad(screen, tex, 0, 0, GetBaseColor());
    ++surface_->verticesChanged;
}

// first is a vertex index, not a quad number: the second quad starts at 4. A range that does not
// fit is ignored. Corners are written top left, top right, bottom left, bottom right, the order
// that code splitting quads into triangles relies on.
void HvComponent::SetQuad(const HvUIRect& screen, const HvUIRect& tex, int32_t first, uint32_t, const HvColor& colour)
{
    if (!surface_ || first < 0 || size_t(first) + 4 > surface_->vertices.size()) return;
    float w, h;
    ScreenSize(w, h);
    // Direct3D 8 puts pixel centres on whole coordinates, so quads move half a pixel up and left
    // to line texels up with pixels. At 800 wide, x = 8 becomes 7.5 / 800 = 0.009375.
    const float dx = 0.5f / w, dy = 0.5f / h;
    const float l = screen.left - dx, r = screen.right - dx, t = screen.top - dy, b = screen.bottom - dy;
    HvUIVertex* v = &surface_->vertices[size_t(first)];
    const float xs[4] = {l, r, l, r}, ys[4] = {t, t, b, b};
    const float ss[4] = {tex.left, tex.right, tex.left, tex.right}, ts[4] = {tex.top, tex.top, tex.bottom, tex.bottom};
    // The clear colour means "no tint": the vertices keep the colours they have, and the colour
    // counter stays as it is.
    const bool tint = !(colour == HvUIColors::kClear);
    for (int i = 0; i < 4; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].z = 0.01f;
        v[i].s = ss[i];
        v[i].t = ts[i];
        if (tint) v[i].colour = colour;
    }
    if (tint) ++surface_->coloursChanged;
}

void HvComponent::SetFlag(uint32_t bits, bool on)
{
    if (on)
        flags |= bits;
    else
        flags &= ~bits;
    // A disabled component cannot stay highlighted. The nested call ends there, as the highlight
    // bit is already cleared when it gets to this test.
    if (!on && (bits & kEnabled) && (flags & kHighlighted)) SetFlag(kHighlighted, false);
}

// Takes coordinates relative to the component. The right and bottom edges are outside: a width of
// 74 covers 0 to 73, and a width of zero covers nothing.
bool HvComponent::ContainsPoint(int32_t px, int32_t py) const { return px >= 0 && px < width && py >= 0 && py < height; }

bool HvComponent::ReadText(HvUILoad& load, HvWString& out)
{
    const uint32_t n = load.in.U32();
    if (!load.in.Ok()) return load.Refuse("short text length");
    if (n > load.in.Remaining()) return load.Refuse("text length past the end");
    const uint8_t* p = load.in.Current();
    // Skipped before the cache lookup, so the reader moves past the text whether or not it was
    // seen before.
    load.in.Skip(n);
    const std::string_view bytes(reinterpret_cast<const char*>(p), n);
    // Repeated texts reuse the string converted earlier in this load. The key is the full run of
    // bytes, including those after an embedded zero.
    if (auto seen = load.texts.find(bytes); seen != load.texts.end()) {
        out = seen->second;
        return true;
    }
    // An embedded zero would end the text early; the characters after it are
    // dropped as the wide string stores its text zero-terminated.
    const void* zero = n ? std::memchr(p, 0, n) : nullptr;
    const size_t length = zero ? size_t(static_cast<const uint8_t*>(zero) - p) : n;
    // Each byte becomes one 16-bit character of the same value, so 0xE9 gives U+00E9; no
    // multi-byte decoding takes place.
    const std::u16string wide(p, p + length);
    out = wide.c_str();
    load.texts.emplace(bytes, out);
    return true;
}

// Reads the fields in the order they are stored, so reordering lines here changes the format.
// Success is tested after a run of reads, not after each one, but always before a value decides
// how much to read next. A refused record leaves the fields read so far in place, so the component
// should not be used.
bool HvComponent::Load(HvUILoad& load)
{
    core::ByteReader& in = load.in;
    flags = in.U32();
    state = in.U32();
    style = in.U32();
    if (!in.Ok()) return load.Refuse("short component record");
    if (!ReadText(load, name)) return false;
    frameIndex = in.U32();
    x = ClampCoordinate(in.I32());
    y = ClampCoordinate(in.I32());
    width = ClampCoordinate(in.I32());
    height = ClampCoordinate(in.I32());
    colourId = in.U32();
    for (auto& n : neighbours) n = in.U8();
    textureWidth = in.F32();
    textureHeight = in.F32();
    textId = in.U16();
    if (!in.Ok()) return load.Refuse("short component record");
    // The text is either stored in the record or looked up by id. With an id and no string
    // manager, text keeps its present value.
    if (textId == kInlineText) {
        if (!ReadText(load, text)) return false;
    } else if (HvStrMgr* strings = HvStrMgr::Get()) {
        text = strings->GetText(textId);
    }
    const uint32_t rects = in.U32();
    if (!in.Ok()) return load.Refuse("short rectangle count");
    // A rectangle takes 16 bytes, and a colour id below takes 4. Both counts are checked against
    // the bytes left before memory is reserved for them. The entries are appended to those already
    // present.
    if (rects > in.Remaining() / 16) return load.Refuse("rectangle count past the end");
    sourceRects.reserve(sourceRects.size() + rects);
    for (uint32_t i = 0; i < rects; ++i) {
        HvUIRect r;
        r.left = in.F32();
        r.top = in.F32();
        r.right = in.F32();
        r.bottom = in.F32();
        sourceRects.push_back(r);
    }
    const uint32_t ids = in.U32();
    if (!in.Ok()) return load.Refuse("short colour id count");
    if (ids > in.Remaining() / 4) return load.Refuse("colour id count past the end");
    colourIds.reserve(colourIds.size() + ids);
    for (uint32_t i = 0; i < ids; ++i) colourIds.push_back(in.U32());
    drawsSurface = in.U8();
    blendMode = in.U8();
    if (!in.Ok()) return load.Refuse("short component record");
    return true;
}

// A null pointer counts as an empty text. Without reload only the text changes and a live surface
// keeps its old texture name; with it the name is assigned and the counter raised even if the text
// is the same.
void HvComponent::SetText(const char* t, bool reload)
{
    const HvWString wide(t ? t : "");
    if (wide != text) text = wide;
    // A due surface is made from the text when it is first asked for.
    if (reload && surface_ && !surfaceDue_) {
        surface_->texture.assign(text.GetBuffer(), text.Length());
        ++surface_->buffersChanged;
    }
}

// Assigning name directly would skip the notice to the containers, which find children by name.
void HvComponent::Rename(const HvWString& newName)
{
    name = newName;
    HvContainer::TreeChanged();
}

// A bad index is logged on every call and gives the clear colour, which SetQuad takes as no tint.
HvColor HvComponent::GetColor(int32_t i) const
{
    if (i < 0 || size_t(i) >= colourIds.size()) {
        HvLog::Line("HvComponent::GetColor() no colour id ", i, " on [", name, "]");
        return HvUIColors::kClear;
    }
    return HvUIColor(colourIds[size_t(i)], HvUIColors::kClear);
}

HvColor HvComponent::GetBaseColor() const { return HvUIColor(colourId, HvUIColors::kClear); }

int32_t HvComponent::GetNeighbour(int32_t direction) const
{
    if (direction < 0 || direction > 3) return -1;
    const uint8_t n = neighbours[size_t(direction)];
    return n == kNoNeighbour ? -1 : n;
}

// Bits 0 and 1 hold one choice, bits 2 and 3 another, so these are compared as whole values: style
// 3 does not have style 1, although that bit is set. Other values are plain bit tests.
bool HvComponent::HasStyle(uint32_t v) const
{
    if (v >= 1 && v <= 3) return (style & 0x3) == v;
    if (v == 4 || v == 8 || v == 12) return (style & 0xC) == v;
    return (style & v) == v;
}

void HvComponent::SetStyle(uint32_t v, bool on)
{
    if (!on) {
        style &= ~v;
        return;
    }
    // Choosing a value replaces the one in the same pair of bits and leaves the rest: style 5 set
    // to 2 becomes 6.
    if (v >= 1 && v <= 3)
        style = (style & ~0x3u) | v;
    else if (v >= 4 && v <= 12)
        style = (style & ~0xCu) | v;
    else
        style |= v;
}

void HvComponent::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case 178:
        // A message without its parameter turns the highlight off.
        SetFlag(kHighlighted, message->GetParam(0) && message->GetParam(0)->AsBool());
        break;
    case 184: {
        // Only a request, with first parameter 1, is answered. The message sent on to the parent
        // has the same id but starts with 0, so this handler would not take it for another
        // request.
        if (message->GetParamU32(0) != 1 || !parent) break;
        const int32_t direction = static_cast<int32_t>(message->GetParamU32(1));
        HvGameMessage* move = HvGameMessage::Create(184);
        if (!move) break;
        move->AddParam(HvInt::Create(0));
        // The parent gets the neighbour's index, this component's own index and the direction. The
        // neighbour is -1 when there is none or the direction is outside 0 to 3.
        move->AddParam(HvInt::Create(GetNeighbour(direction)));
        move->AddParam(HvInt::Create(parent->IndexOfComponent(name)));
        move->AddParam(HvInt::Create(direction));
        parent->HandleGameMessage(move);
        move->Release();
        break;
    }
    default:
        break;
    }
}
