// Feeds arbitrary campaign states and best times through the after-action
// page's show and the campaign commit. The input: a byte for the campaign's
// mission count (0 to 15), a byte for the result, four bytes of the recorded
// best time (a float, NaN and infinities included), four of the elapsed
// time, a byte n and n bytes of the recorded player's name, then the ".csf"
// bytes (header included). With bit 0x10 of the first byte set, two bytes
// (little-endian) m and m bytes of a "best_times.xml" stand before the
// ".csf": the page then reads and records the best time through the data's
// reader, and a new best time saves and reads back with its time. Whatever
// the state file said, a commit that moves the campaign leaves the current
// index inside the mission list with its history entry, and the page's texts
// never fail.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "data/BestTimes.h"
#include "data/CampaignStateFile.h"
#include "foundation/fuzz/FuzzGameFolder.h"
#include "screens/AfterActionServices.h"
#include "screens/OrlScreenServices.h"
#include "screens/SPAfterAction.h"
#include "testsupport/TempFolder.h"

namespace {

class FuzzServices : public OrlScreenServices {
public:
    bool IsCampaignMode() const override { return true; }
    CampaignStateFile* GetCampaignState() override { return state; }
    void SaveCampaignState() override {}
    void PlayMusic(const char*, int32_t, bool) override {}
    void PlayShellMusic() override {}
    CampaignStateFile* state = nullptr;
};

class FuzzAfterAction : public AfterActionServices {
public:
    int32_t GetMissionResult() const override { return result; }
    float GetElapsedTime() const override { return elapsed; }
    AfterActionMission GetCurrentMission() const override
    {
        AfterActionMission m;
        m.fileName = "mission\\m.mis";
        return m;
    }
    int32_t GetCampaignMissionCount() const override { return count; }
    HvString GetCampaignMissionFile(int32_t i) const override
    {
        if (i < 0 || i >= count) __builtin_trap();
        return HvString("m.mis");
    }
    bool FindBestTime(const HvString& mission, BestTimeRecord& out) const override
    {
        if (times) return times->FindTime(mission, out);
        out.player = player;
        out.time = best;
        return true;
    }
    void SetBestTime(const HvString& mission, const HvString& who, float seconds) override
    {
        if (!times) return;
        times->RecordTime(mission, who, seconds);
        recordedMission = mission;
        recordedTime = seconds;
    }
    void SaveBestTimes() override
    {
        if (!times || !times->SaveToFile(timesFile)) return;
        BestTimes back;
        BestTimeRecord r;
        if (!back.LoadFromFile(timesFile) || !back.FindTime(recordedMission, r)) __builtin_trap();
        // "%f" keeps six decimals: the time read back is the one recorded to that.
        if (!(std::fabs(double(r.time) - double(recordedTime)) <= 1e-6 * std::max(1.0, std::fabs(double(recordedTime)))))
            __builtin_trap();
    }
    void UnlockMission(const HvString&) override {}
    std::vector<AfterActionSoldier> ListSoldiers() const override { return soldiers; }
    std::string GetReplayFolder() const override { return "/nonexistent"; }
    int32_t result = 1, count = 0;
    float elapsed = 0, best = 0;
    HvString player;
    std::vector<AfterActionSoldier> soldiers;
    BestTimes* times = nullptr; // the data's reader over the fuzzed file, when there is one
    int32_t timesFile = -1;
    HvString recordedMission;
    float recordedTime = 0;
};

float Float(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const testsupport::TempHome home{"campaign-commit-fuzz"};
    if (size < 11) return 0;
    FuzzServices services;
    FuzzAfterAction aa;
    aa.count = data[0] & 15;
    aa.result = data[1] % 4;
    aa.best = Float(data + 2);
    aa.elapsed = Float(data + 6);
    size_t at = 11;
    const size_t n = std::min<size_t>(data[10], size - at);
    aa.player = HvString(std::string(reinterpret_cast<const char*>(data + at), n).c_str());
    at += n;
    BestTimes times;
    if (data[0] & 0x10) {
        if (size - at < 2) return 0;
        const size_t m = std::min<size_t>(size_t(data[at]) | size_t(data[at + 1]) << 8, size - at - 2);
        at += 2;
        aa.timesFile = FuzzGameFolder::Get().Put("best_times.xml", data + at, m);
        at += m;
        times.LoadFromFile(aa.timesFile); // a file that does not read leaves no record
        aa.times = &times;
    }
    CampaignStateFile state;
    std::istringstream csf(std::string(reinterpret_cast<const char*>(data + at), size - at));
    if (!state.ReadBin(csf, true)) return 0;
    for (PersistentActor& m : state.currentTeam.members) {
        AfterActionSoldier s;
        s.objectId = int32_t(aa.soldiers.size());
        s.member = &m;
        aa.soldiers.push_back(s);
    }
    services.state = &state;
    OrlScreenServices::Install(&services);
    AfterActionServices::Install(&aa);
    auto* page = new SPAfterAction();
    page->name = "AFTER_ACTION";
    page->Activate();
    page->SetVisible(true);
    const int32_t before = state.missionIndex;
    page->Accept();
    if (state.missionIndex != before) {
        if (state.missionIndex < 0 || state.missionIndex >= aa.count) __builtin_trap();
        if (state.missionIndex >= state.teams.Count()) __builtin_trap();
    }
    page->SetVisible(false);
    page->Release();
    AfterActionServices::Install(nullptr);
    OrlScreenServices::Install(nullptr);
    return 0;
}
