/*
 * Shows saved campaigns through a scrolling window of rows and acts on the chosen one. The
 * selection is held in two places: list_ keeps the window and the selected row, while chosen_
 * points to the row component whose frameIndex is the campaign-state index. ShowCampaigns sends a
 * click to the selected row, so a refill reaches ShowDetails through HandleGameMessage just as a
 * player's click does, and ShowDetails brings list_ back in step with the row. Resume and delete
 * both read the state through Chosen, so they need a row to have been chosen first.
 */
#include "screens/SPCampaignSelect.h"

#include "data/CampaignFile.h"
#include "data/CampaignStateFile.h"
#include "framework/HvGameMessage.h"
#include "screens/SPCommon.h"
#include "screens/SPServices.h"
#include "screens/ScreenText.h"
#include "ui/components/HvRootContainer.h"
#include "ui/widgets/HvDialog.h"
#include "ui/widgets/HvPicture.h"

namespace {
// Puts the value in place of the first marker: "Mission %d" with "3" gives "Mission 3". The value
// is inserted as text and is not scanned for markers itself.
HvWString FormatCampaignText(const HvWString& pattern, const HvWString& value)
{
    // The table's text holds one "%s" or "%d" (both take the text given).
    std::u16string out;
    bool done = false;
    for (uint32_t i = 0; i < pattern.Length(); ++i) {
        // The length test comes before the look at the next character, so a percent sign at the
        // very end is copied like any other character.
        if (!done && pattern[i] == u'%' && i + 1 < pattern.Length() && (pattern[i + 1] == u's' || pattern[i + 1] == u'd')) {
            out += value.GetBuffer();
            // Steps onto the marker's letter; the loop's own increment then passes it, so neither
            // character is copied.
            ++i;
            done = true;
            continue;
        }
        out += pattern[i];
    }
    // A pattern without a marker still shows the value, appended at its end.
    if (!done) out += value.GetBuffer();
    return HvWString(out.c_str());
}
} // namespace

void SPCampaignSelect::Activate()
{
    HvScreen::Activate();
    if (!ControlsDue()) return;
    HvComponent* box = FindChild("BOX");
    box_ = box ? box->AsContainer() : nullptr;
    // Stays -1 when the box is missing, and SPCommon::Row then gives null for each row, which
    // SetRow ignores.
    firstRow_ = box_ ? box_->IndexOfComponent(HvWString("PLAYER0")) : -1;
    for (const char* n : {"TEXT", "FANCY", "DIFF", "NOSAVES", "NOCASUALTIES", "NOSUPPORTTEAMS"}) FindNestedChild("BOX", n);
    mapShot_ = dynamic_cast<HvPicture*>(FindNestedChild("BOX", "MAP_SHOTS"));
}

// Blanks the rows from the given one to the last, with -1 as the value of a row that holds no
// entry. A start at or past kRows does nothing.
void SPCampaignSelect::ClearRows(int32_t from)
{
    for (int32_t r = from; r < kRows; ++r) SPCommon::SetRow(SPCommon::Row(box_, firstRow_, r), HvWString(""), -1, false);
}

void SPCampaignSelect::ClearDetails()
{
    for (const char* n : {"TEXT", "FANCY", "DIFF", "NOSAVES", "NOCASUALTIES", "NOSUPPORTTEAMS"})
        ScreenText::Set(box_ ? box_->FindComponent(n) : nullptr, HvWString(""));
    if (HvComponent* t = box_ ? box_->FindComponent("DIFFTITLE") : nullptr) t->SetVisible(false);
    if (mapShot_) mapShot_->SetImage("");
}

void SPCampaignSelect::SetVisible(bool visible)
{
    if (visible == IsVisible()) return;
    if (visible) {
        // The old choice and the old row texts go before the screen is shown, because they may
        // describe campaigns that have changed since the last visit.
        chosen_ = nullptr;
        ClearRows(0);
    }
    HvScreen::SetVisible(visible);
    if (!visible) return;
    list_.count = list_.first = list_.selected = 0;
    ClearDetails();
    ShowCampaigns();
    UpdateButtons();
}

// Refills the rows from list_.first on and leaves the position itself alone, so callers move or
// correct list_ beforehand. The count is read anew on each call because a delete or a new campaign
// changes it.
void SPCampaignSelect::ShowCampaigns()
{
    SPServices& services = SPServices::Get();
    list_.count = services.GetSavedCampaignCount();
    const int32_t n = list_.Shown();
    int32_t shown = 0;
    for (int32_t r = 0; r < n; ++r) {
        // The row shows the entry at its offset from the window's start: with first 2, row 3 shows
        // campaign state 5.
        const int32_t i = list_.first + r;
        const CampaignStateFile* state = services.GetCampaignStateByIndex(i);
        HvComponent* row = SPCommon::Row(box_, firstRow_, r);
        // Stopping at the first gap keeps the filled rows contiguous, so ClearRows(shown) below
        // blanks exactly the rest.
        if (!state || !row) break;
        SPCommon::SetRow(row, SPLists::Upper(state->title), i, true);
        ++shown;
        if (r == list_.selected && box_) box_->SendClick(row);
    }
    ClearRows(shown);
    SPCommon::Enable(box_, "NEW_CAMPAIGN", true);
    // With an empty list no row gets a click, so ShowDetails does not run and the details and
    // buttons of the last campaign must be reset here. The buttons are looked up in both the
    // screen and the box; Enable ignores a name it does not find.
    if (list_.count == 0) {
        ClearDetails();
        SPCommon::Enable(this, "RESUME_CAMPAIGN", false);
        SPCommon::Enable(this, "DELETE_CAMPAIGN", false);
        SPCommon::Enable(box_, "RESUME_CAMPAIGN", false);
        SPCommon::Enable(box_, "DELETE_CAMPAIGN", false);
    }
}

void SPCampaignSelect::UpdateButtons()
{
    SPCommon::Enable(box_, "NEXT", list_.NextEnabled());
    SPCommon::Enable(box_, "PREV", list_.PrevEnabled());
}

// Looks the state up by the row's index at each call, so the result is right only while the rows
// match the current state list.
CampaignStateFile* SPCampaignSelect::Chosen() const
{
    return chosen_ ? SPServices::Get().GetCampaignStateByIndex(int32_t(chosen_->frameIndex)) : nullptr;
}

// Makes the row the choice and fills the details from its state. chosen_ must be set before Chosen
// is called, and the name is kept for the delete question. A row without a state leaves the
// details as they were.
void SPCampaignSelect::ShowDetails(HvComponent* row)
{
    SPServices& services = SPServices::Get();
    chosen_ = row;
    chosenName_ = ScreenText::Get(row);
    CampaignStateFile* s = Chosen();
    if (!s) return;
    // Loaded before GetCampaign is read below, so that the next mission is looked up in this
    // campaign's list.
    services.LoadNewCampaign(s->campaignPath.CStr());
    // A zero-based index: the next mission is at p + 1, and its number for the player is p + 2.
    // With p = 0 the next mission is index 1, shown as "2"; with p = -1 it is index 0, shown as
    // "1".
    const int32_t p = s->highestMission;
    ScreenText::Set(box_->FindComponent("TEXT"),
                    FormatCampaignText(services.GetText(kMissionNumberText), SPLists::Widen(std::to_string(p + 2))));
    const CampaignFile* campaign = services.GetCampaign();
    SPMission next;
    // The range tests run before the list is indexed, and FindMission fills next only after both
    // pass. In a list of 10, p = 9 gives index 10, which fails the test.
    const bool known = campaign && p + 1 >= 0 && p + 1 < campaign->missions.Count() &&
                       services.FindMission(campaign->missions[p + 1].file.CStr(), next);
    ScreenText::Set(box_->FindComponent("FANCY"), known ? SPLists::Upper(next.missionName) : HvWString(""));
    // The difficulty names have consecutive text ids, so difficulty 2 reads 0x26000CA.
    ScreenText::Set(box_->FindComponent("DIFF"), services.GetText(kDifficultyText + uint32_t(s->difficulty)));
    if (HvComponent* t = box_->FindComponent("DIFFTITLE")) t->SetVisible(true);
    ScreenText::Set(box_->FindComponent("NOSAVES"), s->noSaves ? services.GetText(kNoSavesText) : HvWString(""));
    ScreenText::Set(box_->FindComponent("NOCASUALTIES"),
                    s->noCasualties ? services.GetText(kNoCasualtiesText) : HvWString(""));
    ScreenText::Set(box_->FindComponent("NOSUPPORTTEAMS"),
                    s->noSupportTeams ? services.GetText(kNoSupportText) : HvWString(""));
    if (mapShot_) mapShot_->SetImage(known ? next.mapShot.c_str() : "");
    SPCommon::Enable(this, "RESUME_CAMPAIGN", true);
    SPCommon::Enable(this, "DELETE_CAMPAIGN", true);
    SPCommon::Enable(box_, "RESUME_CAMPAIGN", true);
    SPCommon::Enable(box_, "DELETE_CAMPAIGN", true);
    // Turns the campaign-state index back into a row of the window: index 6 with first 4 is row 2.
    // Without this, NEXT and PREV would move on from the old row after a direct click.
    list_.selected = int32_t(row->frameIndex) - list_.first;
    UpdateButtons();
}

// Dispatches by the clicked component's name. The dialog's "YES" arrives here as a click of its
// own, so the delete runs in a later message than the question. Names not handled here go to the
// base class.
void SPCampaignSelect::HandleGameMessage(HvGameMessage* message)
{
    HvComponent* child = nullptr;
    HvWString name;
    if (!TakeClick(message, child, name, kMsgFocus)) return;
    SPServices& services = SPServices::Get();
    if (name == HvWString("BACK")) {
        Back();
    } else if (name == HvWString("NEW_CAMPAIGN")) {
        services.SetCampaignMode(true);
        const int32_t i = services.GetSavedCampaignCount();
        // The index just past the saved campaigns serves as the slot for the new one. With 3 saved
        // and 3 in the list an entry is added; with 4 in the list, entry 3 is reused.
        if (services.GetCampaignStateListCount() <= i) services.AddCampaignState();
        services.SetCampaignState(services.GetCampaignStateByIndex(i));
        // The reset takes no argument, so the new slot is made the current state first.
        services.ResetCampaignState();
        Close();
        OpenScreen("NEW_CAMPAIGN", true);
    } else if (name == HvWString("DELETE_CAMPAIGN")) {
        HvRootContainer* root = HvUIRoot();
        if (auto* dialog = root ? dynamic_cast<HvDialog*>(root->FindComponent("DIALOG_YESNO")) : nullptr)
            dialog->SetTexts(services.GetText(kAskTitle), FormatCampaignText(services.GetText(kAskText), chosenName_),
                             services.GetText(kAskFooter));
        OpenScreen("DIALOG_YESNO", true);
    } else if (name == HvWString("YES")) {
        DeleteCampaign();
    } else if (child && name.StartsWith(u"PLAYER")) {
        ShowDetails(child);
    } else if (name == HvWString("RESUME_CAMPAIGN")) {
        ResumeCampaign();
    } else if (name == HvWString("PREV")) {
        // Next does not test the count; NEXT is enabled from NextEnabled to keep the move in
        // range. The refill then clicks the newly selected row.
        list_.Prev();
        ShowCampaigns();
    } else if (name == HvWString("NEXT")) {
        list_.Next();
        ShowCampaigns();
    } else {
        HvScreen::HandleGameMessage(message);
    }
}

// Makes the chosen campaign, its state and its difficulty current before the mission screen opens,
// since that screen works on the current campaign. Without a choice the screen stays open.
void SPCampaignSelect::ResumeCampaign()
{
    SPServices& services = SPServices::Get();
    CampaignStateFile* s = Chosen();
    if (!s) return;
    services.SetCampaignMode(true);
    services.LoadNewCampaign(s->campaignPath.CStr());
    services.SetCampaignState(s);
    services.SetDifficulty(s->difficulty);
    Close();
    OpenScreen("CAMPAIGN_MISSION", true);
}

void SPCampaignSelect::DeleteCampaign()
{
    SPServices& services = SPServices::Get();
    const CampaignStateFile* s = Chosen();
    if (s) {
        // A copy, so the name stays usable while files are being deleted.
        const std::string own = s->name.CStr();
        for (const std::string& save : SPCommon::SaveFiles()) {
            std::string campaign;
            if (services.ReadSaveCampaign(save, campaign) && SPLists::SameName(campaign, own))
                services.DeleteFile(save);
        }
        if (!own.empty()) services.DeleteFile(own);
    }
    // Dropped before the reload, after which the row's old index could stand for a different
    // campaign.
    chosen_ = nullptr;
    services.ReloadCampaignStates();
    list_.AfterDelete(services.GetSavedCampaignCount());
    // AfterDelete gives -1 when the last campaign has gone; row 0 is the start position for the
    // next fill.
    if (list_.selected < 0) list_.selected = 0;
    ShowCampaigns();
    UpdateButtons();
}

// While the question is visible, Back closes just that and returns, so leaving the screen takes a
// second Back.
void SPCampaignSelect::Back()
{
    HvRootContainer* root = HvUIRoot();
    HvComponent* dialog = root ? root->FindComponent("DIALOG_YESNO") : nullptr;
    if (dialog && dialog->IsVisible()) {
        if (HvContainer* c = dialog->AsContainer()) c->Close();
        return;
    }
    Close();
    PostToLocal(HvGameMessage::Create(kMsgLeave));
}
