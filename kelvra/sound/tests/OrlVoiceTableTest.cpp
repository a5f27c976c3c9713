// The voice and radio wave table: every wave of the first squad and the
// first enemy set in order, the radio flag, the variant pick and the lines
// and sets that have no wave.
#include "sound/OrlVoiceTable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Every wave of the first squad set, line by line.
const char* const kTf1[70] = {
    "orders_generic1.wav orders_generic5.wav",
    "blocked_water.wav",
    "path_end1.wav path_end2.wav path_end3.wav path_end4.wav",
    "support_red1.wav",
    "support_blue1.wav",
    "support_green1.wav",
    "roe_hold1.wav me_hold2.wav roe_hold3.wav me_hold4.wav",
    "path_new1.wav path_new2.wav",
    "roe_move1.wav",
    "roe_recon1.wav roe_recon3.wav roe_recon5.wav",
    "roe_suppress1.wav roe_suppress2.wav roe_suppress3.wav roe_suppress4.wav",
    "roe_spread1.wav roe_spread2.wav roe_spread3.wav",
    "roe_close1.wav roe_close2.wav roe_close3.wav",
    "order_clear1.wav order_clear2.wav order_clear3.wav",
    "order_open1.wav order_open2.wav order_open3.wav",
    "order_frag1.wav order_frag2.wav",
    "order_flash1.wav order_flash2.wav order_flash3.wav",
    "response_clear.wav",
    "response_grenade.wav",
    "order_fail.wav",
    "detect_telltale1.wav detect_telltale2.wav",
    "detect_generic1.wav detect_generic2.wav detect_generic3.wav detect_generic4.wav detect_generic10.wav detect_generic11.wav detect_generic12.wav detect_generic13.wav",
    "detect_objective1.wav",
    "objective_location1.wav",
    "objective_generic1.wav",
    "objective_demo1.wav",
    "expl_first.wav",
    "expl_second.wav",
    "expl_third.wav",
    "detected1.wav detected2.wav detected3.wav",
    "underfire_light1.wav underfire_light2.wav underfire_light3.wav",
    "underfire_heavy2.wav",
    "grenade1.wav grenade2.wav",
    "suppressed1.wav suppressed2.wav suppressed10.wav",
    "wounded_self1.wav wounded_self2.wav wounded_self3.wav wounded_self10.wav",
    "wounded_team2.wav wounded_team10.wav",
    "killed_self1.wav killed_self2.wav killed_self3.wav killed_self10.wav",
    "killed_team1.wav killed_team2.wav killed_team3.wav killed_team4.wav killed_team5.wav killed_team6.wav",
    "ff_generic1.wav ff_generic2.wav ff_generic3.wav ff_generic4.wav ff_generic5.wav",
    "ff_friend1.wav ff_friend2.wav",
    "ff_neutral1.wav",
    "enemy_killed_generic1.wav enemy_killed_generic2.wav enemy_killed_generic3.wav enemy_killed_generic4.wav enemy_killed_generic5.wav enemy_killed_generic6.wav enemy_killed_generic7.wav enemy_killed_generic10.wav enemy_killed_generic11.wav enemy_killed_generic12.wav enemy_killed_generic13.wav enemy_killed_generic14.wav enemy_killed_generic15.wav enemy_killed_generic16.wav enemy_killed_generic17.wav enemy_killed_generic18.wav enemy_killed_generic19.wav enemy_killed_generic20.wav enemy_killed_generic21.wav enemy_killed_generic22.wav",
    "enemy_killed_all1.wav",
    "detect_host1.wav detect_host2.wav detect_host3.wav",
    "objective_hostage1.wav objective_hostage2.wav",
    "extr_only1.wav extr_only2.wav",
    "mp_zonecap1.wav mp_zonecap2.wav mp_zonecap3.wav",
    "mp_basecap1.wav mp_basecap2.wav mp_basecap3.wav",
    "start1-1.wav",
    "start1-2.wav",
    "start2-1.wav",
    "start2-2.wav",
    "start3-1.wav",
    "start3-2.wav",
    "start4-1.wav",
    "start4-2.wav",
    "start5-1.wav",
    "start5-2.wav",
    "start6-1.wav",
    "start6-2.wav",
    "start7-1.wav",
    "start7-2.wav",
    "start8-1.wav",
    "start8-2.wav",
    "start9-1.wav",
    "start9-2.wav",
    "start10-1.wav",
    "start10-2.wav",
    "start11-1.wav",
    "start11-2.wav",
};
// Every wave of the first enemy set.
const char* const kEm1[30] = {
    "conversation1.wav",
    "conversation2.wav",
    "conversation3.wav",
    "conversation4.wav",
    "conversation5.wav",
    "conversation6.wav",
    "conversation7.wav",
    "conversation8.wav",
    "conversation9.wav",
    "conversation10.wav",
    "conversation11.wav",
    "conversation12.wav",
    "conversation13.wav",
    "conversation14.wav",
    "conversation15.wav",
    "conversation16.wav",
    "cough1.wav cough2.wav cough3.wav cough4.wav",
    "curse1.wav curse2.wav curse3.wav curse4.wav",
    "detect_generic1.wav detect_generic2.wav detect_generic3.wav detect_generic4.wav detect_generic5.wav",
    "detect_guard1.wav detect_guard2.wav detect_guard3.wav detect_guard4.wav",
    "detect_telltale1.wav detect_telltale2.wav detect_telltale3.wav detect_telltale4.wav",
    "grenade1.wav grenade2.wav grenade3.wav grenade4.wav",
    "humming1.wav humming2.wav humming3.wav humming4.wav humming5.wav",
    "killed1.wav killed2.wav killed3.wav killed4.wav killed5.wav killed6.wav",
    "mutter1.wav mutter2.wav mutter3.wav",
    "sneeze1.wav sneeze2.wav",
    "surrender1.wav surrender2.wav surrender3.wav surrender4.wav",
    "taunt1.wav taunt2.wav taunt3.wav taunt4.wav taunt5.wav taunt6.wav",
    "whistling1.wav whistling2.wav whistling3.wav whistling4.wav whistling5.wav",
    "wounded1.wav wounded2.wav wounded3.wav wounded4.wav",
};

// Splits on whitespace and keeps the order, so "order_frag1.wav order_frag2.wav" gives two
// elements and an empty text gives none. The text must not be null: kTf1 and kEm1 have their sizes
// written out, so a line dropped from either without lowering its size would leave a null at the
// end, which the stream cannot be built from.
std::vector<std::string> Words(const char* text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The entry's waves as the table hands them out, one variant after another.
std::vector<std::string> Waves(const OrlVoiceTable& table, int8_t set, int32_t line)
{
    std::vector<std::string> out;
    // The entry is looked up first for its wave count. A line with no entry gives an empty list,
    // which differs from any expected list that has waves, so a missing line shows up as a failed
    // comparison rather than a crash.
    const OrlVoiceTable::Entry* e = table.Find(set, line);
    if (!e) return out;
    for (int32_t v = 0; v < e->names.Count(); ++v) {
        uint8_t flat = 9;
        const char* name = table.GetWaveName(line, set, flat, uint32_t(v));
        // GetWaveName takes the line before the set, while Find takes the set before the line.
        // Both are integers, so swapped arguments would still compile. The variant stays below the
        // count, so the wrap by modulo plays no part here and the names come out in stored order.
        out.push_back(name ? name : "(none)");
    }
    // A null name was stored as "(none)" above because a std::string cannot be built from null.
    // The gap keeps its place in the list, and the failure message shows which variant lacked a
    // name.
    return out;
}

} // namespace

TEST(OrlVoiceTableTest, EveryWaveOfTheFirstSquadAndEnemySetsInOrder)
{
    const OrlVoiceTable table;
    struct Set {
        int8_t set;
        const char* prefix;
        const char* const* lines;
        int32_t count;
    };
    // The counts 70 and 30 must match the sizes of kTf1 and kEm1, since they bound the reads
    // through the lines pointer. Sets 0 and 6 are the ones spelled out in full. The two tests
    // after this one cover the other sets by how they differ.
    for (const Set& s : {Set{0, "tf1", kTf1, 70}, Set{6, "em1", kEm1, 30}})
        for (int32_t line = 0; line < s.count; ++line) {
            std::vector<std::string> want;
            // The lists above leave out the set's prefix, so it is joined here: "tf1" and
            // "blocked_water.wav" make "tf1_blocked_water.wav". The vectors are compared element
            // by element, so a missing, extra or reordered wave fails the line.
            for (const std::string& w : Words(s.lines[line])) want.push_back(std::string(s.prefix) + "_" + w);
            EXPECT_EQ(Waves(table, s.set, line), want) << s.prefix << " line " << line;
        }
}

TEST(OrlVoiceTableTest, SquadSetsShareTheirLinesButTheSecondLacksOneFriendlyFireWave)
{
    const OrlVoiceTable table;
    // Starts at 1 because set 0 is compared in full above. kSquadLines must not exceed the 70
    // lines of kTf1, which is indexed with it below.
    for (int8_t set = 1; set < OrlVoiceTable::kSquadSets; ++set)
        for (int32_t line = 0; line < OrlVoiceTable::kSquadLines; ++line) {
            std::vector<std::string> want;
            for (const std::string& w : Words(kTf1[line]))
                if (!(set == 1 && w == "ff_generic2.wav")) want.push_back(std::string(OrlVoiceTable::Prefix(set)) + "_" + w);
            EXPECT_EQ(Waves(table, set, line), want) << "set " << int(set) << " line " << line;
        }
}

TEST(OrlVoiceTableTest, EnemySetsDifferWhereTheirCountsDiffer)
{
    const OrlVoiceTable table;
    struct Case {
        int8_t set;
        int32_t line;
        std::vector<std::string> waves;
    };
    // Lines are numbered as in kEm1: 16 is the coughs, 17 the curses, 22 the humming, 24 the
    // mutters and 25 the sneezes. Set 9 has no cough4, so its fourth cough is cough5 and the entry
    // has nine waves although the numbers run to 10.
    const Case cases[] = {
        {9, 16, {"em4_cough1.wav", "em4_cough2.wav", "em4_cough3.wav", "em4_cough5.wav", "em4_cough6.wav",
                 "em4_cough7.wav", "em4_cough8.wav", "em4_cough9.wav", "em4_cough10.wav"}},
        {7, 24, {"em2_mutter1.wav"}},
        {8, 25, {"em3_sneeze1.wav", "em3_sneeze2.wav", "em3_sneeze3.wav"}},
        {9, 22, {"em4_humming1.wav", "em4_humming2.wav", "em4_humming3.wav", "em4_humming4.wav", "em4_humming5.wav",
                 "em4_humming6.wav", "em4_humming7.wav", "em4_humming8.wav", "em4_humming9.wav"}},
        {7, 17, {"em2_curse1.wav", "em2_curse2.wav", "em2_curse3.wav", "em2_curse4.wav", "em2_curse5.wav"}},
        {8, 15, {"em3_conversation16.wav"}},
    };
    // The set is cast to int for the message because an int8_t would be streamed as a character.
    for (const Case& c : cases) EXPECT_EQ(Waves(table, c.set, c.line), c.waves) << int(c.set) << "/" << c.line;
}

TEST(OrlVoiceTableTest, LookUps)
{
    const OrlVoiceTable table;
    struct Case {
        int32_t line;
        int8_t set;
        uint32_t variant;
        const char* wave; // null: none
        uint8_t flat;     // 9: left as it was
    };
    const Case cases[] = {
        {6, 0, 5, "tf1_me_hold2.wav", 1},     // 5 modulo 4
        {34, 7, 0, "em2_wounded1.wav", 0},    // the squad's "wounded self" read as "wounded"
        {36, 6, 7, "em1_killed2.wav", 0},     // "killed self" as "killed", 7 modulo 6
        {31, 7, 0, nullptr, 0},               // no enemy line 31; the flag is cleared all the same
        {32, 2, 0, "tm2_grenade1.wav", 0},    // heard at the speaker
        {33, 2, 0, "tm2_suppressed1.wav", 1}, // over the radio
        {1, 3, 0, "td1_blocked_water.wav", 0},
        {34, 4, 3, "tg1_wounded_self10.wav", 0},
        {36, 5, 0, "tg2_killed_self1.wav", 0},
        {66, 4, 3, "tg1_start10-1.wav", 1},
        {67, 4, 3, "tg1_start10-2.wav", 1},
        {0, 0, 0xFFFFFFFFu, "tf1_orders_generic5.wav", 1}, // a large variant wraps as unsigned
        {70, 0, 0, nullptr, 9},
        {-1, 0, 0, nullptr, 9},
        {30, 6, 0, nullptr, 0},
        {0, 10, 0, nullptr, 0},
        {0, -1, 0, nullptr, 9},
        {0, -128, 0, nullptr, 9},
    };
    for (const Case& c : cases) {
        // Preset to 9, which is neither 0 nor 1, so that a flag left untouched can be told from
        // one that was cleared.
        uint8_t flat = 9;
        const char* wave = table.GetWaveName(c.line, c.set, flat, c.variant);
        // EXPECT_STREQ compares the text, not the pointers. The unbraced if and else pair up
        // correctly because the gtest macros are written to be used as single statements.
        if (c.wave) EXPECT_STREQ(wave, c.wave) << c.line << "/" << int(c.set);
        else EXPECT_EQ(wave, nullptr) << c.line << "/" << int(c.set);
        EXPECT_EQ(flat, c.flat) << c.line << "/" << int(c.set);
    }
}
