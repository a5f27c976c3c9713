/*
 * Clicks and order keys become posted order messages here, and the panel's flags do not move at
 * that moment. They follow in OnOrder, when an order for the local player's own fire team comes in
 * through the message router, so the flags show orders that were delivered rather than buttons
 * that were pressed. The first show after a reset takes the flags from the fire team's rules
 * instead; later shows trust what OnOrder has kept. Initialize must run before orders or keys can
 * arrive by way of the router.
 */
#include "screens/UICommandMode.h"

#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "screens/HvScreen.h"
#include "screens/InGamePanel.h"
#include "screens/OrlScreenServices.h"
#include "screens/ScreenText.h"

namespace {
constexpr uint16_t kSubscribed[] = {UICommandMode::kMsgCombat,        UICommandMode::kMsgMovement,
                                    UICommandMode::kMsgFormation,     UICommandMode::kMsgFormationKey,
                                    UICommandMode::kMsgMovementKey,   UICommandMode::kMsgCombatKey,
                                    UICommandMode::kMsgReset};

// A null message or an absent parameter reads as false, so a key message without its parameter
// counts as a release and toggles nothing.
bool BoolParam(const HvGameMessage* m, int32_t i)
{
    const HvObject* p = m ? m->GetParam(i) : nullptr;
    return p && p->AsBool();
}
} // namespace

UICommandMode::~UICommandMode()
{
    // The router is looked up again rather than kept, since it may no longer exist when the panel
    // is destroyed. The handlers hold a bare pointer to this object, so they have to be removed
    // before it goes.
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (router && registered_)
        for (uint16_t id : kSubscribed) router->UnregisterProcessor(id, static_cast<const void*>(this));
}

int32_t UICommandMode::Initialize()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return 0;
    using H = HvGameMessageHandler<UICommandMode>;
    for (uint16_t id : kSubscribed) {
        // The three standing orders go to OnOrder; the keys and the reset share HandleGameMessage
        // with the panel's own clicks.
        const bool order = id == kMsgCombat || id == kMsgMovement || id == kMsgFormation;
        router->RegisterProcessor(id, new H(this, order ? &UICommandMode::OnOrder : &UICommandMode::HandleGameMessage),
                                  0, true);
    }
    registered_ = true;
    return 0;
}

// The two buttons of a pair are opposites: with the flag true the first is highlighted and the
// second plain, with false the reverse. A layout that lacks one of the images just skips it.
void UICommandMode::SetPair(const char* onShown, const char* onHidden, const char* offShown, const char* offHidden,
                            bool flag)
{
    for (const char* n : {onShown, offShown})
        if (HvComponent* c = FindComponent(n)) c->SetVisible(flag);
    for (const char* n : {onHidden, offHidden})
        if (HvComponent* c = FindComponent(n)) c->SetVisible(!flag);
}

void UICommandMode::SetImages()
{
    SetPair("FO_IMAGE_H", "FO_IMAGE", "FC_IMAGE", "FC_IMAGE_H", formationSpread);
    SetPair("MH_IMAGE_H", "MH_IMAGE", "MA_IMAGE", "MA_IMAGE_H", movementHold);
    SetPair("RR_IMAGE_H", "RR_IMAGE", "RA_IMAGE", "RA_IMAGE_H", combatRecon);
}

void UICommandMode::SetVisible(bool visible)
{
    OrlScreenServices& s = OrlScreenServices::Get();
    if (s.IsPlayerOut()) return;
    int32_t company = 0, platoon = 0, team = 0;
    bool dead = false;
    // Only a soldier known to be dead blocks the show. When no local soldier is found the panel
    // still opens, and SendOrder is what then refuses to send.
    if (visible && s.GetLocalSoldier(company, platoon, team, dead) && dead) return;
    // The old visibility has to be read before the base class changes it. Enter and Leave run only
    // on a real change, so a repeated show or hide does not enter or leave twice.
    const bool was = IsVisible();
    HvDialog::SetVisible(visible);
    if (!visible) {
        if (was) InGamePanel::Leave(true);
        return;
    }
    if (was) return;
    // The number that sets a flag differs: formation counts as spread at 1, while movement hold
    // and combat recon are 0. A failed read gives false for all three, which is why the zeros in
    // the locals cannot pass for hold or recon.
    if (!stateRead) {
        int32_t formation = 0, movement = 0, combat = 0;
        const bool read = s.GetFireTeamRules(formation, movement, combat);
        formationSpread = read && formation == 1;
        movementHold = read && movement == 0;
        combatRecon = read && combat == 0;
        stateRead = true;
    }
    InGamePanel::Enter();
    int32_t w = 640, h = 480;
    s.GetDisplaySize(w, h);
    // Places the panel's lower edge 4 pixels above the bottom of the display: with h = 480 and a
    // height of 100, y is 376.
    SetPosition(screenX, h - height - 4);
    UpdateScreenPosition();
    SetImages();
    s.SetCursorPosition(185, h - 110);
}

void UICommandMode::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case HvScreen::kMsgClicked: {
        const HvWString name = HvScreen::ClickedName(message);
        const auto is = [&](const char* n) { return ScreenText::Is(name, n); };
        // Each button names a state, not a toggle, so it acts only when the flag says the other
        // state holds. With movementHold true, MOVEMENT_A sends the order and MOVEMENT_H does
        // nothing.
        if ((is("FORMATION_C") && formationSpread) || (is("FORMATION_S") && !formationSpread)) ToggleFormation();
        if ((is("MOVEMENT_H") && !movementHold) || (is("MOVEMENT_A") && movementHold)) ToggleMovementROE();
        if ((is("ROE_R") && !combatRecon) || (is("ROE_A") && combatRecon)) ToggleCombatROE();
        // The position in this list is the action number sent with the door order, so FRAG sends
        // 3. Reordering the names would change what the receivers are told.
        const char* doors[] = {"CLEAR", "OPEN", "OPEN_CLEAR", "FRAG", "FLASH"};
        for (int32_t i = 0; i < 5; ++i)
            if (is(doors[i])) SendDoorOrder(i);
        Close();
        return;
    }
    case kMsgMovementKey:
        if (BoolParam(message, 0)) ToggleMovementROE();
        return;
    case kMsgCombatKey:
        if (BoolParam(message, 0)) ToggleCombatROE();
        return;
    case kMsgFormationKey:
        if (BoolParam(message, 0)) ToggleFormation();
        return;
    // The flags keep their old values until the next show reads the rules again.
    case kMsgReset:
        stateRead = false;
        return;
    default:
        HvContainer::HandleGameMessage(message);
    }
}

// Sends one standing order to the company's recipients and the server. The parameter order
// (company, platoon, team, value) is the one OnOrder reads back, so the two must change together.
void UICommandMode::SendOrder(uint16_t id, int32_t value)
{
    OrlScreenServices& s = OrlScreenServices::Get();
    int32_t company = 0, platoon = 0, team = 0;
    bool dead = false;
    if (s.IsPlayerOut() || !s.GetLocalSoldier(company, platoon, team, dead)) return;
    HvGameMessage* m = HvGameMessage::Create(id);
    if (!m) return;
    m->AddParam(HvULong::Create(uint32_t(company)));
    m->AddParam(HvULong::Create(uint32_t(platoon)));
    m->AddParam(HvULong::Create(uint32_t(team)));
    m->AddParam(HvInt::Create(value));
    m->SetRecipients(s.GetCompanyMask(company, 1));
    m->AddServerRecipient();
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
    // Gives up the reference from Create, whether or not there was a router to post to.
    m->Release();
}

// Each toggle sends the opposite of the present flag and leaves the flag alone. The numbers match
// those OnOrder tests: a spread formation sends 0, but a movement on hold sends 1.
void UICommandMode::ToggleFormation() { SendOrder(kMsgFormation, formationSpread ? 0 : 1); }
void UICommandMode::ToggleMovementROE() { SendOrder(kMsgMovement, movementHold ? 1 : 0); }
void UICommandMode::ToggleCombatROE() { SendOrder(kMsgCombat, combatRecon ? 1 : 0); }

void UICommandMode::SendDoorOrder(int32_t action)
{
    OrlScreenServices& s = OrlScreenServices::Get();
    int32_t company = 0, platoon = 0, team = 0;
    bool dead = false;
    if (s.IsPlayerOut() || !s.GetLocalSoldier(company, platoon, team, dead)) return;
    // Unlike the standing orders, door orders go out only when the local player leads the platoon.
    if (!s.IsLocalPlatoonLeader(company, platoon)) return;
    HvGameMessage* m = HvGameMessage::Create(kMsgDoor);
    if (!m) return;
    m->AddParam(HvULong::Create(uint32_t(company)));
    m->AddParam(HvULong::Create(uint32_t(platoon)));
    m->AddParam(HvULong::Create(uint32_t(team)));
    m->AddParam(HvInt::Create(s.LookedAtObject(kDoorRange)));
    m->AddParam(HvInt::Create(action));
    m->SetRecipientsRelation2(1);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
    m->Release();
}

void UICommandMode::OnOrder(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 4) return;
    int32_t company = 0, platoon = 0, team = 0;
    bool dead = false;
    if (!OrlScreenServices::Get().GetLocalSoldier(company, platoon, team, dead)) return;
    // A missing number reads as 0xFFFFFFFF, which no team numbered from zero upwards can match, so
    // an incomplete order is dropped.
    const auto u = [&](int32_t i) { return message->GetParam(i) ? message->GetParam(i)->AsULong() : 0xFFFFFFFFu; };
    if (u(0) != uint32_t(company) || u(1) != uint32_t(platoon) || u(2) != uint32_t(team)) return;
    const int32_t value = message->GetParam(3) ? message->GetParam(3)->AsInt() : -1;
    switch (message->GetId()) {
    case kMsgCombat: combatRecon = value == 0; break;
    case kMsgMovement: movementHold = value == 0; break;
    case kMsgFormation:
        formationSpread = value == 1;
        SetPair("FO_IMAGE_H", "FO_IMAGE", "FC_IMAGE", "FC_IMAGE_H", formationSpread);
        break;
    default: break;
    }
}
