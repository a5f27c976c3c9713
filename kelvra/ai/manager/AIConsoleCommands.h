// The AI's developer commands on the game's console: the AI switch
// ("toggleAI", "splatterfield"), the debug displays ("aiinfo", "airoe"),
// "dist" (no effect), "cover", which shows cover points around a named
// soldier, "reticule", which points the simulation camera at a named human,
// "report", which has every fire team and soldier report its behaviours,
// "mark" and "mark2", which remember where the player stands, and
// "findcover", which runs a cover search from the player against a point.
// Registered before main; the game merges them into the console.
//
// Names typed with underscores find names that hold blanks. Names and other
// arguments are only ever compared or looked up, never used as a format.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

class HvSimLevel;
struct HvCoverPoint;

namespace aiconsole {

// At most this many cover points are shown by one "cover" command.
inline constexpr int32_t kMaxCoverShown = 256;
inline constexpr int32_t kDefaultCoverCount = 20;
inline constexpr float kDefaultCoverRadius = 50.0f;
inline constexpr float kDefaultFindCoverRadius = 5.0f;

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
};
void SetLinks(const Links& links);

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

// Keeps the registrations linked into every program that uses the AI manager.
bool Linked();

} // namespace aiconsole
