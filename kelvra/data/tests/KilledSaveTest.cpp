// A save killed (SIGKILL) at any moment leaves the player's file old or new,
// never torn: a child process saves two versions in turn, as fast as it can,
// and is killed at a random moment, 20 times for each kind of file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "DataTestFolder.h"
#include "RecordTestSupport.h"
#include "data/CampaignStateFile.h"
#include "data/KeyMapping.h"
#include "framework/HvInputImpl.h"

namespace {

HvInputImpl& KilledSaveDevice()
{
    static HvInputImpl* device = [] {
        auto* d = new HvInputImpl();
        d->Initialize(nullptr);
        return d;
    }();
    return *device;
}

// Runs save(i) for i = 0, 1, 2, ... in a child until it is killed at a random
// moment after its first save; gives the file's bytes after the kill.
template <class Save>
std::string KilledWhileSaving(DataTestFolder& f, const std::string& name, Save save, std::mt19937& random)
{
    int ready[2];
    if (pipe(ready) != 0) return "pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        for (int i = 0;; ++i) {
            save(i);
            if (i == 0) {
                const char one = 1;
                (void)!write(ready[1], &one, 1);
            }
        }
    }
    close(ready[1]);
    char got = 0;
    (void)!read(ready[0], &got, 1);
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return f.Read(name);
}

TEST(KilledSave, AKeyMapIsOldOrNewNeverTorn)
{
    DataTestFolder f;
    KeyMapping versions[2] = {KeyMapping(&KilledSaveDevice()), KeyMapping(&KilledSaveDevice())};
    for (int v = 0; v < 2; ++v) {
        versions[v].BuildNameTables();
        for (int i = 0; i < 500 + 400 * v; ++i) versions[v].AddBinding(79 + v, -1, 1);
    }
    const int32_t index = f.Put("player.keys", "");
    ASSERT_TRUE(versions[0].SaveToFile(index));
    const std::string a = f.Read("player.keys"), b = [&] {
        versions[1].SaveToFile(index);
        return f.Read("player.keys");
    }();
    ASSERT_NE(a, b);
    std::mt19937 random{std::random_device{}()};
    for (int run = 0; run < 20; ++run) {
        const std::string after =
            KilledWhileSaving(f, "player.keys", [&](int i) { versions[i % 2].SaveToFile(index); }, random);
        EXPECT_TRUE(after == a || after == b) << "run " << run << ": " << after.size() << " bytes";
    }
}

TEST(KilledSave, ACampaignStateIsOldOrNewNeverTorn)
{
    DataTestFolder f;
    CampaignStateFile versions[2];
    for (int v = 0; v < 2; ++v) {
        versions[v].missionIndex = v;
        versions[v].highestMission = v;
        for (int t = 0; t < 20 + 20 * v; ++t) versions[v].teams.Append(CampaignTeam());
    }
    const int32_t index = f.Put("sample.csf", "");
    ASSERT_TRUE(versions[0].SaveToFile(index));
    const std::string a = f.Read("sample.csf");
    ASSERT_TRUE(versions[1].SaveToFile(index));
    const std::string b = f.Read("sample.csf");
    ASSERT_NE(a, b);
    std::mt19937 random{std::random_device{}()};
    for (int run = 0; run < 20; ++run) {
        const std::string after =
            KilledWhileSaving(f, "sample.csf", [&](int i) { versions[i % 2].SaveToFile(index); }, random);
        EXPECT_TRUE(after == a || after == b) << "run " << run << ": " << after.size() << " bytes";
    }
}

} // namespace
