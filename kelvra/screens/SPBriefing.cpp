/*
 * Fills the briefing page when it is shown and turns its clicks into tab changes, list selections
 * and the launch. FindControls looks up the controls by name, and SetVisible then loads the
 * mission, its objectives and the campaign state before the team, outfit and intelligence lists
 * are built. Lists and objectives are opened by sending clicks through the page itself, so a first
 * selection takes the same path as a user's. campaign_ is null outside a campaign and decides
 * which pictures, team records and lists are used. Accept launches only with a squad and a written
 * team file, and hiding the page gives the menu soldiers back.
 */
#include "screens/SPCommon.h"
#include "screens/SPBriefing.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "data/CampaignFile.h"
#include "data/CampaignStateFile.h"
#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "screens/OrlScreenServices.h"
#include "scene/rooms/HvSceneNode.h"
#include "screens/SPLists.h"
#include "screens/ScreenText.h"
#include "ui/OrlUIDataMgr.h"
#include "ui/game/UIHuman.h"
#include "ui/game/UIView3D.h"
#include "ui/components/HvRootContainer.h"
#include "ui/components/HvTextBox.h"
#include "ui/components/HvTextComponent.h"
#include "ui/widgets/HvPager.h"

namespace {
const char* const kBriefingViews[] = {"BRIEFING_VIEW", "OBJECTIVE_VIEW", "EQUIPMENT_VIEW", "TEAM_VIEW", "INTEL_VIEW"};
const char* const kBriefingAreas[] = {"BRIEFING", "OBJECTIVE", "EQUIPMENT", "TEAM", "INTEL"};

// Sends a click in the name of a child, as if the user had pressed it. A missing container or
// child is ignored.
void BriefingClick(HvContainer* in, const char* name)
{
    if (HvComponent* c = in ? in->FindComponent(name) : nullptr) in->SendClick(c);
}
} // namespace

void SPBriefing::Activate()
{
    HvScreen::Activate();
    if (ControlsDue()) FindControls();
    if (HvComponent* play = InView("BRIEFING_VIEW", "PLAY")) play->SetVisible(false);
}

// The views come first because InView, used for the two pagers below, reads views_. Controls that
// are absent stay null, and the users of these pointers check for that.
void SPBriefing::FindControls()
{
    HvComponent* d = FindChild("DETAILBOX");
    detail_ = d ? d->AsContainer() : nullptr;
    HvComponent* i = FindChild("IMAGEBOX");
    images_ = i ? i->AsContainer() : nullptr;
    for (size_t v = 0; v < std::size(views_); ++v) {
        ViewParts& parts = views_[v];
        // Starts from an empty record, so no pointer from an earlier tree survives when a view is
        // missing. The name is set before the view is looked up, which keeps PartsOf working for
        // absent views.
        parts = ViewParts();
        parts.name = kBriefingViews[v];
        HvComponent* view = detail_ ? detail_->FindComponent(parts.name) : nullptr;
        parts.view = view ? view->AsContainer() : nullptr;
        if (!parts.view) continue;
        parts.text = parts.view->FindComponent("TEXT");
        parts.previous = parts.view->FindComponent("PREV");
        parts.next = parts.view->FindComponent("NEXT");
    }
    for (int32_t n = 0; n < kObjectiveButtons; ++n) {
        const std::string name = "OBJ_" + std::to_string(n);
        objectives_[n] = FindChild(name.c_str());
    }
    intelList_ = dynamic_cast<HvPager*>(InView("INTEL_VIEW", "INTEL_LIST"));
    outfitList_ = dynamic_cast<HvPager*>(InView("EQUIPMENT_VIEW", "OUTFIT_LIST"));
    FindTeamAndEquipment();
}

const SPBriefing::ViewParts* SPBriefing::PartsOf(const char* view) const
{
    for (const ViewParts& parts : views_)
        if (std::strcmp(parts.name, view) == 0) return &parts;
    return nullptr;
}

// For the five known views the stored pointer is the answer, even when it is null; only other
// names are searched for in the detail box.
HvComponent* SPBriefing::View(const char* name) const
{
    if (const ViewParts* parts = PartsOf(name)) return parts->view;
    return detail_ ? detail_->FindComponent(name) : nullptr;
}

// TEXT, PREV and NEXT come from the stored parts; any other name is searched for in the view on
// each call.
HvComponent* SPBriefing::InView(const char* view, const char* name) const
{
    if (const ViewParts* parts = PartsOf(view)) {
        if (std::strcmp(name, "TEXT") == 0) return parts->text;
        if (std::strcmp(name, "PREV") == 0) return parts->previous;
        if (std::strcmp(name, "NEXT") == 0) return parts->next;
    }
    HvComponent* v = View(view);
    HvContainer* c = v ? v->AsContainer() : nullptr;
    return c ? c->FindComponent(name) : nullptr;
}

HvTextBox* SPBriefing::TextOf(const char* view) const { return dynamic_cast<HvTextBox*>(InView(view, "TEXT")); }

// The scroll position is reset before the buttons are updated, so that they reflect the top of the
// new text.
void SPBriefing::ResetText(const char* view)
{
    if (HvTextBox* box = TextOf(view)) {
        box->ResetScroll();
        box->UpdateScrollButtons(InView(view, "PREV"), InView(view, "NEXT"));
    }
}

void SPBriefing::SetPicture(const char* area, const std::string& file)
{
    if (HvComponent* c = images_ ? images_->FindComponent(area) : nullptr) c->SetText(file.c_str(), true);
}

void SPBriefing::SetVisible(bool visible)
{
    // A repeated call with the same value must not rebuild the page or take the soldiers twice.
    if (visible == IsVisible()) return;
    SPServices& services = SPServices::Get();
    HvScreen::SetVisible(visible);
    if (!visible) {
        services.StopMusic();
        GiveBackMenuSoldiers();
        return;
    }
    services.ResetSaveLoadCount();
    soldierCount_ = kMaxSoldiers;
    TakeMenuSoldiers();
    // Cleared first, so that fields the service does not fill hold no values from the previous
    // mission.
    mission_ = SPMission{};
    services.GetCurrentMission(mission_);
    base_ = SPLists::BaseName(mission_.file);
    const int32_t n = services.GetObjectiveCount();
    // Held to 0 to 4, since the count indexes objectives_: -1 becomes 0 and 6 becomes 4.
    objectiveCount_ = n < 0 ? 0 : n > kObjectiveButtons ? kObjectiveButtons : n;
    for (int32_t i = 0; i < kObjectiveButtons; ++i) {
        // All four buttons are written on each showing, so those past the count lose the names of
        // the last mission and are disabled.
        ScreenText::Set(objectives_[i], i < objectiveCount_ ? services.GetObjectiveName(i) : HvWString(""));
        if (objectives_[i]) objectives_[i]->SetFlag(kEnabled, i < objectiveCount_);
    }
    SetPicture("BRIEFING", base_ + "_briefing.hvb");
    // Campaign mode without a campaign state is treated as a single mission, which lets later code
    // test campaign_ alone.
    const bool inCampaign = services.IsCampaignMode() && services.GetCampaignState();
    HvComponent* play = InView("BRIEFING_VIEW", "PLAY");
    ScreenText::Set(FindComponent("SUBTITLE"), inCampaign ? mission_.mapName : mission_.missionName);
    if (play) play->SetFlag(kEnabled, !inCampaign);
    ScreenText::Set(TextOf("BRIEFING_VIEW"), mission_.briefing);
    if (HvTextBox* box = TextOf("BRIEFING_VIEW")) box->ResetScroll();
    // Must be set before the lists are built: BuildIntelList reads it to decide whether there is
    // anything to show.
    campaign_ = inCampaign ? services.GetCampaignState() : nullptr;
    tab2Equipment_ = campaign_ ? 0 : 1;
    // The current team's records are reset before BuildTeam runs, so it does not start from the
    // previous team's members.
    if (campaign_)
        for (PersistentActor& member : campaign_->currentTeam.members) member.Reset();
    BuildTeam();
    for (const char* view : {"BRIEFING_VIEW", "OBJECTIVE_VIEW"})
        if (HvTextBox* box = TextOf(view)) box->UpdateScrollButtons(InView(view, "PREV"), InView(view, "NEXT"));
    BuildOutfitList();
    BuildIntelList();
    for (const char* view : {"EQUIPMENT_VIEW", "INTEL_VIEW"})
        if (HvTextBox* box = TextOf(view)) box->UpdateScrollButtons(InView(view, "PREV"), InView(view, "NEXT"));
    if (OrlUIDataMgr* ui = OrlUIDataMgr::Existing())
        if (UIView3D* view = ui->GetUIView()) {
            view->closeFraming = 0;
            view->SetFraming();
        }
    currentObjective_ = objectives_[0];
    // ShowObjective ends by clicking the objectives tab, so the briefing tab has to be clicked
    // after it. In the other order the page would open on the objectives.
    ShowObjective(0);
    BriefingClick(this, "DETAILTAB_BRIEFING");
}

// Looks for an existing soldier of that name before creating one. Places past soldierCount_, or
// all of them without a data manager, stay null. The place index is also the stance.
void SPBriefing::TakeMenuSoldiers()
{
    OrlUIDataMgr* ui = OrlUIDataMgr::Existing();
    for (int32_t s = 0; s < kMaxSoldiers; ++s) {
        soldiers_[s] = nullptr;
        if (!ui || s >= soldierCount_) continue;
        const HvString name(kSoldierNames[s]);
        soldiers_[s] = ui->FindUIHuman(name);
        if (!soldiers_[s]) soldiers_[s] = ui->CreateUIHuman(name);
        soldiers_[s]->stance = s;
    }
}

// Destroying goes through the data manager. Each pointer is cleared in any case, so Update, which
// runs over the same array, cannot reach a destroyed soldier.
void SPBriefing::GiveBackMenuSoldiers()
{
    OrlUIDataMgr* ui = OrlUIDataMgr::Existing();
    for (UIHuman*& soldier : soldiers_) {
        if (soldier && ui) ui->DestroyUIHuman(soldier);
        soldier = nullptr;
    }
}

// The place index ties everything together: soldier s takes member s of the campaign team, or the
// record for actorIds_[s] outside a campaign, and stands at kSoldierPlaces[s]. A soldier whose
// character cannot be set, or who has no root, is left where he is and not counted.
void SPBriefing::StandMenuSoldiers()
{
    SPServices& services = SPServices::Get();
    int32_t standing = 0;
    for (int32_t s = 0; s < soldierCount_ && s < kMaxSoldiers; ++s) {
        UIHuman* soldier = soldiers_[s];
        if (!soldier) continue;
        const ActorFile* actor = campaign_ ? campaign_->currentTeam.members[s].actor
                                           : services.GetActorRecord(actorIds_[s]);
        if (!soldier->SetCharacter(actor) || !soldier->root) continue;
        const float* at = kSoldierPlaces[s];
        soldier->root->SetPosition(HvVector3{at[0], at[1], at[2]});
        soldier->Update();
        // Counts only soldiers who were placed, so a number in the log below the soldier count
        // shows that some were skipped.
        ++standing;
    }
    if (soldiers_[0]) HvLog::Line("SPBriefing: ", standing, " soldiers stand in the 3-D view");
}

void SPBriefing::Update()
{
    HvScreen::Update();
    for (UIHuman* soldier : soldiers_)
        if (soldier) soldier->Update();
}

// The base class is told whether the team view is showing, as that is the tab with the soldiers'
// 3-D view.
void SPBriefing::UpdateChildren()
{
    const HvComponent* team = View("TEAM_VIEW");
    UpdateChildrenAroundView(team && team->IsVisible());
}

// Shows one view and its picture and hides the other four. The two name arrays and the Tab values
// share one order, so a new tab must take the same place in all three.
void SPBriefing::ShowTab(Tab tab)
{
    tab_ = tab;
    for (int32_t i = 0; i < 5; ++i) {
        if (HvComponent* v = View(kBriefingViews[i])) v->SetVisible(i == int32_t(tab));
        if (HvComponent* a = images_ ? images_->FindComponent(kBriefingAreas[i]) : nullptr) a->SetVisible(i == int32_t(tab));
    }
    // The selection group is reached through the first objective button. Without that button or
    // its group, the tab still changes but no highlight is updated.
    auto* first = dynamic_cast<HvTextComponent*>(objectives_[0]);
    HvSelectionGroup* group = first ? first->group : nullptr;
    if (!group) return;
    // An objective is highlighted only while its tab is showing; currentObjective_ remembers it
    // for the return to that tab.
    if (tab == kObjectivesTab && currentObjective_)
        group->Select(currentObjective_);
    else
        group->Clear();
}

// An index outside the objectives clears the text and heading but still opens the tab. This is
// what happens with index 0 when a mission has no objectives.
void SPBriefing::ShowObjective(int32_t n)
{
    const SPServices& services = SPServices::Get();
    const bool has = n >= 0 && n < objectiveCount_;
    ScreenText::Set(TextOf("OBJECTIVE_VIEW"), has ? services.GetObjectiveText(n) : HvWString(""));
    ScreenText::Set(InView("OBJECTIVE_VIEW", "HEADING"), has ? services.GetObjectiveName(n) : HvWString(""));
    ResetText("OBJECTIVE_VIEW");
    // Outside a campaign, base "m01" and n = 2 give "m01_obj_2.hvb". A name that does not resolve
    // is replaced by kNoPicture.
    std::string picture = campaign_ ? base_ + "_briefing.hvb" : base_ + "_obj_" + std::to_string(n) + ".hvb";
    if (services.Resolve(picture).empty()) picture = kNoPicture;
    SetPicture("OBJECTIVE", picture);
    // Stored before the tab is clicked, because ShowTab highlights currentObjective_.
    if (n >= 0 && n < kObjectiveButtons) currentObjective_ = objectives_[n];
    BriefingClick(this, "DETAILTAB_OBJECTIVES");
}

// Entry i of intel_ holds the mission and entry numbers behind list item i. Both lists are filled
// in the same loop and must keep the same order, as ShowIntel finds its entry by that position.
void SPBriefing::BuildIntelList()
{
    SPServices& services = SPServices::Get();
    intel_.clear();
    if (intelList_) {
        intelList_->firstVisible = 0;
        intelList_->selectedRow = 0;
        intelList_->firstRowName = HvWString("INTEL_0");
    }
    HvComponent* tab = FindComponent("DETAILTAB_INTEL");
    const CampaignFile* campaign = campaign_ ? services.GetCampaign() : nullptr;
    if (!campaign) {
        if (intelList_) intelList_->SetItemCount(0);
        ScreenText::Set(TextOf("INTEL_VIEW"), HvWString(""));
        SetPicture("INTEL", kNoPicture);
        if (tab) tab->SetFlag(kEnabled, false);
        return;
    }
    if (tab) tab->SetFlag(kEnabled, true);
    // Groups up to the current mission, bounded by the campaign's list.
    const int32_t last = campaign_->missionIndex < campaign->missions.Count() ? campaign_->missionIndex
                                                                              : campaign->missions.Count() - 1;
    std::vector<HvWString> titles;
    for (int32_t g = 0; g <= last; ++g)
        for (int32_t e = 0; e < campaign->missions[g].intel.Count(); ++e) {
            intel_.push_back({g, e});
            titles.push_back(services.GetTextByKey(campaign->missions[g].intel[e].nameToken.CStr()));
        }
    if (!intelList_) return;
    intelList_->SetItemCount(int32_t(titles.size()));
    for (size_t i = 0; i < titles.size(); ++i) intelList_->SetItem(int32_t(i), titles[i]);
    // Gives the first visible item and the selected row within that page. A negative row means
    // there is nothing to click.
    const auto page = SPLists::NewestPage(int32_t(titles.size()), intelList_->UsableRows());
    intelList_->firstVisible = page.first;
    intelList_->selectedRow = page.second;
    intelList_->Fill();
    intelList_->UpdateButtons();
    if (page.second >= 0) {
        const std::string row = "INTEL_" + std::to_string(page.second);
        BriefingClick(intelList_, row.c_str());
    }
}

// Takes a position in the whole list, not a row on the page. An index out of range clears the text
// and leaves the picture alone.
void SPBriefing::ShowIntel(int32_t i)
{
    SPServices& services = SPServices::Get();
    const CampaignFile* campaign = campaign_ ? services.GetCampaign() : nullptr;
    if (campaign && i >= 0 && size_t(i) < intel_.size()) {
        const auto [g, e] = intel_[size_t(i)];
        const IntelEntry& entry = campaign->missions[g].intel[e];
        ScreenText::Set(TextOf("INTEL_VIEW"), services.GetTextByKey(entry.descriptionToken.CStr()));
        SetPicture("INTEL", entry.bitmap.CStr());
    } else {
        ScreenText::Set(TextOf("INTEL_VIEW"), HvWString(""));
    }
    ResetText("INTEL_VIEW");
}

void SPBriefing::HandleGameMessage(HvGameMessage* message)
{
    HvComponent* child = nullptr;
    HvWString name;
    if (!TakeClick(message, child, name)) return;
    auto* first = dynamic_cast<HvTextComponent*>(objectives_[0]);
    HvSelectionGroup* group = first ? first->group : nullptr;
    // Moves the highlight first and then shows the objective; used by the previous and next
    // buttons.
    const auto selectObjective = [&](int32_t n) {
        if (group && n >= 0 && n < kObjectiveButtons && objectives_[n]) group->Select(objectives_[n]);
        ShowObjective(n);
    };
    // With nothing selected this gives 0, so the next button goes to objective 1 when there are at
    // least two.
    const auto selectedObjective = [&]() -> int32_t {
        return group && group->selected ? int32_t(group->selected->frameIndex) : 0;
    };
    if (name == HvWString("BACK")) {
        Back();
    } else if (name == HvWString("CONTINUE")) {
        Accept();
    } else if (child && name.StartsWith(u"DETAILTAB")) {
        switch (child->frameIndex) {
        case 0: ShowTab(kBriefingTab); break;
        case 1: ShowTab(kObjectivesTab); break;
        // The third tab has two faces, and tab2Equipment_ holds the one shown last. The switch
        // buttons below update it, so coming back to the tab finds the same face.
        case 2: ShowTab(tab2Equipment_ ? kEquipmentTab : kTeamTab); break;
        case 3: ShowTab(kIntelTab); break;
        default: break;
        }
    } else if (child && (name == HvWString("PREV") || name == HvWString("NEXT"))) {
        // The scroll buttons have the same names in each view, so the parent tells which text to
        // move. A parent that matches none of the three falls to the objective view.
        const char* view = "OBJECTIVE_VIEW";
        for (const char* v : {"BRIEFING_VIEW", "EQUIPMENT_VIEW", "INTEL_VIEW"})
            if (child->parent && child->parent == View(v)) view = v;
        if (HvTextBox* box = TextOf(view)) {
            if (name == HvWString("PREV"))
                box->ScrollUp(InView(view, "PREV"), InView(view, "NEXT"));
            else
                box->ScrollDown(InView(view, "PREV"), InView(view, "NEXT"));
        }
    } else if (name == HvWString("PREV_OBJECTIVE")) {
        if (objectiveCount_ == 0) return;
        // Wraps round at both ends: with 3 objectives, going back from 0 gives 2, and going on
        // from 2 gives 0. The check for none comes first, since the wrap would otherwise give -1.
        int32_t n = selectedObjective() - 1;
        if (n < 0) n = objectiveCount_ - 1;
        selectObjective(n);
    } else if (name == HvWString("NEXT_OBJECTIVE")) {
        if (objectiveCount_ == 0) return;
        int32_t n = selectedObjective() + 1;
        if (n >= objectiveCount_) n = 0;
        selectObjective(n);
    } else if (name == HvWString("TEAM_SWITCH")) {
        ShowTab(kTeamTab);
        tab2Equipment_ = 0;
    } else if (name == HvWString("EQUIPMENT_SWITCH")) {
        ShowTab(kEquipmentTab);
        tab2Equipment_ = 1;
    } else if (child && name.StartsWith(u"OBJ_")) {
        ShowObjective(int32_t(child->frameIndex));
    } else if (child && name.StartsWith(u"OUTFIT_")) {
        if (outfitList_) {
            // frameIndex is the row on the visible page, so firstVisible is added to get the list
            // position: first visible 4 and row 2 show outfit 6.
            outfitList_->selectedRow = int32_t(child->frameIndex);
            outfitList_->UpdateButtons();
            ShowOutfit(outfitList_->firstVisible + outfitList_->selectedRow);
        }
    } else if (child && name.StartsWith(u"INTEL_")) {
        if (intelList_) {
            intelList_->selectedRow = int32_t(child->frameIndex);
            intelList_->UpdateButtons();
            // The same sum as for outfits; ShowIntel then checks the result against the size of
            // intel_.
            ShowIntel(intelList_->firstVisible + intelList_->selectedRow);
        }
    } else if (name == HvWString("PLAY")) {
    } else {
        // Clicks on PLAY end in the empty branch above and do not reach the base class.
        HvScreen::HandleGameMessage(message);
    }
}

void SPBriefing::Accept()
{
    bool squad = false;
    // One named file is enough for a squad; empty entries are empty places. teamFiles_ must hold
    // at least soldierCount_ entries here.
    for (int32_t s = 0; s < soldierCount_; ++s) squad = squad || !teamFiles_[size_t(s)].empty();
    if (!squad) {
        HvLog::Line("SPBriefing::Accept: no squad to send into the mission");
        return;
    }
    // The file is written before the state is pushed or the phase requested, so a failed write
    // leaves the page as it was.
    if (!WriteTeamFile()) return;
    OrlScreenServices& screens = OrlScreenServices::Get();
    screens.PushState();
    if (HvGameMessage* m = HvGameMessage::Create(kMsgStateRequest)) {
        m->AddParam(HvULong::Create(SPCommon::SinglePlayerState(screens.GetState(), 0x04)));
        PostToLocal(m);
    }
    SPServices::Get().PlaySound(kLaunchSound, 0.25f);
}

// Goes by campaign mode alone, whereas campaign_ also needs a campaign state. A campaign without a
// state therefore still returns to the campaign page.
void SPBriefing::Back()
{
    const bool inCampaign = SPServices::Get().IsCampaignMode();
    Close();
    OpenScreen(inCampaign ? "CAMPAIGN_MISSION" : "QUICK_MISSION", true);
}
