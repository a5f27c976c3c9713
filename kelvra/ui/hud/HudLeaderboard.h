// HudLeaderboard: in a multiplayer game, over the top half of the screen in
// place of the message log, the time left and the players: one ranked list
// in two columns, or blocks under their team names, as the game's lobby
// configuration says. Everything is gathered anew on each draw from the rules
// manager's companies, the soldiers and the clock, into a fixed array of 36
// entries (the most players a game takes): nothing is kept between frames.
// The display holds the flag that puts it in place of the log (its clock
// flag, message 506, cleared at every mission start).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/HvWString.h"
#include "render/device/HvColor.h"

class HvFont;
class ISimHuman;
class OrlCompanyInfo;

struct HudBoardEntry {
    HvWString name;
    int32_t condition = 2; // 0 dead, 1 wounded, 2 well
    int32_t score = 0;
    int32_t lives = -1; // respawns left, -1 when not counted
    uint8_t local = 0;
    int32_t side = 0;
};

// One text to draw: at (x, y) in units of the 640 x 480 screen from the top
// left; a string-table text when stringId is not 0.
struct HudBoardText {
    std::u16string text;
    uint32_t stringId = 0;
    float x = 0, y = 0;
    HvColor colour{1, 1, 1, 1};
};

struct HudBoardSettings {
    int32_t lobbyConfig = 0;
    int32_t respawnType = 0;
    int32_t respawnCount = 0;
    bool nightVision = false;
};

// The ordered entries of one draw.
struct HudBoard {
    static constexpr int32_t kMaxEntries = 36;
    HudBoardEntry entries[kMaxEntries];
    int32_t order[kMaxEntries] = {};
    int32_t count = 0;

    // Before the first entry with a lower score, or the same score and a
    // higher side, or the same score and side and a later name. False, and
    // nothing listed, once 36 are there.
    bool Insert(const HudBoardEntry& e);
    const HudBoardEntry& At(int32_t i) const { return entries[order[i]]; }
};

class HudLeaderboard {
public:
    HudLeaderboard();
    ~HudLeaderboard();
    HudLeaderboard(const HudLeaderboard&) = delete;
    HudLeaderboard& operator=(const HudLeaderboard&) = delete;

    static constexpr uint32_t kClockLabel = (38u << 20) + 584, kHeaderName = (38u << 20) + 585,
                              kHeaderScore = (38u << 20) + 586, kHeaderLives = (38u << 20) + 587,
                              kTeamNameBase = (38u << 20) + 579;

    void Draw();
    // The drawing part of Draw: the clock text (none when empty) and the
    // board's tables laid out and drawn with font 1 (tools and tests).
    void DrawBoard(const HudBoard& board, const HudBoardSettings& settings, const std::u16string& clock);

    // The whole seconds left, rounded to the nearest, 0 once over.
    static int32_t SecondsLeft(int64_t limit, float elapsed);
    // "  mm:ss" after the label.
    static std::u16string ClockText(const std::u16string& label, int32_t seconds);
    // The soldiers of the active companies' "_Platoon" platoons.
    static void Gather(HudBoard& board, const HudBoardSettings& settings);
    using HudSoldierLookup = ISimHuman* (*)(int32_t id, void* context);
    // The same over given companies and soldiers (tests and tools).
    static void Gather(HudBoard& board, const HudBoardSettings& settings, const OrlCompanyInfo* const* companies,
                       int32_t companyCount, HudSoldierLookup soldierOf, void* context, const ISimHuman* local);
    // What the tables draw, by the lobby configuration (3 ranked, 2 and 4 by
    // teams, anything else nothing).
    static void Layout(const HudBoard& board, const HudBoardSettings& settings, std::vector<HudBoardText>& out);
    // A side's colour: colour id 16 + side; white for a side outside 1 to 4.
    static HvColor TeamColour(int32_t side);

    // What the last draw laid out (texts resolved).
    const std::vector<HudBoardText>& Texts() const { return texts_; }

private:
    HudBoard board_;
    std::vector<HudBoardText> texts_;
    std::unique_ptr<HvFont> scaled_;
    const HvFont* scaledFrom_ = nullptr;
};
