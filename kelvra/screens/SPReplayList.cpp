/*
 * Shows the replay files in pages and deletes or plays the chosen one. Each shown row carries its
 * entry's index in replays_, and chosen_ points at the clicked row, so deleting and playing read
 * the index from the row. After replays_ is reloaded the rows must be drawn again, since their
 * indexes refer to the former list. Accept compares the journal's version before it switches to
 * playing.
 */
#include "screens/SPReplayList.h"

#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "screens/OrlScreenServices.h"
#include "screens/SPCommon.h"
#include "screens/SPServices.h"
#include "ui/components/HvRootContainer.h"
#include "ui/widgets/HvDialog.h"

void SPReplayList::Activate()
{
    HvScreen::Activate();
    if (!ControlsDue()) return;
    HvComponent* box = FindChild("BOX");
    box_ = box ? box->AsContainer() : nullptr;
    firstRow_ = box_ ? box_->IndexOfComponent(HvWString("REPLAY0")) : -1;
}

void SPReplayList::ReloadReplays() { replays_ = SPCommon::ReplayFiles(); }

void SPReplayList::SetVisible(bool visible)
{
    if (visible == IsVisible()) return;
    HvScreen::SetVisible(visible);
    if (!visible) return;
    // Cleared because the row it points at carries an index into the former list; the click sent
    // by ShowReplays picks a new one.
    chosen_ = nullptr;
    list_.count = list_.first = list_.selected = 0;
    OrlScreenServices::Get().SetPlayMode(0);
    ReloadReplays();
    SPCommon::Enable(this, "DELETE", !replays_.empty());
    ShowReplays();
    UpdateButtons();
}

void SPReplayList::ShowReplays()
{
    list_.count = int32_t(replays_.size());
    SPCommon::Enable(this, "ACCEPT", list_.count != 0);
    const int32_t n = list_.Shown();
    for (int32_t r = 0; r < n; ++r) {
        // With first 8, row 2 shows entry 10, and a click on it sets selected to 10 - 8 = 2.
        const int32_t i = list_.first + r;
        HvComponent* row = SPCommon::Row(box_, firstRow_, r);
        if (!row || i >= list_.count) continue;
        SPCommon::SetRow(row, SPLists::Upper(SPLists::Widen(SPLists::BaseName(replays_[size_t(i)]))), i, true);
        // chosen_ gets a row only in the click branch, so a redraw clicks the selected row to keep
        // the two in step.
        if (r == list_.selected && box_) box_->SendClick(row);
    }
    // Rows beyond the last entry get index -1, which DeleteChosen and Accept refuse.
    for (int32_t r = n; r < kRows; ++r) SPCommon::SetRow(SPCommon::Row(box_, firstRow_, r), HvWString(""), -1, false);
}

void SPReplayList::UpdateButtons()
{
    SPCommon::Enable(box_, "NEXT", list_.NextEnabled());
    SPCommon::Enable(box_, "PREV", list_.PrevEnabled());
}

void SPReplayList::HandleGameMessage(HvGameMessage* message)
{
    HvComponent* child = nullptr;
    HvWString name;
    if (!TakeClick(message, child, name)) return;
    if (child && name.StartsWith(u"REPLAY")) {
        chosen_ = child;
        list_.selected = int32_t(child->frameIndex) - list_.first;
        // PREV and NEXT do not refresh these buttons themselves; the click on the selected row
        // does it here.
        UpdateButtons();
    } else if (name == HvWString("PREV")) {
        list_.Prev();
        ShowReplays();
    } else if (name == HvWString("NEXT")) {
        list_.Next();
        ShowReplays();
    } else if (name == HvWString("BACK")) {
        Back();
    } else if (name == HvWString("ACCEPT")) {
        Accept();
    } else if (name == HvWString("DELETE")) {
        HvRootContainer* root = HvUIRoot();
        if (auto* dialog = root ? dynamic_cast<HvDialog*>(root->FindComponent("DIALOG_YESNO_SM")) : nullptr)
            dialog->SetTexts(SPServices::Get().GetText(kDeleteText), HvWString(""), HvWString(""));
        OpenScreen("DIALOG_YESNO_SM", true);
    } else if (name == HvWString("YES")) {
        DeleteChosen();
    } else {
        HvScreen::HandleGameMessage(message);
    }
}

// The list is read again instead of erasing the entry, so a file that could not be deleted stays
// listed. When the list ends up empty, chosen_ may still be set, but the size test in Accept
// rejects its index.
void SPReplayList::DeleteChosen()
{
    const int32_t i = chosen_ ? int32_t(chosen_->frameIndex) : -1;
    if (i >= 0 && size_t(i) < replays_.size()) SPServices::Get().DeleteFile(replays_[size_t(i)]);
    ReloadReplays();
    // Comes before ShowReplays, which draws from the adjusted position and selection.
    list_.AfterDelete(int32_t(replays_.size()));
    SPCommon::Enable(this, "DELETE", !replays_.empty());
    ShowReplays();
    UpdateButtons();
}

void SPReplayList::Accept()
{
    SPServices& services = SPServices::Get();
    const int32_t i = chosen_ ? int32_t(chosen_->frameIndex) : -1;
    if (i < 0 || size_t(i) >= replays_.size()) return;
    const std::string& file = replays_[size_t(i)];
    // Before the version check: the state manager opens journals from the
    // current replay folder.
    services.SetCurrentReplayFolder(SPLists::FolderPart(file));
    const float version = services.ReadJournalVersion(file);
    // The match must be exact, so older and newer journals alike end at the dialog.
    if (version == SPServices::kJournalVersion) {
        OrlScreenServices& screens = OrlScreenServices::Get();
        // Only the file name is passed; its folder was set above.
        services.SetReplayFile(SPLists::FilePart(file));
        screens.SetPlayMode(6);
        screens.PushState();
        if (HvGameMessage* m = HvGameMessage::Create(kMsgStateRequest)) {
            m->AddParam(HvULong::Create(SPCommon::SinglePlayerState(screens.GetState(), 0x04)));
            PostToLocal(m);
        }
        return;
    }
    HvRootContainer* root = HvUIRoot();
    if (auto* dialog = root ? dynamic_cast<HvDialog*>(root->FindComponent("DIALOG_INFO")) : nullptr) {
        HvWString line = services.GetText(kVersionText);
        line += SPLists::Upper(SPLists::Widen(SPLists::BaseName(file)));
        dialog->SetTexts(line, HvWString(""), HvWString(""));
    }
    OpenScreen("DIALOG_INFO", true);
}

void SPReplayList::Back()
{
    HvRootContainer* root = HvUIRoot();
    HvComponent* dialog = root ? root->FindComponent("DIALOG_YESNO_SM") : nullptr;
    // While the delete question is open, Back closes that dialog and leaves the page as it is.
    if (dialog && dialog->IsVisible()) {
        if (HvContainer* c = dialog->AsContainer()) c->Close();
        return;
    }
    if (HvGameMessage* m = HvGameMessage::Create(kMsgReset)) {
        m->AddParam(HvBool::Create(false));
        m->SetRecipientsRelation1(1);
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(1, m, false);
        // Gives up this method's own reference after the post; messages handed to PostToLocal are
        // not released here.
        m->Release();
    }
    if (HvGameMessage* m = HvGameMessage::Create(kMsgStateRequest)) {
        m->AddParam(HvULong::Create(0x03010000u));
        PostToLocal(m);
    }
    Close();
    PostToLocal(HvGameMessage::Create(kMsgLeave));
}
