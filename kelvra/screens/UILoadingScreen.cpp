/*
 * Lays out the loading display each time it is shown and then lets progress messages lengthen a
 * line of dots. SetVisible is the hub: it registers for progress, takes the display size, fills
 * either the mission or the replay side, and picks a hint. The frame is separate from the child
 * components: its quads are rebuilt from the screen's rectangle at each Render. Hiding undoes the
 * registration and gives the surfaces back, unless release is forbidden. Children are looked up by
 * name and may be missing, so the code tests for null before it touches one.
 */
#include "screens/UILoadingScreen.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "foundation/HvRandom.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "screens/OrlScreenServices.h"
#include "screens/ScreenText.h"
#include "ui/components/HvColorTable.h"
#include "ui/components/HvTextComponent.h"
#include "ui/components/HvUIDraw.h"
#include "ui/widgets/HvPicture.h"

namespace {

struct AtlasRect {
    float x0, y0, x1, y1;
};

// The frame's pieces in "load-screen.hvb", in texels of 1024 x 512.
constexpr AtlasRect kTitleLeft{0, 0, 256, 25}, kTitleCap{562, 0, 594, 25}, kTitleFill{256, 0, 272, 25},
    kUpperCorner{0, 25, 256, 153}, kLowerCorner{0, 287, 256, 415}, kSide{0, 153, 32, 185},
    kTopNotch{265, 25, 297, 57}, kTopStrip{265, 25, 267, 57}, kBottomNotch{265, 383, 297, 415},
    kBottomStrip{265, 383, 267, 415};

// Without a string manager the text is empty, so the layout code can go on without testing for it.
HvWString Text(uint32_t id)
{
    HvStrMgr* strings = HvStrMgr::Get();
    return strings ? strings->GetText(id) : HvWString();
}

HvWString Upper(HvWString s)
{
    s.ToUpper();
    return s;
}

} // namespace

UILoadingScreen::UILoadingScreen() = default;

UILoadingScreen::~UILoadingScreen()
{
    // The registered handler points at this object, so it has to leave the router before the
    // object dies. A null router means there is nothing left to leave.
    if (registered_)
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
            router->UnregisterProcessor(kMsgProgress, static_cast<const void*>(this));
}

HvWString UILoadingScreen::HintText(const std::string& bytes)
{
    // The cap comes first, so the search for the NUL never looks past it. The bytes "Hi\0xyz" give
    // a length of 2, and bytes without a NUL are taken up to the cap.
    const size_t n = std::min(bytes.size(), kMaxHintBytes);
    const char* nul = static_cast<const char*>(std::memchr(bytes.data(), '\0', n));
    const size_t length = nul ? size_t(nul - bytes.data()) : n;
    std::u16string wide(length, u'\0');
    // The step through uint8_t stops sign extension where char is signed: byte 0xE9 becomes U+00E9
    // and not U+FFE9.
    for (size_t i = 0; i < length; ++i) wide[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]));
    return HvWString(wide.c_str());
}

void UILoadingScreen::Activate()
{
    HvContainer::Activate();
    // Only the map shot is kept for later use. The lookups below drop their results and serve to
    // log the children that are absent; the other methods search by name again when they need one.
    mapShot_ = dynamic_cast<HvPicture*>(ScreenText::FindLogged(*this, "BOX", "MAP_SHOTS"));
    for (const char* n : {"BOX", "REPLAYBOX", "RANDOMTEXTBOX"}) ScreenText::FindLogged(*this, n);
    for (const char* n : {"LOC", "AREA0", "AREA1", "AREA2", "WEATHER", "WEATHER_IMAGE", "OBJ0"})
        ScreenText::FindLogged(*this, "BOX", n);
    ScreenText::FindLogged(*this, "RANDOMTEXTBOX", "RANDOMTEXT");
}

void UILoadingScreen::ReleaseSurface()
{
    // Leaves before the base call as well, so the children's surfaces and the frame are kept or
    // released together.
    if (!releaseAllowed) return;
    HvContainer::ReleaseSurface();
    frame_.reset();
}

void UILoadingScreen::RestoreSurface()
{
    HvContainer::RestoreSurface();
    // A frame that survived a refused release is kept. Otherwise it is created and given its
    // vertices at once; if SetupFrame made none, BuildFrame returns at its null test.
    if (!frame_) {
        SetupFrame();
        float w = 0, h = 0;
        ScreenSize(w, h);
        BuildFrame(w, h);
    }
}

void UILoadingScreen::SetupFrame()
{
    // Drawn with textures from a folder that lacks the frame's: no frame.
    const std::string& folder = HvUIDraw::TextureFolder();
    // An empty folder name skips the file test and the frame is created.
    if (!folder.empty() && !std::filesystem::exists(folder + "/" + kFrameTexture)) return;
    frame_ = std::make_unique<HvUISurface>(kFrameQuads);
    frame_->texture = std::u16string(u"load-screen.hvb");
}

void UILoadingScreen::Update()
{
    // Once the game is playing, the container's update no longer runs for this screen.
    if (OrlScreenServices::Get().IsPlaying()) return;
    HvContainer::Update();
}

void UILoadingScreen::Render()
{
    // Calls the component's Render directly and so bypasses the container's own. The frame is
    // drawn after it, with vertices rebuilt first so that a changed display size or colour shows
    // at the next draw.
    HvComponent::Render();
    if (!frame_) return;
    float w = 0, h = 0;
    ScreenSize(w, h);
    BuildFrame(w, h);
    frame_->Draw();
}

std::array<UILoadingScreen::FramePiece, UILoadingScreen::kFrameQuads>
UILoadingScreen::FramePieces(float x, float y, float w, float h, float cx)
{
    const auto piece = [](float l, float t, float r, float b, const AtlasRect& a, bool mirrored) {
        return FramePiece{l, t, r, b, a.x0, a.y0, a.x1, a.y1, mirrored};
    };
    // For a 640 x 480 rectangle at the origin with cx 320, the title fill runs from 256 to 608,
    // the side pieces from y 153 to 352, and the left top strip from 256 to 288, where the notch
    // begins. Corners and notches keep their size; the fills, sides and strips between them take
    // up the stretch.
    return {{
        piece(x, y, x + 256, y + 25, kTitleLeft, false),
        piece(x + w - 32, y, x + w, y + 25, kTitleCap, false),
        piece(x + 256, y, x + w - 32, y + 25, kTitleFill, false),
        piece(x, y + 25, x + 256, y + 153, kUpperCorner, false),
        piece(x, h - 128, x + 256, h, kLowerCorner, false),
        piece(x, y + 153, x + 32, h - 128, kSide, false),
        piece(w - 256, y + 25, w, y + 153, kUpperCorner, true),
        piece(w - 256, h - 128, w, h, kLowerCorner, true),
        piece(w - 32, y + 153, w, h - 128, kSide, true),
        piece(cx - 32, h - 32, cx, h, kBottomNotch, false),
        piece(x + 256, h - 32, cx - 32, h, kBottomStrip, false),
        piece(cx - 1, h - 32, cx + 31, h, kBottomNotch, true),
        piece(cx + 31, h - 32, w - 256, h, kBottomStrip, false),
        piece(cx - 32, y + 25, cx, y + 57, kTopNotch, false),
        piece(x + 256, y + 25, cx - 32, y + 57, kTopStrip, false),
        piece(cx, y + 25, cx + 32, y + 57, kTopNotch, true),
        piece(cx + 32, y + 25, w - 256, y + 57, kTopStrip, false),
    }};
}

void UILoadingScreen::WriteFrame(HvUISurface& surface, const std::array<FramePiece, kFrameQuads>& pieces, float W,
                                 float H, const HvColor& colour)
{
    // Half a pixel in the 0 to 1 units of the vertices; on a 640 wide display hx is 0.5 / 640.
    const float hx = 0.5f / W, hy = 0.5f / H;
    for (int32_t q = 0; q < kFrameQuads; ++q) {
        const FramePiece& p = pieces[size_t(q)];
        float s0 = p.x0 / 1024.0f, s1 = p.x1 / 1024.0f;
        // Mirroring swaps the horizontal texture coordinates and leaves the corners in place, so
        // one picture of a corner serves both sides.
        if (p.mirrored) std::swap(s0, s1);
        const float t0 = p.y0 / 512.0f, t1 = p.y1 / 512.0f;
        const float l = p.left / W - hx, r = p.right / W - hx, t = p.top / H - hy, b = p.bottom / H - hy;
        // Four vertices belong to each quad, so piece 5 starts at vertex 20. The surface must hold
        // at least 17 quads, or 68 vertices.
        HvUIVertex* v = &surface.vertices[size_t(q) * 4];
        v[0] = {l, t, 0.01f, s0, t0, colour};
        v[1] = {r, t, 0.01f, s1, t0, colour};
        v[2] = {l, b, 0.01f, s0, t1, colour};
        v[3] = {r, b, 0.01f, s1, t1, colour};
    }
    ++surface.verticesChanged;
}

void UILoadingScreen::BuildFrame(float W, float H)
{
    // WriteFrame divides by both sizes, so a zero or negative one must stop here. The vertices
    // then keep their earlier values.
    if (!frame_ || W <= 0 || H <= 0) return;
    HvColor colour{1, 1, 1, 1};
    // White is both the colour used without a table and the fallback handed to the lookup.
    if (HvColorTableMgr* colours = HvColorTableMgr::Existing()) colour = colours->GetColor(kFrameColour, colour);
    // The halving is done on integers so the ornaments sit on a whole pixel: a width of 1025 gives
    // 512, not 512.5.
    const float cx = float(int32_t(W) / 2);
    WriteFrame(*frame_, FramePieces(float(screenX), float(screenY), float(width), float(height), cx), W, H, colour);
    ++frame_->coloursChanged;
}

void UILoadingScreen::SetVisible(bool visible)
{
    HvContainer::SetVisible(visible);
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!visible) {
        if (router && registered_) router->UnregisterProcessor(kMsgProgress, static_cast<const void*>(this));
        // Cleared even when no router exists, so the destructor does not unregister a second time.
        registered_ = false;
        if (mapShot_) mapShot_->SetImage("");
        ReleaseSurface();
        return;
    }
    if (router) {
        router->RegisterProcessor(kMsgProgress,
                                  new HvGameMessageHandler<UILoadingScreen>(this, &UILoadingScreen::OnProgress), 0,
                                  true);
        registered_ = true;
    }
    OrlScreenServices& services = OrlScreenServices::Get();
    int32_t W = 640, H = 480;
    services.GetDisplaySize(W, H);
    // The screen takes the display's size here, and BuildFrame later reads it as the frame's
    // rectangle.
    width = W;
    height = H;
    HvComponent* hintBox = FindComponent("RANDOMTEXTBOX");
    // Half of the hint box plus its gap of 10, by which PlaceBoxes lifts the main box. A hint box
    // 60 high gives 35; a missing one gives 5.
    const int32_t hintHalf = hintBox ? (hintBox->height + 10) / 2 : 5;
    if (services.GetPlayMode() != 0)
        ReplayPath(W, H, hintHalf);
    else
        MissionPath(W, H, hintHalf);
    ShowRandomHint();
}

// Centres the box and hangs the hint 10 below it. On a height of 600, a box 300 high with hintHalf
// 35 lands at y 118, ends at 418, and the hint starts at 428. With a null box the bottom counts as
// 0 and the hint goes to y 10.
void UILoadingScreen::PlaceBoxes(HvComponent* box, int32_t W, int32_t H, int32_t hintHalf)
{
    HvComponent* hintBox = FindComponent("RANDOMTEXTBOX");
    int32_t boxBottom = 0;
    if (box) {
        box->x = (W - box->width) / 2;
        box->y = (H - box->height) / 2 - hintHalf + 3;
        box->UpdateScreenPosition();
        boxBottom = box->y + box->height;
    }
    if (hintBox) {
        hintBox->x = (W - hintBox->width) / 2;
        hintBox->y = boxBottom + 10;
        hintBox->UpdateScreenPosition();
    }
}

void UILoadingScreen::MissionPath(int32_t W, int32_t H, int32_t hintHalf)
{
    OrlScreenServices& services = OrlScreenServices::Get();
    OrlMissionFacts facts;
    services.GetMissionFacts(facts);
    HvContainer* box = FindComponent("BOX") ? FindComponent("BOX")->AsContainer() : nullptr;
    if (HvComponent* title = FindComponent("MISSION")) {
        ScreenText::Set(title, Upper(facts.hasGameType ? facts.mapName : facts.missionName));
        // What remains of the display to the right of the text's start, less a margin of 30.
        title->width = W - title->screenX - title->contentX - 30;
    }
    if (HvComponent* progress = FindComponent("PROGRESS")) {
        ScreenText::Set(progress, HvWString(""));
        progress->screenY = H - 18;
        // Equal margins on both sides: a text starting at 20 on a 640 wide display gets 600.
        // OnProgress measures the dots against this width.
        progress->width = W - 2 * (progress->screenX + progress->contentX);
    }
    if (mapShot_) mapShot_->SetImage(facts.mapShot.c_str());
    if (box) {
        ScreenText::Set(box->FindComponent("LOC"), facts.location);
        ScreenText::Set(box->FindComponent("AREA0"), facts.date + "   |   " + facts.time);
        ScreenText::Set(box->FindComponent("WEATHER"), Text(kTextWeather + uint32_t(facts.weather)));
        // The weather number selects the text and the picture alike, so value 2 takes the third
        // entry of both.
        if (HvComponent* picture = box->FindComponent("WEATHER_IMAGE")) picture->frameIndex = uint32_t(facts.weather);
        HvWString gameType = facts.gameTypeName;
        // Joins the session mode and the game type in one line. Without a string manager the plain
        // game type name stays.
        if (facts.multiplayer) {
            const HvWString mode = Text(kTextSessionMode + uint32_t(facts.sessionMode));
            if (HvStrMgr* strings = HvStrMgr::Get())
                gameType = strings->FormatText(kTextGameMode, mode.GetBuffer(), facts.gameTypeName.GetBuffer());
        }
        ScreenText::Set(box->FindComponent("AREA1"), gameType);
        ScreenText::Set(box->FindComponent("AREA2"),
                        services.IsTrainingMission()
                            ? HvWString("")
                            : Text(kTextDifficulty) + Text(kTextDifficultyName + uint32_t(facts.difficulty)));
        const int32_t first = box->IndexOfComponent(HvWString("OBJ0"));
        // The objective lines are reached by position, so the four must follow each other directly
        // in the box, starting at OBJ0. Unused ones are blanked, or an earlier mission's
        // objectives would stay readable.
        if (first >= 0) {
            for (int32_t i = 0; i < kObjectiveLines; ++i) {
                const bool shown = i < int32_t(facts.objectives.size());
                ScreenText::Set(box->GetComponentAt(first + i), shown ? facts.objectives[size_t(i)] : HvWString(""));
            }
        }
        box->SetVisible(true);
    }
    if (HvComponent* replay = FindComponent("REPLAYBOX")) replay->SetVisible(false);
    PlaceBoxes(box, W, H, hintHalf);
}

// Clears what MissionPath may have filled in on an earlier show before it swaps the boxes, then
// centres the replay box in place of the mission's.
void UILoadingScreen::ReplayPath(int32_t W, int32_t H, int32_t hintHalf)
{
    if (HvComponent* title = FindComponent("MISSION")) ScreenText::Set(title, HvWString(""));
    if (mapShot_) mapShot_->SetImage("");
    HvContainer* box = FindComponent("BOX") ? FindComponent("BOX")->AsContainer() : nullptr;
    if (box) {
        const int32_t first = box->IndexOfComponent(HvWString("OBJ0"));
        if (first >= 0)
            for (int32_t i = 0; i < kObjectiveLines; ++i) ScreenText::Set(box->GetComponentAt(first + i), HvWString(""));
        box->SetVisible(false);
    }
    HvComponent* replay = FindComponent("REPLAYBOX");
    if (replay) replay->SetVisible(true);
    PlaceBoxes(replay, W, H, hintHalf);
}

void UILoadingScreen::ShowRandomHint()
{
    OrlScreenServices& services = OrlScreenServices::Get();
    const int32_t n = services.GetLoadingHintCount();
    // Also keeps the range below from becoming 0 to -1 when there are no hints. A failed read
    // further down leaves the hint text as it was.
    if (n <= 0) return;
    const int32_t i = g_HvRandom.RangeInt(0, n - 1);
    std::string bytes;
    if (!services.ReadLoadingHint(i, kMaxHintBytes, bytes)) return;
    ScreenText::Set(FindNestedComponent(HvWString("RANDOMTEXTBOX"), HvWString("RANDOMTEXT")), HintText(bytes));
}

void UILoadingScreen::OnProgress(HvGameMessage*)
{
    HvComponent* progress = FindComponent("PROGRESS");
    if (!progress) return;
    const HvWString more = ScreenText::Get(progress) + ".";
    // The dots stop where the line is full: no longer than its width in its
    // font, and never past kMaxDots.
    if (more.Length() > kMaxDots) return;
    if (auto* line = dynamic_cast<HvTextComponent*>(progress)) {
        // TextWidth takes no argument and measures the label, so the longer line must be set first
        // and put back when it is too wide.
        const HvWString before = line->label;
        line->label = more;
        if (line->TextWidth() > progress->width) line->label = before;
        return;
    }
    // A component of another type cannot be measured here, so kMaxDots alone limits it.
    ScreenText::Set(progress, more);
}

void UILoadingScreen::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case kMsgClicked:
        return;
    // A progress message sent straight to the screen takes the same path as one from the router.
    case kMsgProgress:
        OnProgress(message);
        return;
    default:
        HvContainer::HandleGameMessage(message);
        return;
    }
}
