/*
 * Collects a name, a campaign, a difficulty and three rule flags, then turns them into a campaign
 * state that is written to disk and made current. Showing the page resets the options and rebuilds
 * campaigns_, whose indexes match the entries of the pager. Clicks on options and rows just record
 * a choice. The ACCEPT button and the accept message both pass through CheckNameAndAccept, which
 * looks for a name clash before calling Accept; Accept makes no such check itself.
 */
#include "screens/SPNewCampaign.h"

#include "data/CampaignFile.h"
#include "data/CampaignStateFile.h"
#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "screens/SPCommon.h"
#include "screens/SPLists.h"
#include "screens/ScreenText.h"
#include "ui/components/HvRootContainer.h"
#include "ui/components/HvTextBox.h"
#include "ui/widgets/HvDialog.h"
#include "ui/widgets/HvPager.h"

void SPNewCampaign::Activate()
{
    HvScreen::Activate();
    if (ControlsDue()) {
        name_ = dynamic_cast<HvTextBox6*>(FindNestedChild("BOX", "NAME"));
        list_ = dynamic_cast<HvPager*>(FindNestedChild("CAMPSETBOX", "SETLIST"));
    }
    if (name_) name_->maxLength = kNameLength;
}

void SPNewCampaign::SetVisible(bool visible)
{
    if (visible == IsVisible()) return;
    HvScreen::SetVisible(visible);
    if (!visible) return;
    if (name_) name_->SetText(SPServices::Get().GetText(kDefaultNameText));
    // Flags and button states are cleared together: the flags otherwise change only on a click, so
    // clearing one side alone would let them disagree.
    noSaves_ = noCasualties_ = noSupportTeams_ = false;
    for (const char* option : {"NOSAVES", "NOCASUALTIES", "NOSUPPORTTEAMS"})
        if (HvComponent* c = FindNestedChild("OPTIONSBOX", option)) c->state = 0;
    // difficulty_ is assigned only in the DIFF branch of HandleGameMessage, so the default is
    // chosen by sending a click instead of setting the button.
    if (HvComponent* box = FindComponent("DIFFBOX"))
        if (HvContainer* c = box->AsContainer()) c->SendClick(c->FindComponent("DIFF0"));
    if (name_ && name_->parent) {
        name_->parent->SendClick(name_);
        SetFocus(name_->parent);
        name_->parent->SetFocus(name_);
    }
    FillModList();
}

// Evaluated in each Render, so the button follows the typing with no change event. An empty
// campaign list fails it too, since ChosenCampaign then returns -1.
bool SPNewCampaign::IsAcceptAllowed() const
{
    return name_ && SPLists::IsCampaignName(name_->content) && ChosenCampaign() >= 0;
}

void SPNewCampaign::Render()
{
    SPCommon::Enable(this, "ACCEPT", IsAcceptAllowed());
    HvScreen::Render();
}

// Adds the row on the page to the scroll position: firstVisible 4 and selectedRow 2 give 6, which
// is valid with seven campaigns and becomes -1 with six. A result of 0 or more may index
// campaigns_ without another test.
int32_t SPNewCampaign::ChosenCampaign() const
{
    if (!list_) return -1;
    const int32_t k = list_->firstVisible + list_->selectedRow;
    return k >= 0 && size_t(k) < campaigns_.size() ? k : -1;
}

void SPNewCampaign::FillModList()
{
    SPServices& services = SPServices::Get();
    campaigns_.clear();
    for (const std::string& path : services.FindCampaignFiles()) {
        const size_t at = path.find("\\mods\\");
        if (at == std::string::npos) {
            HvLog::Line("SPNewCampaign::FillModList: Found a campaign not under the mods directory: ", path.c_str());
            continue;
        }
        const size_t end = path.find('\\', at + 6);
        const std::string key = path.substr(at, end == std::string::npos ? std::string::npos : end - at);
        SPCampaignChoice choice;
        choice.path = path;
        choice.mod = services.FindMod(key);
        choice.title = services.GetModTitle(choice.mod);
        campaigns_.push_back(std::move(choice));
    }
    if (!list_) return;
    list_->firstVisible = 0;
    list_->selectedRow = 0;
    list_->firstRowName = HvWString("SET0");
    list_->SetItemCount(int32_t(campaigns_.size()));
    for (size_t i = 0; i < campaigns_.size(); ++i) list_->SetItem(int32_t(i), campaigns_[i].title);
    list_->Fill();
}

bool SPNewCampaign::NameClashes(const std::string& saveName) const
{
    const SPServices& services = SPServices::Get();
    const std::string game = services.GameFolder();
    std::vector<std::string> folders;
    for (int32_t mod = 1; mod < services.GetModCount(); ++mod)
        folders.push_back(game + services.GetModPath(mod) + "\\save\\game");
    // The folder the new state goes to: the chosen campaign's mod.
    const int32_t k = ChosenCampaign();
    // This folder may already be in the list; it is then searched twice, which cannot change the
    // answer.
    if (k >= 0) {
        const std::string mod = services.ModFolderOf(campaigns_[size_t(k)].path);
        if (!mod.empty()) folders.push_back(mod + "\\save\\game");
    }
    for (const std::string& folder : folders)
        for (const std::string& f : services.ListFiles(folder, "*.csf"))
            if (SPLists::SameName(SPLists::FilePart(f), saveName)) return true;
    return false;
}

// The gate is tested again because the accept message can arrive while the button is disabled. The
// extension is added before the comparison, since the listed files carry it: Alpha becomes
// Alpha.csf and clashes with alpha.csf.
void SPNewCampaign::CheckNameAndAccept()
{
    if (!IsAcceptAllowed()) return;
    const std::string saveName = SPLists::Narrow(name_->content) + ".csf";
    if (NameClashes(saveName)) {
        HvRootContainer* root = HvUIRoot();
        if (auto* dialog = root ? dynamic_cast<HvDialog*>(root->FindComponent("DIALOG_INFO")) : nullptr)
            dialog->SetTexts(SPServices::Get().GetText(kNameUsedText), HvWString(""), HvWString(""));
        OpenScreen("DIALOG_INFO", true);
        return;
    }
    Accept();
}

void SPNewCampaign::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    const uint16_t id = message->GetId();
    if (id == kMsgAccept) {
        CheckNameAndAccept();
        return;
    }
    if (id == kMsgBack) {
        Back();
        return;
    }
    if (id != kMsgClicked) {
        HvScreen::HandleGameMessage(message);
        return;
    }
    HvComponent* child = ClickedComponent(message);
    const HvWString name = ClickedName(message);
    if (name == HvWString("BACK")) {
        Back();
    } else if (name == HvWString("ACCEPT")) {
        CheckNameAndAccept();
    } else if (child && name.StartsWith(u"DIFF")) {
        difficulty_ = child;
    } else if (child && name.StartsWith(u"SET")) {
        if (list_) {
            // frameIndex is the row on the visible page here, not the campaign's index;
            // ChosenCampaign adds the scroll position.
            list_->selectedRow = int32_t(child->frameIndex);
            list_->UpdateButtons();
        }
    } else if (child && name == HvWString("NOSAVES")) {
        noSaves_ = child->state == 2;
    } else if (child && name == HvWString("NOCASUALTIES")) {
        noCasualties_ = child->state == 2;
    } else if (child && name == HvWString("NOSUPPORTTEAMS")) {
        noSupportTeams_ = child->state == 2;
    } else {
        HvScreen::HandleGameMessage(message);
    }
}

void SPNewCampaign::Accept()
{
    SPServices& services = SPServices::Get();
    CampaignStateFile* state = services.GetCampaignState();
    const int32_t k = ChosenCampaign();
    // Tested before the first assignment, so a refused accept leaves the current state untouched.
    if (!state || !name_ || name_->content.Length() == 0 || k < 0) return;
    state->title = name_->content;
    if (state->teams.Count() == 0) state->teams.Append(CampaignTeam());
    state->campaignPath = HvFileName(campaigns_[size_t(k)].path.c_str());
    services.LoadNewCampaign(campaigns_[size_t(k)].path);
    // The folder is asked for after the load, because the state belongs in the save folder of the
    // campaign just loaded.
    const std::string stateFile = services.CurrentSaveFolder() + "\\" + SPLists::Narrow(name_->content) + ".csf";
    const CampaignFile* campaign = services.GetCampaign();
    const std::string first = campaign && campaign->missions.Count() > 0 ? campaign->missions[0].file.CStr() : "";
    state->missionIndex = 0;
    const int32_t difficulty = difficulty_ ? int32_t(difficulty_->frameIndex) : 0;
    state->difficulty = difficulty;
    state->useDefaultPlan = services.GetUseDefaultPlan();
    // Difficulty 0 gives autoTarget 2 with the three aids below on, 1 gives autoTarget 1 and drops
    // the heartbeat, 2 gives autoTarget 0 and turns all three off.
    state->autoTarget = difficulty == 2 ? 0 : difficulty == 1 ? 1 : 2;
    state->threatIndicatorEnabled = difficulty != 2;
    state->heartbeatAlwaysOn = difficulty != 2 && difficulty != 1;
    state->autoReloadOn = difficulty != 2;
    state->noCasualties = noCasualties_;
    state->noSaves = noSaves_;
    state->noSupportTeams = noSupportTeams_;
    SPCommon::PostLockMission(first, nullptr);
    // Written first: the reload finds the new state and keeps it current.
    services.CreateFolder(services.CurrentSaveFolder());
    // A failed write does not stop the accept: the steps below still run and the briefing opens.
    if (!services.WriteCampaignState(stateFile))
        HvLog::Line("SPNewCampaign::Accept: could not write the campaign state ", stateFile.c_str());
    services.ReloadCampaignStates();
    services.SetDifficulty(difficulty);
    Close();
    OpenScreen("SINGLE_BRIEFING", true);
}

void SPNewCampaign::Back()
{
    Close();
    OpenScreen("SINGLE_SETUP", true);
}
