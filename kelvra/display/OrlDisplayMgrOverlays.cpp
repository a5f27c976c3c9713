// The game display's frame steps after the message lines (the HUD objects,
// the reticle, the name labels, the names over team-mates, the target label
// and the material display), the HUD and camera-overlay operations, and the
// team notices. What the overlays know of the humans, the options and the
// rules comes through the game's IOrlDisplayQueries; the HUD objects are the
// user interface's IOrlHudObjects.
#include "display/OrlDisplayMgr.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "display/IOrlDisplayQueries.h"
#include "display/IOrlHudObjects.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvTextOutput.h"
#include "scene/rooms/HvSceneCamera.h"

// DrawMaterialDisplay reads this table by the hit's material number, so the order is fixed: 0 is
// "None", 9 is "Puddle" and 26 is "HeavyWood". An entry added, dropped or moved shifts the names
// after it.
const char* const OrlDisplayMgr::kMaterialNames[kMaterialCount] = {
    "None",       "Carpet",       "Concrete",    "Wood",         "Metal",    "Asphalt",
    "Sand",       "LowGrass",     "HighGrass",   "Puddle",       "Water",    "Drywall",
    "ThinMetal",  "ThickMetal",   "MetalGasTank", "SteamPipe",   "Electrical", "Snow",
    "SafetyGlass", "BulletResistantGlass", "Ice", "Mud",         "Glass",    "Foliage",
    "Gravel",     "BrokenGlass",  "HeavyWood"};

namespace {

const HvColor kLabelGreen{0.0f, 1.0f, 128.0f / 255.0f, 1.0f};
const HvColor kHudYellow{1.0f, 214.0f / 255.0f, 17.0f / 255.0f, 1.0f};
const HvColor kEnemyName{1.0f, 0.8392f, 0.0667f, 1.0f};
constexpr const char* kRefugee = "Refugee";

// Without a state manager the flag counts as clear, so the overlays still draw.
bool StateFlag(uint32_t mask)
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    return state && state->HasFlags(mask);
}

std::u16string Wide(const HvString& text)
{
    const char* c = text.CStr();
    std::u16string out;
    // The cast through unsigned char matters where char is signed: byte 0xE9 becomes U+00E9, while
    // a direct cast would extend the sign to 0xFFE9. A null text gives an empty string.
    for (; c && *c; ++c) out.push_back(char16_t(static_cast<unsigned char>(*c)));
    return out;
}

std::u16string Wide(const char* c)
{
    std::u16string out;
    for (; c && *c; ++c) out.push_back(char16_t(static_cast<unsigned char>(*c)));
    return out;
}

// The overlays' text scale: whole multiples of 640 x 480 (at least 1, so
// that a small window still shows the texts).
struct TextScale {
    float x = 1.0f, y = 1.0f, width = 640.0f, height = 480.0f;
};
TextScale ScaleOf(const HvD3D8RenderDevice& device)
{
    TextScale s;
    s.width = float(device.GetWidth());
    s.height = float(device.GetHeight());
    // The division is between integers and drops the remainder, and each axis is scaled on its
    // own. A back buffer of 1280 x 720 gives x = 2 and y = 1, so the text is then twice as wide
    // but no taller.
    s.x = float(std::max(1, device.GetWidth() / 640));
    s.y = float(std::max(1, device.GetHeight() / 480));
    return s;
}

// The HUD's text rows and columns are fractions of the back buffer: a row
// fraction times its height, a column fraction times its width.
void DrawAtRow(const TextScale& s, float row, float column, const HvColor& colour, const std::u16string& text)
{
    HvTextOutput::Draw(column * s.width, row * s.height, colour, text, s.x, s.y);
}

HvColor PlayerNameColour(IOrlDisplayQueries& queries)
{
    // White stands if the query leaves the bytes as they are. The bytes become fractions of 255,
    // so 51 gives 0.2.
    uint8_t rgb[3] = {255, 255, 255};
    queries.GetPlayerNameColour(rgb);
    return HvColor{float(rgb[0]) / 255.0f, float(rgb[1]) / 255.0f, float(rgb[2]) / 255.0f, 1.0f};
}

} // namespace

// In multiplayer the server's limit can lower the player's own choice but not raise it: option 2
// under limit 1 gives 1, option 0 under limit 2 stays 0. Outside multiplayer the option stands
// alone, and without queries the level is 0, which turns the name features off.
int32_t OrlDisplayMgr::NameLevel()
{
    IOrlDisplayQueries* queries = IOrlDisplayQueries::Installed();
    if (!queries) return 0;
    int32_t level = queries->GetOptionsNameLevel();
    if (queries->IsMultiplayer()) level = std::min(level, queries->GetServerNameLevelLimit());
    return level;
}

// Draws in a fixed order, later steps over earlier ones: messages, panels, reticle, names, target
// label, material display. The no-HUD state flag stops everything, while a cleared hudEnabled_
// leaves the reticle, the name labels and the material display running.
void OrlDisplayMgr::DrawOverlays()
{
    IOrlHudObjects* hud = IOrlHudObjects::Existing();
    IOrlDisplayQueries* queries = IOrlDisplayQueries::Installed();
    if (hudEnabled_ && !StateFlag(kStateFlagNoHud)) {
        // In multiplayer the clock takes the place of the message log and the timed message. This
        // branch is also taken when there is no HUD object, and then none of the three is drawn.
        if (queries && queries->IsMultiplayer() && clockShown_) {
            if (hud) hud->DrawClock();
        } else if (hud) {
            hud->DrawMessageLog();
            DrawTimedMessage();
        } else {
            DrawMessageLines();
            DrawTimedMessage();
        }
    }
    // The flag is tested again because the block above is also skipped when only hudEnabled_ is
    // off, and that case must go on to the steps below. On this return iffState_ and
    // playerNameShown_ keep their values from the last frame that got past it.
    if (StateFlag(kStateFlagNoHud)) return;
    if (hudEnabled_ && hud) {
        hud->DrawTeamPanel();
        hud->DrawInventoryPanel();
        hud->DrawMiniMap();
    }
    // The reticle's IFF state comes from this frame's target, so it is asked
    // before the reticle is drawn and shared with the target label.
    const int32_t level = NameLevel();
    IOrlDisplayQueries::Target target;
    // The tests run left to right, so the target is queried only when a name level or the
    // overlay's state 3 calls for it. The contents of target count only while hasTarget is true;
    // the calls below pass null otherwise.
    const bool hasTarget = queries && (level >= 1 || IsCameraOverlayInState3()) && queries->GetReticleTarget(target);
    iffState_ = IffStateOf(level, hasTarget ? &target : nullptr);
    const bool reticle = Switches().reticle;
    // The HUD item goes before the camera overlay, so the two are not drawn in the same frame. The
    // overlay also needs the queries' reticle condition and a mini-map that starts at about 0.011
    // or further right. With the reticle switch off neither is drawn.
    if (hud && hud->IsItemShown() && reticle) {
        hud->DrawItem();
    } else if (hud && queries && queries->ReticleCondition() && reticle &&
               hud->GetMiniMapScreenX() - 0.01f >= 0.001f) {
        if (hud->HasCameraOverlay()) hud->DrawCameraOverlay();
    }
    if (Switches().names) DrawNameLabels();
    // Cleared before the target label, which sets it again when the target is on the local team.
    // It therefore tells of this frame's label only.
    playerNameShown_ = false;
    // The names switch already labels humans of either team, so team-mate names are left out while
    // it is on.
    if (hudEnabled_ && level == 2 && !Switches().names) DrawTeamMateNames();
    if (hudEnabled_ && (level >= 1 || IsCameraOverlayInState3())) DrawTargetLabel(hasTarget ? &target : nullptr);
    if (Switches().materials) DrawMaterialDisplay();
}

// Labels humans near the camera and in front of it, whatever their team. Living ones show their
// name with the file name in brackets, if there is one; the dead and hidden ones need the
// corpseLabels switch.
void OrlDisplayMgr::DrawNameLabels()
{
    IOrlDisplayQueries* queries = IOrlDisplayQueries::Installed();
    HvSceneCamera* camera = GetWorldCamera();
    if (!queries || !camera) return;
    HvArray<IOrlDisplayQueries::Human> humans;
    queries->CollectHumans(humans);
    const HvVector3 eye = camera->worldPosition;
    for (const IOrlDisplayQueries::Human& h : humans) {
        const HvVector3 d(h.position.x - eye.x, h.position.y - eye.y, h.position.z - eye.z);
        // The range is compared with the squared distance, which spares a square root: a
        // namesRange of 2500 reaches 50 units. The second test drops humans behind the camera,
        // which ProjectPoint would otherwise be asked to place on the screen. Written as
        // negations, both tests also drop a position that is not a number.
        if (!(Dot(d, d) < Switches().namesRange) || !(Dot(d, camera->forward) > 0.0f)) continue;
        // The label floats 2 units above the human's position, but only 0.5 above a corpse, which
        // lies on the ground.
        float lift = 2.0f;
        std::u16string text = Wide(h.name);
        if (h.dead || h.hidden) {
            if (!Switches().corpseLabels) continue;
            lift = 0.5f;
            text += u"'s corpse";
        } else if (h.fileName.CStr() && *h.fileName.CStr()) {
            text += u"(" + Wide(h.fileName) + u")";
        }
        const float point[3] = {h.position.x, h.position.y, h.position.z + lift};
        float out[4];
        camera->ProjectPoint(point, out);
        HvTextOutput::Draw(out[0], out[1], kLabelGreen, text);
    }
}

// Draws the player names of living, visible team-mates above their heads, with no limit on
// distance. Unlike DrawNameLabels it centres the text and uses the colour from the queries.
void OrlDisplayMgr::DrawTeamMateNames()
{
    IOrlDisplayQueries* queries = IOrlDisplayQueries::Installed();
    HvSceneCamera* camera = GetWorldCamera();
    HvD3D8RenderDevice* device = GetDevice();
    if (!queries || !camera || !device || !queries->HasLocalPlayerController()) return;
    const int32_t team = queries->GetLocalTeamIndex();
    const HvColor colour = PlayerNameColour(*queries);
    HvArray<IOrlDisplayQueries::Human> humans;
    queries->CollectHumans(humans);
    const HvVector3 eye = camera->worldPosition;
    for (const IOrlDisplayQueries::Human& h : humans) {
        if (h.dead || h.hidden || h.team != team) continue;
        // Refugees get no name here, even on the same team. DrawTargetLabel makes up for it by
        // labelling a refugee at name level 2 when the reticle is on one.
        if (h.characterType == HvString(kRefugee)) continue;
        const HvVector3 d(h.headPoint.x - eye.x, h.headPoint.y - eye.y, h.headPoint.z - eye.z);
        if (!(Dot(d, camera->forward) > 0.0f)) continue;
        const float point[3] = {h.headPoint.x, h.headPoint.y, h.headPoint.z + 0.15f};
        float out[4];
        camera->ProjectPoint(point, out);
        // Half the text's width is taken off so that the name is centred over the head.
        const float x = out[0] - HvTextOutput::Width(h.playerName) / 2.0f;
        // The text is drawn downwards from y, so its own height and 1/96 of the screen height are
        // taken off to keep it clear of the head. On a screen 480 pixels high that gap is 5
        // pixels.
        const float y = out[1] - (float(device->GetHeight()) / 96.0f + HvTextOutput::Height());
        HvTextOutput::Draw(x, y, colour, h.playerName);
    }
}

uint8_t OrlDisplayMgr::IffStateOf(int32_t nameLevel, const IOrlDisplayQueries::Target* target)
{
    // The name level is tested here as well because the overlay's state 3 can supply a target at
    // level 0, and such a target must leave the state at 0.
    return nameLevel >= 1 && target && target->localTeam && target->human && !target->dead ? 1 : 0;
}

// Draws up to two texts for the reticle's target: its name below the centre and its distance to
// the right of it. The name needs a target on the local team or the range switch; the distance
// needs the range switch or the overlay's state 3.
void OrlDisplayMgr::DrawTargetLabel(const IOrlDisplayQueries::Target* seen)
{
    IOrlDisplayQueries* queries = IOrlDisplayQueries::Installed();
    HvD3D8RenderDevice* device = GetDevice();
    if (!queries || !device || !seen) return;
    const IOrlDisplayQueries::Target& target = *seen;
    const bool range = Switches().range;
    if (!target.localTeam && !range && !IsCameraOverlayInState3()) return;
    const TextScale s = ScaleOf(*device);
    if (target.localTeam || range) {
        // At name level 2 a living target is labelled only when it is a
        // refugee; a dead one always.
        const bool labelled = NameLevel() != 2 || target.dead ||
                              (target.human && target.characterType == HvString(kRefugee));
        if (target.human && labelled) {
            std::u16string text;
            HvColor colour = kEnemyName;
            if (target.localTeam) {
                // A target on the local team shows its player name in the queried colour. Any
                // other target gets here only with the range switch on, and shows its plain name
                // in the fixed colour.
                text = target.playerName;
                colour = PlayerNameColour(*queries);
                playerNameShown_ = true;
            } else {
                text = Wide(target.name);
            }
            if (!text.empty()) {
                // The position is worked out as a fraction and turned back into pixels in the draw
                // call. A text 200 pixels wide on a 1280 wide screen starts at 0.5 - 100 / 1280 =
                // 0.421875, which is pixel 540, so its middle falls on 640.
                const float x = 0.5f - (HvTextOutput::Width(text, s.x) / 2.0f) / s.width;
                const float y = 0.65f - (HvTextOutput::Height(s.y) / 2.0f) / s.height;
                HvTextOutput::Draw(x * s.width, y * s.height, colour, text, s.x, s.y);
            }
        }
    }
    if (range || IsCameraOverlayInState3()) {
        char buffer[32];
        // Gives one decimal, so 87.36 shows as "87.4 M". snprintf cuts a longer text to fit the
        // buffer.
        std::snprintf(buffer, sizeof buffer, "%3.1f M", double(target.distance));
        const float y = 0.5f - (HvTextOutput::Height(s.y) / 2.0f) / s.height;
        HvTextOutput::Draw(0.56f * s.width, y * s.height, kHudYellow, Wide(buffer), s.x, s.y);
    }
}

// Lists what the line of sight hits, in rows 1/32 of the screen height apart (15 pixels at 480):
// texture name, material, the three flag rows, distance. Nothing is drawn without a hit.
void OrlDisplayMgr::DrawMaterialDisplay()
{
    IOrlDisplayQueries* queries = IOrlDisplayQueries::Installed();
    HvD3D8RenderDevice* device = GetDevice();
    if (!queries || !device) return;
    IOrlDisplayQueries::SightHit hit;
    if (!queries->GetSightHit(hit)) return;
    const TextScale s = ScaleOf(*device);
    constexpr float kColumn = 0.5625f;
    // "SOLID" uses the middle flag row, which is free because no flag is set. Otherwise each bit
    // has its own row, so flags 5 shows GUNSHOT and LOS with a gap between them.
    if (hit.flags == 0) {
        DrawAtRow(s, 0.5f, kColumn, kHudYellow, u"SOLID");
    } else {
        if (hit.flags & 1) DrawAtRow(s, 0.46875f, kColumn, kHudYellow, u"GUNSHOT");
        if (hit.flags & 2) DrawAtRow(s, 0.5f, kColumn, kHudYellow, u"GRENADE");
        if (hit.flags & 4) DrawAtRow(s, 0.53125f, kColumn, kHudYellow, u"LOS");
    }
    // Types outside the table are not expected; they show no name.
    if (hit.material < uint32_t(kMaterialCount))
        DrawAtRow(s, 0.4375f, kColumn, kHudYellow, Wide(kMaterialNames[hit.material]));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%3.1f", double(hit.distance));
    DrawAtRow(s, 0.5625f, kColumn, kHudYellow, Wide(buffer));
    if (hit.textureName.CStr() && *hit.textureName.CStr())
        DrawAtRow(s, 0.40625f, kColumn, kHudYellow, Wide(hit.textureName));
}

// ---- the HUD and the camera overlay ----

void OrlDisplayMgr::CreateCameraOverlay()
{
    if (IOrlHudObjects* hud = IOrlHudObjects::Existing()) hud->CreateCameraOverlay();
}

// Dropped without a HUD or while it has no camera overlay, so callers need not check first.
void OrlDisplayMgr::CameraOverlayCommand(uint32_t a, uint32_t b)
{
    IOrlHudObjects* hud = IOrlHudObjects::Existing();
    if (hud && hud->HasCameraOverlay()) hud->CameraOverlayCommand(a, b);
}

void OrlDisplayMgr::SetReticle(uint8_t flag, float value)
{
    // The command takes two 32-bit words, so the float travels as its bit pattern and not as a
    // rounded number: 1.0f is sent as 0x3F800000. The value goes first and the flag second, the
    // reverse of this method's own order.
    CameraOverlayCommand(std::bit_cast<uint32_t>(value), flag);
}

void OrlDisplayMgr::InvalidateCameraOverlay()
{
    IOrlHudObjects* hud = IOrlHudObjects::Existing();
    if (hud && hud->HasCameraOverlay()) hud->InvalidateCameraOverlay();
}

void OrlDisplayMgr::SetInventorySlotState(int32_t slot, int32_t state)
{
    if (IOrlHudObjects* hud = IOrlHudObjects::Existing()) hud->SetInventorySlotState(slot, state);
}

void OrlDisplayMgr::SetHudItemShown(bool shown, uint32_t id)
{
    IOrlHudObjects* hud = IOrlHudObjects::Existing();
    // The request counts only for the item the HUD holds now; one with another id changes nothing.
    if (hud && hud->GetItemId() == id) hud->SetItemShown(shown);
}

void OrlDisplayMgr::HudItemCommand(uint32_t a, uint32_t b)
{
    if (IOrlHudObjects* hud = IOrlHudObjects::Existing()) hud->ItemCommand(a, b);
}

// False also means that there is no HUD or no overlay, so a false answer does not prove that an
// overlay is busy.
bool OrlDisplayMgr::IsCameraOverlayIdle() const
{
    IOrlHudObjects* hud = IOrlHudObjects::Existing();
    return hud && hud->HasCameraOverlay() && hud->GetCameraOverlayState() == 0;
}

bool OrlDisplayMgr::IsCameraOverlayInState3() const
{
    IOrlHudObjects* hud = IOrlHudObjects::Existing();
    return hud && hud->HasCameraOverlay() && hud->GetCameraOverlayState() == 3;
}

// On false x and y are left untouched, so the caller must test the result. The fractions are not
// clamped: on a 640 wide screen pixel 320 gives 0.5 and pixel 704 gives 1.1. The size test also
// keeps the division away from zero.
bool OrlDisplayMgr::ProjectToScreenFraction(const float point[3], float& x, float& y) const
{
    HvCamera* camera = GetMainCamera();
    HvD3D8RenderDevice* device = GetDevice();
    if (!camera || !device || device->GetWidth() <= 0 || device->GetHeight() <= 0) return false;
    float out[4];
    camera->ProjectPoint(point, out);
    x = out[0] / float(device->GetWidth());
    y = out[1] / float(device->GetHeight());
    return true;
}

void OrlDisplayMgr::RestoreHudAfterReset()
{
    if (StateFlag(kStateFlagNoHud)) return;
    IOrlHudObjects* hud = IOrlHudObjects::Existing();
    if (!hud) return;
    // The device resources are restored first, and only then is the overlay told to renew itself.
    hud->RestoreDeviceResources();
    if (hud->HasCameraOverlay()) hud->InvalidateCameraOverlay();
}

uint32_t OrlDisplayMgr::GetCameraOwnerValue() const
{
    return cameraOwner_ ? cameraOwner_->GetCameraOwnerValue() : 0;
}

void OrlDisplayMgr::SetCameraView(IOrlCameraOwner* owner, const HvVector3& position, const HvQuaternion& rotation)
{
    // A null owner is accepted, and GetCameraOwnerValue then answers 0.
    cameraOwner_ = owner;
    SetCameraView(position, rotation);
}

// ---- the team notices ----

void OrlDisplayMgr::PostTeamNotice(uint16_t notice, int32_t index)
{
    IOrlDisplayQueries* queries = IOrlDisplayQueries::Installed();
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!queries || !router || !queries->LocalPlayerQualifies()) return;
    // There is room for three records, and each valid one is posted as a message of its own.
    // Invalid ones are skipped before anything is created.
    IOrlDisplayQueries::FireTeamRecord records[3];
    queries->GetLocalFireTeamRecords(records);
    for (const IOrlDisplayQueries::FireTeamRecord& r : records) {
        if (!r.valid) continue;
        HvGameMessage* m = HvGameMessage::Create(notice);
        // Parameters are told apart by their position: the record's indices come first, in their
        // order, and the notice's index last.
        for (uint32_t i : r.indices) m->AddParam(HvULong::Create(i));
        m->AddParam(HvInt::Create(index));
        // The players are picked by a mask made from the record's first index, and the server is
        // then added to them.
        m->SetRecipients(queries->GetPlayerMask(r.indices[0], 1));
        m->AddServerRecipient();
        // The post also gives up this code's hold on the message, so m must not be used
        // afterwards.
        router->PostAndRelease(m);
    }
}

void OrlDisplayMgr::PostTargetNotice()
{
    IOrlDisplayQueries* queries = IOrlDisplayQueries::Installed();
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!queries || !router || !queries->LocalPlayerQualifies()) return;
    // The view target is looked up once, before the loop, so the messages of all records name the
    // same target.
    const int32_t target = queries->GetViewTargetId(kTargetNoticeRange);
    IOrlDisplayQueries::FireTeamRecord records[3];
    queries->GetLocalFireTeamRecords(records);
    for (const IOrlDisplayQueries::FireTeamRecord& r : records) {
        if (!r.valid) continue;
        HvGameMessage* m = HvGameMessage::Create(kMsgTargetNotice);
        for (uint32_t i : r.indices) m->AddParam(HvULong::Create(i));
        m->AddParam(HvInt::Create(target));
        m->AddParam(HvInt::Create(3));
        // Recipients are chosen by relation here, not by a player mask, and the server is not
        // added as it is in PostTeamNotice.
        m->SetRecipientsRelation2(1);
        router->PostAndRelease(m);
    }
}
