// The sample data folder holds, with sound-table entries, every wave the game
// sound manager asks for in the sample mission: the voice lines of the sets
// its soldiers speak (at 11,025 Hz), the combat sounds, the music streams
// and the options screen's preview waves.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "dsound/Wave.h"
#include "sound/OrlSoundMgr.h"
#include "sound/OrlVoiceTable.h"

namespace {

// The path ends in a slash, so file names are appended to it as they stand.
const std::string kSound = std::string(CORVANE_SAMPLE_DATA_DIR) + "/sound/";

std::string ReadAll(const std::string& path)
{
    // A file that cannot be opened gives an empty string rather than an error: Entries then
    // returns an empty set and RateOf returns 0, and the tests' expectations report it.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names a sound table file gives.
std::set<std::string> Entries(const char* table)
{
    const std::string text = ReadAll(kSound + table);
    std::set<std::string> names;
    const std::string key = "Filename = \"";
    // The match is exact, spacing and case included. With Filename = "a.wav" at the start of the
    // text, the key is 12 characters long, so at becomes 12, the closing quote is found at 17 and
    // the 5 characters between are the name. A name with no closing quote ends the scan.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
        at += key.size();
        const size_t end = text.find('"', at);
        if (end == std::string::npos) break;
        names.insert(text.substr(at, end - at));
    }
    return names;
}

// The wave's rate, 0 when it is missing or cannot be read.
uint32_t RateOf(const std::string& name)
{
    const std::string bytes = ReadAll(kSound + name);
    dsound::WaveSound wave;
    // The tests ask for 11025 or for more than 0, so this 0 fails them without a separate check
    // for a missing wave.
    if (bytes.empty() ||
        dsound::ReadWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &wave) != dsound::WaveError::None)
        return 0;
    return wave.format.sampleRate;
}

} // namespace

TEST(SampleSoundsTest, EveryVoiceLineOfTheSampleSetsIsThereAt11025Hz)
{
    const std::set<std::string> table = Entries("m_voice_1.xml");
    const OrlVoiceTable voices;
    int checked = 0;
    for (int32_t set : {0, 1, 6})
        for (int32_t line = 0; line < OrlVoiceTable::kSquadLines; ++line) {
            const OrlVoiceTable::Entry* e = voices.Find(set, line);
            // A line the set lacks is skipped without a failure. If Find gave nothing at all, no
            // expectation in this loop would run; the count at the end catches that.
            if (!e) continue;
            for (const HvString& n : e->names) {
                const std::string name = n.CStr();
                EXPECT_TRUE(table.count(name)) << name << " has no entry";
                EXPECT_EQ(RateOf(name), 11025u) << name;
                // Counts names, not lines: a line with three names adds 3.
                ++checked;
            }
        }
    EXPECT_GT(checked, 300);
}

TEST(SampleSoundsTest, CombatSoundsAndMusicHaveEntriesAndWaves)
{
    const std::set<std::string> effects = Entries("effects.xml"), music = Entries("music.xml");
    const std::vector<std::string> combat = {
        "w_ak47_ss.wav", "e_bullet_wric.wav", "e_bullet_ric1.wav", "e_bullet_dirt.wav", "e_bullet_water.wav",
        "e_bullet_wood.wav", "e_bullet_tree.wav", "e_bullet_con.wav", "e_bullet_hmet.wav", "e_bullet_lmet.wav",
        "e_bullet_snd.wav", "e_bullet_wiz1.wav", "e_bullet_wiz4.wav", "a_smglass1.wav", "a_medglass2.wav",
        "a_lgglass3.wav", "a_glasshit.wav", "a_exfrag1.wav", "a_exm2.wav", "a_crumblecement.wav",
        "a_exfragwater2.wav", "e_leaves.wav", "e_smfire.wav", "e_bigfire.wav", "e_medfire.wav", "a_smoldertank2.wav",
        "a_exfrag_air.wav"};
    // EXPECT lets the loop go on after a failure, so one run names every missing entry or wave.
    for (const std::string& name : combat) {
        EXPECT_TRUE(effects.count(name)) << name;
        EXPECT_GT(RateOf(name), 0u) << name;
    }
    for (const char* name : {"qm_main_theme.wav", "action1.wav", "load1.wav", "load3.wav", "action3.wav",
                             "death1.wav", "death2.wav", "death3.wav", "death4.wav", "kitmusic.wav"}) {
        EXPECT_TRUE(music.count(name)) << name;
        EXPECT_GT(RateOf(name), 0u) << name;
    }
}

TEST(SampleSoundsTest, TheOptionsPreviewWavesHaveEntriesAndWaves)
{
    const struct {
        const char* wave;
        const char* table;
    } previews[] = {{OrlSoundMgr::kPreviewEffectsWave, "effects.xml"},
                    {OrlSoundMgr::kPreviewVoiceWave, "m_voice_1.xml"},
                    {OrlSoundMgr::kPreviewMusicWave, "music.xml"}};
    // Each wave must be in the table paired with it; an entry in another table does not count.
    for (const auto& p : previews) {
        EXPECT_TRUE(Entries(p.table).count(p.wave)) << p.wave;
        EXPECT_GT(RateOf(p.wave), 0u) << p.wave;
    }
}
