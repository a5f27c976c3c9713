#include "sound/OrlVoiceTable.h"

#include <initializer_list>
#include <string>

namespace {

const char* const kPrefixes[] = {"tf1", "tm1", "tm2", "td1", "tg1", "tg2", "em1", "em2", "em3", "em4"};

// A line's suffixes: single names, and runs "<stem><n>.wav" for n from..to.
struct Run {
    const char* stem;
    int from, to; // to < 0: stem is the whole suffix
};

void Add(OrlVoiceTable::Entry& e, const std::string& prefix, const Run& r)
{
    if (r.to < 0) {
        e.names.Append(HvString((prefix + "_" + r.stem).c_str()));
        return;
    }
    for (int n = r.from; n <= r.to; ++n)
        e.names.Append(HvString((prefix + "_" + r.stem + std::to_string(n) + ".wav").c_str()));
}

Run One(const char* suffix) { return {suffix, 0, -1}; }

struct Line {
    int line;
    std::initializer_list<Run> runs;
};

// The squad lines 0 to 47; 48 to 69 are the "start" pairs.
const Line kSquad[] = {
    {0, {One("orders_generic1.wav"), One("orders_generic5.wav")}},
    {1, {One("blocked_water.wav")}},
    {2, {{"path_end", 1, 4}}},
    {3, {One("support_red1.wav")}},
    {4, {One("support_blue1.wav")}},
    {5, {One("support_green1.wav")}},
    {6, {One("roe_hold1.wav"), One("me_hold2.wav"), One("roe_hold3.wav"), One("me_hold4.wav")}},
    {7, {{"path_new", 1, 2}}},
    {8, {One("roe_move1.wav")}},
    {9, {One("roe_recon1.wav"), One("roe_recon3.wav"), One("roe_recon5.wav")}},
    {10, {{"roe_suppress", 1, 4}}},
    {11, {{"roe_spread", 1, 3}}},
    {12, {{"roe_close", 1, 3}}},
    {13, {{"order_clear", 1, 3}}},
    {14, {{"order_open", 1, 3}}},
    {15, {{"order_frag", 1, 2}}},
    {16, {{"order_flash", 1, 3}}},
    {17, {One("response_clear.wav")}},
    {18, {One("response_grenade.wav")}},
    {19, {One("order_fail.wav")}},
    {20, {{"detect_telltale", 1, 2}}},
    {21, {{"detect_generic", 1, 4}, {"detect_generic", 10, 13}}},
    {22, {One("detect_objective1.wav")}},
    {23, {One("objective_location1.wav")}},
    {24, {One("objective_generic1.wav")}},
    {25, {One("objective_demo1.wav")}},
    {26, {One("expl_first.wav")}},
    {27, {One("expl_second.wav")}},
    {28, {One("expl_third.wav")}},
    {29, {{"detected", 1, 3}}},
    {30, {{"underfire_light", 1, 3}}},
    {31, {One("underfire_heavy2.wav")}},
    {32, {{"grenade", 1, 2}}},
    {33, {{"suppressed", 1, 2}, {"suppressed", 10, 10}}},
    {34, {{"wounded_self", 1, 3}, {"wounded_self", 10, 10}}},
    {35, {{"wounded_team", 2, 2}, {"wounded_team", 10, 10}}},
    {36, {{"killed_self", 1, 3}, {"killed_self", 10, 10}}},
    {37, {{"killed_team", 1, 6}}},
    {38, {{"ff_generic", 1, 5}}},
    {39, {{"ff_friend", 1, 2}}},
    {40, {One("ff_neutral1.wav")}},
    {41, {{"enemy_killed_generic", 1, 7}, {"enemy_killed_generic", 10, 22}}},
    {42, {One("enemy_killed_all1.wav")}},
    {43, {{"detect_host", 1, 3}}},
    {44, {{"objective_hostage", 1, 2}}},
    {45, {{"extr_only", 1, 2}}},
    {46, {{"mp_zonecap", 1, 3}}},
    {47, {{"mp_basecap", 1, 3}}},
};

// Enemy lines 16 to 29 per set (0 to 15 are the conversations).
struct EnemyLine {
    int line;
    Run perSet[4];
};

const EnemyLine kEnemy[] = {
    {16, {{"cough", 1, 4}, {"cough", 1, 9}, {"cough", 1, 6}, {"cough", 1, 3}}},
    {17, {{"curse", 1, 4}, {"curse", 1, 5}, {"curse", 1, 3}, {"curse", 1, 3}}},
    {18, {{"detect_generic", 1, 5}, {"detect_generic", 1, 5}, {"detect_generic", 1, 5}, {"detect_generic", 1, 5}}},
    {19, {{"detect_guard", 1, 4}, {"detect_guard", 1, 4}, {"detect_guard", 1, 4}, {"detect_guard", 1, 4}}},
    {20, {{"detect_telltale", 1, 4}, {"detect_telltale", 1, 4}, {"detect_telltale", 1, 4}, {"detect_telltale", 1, 4}}},
    {21, {{"grenade", 1, 4}, {"grenade", 1, 4}, {"grenade", 1, 4}, {"grenade", 1, 4}}},
    {22, {{"humming", 1, 5}, {"humming", 1, 6}, {"humming", 1, 6}, {"humming", 1, 9}}},
    {23, {{"killed", 1, 6}, {"killed", 1, 6}, {"killed", 1, 6}, {"killed", 1, 6}}},
    {24, {{"mutter", 1, 3}, {"mutter", 1, 1}, {"mutter", 1, 8}, {"mutter", 1, 3}}},
    {25, {{"sneeze", 1, 2}, {"sneeze", 1, 2}, {"sneeze", 1, 3}, {"sneeze", 1, 1}}},
    {26, {{"surrender", 1, 4}, {"surrender", 1, 4}, {"surrender", 1, 4}, {"surrender", 1, 4}}},
    {27, {{"taunt", 1, 6}, {"taunt", 1, 6}, {"taunt", 1, 6}, {"taunt", 1, 6}}},
    {28, {{"whistling", 1, 5}, {"whistling", 1, 5}, {"whistling", 1, 5}, {"whistling", 1, 5}}},
    {29, {{"wounded", 1, 4}, {"wounded", 1, 4}, {"wounded", 1, 4}, {"wounded", 1, 4}}},
};

} // namespace

const char* OrlVoiceTable::Prefix(int32_t voiceSet)
{
    return voiceSet >= 0 && voiceSet < kSquadSets + kEnemySets ? kPrefixes[voiceSet] : nullptr;
}

OrlVoiceTable::OrlVoiceTable()
{
    for (int32_t set = 0; set < kSquadSets; ++set) {
        const std::string prefix = kPrefixes[set];
        for (const Line& l : kSquad) {
            Entry& e = squad_[set][l.line];
            // The second squad set lacks one friendly-fire line.
            if (set == 1 && l.line == 38) {
                Add(e, prefix, {"ff_generic", 1, 1});
                Add(e, prefix, {"ff_generic", 3, 5});
                continue;
            }
            for (const Run& r : l.runs) Add(e, prefix, r);
        }
        for (int32_t k = 1; k <= 11; ++k) {
            const std::string start = "start" + std::to_string(k);
            Add(squad_[set][48 + 2 * (k - 1)], prefix, One((start + "-1.wav").c_str()));
            Add(squad_[set][49 + 2 * (k - 1)], prefix, One((start + "-2.wav").c_str()));
        }
        for (int32_t line = 0; line < kSquadLines; ++line) {
            const bool positional = line == 1 || line == 32 || line == 34 || line == 36;
            squad_[set][line].flat = positional ? 0 : 1;
        }
    }
    for (int32_t set = 0; set < kEnemySets; ++set) {
        const std::string prefix = kPrefixes[kSquadSets + set];
        for (int32_t line = 0; line < 16; ++line) Add(enemy_[set][line], prefix, {"conversation", line + 1, line + 1});
        for (const EnemyLine& l : kEnemy) {
            Entry& e = enemy_[set][l.line];
            if (l.line == 16 && set == 3) {
                Add(e, prefix, {"cough", 1, 3});
                Add(e, prefix, {"cough", 5, 10});
            } else {
                Add(e, prefix, l.perSet[set]);
            }
        }
    }
}

const OrlVoiceTable::Entry* OrlVoiceTable::Find(int32_t voiceSet, int32_t line) const
{
    if (voiceSet >= 0 && voiceSet < kSquadSets && line >= 0 && line < kSquadLines) return &squad_[voiceSet][line];
    const int32_t e = voiceSet - kSquadSets;
    if (e >= 0 && e < kEnemySets && line >= 0 && line < kEnemyLines) return &enemy_[e][line];
    return nullptr;
}

const char* OrlVoiceTable::GetWaveName(int32_t line, int8_t voiceSet, uint8_t& flat, uint32_t variant) const
{
    if (voiceSet < 0) return nullptr;
    if (voiceSet >= kSquadSets) {
        flat = 0;
        if (line == 34) line = 29;
        else if (line == 36) line = 23;
    }
    const Entry* e = Find(voiceSet, line);
    if (!e || e->names.Count() == 0) return nullptr;
    if (voiceSet < kSquadSets) flat = e->flat;
    return e->names[int32_t(variant % uint32_t(e->names.Count()))].CStr();
}
