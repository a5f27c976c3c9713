// The briefing's squad (its team members, persistent in a campaign) and its
// outfits with the equipment grid and the organisation file.
#include <algorithm>

#include "data/ActorFile.h"
#include "data/CampaignFile.h"
#include "data/CampaignStateFile.h"
#include "foundation/HvLog.h"
#include "screens/SPBriefing.h"
#include "screens/SPLists.h"
#include "screens/ScreenText.h"
#include "display/OrlDisplayMgr.h"
#include "foundation/HvFileName.h"
#include "scene/geometry/HvGeometryNode.h"
#include "ui/game/UIHuman.h"
#include "ui/components/HvTextBox.h"
#include "ui/widgets/HvPager.h"

namespace {
// The order is the item order inside a kit: item j of a soldier's kit goes to the components whose
// names start with entry j, so reordering this list moves items to other columns.
const char* const kKitSlots[] = {"PRIMARY", "SECONDARY", "ITEM1", "ITEM2"};
// Entry m shows awardLevels[m], so the order has to match the award indexes that
// ApplyMissionAwards writes.
const char* const kMedalNames[] = {"MEDALS0", "MEDALS1", "MEDALS2", "MEDALS3", "MEDALS4",
                               "RIBBONS0", "RIBBONS1", "RIBBONS2", "RIBBONS3"};

bool IsUsedFile(const HvArray<HvFileName>& used, const std::string& name)
{
    for (const HvFileName& f : used)
        if (SPLists::SameName(f.CStr(), name)) return true;
    return false;
}

// Leaves the list as it is when SameName already finds the name, so a file drawn twice has one
// entry. Callers pass names through SPLists::FilePart first, which keeps stored names and
// candidates in one form.
void AddUsedFile(HvArray<HvFileName>& used, const std::string& name)
{
    if (!IsUsedFile(used, name)) used.Append(HvFileName(name.c_str()));
}

// Swaps two records' contents; their actor records stay where they are.
void SwapTeamRecords(PersistentActor& a, PersistentActor& b)
{
    // A new career field of PersistentActor has to be swapped here too, or it stays in the old
    // slot when ReplaceFallenMembers moves its owner.
    std::swap(a.weapon, b.weapon);
    std::swap(a.stamina, b.stamina);
    std::swap(a.stealth, b.stealth);
    std::swap(a.leadership, b.leadership);
    std::swap(a.fileName, b.fileName);
    std::swap(a.recordValue1, b.recordValue1);
    std::swap(a.present, b.present);
    std::swap(a.awardLevels, b.awardLevels);
    std::swap(a.recordBytes, b.recordBytes);
    std::swap(a.recordValue2, b.recordValue2);
    std::swap(a.shotsFired, b.shotsFired);
    std::swap(a.kills, b.kills);
    std::swap(a.hits, b.hits);
    std::swap(a.missionsPlayed, b.missionsPlayed);
    std::swap(a.accurateMissions, b.accurateMissions);
}

// The value of recordValue1 that ResetWoundedMembers leaves standing after a mission, under its
// own constant kAaKilled. The two have to stay equal, or the dead are not found here.
constexpr int32_t kFallenStatus = 2;

HvContainer* BoxOf(HvComponent* c) { return c ? c->AsContainer() : nullptr; }
} // namespace

// Fills teamFiles_ with a random draw. PickTeam returns indexes into the file list, not names, so
// the list must not be fetched again between the draw and the lookup.
void SPBriefing::PickTeamMembers()
{
    const std::vector<std::string> files = SPServices::Get().GetTeamMemberFiles();
    if (int32_t(files.size()) < soldierCount_)
        HvLog::Line("SPBriefing::PickTeamMembers: ", int32_t(files.size()), " team-member files for ", soldierCount_,
                    " soldiers");
    const std::vector<int32_t> picks = SPLists::PickTeam(int32_t(files.size()), soldierCount_, random_);
    // Sized by kMaxSoldiers and not by the number of picks, so other methods can index it by slot.
    // A slot without a pick stays an empty string, which BuildTeam and WriteTeamFile skip.
    teamFiles_.assign(kMaxSoldiers, std::string());
    for (size_t i = 0; i < picks.size() && i < size_t(kMaxSoldiers); ++i) teamFiles_[i] = files[size_t(picks[i])];
}

// Gives the team history entry of the current mission, or null without a campaign. The pointer
// goes into campaign_->teams, so don't keep it across an Append to that array.
CampaignTeam* SPBriefing::CurrentEntry()
{
    if (!campaign_) return nullptr;
    if (campaign_->teams.Count() == 0) campaign_->teams.Append(CampaignTeam());
    const int32_t i = campaign_->missionIndex;
    // An index outside the history falls back to entry 0: with 3 entries, index 2 gives the last
    // one, while -1 or 3 gives the first.
    return &campaign_->teams[i >= 0 && i < campaign_->teams.Count() ? i : 0];
}

// Saves to the current save folder under the campaign's base name plus ".csf". The folder is
// created before the write, and a failed write is logged without telling the caller.
void SPBriefing::WriteCampaignState()
{
    SPServices& services = SPServices::Get();
    if (!campaign_) return;
    const std::string path = services.CurrentSaveFolder() + "\\" + SPLists::BaseName(campaign_->name.CStr()) + ".csf";
    services.CreateFolder(services.CurrentSaveFolder());
    if (!services.WriteCampaignState(path)) HvLog::Line("SPBriefing: could not write the campaign state ", path.c_str());
}

// Puts a new recruit into the slot, preferring a file that is not yet in usedActors. With no
// files, or when all of them are used, the name stays that of the member being replaced.
void SPBriefing::ReplaceTeamMember(CampaignTeam& entry, int32_t slot)
{
    SPServices& services = SPServices::Get();
    const std::vector<std::string> files = services.GetTeamMemberFiles();
    const int32_t n = int32_t(files.size());
    std::string name = entry.members[slot].fileName.CStr();
    if (n > 0) {
        // The search starts at a random file and wraps round, so it looks at each file at most
        // once: with n = 5 and start = 3 the order is 3, 4, 0, 1, 2.
        const int32_t start = random_.RangeInt(0, n - 1);
        for (int32_t k = 0; k < n; ++k) {
            const std::string candidate = SPLists::FilePart(files[size_t((start + k) % n)]);
            if (entry.usedActors.Count() == 0 || !IsUsedFile(entry.usedActors, candidate)) {
                name = candidate;
                break;
            }
        }
    }
    PersistentActor& record = entry.members[slot];
    // The old file name was copied into a string of its own above, so the fallback name does not
    // depend on the record once it is reset.
    record.Reset();
    std::string path = services.Resolve(name);
    if (path.empty()) path = name;
    record.LoadActor(HvFileName(path.c_str()), true);
    record.present = 1;
    // Recorded at once, so that a second fallen slot handled in the same pass does not draw this
    // recruit again while unused files remain.
    AddUsedFile(entry.usedActors, SPLists::FilePart(name));
}

// Moves the fallen behind the living, then refills their slots. This way survivors close up
// towards slot 0, the slot WriteTeamFile gives to the local player.
void SPBriefing::ReplaceFallenMembers(CampaignTeam& entry)
{
    const int32_t c = soldierCount_;
    for (int32_t i = 0; i < c; ++i) {
        if (entry.members[i].recordValue1 != kFallenStatus) continue;
        // The loop goes on after the first swap, so the living may change order among themselves.
        // With F fallen, F A B becomes A F B, then B F A, and the next i makes it B A F.
        for (int32_t j = i + 1; j < c; ++j)
            if (entry.members[j].recordValue1 != kFallenStatus) SwapTeamRecords(entry.members[i], entry.members[j]);
    }
    bool replaced = false;
    for (int32_t i = 0; i < c; ++i)
        if (entry.members[i].recordValue1 == kFallenStatus) {
            ReplaceTeamMember(entry, i);
            replaced = true;
        }
    if (replaced) WriteCampaignState();
}

// Writes one row of the team view. A slot at or past soldierCount_ is blanked, and a soldier
// without a career record gets dashes in place of numbers.
void SPBriefing::ShowSoldier(int32_t s, const HvWString& name, const PersistentActor* record)
{
    if (s < 0 || s >= kMaxSoldiers) return;
    const SPServices& services = SPServices::Get();
    const TeamRow& row = team_[s];
    const bool shown = s < soldierCount_;
    ScreenText::Set(row.name, shown ? name : HvWString(""));
    ScreenText::Set(row.status, shown ? services.GetText(kStatusText) : HvWString(""));
    ScreenText::Set(row.missions,
                    !shown ? HvWString("") : record ? SPLists::Widen(std::to_string(record->missionsPlayed)) : HvWString("-"));
    ScreenText::Set(row.hits, !shown   ? HvWString("")
                              : record ? SPLists::Widen(SPLists::HitStats(record->shotsFired, record->hits))
                                       : HvWString("-/-/-"));
    ScreenText::Set(row.kills,
                    !shown ? HvWString("") : record ? SPLists::Widen(std::to_string(record->kills)) : HvWString("-"));
    for (int32_t m = 0; m < 9; ++m) {
        HvComponent* picture = row.medals[m];
        if (!picture) continue;
        // The award level picks the picture's frame: level 3 shows frame 2, and level 0 hides the
        // medal. Testing the level before subtracting keeps 0 from wrapping in the unsigned
        // frameIndex.
        const int32_t count = shown && record ? record->awardLevels[m] : 0;
        picture->SetVisible(count >= 1);
        if (count >= 1) picture->frameIndex = uint32_t(count - 1);
    }
}

// Sets up the squad in one of three ways. Without a campaign it draws a fresh team with no
// records; a campaign entry with no team yet gets a drawn one; an entry with a team is repaired
// and copied into currentTeam. Afterwards actorIds_ and teamFiles_ describe the slots, which
// WriteTeamFile relies on.
void SPBriefing::BuildTeam()
{
    SPServices& services = SPServices::Get();
    for (int32_t& id : actorIds_) id = -1;
    if (!campaign_) {
        PickTeamMembers();
        for (int32_t s = 0; s < kMaxSoldiers; ++s) {
            HvWString name;
            if (s < soldierCount_ && !teamFiles_[size_t(s)].empty()) {
                actorIds_[s] = services.FindActorIndex(teamFiles_[size_t(s)]);
                SPActor actor;
                if (services.GetActorByIndex(actorIds_[s], actor))
                    name = actor.name;
                else
                    HvLog::Line("SPBriefing::BuildTeam: no actor record for ", teamFiles_[size_t(s)].c_str());
            }
            ShowSoldier(s, name, nullptr);
        }
        StandMenuSoldiers();
        return;
    }
    CampaignStateFile& c = *campaign_;
    CampaignTeam& e = *CurrentEntry();
    // Slot 0 stands for the whole entry: if it is not present, the mission has no team yet and one
    // is drawn.
    if (!e.members[0].present) {
        PickTeamMembers();
        for (int32_t s = 0; s < soldierCount_; ++s) {
            const std::string path = teamFiles_[size_t(s)].empty() ? "" : services.Resolve(teamFiles_[size_t(s)]);
            if (path.empty()) continue;
            PersistentActor& p = c.currentTeam.members[s];
            // A member that fails to load is passed over, so it is neither marked present here nor
            // listed as used.
            if (!p.LoadActor(HvFileName(path.c_str()), true)) continue;
            p.present = 1;
            AddUsedFile(c.currentTeam.usedActors, SPLists::FilePart(path));
        }
        // Here currentTeam is the source and the entry the copy; in the other branch it is the
        // reverse. Both end with the two holding the same members.
        for (int32_t i = 0; i < CampaignTeam::kMembers; ++i) e.members[i] = c.currentTeam.members[i];
        e.usedActors = c.currentTeam.usedActors;
        e.teamName = c.currentTeam.teamName;
    } else {
        // Has to run before the copy below, or currentTeam would take over the fallen members.
        ReplaceFallenMembers(e);
        for (int32_t i = 0; i < CampaignTeam::kMembers; ++i) {
            PersistentActor& p = c.currentTeam.members[i];
            p.Reset();
            p = e.members[i];
            // A record can arrive with its numbers but no actor. The actor is then loaded from its
            // file, and the four values kept in the record are written over those of the file, so
            // what the member gained in the campaign is not lost.
            if (p.present && !p.actor) {
                const std::string path = services.Resolve(p.fileName.CStr());
                if (!path.empty() && p.LoadActor(HvFileName(path.c_str()), false) && p.actor) {
                    p.actor->weapon = p.weapon;
                    p.actor->stamina = p.stamina;
                    p.actor->stealth = p.stealth;
                    p.actor->leadership = p.leadership;
                }
            }
        }
        c.currentTeam.usedActors = e.usedActors;
        c.currentTeam.teamName = e.teamName;
    }
    // ReplaceFallenMembers may have saved already, but that was before currentTeam was brought up
    // to date.
    WriteCampaignState();
    teamFiles_.assign(kMaxSoldiers, std::string());
    for (int32_t s = 0; s < kMaxSoldiers; ++s) {
        const PersistentActor& p = c.currentTeam.members[s];
        if (s < soldierCount_ && p.present) {
            // In a campaign this is the slot number, not an index from FindActorIndex as in the
            // branch above. That is why WriteTeamFile reads the actor from the record here and not
            // by index.
            actorIds_[s] = s;
            teamFiles_[size_t(s)] = p.fileName.CStr();
        }
        ShowSoldier(s, services.DescribeActor(p.actor).name, s < soldierCount_ && p.present ? &p : nullptr);
    }
    StandMenuSoldiers();
}

// Collects the outfits on offer, drops those that can't be used, and selects the one remembered
// from before. Row i of the list is outfitFiles_[i], so names and outfitFiles_ must grow together.
void SPBriefing::BuildOutfitList()
{
    SPServices& services = SPServices::Get();
    if (outfitList_) {
        outfitList_->firstVisible = 0;
        outfitList_->selectedRow = 0;
        outfitList_->firstRowName = HvWString("OUTFIT_0");
    }
    std::string remembered;
    // Despite its name, teamName holds the file of the chosen outfit; WriteTeamFile stores it
    // there.
    if (CampaignTeam* e = CurrentEntry()) remembered = e->teamName.CStr();
    std::vector<std::string> candidates;
    const auto add = [&](const std::string& f) {
        for (const std::string& c : candidates)
            if (SPLists::SameName(c, f)) return;
        candidates.push_back(f);
    };
    // The mission's own outfits come first, so they keep their place when an unlocked one has the
    // same name. Unlocked outfits are offered outside a campaign only.
    for (const std::string& f : mission_.outfits) add(SPLists::FilePart(f));
    if (!campaign_)
        for (const std::string& f : services.GetUnlockedOutfits()) add(f);
    if (remembered.empty() && !candidates.empty()) remembered = candidates[0];
    std::vector<HvWString> names;
    outfitFiles_.clear();
    // Compared at the end to find out whether filling the list has already led to a ShowOutfit
    // call.
    const int32_t showsBefore = outfitShows_;
    HvWString rememberedName;
    bool matched = false;
    for (const std::string& c : candidates) {
        SPOutfit o;
        if (!services.FindOutfit(c, o)) {
            HvLog::Line("SPBriefing::BuildOutfitList: Could not find outfit ", c.c_str());
            continue;
        }
        if (o.kits.size() != 3) {
            HvLog::Line("SPBriefing::BuildOutfitList: Found outfit ", o.file.c_str(), " that had ",
                        int32_t(o.kits.size()), " kits instead of 3.");
            continue;
        }
        names.push_back(o.name);
        outfitFiles_.push_back(o.file);
        if (SPLists::SameName(c, remembered)) {
            rememberedName = o.name;
            matched = true;
        }
    }
    if (!matched && !remembered.empty()) {
        // The outfit kept from before is no longer offered: the one whose
        // first kit starts with the same item stands in for it.
        SPOutfit o;
        std::vector<SPKitItem> items;
        if (services.FindOutfit(remembered, o) && !o.kits.empty() && services.ReadKit(o.kits[0], items) &&
            !items.empty()) {
            for (const std::string& c : candidates) {
                SPOutfit other;
                std::vector<SPKitItem> its;
                if (!services.FindOutfit(c, other) || other.kits.empty() || !services.ReadKit(other.kits[0], its) ||
                    its.empty())
                    continue;
                if (its[0].kind == items[0].kind && SPLists::SameName(its[0].recordFile, items[0].recordFile)) {
                    rememberedName = other.name;
                    break;
                }
            }
        }
    }
    // Matched by display name against the rows that were kept. If nothing matches, row 0 is
    // selected.
    int32_t selected = 0;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == rememberedName) selected = int32_t(i);
    if (outfitList_) {
        outfitList_->SetItemCount(int32_t(names.size()));
        for (size_t i = 0; i < names.size(); ++i) outfitList_->SetItem(int32_t(i), names[i]);
        // The pair is the first visible row and the row within the page; WriteTeamFile adds the
        // two to get back the outfit's index.
        const auto page = SPLists::PageOf(selected, int32_t(names.size()), outfitList_->UsableRows());
        outfitList_->firstVisible = page.first;
        outfitList_->selectedRow = page.second;
        outfitList_->Fill();
        outfitList_->UpdateButtons();
    }
    // The fill's click on the selected row has shown it when a row took it.
    if (outfitShows_ == showsBefore || lastOutfitShown_ != selected) ShowOutfit(selected);
}

void SPBriefing::FindTeamAndEquipment()
{
    // Each row is reset before the lookup, so no pointer from an earlier search is left behind.
    // Names end in the slot number, as in ACTOR_NAME0.
    for (int32_t s = 0; s < kMaxSoldiers; ++s) {
        TeamRow& row = team_[s];
        row = TeamRow();
        const auto field = [&](const char* stem) { return InView("TEAM_VIEW", (stem + std::to_string(s)).c_str()); };
        row.name = field("ACTOR_NAME");
        row.status = field("STATUS_VALUE");
        row.missions = field("MISSIONCOUNT_VALUE");
        row.hits = field("HITSTATS_VALUE");
        row.kills = field("KILLSTATS_VALUE");
        if (HvContainer* medals = BoxOf(field("MEDAL_DISPLAY")))
            for (int32_t m = 0; m < 9; ++m) row.medals[m] = medals->FindComponent(kMedalNames[m]);
    }
    HvContainer* grid = BoxOf(images_ ? images_->FindComponent("EQUIPMENT") : nullptr);
    for (int32_t s = 0; s < kMaxSoldiers; ++s) {
        GridRow& row = grid_[s];
        row = GridRow();
        if (!grid) continue;
        row.owner = grid->FindComponent(("OWNER_NAME" + std::to_string(s)).c_str());
        for (int32_t j = 0; j < 4; ++j) {
            // Builds names such as ITEM1_IMAGE2, the picture of the third item of the soldier in
            // slot 2.
            const std::string slot = std::string(kKitSlots[j]) + "_";
            row.picture[j] = grid->FindComponent((slot + "IMAGE" + std::to_string(s)).c_str());
            row.name[j] = grid->FindComponent((slot + "NAME" + std::to_string(s)).c_str());
            row.count[j] = grid->FindComponent((slot + "COUNT" + std::to_string(s)).c_str());
        }
    }
}

void SPBriefing::ShowOutfit(int32_t index)
{
    SPServices& services = SPServices::Get();
    // Counted before the index is checked, so a call that finds no outfit also counts as shown for
    // BuildOutfitList.
    ++outfitShows_;
    lastOutfitShown_ = index;
    HvTextBox* text = TextOf("EQUIPMENT_VIEW");
    SPOutfit o;
    if (index < 0 || size_t(index) >= outfitFiles_.size() || !services.FindOutfit(outfitFiles_[size_t(index)], o)) {
        ScreenText::Set(text, HvWString(""));
        ResetText("EQUIPMENT_VIEW");
        return;
    }
    ScreenText::Set(FindComponent("OUTFIT_NAME"), o.name);
    const HvWString empty("");
    for (const GridRow& row : grid_) {
        if (row.owner) row.owner->SetVisible(false);
        for (int32_t j = 0; j < 4; ++j) {
            if (row.picture[j]) row.picture[j]->SetVisible(false);
            ScreenText::Set(row.name[j], empty);
            ScreenText::Set(row.count[j], empty);
        }
    }
    // A soldier whose kit does not read holds nothing rather than the item
    // of the outfit shown before.
    for (UIHuman* soldier : soldiers_)
        if (soldier) soldier->HoldItem(nullptr, false);
    // Gathered in one buffer and made a text once.
    std::u16string description;
    const auto add = [&description](const HvWString& text) {
        if (const char16_t* b = text.GetBuffer()) description += b;
    };
    add(o.description);
    description += u"{br}";
    std::vector<std::string> described;
    // Soldiers of one outfit often share a kit file: each is read once.
    std::vector<std::pair<const std::string*, std::vector<SPKitItem>>> kits;
    for (int32_t s = 0; s < soldierCount_ && s < kMaxSoldiers && s < int32_t(o.kits.size()); ++s) {
        const std::string& kit = o.kits[size_t(s)];
        const std::vector<SPKitItem>* known = nullptr;
        for (const auto& [name, read] : kits)
            if (*name == kit) known = &read;
        if (!known) {
            std::vector<SPKitItem> read;
            // A kit that does not read leaves its soldier's row hidden and empty, as cleared
            // above.
            if (!services.ReadKit(kit, read)) continue;
            kits.emplace_back(&kit, std::move(read));
            // Taken anew for each soldier, since a later emplace_back may move the elements.
            known = &kits.back().second;
        }
        const std::vector<SPKitItem>& items = *known;
        const GridRow& row = grid_[s];
        if (row.owner) row.owner->SetVisible(true);
        for (size_t j = 0; j < items.size() && j < 4; ++j) {
            const SPKitItem& item = items[j];
            // Kind 0 shows total rounds and magazines: 4 magazines of 30 give "120/4". Other kinds
            // show the plain count.
            const std::string count = item.kind == 0 ? std::to_string(item.count * item.magazineSize) + "/" +
                                                           std::to_string(item.count)
                                                     : std::to_string(item.count);
            if (HvComponent* picture = row.picture[j]) {
                picture->SetText((SPLists::BaseName(item.recordFile) + ".hvb").c_str(), true);
                picture->SetVisible(true);
            }
            ScreenText::Set(row.name[j], item.name);
            ScreenText::Set(row.count[j], SPLists::Widen(count));
            // The kit's first item in the soldier's hand in the 3-D view (a
            // thrown one at the hand's offset).
            OrlDisplayMgr* display = OrlDisplayMgr::Existing();
            if (j == 0 && soldiers_[s] && display && !item.model.empty())
                soldiers_[s]->HoldItem(display->LoadItemModel(HvFileName(item.model.c_str()), false, 3), item.kind == 2);
            bool seen = false;
            // An item carried by several soldiers is described once, at its first appearance.
            for (const std::string& d : described) seen = seen || SPLists::SameName(d, item.recordFile);
            if (!seen) {
                described.push_back(item.recordFile);
                description += u"{br}";
                add(item.name);
                description += u"{br}";
                add(item.description);
                description += u"{br}";
            }
        }
    }
    ScreenText::Set(text, HvWString(description.c_str()));
    ResetText("EQUIPMENT_VIEW");
}

// Writes the squad with the selected outfit's kits, then stores team and outfit in the campaign's
// entry. BuildTeam has to run first, because teamFiles_ is indexed by slot here.
bool SPBriefing::WriteTeamFile()
{
    SPServices& services = SPServices::Get();
    SPOutfit outfit;
    const int32_t chosen = outfitList_ ? outfitList_->firstVisible + outfitList_->selectedRow : 0;
    const bool hasOutfit = chosen >= 0 && size_t(chosen) < outfitFiles_.size() &&
                           services.FindOutfit(outfitFiles_[size_t(chosen)], outfit);
    std::vector<SPServices::TeamMember> members;
    for (int32_t s = 0; s < soldierCount_; ++s) {
        if (teamFiles_[size_t(s)].empty()) continue;
        SPServices::TeamMember m;
        SPActor actor;
        if (campaign_)
            actor = services.DescribeActor(campaign_->currentTeam.members[s].actor);
        else
            services.GetActorByIndex(actorIds_[s], actor);
        m.name = actor.name;
        m.characterFile = SPLists::FilePart(teamFiles_[size_t(s)]);
        // The kit goes by slot s and not by position in members, which can be lower once an empty
        // slot was skipped.
        m.kit = hasOutfit && size_t(s) < outfit.kits.size() ? outfit.kits[size_t(s)] : "default.kit";
        m.owner = s == 0 ? services.GetLocalPlayerIndex() : -1;
        members.push_back(std::move(m));
    }
    if (!services.WriteTeamFile(members, campaign_ != nullptr)) {
        HvLog::Line("SPBriefing::WriteTeamFile: could not write the organisation file avatar.toe");
        return false;
    }
    // Reached only after a successful write, so a failure leaves the campaign's entry and
    // remembered outfit as they were.
    if (campaign_) {
        campaign_->currentTeam.teamName = HvString(hasOutfit ? outfit.file.c_str() : "");
        CampaignTeam& e = *CurrentEntry();
        for (int32_t i = 0; i < CampaignTeam::kMembers; ++i) e.members[i] = campaign_->currentTeam.members[i];
        e.usedActors = campaign_->currentTeam.usedActors;
        e.teamName = campaign_->currentTeam.teamName;
    }
    return true;
}
