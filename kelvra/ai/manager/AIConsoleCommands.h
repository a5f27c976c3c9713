// The AI's developer commands on the game's console: the AI switch
// ("toggleAI", "splatterfield"), the debug displays ("aiinfo", "airoe"),
// "dist" (no effect), "cover", which shows cover points around a named
// soldier, "reticule", which points the simulation camera at a named human,
// and "report", which has every fire team and soldier report its behaviours.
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

// How "cover" finds the named soldier's eye position and level, collects
// cover points and shows one. Each has a default: the simulation's object by
// name (a human only) and its soldier controller, the scene's expanding
// cover search, and no marker (no effect can be spawned from here yet).
struct Links {
    bool (*findSoldierEye)(const char* name, HvVector3& eye, HvSimLevel*& level) = nullptr;
    int32_t (*collectCover)(const HvVector3& eye, HvSimLevel* level, const HvCoverPoint** out, int32_t maxCount,
                            float radius) = nullptr;
    void (*showCoverPoint)(const HvCoverPoint& point) = nullptr;
    // The object id of the human of that name (underscores read as blanks),
    // or -1; and the simulation camera's new target (-1 for none).
    int32_t (*findHumanId)(const char* name) = nullptr;
    void (*setCameraTarget)(int32_t objectId) = nullptr;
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

// Keeps the registrations linked into every program that uses the AI manager.
bool Linked();

} // namespace aiconsole
