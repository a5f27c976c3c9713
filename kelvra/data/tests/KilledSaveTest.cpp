// A killed save of the key map and of the campaign state leaves the old file
// or the new (testsupport/KilledSave.h).
#include "testsupport/KilledSave.h"

#include "DataTestFolder.h"
#include "RecordTestSupport.h"
#include "data/CampaignStateFile.h"
#include "data/KeyMapping.h"
#include "framework/HvInputImpl.h"

namespace {

// Built on the first call and never deleted, so the one device outlives both key maps that are
// given its address.
HvInputImpl& KilledSaveDevice()
{
    static HvInputImpl* device = [] {
        auto* d = new HvInputImpl();
        d->Initialize(nullptr);
        return d;
    }();
    return *device;
}

TEST(KilledSave, AKeyMapIsOldOrNewNeverTorn)
{
    DataTestFolder f;
    KeyMapping versions[2] = {KeyMapping(&KilledSaveDevice()), KeyMapping(&KilledSaveDevice())};
    for (int v = 0; v < 2; ++v) {
        versions[v].BuildNameTables();
        // AddBinding runs 500 times with 79 for version 0 and 900 times with 80 for version 1, so
        // the two maps differ in how much is added and in what.
        for (int i = 0; i < 500 + 400 * v; ++i) versions[v].AddBinding(79 + v, -1, 1);
    }
    const int32_t index = f.Put("player.keys", "");
    // Both versions save through the same index, so they compete for one file, and the read
    // callback fetches by name whatever is on disk.
    killedsave::ExpectOldOrNewNeverTorn("player.keys", [&] { return f.Read("player.keys"); }, [&](int v) { return versions[v].SaveToFile(index); });
}

TEST(KilledSave, ACampaignStateIsOldOrNewNeverTorn)
{
    DataTestFolder f;
    CampaignStateFile versions[2];
    for (int v = 0; v < 2; ++v) {
        versions[v].missionIndex = v;
        versions[v].highestMission = v;
        // Version 0 gets 20 default teams and version 1 gets 40, on top of the different mission
        // numbers.
        for (int t = 0; t < 20 + 20 * v; ++t) versions[v].teams.Append(CampaignTeam());
    }
    const int32_t index = f.Put("sample.csf", "");
    killedsave::ExpectOldOrNewNeverTorn("sample.csf", [&] { return f.Read("sample.csf"); }, [&](int v) { return versions[v].SaveToFile(index); });
}

} // namespace
