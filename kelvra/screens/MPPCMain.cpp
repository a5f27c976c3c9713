/*
 * Runs the multiplayer browser: a list of hosts found on the LAN or typed by address, a details
 * panel for one of them, and the way into joining or creating a game. Clicks arrive in
 * HandleGameMessage, which changes lanMode, selectedHost and firstVisible and then redraws through
 * the list methods; Render drives the timers that repeat the redraw, poll a running connection and
 * renew the LAN search. Joining passes from Join to StartConnect, directly or through message 102,
 * and ends in CancelConnect, ConnectFailed or a change of state. In LAN mode selectedHost is an
 * index into the found hosts, in typed mode it is also the row.
 */
#include "screens/MPPCMain.h"

#include <algorithm>
#include <string>
#include <utility>

#include "data/OrlDataMgr.h"
#include "display/OrlDisplayMgr.h"
#include "foundation/HvFileName.h"
#include "framework/HvClock.h"
#include "framework/HvGameInfoMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "multiplayer/OrlOptions.h"
#include "multiplayer/OrlStateMgr.h"
#include "screens/DedicatedStart.h"
#include "screens/MultiText.h"
#include "screens/OrlScreenServices.h"
#include "screens/ScreenText.h"
#include "screens/TessaryLaunch.h"
#include "sound/OrlSoundMgr.h"
#include "ui/OrlUIMgr.h"
#include "ui/components/HvTextBox.h"
#include "ui/widgets/HvDialog.h"
#include "ui/widgets/HvPager.h"

namespace {

// Column prefixes of the list. A cell's name is the prefix plus its row number, and Cell relies on
// that for row 0.
constexpr const char* kColumns[] = {"SERVERS", "PINGS", "GAMETYPES", "PLAYERS", "PWRD", "PWRDICON", "STATUS", "MOD"};
constexpr uint32_t kIconNormal = 3, kIconSelected = 4;
constexpr uint32_t kMaxCount = 999;
constexpr uint32_t kMsgCancelJoin = 125, kMsgBrowse = 88, kMsgMenuBack = 157;
constexpr uint32_t kConnectingText = 0x02600202u, kTimedOutText = 0x02600203u, kNoInfoText = 0x02600205u,
                   kInstallText = 0x02600207u, kFailedText = 0x0260017Bu, kPasswordText = 0x0260017Cu,
                   kModsText = 0x026001F7u, kMissionLabel = 0x026000EEu, kGameTypeLabel = 0x026000F0u,
                   kPlayedLabel = 0x02600133u, kLeftLabel = 0x02600134u;

HvGameInfoMgr* Hosts() { return HvGameInfoMgr::Existing(); }

uint32_t StateWord() { return OrlScreenServices::Get().GetState(); }

// The state word with its mode (bits 16-23) and byte 1 replaced, in the
// front end's kind (3), as the command-line host and join ask for it: the
// main menu's word may carry kind 0.
uint32_t WithMode(uint32_t word, uint32_t mode, uint32_t byte1)
{
    // The low byte is carried over: word 0x00000005 with mode 3 and byte 0x10 gives 0x03031005.
    return 0x03000000u | (word & 0xFFu) | (mode & 0xFF) << 16 | (byte1 & 0xFF) << 8;
}

void PostState(uint32_t word)
{
    if (HvGameMessage* m = HvGameMessage::Create(MPPCMain::kMsgStateRequest)) {
        m->AddParam(HvULong::Create(word));
        HvScreen::PostToLocal(m);
    }
}

void PostPlain(uint16_t id) { HvScreen::PostToLocal(HvGameMessage::Create(id)); }

HvString NarrowHost(const HvWString& w) { return HvString(MultiText::Narrow(w).c_str()); }

std::string Str(const HvString& s) { return s.CStr(); }

// Player counts come from the other host, so they are capped at 999 before they are put in a
// narrow cell.
uint32_t Bounded(uint32_t v) { return std::min(v, kMaxCount); }

OrlOptions* Options()
{
    OrlStateMgr* state = OrlStateMgr::Existing();
    return state ? state->GetOptions() : nullptr;
}

HvGameRulesMgr* Rules() { return HvGameRulesMgr::Existing(); }

// Slot 0 is the password this screen works with: the field, the password dialog and the retry
// after a refusal all go through it.
void SetPassword0(const HvWString& text)
{
    if (HvGameRulesMgr* rules = Rules()) rules->SetPassword(0, NarrowHost(text));
}

} // namespace

MPPCMain::MPPCMain() = default;

MPPCMain::~MPPCMain()
{
    // The router's handler points at this screen, so it is taken out before the screen is gone.
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing(); router && registered_)
        router->UnregisterProcessor(kMsgHostSelected, static_cast<const void*>(this));
}

int32_t MPPCMain::Initialize()
{
    // The flag keeps a second Initialize from registering a second handler, which would start a
    // connection twice for one message.
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing(); router && !registered_) {
        router->RegisterProcessor(kMsgHostSelected, new HvGameMessageHandler<MPPCMain>(this, &MPPCMain::OnHostSelected),
                                  8, true);
        registered_ = true;
    }
    return HvScreen::Initialize();
}

void MPPCMain::Activate()
{
    HvScreen::Activate();
    // The child pointers are looked up when the controls are due and kept as members. A control
    // the layout lacks stays null, so code using them has to allow for that.
    if (ControlsDue()) {
        box_ = FindChild("SERVERBOX");
        panel_ = FindChild("SERVERDIALOG");
        password_ = FindChild("JOINPWRD");
        address_ = FindNestedChild("SERVERBOX", "IP");
        // Looks for the list inside its own box first and then directly in the panel, so either
        // layout works.
        const auto pager = [&](const char* box, const char* list) -> HvPager* {
            auto* outer = panel_ ? panel_->AsContainer() : nullptr;
            auto* inner = outer ? dynamic_cast<HvContainer*>(outer->FindComponent(box)) : nullptr;
            auto* p = inner ? dynamic_cast<HvPager*>(inner->FindComponent(list)) : nullptr;
            if (!p && outer) p = dynamic_cast<HvPager*>(outer->FindComponent(list));
            return p;
        };
        assigned_ = pager("ASBOX", "ASLIST");
        unassigned_ = pager("UNBOX", "UNLIST");
    }
    if (auto* field = dynamic_cast<HvTextBox6*>(address_)) {
        field->maxLength = kAddressLength;
        field->SetText(HvWString(kAddressHint));
    }
    if (auto* field = dynamic_cast<HvTextBox6*>(password_)) field->maxLength = kPasswordLength;
    // Both player lists start at the top with nothing scrolled; firstRowName tells the pager which
    // component its rows begin at.
    for (auto [p, firstRow] : {std::pair{assigned_, "ASP0"}, std::pair{unassigned_, "UNP0"}}) {
        if (!p) continue;
        p->selectedRow = 0;
        p->firstVisible = 0;
        p->firstRowName = HvWString(firstRow);
    }
    // Asked once per activation; the OBRA button decides by this stored answer between launching
    // and offering the installer.
    clientInstalled = Tessary::IsInstalled();
}

// Finds the column's row 0 by name and steps on by index, so the cells of a column must be
// consecutive children of the box. Cell("PINGS", 3) is the third child after "PINGS0". A row
// outside 0 to kRows - 1, or a missing column, gives null.
HvComponent* MPPCMain::Cell(const char* column, int32_t row) const
{
    auto* box = box_ ? box_->AsContainer() : nullptr;
    if (!box || row < 0 || row >= kRows) return nullptr;
    const int32_t first = box->IndexOfComponent(HvWString((std::string(column) + "0").c_str()));
    return first < 0 ? nullptr : box->GetComponentAt(first + row);
}

// Looks on the screen first and then inside the server box, since the buttons may sit in either. A
// name found in neither is ignored.
void MPPCMain::Enable(const char* name, bool on)
{
    HvComponent* c = FindComponent(name);
    if (!c && box_ && box_->AsContainer()) c = box_->AsContainer()->FindComponent(name);
    if (c) c->SetFlag(kEnabled, on);
}

void MPPCMain::Show(const char* name, bool on)
{
    HvComponent* c = FindComponent(name);
    if (!c && box_ && box_->AsContainer()) c = box_->AsContainer()->FindComponent(name);
    if (c) c->SetVisible(on);
}

// The dialogs are siblings, so they are searched in the parent. The text is set before opening,
// and a dialog the layout lacks is skipped without an error.
void MPPCMain::OpenDialog(const char* dialog, uint32_t textId)
{
    HvContainer* root = parent;
    auto* d = root ? dynamic_cast<HvDialog*>(root->FindComponent(dialog)) : nullptr;
    if (!d) return;
    d->SetTexts(MultiText::Text(textId), HvWString(), HvWString());
    OpenScreen(dialog, true);
}

void MPPCMain::CloseDialog(const char* dialog)
{
    HvContainer* root = parent;
    auto* d = root ? dynamic_cast<HvEditDialog*>(root->FindComponent(dialog)) : nullptr;
    if (!d) return;
    d->keepOpen = 0;
    d->Close();
}

void MPPCMain::SetVisible(bool visible)
{
    HvScreen::SetVisible(visible);
    SetCursorVisible(visible);
    if (!visible) return;
    if (OrlSoundMgr* sound = OrlSoundMgr::Existing()) sound->StopMusic(true);
    // A showing starts with no attempt running, whatever the last one left behind.
    connecting = false;
    connectStart = lastPoll = 0;
    if (HvGameInfoMgr* hosts = Hosts()) {
        // The typed hosts are rebuilt from the options at each showing; clearing first keeps them
        // from piling up, and empty slots are passed over.
        hosts->ClearTypedHosts();
        if (const OrlOptions* options = Options())
            for (int32_t i = 0; i < OrlOptions::kIPAddressCount; ++i)
                if (options->ipAddresses[i].Length() > 0) hosts->AddTypedHost(options->ipAddresses[i], HvString(""));
    }
    if (lanMode) Refresh();
    Enable("JOINGAME", false);
    Enable("SERVERINFO", false);
    // Puts the list back in front of the details panel. It has to come before ApplyListMode,
    // because RefreshList does nothing while the panel is visible.
    ShowServerInfo(false);
    ApplyListMode();
    if (HvGameRulesMgr* rules = Rules()) ScreenText::Set(password_, HvWString(rules->GetPassword(0).CStr()));
    OrlNetworkMgr* net = OrlNetworkMgr::Existing();
    // A status left over from a connection is reported if the state word's mode is still 3, the
    // one StartConnect asks for; otherwise it is dropped. The missing mods are offered when there
    // is no such status.
    if (net && net->HasConnectionStatus()) {
        if (((StateWord() >> 16) & 0xFF) == 3) ConnectFailed();
        else net->ClearConnectionStatus();
    } else if (OrlDataMgr* data = OrlDataMgr::Existing(); data && data->GetMissingModCount() > 0) {
        HvContainer* root = parent;
        auto* dialog = root ? dynamic_cast<HvEditDialog*>(root->FindComponent("DIALOG_MOD")) : nullptr;
        auto* list = dialog ? dynamic_cast<HvPager*>(dialog->FindComponent("MOD_LIST")) : nullptr;
        if (dialog && list) {
            dialog->SetTexts(MultiText::Text(kModsText), HvWString(), HvWString());
            dialog->keepOpen = 1;
            std::vector<HvWString> items;
            for (int32_t i = 0; i < data->GetMissingModCount(); ++i) {
                // Each mod takes a name and an author line, with a blank line between mods: two
                // mods make five items.
                if (i > 0) items.push_back(HvWString());
                items.push_back(HvWString(data->GetMissingModEntry(i).CStr()));
                items.push_back(HvWString(data->GetMissingModAuthor(i).CStr()));
            }
            list->selectedRow = list->firstVisible = 0;
            list->firstRowName = HvWString("MOD_0");
            MultiText::FillPager(*list, items);
            OpenScreen("DIALOG_MOD", true);
        }
    }
    if (HvGameMessage* m = HvGameMessage::Create(171)) {
        m->AddParam(HvBool::Create(false));
        PostToLocal(m);
    }
}

// Brings the list in line with lanMode after a switch or a showing. The rows and buttons are
// cleared first, then RefreshList fills in what is already known and enables the buttons again
// where a selection allows it.
void MPPCMain::ApplyListMode()
{
    Show("REFRESH", true);
    for (const char* n : {"DELETE", "ADD", "IP", "IPBOX"}) Show(n, !lanMode);
    ClearRows(0, kRows, false);
    Enable("JOINGAME", false);
    Enable("SERVERINFO", false);
    Refresh();
    // In typed mode the address field gets a click, as if the player had chosen it.
    if (!lanMode && box_ && box_->AsContainer() && address_) box_->AsContainer()->SendClick(address_);
    RefreshList();
}

void MPPCMain::Refresh()
{
    HvGameInfoMgr* hosts = Hosts();
    if (!hosts) return;
    if (lanMode) {
        hosts->StartBrowsing();
        hosts->RefreshFound();
        const HvClock* clock = HvClock::Existing();
        // Stamping the time here makes a manual refresh also postpone the next automatic search by
        // the full kLanSearchSeconds.
        lastLanSearch = clock ? clock->gameTime : 0;
    } else {
        hosts->RefreshTyped();
    }
}

// Gives the host's answer, or null if there is none to show. The list methods treat null as "not
// answering", so this one test decides which LAN hosts get a row.
const OrlGameInfo* MPPCMain::Record(int32_t host) const
{
    // A LAN host keeps its last answer across a new search; a typed one
    // counts only once it answered the last query.
    const HvGameInfoMgr* hosts = Hosts();
    if (!hosts || (!lanMode && !hosts->HasResponded(host, true))) return nullptr;
    return dynamic_cast<const OrlGameInfo*>(hosts->GetHostInfo(host, !lanMode));
}

void MPPCMain::RefreshList()
{
    // While the details panel is up, row 0 holds the shown server, and a redraw would overwrite
    // it. DONESD hides the panel and then refreshes.
    if (panel_ && panel_->IsVisible()) return;
    if (lanMode) {
        RefreshLanList();
        return;
    }
    RefreshAddressList();
    Enable("SERVERINFO", selectedHost >= 0 && Record(selectedHost));
}

// Turns a position among the answering hosts into a host index, or -1 past the last. With hosts 0
// to 3 and host 1 silent, position 1 is host 2.
int32_t MPPCMain::LanHostAt(int32_t position) const
{
    const HvGameInfoMgr* hosts = Hosts();
    if (!hosts || position < 0) return -1;
    for (int32_t i = 0, seen = 0; i < hosts->GetCount(false); ++i) {
        if (!Record(i)) continue;
        if (seen++ == position) return i;
    }
    return -1;
}

void MPPCMain::RefreshLanList()
{
    const HvGameInfoMgr* hosts = Hosts();
    const int32_t total = hosts ? hosts->GetCount(false) : 0;
    // The remembered selection outlives the visible one: scrolling a chosen host out of view sets
    // selectedHost to -1, and scrolling back selects it again.
    if (selectedHost >= 0) rememberedSelection = selectedHost;
    answering = 0;
    for (int32_t i = 0; i < total; ++i)
        if (Record(i)) ++answering;
    // Hosts may have dropped out since the last redraw, so the scroll position is pulled back.
    // With kRows + 2 answering it is at most 2; with fewer than kRows the difference is negative
    // and it becomes 0.
    firstVisible = std::max(0, std::min(firstVisible, answering - kRows));
    // With silent hosts in the list the number of filled rows differs from total, so all rows are
    // cleared; otherwise clearing the rows after the last host is enough.
    if (total != answering) ClearRows(0, kRows, false);
    else if (total < kRows) ClearRows(total, kRows, false);
    int32_t row = 0;
    bool kept = false;
    for (int32_t i = 0, skipped = 0; i < total && row < kRows; ++i) {
        if (!Record(i)) continue;
        // Passes over the answering hosts scrolled off the top; silent ones are not counted, in
        // step with LanHostAt.
        if (skipped < firstVisible) {
            ++skipped;
            continue;
        }
        FillRow(row, i);
        if (i == rememberedSelection) {
            SelectRow(Cell("SERVERS", row));
            kept = true;
        }
        ++row;
    }
    // Join and the details work on selectedHost, so a host that is not on view cannot stay
    // selected while its buttons are disabled.
    selectedHost = kept ? rememberedSelection : -1;
    Enable("NEXT", firstVisible < answering - kRows);
    Enable("PREV", firstVisible > 0);
    Enable("JOINGAME", kept);
    Enable("SERVERINFO", kept);
}

// Typed hosts are not scrolled: the row equals the host index and at most kRows are shown, so
// adding is allowed while a row is free.
void MPPCMain::RefreshAddressList()
{
    const HvGameInfoMgr* hosts = Hosts();
    const int32_t n = hosts ? std::min(hosts->GetCount(true), kRows) : 0;
    for (int32_t i = 0; i < n; ++i) FillRow(i, i);
    ClearRows(n, kRows, false);
    Enable("ADD", n < kRows);
    // Keeps the selection on an existing row after a removal: with three hosts left, a selection
    // of 3 becomes 2. An empty list gives -1, and no selection in a non-empty list becomes row 0.
    if (selectedHost >= n) selectedHost = n - 1;
    else if (selectedHost < 0 && n > 0) selectedHost = 0;
}

// Writes one host into one row. A typed host that has not answered still shows its address and a
// status, so it can be selected and deleted; a LAN host without an answer leaves the row blank and
// disabled.
void MPPCMain::FillRow(int32_t row, int32_t host)
{
    const OrlGameInfo* info = Record(host);
    HvString text;
    const HvGameInfoMgr* hosts = Hosts();
    const bool known = hosts && hosts->GetHostText(host, text, !lanMode);
    if (!info) {
        if (!lanMode && known) {
            ClearRows(row, row + 1, true);
            ScreenText::Set(Cell("SERVERS", row), MultiText::Wide(MultiText::Cut(Str(text), kNameCut)));
            ScreenText::Set(Cell("STATUS", row), MultiText::Text(MultiText::kStatusOther));
        } else {
            ClearRows(row, row + 1, false);
        }
        return;
    }
    ScreenText::Set(Cell("SERVERS", row), MultiText::Wide(MultiText::Cut(Str(info->mGameName), kNameCut)));
    // The ping is the host record's own number, capped at 99999 to keep the text to five digits.
    ScreenText::Set(Cell("PINGS", row), MultiText::Wide(std::to_string(std::min<uint32_t>(info->mPingTime, 99999))));
    ScreenText::Set(Cell("GAMETYPES", row), MultiText::Text(MultiText::GameTypeTextId(info->lobbyConfig)));
    ScreenText::Set(Cell("PLAYERS", row), MultiText::Wide(std::to_string(Bounded(info->mNumPlayers)) + "/" +
                                                          std::to_string(Bounded(info->mMaxPlayers))));
    ScreenText::Set(Cell("STATUS", row), MultiText::Text(MultiText::StatusTextId(info->playPhase)));
    ScreenText::Set(Cell("MOD", row), MultiText::Wide(MultiText::ModNames(Str(info->activeMod))));
    for (const char* column : kColumns)
        if (HvComponent* c = Cell(column, row)) c->SetFlag(kEnabled, true);
    if (HvComponent* icon = Cell("PWRDICON", row)) icon->SetVisible(info->mPlayerPasswordRequired);
}

// Blanks the rows from first up to but not including end, clipped to the list, so a range such as
// (kRows, kRows) does nothing. The enabled argument decides whether the emptied cells still take
// clicks.
void MPPCMain::ClearRows(int32_t first, int32_t end, bool enabled)
{
    for (int32_t row = std::max(first, 0); row < std::min(end, kRows); ++row) {
        for (const char* column : {"SERVERS", "PINGS", "GAMETYPES", "PLAYERS", "STATUS", "MOD"}) {
            HvComponent* c = Cell(column, row);
            ScreenText::Set(c, HvWString());
            if (c) c->SetFlag(kEnabled, enabled);
        }
        if (HvComponent* c = Cell("PWRD", row)) c->SetFlag(kEnabled, enabled);
        if (HvComponent* icon = Cell("PWRDICON", row)) {
            icon->SetVisible(false);
            icon->colourId = kIconNormal;
        }
    }
}

// Highlights the whole row of the given cell, whose frameIndex is taken as the row number. Set
// selectedHost before calling: in typed mode the address field is filled from it, not from the
// cell.
void MPPCMain::SelectRow(HvComponent* cell)
{
    if (!cell) return;
    const int32_t row = static_cast<int32_t>(cell->frameIndex);
    for (int32_t r = 0; r < kRows; ++r)
        if (HvComponent* icon = Cell("PWRDICON", r)) icon->colourId = kIconNormal;
    auto* box = box_ ? box_->AsContainer() : nullptr;
    if (box && row >= 0 && row < kRows) {
        // The clicks sent to the row's cells come back to HandleGameMessage as row clicks. With
        // the flag down they are ignored there; otherwise each would call SelectRow again without
        // end.
        rowClicks = false;
        for (const char* column : {"SERVERS", "PINGS", "GAMETYPES", "PLAYERS", "PWRD"}) box->SendClick(Cell(column, row));
        if (HvComponent* icon = Cell("PWRDICON", row)) icon->colourId = kIconSelected;
        box->SendClick(Cell("STATUS", row));
        box->SendClick(Cell("MOD", row));
        rowClicks = true;
    }
    HvString text;
    if (!lanMode && selectedHost >= 0 && Hosts() && Hosts()->GetHostText(selectedHost, text, true))
        ScreenText::Set(address_, HvWString(text.CStr()));
}

void MPPCMain::ShowServerInfo(bool show)
{
    if (box_) box_->SetVisible(!show);
    if (panel_) panel_->SetVisible(show);
    Enable("INDICATOR0", !show);
    Enable("INDICATOR1", !show);
    if (!show) {
        // Clicking the indicator of the current mode marks it. The handler sees no change of mode
        // and so does not reset the list.
        ClickComponent(HvWString(lanMode ? "INDICATOR0" : "INDICATOR1"));
        if (selectedHost < 0) return;
        int32_t row = selectedHost;
        if (lanMode) {
            row = -1;
            // The selected LAN host may be scrolled away, so its row is searched among the visible
            // positions; row stays -1 if it is not there.
            for (int32_t r = 0; r < kRows; ++r)
                if (LanHostAt(firstVisible + r) == selectedHost) row = r;
        }
        if (row >= 0 && row < kRows) SelectRow(Cell("SERVERS", row));
        return;
    }
    if (selectedHost < 0) return;
    const OrlGameInfo* info = Record(selectedHost);
    if (!info) {
        OpenDialog("DIALOG_INFO", kNoInfoText);
        return;
    }
    // The details reuse row 0 of the list for the server's own line, which is why the list has to
    // be redrawn when the panel closes.
    ClearRows(0, 1, true);
    FillRow(0, selectedHost);
    if (HvComponent* icon = Cell("PWRDICON", 0)) icon->colourId = kIconNormal;
    auto* panel = panel_ ? panel_->AsContainer() : nullptr;
    if (!panel) return;
    auto set = [&](const char* name, const HvWString& text) { ScreenText::Set(panel->FindComponent(name), text); };
    set("MOTDTEXT", MultiText::Wide(MultiText::Cut(Str(info->serverMessage), 255)));
    const bool typed = info->gameTypeIndex != OrlGameSettings::kNoIndex;
    // The text id depends on whether the host names a game type by index. Where the id gives no
    // text, the mission's raw name is used in capitals instead.
    const uint32_t missionId = typed ? info->mapNameTextId : info->missionNameTextId;
    HvWString mission = missionId != MultiText::kNoText ? MultiText::Text(missionId) : HvWString();
    if (mission.Length() == 0) {
        std::string name = MultiText::Cut(Str(info->mMissionName), kNameCut);
        // The character goes in as unsigned because toupper is undefined for negative values,
        // which bytes above 127 can be.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        mission = MultiText::Wide(name);
    }
    HvWString line = MultiText::Text(kMissionLabel);
    line += mission;
    set("MAPNAME0", line);
    line = MultiText::Text(kGameTypeLabel);
    line += MultiText::Wide(MultiText::Cut(Str(info->mMultiplayerGameType), kNameCut));
    set("GAMETYPE", line);
    line = MultiText::Text(kPlayedLabel);
    line += MultiText::Wide(MultiText::ServerTime(info->hostTime));
    set("MAPNAME2", line);
    line = MultiText::Text(kLeftLabel);
    // With a limit of 3600 and 600 played, 3000 seconds are shown. No limit (0) or one already
    // reached gives the dashes, so a negative time is not formatted.
    const double played = MultiText::WholeSeconds(info->hostTime), limit = MultiText::WholeSeconds(info->gameTimeLimit);
    line += MultiText::Wide(limit > played ? MultiText::ServerTime(limit - played) : "--:--:--");
    set("MAPNAME3", line);
    FillPlayerLists(*info);
}

// Sorts the names by playerValues: 5 goes to the unassigned list, other values to the assigned
// one.
void MPPCMain::FillPlayerLists(const OrlGameInfo& info)
{
    std::vector<HvWString> in, out;
    // The count comes from the host's answer; bounding it by kMaxNames keeps the loop inside the
    // name array.
    const uint32_t n = std::min(info.mNumPlayers, HvGameInfo::kMaxNames);
    for (uint32_t i = 0; i < n; ++i) {
        const HvWString name = MultiText::Wide(MultiText::Cut(Str(info.mPlayerName[i]), kNameCut));
        (info.playerValues[i] == 5 ? out : in).push_back(name);
    }
    if (assigned_) MultiText::FillPager(*assigned_, in);
    if (unassigned_) MultiText::FillPager(*unassigned_, out);
}

void MPPCMain::Render()
{
    HvScreen::Render();
    const HvClock* clock = HvClock::Existing();
    if (clock) RunTimers(clock->frameTime, clock->gameTime);
}

// The list redraw adds up frame times, while the connection and search timers compare stamps on
// the game clock. Taking both as arguments leaves the clock to Render.
void MPPCMain::RunTimers(float frameSeconds, float now)
{
    refreshTimer += frameSeconds;
    if (refreshTimer > kRefreshSeconds) {
        RefreshList();
        refreshTimer = 0;
    }
    // StartConnect sets lastPoll to its own time, so the first look at the connection comes
    // kPollSeconds later.
    if (connecting && now - lastPoll >= kPollSeconds) {
        OrlNetworkMgr* net = OrlNetworkMgr::Existing();
        if (net && net->HasConnectionStatus()) {
            // CancelConnect also clears connecting, which keeps the time-out below from reporting
            // the same attempt again in this call.
            CancelConnect();
            if (((StateWord() >> 16) & 0xFF) == 3) ConnectFailed();
            else net->ClearConnectionStatus();
            connecting = false;
        }
        lastPoll = now;
    }
    // Reached once per attempt, since CancelConnect clears the flag.
    if (connecting && now - connectStart >= kConnectTimeout) {
        CloseDialog("DIALOG_CONNECT");
        CancelConnect();
        OpenDialog("DIALOG_INFO", kTimedOutText);
    }
    if (lanMode && now - lastLanSearch >= kLanSearchSeconds) Refresh();
}

void MPPCMain::OnHostSelected(HvGameMessage*)
{
    // A client started with "-client" connects through its "CONNECTING" dialog.
    const OrlStateMgr* state = OrlStateMgr::Existing();
    // The message is broadcast through the router, so a hidden screen must not act on it.
    if (!IsVisible() || (state && state->HasFlags(HvGameStateMgr::kFlagClient))) return;
    StartConnect();
}

// Begins an attempt from any of the three ways in: a LAN host, message 102 or the retry with a
// password. Both stamps are set to the same time, and the selection is dropped because browsing
// stops.
void MPPCMain::StartConnect()
{
    const HvClock* clock = HvClock::Existing();
    connecting = true;
    connectStart = lastPoll = clock ? clock->gameTime : 0;
    rememberedSelection = selectedHost = -1;
    if (HvGameInfoMgr* hosts = Hosts()) hosts->StopBrowsing();
    // The state is pushed before the request, so the one remembered is the browser's and not the
    // joining state.
    if (OrlStateMgr* state = OrlStateMgr::Existing()) state->PushState();
    PostState(WithMode(StateWord(), 3, 0x10));
    OpenDialog("DIALOG_CONNECT", kConnectingText);
}

// Does nothing unless an attempt is running, so the CANCEL button of an unrelated dialog may call
// it freely. The word goes from, say, 0x03031005 back to 0x03010F05, and then the join is dropped
// and browsing resumed.
void MPPCMain::CancelConnect()
{
    if (!connecting) return;
    PostState(WithMode(StateWord(), 1, 0x0F));
    PostPlain(kMsgCancelJoin);
    PostPlain(kMsgBrowse);
    connecting = false;
    const HvClock* clock = HvClock::Existing();
    connectStart = clock ? clock->gameTime : 0;
}

void MPPCMain::ConnectFailed()
{
    CloseDialog("DIALOG_CONNECT");
    OrlNetworkMgr* net = OrlNetworkMgr::Existing();
    const int32_t code = net ? net->GetConnectionStatus() : -1;
    HvContainer* root = parent;
    // Code 4 asks for a password. Setting pending to 1 makes the dialog's YES store the text and
    // try the same host again; the other codes are explained in the information dialog.
    if (code == 4) {
        const OrlStateMgr* state = OrlStateMgr::Existing();
        if (state && state->HasFlags(0x100) && state->HasFlags(0x400))
            if (HvGameRulesMgr* rules = Rules()) ScreenText::Set(password_, HvWString(rules->GetPassword(0).CStr()));
        pending = 1;
        OpenDialog("DIALOG_EDIT", kPasswordText);
    } else if (auto* d = root ? dynamic_cast<HvDialog*>(root->FindComponent("DIALOG_INFO")) : nullptr) {
        HvWString text = MultiText::Text(kFailedText);
        text += MultiText::Text(MultiText::FailureTextId(code));
        d->SetTexts(text, HvWString(), HvWString());
        OpenScreen("DIALOG_INFO", true);
    }
    // The status is cleared after its code was used, even if no dialog could be shown; left in
    // place it would be found again at the next showing.
    if (net) net->ClearConnectionStatus();
}

void MPPCMain::Join()
{
    // The password is stored before a host is selected, so it is in place when the connection
    // starts.
    SetPassword0(ScreenText::Get(password_));
    HvGameInfoMgr* hosts = Hosts();
    if (!hosts) return;
    if (lanMode) {
        // A LAN host that cannot be selected any more starts nothing.
        if (hosts->SelectHost(selectedHost, false)) StartConnect();
        return;
    }
    typedAddress = ScreenText::Get(address_);
    // The manager answers with 102, which starts the connection.
    hosts->SelectHostByText(NarrowHost(typedAddress));
}

// Moves on to hosting. Browsing ends first, the local game information and dedicated start come
// before the state request, and the present state is pushed before mode 2 is asked for: 0x03010F05
// becomes 0x03021005.
void MPPCMain::CreateGame()
{
    if (HvGameInfoMgr* hosts = Hosts()) hosts->StopBrowsing();
    if (OrlUIMgr* ui = OrlUIMgr::Existing()) ui->ResetTextSlots();
    OrlStateMgr* state = OrlStateMgr::Existing();
    if (state) state->PostLocalGameInfo(false);
    DedicatedStart::Run();
    if (state) state->PushState();
    PostState(WithMode(StateWord(), 2, 0x10));
    Close();
    OpenScreen("MULTI_PREGAME", true);
}

void MPPCMain::Back()
{
    if (HvGameInfoMgr* hosts = Hosts()) hosts->StopBrowsing();
    Close();
    PostPlain(kMsgMenuBack);
}

void MPPCMain::UpdateJoinButton()
{
    // In typed mode any address text can be joined, listed or not; in LAN mode the button follows
    // the selection and is left alone here.
    if (!lanMode) Enable("JOINGAME", ScreenText::Get(address_).Length() > 0);
}

// Rewrites every slot from the typed list. Slots without a host become empty, so a deleted address
// does not return when SetVisible reloads them.
void MPPCMain::SaveAddresses()
{
    OrlOptions* options = Options();
    const HvGameInfoMgr* hosts = Hosts();
    if (!options || !hosts) return;
    for (int32_t i = 0; i < OrlOptions::kIPAddressCount; ++i) {
        HvString text;
        options->ipAddresses[i] = hosts->GetHostText(i, text, true) ? text : HvString("");
    }
}

void MPPCMain::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    const uint16_t id = message->GetId();
    if (id == kMsgTyped) {
        auto* field = dynamic_cast<HvTextBox6*>(address_);
        auto* pass = dynamic_cast<HvTextBox6*>(password_);
        // Typed characters go to the field being edited, the address before the password, and are
        // dropped if neither is. They do not reach the base screen.
        if (field && field->editing) {
            field->HandleGameMessage(message);
            UpdateJoinButton();
        } else if (pass && pass->editing) {
            pass->HandleGameMessage(message);
        }
        return;
    }
    if (id == kMsgEntry && address_ && message->GetParamU32(0) == 4 && message->GetParam(1) == address_ &&
        ScreenText::Get(address_) == HvWString(kAddressHint)) {
        // The hint makes way for what the player types.
        ScreenText::Set(address_, HvWString());
        UpdateJoinButton();
    }
    if (id != kMsgClicked) {
        HvScreen::HandleGameMessage(message);
        return;
    }
    HvComponent* clicked = ClickedComponent(message);
    const HvWString child = ClickedName(message);
    const auto is = [&](const char* n) { return child == HvWString(n); };
    const auto starts = [&](const char* n) { return child.StartsWith(HvWString(n)); };
    HvGameInfoMgr* hosts = Hosts();
    if (is("BACK")) {
        Back();
    } else if (starts("INDICATOR")) {
        const bool lan = clicked && clicked->frameIndex == 0;
        // A click on the mode already active changes nothing, which ShowServerInfo counts on.
        // After a real switch the old index means nothing in the other list, so selection and
        // scrolling start over.
        if (lan != lanMode) {
            lanMode = lan;
            selectedHost = rememberedSelection = -1;
            firstVisible = 0;
            ApplyListMode();
        }
    } else if (is("CREATEGAME")) {
        CreateGame();
    } else if (is("OBRA")) {
        if (clientInstalled) {
            Tessary::LaunchClient();
        } else {
            OpenDialog("DIALOG_YESNO", kInstallText);
            // YES and NO are shared by two questions, and pending says which one is open: 2 for
            // the installer, 1 for the password.
            pending = 2;
        }
    } else if (is("YES")) {
        if (pending == 2) {
            Tessary::LaunchInstaller(Tessary::GameFolder());
        } else if (pending == 1) {
            HvContainer* root = parent;
            auto* dialog = root ? dynamic_cast<HvContainer*>(root->FindComponent("DIALOG_EDIT")) : nullptr;
            HvComponent* edit = dialog ? dialog->FindComponent("EDIT") : nullptr;
            SetPassword0(ScreenText::Get(edit));
            // The edit field is emptied once the password is stored, so it does not show up when
            // the dialog opens again.
            ScreenText::Set(edit, HvWString());
            if (hosts && hosts->SelectLastHost()) StartConnect();
        }
        pending = 0;
    } else if (is("NO")) {
        pending = 0;
    } else if (is("JOINGAME")) {
        // Typed mode joins by the address text, so it needs no selected row.
        if (!lanMode || selectedHost >= 0) Join();
    } else if (is("REFRESH")) {
        Refresh();
    } else if (is("SERVERINFO")) {
        ShowServerInfo(true);
    } else if (starts("SERVERS") || starts("PINGS") || starts("GAMETYPES") || starts("PLAYERS") || starts("PWRD") ||
               starts("STATUS") || starts("MOD")) {
        // Clicks that SelectRow sends itself end here.
        if (!rowClicks || !clicked) return;
        const int32_t row = static_cast<int32_t>(clicked->frameIndex);
        if (lanMode) {
            // The row is a position on the visible page, so the scroll offset is added before it
            // is turned into a host. A row without a host gives -1 and is not highlighted.
            selectedHost = LanHostAt(firstVisible + row);
            if (selectedHost < 0) return;
            Enable("JOINGAME", true);
            Enable("SERVERINFO", true);
        } else {
            selectedHost = row;
            Enable("SERVERINFO", Record(row) != nullptr);
            UpdateJoinButton();
        }
        SelectRow(clicked);
    } else if (is("DONESD")) {
        // The panel has to be hidden first, or RefreshList would return at once and leave the
        // server's details in row 0.
        ShowServerInfo(false);
        RefreshList();
    } else if (is("NEXT")) {
        if (!lanMode) return;
        const int32_t bound = std::max(0, answering - kRows);
        // At the end the position is put back and nothing is redrawn. With kRows + 2 answering
        // hosts the bound is 2, so a third step has no effect.
        if (++firstVisible > bound) firstVisible = bound;
        else RefreshLanList();
    } else if (is("PREV")) {
        if (!lanMode) return;
        if (--firstVisible < 0) firstVisible = 0;
        else RefreshLanList();
    } else if (is("ADD")) {
        // A negative slot means the address was not taken, and then nothing is saved or redrawn.
        const int32_t slot = hosts ? hosts->AddTypedHost(NarrowHost(ScreenText::Get(address_)), HvString("")) : -1;
        if (slot >= 0) {
            SaveAddresses();
            RefreshAddressList();
            // The click comes back as an ordinary row click, which sets selectedHost, the buttons
            // and the highlight for the new host.
            if (box_ && box_->AsContainer()) box_->AsContainer()->SendClick(Cell("SERVERS", slot));
        }
    } else if (is("DELETE")) {
        const int32_t slot = hosts ? hosts->RemoveTypedHost(NarrowHost(ScreenText::Get(address_))) : -1;
        if (slot >= 0) SaveAddresses();
        // The redraw first pulls the selection onto a remaining row; the click below then
        // highlights it and puts its address in the field.
        RefreshAddressList();
        if (selectedHost >= 0 && box_ && box_->AsContainer())
            box_->AsContainer()->SendClick(Cell("SERVERS", selectedHost));
    } else if (is("OKMOD") || is("CANCEL")) {
        auto* dialog = clicked ? dynamic_cast<HvEditDialog*>(clicked->parent) : nullptr;
        if (dialog) {
            dialog->keepOpen = 0;
            dialog->Close();
        }
        // Both buttons close their dialog, but CANCEL also gives up a running attempt.
        if (is("CANCEL")) CancelConnect();
    } else {
        HvScreen::HandleGameMessage(message);
    }
}
