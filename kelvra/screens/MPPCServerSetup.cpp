/*
 * Keeps an editable copy of the server's game settings, shows it on four views, and turns it back
 * into numbered requests to the server. LoadCurrentSettings gathers the lists of game types,
 * missions and kit files and fills the controls from the settings record; a click then changes one
 * member and its texts through OnOption or OnList. Accept posts the whole state, and the handler
 * of the commit message fills again and rebuilds the mission script. Two members steer this loop:
 * suppress keeps a fill from counting as an edit, and shown_ holds the key of the fill still on
 * display, so code that changes a control has to reset it. Script files go through a small object
 * in front of the display manager, with "temp.but" as the way back from a loaded script.
 */
#include "screens/MPPCServerSetup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/PathMapper.h"
#include "data/GameTypeFile.h"
#include "data/KitRestriction.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "display/IOrlDisplayQueries.h"
#include "display/OrlDisplayMgr.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlOptions.h"
#include "multiplayer/OrlStateMgr.h"
#include "screens/DedServerScript.h"
#include "screens/MPPCAfterAction.h"
#include "screens/MultiText.h"
#include "screens/OrlScreenServices.h"
#include "screens/ScreenText.h"
#include "ui/OrlUIConsole.h"
#include "ui/OrlUIMgr.h"
#include "ui/components/HvRootContainer.h"
#include "ui/components/HvTextBox.h"
#include "ui/components/HvTextComponent.h"
#include "ui/widgets/HvDialog.h"
#include "ui/widgets/HvPager.h"

namespace {

// The order of these four is also the index into views_ and the number ShowView takes from an
// INFOTAB's frame index: 0 gameplay, 1 map, 2 server, 3 summary. Several methods use views_[0] and
// views_[1] directly, so a reordering has to follow there.
constexpr const char* kSetupGameplay = "GAMEPLAY_VIEW";
constexpr const char* kSetupMap = "MAP_VIEW";
constexpr const char* kSetupServer = "SERVER_VIEW";
constexpr const char* kSetupSummary = "SUMMARY_VIEW";
constexpr const char* kSetupViews[4] = {kSetupGameplay, kSetupMap, kSetupServer, kSetupSummary};
constexpr uint32_t kSetupSelected = HvComponent::kSelected;
// A company number from 1 to 5 is added to this, so the squares use colour ids 17 to 21.
constexpr int32_t kSetupSquareBase = 16;


// When no message can be created the request is dropped without a word; the two functions below
// behave the same way.
void SetupPostBool(uint16_t id, bool value)
{
    if (HvGameMessage* m = HvGameMessage::Create(id)) {
        m->AddParam(HvBool::Create(value));
        HvScreen::PostToServer(m);
    }
}

void SetupPostInt(uint16_t id, int32_t value)
{
    if (HvGameMessage* m = HvGameMessage::Create(id)) {
        m->AddParam(HvInt::Create(value));
        HvScreen::PostToServer(m);
    }
}

// Used for the two times sent in seconds, 262 and 324; the other numbers go out as integers.
void SetupPostFloat(uint16_t id, float value)
{
    if (HvGameMessage* m = HvGameMessage::Create(id)) {
        m->AddParam(HvFloat::Create(value));
        HvScreen::PostToServer(m);
    }
}

// Steps v by d through [lo, hi], wrapping at both ends.
int32_t SetupWrap(int64_t v, int64_t d, int64_t lo, int64_t hi)
{
    // An empty range gives lo, so a caller using the result as an index must test for an empty
    // list first. The sums are 64-bit, which lets unsigned text ids step by -1 without wrapping.
    // An overshoot lands on the opposite end whatever its size: in 1 to 5, 5 + 1 gives 1 and 1 - 1
    // gives 5.
    if (hi < lo) return int32_t(lo);
    v += d;
    if (v > hi) v = lo;
    if (v < lo) v = hi;
    return int32_t(v);
}

// The map features a game type needs and a mission offers.
template <class From, class To>
void SetupTakeFeatures(const From& from, To& to)
{
    // One template serves both directions of the match: from a game type the flags mean "needed",
    // from a mission "offered". BuildMissionList compares them pair by pair.
    to.points = from.points;
    to.bases = from.bases;
    to.centralArea = from.centralArea;
    to.recon = from.recon;
}

HvWString SetupNum(int64_t v) { return MultiText::Wide(std::to_string(v)); }

// Works byte by byte. The cast matters because std::tolower is undefined for a negative char,
// which a byte above 127 can be.
std::string SetupLower(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// ---- the display manager's script ------------------------------------------

bool ServerSetupScript::Load(const std::string& name)
{
    // The display manager is looked up anew in each call rather than kept, so the script object
    // may exist before it. Without a manager, loading and saving report false and the commands
    // below do nothing.
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    return display && display->LoadDedServerScript(HvFileName(name.c_str()));
}

bool ServerSetupScript::Save(const std::string& name)
{
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    return display && display->SaveDedServerScript(HvFileName(name.c_str()));
}

// The flag is passed straight on. This screen gives true after loading a script file and false
// after RebuildScript has built one from the settings.
void ServerSetupScript::Advance(bool apply)
{
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing()) display->PostScriptSettings(apply);
}

// The missions are catalogue indices in the order the list shows them, while start is a position
// in that array, not a mission index.
void ServerSetupScript::Build(int32_t type, int32_t repeat, const HvArray<uint16_t>& missions, int32_t start)
{
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing()) display->BuildScript(type, repeat, missions, start);
}

// Next-map choice and repetitions are not passed here, unlike in Build; the display manager gets
// just the missions and the start position.
void ServerSetupScript::BuildFromCurrentGame(const HvArray<uint16_t>& missions, int32_t start)
{
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing()) display->BuildScriptFromSettings(missions, start);
}

// SetVisible reads this flag to decide whether the map view shows the script's name or the mission
// list.
bool ServerSetupScript::IsLoaded() const
{
    const OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    return display && display->GetScriptFlag();
}

void ServerSetupScript::SetLoaded(bool loaded)
{
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing()) display->SetScriptFlag(loaded);
}

// Cuts the loaded script's path down to its bare name: "scripts\night.ass" gives "night", and
// "a.b.ass" gives "a.b" because only the last dot counts. The folder goes first, so a dot in a
// folder name cannot be taken for the extension. No document, or one of another type, gives "".
std::string ServerSetupScript::BaseName() const
{
    const OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    const auto* doc = display ? dynamic_cast<const DedServerScript*>(display->GetDedServerScript()) : nullptr;
    if (!doc) return "";
    std::string path = doc->GetFileName().CStr() ? doc->GetFileName().CStr() : "";
    const size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos) path.erase(0, slash + 1);
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos) path.erase(dot);
    return path;
}

// Empty text stands for "no folder known"; List and Exists both test for it before they build a
// path.
std::string ServerSetupScript::Folder() const
{
    IOrlDisplayQueries* queries = IOrlDisplayQueries::Installed();
    const HvString folder = queries ? queries->GetScriptFolder() : HvString("");
    return folder.CStr() ? folder.CStr() : "";
}

// Returns names without their extension, since the dialog shows them that way and LoadScriptFile
// adds ".ass" again.
std::vector<std::string> ServerSetupScript::List() const
{
    std::vector<std::string> out;
    const std::string folder = Folder();
    if (folder.empty()) return out;
    for (const core::FolderEntry& e : core::ListMatches(folder, "*.ass")) {
        // A folder can match the pattern as well and is no script.
        if (e.isFolder) continue;
        std::string base = e.name;
        if (const size_t dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
        out.push_back(base);
    }
    return out;
}

// Expects the name with its extension, as TypedScriptName gives it. Without a folder the answer is
// false, so SaveScriptFile asks no overwrite question then.
bool ServerSetupScript::Exists(const std::string& name) const
{
    const std::string folder = Folder();
    return !folder.empty() && core::PathExists(folder + "\\" + name);
}

// ---- the screen --------------------------------------------------------------

MPPCServerSetup::MPPCServerSetup() = default;

MPPCServerSetup::~MPPCServerSetup()
{
    // The registered handlers call back into this object, so they have to go before it does. The
    // ids must stay the same set as in Initialize; one left out here would keep a handler pointing
    // at a destroyed screen.
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing(); router && registered_)
        for (uint16_t id : {kMsgRedraw, kMsgPlayers, kMsgSettingsChanged, kMsgTakeAccess, kMsgKicked, kMsgCommit})
            router->UnregisterProcessor(id, static_cast<const void*>(this));
}

int32_t MPPCServerSetup::Initialize()
{
    // registered_ keeps a second Initialize from adding a second set of handlers, which would run
    // OnMessage twice for one message. It also tells the destructor whether there is anything to
    // take back.
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing(); router && !registered_) {
        for (uint16_t id : {kMsgRedraw, kMsgPlayers, kMsgSettingsChanged, kMsgTakeAccess, kMsgKicked, kMsgCommit})
            router->RegisterProcessor(
                id, new HvGameMessageHandler<MPPCServerSetup>(this, &MPPCServerSetup::OnMessage), 0, true);
        registered_ = true;
    }
    return HvScreen::Initialize();
}

// An object set in script takes the place of the display manager's. All script work of the screen
// goes through this method, so that replacing it in one place is enough.
ServerSetupScript& MPPCServerSetup::Script() { return script ? *script : displayScript_; }

// Null without a state manager; each method here that reads the record tests for that.
const OrlGameInfo* MPPCServerSetup::Settings() const
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    return state ? state->GetGameInfo() : nullptr;
}

// Group 1 is the server's group, the same one ServerPlayer asks for. Without a rules manager the
// local player does not count as the server.
bool MPPCServerSetup::IsServer() const
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules && rules->IsLocalPlayerOfGroup(1);
}

// The handlers compare a message's sender with this number, -1 without a rules manager, before
// they believe it speaks for the server.
int32_t MPPCServerSetup::ServerPlayer() const
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules ? rules->GetGroupPlayer(1) : -1;
}

// Milliseconds of game time, 0 without a clock. The counter is unsigned and may wrap, which Render
// allows for when it subtracts.
uint32_t MPPCServerSetup::NowMs() const
{
    const HvClock* clock = HvClock::Existing();
    return clock ? clock->gameTimeMs : 0;
}

// The byte in bits 16 to 23 is what this screen looks at. With 1 there the threat indicator comes
// from the player's own options instead of the settings record; with 2 SendAllRequests also sends
// the server name.
uint32_t MPPCServerSetup::StateWord() const { return OrlScreenServices::Get().GetState(); }

// The screen asks for 0x20 to choose the way out: "CLIENT_JOIN" when it is set, "MULTI_PREGAME"
// when it is not.
bool MPPCServerSetup::HasStartFlag(uint32_t mask) const
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    return state && state->HasFlags(mask);
}

std::string MPPCServerSetup::JoinPassword() const
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    const HvString p = rules ? rules->GetPassword(0) : HvString("");
    return p.CStr() ? p.CStr() : "";
}

// Fills a plain copy of the data manager's lists, so the rest of the screen works on values and
// two catalogues can be compared. Without a data manager the copy stays empty.
void MPPCServerSetup::GatherCatalog(SetupCatalog& out) const
{
    out = {};
    const OrlDataMgr* data = OrlDataMgr::Existing();
    if (!data) return;
    // The translated text wins when there is an id and it yields something; a negative id or an
    // empty translation falls back to the text stored in the file.
    const auto named = [](int32_t id, const HvString& stored) {
        HvWString text = id >= 0 ? MultiText::Text(uint32_t(id)) : HvWString();
        return text.Length() > 0 ? text : MultiText::Wide(stored.CStr() ? stored.CStr() : "");
    };
    for (int32_t i = 0; i < data->GetGameTypeCount(); ++i) {
        const GameTypeFile* g = data->GetGameType(int64_t{i});
        SetupGameType t;
        if (g) {
            t.name = named(g->nameId, g->nameText);
            t.fileName = g->GetFileName().CStr() ? g->GetFileName().CStr() : "";
            t.lobbyConfig = g->lobbyCfg;
            SetupTakeFeatures(*g, t);
            t.ownContent = g->hasDependencies;
        }
        // An entry is added even when the record is missing. Leaving it out would shift the later
        // ones, and the settings record's gameTypeIndex and missionIndex are compared with these
        // positions.
        out.gameTypes.push_back(t);
    }
    for (int32_t i = 0; i < data->GetMissionCount(); ++i) {
        const MissionFile* m = data->GetMission(int64_t{i});
        SetupMission s;
        if (m) {
            s.fileName = m->name.CStr() ? m->name.CStr() : "";
            s.missionName = named(m->missionNameId, m->missionName);
            s.mapName = named(m->mapNameId, m->mapName);
            s.gameTypes = m->gameTypes;
            s.coop = m->coop;
            s.solo = m->solo;
            s.team = m->team;
            SetupTakeFeatures(*m, s);
        }
        // Added for a missing record too, for the same reason as the game types above: position i
        // has to remain mission i.
        out.missions.push_back(s);
    }
    for (int32_t i = 0; i < data->GetKitRestrictionCount(); ++i) {
        const KitRestriction* k = data->GetKitRestriction(int64_t{i});
        out.kitRestrictions.push_back(k && k->GetFileName().CStr() ? k->GetFileName().CStr() : "");
    }
}

HvComponent* MPPCServerSetup::In(const char* view, const char* name) const
{
    // The value 4 means "no view chosen" and makes the search cover the whole screen. The first
    // loop compares addresses, which is enough for callers passing the constants; the second
    // compares the characters for names from elsewhere.
    size_t v = 4;
    // The views are mostly named by the constants themselves.
    if (view) {
        for (size_t i = 0; i < 4 && v == 4; ++i)
            if (view == kSetupViews[i]) v = i;
        for (size_t i = 0; i < 4 && v == 4; ++i)
            if (std::strcmp(view, kSetupViews[i]) == 0) v = i;
        // An unknown view name finds nothing. Falling through would search the whole screen and
        // could return a control of the same name on another view, since gameplay and summary
        // share many names.
        if (v == 4) return nullptr;
    }
    // A view of many controls finds them through its index by name.
    const HvContainer* box = v == 4 ? this : views_[v];
    return box ? box->FindComponent(name) : nullptr;
}

HvComponent* MPPCServerSetup::Dialog(const char* name) const
{
    // The dialogs are children of the screen's parent, not of the screen, so they cannot be
    // reached through In. A screen without a parent looks under the UI root.
    HvContainer* root = parent ? parent : HvUIRoot();
    return root ? root->FindComponent(name) : nullptr;
}

HvPager* MPPCServerSetup::ScriptPager() const
{
    // Looked up on each use and null when the dialog or its list is missing or of another type;
    // the callers handle that.
    auto* d = dynamic_cast<HvContainer*>(Dialog("DIALOG_LAS"));
    return d ? dynamic_cast<HvPager*>(d->FindComponent("AS_LIST")) : nullptr;
}

HvPager* MPPCServerSetup::KickPager() const
{
    auto* d = dynamic_cast<HvContainer*>(Dialog("DIALOG_SECURITY"));
    return d ? dynamic_cast<HvPager*>(d->FindComponent("KICK_LIST")) : nullptr;
}

void MPPCServerSetup::SetText(const char* view, const char* name, const HvWString& text)
{
    ScreenText::Set(In(view, name), text);
}

void MPPCServerSetup::SetTextId(const char* view, const char* name, uint32_t id)
{
    SetText(view, name, MultiText::Text(id));
}

void MPPCServerSetup::SetEnabled(const char* view, const char* name, bool on)
{
    if (HvComponent* c = In(view, name)) c->SetFlag(kEnabled, on);
}

// Writes the drawn state directly, with no click, so a fill can use it without setting off
// MarkChanged.
void MPPCServerSetup::SetToggle(const char* name, bool on, const char* view)
{
    if (HvComponent* c = In(view, name)) c->state = on ? kSetupSelected : kNormal;
}

bool MPPCServerSetup::ToggleOn(const char* view, const char* name, bool needEnabled) const
{
    // With needEnabled a disabled toggle reads as off even if it is still drawn selected.
    // SendAllRequests relies on that for the options ApplyLobbyConfig switches off for a mode.
    const HvComponent* c = In(view, name);
    return c && c->state == kSetupSelected && (!needEnabled || c->IsEnabled());
}

void MPPCServerSetup::FindControls()
{
    // The info box comes first because the views are looked up inside it, and In depends on
    // views_. Any of these may end up null, which the users of the pointers test.
    infoBox_ = dynamic_cast<HvContainer*>(FindChild("INFOBOX"));
    for (size_t i = 0; i < 4; ++i)
        views_[i] = infoBox_ ? dynamic_cast<HvContainer*>(infoBox_->FindComponent(kSetupViews[i])) : nullptr;
    password_ = In(kSetupServer, "PWRD");
    serverName_ = In(kSetupServer, "SNAMETEXT");
    countdown_ = FindChild("SUB2");
    auto* box = views_[1] ? dynamic_cast<HvContainer*>(views_[1]->FindComponent("MISSIONBOX")) : nullptr;
    missions_ = box ? dynamic_cast<HvPager*>(box->FindComponent("MISSION_LIST")) : nullptr;
    scriptText_ = box ? box->FindComponent("SCRIPT_TXT") : nullptr;
    scriptText2_ = box ? box->FindComponent("SCRIPT_TXT2") : nullptr;
    // Only the first square is found by name; the other three are taken from the next positions in
    // the container. The four must therefore stay side by side and in team order in the layout.
    const int32_t first = views_[0] ? views_[0]->IndexOfComponent(HvWString("SQUARE0")) : -1;
    for (int32_t i = 0; i < 4; ++i) squares_[size_t(i)] = first < 0 ? nullptr : views_[0]->GetComponentAt(first + i);
    auto* chat = dynamic_cast<HvContainer*>(In(nullptr, "CHATBOX"));
    chatEdit_ = chat ? chat->FindComponent("EDIT") : nullptr;
}

void MPPCServerSetup::Activate()
{
    HvScreen::Activate();
    // The cached pointers are looked up again when ControlsDue asks for it; the lines below depend
    // on them.
    if (ControlsDue()) FindControls();
    if (missions_) missions_->firstRowName = HvWString("MISSION_0");
    ShowScriptTexts(false);
    // The same limits, 15 and 20 characters, are used when FillFromSettings cuts the record's
    // password and name, so a filled box holds no more than could be typed.
    if (auto* p = dynamic_cast<HvTextBox6*>(password_)) p->maxLength = 15;
    if (auto* n = dynamic_cast<HvTextBox6*>(serverName_)) n->maxLength = 20;
    if (!showing_) ClickComponent(HvWString("INFOTAB0"));
}

void MPPCServerSetup::ShowScreen()
{
    // SetVisible(true) clicks the tab of the mode: the same click while the
    // showing activates the screen would be undone at once.
    showing_ = true;
    HvScreen::ShowScreen();
    showing_ = false;
}

void MPPCServerSetup::ShowScriptTexts(bool shown)
{
    // The mission list and the two script lines take the same place, so one goes when the other
    // comes.
    if (missions_) missions_->SetVisible(!shown);
    if (scriptText_) scriptText_->SetVisible(shown);
    if (scriptText2_) scriptText2_->SetVisible(shown);
    // Hiding ends here: the texts are built only when shown, so the script's name is read afresh
    // each time.
    if (!shown) return;
    HvWString line = MultiText::Text(kScriptText);
    line += MultiText::Wide(Script().BaseName());
    ScreenText::Set(scriptText_, line);
    ScreenText::Set(scriptText2_, MultiText::Text(kScriptText2));
}

void MPPCServerSetup::SetVisible(bool visible)
{
    // Both flags start clean with each showing and hiding, whatever state an earlier use of the
    // screen left behind.
    changed = false;
    suppress = false;
    HvScreen::SetVisible(visible);
    SetCursorVisible(visible);
    HvComponent* ok = In(nullptr, "OK");
    if (!visible) {
        // Read-only mode lasts for one showing. It is cleared on hiding, so a caller who wants it
        // has to set summaryOnly again before the next showing.
        if (summaryOnly) {
            if (HvComponent* pda = In(nullptr, "PDA_CENTER")) pda->SetFlag(kEnabled, true);
            summaryOnly = false;
        }
        if (ok) ok->SetFlag(kEnabled, false);
        return;
    }
    if (auto* after = dynamic_cast<MPPCAfterAction*>(Dialog("MPAFTER_ACTION"))) after->saveAllowed = 0;
    if (infoBox_) infoBox_->frameIndex = summaryOnly ? 0 : 2;
    SetTextId(nullptr, "SUB", summaryOnly ? kSummaryTitle : kTitle);
    const bool server = IsServer();
    // Script files can be saved and loaded only where the local player is the server and the
    // screen is open for editing.
    SetEnabled(nullptr, "SAVE", !summaryOnly && server);
    SetEnabled(nullptr, "LOAD", !summaryOnly && server);
    if (summaryOnly) {
        if (ok) ok->SetFlag(kEnabled, false);
        SetEnabled(nullptr, "PDA_CENTER", false);
    }
    // The tab is chosen by a click, which goes through OnClick to ShowView, so the pages switch
    // the same way as for the player: INFOTAB3 is the summary, INFOTAB0 the gameplay page.
    ClickComponent(HvWString(summaryOnly ? "INFOTAB3" : "INFOTAB0"));
    for (const char* t : {"INFOTAB0", "INFOTAB1", "INFOTAB2", "INFOTAB3"})
        if (HvComponent* tab = In(nullptr, t)) tab->SetVisible(!summaryOnly);
    if (chatEdit_ && chatEdit_->parent) chatEdit_->parent->SendClick(chatEdit_);
    // The fill writes many controls; with suppress set, a MarkChanged set off by one of them does
    // not enable OK.
    suppress = true;
    LoadCurrentSettings();
    // A fill ends on the kit restriction of this index: shown already.
    if (!shown_) ShowKit(kitIndex);
    suppress = false;
    changed = false;
    // Done after the fill, because the fill rebuilds the mission list that this may hide.
    ShowScriptTexts(Script().IsLoaded());
    // OK stays off until MarkChanged turns it on, so an untouched setup cannot be accepted by that
    // button.
    if (ok) ok->SetFlag(kEnabled, false);
}

void MPPCServerSetup::MarkChanged()
{
    // Reset even while suppressed: whatever called this may have altered a control, so the next
    // fill must not be skipped as already shown.
    shown_.reset();
    if (suppress) return;
    changed = true;
    if (HvComponent* ok = In(nullptr, "OK")) ok->SetFlag(kEnabled, true);
    // After an edit the setup is no longer just the loaded script, so its name gives way to the
    // mission list.
    ShowScriptTexts(false);
}

HvComponent* MPPCServerSetup::Pick(int32_t px, int32_t py)
{
    // In read-only mode a hit on anything but CANCEL or EDIT is reported as no hit, so the
    // controls can be seen but not operated, and no single one has to be disabled for it.
    if (!IsVisible()) return nullptr;
    HvComponent* hit = HvScreen::Pick(px, py);
    if (summaryOnly && hit && !(hit->name == HvWString("CANCEL")) && !(hit->name == HvWString("EDIT"))) return nullptr;
    return hit;
}

void MPPCServerSetup::StartCountdown()
{
    const OrlGameInfo* s = Settings();
    float seconds = s ? s->remainingSetupTime : 0.0f;
    // Written as a negated comparison so that NaN is caught along with negative values; both
    // become 0. The upper limit that follows keeps the product within what an unsigned integer can
    // hold.
    if (!(seconds >= 0.0f)) seconds = 0.0f;
    seconds = std::min(seconds, float(kMaxCountdownSeconds));
    // An absolute time in the clock's milliseconds: at 10000 with 90 seconds left the deadline is
    // 100000. The sum is taken unsigned so that it may wrap as the clock does.
    deadlineMs = int32_t(NowMs() + uint32_t(seconds * 1000.0f));
}

void MPPCServerSetup::ShowCountdown(int32_t remaining)
{
    remaining = std::max(remaining, 0);
    // Render calls this each frame, so an unchanged value is not written again unless the label
    // has lost its text.
    if (remaining == lastShownMs && countdown_ && ScreenText::Get(countdown_).Length() > 0) return;
    lastShownMs = remaining;
    char text[32];
    // Whole seconds are cut, not rounded: 125999 ms shows 02:05.
    std::snprintf(text, sizeof text, "%02d:%02d Remaining", remaining / 1000 / 60 % 60, remaining / 1000 % 60);
    ScreenText::Set(countdown_, MultiText::Wide(text));
    // The label lights up for the last six seconds, from 5999 ms down.
    if (countdown_) countdown_->SetFlag(kHighlighted, remaining < 6000);
}

void MPPCServerSetup::Render()
{
    HvScreen::Render();
    const OrlGameInfo* s = Settings();
    // The difference is taken unsigned and then read as signed, so it stays right when the clock
    // wraps between the two times. Just past the deadline it is negative, for example 100000 -
    // 100016 = -16, and ShowCountdown shows that as 0.
    if (s && s->autoStart) ShowCountdown(int32_t(uint32_t(deadlineMs) - NowMs()));
}

// ---- tables ------------------------------------------------------------------

int32_t MPPCServerSetup::SetupTimeIndex(bool autoStart, float seconds)
{
    // Index 7 is the choice without auto-start. Otherwise the first table entry not shorter than
    // the time is taken, which rounds up, and a time beyond the table gets the longest entry, 6.
    if (!autoStart) return 7;
    for (int32_t i = 0; i < 7; ++i)
        if (float(kSetupTimes[i]) >= seconds) return i;
    return 6;
}

int32_t MPPCServerSetup::AfterActionIndex(float seconds)
{
    // Rounds up to the next table entry like the function above, with 5, the last one, for
    // anything longer.
    for (int32_t i = 0; i < 6; ++i)
        if (float(kAfterActionTimes[i]) >= seconds) return i;
    return 5;
}

namespace {
// A settings record's time limit in whole seconds within what the texts show;
// a damaged record's value that is no number is no limit.
int32_t LimitSeconds(float seconds)
{
    // The NaN test has to come first: std::clamp hands NaN through, and converting it to an
    // integer is undefined. Fractions are cut, so 90.9 gives 90.
    return std::isnan(seconds) ? 0 : int32_t(std::clamp(seconds, 0.0f, float(MultiText::kMaxSeconds)));
}
} // namespace

int32_t MPPCServerSetup::TimeLimitIndex(float seconds)
{
    // Rounds up as well, but a limit beyond the table gives entry 0 here, where the two functions
    // above give their last entry.
    for (int32_t i = 0; i < 9; ++i)
        if (float(kTimeLimits[i]) >= seconds) return i;
    return 0;
}

int32_t MPPCServerSetup::ClampPlayers(uint32_t count)
{
    // Clamped while still unsigned; converted first, a huge count would turn negative and end at
    // the minimum instead of the maximum.
    return int32_t(std::clamp<uint32_t>(count, uint32_t(kMinPlayers), uint32_t(kMaxPlayers)));
}

std::string MPPCServerSetup::MinutesSeconds(int32_t seconds)
{
    char text[24];
    // Minutes are not carried into hours: 3725 seconds gives "62:05".
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    return text;
}

// ---- options -----------------------------------------------------------------

int32_t MPPCServerSetup::GetLobbyConfig() const { return int32_t(modeId - kModeBase); }

void MPPCServerSetup::ShowModeText()
{
    // modeId is itself the text id, kModeBase plus the mode, which is why GetLobbyConfig gets the
    // mode back by subtraction.
    SetTextId(kSetupGameplay, "MODETEXT", modeId);
    SetTextId(kSetupSummary, "MODETEXT", modeId);
}

void MPPCServerSetup::ShowTimeLimit(int32_t seconds)
{
    shown_.reset();
    // Zero or less is shown as the "no limit" text, not as 00:00.
    const HvWString text = seconds > 0 ? MultiText::Wide(MinutesSeconds(seconds)) : MultiText::Text(kNoTime);
    SetText(kSetupGameplay, "TIMETEXT", text);
    SetText(kSetupSummary, "TIMELIMITTEXT", text);
}

void MPPCServerSetup::ShowKitRestriction(int32_t index)
{
    // The wrapper for callers that change the choice. ShowKit leaves shown_ alone, and neither of
    // the two changes kitIndex.
    shown_.reset();
    ShowKit(index);
}

void MPPCServerSetup::ShowKit(int32_t index)
{
    const bool any = !catalog.kitRestrictions.empty();
    SetEnabled(kSetupGameplay, "KITRESTRICTIONLEFT", any);
    SetEnabled(kSetupGameplay, "KITRESTRICTIONRIGHT", any);
    HvWString text;
    if (any && index >= 0 && size_t(index) < catalog.kitRestrictions.size()) {
        std::string name = catalog.kitRestrictions[size_t(index)];
        if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
        const HvStrMgr* strings = HvStrMgr::Get();
        // The file name without its extension is the key of the translated name. An empty result
        // or one beginning with "!" counts as not translated, and the bare file name is shown.
        text = strings ? strings->GetTextByKey(name.c_str()) : HvWString();
        if (text.Length() == 0 || text.StartsWith(u"!")) text = MultiText::Wide(name);
    }
    SetText(kSetupGameplay, "KITTEXT", text);
    SetText(kSetupSummary, "KITRESTRICTIONTEXT", text);
}

void MPPCServerSetup::ShowSquare(int32_t team)
{
    // Team must be 0 to 3 here; CycleTeamCompany checks the numbers that come from clicks.
    HvComponent* square = squares_[size_t(team)];
    if (!square) return;
    const uint32_t entry = uint32_t(kSetupSquareBase + companies[size_t(team)]);
    square->colourId = entry;
    // A square with its own list of colours gets the first entry changed too, so that both places
    // agree.
    if (!square->colourIds.empty()) square->colourIds[0] = entry;
}

void MPPCServerSetup::CycleTeamCompany(int32_t team)
{
    shown_.reset();
    // Teams 0 to 3 step their own company through 1 to 5, with 5 followed by 1. Any other number,
    // in practice -1 from ApplyLobbyConfig, reloads all four instead.
    if (team >= 0 && team < 4) {
        companies[size_t(team)] = SetupWrap(companies[size_t(team)], 1, 1, 5);
        ShowSquare(team);
        return;
    }
    const OrlGameInfo* s = Settings();
    for (int32_t t = 0; t < 4; ++t) {
        // The record's array has an entry before the four teams, so team t reads entry t + 1.
        // Values are held within 1 to 5 because ShowSquare turns them into a colour id; without a
        // record each team gets 5.
        companies[size_t(t)] = s ? std::clamp<int32_t>(int32_t(s->platoonCompanies[size_t(t + 1)]), 1, 5) : 5;
        ShowSquare(t);
    }
}

void MPPCServerSetup::SetRespawnType(int32_t type)
{
    shown_.reset();
    respawnType = std::clamp(type, 0, 3);
    SetTextId(kSetupGameplay, "RESPAWNTEXT", kRespawnBase + uint32_t(respawnType));
    HvWString summary = MultiText::Text(kRespawnBase + uint32_t(respawnType));
    summary += HvWString(" ");
    // In mode 2 respawning and AI backup exclude each other, so any respawn type but 0 switches
    // the backup off and disables it on both views. OnOption does the reverse when the backup is
    // selected.
    if (respawnType != 0 && GetLobbyConfig() == 2)
        for (const char* view : {kSetupGameplay, kSetupSummary}) {
            SetToggle("AIBACKUP", false, view);
            SetEnabled(view, "AIBACKUP", false);
        }
    // Only types 1 and 2 have a number of respawns; for 0 and 3 its buttons are disabled and the
    // index goes back to 0.
    const bool counted = respawnType == 1 || respawnType == 2;
    SetEnabled(kSetupGameplay, "RESPAWNNUMBERLEFT", counted);
    SetEnabled(kSetupGameplay, "RESPAWNNUMBERRIGHT", counted);
    if (counted) {
        const OrlGameInfo* s = Settings();
        // respawnIndex is the count less one: a recorded count of 3 gives index 2 and shows "3". A
        // count outside the range leaves the index as it was.
        if (s && s->respawnCount >= 1 && s->respawnCount <= uint32_t(kRespawnCounts))
            respawnIndex = int32_t(s->respawnCount) - 1;
        SetText(kSetupGameplay, "RESPAWNNUMBERTEXT", SetupNum(respawnIndex + 1));
        summary += SetupNum(respawnIndex + 1);
    } else {
        SetTextId(kSetupGameplay, "RESPAWNNUMBERTEXT", kNoCount);
        respawnIndex = 0;
    }
    SetText(kSetupSummary, "RESPAWNTEXT", summary);
}

void MPPCServerSetup::ApplyLobbyConfig(int32_t mode)
{
    shown_.reset();
    const OrlGameInfo* s = Settings();
    // Sets a toggle alike on the gameplay and summary views, so the two pages cannot disagree
    // after a change of mode.
    const auto both = [&](const char* name, bool on, bool enabled) {
        for (const char* view : {kSetupGameplay, kSetupSummary}) {
            SetToggle(name, on, view);
            SetEnabled(view, name, enabled);
        }
    };
    const uint32_t difficulty = s ? std::min<uint32_t>(s->difficulty, 2) : 1;
    if (mode == 2) {
        // The backup has to be set before the respawn type. SetRespawnType may switch it off
        // again, and in the opposite order this line would turn it back on. SetRespawnType also
        // reads the mode from modeId, so callers set modeId before they come here.
        both("AIBACKUP", s && s->aiBackup, true);
        SetRespawnType(s ? int32_t(std::min<uint32_t>(s->respawnType, 3)) : 0);
        both("RANDOMTEAMS", false, false);
        SetToggle("RANDOMINSERTIONS", false, kSetupMap);
        SetToggle("RANDOMINSERTIONS", false, kSetupSummary);
        SetEnabled(kSetupMap, "RANDOMINSERTIONS", false);
        difficultyId = kDifficultyFirst + difficulty;
        for (const char* name : {"DIFFICULTYTEXT", "DIFFICULTYLEFT", "DIFFICULTYRIGHT"})
            SetEnabled(kSetupGameplay, name, true);
        // The first team gets company 2. The other three get 5, and their squares are disabled
        // further down.
        companies = {2, 5, 5, 5};
    } else if (mode == 3 || mode == 4) {
        both("AIBACKUP", false, false);
        both("RANDOMTEAMS", mode == 4 && s && s->randomTeams, mode == 4);
        const bool zones = s && s->randomZones;
        SetToggle("RANDOMINSERTIONS", zones, kSetupMap);
        SetToggle("RANDOMINSERTIONS", zones, kSetupSummary);
        SetEnabled(kSetupMap, "RANDOMINSERTIONS", true);
        // Modes 3 and 4 have a fixed difficulty, the middle of the three. The disabled text is
        // what later tells SendAllRequests to send 1.
        difficultyId = kDifficultyFirst + 1;
        for (const char* name : {"DIFFICULTYTEXT", "DIFFICULTYLEFT", "DIFFICULTYRIGHT"})
            SetEnabled(kSetupGameplay, name, false);
        if (mode == 3) companies = {5, 5, 5, 5};
    } else {
        // Any other mode changes no control; apart from shown_ nothing has been touched at this
        // point.
        return;
    }
    SetTextId(kSetupGameplay, "DIFFICULTYTEXT", difficultyId);
    SetTextId(kSetupSummary, "DIFFICULTYTEXT", difficultyId);
    // Mode 4 is the one where companies are chosen per team, so they come from the record instead
    // of a fixed set.
    if (mode == 4) CycleTeamCompany(-1);
    const int32_t first = views_[0] ? views_[0]->IndexOfComponent(HvWString("TEAMBTN0")) : -1;
    for (int32_t t = 0; t < 4; ++t) {
        ShowSquare(t);
        // All four squares are enabled in mode 4, the first alone in mode 2, and none in mode 3.
        // The buttons that step the companies work in mode 4 only.
        const bool on = mode == 4 || (mode == 2 && t == 0);
        if (squares_[size_t(t)]) squares_[size_t(t)]->SetFlag(kEnabled, on);
        if (HvComponent* b = first < 0 ? nullptr : views_[0]->GetComponentAt(first + t)) b->SetFlag(kEnabled, mode == 4);
    }
}

void MPPCServerSetup::ShowMaxPlayers()
{
    SetText(kSetupServer, "MAXPLAYERSTEXT", SetupNum(maxPlayers));
    SetText(kSetupSummary, "MAXPLAYERSTEXT", SetupNum(maxPlayers));
}

void MPPCServerSetup::ShowIff()
{
    SetTextId(kSetupGameplay, "IFFTEXT", kIffBase + uint32_t(iffIndex));
    SetTextId(kSetupSummary, "IFFTEXT", kIffBase + uint32_t(iffIndex));
}

void MPPCServerSetup::ShowMapReps() { SetText(kSetupMap, "MAPREPSTEXT", SetupNum(mapRepetitions)); }

// Collects what a fill reads from the record together with the members and list position it leaves
// behind. Equal keys let FillFromSettings skip its work, so a setting added to the fill has to be
// added here too, or a change of it alone would not reach the controls.
MPPCServerSetup::FillKey MPPCServerSetup::CurrentFillKey(const OrlGameInfo& s) const
{
    FillKey k;
    k.settings = &s;
    // With the tree's generation in the key, a fill made under another generation does not count
    // as still shown.
    k.tree = HvContainer::TreeGeneration();
    k.lobbyConfig = s.lobbyConfig;
    k.nextMap = s.mapScriptMods[0];
    k.repeats = s.mapScriptMods[1];
    k.respawnType = s.respawnType;
    k.respawnCount = s.respawnCount;
    k.maxPlayers = s.mMaxPlayers;
    k.difficulty = s.difficulty;
    k.gameType = s.gameTypeIndex;
    k.mission = s.missionIndex;
    k.setupTime = s.setupTime;
    k.afterActionTime = s.afterActionTime;
    k.timeLimit = s.gameTimeLimit;
    k.autoStart = s.autoStart != 0;
    k.passwordRequired = s.mPlayerPasswordRequired;
    k.observers = s.allowObservers != 0;
    k.arcade = s.arcadeMode != 0;
    k.autoTarget = s.allowAutoTarget != 0;
    k.heartbeat = s.heartbeatOn != 0;
    const OrlStateMgr* state = OrlStateMgr::Existing();
    const OrlOptions* options = state ? state->GetOptions() : nullptr;
    // Must follow the same rule as the fill: with state byte 1 the player's own option decides,
    // otherwise the record.
    k.threat = ((StateWord() >> 16) & 0xFF) == 1 && options ? options->threatIndicatorEnabled != 0
                                                            : s.threatIndicator != 0;
    k.aiBackup = s.aiBackup != 0;
    k.randomTeams = s.randomTeams != 0;
    k.randomZones = s.randomZones != 0;
    k.iff = s.iff;
    k.companies = s.platoonCompanies;
    k.gameName = s.mGameName;
    if (s.mPlayerPasswordRequired) k.password = HvString(JoinPassword().c_str());
    k.kit = s.kitRestrictionFile;
    if (missions_) {
        // Scrolling or selecting another row changes the key, so the next load puts the list back
        // on the record's mission.
        k.firstVisible = missions_->firstVisible;
        k.selectedRow = missions_->selectedRow;
        k.itemCount = missions_->itemCount;
    }
    // The screen's own edit state. If one of these members differs from what the last fill left,
    // that fill is no longer what the controls show.
    k.edited = {modeId,        difficultyId, preId,        postId,           nextMapId,       mapRepetitions,
                respawnIndex,  iffIndex,     kitIndex,     timeIndex,        respawnType,     selectedGameType,
                selectedMission, maxPlayers, companies,    gameTypeList.size(), missionList.size()};
    return k;
}

void MPPCServerSetup::LoadCurrentSettings() { FillFromSettings(true); }

void MPPCServerSetup::FillFromSettings(bool gather)
{
    // The lists are gathered into a second catalogue and compared, so unchanged data leaves the
    // one in use alone. Without gather the present catalogue is taken as it is, which the commit
    // from Accept uses.
    if (gather) GatherCatalog(gathered_);
    const bool sameCatalog = !gather || gathered_ == catalog;
    if (!sameCatalog) std::swap(catalog, gathered_);
    const OrlGameInfo* s = Settings();
    if (!s) return;
    // The controls still show this very fill: only the deadline is new.
    if (sameCatalog && shown_ && *shown_ == CurrentFillKey(*s)) {
        // The time left is not part of the key, so the deadline is taken anew even when nothing
        // else has changed.
        StartCountdown();
        return;
    }
    // Saved and put back rather than cleared, because several callers have already set it and go
    // on needing it after the fill.
    const bool was = suppress;
    suppress = true;
    // Limited from above while unsigned, then from below: 0xFFFFFFFF becomes 4, and 0 becomes 2.
    // Converting first would make the large value negative and end at 2.
    const int32_t mode = std::clamp<int32_t>(int32_t(std::min<uint32_t>(s->lobbyConfig, 4)), 2, 4);
    modeId = kModeBase + uint32_t(mode);
    ShowModeText();
    ApplyLobbyConfig(mode);
    nextMapId = kNextMapFirst + std::min<uint32_t>(s->mapScriptMods[0], 2);
    SetTextId(kSetupMap, "NEXTMAPTEXT", nextMapId);
    mapRepetitions = std::clamp<int32_t>(int32_t(std::min<uint32_t>(s->mapScriptMods[1], 10)), 1, 10);
    ShowMapReps();
    FillGameTypeList();
    // The entry for all game types has the index just past the last real type: with five types, 0
    // to 4, it is 5. The record says the same with kNoIndex. If the recorded type is not in the
    // list, the first entry stays selected.
    const int32_t allEntry = int32_t(catalog.gameTypes.size());
    for (size_t i = 0; i < gameTypeList.size(); ++i)
        if (gameTypeList[i] == (s->gameTypeIndex == OrlGameSettings::kNoIndex ? allEntry : int32_t(s->gameTypeIndex)))
            selectedGameType = int32_t(i);
    ShowGameType();
    // The mission list depends on the selected game type, and the recorded mission is searched in
    // that list, so these steps cannot change places.
    BuildMissionList();
    SelectCurrentMission();
    StartCountdown();
    preId = kPreFirst + uint32_t(SetupTimeIndex(s->autoStart != 0, s->setupTime));
    SetTextId(kSetupServer, "PRETEXT", preId);
    postId = kPostFirst + uint32_t(AfterActionIndex(s->afterActionTime));
    SetTextId(kSetupServer, "POSTTEXT", postId);
    ScreenText::Set(serverName_, MultiText::Wide(MultiText::Cut(s->mGameName.CStr(), 20)));
    ScreenText::Set(password_, MultiText::Wide(s->mPlayerPasswordRequired ? MultiText::Cut(JoinPassword(), 15) : ""));
    // ApplyLobbyConfig sets the respawn type for mode 2 alone; this call covers modes 3 and 4 as
    // well.
    SetRespawnType(int32_t(std::min<uint32_t>(s->respawnType, 3)));
    for (const char* view : {kSetupServer, kSetupSummary}) SetToggle("ALLOWOBSERVERS", s->allowObservers, view);
    for (const char* view : {kSetupGameplay, kSetupSummary}) {
        SetToggle("ARCADEMODE", s->arcadeMode, view);
        SetToggle("ALLOWAUTOTARGET", s->allowAutoTarget, view);
        SetToggle("HEARTBEATON", s->heartbeatOn, view);
    }
    maxPlayers = uint16_t(ClampPlayers(s->mMaxPlayers));
    ShowMaxPlayers();
    const OrlStateMgr* state = OrlStateMgr::Existing();
    const OrlOptions* options = state ? state->GetOptions() : nullptr;
    const bool threat = ((StateWord() >> 16) & 0xFF) == 1 && options ? options->threatIndicatorEnabled != 0
                                                                     : s->threatIndicator != 0;
    for (const char* view : {kSetupGameplay, kSetupSummary}) SetToggle("THREATINDICATOR", threat, view);
    iffIndex = std::clamp<int32_t>(s->iff, 0, kIffCount - 1);
    ShowIff();
    // The index is the table entry from which the buttons step, while the text shows the record's
    // own limit, which may lie between two entries.
    timeIndex = TimeLimitIndex(std::isnan(s->gameTimeLimit) ? 0.0f : s->gameTimeLimit);
    ShowTimeLimit(LimitSeconds(s->gameTimeLimit));
    kitIndex = 0;
    const std::string kit = SetupLower(s->kitRestrictionFile.CStr() ? s->kitRestrictionFile.CStr() : "");
    for (size_t i = 0; i < catalog.kitRestrictions.size(); ++i) {
        std::string name = SetupLower(catalog.kitRestrictions[i]);
        // A match ignores case and accepts a catalogue name that ends in the recorded one, so
        // "basic.kit" finds "custom\Basic.kit". The last match wins, and without one the index
        // stays 0.
        if (name == kit || (name.size() > kit.size() && name.compare(name.size() - kit.size(), kit.size(), kit) == 0))
            kitIndex = int32_t(i);
    }
    ShowKitRestriction(kitIndex);
    suppress = was;
    // The key is taken last, since the helpers above reset shown_ and still change members that
    // are part of it.
    shown_ = CurrentFillKey(*s);
}

void MPPCServerSetup::ShowAssignedSettings()
{
    // Writes the record to the summary page without changing the edit members.
    // HandleTakeServerAccess calls it when the access goes to another player. The selected type,
    // kit, respawn number and player limit are still those of the last fill or edit.
    shown_.reset();
    const OrlGameInfo* s = Settings();
    if (!s) return;
    SetTextId(kSetupSummary, "MODETEXT", kModeBase + std::min<uint32_t>(s->lobbyConfig, 4));
    const bool all = s->gameTypeIndex == OrlGameSettings::kNoIndex;
    HvWString type = MultiText::Text(kAllTypes);
    if (!all && selectedGameType >= 0 && size_t(selectedGameType) < gameTypeList.size()) {
        // An entry past the last type keeps the "all types" label set above.
        const int32_t g = gameTypeList[size_t(selectedGameType)];
        if (g >= 0 && size_t(g) < catalog.gameTypes.size()) type = catalog.gameTypes[size_t(g)].name;
    }
    SetText(kSetupSummary, "GAMETYPETEXT", type);
    SetToggle("ALLOWOBSERVERS", s->allowObservers, kSetupSummary);
    SetToggle("ARCADEMODE", s->arcadeMode, kSetupSummary);
    SetToggle("ALLOWAUTOTARGET", s->allowAutoTarget, kSetupSummary);
    SetToggle("HEARTBEATON", s->heartbeatOn, kSetupSummary);
    const OrlStateMgr* state = OrlStateMgr::Existing();
    const OrlOptions* options = state ? state->GetOptions() : nullptr;
    SetToggle("THREATINDICATOR",
              ((StateWord() >> 16) & 0xFF) == 1 && options ? options->threatIndicatorEnabled != 0 : s->threatIndicator != 0,
              kSetupSummary);
    SetToggle("RANDOMINSERTIONS", s->randomZones, kSetupSummary);
    SetToggle("AIBACKUP", s->aiBackup, kSetupSummary);
    SetToggle("RANDOMTEAMS", s->randomTeams, kSetupSummary);
    SetText(kSetupSummary, "MAXPLAYERSTEXT", SetupNum(maxPlayers));
    SetTextId(kSetupSummary, "IFFTEXT", kIffBase + uint32_t(std::clamp<int32_t>(s->iff, 0, kIffCount - 1)));
    const int32_t limit = LimitSeconds(s->gameTimeLimit);
    SetText(kSetupSummary, "TIMELIMITTEXT", limit > 0 ? MultiText::Wide(MinutesSeconds(limit)) : MultiText::Text(kNoTime));
    HvWString kit;
    if (kitIndex >= 0 && size_t(kitIndex) < catalog.kitRestrictions.size())
        kit = MultiText::Wide(catalog.kitRestrictions[size_t(kitIndex)]);
    SetText(kSetupSummary, "KITRESTRICTIONTEXT", kit);
    const uint32_t rt = std::min<uint32_t>(s->respawnType, 3);
    HvWString respawn = MultiText::Text(kRespawnBase + rt);
    if (rt == 1 || rt == 2) {
        respawn += HvWString(" ");
        respawn += SetupNum(respawnIndex + 1);
    }
    SetText(kSetupSummary, "RESPAWNTEXT", respawn);
    SetTextId(kSetupSummary, "DIFFICULTYTEXT", kDifficultyFirst + std::min<uint32_t>(s->difficulty, 2));
    const SetupMission* m = SelectedMission();
    // With all types allowed a mission goes by its mission name, with a single type by its map
    // name; BuildMissionList labels the list by the same rule.
    SetText(kSetupSummary, "MAPTEXT", m ? (all ? m->missionName : m->mapName) : HvWString());
}

// The requests of every option, in the rules manager's order.
void MPPCServerSetup::SendAllRequests()
{
    // The full set is sent whether or not an option was edited. The three mode texts become the
    // numbers 2, 3 and 4 the server uses.
    const int32_t mode = modeId == kModeFirst ? 2 : modeId == kModeLast ? 4 : 3;
    SetupPostInt(243, mode);
    // The order of 249 and 274 depends on the backup. When it is on, the respawn type goes first
    // and the backup follows; when it is off, it is cleared before the type is sent. The two
    // exclude each other in mode 2, and this way they are not both on between two messages.
    const bool backup = ToggleOn(kSetupGameplay, "AIBACKUP", true);
    if (backup) {
        SetupPostInt(249, respawnType);
        SetupPostBool(274, true);
    } else {
        SetupPostBool(274, false);
        SetupPostInt(249, respawnType);
    }
    // Sent as a count from 1, so index 2 goes out as 3; types without a number send none.
    if (respawnType == 1 || respawnType == 2) SetupPostInt(266, respawnIndex + 1);
    for (int32_t t = 0; t < 4; ++t)
        if (HvGameMessage* m = HvGameMessage::Create(251)) {
            // The company comes first, then the team, counted from 1 here although the array
            // starts at 0.
            m->AddParam(HvInt::Create(companies[size_t(t)]));
            m->AddParam(HvInt::Create(t + 1));
            HvScreen::PostToServer(m);
        }
    SetupPostBool(276, ToggleOn(kSetupGameplay, "RANDOMTEAMS", true));
    SetupPostBool(268, ToggleOn(kSetupMap, "RANDOMINSERTIONS", true));
    const HvComponent* difficulty = In(kSetupGameplay, "DIFFICULTYTEXT");
    // A disabled difficulty means the mode fixes it, and the middle value is sent whatever
    // difficultyId holds.
    SetupPostInt(264, difficulty && difficulty->IsEnabled() ? int32_t(difficultyId - kDifficultyFirst) : 1);
    PostMissionLock();
    SetupPostBool(270, ToggleOn(kSetupServer, "ALLOWOBSERVERS", false));
    SetupPostBool(320, ToggleOn(kSetupGameplay, "ALLOWAUTOTARGET", false));
    SetupPostBool(322, ToggleOn(kSetupGameplay, "HEARTBEATON", false));
    SetupPostBool(272, ToggleOn(kSetupGameplay, "ARCADEMODE", false));
    SetupPostBool(237, ToggleOn(kSetupGameplay, "THREATINDICATOR", false));
    SetupPostInt(290, iffIndex);
    if (HvGameMessage* m = HvGameMessage::Create(233)) {
        m->AddParam(HvUShort::Create(maxPlayers));
        HvScreen::PostToServer(m);
    }
    SetupPostInt(247, kTimeLimits[std::clamp(timeIndex, 0, 8)]);
    const int32_t setup = kSetupTimes[std::clamp<int32_t>(int32_t(preId - kPreFirst), 0, 7)];
    // A time of 0 stands for no auto-start: 260 carries false, 262 is left out, and the count-down
    // label is hidden.
    SetupPostBool(260, setup != 0);
    if (setup != 0) SetupPostFloat(262, float(setup));
    if (countdown_) countdown_->SetVisible(setup != 0);
    SetupPostFloat(324, float(kAfterActionTimes[std::clamp<int32_t>(int32_t(postId - kPostFirst), 0, 5)]));
    const std::string typed = MultiText::Narrow(ScreenText::Get(password_));
    if (HvGameMessage* m = HvGameMessage::Create(235)) {
        // The flag says whether a password is wanted, and the text follows only when it is. An
        // empty box therefore removes the requirement.
        m->AddParam(HvBool::Create(!typed.empty()));
        if (!typed.empty()) m->AddParam(HvStr::Create(HvString(typed.c_str())));
        HvScreen::PostToServer(m);
    }
    if (HvGameMessage* m = HvGameMessage::Create(288)) {
        const std::string kit = kitIndex >= 0 && size_t(kitIndex) < catalog.kitRestrictions.size()
                                    ? catalog.kitRestrictions[size_t(kitIndex)]
                                    : std::string();
        m->AddParam(HvStr::Create(HvString(kit.c_str())));
        HvScreen::PostToServer(m);
    }
    PostScriptMode();
    // The name is kept in the player's options as well as sent. This message goes through the
    // router directly, so the method gives up its own reference at the end, also when there is no
    // router.
    if (((StateWord() >> 16) & 0xFF) == 2) {
        const std::string name = MultiText::Narrow(ScreenText::Get(serverName_));
        const OrlStateMgr* state = OrlStateMgr::Existing();
        if (OrlOptions* options = state ? state->GetOptions() : nullptr) options->mpGameName = HvString(name.c_str());
        if (HvGameMessage* m = HvGameMessage::Create(231)) {
            m->AddParam(HvUInt::Create(1));
            m->AddParam(HvStr::Create(HvString(name.c_str())));
            m->SetRecipientsRelation1(1);
            if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(1, m, false);
            m->Release();
        }
    }
}

void MPPCServerSetup::PostMissionLock()
{
    const SetupMission* mission = SelectedMission();
    // Without a selected mission nothing is sent, so no mission is locked by this call.
    if (!mission) return;
    HvGameMessage* m = HvGameMessage::Create(384);
    if (!m) return;
    m->AddParam(HvStr::Create(HvString(mission->fileName.c_str())));
    const bool all = AllTypesSelected();
    m->AddParam(HvBool::Create(!all));
    if (!all) {
        // BuildMissionList fills the list only when selectedGameType is a position in
        // gameTypeList, so a selected mission means there is an entry to read here.
        const int32_t g = gameTypeList[size_t(selectedGameType)];
        m->AddParam(HvStr::Create(HvString(catalog.gameTypes[size_t(g)].fileName.c_str())));
    }
    HvScreen::PostToServer(m);
}

void MPPCServerSetup::PostScriptMode()
{
    if (HvGameMessage* m = HvGameMessage::Create(308)) {
        // Text ids are turned back into a number from 0 before they leave the screen.
        m->AddParam(HvInt::Create(int32_t(nextMapId - kNextMapFirst)));
        m->AddParam(HvInt::Create(mapRepetitions));
        HvScreen::PostToServer(m);
    }
}

// ---- game types, missions, rotation -----------------------------------------

bool MPPCServerSetup::AllTypesSelected() const
{
    // True for the extra entry FillGameTypeList may add at the end, whose value is the number of
    // game types and so matches no real one.
    return selectedGameType >= 0 && size_t(selectedGameType) < gameTypeList.size() &&
           gameTypeList[size_t(selectedGameType)] == int32_t(catalog.gameTypes.size());
}

const SetupMission* MPPCServerSetup::SelectedMission() const
{
    // Two steps: the selected position gives a catalogue index, and that gives the mission. The
    // pointer leads into the catalogue, which a fill may exchange, so it must not be kept beyond
    // one.
    if (selectedMission < 0 || size_t(selectedMission) >= missionList.size()) return nullptr;
    const uint16_t index = missionList[size_t(selectedMission)];
    return index < catalog.missions.size() ? &catalog.missions[index] : nullptr;
}

void MPPCServerSetup::ShowGameType()
{
    HvWString label;
    if (selectedGameType >= 0 && size_t(selectedGameType) < gameTypeList.size()) {
        const int32_t g = gameTypeList[size_t(selectedGameType)];
        label = g == int32_t(catalog.gameTypes.size()) ? MultiText::Text(kAllTypes) : catalog.gameTypes[size_t(g)].name;
    }
    SetText(kSetupGameplay, "GAMETYPETEXT", label);
    SetText(kSetupSummary, "GAMETYPETEXT", label);
}

void MPPCServerSetup::BuildGameTypeList()
{
    // Types first, then missions, because the mission filter reads the type just selected.
    shown_.reset();
    FillGameTypeList();
    BuildMissionList();
}

void MPPCServerSetup::FillGameTypeList()
{
    const int32_t mode = GetLobbyConfig();
    gameTypeList.clear();
    // Types of another mode, and those with content of their own, are left out. The list holds
    // catalogue indices, not the types themselves.
    for (size_t i = 0; i < catalog.gameTypes.size(); ++i)
        if (catalog.gameTypes[i].lobbyConfig == mode && !catalog.gameTypes[i].ownContent)
            gameTypeList.push_back(int32_t(i));
    for (const SetupMission& m : catalog.missions)
        if ((mode == 2 && m.coop) || (mode == 3 && m.solo) || (mode == 4 && m.team)) {
            // Added once, as soon as one mission suits the mode; if none does, the choice of all
            // types is not offered.
            gameTypeList.push_back(int32_t(catalog.gameTypes.size()));
            break;
        }
    // The selection always returns to the first entry, as an old position means nothing in the new
    // list. FillFromSettings picks the recorded type afterwards.
    selectedGameType = 0;
    ShowGameType();
}

void MPPCServerSetup::BuildMissionList()
{
    shown_.reset();
    const int32_t mode = GetLobbyConfig();
    // Sorted by label; equal labels keep the order they came in. The sort moves
    // pointers to the catalogue's labels, not the labels themselves.
    std::vector<std::pair<const HvWString*, uint16_t>> sorted;
    const auto insert = [&](const HvWString& label, size_t index) { sorted.emplace_back(&label, uint16_t(index)); };
    if (selectedGameType >= 0 && size_t(selectedGameType) < gameTypeList.size()) {
        const int32_t g = gameTypeList[size_t(selectedGameType)];
        // Mission indices are kept in 16 bits. This limit makes 0xFFFE the highest one, so no
        // index is cut short.
        const size_t count = std::min<size_t>(catalog.missions.size(), 0xFFFF);
        if (g == int32_t(catalog.gameTypes.size())) {
            for (size_t i = 0; i < count; ++i) {
                const SetupMission& m = catalog.missions[i];
                if ((mode == 2 && m.coop) || (mode == 3 && m.solo) || (mode == 4 && m.team)) insert(m.missionName, i);
            }
        } else {
            const SetupGameType& t = catalog.gameTypes[size_t(g)];
            for (size_t i = 0; i < count; ++i) {
                const SetupMission& m = catalog.missions[i];
                // A feature counts against a mission only if the type needs it and the mission
                // lacks it. A type that needs bases alone accepts every mission with bases,
                // whatever else that one has.
                if (m.gameTypes && (!t.bases || m.bases) && (!t.centralArea || m.centralArea) &&
                    (!t.points || m.points) && (!t.recon || m.recon))
                    insert(m.mapName, i);
            }
        }
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    missionList.clear();
    std::vector<HvWString> labels;
    labels.reserve(sorted.size());
    for (const auto& [label, index] : sorted) {
        missionList.push_back(index);
        labels.push_back(*label);
    }
    // Set even when the list is empty; SelectedMission then gives null because position 0 does not
    // exist.
    selectedMission = 0;
    if (!missions_) return;
    missions_->firstRowName = HvWString("MISSION_0");
    missions_->firstVisible = 0;
    missions_->selectedRow = 0;
    // Filling the list is no edit by the player, so MarkChanged is held off while it runs.
    const bool was = suppress;
    suppress = true;
    MultiText::FillPager(*missions_, labels);
    suppress = was;
}

void MPPCServerSetup::SelectCurrentMission()
{
    const OrlGameInfo* s = Settings();
    if (!s || !missions_) return;
    const auto at = std::find(missionList.begin(), missionList.end(), s->missionIndex);
    // A mission not in the list, for example one of another mode, leaves the first row selected.
    if (at == missionList.end()) return;
    const int32_t p = int32_t(at - missionList.begin());
    const int32_t rows = std::max(missions_->UsableRows(), 1);
    // Scrolls as little as needed. With 8 rows, position 10 gives first visible 3 and row 7, and 3
    // + 7 is 10 again; position 5 stays on the first page as row 5. The minimum of one row above
    // keeps the sum right for a pager without usable rows.
    missions_->firstVisible = p >= rows ? p - rows + 1 : 0;
    missions_->selectedRow = p >= rows ? rows - 1 : p;
    const bool was = suppress;
    suppress = true;
    missions_->Fill();
    missions_->UpdateButtons();
    suppress = was;
    // Read back from the pager after Fill, so the selection agrees with the position the pager
    // ends up with.
    selectedMission = missions_->firstVisible + missions_->selectedRow;
}

void MPPCServerSetup::SelectMissionRow(int32_t row)
{
    if (!missions_) return;
    // The row comes from a control's frame index, so it is checked before it is used as a position
    // on the page.
    if (row < 0 || row >= missions_->UsableRows()) return;
    // One row shows the selection, whatever the clicks before.
    const int32_t first = missions_->IndexOfComponent(missions_->firstRowName);
    for (int32_t r = 0; first >= 0 && r < missions_->UsableRows(); ++r)
        if (HvComponent* c = missions_->GetComponentAt(first + r)) c->state = r == row ? kSetupSelected : kNormal;
    missions_->selectedRow = row;
    missions_->UpdateButtons();
    // A row is counted within the visible page; adding the scroll position gives the position in
    // missionList.
    selectedMission = missions_->firstVisible + row;
    const SetupMission* m = SelectedMission();
    SetText(kSetupSummary, "MAPTEXT", m ? (AllTypesSelected() ? m->missionName : m->mapName) : HvWString());
}

void MPPCServerSetup::RebuildScript(bool fromCurrent)
{
    // Without a mission there is nothing to start from, so the existing script is left alone
    // rather than replaced by an empty one.
    if (!SelectedMission()) {
        HvLog::Line("MPPCServerSetup::RebuildScript - no mission listed for mode ", GetLobbyConfig(),
                    ": the script stays as it is");
        return;
    }
    HvArray<uint16_t> list(int32_t(std::max<size_t>(missionList.size(), 1)));
    for (uint16_t m : missionList) list.Append(m);
    // The first form lets the display manager take the rotation from the running settings, the
    // second uses the choices on this screen. Both get the whole list and start at the selected
    // mission.
    if (fromCurrent) Script().BuildFromCurrentGame(list, selectedMission);
    else Script().Build(int32_t(nextMapId - kNextMapFirst), mapRepetitions, list, selectedMission);
    Script().Advance(false);
}

// ---- flows ---------------------------------------------------------------------

void MPPCServerSetup::Accept()
{
    // Requests go first, then the commit or the saved script, and the release of the access last,
    // so everything is posted while this player still holds it.
    SendAllRequests();
    // A loaded script without later edits is kept as it is: it is saved as the current one, and no
    // commit is posted, whose handler would rebuild the script from the controls.
    if (scriptBackup && !changed) {
        Script().Save("current.but");
        const bool was = suppress;
        suppress = true;
        LoadCurrentSettings();
        suppress = was;
    } else {
        // The flag covers the post itself. If the commit is handled during that call, OnMessage
        // fills from the catalogue already at hand instead of gathering it again.
        committing_ = true;
        HvScreen::PostToServer(HvGameMessage::Create(kMsgCommit));
        committing_ = false;
    }
    HvScreen::PostToServer(HvGameMessage::Create(kMsgReleaseAccess));
    // From here on a CANCEL no longer goes back to "temp.but".
    scriptBackup = false;
    changed = false;
}

void MPPCServerSetup::Back()
{
    Close();
    OrlStateMgr* state = OrlStateMgr::Existing();
    if (HvGameMessage* m = HvGameMessage::Create(37)) {
        // PopState alters the state manager's stack, so it is called once and its result goes into
        // the message. Without a manager the present state is sent.
        m->AddParam(HvULong::Create(state ? state->PopState() : StateWord()));
        PostToLocal(m);
    }
    PostToLocal(HvGameMessage::Create(88));
    if (OrlUIMgr* ui = OrlUIMgr::Existing()) ui->ResetTextSlots();
    OpenScreen("MULTI_SETUP", true);
}

void MPPCServerSetup::CloseAccessInfo()
{
    if (!IsVisible()) return;
    // okAction 2 means the dialog about the lost access is open and its OK leads to the lobby; 1
    // is the normal meaning, accepting the setup.
    if (okAction == 2) CloseScreen("DIALOG_INFO_LCD");
    okAction = 1;
}

void MPPCServerSetup::HandleTakeServerAccess(HvGameMessage* message)
{
    // A message that does not come from the server's player is logged and ignored, so another peer
    // cannot close this screen.
    if (message->GetSender() != ServerPlayer()) {
        HvLog::Line("MPPCServerSetup::HandleTakeServerAccess - Only server should send this");
        return;
    }
    if (!IsVisible()) return;
    const HvObject* who = message->GetParam(0);
    const int32_t player = who ? int32_t(who->AsChar()) : -1;
    // The access went to someone else: this screen stays open and just shows the record's settings
    // on its summary.
    if (player != int32_t(HvGameMessage::LocalPlayer())) {
        ShowAssignedSettings();
        return;
    }
    if (HasStartFlag(0x20)) {
        Close();
        OpenScreen("CLIENT_JOIN", true);
        return;
    }
    const HvObject* hasCode = message->GetParam(1);
    // No second value, or false, means there is nothing to explain, and the player goes straight
    // to the lobby.
    if (!hasCode || !hasCode->AsBool()) {
        Close();
        OpenScreen("MULTI_PREGAME", true);
        return;
    }
    const HvObject* code = message->GetParam(2);
    // Code 4 tells the player in a dialog first, and his OK then leads to the lobby.
    // CloseAccessInfo has to run before okAction is set, since it puts it back to 1. Other codes
    // leave the screen as it is.
    if (code && code->AsInt() == 4) {
        CloseAccessInfo();
        okAction = 2;
        if (auto* d = dynamic_cast<HvDialog*>(Dialog("DIALOG_INFO_LCD")))
            d->SetTexts(MultiText::Text(kAccessTaken), HvWString(), HvWString());
        OpenScreen("DIALOG_INFO_LCD", true);
    }
}

void MPPCServerSetup::HandleKickPlayer(HvGameMessage* message)
{
    if (message->GetSender() != ServerPlayer()) {
        HvLog::Line("MPPCServerSetup::HandleKickPlayer - Only server should send this");
        return;
    }
    if (!IsVisible()) return;
    const HvObject* who = message->GetParam(0);
    // The message names the player concerned; the dialog is for him alone.
    if (!who || int32_t(who->AsChar()) != int32_t(HvGameMessage::LocalPlayer())) return;
    CloseAccessInfo();
    const OrlGameInfo* s = Settings();
    HvWString text = MultiText::Wide(s && s->mGameName.CStr() ? s->mGameName.CStr() : "");
    text += MultiText::Text(kKickedText);
    if (auto* d = dynamic_cast<HvDialog*>(Dialog("DIALOG_INFO_LCD"))) d->SetTexts(text, HvWString(), HvWString());
    OpenScreen("DIALOG_INFO_LCD", true);
}

void MPPCServerSetup::OnMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case kMsgTakeAccess: HandleTakeServerAccess(message); break;
    case kMsgKicked: HandleKickPlayer(message); break;
    case kMsgCommit: {
        const bool was = suppress;
        suppress = true;
        // While Accept is posting its own commit the catalogue is not gathered again; for a commit
        // from elsewhere it is.
        FillFromSettings(!committing_);
        suppress = was;
        // The fill has to come first, because the script is built from the next-map choice,
        // repetitions and mission list it leaves behind.
        RebuildScript(false);
        // Saved only when the commit came from the server's player and a mission is selected, the
        // same condition under which RebuildScript replaced the script.
        if (message->GetSender() == ServerPlayer() && SelectedMission()) Script().Save("current.but");
        break;
    }
    case kMsgSettingsChanged: {
        const bool was = suppress;
        suppress = true;
        LoadCurrentSettings();
        suppress = was;
        // Here the rotation comes from the running settings, not from this screen's controls as
        // after a commit.
        RebuildScript(true);
        break;
    }
    default: break;
    }
}

// ---- script files --------------------------------------------------------------

void MPPCServerSetup::OpenScriptList()
{
    auto* dialog = dynamic_cast<HvEditDialog*>(Dialog("DIALOG_LAS"));
    // Set while the list is open; LoadScriptFile and CANCELAS set it back to 0 before they close
    // the dialog.
    if (dialog) dialog->keepOpen = 1;
    std::vector<HvWString> names;
    for (const std::string& n : Script().List()) names.push_back(MultiText::Wide(n));
    if (HvPager* pager = ScriptPager()) {
        // The list opens at the top with its first row selected, so LOADAS has a choice even
        // before a click.
        pager->firstVisible = 0;
        pager->selectedRow = 0;
        pager->firstRowName = HvWString("ASBTN0");
        MultiText::FillPager(*pager, names);
    }
    // Nothing to load: LOADAS stays off.
    if (dialog)
        if (HvComponent* load = dialog->FindComponent("LOADAS")) load->SetFlag(kEnabled, !names.empty());
    OpenScreen("DIALOG_LAS", true);
}

void MPPCServerSetup::LoadScriptFile()
{
    // Covers the whole load, including the early way out below, so nothing the new script changes
    // counts as an edit.
    suppress = true;
    auto* dialog = dynamic_cast<HvEditDialog*>(Dialog("DIALOG_LAS"));
    if (dialog) dialog->keepOpen = 0;
    CloseScreen("DIALOG_LAS");
    HvPager* pager = ScriptPager();
    const int32_t chosen = pager ? pager->firstVisible + pager->selectedRow : -1;
    // The position is checked against both the pager's count and the names it really holds, as the
    // two are separate values.
    if (!pager || chosen < 0 || chosen >= std::min<int32_t>(pager->itemCount, int32_t(pager->items.size()))) {
        suppress = false;
        return;
    }
    const std::string base = MultiText::Narrow(pager->items[size_t(chosen)]);
    // The present script is put aside before the new one replaces it, so CANCEL can load it again.
    // scriptBackup records that this copy exists and also steers Accept.
    Script().Save("temp.but");
    scriptBackup = true;
    Script().Load(base + ".ass");
    Script().Advance(true);
    // The default script is not marked as loaded, so opening the screen later does not show its
    // name in place of the mission list.
    if (SetupLower(Script().BaseName()) != "default") Script().SetLoaded(true);
    LoadCurrentSettings();
    ShowScriptTexts(true);
    suppress = false;
    // Left false so that Accept recognises an unedited script and keeps it as loaded.
    changed = false;
}

std::string MPPCServerSetup::TypedScriptName() const
{
    auto* dialog = dynamic_cast<HvContainer*>(Dialog("DIALOG_EDIT_LCD"));
    std::string base = MultiText::Narrow(ScreenText::Get(dialog ? dialog->FindComponent("EDIT") : nullptr));
    // A typed extension is replaced: "night.txt" gives "night.ass". A dot in first place is kept,
    // since cutting there would leave no name.
    if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);
    const std::string name = base + ".ass";
    // Empty text means "not usable" and covers both an empty entry and one that is not a plain
    // file name, such as one with a folder in it.
    return base.empty() || !OrlUIConsole::IsPlainFileName(name) ? "" : name;
}

void MPPCServerSetup::SaveScriptFile()
{
    // YES leads here both from the name dialog and from the overwrite question. If the file
    // exists, the first YES opens the question and sets overwritePending; the second finds it set
    // and saves.
    const std::string name = TypedScriptName();
    if (name.empty()) {
        overwritePending = false;
        HvLog::Line("MPPCServerSetup::SaveScriptFile - not a plain file name");
        return;
    }
    if (Script().Exists(name) && !overwritePending) {
        if (auto* d = dynamic_cast<HvDialog*>(Dialog("DIALOG_YESNO_LCD")))
            d->SetTexts(MultiText::Text(kOverwrite), HvWString(), HvWString());
        OpenScreen("DIALOG_YESNO_LCD", true);
        overwritePending = true;
        return;
    }
    // The requests go out before the script is built, because the build takes the rotation from
    // the game's settings and not from the controls.
    SendAllRequests();
    RebuildScript(true);
    Script().Save(name);
    overwritePending = false;
}

// ---- clicks --------------------------------------------------------------------

void MPPCServerSetup::ShowView(int32_t index)
{
    // Shows one page and hides the other three; an index outside 0 to 3 hides them all.
    for (int32_t i = 0; i < 4; ++i)
        if (views_[size_t(i)]) views_[size_t(i)]->SetVisible(i == index);
}

void MPPCServerSetup::Mirror(const char* view, HvComponent* clicked)
{
    if (!clicked) return;
    // The same option exists on its own page and on the summary. The clicked state is copied to
    // both, so it does not matter which of the two was clicked.
    if (HvComponent* own = In(view, MultiText::Narrow(clicked->name).c_str())) own->state = clicked->state;
    if (HvComponent* summary = In(kSetupSummary, MultiText::Narrow(clicked->name).c_str())) summary->state = clicked->state;
}

bool MPPCServerSetup::OnOption(const HvWString& name, HvComponent* child)
{
    // True means the name was an option, even if nothing could be changed, so the click goes no
    // further. Each branch calls MarkChanged before it touches a value.
    const auto is = [&](const char* n) { return ScreenText::Is(name, n); };
    // Gives -1, 1 or 0, so each condition below both recognises the pair of buttons and holds the
    // direction.
    const auto step = [&](const char* left, const char* right) { return is(left) ? -1 : is(right) ? 1 : 0; };
    if (int d = step("MODELEFT", "MODERIGHT")) {
        MarkChanged();
        // The mode is set first because the list of types and ApplyLobbyConfig both read it from
        // modeId.
        modeId = uint32_t(SetupWrap(modeId, d, kModeFirst, kModeLast));
        ShowModeText();
        BuildGameTypeList();
        ApplyLobbyConfig(GetLobbyConfig());
    } else if (int d = step("DIFFICULTYLEFT", "DIFFICULTYRIGHT")) {
        MarkChanged();
        difficultyId = uint32_t(SetupWrap(difficultyId, d, kDifficultyFirst, kDifficultyLast));
        SetTextId(kSetupGameplay, "DIFFICULTYTEXT", difficultyId);
        SetTextId(kSetupSummary, "DIFFICULTYTEXT", difficultyId);
    } else if (int d = step("RESPAWNLEFT", "RESPAWNRIGHT")) {
        MarkChanged();
        SetRespawnType(SetupWrap(respawnType, d, 0, 3));
    } else if (int d = step("RESPAWNNUMBERLEFT", "RESPAWNNUMBERRIGHT")) {
        MarkChanged();
        // Without a counted respawn type there is no number to step; the click is still taken as
        // handled.
        if (respawnType != 1 && respawnType != 2) return true;
        respawnIndex = SetupWrap(respawnIndex, d, 0, kRespawnCounts - 1);
        SetText(kSetupGameplay, "RESPAWNNUMBERTEXT", SetupNum(respawnIndex + 1));
        HvWString summary = MultiText::Text(kRespawnBase + uint32_t(respawnType));
        summary += HvWString(" ");
        summary += SetupNum(respawnIndex + 1);
        SetText(kSetupSummary, "RESPAWNTEXT", summary);
    } else if (int d = step("TIMELEFT", "TIMERIGHT")) {
        MarkChanged();
        timeIndex = SetupWrap(timeIndex, d, 0, 8);
        ShowTimeLimit(kTimeLimits[timeIndex]);
    } else if (int d = step("KITRESTRICTIONLEFT", "KITRESTRICTIONRIGHT")) {
        MarkChanged();
        if (catalog.kitRestrictions.empty()) return true;
        kitIndex = SetupWrap(kitIndex, d, 0, int64_t(catalog.kitRestrictions.size()) - 1);
        ShowKitRestriction(kitIndex);
    } else if (int d = step("IFFLEFT", "IFFRIGHT")) {
        MarkChanged();
        iffIndex = SetupWrap(iffIndex, d, 0, kIffCount - 1);
        ShowIff();
    } else if (int d = step("MAXPLAYERSLEFT", "MAXPLAYERSRIGHT")) {
        MarkChanged();
        maxPlayers = uint16_t(SetupWrap(maxPlayers, d, kMinPlayers, kMaxPlayers));
        ShowMaxPlayers();
    } else if (int d = step("PRELEFT", "PRERIGHT")) {
        MarkChanged();
        preId = uint32_t(SetupWrap(preId, d, kPreFirst, kPreLast));
        SetTextId(kSetupServer, "PRETEXT", preId);
    } else if (int d = step("POSTLEFT", "POSTRIGHT")) {
        MarkChanged();
        postId = uint32_t(SetupWrap(postId, d, kPostFirst, kPostLast));
        SetTextId(kSetupServer, "POSTTEXT", postId);
    } else if (name.StartsWith(u"TEAMBTN")) {
        MarkChanged();
        // The button's frame index is the team number. It is checked here because CycleTeamCompany
        // would take a number past 3 as the order to reload all teams.
        if (child && child->frameIndex < 4) CycleTeamCompany(int32_t(child->frameIndex));
    } else if (is("AIBACKUP") || is("ARCADEMODE") || is("IFF") || is("THREATINDICATOR") || is("RANDOMTEAMS") ||
               is("ALLOWAUTOTARGET") || is("HEARTBEATON") || is("RANDOMINSERTIONS") || is("ALLOWOBSERVERS")) {
        MarkChanged();
        // Selecting the backup ends respawning, the counterpart to SetRespawnType switching the
        // backup off. Type 0 does not touch the toggle, so the click just made survives.
        if (is("AIBACKUP") && child && child->state == kSetupSelected) SetRespawnType(0);
        Mirror(is("RANDOMINSERTIONS") ? kSetupMap : is("ALLOWOBSERVERS") ? kSetupServer : kSetupGameplay, child);
    } else {
        return false;
    }
    return true;
}

bool MPPCServerSetup::OnList(const HvWString& name, HvComponent* child)
{
    const auto is = [&](const char* n) { return ScreenText::Is(name, n); };
    if (is("GAMETYPELEFT") || is("GAMETYPERIGHT")) {
        MarkChanged();
        // SetupWrap would give 0 for an empty list, and that is no valid position.
        if (gameTypeList.empty()) return true;
        selectedGameType = SetupWrap(selectedGameType, is("GAMETYPELEFT") ? -1 : 1, 0, int64_t(gameTypeList.size()) - 1);
        ShowGameType();
        // The missions are filtered by type, so the list is rebuilt and its first mission becomes
        // the selected one.
        BuildMissionList();
    } else if (is("NEXTMAPLEFT") || is("NEXTMAPRIGHT")) {
        MarkChanged();
        nextMapId = uint32_t(SetupWrap(nextMapId, is("NEXTMAPLEFT") ? -1 : 1, kNextMapFirst, kNextMapLast));
        SetTextId(kSetupMap, "NEXTMAPTEXT", nextMapId);
    } else if (is("MAPREPSLEFT") || is("MAPREPSRIGHT")) {
        MarkChanged();
        mapRepetitions = SetupWrap(mapRepetitions, is("MAPREPSLEFT") ? -1 : 1, 1, 10);
        ShowMapReps();
    } else if (name.StartsWith(u"MISSION_")) {
        MarkChanged();
        // The frame index is the row on the visible page; SelectMissionRow adds the scroll
        // position.
        if (child) SelectMissionRow(int32_t(child->frameIndex));
    } else {
        return false;
    }
    return true;
}

bool MPPCServerSetup::OnScriptOrKick(const HvWString& name, HvComponent* child)
{
    const auto is = [&](const char* n) { return ScreenText::Is(name, n); };
    if (is("LOAD")) {
        MarkChanged();
        OpenScriptList();
    } else if (name.StartsWith(u"ASBTN")) {
        HvPager* pager = ScriptPager();
        // The row is checked against the page, as the click carries whatever frame index the
        // control has.
        if (pager && child && int32_t(child->frameIndex) >= 0 && int32_t(child->frameIndex) < pager->UsableRows()) {
            pager->selectedRow = int32_t(child->frameIndex);
            pager->UpdateButtons();
        }
    } else if (is("CANCELAS")) {
        if (auto* dialog = dynamic_cast<HvEditDialog*>(Dialog("DIALOG_LAS"))) dialog->keepOpen = 0;
        CloseScreen("DIALOG_LAS");
    } else if (is("LOADAS")) {
        LoadScriptFile();
    } else if (is("SAVE")) {
        auto* dialog = dynamic_cast<HvEditDialog*>(Dialog("DIALOG_EDIT_LCD"));
        if (dialog) {
            dialog->SetTexts(MultiText::Text(kSaveName), HvWString(), HvWString());
            dialog->StartEditing();
        }
        // A new save starts without an open question, so an existing file is asked about again
        // even if an earlier question was left unanswered.
        overwritePending = false;
        OpenScreen("DIALOG_EDIT_LCD", true);
    } else if (is("YES")) {
        SaveScriptFile();
    } else if (is("NO")) {
        // NO first answers an open overwrite question; otherwise it gives OK back its normal
        // meaning.
        if (overwritePending) overwritePending = false;
        else okAction = 1;
    } else if (name.StartsWith(u"KICK_")) {
        HvPager* pager = KickPager();
        if (pager && child && int32_t(child->frameIndex) >= 0 && int32_t(child->frameIndex) < pager->UsableRows()) {
            pager->selectedRow = int32_t(child->frameIndex);
            pager->UpdateButtons();
        }
    } else if (is("KICK") || is("DONTKICK") || is("CANCELKICK")) {
        if (auto* dialog = dynamic_cast<HvEditDialog*>(Dialog("DIALOG_SECURITY"))) dialog->keepOpen = 0;
        HvPager* pager = KickPager();
        const int32_t chosen = pager ? pager->firstVisible + pager->selectedRow : -1;
        // The three buttons share the reset above, but KICK alone sends something, and only for a
        // row that holds a name.
        if (is("KICK") && pager && chosen >= 0 &&
            chosen < std::min<int32_t>(pager->itemCount, int32_t(pager->items.size())))
            if (HvGameMessage* m = HvGameMessage::Create(kMsgKickVote)) {
                // The player is named by the text shown in the list, not by an index.
                m->AddParam(HvStr::Create(HvString(MultiText::Narrow(pager->items[size_t(chosen)]).c_str())));
                HvScreen::PostToServer(m);
            }
    } else {
        return false;
    }
    return true;
}

void MPPCServerSetup::OnClick(HvComponent* child, const HvWString& name)
{
    const auto is = [&](const char* n) { return ScreenText::Is(name, n); };
    if (is("OK")) {
        // OK has two meanings: after the notice about lost access it leaves for the lobby,
        // otherwise it accepts the setup. It is back to normal afterwards in both cases.
        if (okAction == 2) {
            Close();
            OpenScreen("MULTI_PREGAME", true);
        } else {
            Accept();
        }
        okAction = 1;
    } else if (is("CANCEL")) {
        // In read-only mode there is no access to give back and no script to restore, so the
        // screen just closes.
        if (summaryOnly) {
            const bool join = HasStartFlag(0x20);
            Close();
            OpenScreen(join ? "CLIENT_JOIN" : "MULTI_PREGAME", true);
            return;
        }
        if (scriptBackup) {
            // Undoes a loaded script: the copy made by LoadScriptFile is loaded and its settings
            // are posted, before the access is released.
            Script().Load("temp.but");
            Script().Advance(true);
            scriptBackup = false;
            changed = false;
        }
        // The screen is not closed here; HandleTakeServerAccess does that when the server's
        // message says so.
        HvScreen::PostToServer(HvGameMessage::Create(kMsgReleaseAccess));
    } else if (name.StartsWith(u"INFOTAB")) {
        if (child) ShowView(int32_t(child->frameIndex));
    }
}

void MPPCServerSetup::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    const uint16_t id = message->GetId();
    if (id == kMsgTyped) {
        const auto editing = [](HvComponent* c) {
            auto* box = dynamic_cast<HvTextBox6*>(c);
            return box && box->editing;
        };
        // Checked before the base class handles the key, so typing in either box counts as an edit
        // and enables OK.
        if (editing(password_) || editing(serverName_)) MarkChanged();
        HvScreen::HandleGameMessage(message);
        return;
    }
    if (id != kMsgClicked) {
        HvScreen::HandleGameMessage(message);
        return;
    }
    HvComponent* child = ClickedComponent(message);
    const HvWString name = ClickedName(message);
    // These names are handled apart from the options, so moving between pages or leaving does not
    // mark the setup as changed.
    if (name == HvWString("OK") || name == HvWString("CANCEL") || name.StartsWith(u"INFOTAB")) {
        OnClick(child, name);
        return;
    }
    // Options, lists, script files and kicks: each handler says whether the name was its own.
    if (OnOption(name, child) || OnList(name, child) || OnScriptOrKick(name, child)) return;
    // A click that none of the handlers claimed is left to the base class.
    HvScreen::HandleGameMessage(message);
}
