// The AI's developer commands on the game's console: the AI switch
// ("toggleAI", "splatterfield"), the debug displays ("aiinfo", "airoe"),
// "dist" (no effect), "cover", which shows cover points around a named
// soldier, "reticule", which points the simulation camera at a named human,
// "report", which has every fire team and soldier report its behaviours,
// "mark" and "mark2", which remember where the player stands, "findcover",
// which runs a cover search from the player against a point, "gogetem" and
// "testpath", which send the player's fire team at every enemy or test a path
// to each, and "rock", which has the player's nearest AI friend suppress the
// nearest enemy. Registered before main; the game merges them into the
// console.
//
// Names typed with underscores find names that hold blanks. Names and other
// arguments are only ever compared or looked up, never used as a format.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/HvVector3.h"

class HvSimLevel;
struct HvCoverPoint;

namespace aiconsole {

// At most this many cover points are shown by one "cover" command.
inline constexpr int32_t kMaxCoverShown = 256;
inline constexpr int32_t kDefaultCoverCount = 20;
inline constexpr float kDefaultCoverRadius = 50.0f;
inline constexpr float kDefaultFindCoverRadius = 5.0f;
inline constexpr float kDefaultRockSeconds = 30.0f;
inline constexpr float kWaveVolume = 0.25f;

// One simulated object as "gogetem", "testpath" and "rock" read it.
struct ConsoleObject {
    int32_t id = -1;
    // In the world (not detached).
    bool active = false;
    bool human = false;
    // A living body: for a human, not dead.
    bool livingBody = false;
    // Control mode 0: driven by this machine's player.
    bool playerControlled = false;
    bool aiControlled = false;
    int32_t company = -1;
    HvVector3 position;
    // Where others aim at it (a human's eyes).
    HvVector3 aimTarget;
};

// The marks of "mark" (1) and "mark2" (2), kept here for the AI manager: the
// simulation's teleport asks for them. False while a mark is not set.
bool GetMark(int32_t which, HvVector3& position, HvSimLevel*& level);
void ClearMarks();

// How the commands find soldiers, search cover and show it. Each has a
// default: the simulation's object by name (a human only) and its soldier
// controller, the scene's expanding cover search, and the effect requested
// through the installed session rules (none without them).
struct Links {
    bool (*findSoldierEye)(const char* name, HvVector3& eye, HvSimLevel*& level) = nullptr;
    int32_t (*collectCover)(const HvVector3& eye, HvSimLevel* level, const HvCoverPoint** out, int32_t maxCount,
                            float radius) = nullptr;
    void (*showCoverPoint)(const HvCoverPoint& point) = nullptr;
    // The object id of the human of that name (underscores read as blanks),
    // or -1; and the simulation camera's new target (-1 for none).
    int32_t (*findHumanId)(const char* name) = nullptr;
    void (*setCameraTarget)(int32_t objectId) = nullptr;
    // The player's soldier's eye position and level (the simulation's
    // subject object and its soldier controller); false without either.
    bool (*findPlayerEye)(HvVector3& eye, HvSimLevel*& level) = nullptr;
    // The scene's cover search from a point against a threat point.
    bool (*findCover)(const HvVector3& eye, HvSimLevel* level, const HvVector3& threat, float radius) = nullptr;
    // The local player's object (the simulation's subject); false without one.
    bool (*findPlayer)(ConsoleObject& out) = nullptr;
    // The simulation's objects, in the order of its object list.
    void (*listObjects)(std::vector<ConsoleObject>& out) = nullptr;
    // The synchronous path test of "testpath" (the AI manager's).
    bool (*runPathSearch)(HvSimLevel* level, const HvVector3& start, const HvVector3& goal) = nullptr;
};
void SetLinks(const Links& links);

// The simulation's answers behind findPlayer and listObjects: the state
// manager's subject, and the simulation manager's object list in order.
bool FindSimulationPlayer(ConsoleObject& out);
void ListSimulationObjects(std::vector<ConsoleObject>& out);

// The argument's number as decimal text; text that is no number reads as 0.
float ParseFloat(const char* text);
int32_t ParseInt(const char* text);

// The command bodies (argv[0] is the command's name).
void ToggleAI(void*, int argc, char** argv);
void AIInfo(void*, int argc, char** argv);
void AIRoe(void*, int argc, char** argv);
void Dist(void*, int argc, char** argv);
void Cover(void*, int argc, char** argv);
void Reticule(void*, int argc, char** argv);
void Report(void*, int argc, char** argv);
void Mark(void*, int argc, char** argv);
void Mark2(void*, int argc, char** argv);
void FindCover(void*, int argc, char** argv);
void GoGetEm(void*, int argc, char** argv);
void TestPath(void*, int argc, char** argv);
void Rock(void*, int argc, char** argv);

// "gogetem" (go true: the player's fire team is ordered to every enemy in
// turn) and "testpath" (go false: a path search to each enemy, then the bark
// when all succeeded or the foghorn). An enemy is an active, living human of
// another company than the player's, not driven by a player, that has a
// soldier controller; its point is that controller's eye raised by 1.0.
void TargetEnemies(bool go);

// Keeps the registrations linked into every program that uses the AI manager.
bool Linked();

} // namespace aiconsole
