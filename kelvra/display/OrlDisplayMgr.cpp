/*
 * Runs the game's side of the display: it draws each frame in a fixed order of passes, reacts to
 * game messages, keeps the message lines and the timed message, and carries the camera, model and
 * device-reset operations. Message handlers mostly set fields that a later frame reads, such as
 * the pending screenshot that EndFrame takes. Render draws the frame's passes and EndFrame closes
 * the frame on the device. A device reset is bracketed by ReleaseDeviceResources and
 * RestoreDeviceResources. The effects manager, the HUD, the simulation and the clock are looked up
 * at each use, and where one is missing its part is skipped or a neutral value stands in.
 */
#include "display/OrlDisplayMgr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <strings.h>

#include "foundation/HvConsole.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "foundation/HvStrMgr.h"
#include "foundation/HvStringTable.h"
#include "display/IOrlEffectsMgr.h"
#include "display/IOrlHudObjects.h"
#include "display/SurfaceTable.h"
#include "display/sky/HvSky.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/HvOptions.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/IOrlSimulationMgr.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvMeshBatch.h"
#include "render/device/HvTextOutput.h"
#include "render/states/HvTextureCombiner.h"
#include "render/surfaces/HvSurface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/animation/OrlMotionMgr.h"
#include "scene/nodes/HvInstanceGroup.h"
#include "scene/nodes/HvNode.h"
#include "world/HvModelFileLoaders.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneCamera.h"
#include "foundation/HvMatrix3.h"

// ---- console commands ----

OrlDisplayMgr::DisplaySwitches& OrlDisplayMgr::Switches()
{
    // A function-local static is built at the first call, so the switches exist for whoever asks
    // first, whatever order the program's globals are constructed in.
    static DisplaySwitches switches;
    return switches;
}

namespace {

void HideCorpse(void*, int, char**) { OrlDisplayMgr::Switches().corpseLabels = !OrlDisplayMgr::Switches().corpseLabels; }

// With a range (the standard decimal conversion: not a number reads 0), the
// labels go on within it; without, they toggle and the range stays.
void Names(void*, int argc, char** argv)
{
    OrlDisplayMgr::DisplaySwitches& s = OrlDisplayMgr::Switches();
    if (argc > 1) {
        const float range = float(std::atof(argv[1]));
        s.names = true;
        // The range is stored squared and loses its sign: "names 50" and "names -50" both keep
        // 2500, and "names abc" keeps 0.
        s.namesRange = range * range;
    } else {
        s.names = !s.names;
    }
}

void EvilTwin(void*, int, char**) { OrlDisplayMgr::Switches().evilTwin = true; }
void Range(void*, int, char**) { OrlDisplayMgr::Switches().range = !OrlDisplayMgr::Switches().range; }
void ShowTextureProps(void*, int, char**) { OrlDisplayMgr::Switches().materials = !OrlDisplayMgr::Switches().materials; }
void ToggleReticule(void*, int, char**) { OrlDisplayMgr::Switches().reticle = !OrlDisplayMgr::Switches().reticle; }

HvConsoleCmd g_hideCorpse("hidecorpse", HideCorpse);
HvConsoleCmd g_names("names", Names);
HvConsoleCmd g_evilTwin("eviltwin", EvilTwin);
HvConsoleCmd g_range("range", Range);
HvConsoleCmd g_showTextureProps("showtextureprops", ShowTextureProps);
HvConsoleCmd g_toggleReticule("togglereticule", ToggleReticule);

constexpr uint16_t kSkyResetMessages[] = {23, 25, 26};
constexpr uint16_t kNoticeMessages[] = {221, 222, 223, 224, 225, 226};

HvGameStateMgr* State() { return HvGameStateMgr::Existing(); }
bool StateFlag(uint32_t mask) { return State() && State()->HasFlags(mask); }

// A boolean parameter; a whole number counts as true when it is not 0.
// A text the string tables do not hold never reaches a player's screen (the
// tables' stand-in "NULL table=..." is for the log): the log names each such
// text once per run, the screen shows nothing for it.
bool Showable(const HvWString& text)
{
    if (!HvStringTable::HoldsMissingText(text.GetBuffer())) return true;
    // The size test comes before the insert, so after 256 different texts nothing more is stored
    // or logged. Such a text is still refused.
    static std::set<std::u16string> logged;
    if (logged.size() < 256 && logged.insert(text.GetBuffer()).second) {
        std::string narrow;
        // The log line is 8-bit: a character outside ASCII becomes a question mark.
        for (const char16_t* c = text.GetBuffer(); *c; ++c) narrow += *c < 128 ? char(*c) : '?';
        HvLog::Line("OrlDisplayMgr: a text the string tables do not hold is not shown: ", narrow.c_str());
    }
    return false;
}

// The text a message names at parameter `at`: its id's text from the string
// manager or, for the id 0xFFFFFFFF, the text of the next parameter (8-bit,
// widened, or already wide). False when there is none.
bool MessageText(const HvGameMessage& message, int32_t at, HvWString& out)
{
    if (message.GetParamCount() <= at) return false;
    // With at = 0, the parameters {0xFFFFFFFF, "Hello"} give "Hello" from parameter 1, while {12}
    // gives the string manager's text 12. A caller that reads further parameters must therefore
    // leave the slot after the id free for the literal text.
    const uint32_t id = message.GetParamU32(at);
    if (id == 0xFFFFFFFFu) {
        const HvObject* p = message.GetParam(at + 1);
        if (!p) return false;
        // An empty wide form means the parameter holds 8-bit text, which is then widened.
        const char16_t* wide = p->AsUIStr();
        out = *wide ? HvWString(wide) : HvWString(p->AsStr());
        return true;
    }
    HvStrMgr* strings = HvStrMgr::Get();
    if (!strings) return false;
    out = strings->GetText(id);
    return true;
}

bool BoolParam(HvGameMessage* message)
{
    // A missing message or a missing first parameter counts as false, so the handlers that ask
    // here treat a bare message as "off".
    const HvObject* p = message ? message->GetParam(0) : nullptr;
    if (!p) return false;
    return p->GetTypeId() == HvBool::kTypeId ? p->AsBool() : message->GetParamU32(0) != 0;
}

} // namespace

// ---- life ----

OrlDisplayMgr* OrlDisplayMgr::GetInstance(int32_t gameArg)
{
    // gameArg matters only on the call that makes the manager; later calls return the existing one
    // and ignore it.
    if (!s_instance) s_instance = new OrlDisplayMgr(gameArg);
    return s_instance;
}

OrlDisplayMgr::OrlDisplayMgr(int32_t gameArg) : gameArg_(gameArg)
{
    // The pointer is set before the rest of the constructor runs, so code reached from here that
    // calls GetInstance finds this object instead of making a second one.
    s_instance = this;
    HvDisplayMgr::Publish(this);
    IOrlDisplayMgr::Publish(this);
    SurfaceTable::GetInstance();
}

OrlDisplayMgr::~OrlDisplayMgr()
{
    // The handlers were made with a pointer to this object, so they must leave the router before
    // it dies. The ids here have to match those of RegisterHandlers: one added there and forgotten
    // here would leave a handler pointing at a destroyed manager. The router itself may already be
    // gone.
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        const void* key = static_cast<const void*>(this);
        for (uint16_t id : {kMsgFocusLost, kMsgFocusGained, kMsgFillMode, kMsgHudToggle, kMsgScreenShot, uint16_t(23),
                            uint16_t(25), uint16_t(26), kMsgClock, kMsgText, kMsgTimedMessage, kMsgOutOfGame,
                            kMsgNoticeTarget})
            router->UnregisterProcessor(id, key);
        for (uint16_t id : kNoticeMessages) router->UnregisterProcessor(id, key);
    }
    SurfaceTable::DestroyInstance();
    // Each pointer is cleared only while it still names this object, so a newer manager published
    // in the meantime stays in place.
    if (s_instance == this) s_instance = nullptr;
    if (IOrlDisplayMgr::Existing() == this) IOrlDisplayMgr::Publish(nullptr);
}

int32_t OrlDisplayMgr::Initialize(HINSTANCE instance, HINSTANCE previousInstance, int32_t showCommand,
                                  bool forceWindowed)
{
    const int32_t r = HvDisplayMgr::Initialize(instance, previousInstance, showCommand, forceWindowed);
    // The options are applied whatever the base returned; the base's result still goes back to the
    // caller. Without an options reader, or when it answers false, the settings stay as they are.
    GameOptions options;
    if (s_optionsReader && s_optionsReader(options)) ApplyGameOptions(options);
    lastSkySampleTime_ = -100.0f;
    skySampled_ = false;
    return r;
}

void OrlDisplayMgr::ApplyGameOptions(const GameOptions& options)
{
    // This setting is static, so it is stored even when there is no device yet; everything after
    // the device test needs one.
    HvSurface::mipMapSetting = options.mipMapping;
    HvD3D8RenderDevice* device = GetDevice();
    if (!device) return;
    // The bias is held to -10..0: -14 becomes -10 and 0.5 becomes 0. A positive bias, which would
    // pick smaller and blurrier mip levels, is thus ruled out.
    if (HvTextureCombiner* combiner = device->Combiner())
        combiner->SetMipmapBias(std::clamp(options.mipMapLodBias, -10.0f, 0.0f));
    for (uint32_t k = 0; k < 4; ++k) SetTextureQuality(k, options.textureDetail[k], false);
    device->compressTextures = options.compressTextures;
    SetGamma(options.gamma);
}

int32_t OrlDisplayMgr::RegisterHandlers()
{
    // A failure of the base is passed on before any handler of this class is added. A missing
    // router, by contrast, returns 0 with nothing registered.
    const int32_t r = HvDisplayMgr::RegisterHandlers();
    if (r != 0) return r;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return 0;
    using Handler = HvGameMessageHandler<OrlDisplayMgr>;
    auto add = [&](uint16_t id, Handler::Member member) { router->RegisterProcessor(id, new Handler(this, member), 0, true); };
    add(kMsgFocusLost, &OrlDisplayMgr::HandleGameMessage);
    add(kMsgFocusGained, &OrlDisplayMgr::HandleGameMessage);
    add(kMsgFillMode, &OrlDisplayMgr::OnFillMode);
    add(kMsgHudToggle, &OrlDisplayMgr::OnHudToggle);
    add(kMsgScreenShot, &OrlDisplayMgr::HandleGameMessage);
    for (uint16_t id : kSkyResetMessages) add(id, &OrlDisplayMgr::HandleGameMessage);
    for (uint16_t id : kNoticeMessages) add(id, &OrlDisplayMgr::HandleGameMessage);
    add(kMsgClock, &OrlDisplayMgr::HandleGameMessage);
    add(kMsgText, &OrlDisplayMgr::OnText);
    add(kMsgTimedMessage, &OrlDisplayMgr::OnTimedMessage);
    add(kMsgOutOfGame, &OrlDisplayMgr::OnOutOfGame);
    add(kMsgNoticeTarget, &OrlDisplayMgr::HandleGameMessage);
    return 0;
}

void OrlDisplayMgr::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case 23:
    case 25:
    case 26:
        // The time goes back before the start of game time, and the cleared flag makes the next
        // sample count as a first one. Without this, a clock that restarts at 0 after a sample at
        // 500 would give a negative difference in SampleSun and hold sampling up until it had
        // caught up.
        lastSkySampleTime_ = -100.0f;
        skySampled_ = false;
        break;
    case kMsgScreenShot: screenShotPending_ = true; break;
    case kMsgFocusLost:
    case kMsgFocusGained:
        if (BoolParam(message)) {
            // ApplyDisplayOptions raises modeChange_ while it runs its own release, mode set and
            // restore. A focus message that arrives in that time must not start a second reset
            // inside the first.
            if (!modeChange_) {
                ReleaseDeviceResources();
                if (HvD3D8RenderDevice* device = GetDevice()) device->ResetDevice();
                RestoreDeviceResources();
            }
            Unused1();
        }
        break;
    case kMsgClock:
        // The clock is the player's own switch: the same message routed in from another player is
        // ignored.
        if (!IOrlHudObjects::IsPeerSwitch(*message)) clockShown_ = BoolParam(message);
        break;
    case 221:
    case 222:
    // The id becomes an index from 0 to 2 within its group of three: 223 gives 2 here, and 225
    // gives 1 in the group below.
    case 223: PostTeamNotice(kMsgTeamNoticeA, int32_t(message->GetId()) - 221); break;
    case 224:
    case 225:
    case 226: PostTeamNotice(kMsgTeamNoticeB, int32_t(message->GetId()) - 224); break;
    case kMsgNoticeTarget: PostTargetNotice(); break;
    default: break;
    }
}

void OrlDisplayMgr::OnFillMode(HvGameMessage* message)
{
    if (!BoolParam(message)) return;
    // The mode is remembered even without a device. A false parameter does not undo it; it returns
    // above without changing anything.
    fillMode_ = 2;
    if (HvD3D8RenderDevice* device = GetDevice()) device->ForceFillMode(2);
}

void OrlDisplayMgr::OnHudToggle(HvGameMessage* message)
{
    // True flips the switch and false is ignored, so the parameter does not say which way the HUD
    // goes. The next state change that carries both states overwrites the result.
    if (BoolParam(message)) hudEnabled_ = !hudEnabled_;
}

void OrlDisplayMgr::OnText(HvGameMessage* message)
{
    // Senders give an 8-bit text (the script's strings), widened here; a text
    // already wide is taken as it is.
    HvWString text;
    if (!message || !MessageText(*message, 0, text)) return;
    AddMessageLine(text, HvColor::Yellow);
}

void OrlDisplayMgr::OnTimedMessage(HvGameMessage* message)
{
    HvWString text;
    if (!message || !MessageText(*message, 0, text)) return;
    // Parameters 0 and 1 hold the text, 2 the seconds, 4 the objective flag, and 5 and 6 a second
    // text. The odd gaps come from MessageText, which may take two slots for one text.
    const HvObject* seconds = message->GetParam(2);
    const HvObject* objective = message->GetParam(4);
    if (objective && objective->AsBool()) {
        HvWString second;
        // With both texts showable, "A" and "B" become "A B". If the first is empty or cannot be
        // shown, the second stands alone; if the second fails, the first is kept and tested below.
        if (MessageText(*message, 5, second) && Showable(second) && second.Length() > 0)
            text = Showable(text) && text.Length() > 0 ? text + " " + second : second;
    }
    if (!Showable(text)) return;
    const float s = seconds ? seconds->AsFloat() : 0.0f;
    HvClock* clock = HvClock::Existing();
    const uint32_t now = clock ? clock->gameTimeMs : 0;
    timed_.text = text;
    // The cap of 86400 seconds keeps the product at 86,400,000 ms, well inside 32 bits. At game
    // time 10000 a message of 2.5 seconds ends at 12500. Zero or negative seconds end it at the
    // present moment, and GetTimedMessage then reports none.
    timed_.endMs = now + (s > 0.0f ? uint32_t(std::min(s, 86400.0f) * 1000.0f) : 0u);
    timed_.set = true;
}

const OrlDisplayMgr::TimedMessage* OrlDisplayMgr::GetTimedMessage() const
{
    // Expiry is tested at each call and nothing is cleared when the time runs out. The pointer
    // returned is to the member itself, so the next timed message changes what it points at.
    if (!timed_.set) return nullptr;
    HvClock* clock = HvClock::Existing();
    const uint32_t now = clock ? clock->gameTimeMs : 0;
    return now < timed_.endMs ? &timed_ : nullptr;
}

// The second text line (table 38, entry 507) follows only when a flag of the
// network manager is set; no network manager offers that flag, so it is never
// shown.
void OrlDisplayMgr::OnOutOfGame(HvGameMessage*)
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    const int8_t local = rules ? int8_t(rules->GetLocalPlayer()) : 0;
    // The text travels as an id in a kMsgText message rather than straight to AddMessageLine, so
    // OnText looks it up and adds the line. Once handed to PostAndRelease a message must not be
    // touched again, hence the recipient is set first. Without a rules manager the recipient is
    // player 0.
    HvGameMessage* text = HvGameMessage::Create(kMsgText);
    text->AddParam(HvUInt::Create(kTextOutOfGame));
    text->SetRecipient(local);
    router->PostAndRelease(text);
    HvGameMessage* display = HvGameMessage::Create(kMsgDisplaySecond);
    display->SetRecipient(local);
    router->PostAndRelease(display);
}

void OrlDisplayMgr::OnStateChanging(HvGameMessage* message)
{
    HvDisplayMgr::OnStateChanging(message);
    if (!message || message->GetParamCount() < 2) return;
    // Parameter 0 is the state being entered and parameter 1 the one being left. Both are reduced
    // to their third level, so a change below that level does not look like entering or leaving
    // the game.
    const uint8_t next = HvGameStateMgr::Level3(message->GetParamU32(0));
    const uint8_t previous = HvGameStateMgr::Level3(message->GetParamU32(1));
    if (previous == kGameState && next != kGameState) {
        if (IOrlHudObjects* hud = IOrlHudObjects::Existing()) hud->RecreateForNewGame();
        lineCount_ = 0;
        timed_ = TimedMessage();
        clockShown_ = false;
    }
    // The mission starts with an empty message log: the lines added before
    // play (a lobby's count-down, the host's game name) are the screens' and
    // would otherwise be drawn over the mission's first seconds. A line the
    // mission posts comes after this change.
    if (next == kGameState && previous != kGameState) {
        if (IOrlHudObjects* hud = IOrlHudObjects::Existing()) hud->ClearMessageLog();
        lineCount_ = 0;
    }
    // Each change of state sets the HUD switch afresh, so a player's toggle lasts only until the
    // next one.
    hudEnabled_ = next != kNoDrawState;
}

void OrlDisplayMgr::OnGameCleared(HvGameMessage* message)
{
    HvDisplayMgr::OnGameCleared(message);
    if (IOrlHudObjects* hud = IOrlHudObjects::Existing()) hud->ClearMessageLog();
    lineCount_ = 0;
    timed_ = TimedMessage();
    clockShown_ = false;
    // The name labels and the range display are switched off with the game; the other console
    // switches keep their values into the next one.
    Switches().names = false;
    Switches().range = false;
}

// ---- the frame ----

void OrlDisplayMgr::Fog(bool on)
{
    HvD3D8RenderDevice* device = GetDevice();
    // With the map's fog off both directions do nothing, so Render can bracket its passes without
    // asking. Turning it off only lifts the device's lock on the fog state; no fog value is
    // written here.
    if (!device || !fogOn_) return;
    if (on)
        device->ForceFog(4, uint32_t(fogColour_[0]), uint32_t(fogColour_[1]), uint32_t(fogColour_[2]), fogStart_, fogEnd_,
                         1.0f);
    else
        device->fogLocked = false;
}

void OrlDisplayMgr::Render(bool withoutHud)
{
    HvGameStateMgr* state = State();
    if (state && state->GetCurrentLevel3() == kNoDrawState) return;
    HvSceneCamera* world = GetWorldCamera();
    if (!world) return;
    IOrlEffectsMgr* effects = IOrlEffectsMgr::Existing();
    world->Apply();
    Fog(true);
    if (effects) {
        if (!effects->IsSceneSetUp()) effects->SetUpSceneEffects();
        effects->UpdateEffects(world);
    }
    // This flag stops more than the overlays: the sky update, the scene and the effect passes are
    // skipped too. The effects have already been updated for the frame by then.
    if (StateFlag(kStateFlagNoHud)) return;
    HvSky* sky = SceneSky();
    if (sky) {
        SampleSun(*sky);
        UpdateSky();
    }
    if (effects) effects->BeginNightVisionView();
    // The overdraw view counts from the scene on (nothing while it is off).
    if (HvD3D8RenderDevice* device = GetDevice()) device->BeginOverdrawCount();
    world->BeginDraw();
    world->UpdateScene();
    world->DrawScene();
    if (effects) effects->DrawEffects(world);
    world->EndDraw();
    Fog(false);
    // From here the order decides what is fogged: the late effects and the lens flare are drawn
    // with the forced fog released, the weather with it on, the overlays with it released again.
    // Moving a pass across a Fog call changes its look.
    world->Apply();
    if (effects) effects->DrawLateEffects(world);
    if (sky) sky->RenderLensFlare(world, 2);
    Fog(true);
    if (effects) effects->DrawWeather(world);
    Fog(false);
    if (effects) effects->EndNightVisionView();
    HvCamera* overlay = GetOverlayCamera();
    if (overlay) overlay->Apply();
    if (effects) effects->DrawScreenOverlays(overlay);
    // The effects' screen overlays above are part of the view and are drawn even when the caller
    // wants no HUD.
    if (withoutHud) return;
    DrawOverlays();
}

HvSky* OrlDisplayMgr::SceneSky() const
{
    HvSceneCamera* world = GetWorldCamera();
    HvScene* scene = world ? world->scene : nullptr;
    // A sky of another class gives null just as no camera, scene or sky does, so callers have one
    // pointer to test.
    return scene ? dynamic_cast<HvSky*>(scene->sky) : nullptr;
}

// A sun only, at most every kSunSampleInterval of game time; the first sample
// after a reset (messages 23, 25, 26) snaps the lens flare to it.
void OrlDisplayMgr::SampleSun(HvSky& sky)
{
    if (sky.celestialKind != 0) return;
    HvClock* clock = HvClock::Existing();
    const float now = clock ? clock->gameTime : 0.0f;
    if (!(now - lastSkySampleTime_ >= kSunSampleInterval)) return;
    lastSkySampleTime_ = now;
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    HvSceneCamera* world = GetWorldCamera();
    const float occlusion =
        sim && world ? sim->GetOcclusionAlong(sky.sunDirection, world->worldPosition, nullptr, kSunSampleFlags) : 0.0f;
    // Without a simulation or a world camera the occlusion is 0. The second argument is true only
    // for the first sample after a reset, which makes the flare jump to its value instead of
    // easing in from an old one.
    sky.SetSunOcclusion(occlusion, !skySampled_);
    skySampled_ = true;
}

void OrlDisplayMgr::UpdateSky()
{
    HvSky* sky = SceneSky();
    if (!sky) return;
    HvClock* clock = HvClock::Existing();
    sky->Update(clock ? clock->frameTime : 0.0f);
}

// The lines at the font's scale for the back buffer: whole multiples of
// 640 x 480, from the top-left corner down.
void OrlDisplayMgr::DrawMessageLines()
{
    HvD3D8RenderDevice* device = GetDevice();
    if (!device || !HvTextOutput::Installed()) return;
    // The divisions are whole-number ones: 1024 x 768 gives 1 and 1, 1600 x 1200 gives 2 and 2,
    // and 1280 x 720 gives 2 across but 1 down. The floor of 1 keeps the text visible on a buffer
    // smaller than 640 x 480.
    const float sx = float(std::max(1, device->GetWidth() / 640)), sy = float(std::max(1, device->GetHeight() / 480));
    const float step = HvTextOutput::Height(sy);
    for (int32_t i = 0; i < lineCount_; ++i) {
        const HvWString& w = lines_[i].text;
        std::u16string text(w.GetBuffer() ? w.GetBuffer() : u"");
        HvTextOutput::Draw(4.0f * sx, 16.0f * sy + step * float(i), lines_[i].color, text, sx, sy);
    }
}

// The timed message, centred a third of the way down, clear of the lines.
void OrlDisplayMgr::DrawTimedMessage()
{
    HvD3D8RenderDevice* device = GetDevice();
    // When the interface draws the timed message itself, this method stays out, or the text would
    // appear twice.
    if (!device || !HvTextOutput::Installed() || timedDrawnByInterface_) return;
    const float sx = float(std::max(1, device->GetWidth() / 640)), sy = float(std::max(1, device->GetHeight() / 480));
    if (const TimedMessage* timed = GetTimedMessage()) {
        std::u16string text(timed->text.GetBuffer() ? timed->text.GetBuffer() : u"");
        // A 200-wide text on a 640-wide buffer starts at 220. A text wider than the buffer would
        // start at a negative place, so it is held at 0 and its beginning stays readable.
        const float x = std::max(0.0f, (float(device->GetWidth()) - HvTextOutput::Width(text, sx)) * 0.5f);
        HvTextOutput::Draw(x, float(device->GetHeight()) / 3.0f, HvColor::White, text, sx, sy);
    }
}

void OrlDisplayMgr::LogShotPlace()
{
    // Without a main camera the place is left blank but the line is still written. It is flushed
    // before the callers go on to take the shot.
    if (HvLog* log = HvLog::Get()) {
        std::ostringstream where;
        if (HvCamera* c = GetMainCamera())
            where << "<" << c->worldPosition.x << ", " << c->worldPosition.y << ", " << c->worldPosition.z << ">";
        *log << " <<<<<<<<<<<<<< taking screenshot from location: " << where.str() << "\n";
        log->Flush();
    }
}

void OrlDisplayMgr::EndFrame()
{
    // Full screen the shot reads the front buffer, so it is taken once the
    // frame is shown: before, the screen still shows the last frame.
    const bool shotAfterPresent = screenShotPending_ && IsFullScreen();
    // Windowed, the shot is taken before the device ends the frame. The flag falls before the
    // shot, so one request gives one picture, and several requests within a frame count as one.
    if (screenShotPending_ && !shotAfterPresent) {
        screenShotPending_ = false;
        LogShotPlace();
        TakeScreenShot();
    }
    if (HvD3D8RenderDevice* device = GetDevice()) {
        device->SetOverlayCamera(GetOverlayCamera());
        device->EndFrame(nullptr, false);
    }
    if (shotAfterPresent) {
        screenShotPending_ = false;
        LogShotPlace();
        TakeScreenShot();
    }
}

// ---- display options and resets ----

void OrlDisplayMgr::ApplyDisplayOptions(int32_t width, int32_t height)
{
    GameOptions game;
    const bool haveGame = s_optionsReader && s_optionsReader(game);
    if (haveGame) {
        SetBatchSwitch(!game.mergedBatch);
        const int32_t tree = game.modelDetail[0], character = game.modelDetail[1];
        // The option and the group mode run in opposite directions: option 0 gives mode 2, 1 gives
        // 1 and 2 gives 0. A value outside 0..2 leaves the mode alone.
        if (tree >= 0 && tree <= 2) HvInstanceGroupLodMode = 2 - tree;
        if (character >= 0 && character <= 2)
            if (IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing()) sim->SetHumanDetailLevel(character);
    }
    HvD3D8RenderDevice* device = GetDevice();
    if (!device) return;
    HvGameStateMgr* state = State();
    HvOptions* options = state ? state->GetOptions() : nullptr;
    // The engine options keep the colour depth, the game's the depth bits.
    const int32_t colourBits = options ? int32_t(options->bitDepth) : device->GetColorBits();
    const int32_t depthBits = haveGame && game.depthBits > 0 ? game.depthBits : device->GetDepthBits();
    // The device counts every depth buffer deeper than 16 bits as 32: the
    // options' depth is compared the same way, so that asking for 24 bits
    // again does not reset the device again.
    const int32_t depthInForce = depthBits == 16 ? 16 : 32;
    // Leaving early matters because the steps below release and rebuild the device's objects.
    // depthInForce serves only this comparison; SetDisplayMode gets the depth as it was asked for,
    // 24 for instance.
    if (device->GetWidth() == width && device->GetHeight() == height && device->GetColorBits() == colourBits &&
        device->GetDepthBits() == depthInForce && device->IsVSync())
        return;
    modeChange_ = true;
    ReleaseDeviceResources();
    device->SetDisplayMode(uint32_t(width), uint32_t(height), uint32_t(colourBits), uint32_t(depthBits), true);
    RestoreDeviceResources();
    modeChange_ = false;
    SetSize(width, height);
    UpdateViewports();
    Unused1();
}

void OrlDisplayMgr::ReleaseDeviceResources()
{
    HvD3D8RenderDevice* device = GetDevice();
    if (!device) return;
    IOrlEffectsMgr* effects = IOrlEffectsMgr::Existing();
    // Direct3D 8 refuses to reset a device while default-pool resources are still held, so this
    // has to run before a reset. The combiner lets go of its surfaces first, so that none is still
    // bound when its owner gives it up.
    if (HvTextureCombiner* combiner = device->Combiner()) combiner->EvictAllSurfaces();
    HvRenderDevice::RunReleaseHooks();
    HvMeshBatch::ReleaseAllDynamicBuffers();
    if (effects) effects->ReleaseRenderObjects();
    if (effects) effects->ReleaseDeviceResources();
}

void OrlDisplayMgr::RestoreDeviceResources()
{
    HvD3D8RenderDevice* device = GetDevice();
    if (!device) return;
    // This is not the release run backwards: the effects manager comes first, then the dynamic
    // mesh buffers, the device's own objects and the HUD, with the surfaces last. It must follow
    // the reset, on a device that can create objects again.
    if (IOrlEffectsMgr* effects = IOrlEffectsMgr::Existing()) effects->RestoreDeviceResources();
    HvMeshBatch::RebuildAllDynamic();
    device->RestoreDeviceObjects();
    RestoreHudAfterReset();
    if (HvSurfaceMgr* surfaces = device->GetSurfaceMgr())
        for (uint32_t performanceClass : {2u, 1u, 3u, 0u}) surfaces->PrepareSurfaces(performanceClass);
}

void OrlDisplayMgr::SetTextureQuality(uint32_t performanceClass, int32_t detailOption, bool reloadNow)
{
    HvD3D8RenderDevice* device = GetDevice();
    HvSurfaceMgr* surfaces = device ? device->GetSurfaceMgr() : nullptr;
    if (!surfaces || performanceClass > 3) return;
    int32_t* record = surfaces->qualityTable[performanceClass];
    // Detail option 0 writes {1, 1, 2}, option 1 writes {1, 0, 1}, and 2 or any other value writes
    // {1, 0, 0}. Surfaces are reloaded only on request; ApplyGameOptions passes false and just
    // fills the table.
    record[0] = 1;
    record[1] = detailOption == 0 ? 1 : 0;
    record[2] = detailOption == 0 ? 2 : detailOption == 1 ? 1 : 0;
    if (reloadNow) surfaces->ReloadSurfaces(performanceClass);
}

// ---- camera operations ----

float OrlDisplayMgr::GetZoom() const
{
    HvCamera* c = GetMainCamera();
    return c ? c->zoom : 0.0f;
}

float OrlDisplayMgr::GetFieldOfView() const
{
    HvCamera* c = GetMainCamera();
    return c ? c->fieldOfView : 0.0f;
}

void OrlDisplayMgr::SetCameraPosition(const HvVector3& position)
{
    // Like the other small setters here, this only stores a local field. UpdateTransform is a
    // separate step, which SetCameraView takes once after setting both position and orientation.
    if (HvCamera* c = GetMainCamera()) c->localPosition = position;
}

void OrlDisplayMgr::SetCameraOrientation(const HvQuaternion& rotation)
{
    HvCamera* c = GetMainCamera();
    if (!c) return;
    HvMatrix3 m;
    m.FromQuaternion(rotation);
    // The transpose of a rotation matrix is its inverse, so leaving this step out would turn the
    // camera the opposite way.
    m.Transpose();
    c->localRotation = m;
}

void OrlDisplayMgr::SetFieldOfView(float angle)
{
    HvCamera* c = GetMainCamera();
    if (!c || angle == c->fieldOfView) return;
    c->fieldOfView = angle;
    // Zoom is relative to the standard angle: at that angle it is 1, and an angle with half the
    // tangent gives 2. Angles are in radians and must lie between 0 and pi, since 0 would divide
    // by zero. An unchanged angle returns above and leaves the zoom as it was.
    c->zoom = std::tan(kStandardFieldOfView / 2.0f) / std::tan(angle / 2.0f);
}

void OrlDisplayMgr::SetAspect(float aspect)
{
    if (HvCamera* c = GetMainCamera()) c->aspect = aspect;
}

void OrlDisplayMgr::SetCameraDirection(const HvVector3& direction)
{
    if (HvCamera* c = GetMainCamera()) c->localDirection = direction;
}

void OrlDisplayMgr::SetCameraUp(const HvVector3& up)
{
    if (HvCamera* c = GetMainCamera()) c->localUp = up;
}

void OrlDisplayMgr::SetCameraRoom(HvRoom* room)
{
    if (HvSceneCamera* c = GetWorldCamera()) c->room = room;
}

void OrlDisplayMgr::AttachCameraToScene()
{
    // The scene is read once, at this call; if another becomes current later, the camera has to be
    // attached again.
    if (HvSceneCamera* c = GetWorldCamera()) c->scene = HvScene::Current();
}

void OrlDisplayMgr::SetFullViewport(bool full)
{
    HvCamera* c = GetMainCamera();
    if (!c) return;
    if (full) {
        // The rectangle takes its two x limits first and then its two y limits. At 1280 x 720 the
        // aspect is about 1.78; without the casts the whole-number division would give 1. Passing
        // false does not bring back an earlier viewport.
        c->viewport = HvScreenRect{0.0f, float(GetWidth()), 0.0f, float(GetHeight())};
        c->aspect = float(GetWidth()) / float(GetHeight());
    }
    c->UpdateTransform();
}

void OrlDisplayMgr::ResetCamera()
{
    HvSceneCamera* c = GetWorldCamera();
    if (!c) return;
    // The scene, the room and the owner are only pointers held for the map, so they are dropped
    // here lest they outlive it. The field of view, zoom and viewport are not reset.
    c->scene = nullptr;
    c->room = nullptr;
    c->localPosition = HvVector3(0.0f, 0.0f, 0.0f);
    c->farZ = 1000.0f;
    c->localRotation = HvMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1);
    c->localDirection = HvVector3(1.0f, 0.0f, 0.0f);
    c->UpdateTransform();
    cameraOwner_ = nullptr;
    if (IOrlHudObjects* hud = IOrlHudObjects::Existing()) hud->DestroyCameraOverlay();
}

void OrlDisplayMgr::PrepareCamera()
{
    HvSceneCamera* c = GetWorldCamera();
    if (!c) return;
    // These are the camera steps of a frame without the drawing; the effects manager gets the
    // camera once the scene has been updated for it.
    c->Apply();
    c->UpdateScene();
    if (IOrlEffectsMgr* effects = IOrlEffectsMgr::Existing()) effects->SetViewCamera(c);
}

void OrlDisplayMgr::RenderSceneOnly()
{
    HvD3D8RenderDevice* device = GetDevice();
    HvSceneCamera* c = GetWorldCamera();
    if (!device || !c) return;
    // This is a whole frame of its own, without effects, fog or HUD, and must not be called inside
    // another one. The device and camera are tested before it opens, so each begin below meets its
    // end.
    device->BeginFrame();
    device->BeginScene();
    // Every room for this frame only: the scene's own flags come back after
    // it, so that the game's frames walk the portals again.
    HvScene* scene = c->scene;
    const uint8_t flags = scene ? scene->flags : 0;
    if (scene) scene->flags |= HvScene::kDrawAllRooms;
    device->Clear(0);
    c->UpdateTransform();
    c->Apply();
    c->UpdateScene();
    c->BeginDraw();
    c->DrawScene();
    c->EndDraw();
    if (scene) scene->flags = flags;
    device->EndScene();
    device->EndFrame(nullptr, false);
}

void OrlDisplayMgr::SetCameraView(const HvVector3& position, const HvQuaternion& rotation)
{
    HvCamera* c = GetMainCamera();
    if (!c) return;
    SetCameraPosition(position);
    SetCameraOrientation(rotation);
    c->UpdateTransform();
}

bool OrlDisplayMgr::HasSun() const
{
    HvSky* sky = SceneSky();
    return sky && sky->celestialKind == 0;
}

bool OrlDisplayMgr::ProjectToScreenRect(int32_t width, int32_t height, const float point[3], int32_t rect[4]) const
{
    HvCamera* c = GetMainCamera();
    if (!c) return false;
    const float dx = point[0] - c->worldPosition.x, dy = point[1] - c->worldPosition.y, dz = point[2] - c->worldPosition.z;
    // A point closer than one unit or behind the camera has no usable projection. On these early
    // returns rect keeps its old contents, so the caller must look at the answer first.
    if (dx * dx + dy * dy + dz * dz < 1.0f) return false;
    if (dx * c->forward.x + dy * c->forward.y + dz * c->forward.z < 0.0f) return false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The corners form a one-unit square in the world's x-y plane around the point, not one that
    // faces the camera, so the rectangle's shape depends on the angle of view.
    const float offsets[4][2] = {{0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}};
    for (int i = 0; i < 4; ++i) {
        const float corner[3] = {point[0] + offsets[i][0], point[1] + offsets[i][1], point[2]};
        float out[4];
        c->ProjectPoint(corner, out);
        // The factors are 1/640 and 1/480: they scale a place on a 640 x 480 screen to the size
        // given. For 1280 x 960, (320, 240) becomes (640, 480).
        const float x = out[0] * float(width) * 0.0015625f, y = out[1] * float(height) * 0.0020833334f;
        if (i == 0 || x < minX) minX = x;
        if (i == 0 || y < minY) minY = y;
        if (i == 0 || x > maxX) maxX = x;
        if (i == 0 || y > maxY) maxY = y;
    }
    // The order is left, top, right, bottom. Fractions are cut toward zero and nothing is clipped,
    // so parts of the rectangle may lie off the screen.
    rect[0] = int32_t(minX), rect[1] = int32_t(minY), rect[2] = int32_t(maxX), rect[3] = int32_t(maxY);
    return true;
}

// ---- message lines ----

void OrlDisplayMgr::AddMessageLine(const HvWString& text, const HvColor& color)
{
    if (!Showable(text)) return;
    if (IOrlHudObjects* hud = IOrlHudObjects::Existing()) {
        hud->AddMessage(text, color);
        return;
    }
    if (lineCount_ == kMaxLines) {
        for (int32_t i = 1; i < kMaxLines; ++i) lines_[i - 1] = lines_[i];
        --lineCount_;
    }
    lines_[lineCount_].text = text;
    lines_[lineCount_].color = color;
    ++lineCount_;
}

HvPolygonGroupHook OrlDisplayMgr::GetMaterialLookup() { return &SurfaceTable::GroupHook; }
HvPolygonModelParts* OrlDisplayMgr::GetPolygonParts() { return SurfaceTable::PolygonParts(); }

// ---- models of inventory items ----

// The model is the cache's shared one, not a copy per item: every item of a
// model file is of one kind and asks for the same look, so the node carries
// one look for all of them (and a soldier's hand shows the item's own node).
HvGeometryNode* OrlDisplayMgr::LoadItemModel(const HvFileName& modelFileName, bool highlight, int32_t secondFlag)
{
    HvModelCache* cache = HvModelCache::Get();
    HvGeometryNode* node = cache ? cache->Load(HvString(modelFileName.CStr()), 1) : nullptr;
    // A projectile's record names one model, the world's ".pob" that flies,
    // which the cache does not read: the hand shows the same base name in the
    // cache's own form, ".qob" ("frag.pob" in the air, "frag.qob" in the hand).
    const std::string given = modelFileName.CStr() ? modelFileName.CStr() : "";
    // The ending is matched without regard to case, so "Frag.POB" is tried as "Frag.qob". The size
    // test keeps a bare ".pob" from turning into a name with no base.
    if (!node && cache && given.size() > 4 && strcasecmp(given.c_str() + given.size() - 4, ".pob") == 0)
        node = cache->Load(HvString((given.substr(0, given.size() - 4) + ".qob").c_str()), 1);
    if (!node) {
        HvLog::Line("InventoryItem: Could not load model ", modelFileName);
        return nullptr;
    }
    node->secondFlag = secondFlag != 0;
    if (highlight) {
        node->highlight = 1;
        const HvVertexColour white{HvColor::White.red, HvColor::White.green, HvColor::White.blue,
                                   HvColor::White.alpha};
        for (HvMeshPart* part : node->parts) part->SetColourAll(white);
        node->SetLightingMode(3, 1);
    } else {
        node->SetLightingMode(0, 1);
    }
    return node;
}

void OrlDisplayMgr::ReleaseItemModel(HvGeometryNode* model)
{
    if (!model) return;
    // The node is shared through the cache, so a use of it is handed back there and the node is
    // not deleted here.
    if (HvModelCache* cache = HvModelCache::Get()) cache->Release(model);
}

// ---- model operations ----

HvNode* OrlDisplayMgr::LoadModel(const HvString& fileName)
{
    POBLoader loader;
    return loader.Load(fileName, 1, 2);
}

// Returns null instead of throwing when memory runs out, so the caller has to test the result.
HvNode* OrlDisplayMgr::CreateNode() { return new (std::nothrow) HvNode; }

void OrlDisplayMgr::ReleaseModel(HvGeometryNode* model)
{
    if (!model) return;
    if (HvModelCache* cache = HvModelCache::Get()) cache->Release(model);
}

OrlMotionMgr* OrlDisplayMgr::CreateMotionManager()
{
    // No pointer to the new manager is kept here; its lifetime is the caller's business.
    auto* mgr = new OrlMotionMgr(2, HvVector3(0.01f, 0.01f, 0.01f));
    mgr->SetMotionTable(s_motionTable);
    return mgr;
}

bool OrlDisplayMgr::PlaceAtLeftHandPoint(const HvNode& node, IOrlMotionMgr& target, const HvString& holdingBone,
                                         const HvString& handBone)
{
    static const HvString kPoint("LeftHandPoint");
    for (HvTransformNode* child : node.children) {
        auto* geometry = dynamic_cast<HvGeometryNode*>(child);
        const HvNamedLocator* point = geometry ? geometry->FindPart(kPoint) : nullptr;
        if (!point) continue;
        HvVector3 t;
        HvQuaternion q;
        target.GetBoneWorldTransform(holdingBone, t, q);
        HvVector3 turned;
        // The point is stored relative to the holding bone, so it is turned by the bone's rotation
        // and then moved by its place. With the point at (1, 0, 0), a half turn about z and the
        // bone at (5, 0, 0), the anchor is (4, 0, 0). The first direct child that has the point
        // decides.
        q.RotateVector(turned, point->position);
        target.SetLimbAnchor(handBone, turned + t, 0.0f);
        return true;
    }
    return false;
}

bool OrlDisplayMgr::FindNamedPoint(const HvNode& node, HvString& name, HvVector3& position, HvQuaternion& rotation,
                                   HvTransformNode*& holder, bool recurse)
{
    // This view looks into name's own buffer, so it must not be used once name is assigned below.
    // That holds because the assignment is followed straight by the return.
    const std::string_view wanted(name.CStr());
    for (HvTransformNode* child : node.children) {
        if (auto* geometry = dynamic_cast<HvGeometryNode*>(child)) {
            for (const HvNamedLocator& point : geometry->locators) {
                // Any part of a name matches, with case respected: "Hand" finds "LeftHandPoint".
                // The first match in child order wins, so a short name may find an earlier point
                // than the one meant. When nothing matches, the outputs stay as they were.
                if (std::string_view(point.name.CStr()).find(wanted) == std::string_view::npos) continue;
                name = point.name;
                position = point.position;
                rotation = point.rotation;
                holder = point.owner ? point.owner : geometry;
                return true;
            }
        } else if (recurse) {
            // Only children that are not geometry are searched deeper, each fully before its next
            // sibling.
            if (const HvNode* group = HvNode::AsGroup(child))
                if (FindNamedPoint(*group, name, position, rotation, holder, recurse)) return true;
        }
    }
    return false;
}

void OrlDisplayMgr::RegisterMapCallback(MapDrawFn draw, void* map)
{
    // Function and map are set together or cleared together, so DrawObstacleMap needs to test only
    // the function.
    mapDraw_ = map ? draw : nullptr;
    map_ = draw ? map : nullptr;
}

void OrlDisplayMgr::UnregisterMapCallback(void* map)
{
    // A map that closes after another has registered does not remove the newer one's callback.
    if (map && map == map_) RegisterMapCallback(nullptr, nullptr);
}

bool OrlDisplayMgr::DrawObstacleMap(uint16_t* pixels, int32_t pitch)
{
    if (!mapDraw_ || !pixels) return false;
    mapDraw_(map_, pixels, pitch);
    return true;
}

void OrlDisplayMgr::MoveCursorToClient(int32_t x, int32_t y)
{
    HWND window = GetWindow();
    if (!window) return;
    // SetCursorPos takes screen coordinates, so the client area's corner is converted first. With
    // that corner at (100, 150), a call with 20 and 30 puts the cursor at (120, 180).
    POINT p{0, 0};
    if (!ClientToScreen(window, &p)) return;
    SetCursorPos(p.x + x, p.y + y);
}
