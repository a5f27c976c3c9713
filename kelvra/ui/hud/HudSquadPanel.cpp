/*
 * Gathers the squad's state once per Draw and turns it into texture rectangles and colours of one
 * nine-quad mesh, with the name and status text drawn over it. The first Draw, or an earlier order
 * for the local unit, runs Init, which builds the mesh and registers the message handlers. From
 * then on messages switch the order icons, mark the name stale or toggle the panel, while figures
 * and tints follow the inputs read in Draw.
 */
#include "ui/hud/HudSquadPanel.h"

#include <cmath>

#include "display/IOrlHudObjects.h"
#include "foundation/HvString.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "framework/IOrlSimulationMgr.h"
#include "sim/OrlObjectMgr.h"
#include "sim/SimMiniMap.h"
#include "ui/game/OrlRootContainer.h"
#include "ui/OrlUIMgr.h"
#include "sim/OrlSimController.h"
#include "sim/human/ISimHuman.h"
#include "ui/HvFontMgr.h"
#include "ui/fonts/HvFont.h"
#include "ui/hud/HudQuads.h"
#include "ui/hud/HudWeaponPanel.h"

namespace {

// "HUD.hvb" pixels of the nine quads' first images, and their places
// (virtual units, anchored left and bottom).
constexpr float kSquadTex[9][4] = {{0, 208, 208, 256}, {0, 88, 25, 113}, {0, 88, 25, 113}, {0, 0, 0, 0}, {0, 0, 0, 0},
                                   {0, 0, 0, 0},       {29, 20, 59, 42}, {59, 20, 89, 42}, {119, 20, 149, 42}};
// Quad 0 is the background, 3 to 5 are the figures and 6 to 8 the order icons. The figures' rows
// in kSquadTex are zero because Init and UpdateMembers choose their images per member. Member 0
// uses quad 5, the rightmost figure, and the next two stand to his left.
constexpr float kSquadPlaces[9][4] = {{-0.5f, 418.5f, 206.5f, 466.5f}, {106.5f, 438.5f, 130.5f, 461.5f},
                                      {136.5f, 438.5f, 160.5f, 461.5f}, {110.5f, 439.5f, 126.5f, 460.5f},
                                      {140.5f, 439.5f, 156.5f, 460.5f}, {172.5f, 422.5f, 198.5f, 461.5f},
                                      {2.5f, 438.5f, 32.5f, 460.5f},    {36.5f, 438.5f, 66.5f, 460.5f},
                                      {69.5f, 438.5f, 99.5f, 460.5f}};
// Image 0 is for motionState 0, image 1 for any other posture. The followed soldier has his own
// pair, the other members share kMemberFigure.
constexpr float kSoldierFigure[2][4] = {{60, 136, 86, 175}, {88, 136, 114, 175}};
constexpr float kMemberFigure[2][4] = {{27, 90, 43, 111}, {45, 88, 61, 113}};
// Order icons on and off.
constexpr float kOrderOn[3][4] = {{0, 20, 29, 42}, {59, 20, 89, 42}, {119, 20, 149, 42}};
// Rows go with quads 6, 7 and 8. By kSquadTex the formation icon starts with its off image, the
// other two with their on images, until an order message arrives.
constexpr float kOrderOff[3][4] = {{29, 20, 59, 42}, {89, 20, 119, 42}, {149, 20, 179, 42}};
// The figure quad of members 0, 1 and 2.
constexpr uint32_t kFigureQuad[3] = {5, 4, 3};

// Each quad owns four consecutive vertices, so quad 6 starts at vertex 24.
void SquadTex(HvDynamicMeshNode& mesh, uint32_t quad, const float t[4])
{
    HudSetQuadTexRect(mesh, 4 * quad, HudTexPixels(t[0], t[1], t[2], t[3]), false, false, false, false);
}

} // namespace

namespace {

// Both flags can be set at once; UpdateMembers tests destroyed first, so a disabled soldier shows
// red even if he is wounded too.
HudSquadMember MemberOf(ISimHuman& soldier)
{
    HudSquadMember m;
    m.destroyed = soldier.IsDisabled();
    m.wounded = soldier.IsHeadWounded() || soldier.IsTorsoWounded() || soldier.IsLeftArmWounded() ||
                soldier.IsRightArmWounded() || soldier.IsLeftLegWounded() || soldier.IsRightLegWounded();
    m.motionState = soldier.GetStance();
    return m;
}

// The game's SoldierLookup; it needs no context. A negative id gives null, which GatherSquad
// records as a destroyed member.
ISimHuman* SoldierById(int32_t id, void*)
{
    OrlObjectMgr* objects = OrlObjectMgr::Existing();
    return objects && id >= 0 ? objects->GetSimHuman(id) : nullptr;
}

} // namespace

HudSquadInputs HudSquadPanel::GameInputs()
{
    HudSquadInputs in;
    GameInputs(in);
    return in;
}

void HudSquadPanel::GameInputs(HudSquadInputs& in)
{
    // What GatherSquad leaves alone, back at its defaults.
    in.multiplayer = false;
    in.commandModeVisible = false;
    // Stays 1 when there is no soldier or he is not an OrlSimController, since GatherSquad sets it
    // only after that cast succeeds.
    in.controlKind = 1;
    in.status.clear();
    in.nightVision = HudNightVision();
    // Must be set before GatherSquad runs, which looks for a team colour only when in.multiplayer
    // is true.
    if (HvGameRulesMgr* rules = HvGameRulesMgr::Existing()) in.multiplayer = rules->IsMultiplayer();
    if (OrlUIMgr* ui = OrlUIMgr::Existing())
        if (const HvContainer* root = ui->GetRootContainer()) {
            const HvComponent* screen = root->FindComponent("COMMAND_MODE");
            in.commandModeVisible = screen && screen->IsVisible();
        }
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    if (const SimMiniMap* map = sim ? sim->GetMiniMap() : nullptr)
        if (const char16_t* text = map->caption.GetBuffer()) in.status = text;
    const OrlStateMgr* state = OrlStateMgr::Existing();
    GatherSquad(in, HudFollowedSoldier(), OrlRulesMgr::Existing(), state ? state->GetGameInfo() : nullptr, &SoldierById,
                nullptr);
}

// Takes all its sources as arguments, and the rules, settings, soldier and lookup may each be
// null. It reads in.multiplayer but does not set it, so the caller has to fill that first.
void HudSquadPanel::GatherSquad(HudSquadInputs& in, ISimHuman* soldier, const OrlRulesMgr* rules,
                                const OrlGameInfo* settings, SoldierLookup soldierOf, void* context)
{
    in.hasLocalUnit = false;
    in.hasSoldier = false;
    in.members.clear();
    in.name.clear();
    in.teamColourCode = 0;
    int32_t k[3] = {0, 0, 0};
    // When this fails localUnit keeps its old numbers, so readers must check hasLocalUnit first,
    // as SetOrder does.
    if (rules && rules->GetLocalUnit(k[0], k[1], k[2])) {
        in.hasLocalUnit = true;
        for (int i = 0; i < 3; ++i) in.localUnit[i] = uint32_t(k[i]);
    }
    if (!soldier) return;
    in.hasSoldier = true;
    // The cast through uint8_t keeps bytes above 127 from being sign-extended where char is
    // signed: 0xE9 becomes U+00E9, not U+FFE9.
    if (const HvString* name = soldier->GetName())
        for (const char* c = name->CStr(); *c; ++c) in.name.push_back(char16_t(uint8_t(*c)));
    const int32_t id = soldier->GetObjectId();
    if (const OrlSimController* self = dynamic_cast<const OrlSimController*>(soldier))
        in.controlKind = self->IsAIControlled() ? 1 : 0;
    // The fire team from the soldier on, cyclically through the rules' list.
    const int32_t company = soldier->GetCompanyIndex(), platoon = soldier->GetPlatoon(), team = soldier->GetFireTeam();
    const int32_t n = rules ? rules->GetTeamMemberCount(company, platoon, team) : 0;
    const int32_t m = soldier->GetTeamMember();
    if (n > 0 && m >= 0 && m < n) {
        for (int32_t i = 0; i < n; ++i) {
            // Starts at the soldier's own place m and wraps round: with n = 4 and m = 2 the places
            // read are 2, 3, 0, 1, so he comes first.
            const int32_t member = rules->GetTeamMember(company, platoon, team, (i + m) % n);
            ISimHuman* h = member == id ? soldier : (soldierOf ? soldierOf(member, context) : nullptr);
            // A member whose soldier has gone keeps his place, drawn as lost.
            HudSquadMember entry;
            if (h) entry = MemberOf(*h);
            else entry.destroyed = true;
            in.members.push_back(entry);
        }
    } else {
        // No fire team the rules know him in (no organisation yet): alone.
        in.members.push_back(MemberOf(*soldier));
    }
    int32_t mpTeam = 0;
    // Code 5 also covers team 0 and missing settings. It differs from 0, which stays when the
    // rules know no team for him: UpdateMembers paints the background in the panel colour for 5
    // and leaves it alone for 0.
    if (in.multiplayer && rules && rules->GetObjectTeam(id, mpTeam)) {
        // The settings' colour of that team (1 red, 2 blue, 3 green, 4
        // gold, 5 none); a team past the table tints nothing.
        in.teamColourCode = settings && mpTeam > 0 && mpTeam < int32_t(OrlGameInfo::kPlatoons)
                                ? int32_t(settings->platoonCompanies[size_t(mpTeam)])
                                : 5;
    }
}

HudSquadPanel::HudSquadPanel() = default;

HudSquadPanel::~HudSquadPanel() { UnregisterHandlers(); }

// Does nothing once registered. Without a message manager registered_ stays 0, so a later call can
// try again. The handlers hold this pointer, which is why the destructor unregisters them and the
// panel cannot be copied.
void HudSquadPanel::RegisterHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router || registered_) return;
    for (uint16_t id : {kMsgFollow, kMsgToggle, kMsgEngagement, kMsgMovement, kMsgFormation})
        router->RegisterProcessor(id, new HvGameMessageHandler<HudSquadPanel>(this, &HudSquadPanel::HandleGameMessage),
                                  0, true);
    registered_ = 1;
}

void HudSquadPanel::UnregisterHandlers()
{
    if (!registered_) return;
    // Cleared even if the message manager is already gone, so a second call, such as the
    // destructor's, does nothing.
    registered_ = 0;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        for (uint16_t id : {kMsgFollow, kMsgToggle, kMsgEngagement, kMsgMovement, kMsgFormation})
            router->UnregisterProcessor(id, this);
}

// Expects four parameters: three numbers naming the unit, then the order's state, nonzero for on.
// A message lacking any of them, or for another unit, changes nothing.
void HudSquadPanel::SetOrder(HvGameMessage* m, uint32_t quad, const float on[4], const float off[4])
{
    if (m->GetParamCount() < 4) return;
    for (uint32_t k = 0; k < 4; ++k)
        if (!m->GetParam(k)) return;
    // Reads the inputs afresh, because inputs_ is filled only by Draw and an order may come before
    // the first one.
    const HudSquadInputs in = reader_ ? reader_() : GameInputs();
    // Orders of the local unit only.
    if (!in.hasLocalUnit) return;
    for (uint32_t k = 0; k < 3; ++k)
        if (m->GetParam(k)->AsULong() != in.localUnit[k]) return;
    // Has to come before the icon is set: Init gives all quads their starting images and would
    // wipe out the order.
    if (!initialised_) Init(in);
    SquadTex(mesh_, quad, m->GetParam(3)->AsInt() != 0 ? on : off);
}

void HudSquadPanel::HandleGameMessage(HvGameMessage* m)
{
    if (!m || m->GetParamCount() < 1 || !m->GetParam(0)) return;
    switch (m->GetId()) {
    case kMsgFollow:
        // The id is kept only for GetSoldierId; the soldier drawn comes from the inputs. What the
        // message changes on screen is the name, rebuilt at the next Draw that gets as far as the
        // text.
        soldierId_ = int32_t(m->GetParam(0)->AsLong());
        nameStale_ = true;
        break;
    case kMsgToggle:
        // A false parameter is ignored, not taken as a request to hide: each accepted message
        // flips the current state.
        if (m->GetParam(0)->AsBool() && !IOrlHudObjects::IsPeerSwitch(*m)) shown_ = shown_ ? 0 : 1;
        break;
    case kMsgFormation: SetOrder(m, 6, kOrderOn[0], kOrderOff[0]); break;
    case kMsgMovement: SetOrder(m, 7, kOrderOn[1], kOrderOff[1]); break;
    case kMsgEngagement: SetOrder(m, 8, kOrderOn[2], kOrderOff[2]); break;
    default: break;
    }
}

// "Pvt Miller" becomes " MILLER" in single player and "PVT MILLER" for a player's soldier in
// multiplayer. A name without a blank is kept whole. Only a to z are raised; accented letters stay
// as they are.
std::u16string HudSquadPanel::ShownName(const std::u16string& name, bool multiplayer, int32_t controlKind)
{
    std::u16string out = name;
    if (!(multiplayer && controlKind != 1)) {
        const size_t blank = out.find(u' ');
        if (blank != std::u16string::npos) out = out.substr(blank);
    }
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return out;
}

void HudSquadPanel::Init(const HudSquadInputs& in)
{
    shown_ = 1;
    // Set before Layout, which returns at once while this is 0 and would leave the quads unplaced.
    initialised_ = 1;
    const HvString texture(kTexture);
    HudBuildQuads(mesh_, kQuads, &texture);
    for (uint32_t q = 0; q < kQuads; ++q) SquadTex(mesh_, q, kSquadTex[q]);
    // Gives the figures present now their standing image; UpdateMembers corrects the posture if
    // there is a soldier.
    for (size_t i = 0; i < in.members.size() && i < 3; ++i)
        SquadTex(mesh_, kFigureQuad[i], i == 0 ? kSoldierFigure[0] : kMemberFigure[0]);
    Layout();
    UpdateColor(in);
    RegisterHandlers();
}

// Turns the 640 by 480 units into fractions of the screen, so 438.5 down becomes about 0.914, and
// lets HudRectLeftBottom anchor them. Before Init there are no quads to place, and the call does
// nothing.
void HudSquadPanel::Layout()
{
    if (!initialised_) return;
    for (uint32_t q = 0; q < kQuads; ++q) {
        const float* p = kSquadPlaces[q];
        HudRect r;
        HudSetQuadRect(mesh_, 4 * q, HudRectLeftBottom(r, HudRect{p[0] / 640, p[1] / 480, p[2] / 640, p[3] / 480}));
    }
}

void HudSquadPanel::UpdateColor(const HudSquadInputs& in)
{
    nightVision_ = in.nightVision ? 1 : 0;
    panelColour_ = in.nightVision ? HudWeaponPanel::kNightColour : HudWeaponPanel::kDayColour;
    // Paints all nine quads, figures and background included, so UpdateMembers must follow to
    // bring back the condition colours and the team tint.
    for (uint32_t q = 0; q < kQuads; ++q) HudSetQuadColor(mesh_, 4 * q, panelColour_);
    UpdateMembers(in);
}

// Runs every frame, so wounds, posture and team colour need no message to show. Without a soldier
// the quads keep what they had, which does not matter as Draw then stops before the mesh.
void HudSquadPanel::UpdateMembers(const HudSquadInputs& in)
{
    if (!in.hasSoldier) return;
    // Three figure quads: members past the third are not shown.
    for (size_t i = 0; i < in.members.size() && i < 3; ++i) {
        const HudSquadMember& m = in.members[i];
        const HvColor c = m.destroyed ? HvColor{1, 0, 0, 1} : m.wounded ? HvColor{1, 1, 0, 1} : panelColour_;
        const int image = m.motionState == 0 ? 0 : 1;
        HudSetQuadColor(mesh_, 4 * kFigureQuad[i], c);
        SquadTex(mesh_, kFigureQuad[i], i == 0 ? kSoldierFigure[image] : kMemberFigure[image]);
    }
    if (in.multiplayer && in.teamColourCode != 0) {
        static const HvColor tints[4] = {{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}};
        // Codes 1 to 4 index the table from 0, so 2 picks blue; other nonzero codes fall back to
        // the panel colour.
        const int32_t code = in.teamColourCode;
        HudSetQuadColor(mesh_, 0, code >= 1 && code <= 4 ? tints[code - 1] : panelColour_);
    }
}

void HudSquadPanel::Draw(HvCamera* camera)
{
    drawn_ = false;
    // A set reader returns a new object each frame, while the game's own path refills inputs_ in
    // place and so reuses its strings and list.
    if (reader_) inputs_ = reader_();
    else GameInputs(inputs_);
    const HudSquadInputs& in = inputs_;
    if (!initialised_) Init(in);
    UpdateMembers(in);
    // Repaints only when night vision has switched; UpdateColor calls UpdateMembers again, so the
    // condition colours survive the repaint.
    if (in.nightVision != (nightVision_ != 0)) UpdateColor(in);
    // Comes after the updates, so the quads are current when the panel reappears. drawn_ stays
    // false on this path.
    if (!shown_ || in.commandModeVisible || !in.hasSoldier) return;
    // The name is cached until a follow message marks it stale. While it is empty it is tried
    // again each frame, which covers a soldier whose name arrives late.
    if (name_.empty() || nameStale_) {
        name_ = ShownName(in.name, in.multiplayer, in.controlKind);
        nameStale_ = false;
    }
    HudDrawMesh(mesh_, camera);
    drawn_ = true;
    status_ = in.status;

    HvFontMgr* fonts = HvFontMgr::Existing();
    // Without a font the quads are still drawn and WasDrawn reports true; only the text is left
    // out.
    if (!fonts || !fonts->GetFont(0)) return;
    const HudScreen screen = HudScreen::Current();
    const float W = float(screen.width), H = float(screen.height);
    // A copy, so that the scales set here do not change the font manager's own object.
    HvFont font = *fonts->GetFont(0);
    font.xScale = float(HudScaleX(screen));
    font.yScale = float(HudScaleY(screen));
    // Half the text height, cut to whole pixels: a height of 15 gives 7 pixels, then divided by H
    // for a screen fraction.
    const float half = std::floor(float(font.GetHeight()) * 0.5f) / H;
    // Right-aligned to 166 units: with a scale of 2 and a text 100 pixels wide it starts at pixel
    // 232 and ends at 332. The row is 428 units down; the status line below is left-aligned at 10
    // units, on row 474.
    if (!name_.empty())
        fonts->DrawText(name_.c_str(), (166.0f * font.xScale - float(font.GetTextWidth(name_))) / W,
                        HudAnchorBottom(0.8916667f, screen) - half, panelColour_, &font);
    if (!status_.empty())
        fonts->DrawText(status_.c_str(), HudAnchorLeft(0.015625f, screen), HudAnchorBottom(0.9875f, screen) - half,
                        panelColour_, &font);
    fonts->FlushText();
}
