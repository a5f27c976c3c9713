// A fake of the after-action services: answers set by the test, the calls
// that change something noted in order.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "screens/AfterActionServices.h"

namespace screentest {

// Stands in for the after-action services while a test runs: building one installs it and
// destroying it uninstalls it. Getters answer from public fields that the test fills in directly,
// or from constants written into the method. Methods that change something append a short text to
// the calls list, so a test can compare both what was asked for and in which order. SetBestTime
// also stores its record, so a later FindBestTime returns what the code under test has just set.
class FakeAfterAction : public AfterActionServices {
public:
    FakeAfterAction() { Install(this); }
    // Passes null whichever fake was installed last, so keep only one alive at a time and let it
    // outlive the screen that uses it.
    ~FakeAfterAction() override { Install(nullptr); }

    // What GetMissionStats hands out for one object id; a braced pair such as {Counts(12, 9, 1),
    // {}} leaves the explosives at their defaults.
    struct Stats {
        ShooterData gunfire, explosives;
    };

    int32_t GetMissionResult() const override { return result; }
    float GetElapsedTime() const override { return elapsed; }
    int32_t GetObjectiveCount() const override { return int32_t(objectives.size()); }
    // The index must lie below GetObjectiveCount(); it goes straight into the vector.
    HvWString GetObjectiveText(int32_t i) const override { return HvWString(objectives[size_t(i)].c_str()); }
    // Derived from the index, not set by the test: objectives 0, 1 and 2 get states 0, 1 and 2,
    // and objective 3 starts over at 0. Three objectives are therefore enough to see each state
    // this fake can give.
    int32_t GetObjectiveState(int32_t i) const override { return i % 3; }
    bool HasGameType() const override { return gameType; }
    HvWString GetGameTypeName() const override { return HvWString("Recon"); }
    HvString GetGameTypeFileName() const override { return HvString("recon.gt"); }
    std::vector<AfterActionAward> GetAwards() const override { return awards; }
    void BackupAwards() override { calls.push_back("backup awards"); }
    void RestoreAwards() override { calls.push_back("restore awards"); }
    // The list and the result are independent: members is filled from team even when hasUnit is
    // false.
    bool GetLocalTeam(std::vector<int32_t>& members) const override
    {
        members = team;
        return hasUnit;
    }
    int32_t GetAccuracyThreshold() const override { return threshold; }
    std::string GetEndMovie() const override { return endMovie; }
    bool IsServerRole() const override { return true; }
    void CaptureMissionStats() override { calls.push_back("capture stats"); }
    void EvaluateMissionAwards() override { calls.push_back("evaluate awards"); }
    AfterActionMission GetCurrentMission() const override { return mission; }
    int32_t GetCampaignMissionCount() const override { return int32_t(campaignMissions.size()); }
    HvString GetCampaignMissionFile(int32_t i) const override
    {
        // An index outside the list, negative ones included, gives an empty name, so callers may
        // probe past either end.
        return i >= 0 && size_t(i) < campaignMissions.size() ? HvString(campaignMissions[size_t(i)].c_str()) : HvString();
    }
    void UnlockMission(const HvString& f) override { calls.push_back(std::string("unlock ") + f.CStr()); }
    void UnlockOutfit(const HvString& f) override { calls.push_back(std::string("outfit ") + f.CStr()); }
    bool FindBestTime(const HvString& mission, BestTimeRecord& out) const override
    {
        // The key is the mission's text exactly as given, so a folder before the name or another
        // letter case counts as another mission. Without a record, out keeps what the caller had
        // in it.
        auto it = bestTimes.find(mission.CStr());
        if (it == bestTimes.end()) return false;
        out = it->second;
        return true;
    }
    void SetBestTime(const HvString& mission, const HvString& player, float seconds) override
    {
        // The noted text drops the fraction while the stored record keeps it: 99.9 seconds for
        // m1.mis is noted as "best m1.mis Rook 99" but is found again as 99.9.
        calls.push_back(std::string("best ") + mission.CStr() + " " + player.CStr() + " " + std::to_string(int(seconds)));
        BestTimeRecord r;
        r.filename = mission;
        r.player = player;
        r.time = seconds;
        bestTimes[mission.CStr()] = r;
    }
    void SaveBestTimes() override { calls.push_back("save best times"); }
    bool GetMissionStats(int32_t id, ShooterData& g, ShooterData& e) const override
    {
        // An id without statistics gives false and leaves both outputs untouched, which is how a
        // test sets up a soldier who has none.
        auto it = stats.find(id);
        if (it == stats.end()) return false;
        g = it->second.gunfire;
        e = it->second.explosives;
        return true;
    }
    HvWString GetHitBy(int32_t id) const override
    {
        auto it = hitBy.find(id);
        return it == hitBy.end() ? HvWString() : HvWString(it->second.c_str());
    }
    std::vector<AfterActionSoldier> ListSoldiers() const override { return soldiers; }
    bool FindSoldier(int32_t id, AfterActionSoldier& out) const override
    {
        // The first match wins, so a second soldier added under the same object id would never be
        // found here, though ListSoldiers still returns both.
        for (const AfterActionSoldier& s : soldiers)
            if (s.objectId == id) {
                out = s;
                return true;
            }
        return false;
    }
    HvString GetPlayerName() const override { return HvString("Rook"); }
    int32_t GetSaveCount() const override { return 2; }
    int32_t GetLoadCount() const override { return 1; }
    HvString GetJournalFileName() const override { return HvString(journal.c_str()); }
    std::string GetReplayFolder() const override { return replayFolder; }
    void SetReplayFile(const HvString& f) override { calls.push_back(std::string("replay file ") + f.CStr()); }
    bool IsSinglePlayer() const override { return singlePlayer; }
    bool IsJournalRecording() const override { return recording; }
    void ShareState() override { calls.push_back("share state"); }
    // The two forms leave different texts, so a test can tell a faded stop from an abrupt one.
    void StopMusic(bool fade) override { calls.push_back(fade ? "stop music fade" : "stop music"); }
    // A constant clock keeps dates and file names made from it the same on each run.
    std::tm Now() const override { return FixedTime(); }
    // Wed Jan 02 02:03:55 2002.
    static std::tm FixedTime()
    {
        // The braces zero the rest, so tm_mon stays 0, which is January. tm_year counts from 1900,
        // hence 102 for 2002. The weekday is set by hand because nothing here calculates it from
        // the date.
        std::tm t{};
        t.tm_wday = 3;
        t.tm_mday = 2;
        t.tm_hour = 2;
        t.tm_min = 3;
        t.tm_sec = 55;
        t.tm_year = 102;
        return t;
    }
    int32_t GetHighestPlayerIndex() const override { return highest; }
    bool GetPlayer(int32_t slot, int8_t& id, HvString& name) const override
    {
        // Counted before the search, so lookups of empty slots count too; the counter is mutable
        // because this method is const.
        ++playerLookups;
        auto it = players.find(slot);
        if (it == players.end()) return false;
        // The id is the slot itself narrowed to 8 bits, so test slots should stay at 127 or below.
        id = int8_t(slot);
        name = HvString(it->second.c_str());
        return true;
    }
    int32_t GetServerPlayer() const override { return serverPlayer; }

    // A soldier of the mission: object id, display and object name.
    AfterActionSoldier& AddSoldier(int32_t id, const char* name)
    {
        // Both names get the same text and the actor flag is set; change the rest through the
        // returned reference. That reference points into the soldiers vector and is good only
        // until the next AddSoldier, which may move the elements.
        AfterActionSoldier s;
        s.objectId = id;
        s.hasActor = true;
        s.displayName = name;
        s.objectName = name;
        soldiers.push_back(s);
        return soldiers.back();
    }
    static ShooterData Counts(uint16_t shots, uint16_t hits, uint16_t kills, uint16_t friendly = 0)
    {
        ShooterData d;
        d.shots = shots;
        d.hits = hits;
        d.kills = kills;
        d.friendlyKills = friendly;
        return d;
    }

    int32_t result = 1;
    float elapsed = 100.0f;
    std::vector<std::string> objectives;
    bool gameType = false;
    std::vector<AfterActionAward> awards;
    bool hasUnit = true;
    std::vector<int32_t> team;
    int32_t threshold = 50;
    std::string endMovie;
    AfterActionMission mission;
    std::vector<std::string> campaignMissions;
    std::map<std::string, BestTimeRecord> bestTimes;
    std::map<int32_t, Stats> stats;
    std::map<int32_t, std::string> hitBy;
    std::vector<AfterActionSoldier> soldiers;
    std::string journal = "night_20260101_000000.rpf";
    std::string replayFolder = "/nonexistent";
    bool singlePlayer = true;
    bool recording = true;
    // -1 means no slot at all. It is not derived from players, so a test that fills that map has
    // to raise this as well.
    int32_t highest = -1;
    std::map<int32_t, std::string> players;
    int32_t serverPlayer = 0;
    mutable int32_t playerLookups = 0;
    // One text per changing call, oldest first; a test may clear it between steps.
    std::vector<std::string> calls;
};

} // namespace screentest
