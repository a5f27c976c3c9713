/*
 * Fills and runs the after-action page from the data that AfterActionServices and
 * OrlScreenServices supply. Activate caches the controls, and SetVisible then drives everything: a
 * fresh show captures statistics, evaluates awards, fills the summary and soldier rows and starts
 * the movie or music, while a show after the replay or with keepStatistics set leaves those texts
 * alone. FillMissionSummary decides won_, campaignFinished_ and track_, which the later steps
 * read, so it has to run before them. Hiding the page saves a new best time. The report writers at
 * the end are independent of the page's controls and can be called without one.
 */
#include "screens/SPAfterAction.h"

#include <cmath>
#include <cstdio>

#include "data/CampaignStateFile.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "screens/AfterActionServices.h"
#include "screens/OrlScreenServices.h"
#include "ui/components/HvRootContainer.h"
#include "ui/widgets/HvDialog.h"

namespace {

// The label texts carry their own separator, so the value is appended directly. An empty value
// leaves the label standing alone, as for a mission with no best time yet.
HvWString AaJoin(uint32_t label, const HvWString& value)
{
    HvWString out = SPAfterAction::Text(label);
    out += value;
    return out;
}

HvWString AaNumber(int64_t v) { return HvWString(std::to_string(v).c_str()); }

// Controls may be missing from the resource; a null one is skipped, which lets the callers pass
// lookup results unchecked.
void AaSetText(HvComponent* c, const HvWString& text)
{
    if (c) HvDialog::SetChildText(c, text);
}

HvContainer* AaBox(HvComponent* c) { return c ? c->AsContainer() : nullptr; }

// Accepts a null box, so lookups can be chained through AaBox without a test at each step.
HvComponent* AaIn(HvContainer* box, const char* name) { return box ? box->FindComponent(name) : nullptr; }

// The part of a mission path after its last backslash (or slash).
HvString AaFilePart(const HvString& path)
{
    // Constructing a std::string from a null pointer is undefined, hence the fallback to "". As an
    // example, "mission\m01.mis" gives "m01.mis", and a name without a separator is returned
    // whole. The result is the key for best times and mission unlocks, so both must go on using
    // this same form.
    const std::string s = path.CStr() ? path.CStr() : "";
    const size_t cut = s.find_last_of("\\/");
    return HvString((cut == std::string::npos ? s : s.substr(cut + 1)).c_str());
}

HvWString AaStateText(const AfterActionSoldier& s)
{
    // Dead is tested first, so a soldier flagged both dead and incapacitated reads as dead.
    return SPAfterAction::Text(s.dead ? SPAfterAction::kTextDead
                       : s.incapacitated ? SPAfterAction::kTextIncapacitated : SPAfterAction::kTextFit);
}

} // namespace

HvWString SPAfterAction::Text(uint32_t id)
{
    const HvStrMgr* strings = HvStrMgr::Get();
    return strings ? strings->GetText(id) : HvWString();
}

SPAfterAction::SPAfterAction() = default;

// During destruction the virtual call resolves to this class's own override, so a derived class's
// version would not run here.
SPAfterAction::~SPAfterAction() { UnregisterHandlers(); }

void SPAfterAction::Activate()
{
    HvScreen::Activate();
    // When the controls are not due, the pointers found earlier stay as they are.
    if (!ControlsDue()) return;
    // Each pointer may stay null if the name is not found or, for the boxes, if the component is
    // no container. The code below and the fill methods allow for that.
    statusBox_ = AaBox(FindChild("STATUS_BOX"));
    infoBox_ = AaBox(FindChild("INFO_BOX"));
    soldierBox_ = AaBox(FindChild("SOLDIER_BOX"));
    save_ = FindChild("SAVE");
    view_ = FindChild("VIEW");
    statsToggle_ = AaIn(soldierBox_, "STATS_TOGGLE");
    char n[32];
    for (int32_t i = 0; i < kObjectiveRows; ++i) {
        std::snprintf(n, sizeof n, "OBJS%d", i);
        objectives_[i] = FindNestedChild("STATUS_BOX", n);
        std::snprintf(n, sizeof n, "OBJSTATE%d", i);
        objectiveStates_[i] = FindNestedChild("STATUS_BOX", n);
    }
    for (int32_t r = 0; r < kSoldierRows; ++r) {
        // Reuses the buffer n, so a name built there is gone after the next call. For row 1,
        // "ACTOR_NAME" becomes "ACTOR_NAME1".
        const auto find = [&](const char* prefix) {
            std::snprintf(n, sizeof n, "%s%d", prefix, r);
            return AaIn(soldierBox_, n);
        };
        names_[r] = find("ACTOR_NAME");
        states_[r] = find("STATUS_VALUE");
        missions_[r] = find("MISSIONCOUNT_VALUE");
        hits_[r] = find("HITSTATS_VALUE");
        kills_[r] = find("KILLSTATS_VALUE");
        HvContainer* display = AaBox(find("MEDAL_DISPLAY"));
        for (int32_t k = 0; k < kAwards; ++k) {
            // Awards 0 to 4 are medals and 5 to 8 ribbons, numbered from 0 again: k = 6 looks up
            // "RIBBONS1". The same index is used in awardLevels and in AfterActionAward::index.
            std::snprintf(n, sizeof n, k < 5 ? "MEDALS%d" : "RIBBONS%d", k < 5 ? k : k - 5);
            awards_[r][k] = AaIn(display, n);
        }
    }
    for (HvContainer* box : {statusBox_, infoBox_, soldierBox_})
        if (box) box->passToParent = 1;
}

void SPAfterAction::Update()
{
    // The page stands still while the end movie runs; OnMovieFinished clears the flag and updates
    // resume.
    if (endMoviePlaying_) return;
    HvScreen::Update();
}

void SPAfterAction::SetVisible(bool visible)
{
    HvScreen::SetVisible(visible);
    SetCursorVisible(visible);
    AfterActionServices& aa = AfterActionServices::Get();
    OrlScreenServices& services = OrlScreenServices::Get();
    if (!visible) {
        won_ = false;
        // The record was entered in FillMissionSummary but is saved here. Clearing the flag keeps
        // a second hide from saving again.
        if (newBestTime_) {
            newBestTime_ = false;
            aa.SaveBestTimes();
        }
        return;
    }
    // Has to be read before SetPlayMode(0) below, which erases the evidence that the page is
    // coming back from the replay.
    const bool returning = services.GetPlayMode() == kReplayModeAfterAction;
    bool maySave = true;
    if (returning) {
        // A replay already saved cannot be saved again after viewing it. A fresh show resets
        // replaySaved_ and takes the new journal's file name instead.
        maySave = !replaySaved_;
        aa.RestoreAwards();
    } else {
        replaySaved_ = false;
        replayFile_ = aa.GetJournalFileName();
    }
    services.SetPlayMode(0);
    // Viewing needs just an available replay, whereas saving also needs one that has not been kept
    // yet.
    if (save_) save_->SetFlag(kEnabled, replayAvailable_ && maySave);
    if (view_) view_->SetFlag(kEnabled, replayAvailable_);
    // Returning or keepStatistics skips the whole fill, so the texts, the "CONTINUE" state and the
    // recorded best time are not worked out twice for one mission.
    if (!returning && !keepStatistics) {
        const int32_t n = aa.GetObjectiveCount();
        for (int32_t i = 0; i < kObjectiveRows; ++i) {
            const bool used = i < n;
            AaSetText(objectives_[i], used ? aa.GetObjectiveText(i) : HvWString());
            // State texts lie in consecutive ids: state 1 reads 0x02600176. Rows past the
            // objective count are blanked, or they would keep the previous mission's text.
            AaSetText(objectiveStates_[i], used ? Text(kTextObjectiveState + uint32_t(aa.GetObjectiveState(i))) : HvWString());
        }
        // Capture and evaluation come before RefreshSoldierStats, which reads the statistics and
        // awards back from the services.
        aa.CaptureMissionStats();
        aa.EvaluateMissionAwards();
        newBestTime_ = false;
        FillMissionSummary();
        careerView_ = false;
        RefreshSoldierStats();
        const bool campaign = services.IsCampaignMode();
        // Depends on won_ from FillMissionSummary. A campaign goes on only after a win; outside a
        // campaign the button is enabled whatever the result.
        if (HvComponent* cont = FindComponent("CONTINUE")) cont->SetFlag(kEnabled, !campaign || won_);
        if (statsToggle_) {
            statsToggle_->SetFlag(kEnabled, campaign);
            statsToggle_->SetVisible(campaign);
        }
        if (won_) PlayEndMovie();
        else PlayAfterActionMusic();
    }
    // keepStatistics counts for one show, so whoever wants the texts kept must set it before each.
    keepStatistics = false;
    WriteReport();
}

float SPAfterAction::ClampElapsed(float seconds)
{
    // NaN is tested first because every ordering comparison with it is false and it would fall
    // through unchanged.
    return std::isnan(seconds) ? 0.0f : seconds < 0 ? 0.0f : seconds > kMaxElapsed ? kMaxElapsed : seconds;
}

HvWString SPAfterAction::FormatTime(float seconds)
{
    // Clamped before the conversion: a float past the integer's range (or
    // NaN) would make it undefined.
    const int32_t total = static_cast<int32_t>(ClampElapsed(seconds));
    // 3725.9 s is cut to 3725 and shown as "1:02:05"; 125 s has no hour part and shows as "02:05".
    const int32_t hours = total / 60 / 60, minutes = (total / 60) % 60, secs = total % 60;
    char text[32];
    if (hours > 0) std::snprintf(text, sizeof text, "%d:%02d:%02d", hours, minutes, secs);
    else std::snprintf(text, sizeof text, "%02d:%02d", minutes, secs);
    return HvWString(text);
}

void SPAfterAction::FillMissionSummary()
{
    AfterActionServices& aa = AfterActionServices::Get();
    OrlScreenServices& services = OrlScreenServices::Get();
    const int32_t result = aa.GetMissionResult();
    // The time shown is the one kept as a best time: a NaN or negative clock
    // would otherwise be written into "best_times.xml" and beat every later run.
    const float elapsed = ClampElapsed(aa.GetElapsedTime());
    const HvWString timeText = FormatTime(elapsed);
    // Cleared first because the branches below set these only for their own result; otherwise a
    // loss could inherit the last win's flags or track.
    won_ = false;
    campaignFinished_ = false;
    campaignProgressPending = false;
    track_ = nullptr;
    const AfterActionMission mission = aa.GetCurrentMission();
    const HvString missionFile = AaFilePart(mission.fileName);
    // Results other than 0, 1 and 2 keep this text and a null track_, which makes
    // PlayAfterActionMusic choose the shell music.
    uint32_t resultText = kTextOtherResult;
    if (result == 1) {
        won_ = true;
        track_ = kVictoryTrack;
        resultText = kTextWon;
        if (services.IsCampaignMode()) {
            // With ten missions, index 9 counts as the last (9 >= 9) and index 8 does not. Without
            // a state the campaign is not taken as finished.
            const CampaignStateFile* state = services.GetCampaignState();
            // At or past the list's last mission: the state cannot move on.
            campaignFinished_ = state && state->missionIndex >= aa.GetCampaignMissionCount() - 1;
            if (campaignFinished_) resultText = kTextCampaignWon;
            aa.UnlockMission(missionFile);
            for (const HvString& outfit : mission.unlockedOutfits) aa.UnlockOutfit(outfit);
            // Marks the win as still to be committed; the pop-up menu's campaign save looks at
            // this flag through ScreenHooks.
            campaignProgressPending = true;
        }
    } else if (result == 2) {
        track_ = kLossTrack;
        resultText = kTextLost;
    } else if (result == 0) {
        resultText = kTextNoResult;
    }
    HvWString bestTime, fastest;
    BestTimeRecord recorded;
    // recorded is used only when has is true. A first win has no record to beat and always sets
    // one, while a loss can show an old record but never replace it.
    const bool has = aa.FindBestTime(missionFile, recorded);
    // Equal keeps the old record; NaN never beats one.
    if (won_ && (!has || elapsed < recorded.time)) {
        const HvString player = aa.GetPlayerName();
        aa.SetBestTime(missionFile, player, elapsed);
        bestTime = timeText;
        fastest = HvWString(player.CStr());
        newBestTime_ = true;
    } else if (has) {
        bestTime = FormatTime(recorded.time);
        fastest = HvWString(recorded.player.CStr());
    }
    AaSetText(AaIn(statusBox_, "WINSTATUS"), Text(resultText));
    // With a game type the line names the map in place of the mission: the
    // map's label is the multiplayer screens' mission label ("Mission: "), so
    // both after one another would read "Mission: ...Mission: ...".
    const HvWString name =
        aa.HasGameType() ? AaJoin(kTextMap, mission.mapName) : AaJoin(kTextMission, mission.missionName);
    AaSetText(FindComponent("MISSIONNAME"), name);
    AaSetText(AaIn(infoBox_, "ELAPSEDTIME"), AaJoin(kTextElapsed, timeText));
    AaSetText(AaIn(infoBox_, "GAMETYPE"), AaJoin(kTextGameType, aa.GetGameTypeName()));
    // Without a string manager the bare level name and save count are shown. The formatted
    // arguments are held in named strings so that their buffers outlive the FormatText calls.
    const HvStrMgr* strings = HvStrMgr::Get();
    // The level's name is the text id 0x026000C8 plus the level.
    const HvWString level = Text(kTextDifficulty + uint32_t(services.GetDifficulty()));
    AaSetText(AaIn(infoBox_, "MISSIONDIFF"), strings ? strings->FormatText(kTextDifficultyFormat, level.GetBuffer()) : level);
    AaSetText(AaIn(infoBox_, "BESTELAPSEDTIME"), AaJoin(kTextBestTime, bestTime));
    AaSetText(AaIn(infoBox_, "FASTESTPLAYER"), AaJoin(kTextFastest, fastest));
    const HvWString saves = AaNumber(aa.GetSaveCount()), loads = AaNumber(aa.GetLoadCount());
    AaSetText(AaIn(infoBox_, "SAVECOUNT"),
            strings ? strings->FormatText(kTextSaves, saves.GetBuffer(), loads.GetBuffer()) : saves);
}

void SPAfterAction::RefreshSoldierStats()
{
    AaSetText(statsToggle_, Text(careerView_ ? kTextCareerView : kTextMissionView));
    // FillSoldierRow only switches awards on, so those of the previous view must be hidden first.
    for (auto& row : awards_)
        for (HvComponent* a : row)
            if (a) a->SetVisible(false);
    int32_t used = 0;
    std::vector<int32_t> members;
    if (AfterActionServices::Get().GetLocalTeam(members)) {
        // The page has three rows: members past them are not shown.
        for (int32_t id : members) {
            if (used >= kSoldierRows) break;
            FillSoldierRow(id, used++);
        }
    }
    // With two members, used is 2 and row 2 is blanked.
    for (int32_t r = used; r < kSoldierRows; ++r)
        for (HvComponent* c : {names_[r], states_[r], missions_[r], hits_[r], kills_[r]}) AaSetText(c, HvWString());
}

void SPAfterAction::FillSoldierRow(int32_t objectId, int32_t row)
{
    AfterActionServices& aa = AfterActionServices::Get();
    AfterActionSoldier s;
    // An unknown soldier or a row outside the page changes nothing.
    if (row < 0 || row >= kSoldierRows || !aa.FindSoldier(objectId, s)) return;
    if (s.hasActor) AaSetText(names_[row], s.displayName);
    AaSetText(states_[row], AaStateText(s));
    ShooterData g, e;
    aa.GetMissionStats(s.objectId, g, e);
    // Shots and hits come from gunfire alone, but kills add the explosives' kills. The 64-bit type
    // leaves room for the career sums and for hits * 100.
    int64_t shots = g.shots, hits = g.hits, kills = int64_t(g.kills) + e.kills, missions = 1;
    // The career view adds the member's stored totals to this mission's figures and counts this
    // mission as one more. A soldier without a member record shows mission figures in either view.
    if (careerView_ && s.member) {
        shots += s.member->shotsFired;
        hits += s.member->hits;
        kills += s.member->kills;
        missions = int64_t(s.member->missionsPlayed) + 1;
    }
    // No shots gives 0 and avoids a division by zero. The division truncates, so 2 hits in 3 shots
    // show 66%, and more hits than shots are capped at 100%.
    int64_t percent = shots <= 0 ? 0 : hits * 100 / shots;
    if (percent > 100) percent = 100;
    AaSetText(missions_[row], AaNumber(missions));
    char text[96];
    std::snprintf(text, sizeof text, "%lld/%lld/%lld%%", static_cast<long long>(shots), static_cast<long long>(hits),
                  static_cast<long long>(percent));
    AaSetText(hits_[row], HvWString(text));
    AaSetText(kills_[row], AaNumber(kills));
    const auto show = [&](int32_t k, int32_t level) {
        HvComponent* a = k >= 0 && k < kAwards ? awards_[row][k] : nullptr;
        if (!a || level <= 0) return;
        a->SetVisible(true);
        // Levels start at 1 and frames at 0, so level 3 shows frame 2. Level 0 means no award and
        // stays hidden.
        a->frameIndex = uint32_t(level - 1);
    };
    if (careerView_ && s.member)
        for (int32_t k = 0; k < kAwards; ++k) show(k, s.member->awardLevels[k]);
    // Runs after the career levels, so for the same award the level from this mission decides the
    // frame.
    for (const AfterActionAward& award : aa.GetAwards())
        if (award.objectId == s.objectId) show(award.index, award.level);
}

void SPAfterAction::PlayEndMovie()
{
    OrlScreenServices& services = OrlScreenServices::Get();
    if (services.IsCampaignMode()) {
        std::string movie = AfterActionServices::Get().GetEndMovie();
        // The last mission's own movie takes precedence; the standard one fills in only when it
        // names none.
        if (campaignFinished_ && movie.empty()) movie = kEndMovie;
        auto* intro = dynamic_cast<UIIntroMovies*>(Root("INTRO_MOVIE"));
        if (!movie.empty() && intro) {
            intro->SetVideo(movie);
            // Checks the name that GetVideo returns after SetVideo, not the raw movie name. A
            // missing file or movie screen leaves endMoviePlaying_ false and the music starts
            // below.
            if (services.FileExists(intro->GetVideo())) {
                intro->lastVideo = true;
                OpenScreen("INTRO_MOVIE", true);
                endMoviePlaying_ = true;
            }
        }
    }
    if (!endMoviePlaying_) PlayAfterActionMusic();
}

void SPAfterAction::PlayAfterActionMusic()
{
    OrlScreenServices& services = OrlScreenServices::Get();
    // track_ points at one of the class's constant names, so nothing here owns or frees it.
    if (track_) services.PlayMusic(track_, 0, true);
    else services.PlayShellMusic();
}

void SPAfterAction::OnMovieFinished()
{
    // The music held back by PlayEndMovie starts now. Without an end movie running, the call has
    // no effect.
    if (endMoviePlaying_) PlayAfterActionMusic();
    endMoviePlaying_ = false;
}

// Static and built from the services alone, so the multiplayer report can use it without this
// page. It covers every listed soldier with an actor, not just the three rows shown.
MissionStatsTable SPAfterAction::GatherReport()
{
    AfterActionServices& aa = AfterActionServices::Get();
    MissionStatsTable table;
    const AfterActionMission mission = aa.GetCurrentMission();
    table.missionName = aa.HasGameType() ? mission.mapName : mission.missionName;
    for (const AfterActionSoldier& s : aa.ListSoldiers()) {
        if (!s.hasActor) continue;
        MissionStatsSoldier row;
        row.name = s.objectName;
        row.team = s.team;
        row.status = AaStateText(s);
        aa.GetMissionStats(s.objectId, row.gunfire, row.explosives);
        // A soldier dead at the end adds one to the stored count: two earlier deaths and dead now
        // gives 3.
        row.deaths = s.deathCount + (s.dead ? 1 : 0);
        table.soldiers.push_back(row);
    }
    return table;
}

void SPAfterAction::WriteReport() { WriteSPMissionStatsHtml(); }

void WriteSPMissionStatsHtml()
{
    MissionStatsHtml::WriteSinglePlayer(SPAfterAction::GatherReport(), AfterActionServices::Get().Now());
}

void WriteMissionStatsHtml()
{
    MissionStatsHtml::WriteMultiplayer(SPAfterAction::GatherReport(), AfterActionServices::Get().Now());
}

HvComponent* SPAfterAction::Root(const char* screen) const
{
    // The page's own parent is searched first, and the global root only when the page has none.
    // Null means the screen was not found, so callers must check.
    HvContainer* root = parent ? parent : HvUIRoot();
    return root ? root->FindComponent(screen) : nullptr;
}
