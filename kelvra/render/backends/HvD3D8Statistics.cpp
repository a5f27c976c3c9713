// The render device's diagnostic overlay: the frame-rate line and the
// statistics pages, drawn at the end of a frame before the scene ends.
//
// The budgets below are the renderer's per-frame limits; each page's rows
// close up over the lines it does not draw.
#include "render/backends/HvD3D8RenderDevice.h"

#include "render/device/HvDeviceSceneParts.h"
#include "render/device/HvScreenQuad.h"
#include "render/states/HvTextureCombiner.h"
#include "render/surfaces/HvSurface.h"
#include "render/surfaces/HvTextureMemoryManager.h"
#include "time/Time.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Indices into the totals and byCategory counters, so the values must match those arrays; the gap
// between 5 and 9 is deliberate numbering, not a run that may be closed up.
enum Statistic : uint32_t {
    kModelsDrawn = 0,
    kMeshesDrawn = 1,
    kModelsCulled = 2,
    kMeshesCulled = 3,
    kPrimitives = 4,
    kVerticesDrawn = 5,
    kTriangles = 9,
    kLinesDrawn = 10,
    kPoints = 11,
    kScreenTriangles = 12,
    kScreenLines = 13,
    kRooms = 14,
    kPortals = 15,
    kLights = 16,
    kProjectedLights = 17,
    kCharacters = 18,
    kActors = 19,
    kAnimations = 20,
};

HvColor Bytes(int r, int g, int b)
{
    HvColor c;
    c.SetBytes(r, g, b, 255);
    return c;
}

const HvColor kRed = Bytes(255, 0, 0), kGreen = Bytes(0, 255, 0), kYellow = Bytes(255, 255, 0);

// The attribute lets the compiler check the arguments against the format. Text beyond 127
// characters is cut off by vsnprintf, and each byte is widened on its own, so the formats should
// stay plain ASCII.
[[gnu::format(printf, 1, 2)]] std::u16string Format(const char* format, ...)
{
    char buffer[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::u16string out;
    for (const char* p = buffer; *p; ++p) out.push_back(char16_t(static_cast<unsigned char>(*p)));
    return out;
}

// A ratio whose divisor is 0 shows 0.00.
double Ratio(double a, double b) { return b != 0 ? a / b : 0.0; }

// No limit: never over it.
constexpr double kNone = -1.0;

// One row of a page. Rows given only a text have no limits and can only be drawn green;
// needsDetailOff marks rows that hideRatioLines removes from that green display.
struct Line {
    std::u16string text;
    double compared = 0;
    double red = kNone, yellow = kNone;
    bool needsDetailOff = false;
};

// One page: its header at headerY, its lines from firstRowY, rowStep apart.
class Page {
public:
    Page(HvD3D8RenderDevice& device, bool on, int32_t x, int32_t headerY, int32_t firstRowY, int32_t rowStep)
        : device_(device), on_(on), x_(x), headerY_(headerY), rowY_(firstRowY), rowStep_(rowStep)
    {
    }

    void Draw(const char16_t* header, const Line* lines, size_t count)
    {
        // Rows are gathered before anything is drawn because the header depends on whether one of
        // them is over its budget. The pointers refer to the caller's array, which outlives the
        // call. The 16 slots cover the longest page here, with 14 rows.
        struct Drawn {
            const Line* line;
            HvColor colour;
        } drawn[16];
        size_t n = 0;
        bool flagged = false;
        for (size_t i = 0; i < count && n < 16; ++i) {
            const Line& l = lines[i];
            // Red is tested before yellow, and both need the value to exceed the limit. With
            // limits 250 and 134, a count of 134 is green, 135 to 250 is yellow and 251 is red.
            if (l.red != kNone && l.compared > l.red) {
                drawn[n++] = {&l, kRed};
                flagged = true;
            } else if (l.yellow != kNone && l.compared > l.yellow) {
                drawn[n++] = {&l, kYellow};
                flagged = true;
            } else if (on_ && !(l.needsDetailOff && device_.hideRatioLines)) {
                drawn[n++] = {&l, kGreen};
            }
        }
        // The flag is only raised here, never lowered, so one page within its budgets cannot
        // cancel the warning of another.
        if (flagged) device_.warningFlag = true;
        if (on_ || flagged) device_.DrawText(x_, headerY_, kGreen, header);
        // The row position comes from the index among the drawn lines, not from the line's place
        // in the page, which is what closes the gaps.
        for (size_t i = 0; i < n; ++i) device_.DrawText(x_, rowY_ + rowStep_ * int32_t(i), drawn[i].colour,
                                                       drawn[i].line->text);
    }

private:
    HvD3D8RenderDevice& device_;
    bool on_;
    int32_t x_, headerY_, rowY_, rowStep_;
};

// Filled by position in the column table: red primitive limit, yellow primitive limit, then the
// vertex and triangle limits, which have no yellow stage.
struct Budget {
    double primitives, primitivesYellow, vertices, triangles;
};

} // namespace

void HvD3D8RenderDevice::DrawFrameRate()
{
    const uint32_t ms = clock_ ? clock_() : uint32_t(timeGetTime());
    const float now = float(ms) * 0.001f;
    // A negative time marks that no measurement has begun; the first call starts the interval at
    // the current time, so its elapsed time is 0.
    if (lastRateTime_ < 0) lastRateTime_ = now;
    const float elapsed = now - lastRateTime_;
    // Kept for DrawWarningSign, which adds it to the blink timer. It climbs from 0 to just over 1
    // second and starts again after each measurement.
    sinceRate_ = elapsed;
    ++rateFrames_;
    // The rate is an average over slightly more than a second: 31 frames in 1.02 seconds give
    // 30.4, shown as 30. Text and colour then hold until the next measurement.
    if (elapsed > 1.0f) {
        framesPerSecond_ = float(rateFrames_) / elapsed;
        lastRateTime_ = now;
        rateFrames_ = 0;
        D3DDISPLAYMODE mode{};
        // The mode is read only when the text is rebuilt, not every frame. It starts zeroed, so
        // without a Direct3D object the text says 16 bits, as it does for each format other than
        // X8R8G8B8.
        if (d3d_) d3d_->GetAdapterDisplayMode(adapters_[currentAdapter_].ordinal, &mode);
        rateText_ = Format("%.00f fps (%dx%dx%d)", double(framesPerSecond_), int(params_.BackBufferWidth),
                           int(params_.BackBufferHeight), mode.Format == D3DFMT_X8R8G8B8 ? 32 : 16);
    }
    // Until the first measurement finishes the rate is 0, so the description is drawn in red
    // beside an empty rate text.
    const HvColor& colour = framesPerSecond_ < 30 ? kRed : framesPerSecond_ < 60 ? kYellow : kGreen;
    DrawText(4, 0, colour, rateText_);
    DrawText(220, 0, colour, description_);
}

void HvD3D8RenderDevice::DrawStatistics()
{
    // Pages are placed upwards from the bottom edge. At a height of 480 the upper pages have their
    // header at 48 and their first row at 64.
    const int32_t height = GetHeight();
    const auto total = [&](uint32_t s) { return double(totals[s]); };

    // Totals.
    {
        const double prims = total(kPrimitives), verts = total(kVerticesDrawn), tris = total(kTriangles);
        // Each entry gives the text, the compared value, the red limit and the yellow limit;
        // omitted limits stay at kNone. The triangle row both shows and compares world and screen
        // triangles together.
        const Line lines[] = {
            {Format("Primitves Drawn: %d", int(totals[kPrimitives])), prims, 250, 134},
            {Format("Verts Drawn: %d", int(totals[kVerticesDrawn])), verts, 60000},
            {Format("Verts per Prim: %2.2f", Ratio(verts, prims))},
            {Format("Faces per Prim: %2.2f", Ratio(tris, prims))},
            {Format("Verts per Tri: %2.2f", Ratio(verts, tris))},
            {Format("Triangles: %d", int(totals[kTriangles] + totals[kScreenTriangles])),
             tris + total(kScreenTriangles), 30000},
            {Format("Lines: %d", int(totals[kLinesDrawn])), total(kLinesDrawn), 1000},
            {Format("Points: %d", int(totals[kPoints])), total(kPoints), 4000},
        };
        // Page bits in pageMask: 0 for the totals, 1 to 4 for the geometry columns, 5 for texture
        // memory and 7 for the scene.
        Page(*this, (pageMask & 1) != 0, 4, height - 432, height - 416, 16).Draw(u"Total:", lines, std::size(lines));
    }

    // Geometry, one column per category; the menu budgets first.
    struct Column {
        // The bit is a shift count for pageMask, while the category selects the second index of
        // byCategory. They are not interchangeable: interface is bit 3 and category 3, but effects
        // is bit 4 and category 2.
        uint32_t bit, category;
        int32_t x;
        const char16_t* header;
        Budget menu, play;
    };
    static const Column kColumns[] = {
        {1, 0, 4, u"Level Geometry:", {50, 40, 9000, 3600}, {110, 55, 20000, 8000}},
        {2, 1, 164, u"Actor/Character Geometry:", {50, 25, 14000, 8000}, {128, 64, 28000, 16000}},
        {3, 3, 324, u"Interface Geometry:", {130, 50, 27000, 13400}, {20, 10, 4000, 2000}},
        {4, 2, 484, u"Effects Geometry:", {20, 10, 10000, 5000}, {40, 20, 10000, 5000}},
    };
    for (const Column& c : kColumns) {
        // The same counts are judged by different limits in menus and in play; interface geometry,
        // for example, may use 130 primitives in a menu but 20 in play.
        const Budget& b = menuBudget ? c.menu : c.play;
        const auto v = [&](uint32_t s) { return byCategory[s][c.category]; };
        const double prims = v(kPrimitives), verts = v(kVerticesDrawn);
        // World and screen triangles share one budget, as do lines, although each row prints its
        // own count. In level play, 19000 world and 1500 screen triangles make 20500, over the
        // limit of 20000, so both rows turn red.
        const double allTris = double(v(kTriangles)) + v(kScreenTriangles);
        const double allLines = double(v(kLinesDrawn)) + v(kScreenLines);
        const double vertsPerTri = verts != 0 ? Ratio(verts, allTris) : 0.0;
        const Line lines[] = {
            {Format("Models Drawn: %d", int(v(kModelsDrawn)))},
            {Format("Meshes Drawn: %d", int(v(kMeshesDrawn)))},
            {Format("Models Culled: %d", int(v(kModelsCulled)))},
            {Format("Meshes Culled: %d", int(v(kMeshesCulled)))},
            {Format("Primitives Drawn: %d", int(v(kPrimitives))), prims, b.primitives, b.primitivesYellow},
            {Format("Vertices Drawn: %d", int(v(kVerticesDrawn))), verts, b.vertices},
            {Format("Verts per Prim: %2.2f", verts != 0 ? Ratio(verts, prims) : 0.0), 0, kNone, kNone, true},
            {Format("Faces per Prim: %2.2f", Ratio(allTris, prims)), 0, kNone, kNone, true},
            {Format("Verts per Tri: %2.2f", vertsPerTri), vertsPerTri, b.vertices, kNone, true},
            {Format("Triangles Drawn: %d", int(v(kTriangles))), allTris, b.triangles},
            {Format("Lines Drawn: %d", int(v(kLinesDrawn))), allLines, 1000, kNone, true},
            {Format("Points Drawn: %d", int(v(kPoints))), double(v(kPoints)), 4000, kNone, true},
            {Format("Screen Triangles Drawn: %d", int(v(kScreenTriangles))), allTris, b.triangles, kNone, true},
            {Format("Screen Lines Drawn: %d", int(v(kScreenLines))), allLines, 1000, kNone, true},
        };
        // With 14 rows 15 apart, the last row starts 30 above the bottom edge, so a full column
        // still fits; another row would start at 15.
        Page(*this, (pageMask & (1u << c.bit)) != 0, c.x, height - 240, height - 225, 15)
            .Draw(c.header, lines, std::size(lines));
    }

    // Texture memory.
    {
        // Both stay 0 when there is no combiner or memory manager, which reports 0 bytes used. The
        // comparison below keeps the unsigned subtraction from wrapping when the free amount is
        // larger.
        uint32_t all = 0, free = 0;
        if (HvTextureCombiner* combiner = Combiner())
            if (HvTextureMemoryManager* memory = combiner->TextureMemory()) memory->GetMemory(all, free);
        const uint32_t used = all > free ? all - free : 0;
        // Limits are decimal bytes. The memory categories use the same numbers as the geometry
        // columns: 0 level, 1 character, 2 effects, 3 interface.
        const Line lines[] = {
            {Format("Total Memory: %d", int(used)), double(used), 32000000},
            {Format("Level Memory: %d", int(GetTextureMemory(0))), double(GetTextureMemory(0)), 14000000},
            {Format("Character Memory: %d", int(GetTextureMemory(1))), double(GetTextureMemory(1)), 10000000},
            {Format("Intercace Memory: %d", int(GetTextureMemory(3))), double(GetTextureMemory(3)), 3000000},
            {Format("Effects Memory: %d", int(GetTextureMemory(2))), double(GetTextureMemory(2)), 5000000},
        };
        Page(*this, (pageMask & 32) != 0, 164, height - 432, height - 416, 16)
            .Draw(u"Texture Memory:", lines, std::size(lines));
    }

    // Scene.
    {
        // Rows with one limit go straight from green to red: 4 lights are within budget and 5 are
        // red, whereas 2 projected lights are already yellow and 3 are red.
        const Line lines[] = {
            {Format("Rooms: %d", int(totals[kRooms])), total(kRooms), 20, 10},
            {Format("Portals: %d", int(totals[kPortals])), total(kPortals), 12, 6},
            {Format("Lights: %d", int(totals[kLights])), total(kLights), 4},
            {Format("Projected Lights: %d", int(totals[kProjectedLights])), total(kProjectedLights), 2, 1},
            {Format("Characters: %d", int(totals[kCharacters])), total(kCharacters), 16},
            {Format("Actors: %d", int(totals[kActors])), total(kActors), 100, 50},
            {Format("Animations: %d", int(totals[kAnimations])), total(kAnimations), 20, 10},
        };
        Page(*this, (pageMask & 128) != 0, 484, height - 432, height - 416, 16).Draw(u"Scene:", lines,
                                                                                   std::size(lines));
    }
}

// ---- the diagnostic quads ----

const HvColor HvD3D8RenderDevice::kOverdrawColours[8] = {
    Bytes(0, 0, 255),   Bytes(1, 140, 254), Bytes(0, 255, 223),
    Bytes(1, 254, 39),  Bytes(147, 255, 0), Bytes(255, 191, 0),
    Bytes(254, 102, 0), Bytes(255, 0, 0)};

void HvD3D8RenderDevice::DrawWarningSign(HvCamera* camera)
{
    // The flag is set before the attempt, so a missing surface or quad is not looked for again
    // every frame. This runs before the warning test, so the surface is acquired on the first call
    // rather than when a budget is first exceeded.
    if (!warningMade_) {
        warningMade_ = true;
        const HvDeviceSceneParts* parts = HvDeviceSceneParts::Installed();
        if (surfaceManager_) warningSurface_ = surfaceManager_->AcquireSurface(HvString("danger_sign01.hvb"), 3, 1);
        if (parts) warningQuad_ = parts->MakeScreenQuad(warningSurface_);
    }
    // Without a warning the timer stands still, and the blink later resumes from the same phase.
    if (!warningFlag) return;
    warningBlinkTimer += sinceRate_;
    while (warningBlinkTimer >= 50.0f) warningBlinkTimer -= 50.0f;
    // The sign is visible for the first half of each 50-unit cycle. As the timer grows once per
    // frame, the blink follows the frame rate: at a steady 60 fps it gains about 31 a second, a
    // cycle of roughly 1.6 seconds.
    if (!(warningBlinkTimer < 25.0f) || !warningQuad_) return;
    // Corners are fractions of the screen with y growing downwards, in the order bottom left,
    // bottom right, top right, top left. At 640 x 480 this is about 64 by 64 pixels.
    static constexpr float kCorner[4][3] = {{0.9f, 0.133f, 0}, {1.0f, 0.133f, 0}, {1.0f, 0, 0}, {0.9f, 0, 0}};
    warningQuad_->SetCorners(kCorner);
    if (camera) warningQuad_->Draw(camera);
}

void HvD3D8RenderDevice::BeginOverdrawCount()
{
    if (!overdraw_ || !device_) return;
    // Clears the stencil alone; the colour and depth arguments are ignored without their flags, so
    // the call may follow the frame's normal clear.
    device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
    device_->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    // ALWAYS lets every pixel through the stencil test, so the fail operation never applies and
    // the reference and mask have no influence.
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device_->SetRenderState(D3DRS_STENCILREF, 0);
    device_->SetRenderState(D3DRS_STENCILMASK, 0);
    device_->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    device_->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    // Counting on depth failure as well as on a pass includes hidden pixels. The saturating
    // increment stops at the maximum, 255 with 8 stencil bits, instead of wrapping to 0 and
    // looking untouched.
    device_->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_INCRSAT);
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
}

void HvD3D8RenderDevice::DrawOverdraw(HvCamera* camera)
{
    if (!overdraw_ || !device_) return;
    // Built on first use and tried once. The corners cover the whole screen and never change, so
    // they are set only here.
    if (!overdrawMade_) {
        overdrawMade_ = true;
        if (const HvDeviceSceneParts* parts = HvDeviceSceneParts::Installed()) {
            overdrawQuad_ = parts->MakeScreenQuad(nullptr);
            static constexpr float kFull[4][3] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
            if (overdrawQuad_) overdrawQuad_->SetCorners(kFull);
        }
    }
    // The quads drawn below pass over the same pixels, so all three operations must keep the
    // counts they are reading.
    device_->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    device_->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // With reference 0, the test passes where the count has the bit selected by the mask.
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
    device_->SetRenderState(D3DRS_STENCILREF, 0);
    // Replaces the scene with black, which remains wherever the count is 0.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // Going from the lowest bit to the highest lets the later colour cover the earlier one. A
    // count of 5 has bits 0 and 2: it is painted blue first, then ends as colour 2.
    for (uint32_t k = 0; k < 8; ++k) {
        device_->SetRenderState(D3DRS_STENCILMASK, 1u << k);
        if (overdrawQuad_) {
            overdrawQuad_->SetColour(kOverdrawColours[k]);
            overdrawQuad_->Draw(camera);
        }
    }
    // Stops later drawing from being limited by the last mask; the remaining stencil states can
    // stay, since BeginOverdrawCount sets them all again.
    device_->SetRenderState(D3DRS_STENCILENABLE, FALSE);
}
