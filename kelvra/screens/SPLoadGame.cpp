/*
 * Lists the current campaign state's saves, newest first, and loads or deletes the selected one.
 * saves_ and the pager's items are built together in the same order, so the pager's position is
 * also the index into saves_. RefreshList rebuilds both and clicks the first row, which lets
 * HandleGameMessage fill the name and map shot. Accept tears down the open screens and then posts
 * the mission, the load and the state change in that order.
 */
#include "screens/SPCommon.h"
#include "screens/SPLoadGame.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "foundation/HvLog.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlOptions.h"
#include "screens/OrlScreenServices.h"
#include "screens/ScreenText.h"
#include "ui/components/HvRootContainer.h"
#include "ui/widgets/HvDialog.h"
#include "ui/widgets/HvPager.h"
#include "ui/widgets/HvPicture.h"

namespace fs = std::filesystem;

namespace {

// Looks at the extension alone, in any case, so a folder named "x.sav" passes too; the caller
// tests for a regular file.
bool IsSaveFile(const fs::path& p)
{
    std::string ext = p.extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".sav";
}

// The text after the last separator of either form.
std::string FilePart(const char* path)
{
    std::string s = path ? path : "";
    const size_t cut = s.find_last_of("\\/");
    return cut == std::string::npos ? s : s.substr(cut + 1);
}

HvWString TextOf(uint32_t id)
{
    HvStrMgr* strings = HvStrMgr::Get();
    return strings ? strings->GetText(id) : HvWString(u"");
}

} // namespace

// Rebuilds the vector and, when a pager is given, its items. A null pager gives just the sorted
// list.
void SPLoadGame::FillSaveList(std::vector<SaveListEntry>& saves, HvPager* pager)
{
    saves.clear();
    OrlScreenServices& services = OrlScreenServices::Get();
    const std::string context = services.CampaignStateName();
    // Merged by full path: a folder named twice (the current one is the
    // default one outside a mod) is read once.
    std::set<std::string> seen;
    std::error_code ec;
    for (const std::string& folder : {services.CurrentSaveFolder(), services.DefaultSaveFolder()}) {
        if (folder.empty()) continue;
        const fs::path full = fs::weakly_canonical(folder, ec);
        // The canonical path makes two spellings of one folder equal, such as "saves" and
        // "./saves". If it cannot be formed, the name as given is compared instead.
        if (!seen.insert(ec ? folder : full.string()).second) continue;
        // With the error code, a folder that cannot be opened yields an empty range, so it adds no
        // saves and the other folder is still read.
        for (const fs::directory_entry& file : fs::directory_iterator(folder, ec)) {
            const fs::path& p = file.path();
            if (!IsSaveFile(p) || !file.is_regular_file(ec) || p.filename() == kCheckpoint) continue;
            SaveListEntry entry;
            entry.path = p.string();
            if (!services.ReadSaveHeader(entry.path, entry.header)) {
                HvLog::Line("SPLoadGame: the save ", entry.path.c_str(), " does not read; it is not listed");
                continue;
            }
            // Compares file names without their folders, so the folder part of the path in the
            // header does not matter.
            if (FilePart(entry.header.campaignFile.CStr()) != context) continue;
            // Accept passes this value on as the game's difficulty, so it is brought into range
            // here: -1 becomes 0 and 7 becomes 2.
            entry.header.difficulty = std::clamp(entry.header.difficulty, 0, 2);
            entry.written = file.last_write_time(ec);
            saves.push_back(std::move(entry));
        }
    }
    // Equal write times fall back to the file name and then the full path, so the order does not
    // depend on how the folder was enumerated.
    std::stable_sort(saves.begin(), saves.end(), [](const SaveListEntry& a, const SaveListEntry& b) {
        if (a.written != b.written) return a.written > b.written;
        const auto name = [](const std::string& path) {
            return std::string_view(path).substr(path.find_last_of('/') + 1);
        };
        if (name(a.path) != name(b.path)) return name(a.path) < name(b.path);
        return a.path < b.path;
    });
    if (!pager) return;
    // The position goes back to the top because an old one could point past the end of the new
    // list.
    pager->firstVisible = 0;
    pager->selectedRow = 0;
    pager->firstRowName = HvWString("SAVE0");
    pager->items.clear();
    for (const SaveListEntry& s : saves) {
        HvWString upper = s.header.title;
        upper.ToUpper();
        pager->items.push_back(upper);
    }
    pager->itemCount = int32_t(pager->items.size());
    pager->Fill();
    pager->UpdateButtons();
}

// Returns null without a pager or when the position lies outside the list. The pointer goes into
// saves, so it is good only until that vector is filled again.
const SaveListEntry* SPLoadGame::Selected(const std::vector<SaveListEntry>& saves, const HvPager* pager)
{
    if (!pager) return nullptr;
    // With firstVisible 3 and selectedRow 2 this is saves[5].
    const int32_t i = pager->firstVisible + pager->selectedRow;
    return i >= 0 && size_t(i) < saves.size() ? &saves[size_t(i)] : nullptr;
}

bool SPLoadGame::DeleteSave(const std::string& path)
{
    if (path.empty()) return false;
    // Closed first because some platforms, Windows among them, may refuse to remove a file that is
    // open.
    OrlScreenServices::Get().CloseOpenFile(path);
    std::error_code ec;
    fs::remove(path, ec);
    // Success means that the file is gone, so one that was already missing also counts as deleted.
    return !fs::exists(path, ec);
}

void SPLoadGame::Activate()
{
    HvScreen::Activate();
    if (!ControlsDue()) return;
    text_ = FindNestedChild("BOX", "TEXT");
    list_ = dynamic_cast<HvPager*>(FindNestedChild("BOX", "SAVE_LIST"));
    mapShot_ = dynamic_cast<HvPicture*>(FindNestedChild("BOX", "MAP_SHOTS"));
}

void SPLoadGame::SetVisible(bool visible)
{
    if (visible == IsVisible()) return;
    HvScreen::SetVisible(visible);
    // Cleared on hiding as well as on showing, so the details of an earlier save do not reappear
    // at the next visit.
    ScreenText::Set(text_, HvWString(""));
    if (mapShot_) mapShot_->SetImage("");
    if (!visible) return;
    const HvContainer* from = opener ? opener->AsContainer() : nullptr;
    // The heading is taken over from the screen that opened this one, provided both have a title.
    if (HvComponent* title = FindComponent("TITLE_TEXT"); title && from && from->FindComponent("TITLE_TEXT"))
        ScreenText::Set(title, ScreenText::Get(from->FindComponent("TITLE_TEXT")));
    RefreshList();
}

// Used on showing and after a delete. The choice is dropped first, since the rows are about to
// stand for other saves.
void SPLoadGame::RefreshList()
{
    chosen_ = nullptr;
    FillSaveList(saves_, list_);
    if (saves_.empty()) {
        if (HvComponent* accept = FindComponent("ACCEPT")) accept->SetFlag(kEnabled, false);
        if (mapShot_) mapShot_->SetImage("");
        ScreenText::Set(text_, HvWString(""));
    } else if (list_) {
        if (HvComponent* accept = FindComponent("ACCEPT")) accept->SetFlag(kEnabled, true);
        // This click fills the text and the map shot through HandleGameMessage, as a player's
        // click would.
        if (HvComponent* first = list_->FindComponent("SAVE0")) list_->SendClick(first);
    }
    if (HvComponent* del = FindComponent("DELETE")) del->SetFlag(kEnabled, !saves_.empty());
}

void SPLoadGame::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    if (message->GetId() != kMsgClicked) {
        HvScreen::HandleGameMessage(message);
        return;
    }
    HvComponent* child = ClickedComponent(message);
    const HvWString name = ClickedName(message);
    if (name == HvWString("BACK")) {
        Back();
    } else if (name == HvWString("ACCEPT")) {
        Accept();
    } else if (name == HvWString("DELETE")) {
        auto* ask = parent ? dynamic_cast<HvDialog*>(parent->FindComponent("DIALOG_YESNO_SM")) : nullptr;
        if (!ask || saves_.empty()) return;
        ask->SetTexts(TextOf(kDeleteText), HvWString(""), HvWString(""));
        OpenScreen("DIALOG_YESNO_SM", true);
    } else if (name == HvWString("YES")) {
        // The delete is finished before the refresh, because s points into saves_, which the
        // refresh clears.
        if (const SaveListEntry* s = Selected(saves_, list_)) DeleteSave(s->path);
        // Runs whether or not the delete worked, so the list shows what is really in the folders.
        RefreshList();
    } else if (child && list_ && name.StartsWith(u"SAVE") && child->parent == list_) {
        // This value marks a row without an entry.
        if (child->frameIndex == 0xFFFFFFFFu) return;
        chosen_ = child;
        ScreenText::Set(text_, ScreenText::Get(child));
        // Here the row's value is its place on the page, not an index into saves_; Selected adds
        // firstVisible. It must be set before Selected is called below.
        list_->selectedRow = int32_t(child->frameIndex);
        list_->UpdateButtons();
        if (const SaveListEntry* s = Selected(saves_, list_); s && mapShot_)
            mapShot_->SetImage(OrlScreenServices::Get().GetMapShot(s->header.missionFile.CStr()).c_str());
    } else {
        HvScreen::HandleGameMessage(message);
    }
}

// An open question is closed by itself and this screen stays. Otherwise the campaign mode decides
// which screen to return to.
void SPLoadGame::Back()
{
    HvComponent* ask = parent ? parent->FindComponent("DIALOG_YESNO_SM") : nullptr;
    if (ask && ask->IsVisible()) {
        if (HvContainer* dialog = ask->AsContainer()) dialog->Close();
        return;
    }
    Close();
    OpenScreen(OrlScreenServices::Get().IsCampaignMode() ? "CAMPAIGN_MISSION" : "QUICK_MISSION", true);
}

void SPLoadGame::Accept()
{
    const SaveListEntry* chosen = Selected(saves_, list_);
    if (!chosen) return;
    // A copy, because the pointer leads into saves_ and the screens are closed before the data is
    // used.
    const SaveListEntry s = *chosen;
    OrlScreenServices& services = OrlScreenServices::Get();
    if (HvRootContainer* root = HvUIRoot()) {
        root->ReleaseSurface();
        root->CloseAll();
    }
    if (const OrlOptions* options = services.GetOptions()) services.SetDisplayMode(options->width, options->height);
    if (HvGameMessage* m = HvGameMessage::Create(kMsgAssignMission)) {
        const bool gameType = s.header.gameTypeFile.Length() > 0;
        m->AddParam(HvStr::Create(HvString(s.header.missionFile.CStr())));
        m->AddParam(HvBool::Create(gameType));
        // The third parameter is added even without a game type, whereas SPCommon::PostLockMission
        // leaves it out.
        m->AddParam(HvStr::Create(HvString(gameType ? s.header.gameTypeFile.CStr() : "")));
        m->SetRecipientsRelation0(1);
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(1, m, false);
        m->Release();
    }
    services.SetDifficulty(s.header.difficulty);
    // Opened after CloseAll, which would otherwise close it along with the rest.
    OpenScreen("LOADING", true);
    if (HvGameMessage* m = HvGameMessage::Create(kMsgLoad)) {
        m->AddParam(HvStr::Create(HvString(s.path.c_str())));
        PostToLocal(m);
    }
    // The current state is pushed before the request to change it is posted.
    services.PushState();
    if (HvGameMessage* m = HvGameMessage::Create(kMsgStateRequest)) {
        // Only the top byte changes when a mode is already set: 0x03010002 becomes 0x06010002.
        m->AddParam(HvULong::Create(SPCommon::SinglePlayerState(services.GetState(), 0x06)));
        PostToLocal(m);
    }
}
