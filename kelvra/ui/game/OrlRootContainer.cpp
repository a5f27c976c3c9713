#include "ui/game/OrlRootContainer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "display/OrlDisplayMgr.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "multiplayer/OrlOptions.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "ui/OrlInputMgr.h"
#include "ui/game/OrlRootHooks.h"
#include "ui/components/HvTextComponent.h"

namespace {

constexpr uint8_t kServerGroup = 1;

IOrlRootHooks g_noHooks;
IOrlRootHooks* g_hooks = nullptr;

IOrlRootHooks& Hooks() { return g_hooks ? *g_hooks : g_noHooks; }

uint8_t Kind(uint32_t state) { return HvGameStateMgr::Level3(state); }

bool IsMultiplayer(uint32_t state)
{
    const uint8_t mode = HvGameStateMgr::Level2(state);
    return mode == 2 || mode == 3;
}

uint32_t CurrentState()
{
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    return states ? states->GetCurrentState() : 0;
}

bool StartFlag(uint32_t flag)
{
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    return states && states->HasFlags(flag);
}

bool IsMultiplayerNow() { return IsMultiplayer(CurrentState()); }

int8_t LocalPlayer()
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return static_cast<int8_t>(rules ? rules->GetLocalPlayer() : HvGameMessage::LocalPlayer());
}

void PostToLocalPlayer(HvGameMessage* m)
{
    if (!m) return;
    m->SetRecipient(LocalPlayer());
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
    m->Release();
}

void PostToLocalPlayer(uint16_t id) { PostToLocalPlayer(HvGameMessage::Create(id)); }

// Addressed to the local player of group 1 and posted only on the server.
HvGameMessage* ToServerSelf(uint16_t id)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    if (m) m->SetRecipientsRelation0(kServerGroup);
    return m;
}

// The typed parameters, read safely: a missing one reads as zero, false or "".
bool Bool(HvGameMessage* m, int32_t i)
{
    HvObject* p = m->GetParam(i);
    return p && p->AsBool();
}
// Every integer kind widens, as senders pick the narrowest that holds a value.
int32_t Int(HvGameMessage* m, int32_t i) { return static_cast<int32_t>(m->GetParamU32(i)); }
uint32_t UInt(HvGameMessage* m, int32_t i) { return m->GetParamU32(i); }
float Float(HvGameMessage* m, int32_t i)
{
    HvObject* p = m->GetParam(i);
    return p ? p->AsFloat() : 0.0f;
}
const char* Str(HvGameMessage* m, int32_t i)
{
    HvObject* p = m->GetParam(i);
    const char* s = p ? p->AsStr() : "";
    return s ? s : "";
}

std::u16string Text(uint32_t id)
{
    HvStrMgr* strings = HvStrMgr::Get();
    if (!strings) return {};
    const HvWString text = strings->GetText(id);
    return text.GetBuffer() ? std::u16string(text.GetBuffer()) : std::u16string();
}

std::u16string Widen(const char* s)
{
    std::u16string out;
    for (; *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return out;
}

// A line for the chat display of the local player.
void PostChatLine(int8_t kind, const std::u16string& text, int8_t flag)
{
    HvGameMessage* m = HvGameMessage::Create(OrlRootContainer::kMsgChatLine);
    if (!m) return;
    m->AddParam(HvChar::Create(LocalPlayer()));
    m->AddParam(HvChar::Create(kind));
    m->AddParam(HvUIStr::Create(text.c_str()));
    m->AddParam(HvChar::Create(flag));
    PostToLocalPlayer(m);
}

void PostBool(uint16_t id, bool value)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    if (!m) return;
    m->AddParam(HvBool::Create(value));
    PostToLocalPlayer(m);
}

// Message 37 asking for the current state with its kind replaced.
void RequestKind(uint8_t kind)
{
    HvGameMessage* m = HvGameMessage::Create(OrlRootContainer::kMsgStateRequest);
    if (!m) return;
    m->AddParam(HvULong::Create((CurrentState() & 0x00FFFFFFu) | (uint32_t{kind} << 24)));
    PostToLocalPlayer(m);
}

// A message built here and handed straight to a screen's handler.
void HandTo(HvComponent* to, HvGameMessage* m)
{
    if (!m) return;
    if (to) to->HandleGameMessage(m);
    m->Release();
}

bool NameIs(const HvComponent* c, const char16_t* name) { return c && c->name == name; }

bool IsDialog(const HvComponent* c) { return c && c->name.StartsWith(HvWString(u"DIALOG")); }

// Screens that take the menu control as "back".
bool TakesBack(const HvComponent* c)
{
    return NameIs(c, u"OPTIONS") || NameIs(c, u"SAVE_MENU") || IsDialog(c);
}

void SetLine(HvComponent* info, const char* child, const std::u16string& text)
{
    HvContainer* box = info->AsContainer();
    auto* line = box ? dynamic_cast<HvTextComponent*>(box->FindComponent(child)) : nullptr;
    if (line) line->label = HvWString(text.c_str());
}

// The pop-up's seconds as milliseconds: no NaN, no negative, nothing that
// leaves 32 bits.
uint32_t InfoMilliseconds(float seconds)
{
    if (!(seconds > 0.0f)) return 0;
    return static_cast<uint32_t>(std::min(seconds, OrlRootContainer::kMaxInfoSeconds) * 1000.0f);
}

} // namespace

void OrlRootContainer::InstallHooks(IOrlRootHooks* hooks) { g_hooks = hooks; }
IOrlRootHooks* OrlRootContainer::GetHooks() { return g_hooks; }

OrlRootContainer::~OrlRootContainer() { UnregisterHandlers(); }

bool OrlRootContainer::InAMission()
{
    const uint8_t kind = Kind(CurrentState());
    return kind >= kKindLoading && kind <= kKindMissionEnd;
}

HvComponent* OrlRootContainer::Bottom() const { return ScreenStack().empty() ? nullptr : ScreenStack().front(); }
HvComponent* OrlRootContainer::Top() const { return ScreenStack().empty() ? nullptr : ScreenStack().back(); }
HvComponent* OrlRootContainer::TopVisible() const { return GetTopVisibleChild(); }

// The window's keys go to the top visible screen, and the pop-up that a
// mission's script opens (505) comes to the top whenever it shows, even over
// a console or chat bar the player is typing into. Who gets the keys while
// both show is our choice: the pop-up has no field and no button and does
// nothing with a key, while the player expects what he types to reach the
// field he opened, so a console or chat bar under the pop-up keeps them. Once
// the console or chat bar closes, the pop-up is the top screen again and has
// the keys as before.
HvComponent* OrlRootContainer::KeyTarget() const
{
    HvComponent* top = GetTopVisibleChild();
    if (!NameIs(top, u"ACTION_INFO")) return top;
    for (const char* typing : {"CONSOLE", "CHATBAR"}) {
        HvComponent* screen = FindComponent(typing);
        if (screen && screen->IsVisible() && IsScreenOpen(screen->name)) return screen;
    }
    return top;
}

void OrlRootContainer::GiveFirstFocus(HvComponent* screen)
{
    HvContainer* box = screen ? screen->AsContainer() : nullptr;
    if (!box || box->GetFocus() || !IsScreenOpen(box->name)) return;
    const int32_t first = box->FirstFocusable();
    if (first >= 0) box->SetFocus(box->GetComponentAt(first));
}

void OrlRootContainer::OpenMainMenuIfNone()
{
    if (GetTopVisibleChild() || !FindComponent("MAIN") || InAMission()) return;
    // Handed to the root at once rather than posted: this is the root's own
    // fallback, not a navigation request the game's other listeners follow.
    if (HvGameMessage* open = HvGameMessage::Create(181)) {
        open->AddParam(HvUIStr::Create(name));
        open->AddParam(HvUIStr::Create(u"MAIN"));
        open->AddParam(HvBool::Create(true));
        HandleGameMessage(open);
        open->Release();
    }
    mainStandIn_ = IsScreenOpen(HvWString("MAIN")) && ScreenStack().size() == 1;
}

void OrlRootContainer::Toggle(HvComponent* screen)
{
    if (!screen) return;
    if (IsScreenOpen(screen->name)) {
        CloseScreen(screen->name);
        return;
    }
    OpenScreen(screen->name, true);
    const std::vector<HvComponent*>& stack = ScreenStack();
    const auto at = std::find(stack.begin(), stack.end(), screen);
    if (at != stack.end() && at != stack.begin()) screen->opener = *(at - 1);
}

int32_t OrlRootContainer::RegisterHandlers()
{
    const int32_t r = HvRootContainer::RegisterHandlers();
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (r != 0 || !router || ownRegistered_) return r;
    using H = HvGameMessageHandler<OrlRootContainer>;
    using Fn = void (OrlRootContainer::*)(HvGameMessage*);
    const auto add = [&](uint16_t id, Fn fn) { router->RegisterProcessor(id, new H(this, fn), 0, true); };
    add(kMsgConsoleKey, &OrlRootContainer::HandleGameMessage);
    add(151, &OrlRootContainer::HandleGameMessage);
    add(kMsgChatKey, &OrlRootContainer::OnChatKey);
    add(kMsgTeamChatKey, &OrlRootContainer::OnChatKey);
    add(kMsgMultiplayerScreen, &OrlRootContainer::HandleGameMessage);
    add(kMsgStateChanged, &OrlRootContainer::OnGameStateChanged);
    add(kMsgReturnToMain, &OrlRootContainer::OnReturnToMainMenu);
    add(kMsgMenuKey, &OrlRootContainer::OnMenuKey);
    add(kMsgCommandModeKey, &OrlRootContainer::OnCommandModeKey);
    add(kMsgActionInfo, &OrlRootContainer::OnActionInfo);
    add(kMsgQuickSaved, &OrlRootContainer::OnQuickSaveResult);
    add(kMsgQuickLoaded, &OrlRootContainer::OnQuickLoadResult);
    for (uint16_t id = kMsgChatMacroFirst; id <= kMsgChatMacroLast; ++id) add(id, &OrlRootContainer::OnChatMacroKey);
    add(kMsgRadioPhrase, &OrlRootContainer::OnRadioPhrase);
    ownRegistered_ = true;
    return 0;
}

void OrlRootContainer::UnregisterHandlers()
{
    HvRootContainer::UnregisterHandlers();
    if (!ownRegistered_) return;
    ownRegistered_ = false;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    const void* key = static_cast<const void*>(this);
    for (uint16_t id : {kMsgConsoleKey, uint16_t(151), kMsgChatKey, kMsgTeamChatKey, kMsgMultiplayerScreen,
                        kMsgStateChanged, kMsgReturnToMain, kMsgMenuKey, kMsgCommandModeKey, kMsgActionInfo,
                        kMsgQuickSaved, kMsgQuickLoaded, kMsgRadioPhrase})
        router->UnregisterProcessor(id, key);
    for (uint16_t id = kMsgChatMacroFirst; id <= kMsgChatMacroLast; ++id) router->UnregisterProcessor(id, key);
}

void OrlRootContainer::Update()
{
    HvRootContainer::Update();
    if (!infoTimeout_) return;
    HvClock* clock = HvClock::Existing();
    HvComponent* info = FindComponent("ACTION_INFO");
    // Wrapping millisecond counts compare by their difference.
    if (!clock || !info || int32_t(clock->gameTimeMs - infoTimeout_) < 0) return;
    infoTimeout_ = 0;
    if (info->IsVisible()) CloseScreen(info->name);
}

void OrlRootContainer::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case kMsgMultiplayerScreen: {
        if (Int(message, 0) != LocalPlayer()) return;
        const int32_t code = Int(message, 1);
        const char* screen = code == 1 ? "MULTI_PREGAME" : code == 2 ? "CLIENT_JOIN" : nullptr;
        if (!screen) return;
        CloseAllScreens();
        OpenScreen(screen, true);
        return;
    }
    case kMsgConsoleKey: {
        if (IsMultiplayerNow() || Bool(message, 0)) return;
        HvComponent* console = FindComponent("CONSOLE");
        if (!console || !console->IsVisible()) {
            PostBool(kMsgConsoleShown, true);
            OpenScreen("CONSOLE", true);
        } else {
            PostBool(kMsgConsoleShown, false);
            CloseScreen("CONSOLE");
            if (OrlInputMgr* input = OrlInputMgr::Existing()) input->DisableKeyCapture();
        }
        return;
    }
    case kMsgUICommand: {
        HvComponent* top = TopVisible();
        if (Bool(message, 1) || !top) return;
        int32_t direction = -1;
        switch (Int(message, 0)) {
        case 45: case 181: direction = 2; break;
        case 46: case 186: direction = 3; break;
        case 47: case 183: direction = 0; break;
        case 48: case 184: direction = 1; break;
        default: break;
        }
        if (direction < 0) {
            top->HandleGameMessage(message);
            return;
        }
        HvGameMessage* move = HvGameMessage::Create(kMsgFocusMove);
        if (!move) return;
        move->AddParam(HvInt::Create(1));
        move->AddParam(HvInt::Create(direction));
        HandTo(top, move);
        return;
    }
    case kMsgForTopScreen:
        if (HvComponent* top = TopVisible()) top->HandleGameMessage(message);
        return;
    case 181: {
        HvObject* target = message->GetParam(1);
        // The server names one screen to every peer (the after-action page's
        // continue): a 181 from another peer opens the lobby and nothing else.
        if (message->GetSender() != HvGameMessage::LocalPlayer() &&
            !(target && HvWString(target->AsUIStr()) == u"MULTI_PREGAME"))
            return;
        // The game's own request, from no screen, takes the stand-in menu's
        // place; a screen opened from the menu (or by the root) goes over it.
        const HvObject* opener = message->GetParam(0);
        const HvObject* remember = message->GetParam(2);
        const bool fromGame = opener && HvWString(opener->AsUIStr()).Length() == 0 && remember && !remember->AsBool();
        if (mainStandIn_ && fromGame && target && HvWString(target->AsUIStr()) != u"MAIN" && ScreenStack().size() == 1 &&
            IsScreenOpen(HvWString("MAIN")))
            if (HvGameMessage* close = HvGameMessage::Create(182)) {
                close->AddParam(HvUIStr::Create(u"MAIN"));
                HvRootContainer::HandleGameMessage(close);
                close->Release();
            }
        mainStandIn_ = false;
        // The main menu takes the keys at once, however it was opened (its
        // opening may wait in the deferred delivery).
        HvRootContainer::HandleGameMessage(message);
        if (target && HvWString(target->AsUIStr()) == u"MAIN") GiveFirstFocus(FindComponent("MAIN"));
        return;
    }
    default:
        HvRootContainer::HandleGameMessage(message);
        return;
    }
}

void OrlRootContainer::OnMenuKey(HvGameMessage* message)
{
    if (!message || Bool(message, 0)) return;
    const uint8_t kind = Kind(CurrentState());
    HvComponent* bottom = Bottom();
    if (kind == kKindPlaying) {
        HvGameMessage* clear = ToServerSelf(kMsgActionInfo);
        if (clear) {
            clear->AddParam(HvUInt::Create(0xFFFFFFFFu));
            clear->AddParam(HvStr::Create(""));
            clear->AddParam(HvFloat::Create(0.0f));
            clear->AddParam(HvBool::Create(false));
            clear->AddParam(HvBool::Create(false));
            if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(clear, false);
            clear->Release();
        }
        // The stack may have changed while the clearing message was handled.
        bottom = Bottom();
        if (TakesBack(bottom)) {
            HandTo(Top(), HvGameMessage::Create(kMsgBack));
            return;
        }
        if (NameIs(bottom, u"COMMAND_MODE")) {
            if (HvGameMessage* close = HvGameMessage::Create(kMsgCommandModeKey)) {
                close->AddParam(HvBool::Create(false));
                OnCommandModeKey(close);
                close->Release();
            }
            Toggle("ACTION_MENU");
            return;
        }
        if (NameIs(bottom, u"ACTION_MENU")) {
            Toggle(Top());
            return;
        }
        PostBool(kMsgMenuOpened, false);
        Toggle("ACTION_MENU");
        return;
    }
    // After the start-up videos the game is in no state until a menu screen
    // asks for one; the menu key acts there as in the front end. (Entering
    // the main menu's state there instead left a lobby hosted from it with
    // no companies, and its count-down never began.)
    if (kind != kKindFrontEnd && kind != kKindMissionEnd && kind != 0) return;
    if (IsScreenOpen(HvWString("MAIN"))) return;
    // With no screen open at all the bottom-screen tests have nothing to go
    // on; the main menu opens, so that a person is never left without one.
    if (!bottom) {
        OpenMainMenuIfNone();
        return;
    }
    const std::vector<HvComponent*>& stack = ScreenStack();
    const auto shellMenu = [&](const char* menu) {
        // Nothing when another screen than the menu lies over the bottom one.
        if (stack.size() > 1 && !NameIs(stack[1], HvWString(menu).GetBuffer())) return false;
        return true;
    };
    if (NameIs(bottom, u"SINGLE_BRIEFING") || NameIs(bottom, u"MPAFTER_ACTION") || NameIs(bottom, u"MULTI_PREGAME")) {
        if (shellMenu("SHELL_MENU")) Toggle("SHELL_MENU");
    } else if (NameIs(bottom, u"MULTI_SERVER_SETUP")) {
        if (shellMenu("SHELL_MENU2")) Toggle("SHELL_MENU2");
    } else if (NameIs(bottom, u"AFTER_ACTION")) {
        if (!shellMenu("SHELL_MENU3")) return;
        HvComponent* menu = FindComponent("SHELL_MENU3");
        HvContainer* box = menu ? menu->AsContainer() : nullptr;
        if (HvComponent* save = box ? box->FindComponent("SAVE_CAMPAIGN") : nullptr)
            save->SetFlag(kEnabled, Hooks().CanSaveCampaign());
        Toggle(menu);
    } else {
        HandTo(NameIs(bottom, u"OPTIONS") ? Top() : bottom, HvGameMessage::Create(kMsgBack));
    }
}

void OrlRootContainer::OnCommandModeKey(HvGameMessage* message)
{
    if (!message || Bool(message, 0) || Kind(CurrentState()) != kKindPlaying) return;
    HvComponent* bottom = Bottom();
    if (TakesBack(bottom) || NameIs(bottom, u"ACTION_MENU")) return;
    if (NameIs(bottom, u"COMMAND_MODE")) {
        Toggle(Top());
        return;
    }
    PostBool(kMsgMenuOpened, false);
    Toggle("COMMAND_MODE");
}

void OrlRootContainer::OnActionInfo(HvGameMessage* message)
{
    if (!message) return;
    const uint32_t id = UInt(message, 0);
    const std::u16string line1 = id == 0xFFFFFFFFu ? Widen(Str(message, 1)) : Text(id);
    std::u16string line2;
    if (Bool(message, 4)) {
        const uint32_t id2 = UInt(message, 5);
        line2 = id2 == 0xFFFFFFFFu ? Widen(Str(message, 6)) : Text(id2);
    }
    HvComponent* info = FindComponent("ACTION_INFO");
    if (!info) return;
    if (OrlDisplayMgr* shown = OrlDisplayMgr::Existing()) shown->SetTimedMessageDrawnByInterface(true);
    const float seconds = Float(message, 2);
    const uint32_t ms = InfoMilliseconds(seconds);
    HvClock* clock = HvClock::Existing();
    infoTimeout_ = (clock ? clock->gameTimeMs : 0) + ms;
    if (ms == 0) {
        infoTimeout_ = 0;
        if (info->IsVisible()) CloseScreen(info->name);
        return;
    }
    // A time-out of 0 means none: the exact millisecond 0 is one later.
    if (infoTimeout_ == 0) infoTimeout_ = 1;
    SetLine(info, "TEXT1", line1);
    SetLine(info, "TEXT2", line2);
    SetLine(info, "TEXT3", u"");
    const OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    const int32_t displayWidth = display ? display->GetDisplayWidth() : layoutWidth;
    info->SetPosition((displayWidth - info->width) / 2, info->screenY + info->contentY);
    if (!info->IsVisible()) OpenScreen("ACTION_INFO", true);
}

void OrlRootContainer::OnChatKey(HvGameMessage* message)
{
    if (!message || Bool(message, 0) || !IsMultiplayerNow() || StartFlag(kStartClientJoin)) return;
    const bool team = message->GetId() == kMsgTeamChatKey;
    HvComponent* bar = FindComponent("CHATBAR");
    OrlInputMgr* input = OrlInputMgr::Existing();
    if (bar && bar->IsVisible()) {
        PostBool(kMsgConsoleShown, false);
        if (team) Hooks().SetChatTeamOnly(false);
        CloseScreen("CHATBAR");
        if (input) input->DisableKeyCapture();
        return;
    }
    PostBool(kMsgConsoleShown, true);
    if (input) input->EnableKeyCapture();
    if (team) Hooks().SetChatTeamOnly(true);
    OpenScreen("CHATBAR", true);
}

void OrlRootContainer::OnQuickSaveResult(HvGameMessage* message)
{
    if (message) PostChatLine(0, Text(Bool(message, 0) ? 0x026001A8u : 0x026001A9u), 0);
}

void OrlRootContainer::OnQuickLoadResult(HvGameMessage* message)
{
    if (message) PostChatLine(0, Text(Bool(message, 0) ? 0x026001AAu : 0x026001ACu), 0);
}

void OrlRootContainer::OnReturnToMainMenu(HvGameMessage* message)
{
    if (!message || UInt(message, 0) != 0) return;
    CloseAllScreens();
    RestoreSurface();
    OpenScreen("MAIN", true);
}

void OrlRootContainer::OnChatMacroKey(HvGameMessage* message)
{
    if (!message || Bool(message, 0) || !IsMultiplayerNow()) return;
    const int32_t index = message->GetId() - kMsgChatMacroFirst;
    const OrlStateMgr* states = OrlStateMgr::Existing();
    const OrlOptions* options = states ? states->GetOptions() : nullptr;
    if (!options || index < 0 || index >= OrlOptions::kChatMessageCount) return;
    const OrlOptions::ChatMessage& macro = options->chatMessages[index];
    const char16_t* text = macro.text.GetBuffer();
    if (!text || !*text) return;
    if (macro.team) PostChatLine(1, text, 2);
    else PostChatLine(0, text, 1);
}

void OrlRootContainer::OnRadioPhrase(HvGameMessage* message)
{
    if (!message) return;
    const int32_t team = Int(message, 0), platoon = Int(message, 1), fireTeam = Int(message, 2);
    const int32_t phrase = Int(message, 3);
    // The table has 22 phrases; anything outside it is no phrase at all.
    if (phrase < 0 || phrase >= kPhraseCount) return;
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!rules || !router) return;
    std::u16string text;
    if (const OrlFireTeamInfo* record = rules->GetFireTeam(team, platoon, fireTeam)) {
        const std::string name = record->name.CStr() ? record->name.CStr() : "";
        if (name == "_Alpha") text = Text(0x02600088);
        else if (name == "Support Team 1" || name == "_Bravo") text = Text(0x02600089);
        else if (name == "Support Team 2" || name == "_Charlie") text = Text(0x0260008A);
        else if (name == "Support Team 3") text = Text(0x0260008B);
    }
    text += Text(kPhraseText + uint32_t(phrase));
    const OrlPlatoonInfo* record = rules->GetPlatoon(team, platoon);
    const int32_t leader = record ? record->leader : -1;
    const int8_t sender = leader >= 0 && leader <= 254 ? static_cast<int8_t>(leader) : LocalPlayer();
    HvGameMessage* m = HvGameMessage::Create(kMsgRadioLine);
    if (!m) return;
    m->AddParam(HvChar::Create(sender));
    m->AddParam(HvChar::Create(1));
    m->AddParam(HvUIStr::Create(text.c_str()));
    m->AddParam(HvChar::Create(0));
    m->SetRecipients(rules->GetCompanyMask(team, 1));
    router->PostIfLocalRole(kServerGroup, m, false);
    m->Release();
}

void OrlRootContainer::OnGameStateChanged(HvGameMessage* message)
{
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    if (!message || !states) return;
    const uint32_t now = message->GetParamU32(0);
    const uint32_t before = message->GetParamU32(1);
    IOrlRootHooks& hooks = Hooks();
    switch (Kind(now)) {
    case kKindFrontEnd:
        hooks.SetInterfaceSize(640, 480);
        CloseScreen("CONSOLE");
        hooks.SetPlayMode(0);
        RestoreSurface();
        hooks.ClearTraining();
        // Back in the front end with no screen left open, the main menu.
        OpenMainMenuIfNone();
        break;
    case kKindLoading: {
        // The loading screen keeps its surfaces while the tree lets its go.
        hooks.SetLoadingMayRelease(false);
        ReleaseSurface();
        hooks.SetLoadingMayRelease(true);
        CloseAllScreens();
        if (!states->HasFlags(kStartClientJoin)) {
            const OrlStateMgr* game = OrlStateMgr::Existing();
            const OrlOptions* options = game ? game->GetOptions() : nullptr;
            if (options) hooks.SetInterfaceSize(options->width, options->height);
        }
        OpenScreen("LOADING", true);
        states->PushState();
        RequestKind(kKindLoaded);
        break;
    }
    case kKindLoaded: {
        const int32_t playMode = hooks.GetPlayMode();
        if (playMode != 0) {
            if (playMode == 6 || playMode == 27) {
                PostToLocalPlayer(kMsgReplayLoaded);
                states->PushState();
                RequestKind(kKindPlaying);
            }
            break;
        }
        // Only a normal game that comes from loading.
        if (Kind(before) != kKindLoading) break;
        HvGameMessageMgr* router = HvGameMessageMgr::Existing();
        if (!router) break;
        if (IsMultiplayer(now)) {
            if (HvGameMessage* m = ToServerSelf(kMsgCreateMPToe)) {
                router->PostIfLocalRole(kServerGroup, m, false);
                m->Release();
            }
        }
        if (HvGameMessage* m = ToServerSelf(kMsgLoadMission)) {
            OrlDataMgr* data = OrlDataMgr::Existing();
            m->AddParam(HvStr::Create(data ? HvString(data->GetCurrentMission()->name.CStr()) : HvString()));
            router->PostToNetworkIfLocalRole(kServerGroup, m, false);
            m->Release();
        }
        states->BroadcastState(kServerGroup, true, false, true, false);
        break;
    }
    case kKindPlaying:
        // The request to record the game (47) is the game manager's, sent once
        // the mission's load is over; a second one would open a second journal.
        CloseAllScreens();
        if (states->HasFlags(kStartClientJoin)) OpenScreen("CLIENT_JOIN", true);
        states->BroadcastState(kServerGroup, true, false, true, false);
        break;
    case kKindMissionEnd:
        PostBool(kMsgConsoleShown, false);
        CloseAllScreens();
        if (OrlInputMgr* input = OrlInputMgr::Existing()) input->ApplyMenuBindings();
        hooks.SetInterfaceSize(640, 480);
        OpenScreen(IsMultiplayer(now) ? "MPAFTER_ACTION" : hooks.GetPlayMode() == 6 ? "REPLAY" : "AFTER_ACTION", true);
        hooks.ClearTraining();
        break;
    default: break;
    }
}
