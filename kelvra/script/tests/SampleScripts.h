// The sample missions' scripts as listings. The generator test
// (SampleScriptsTest.cpp) assembles them and checks, or with
// CORVANE_WRITE_SAMPLE_SCRIPTS=1 rewrites, the <ScriptCompiled> element of the
// mission files in kelvra/game/data/mission.
//
// Ids the scripts use: areas are the mission's zone ids (20 "Start", 21 "Exit"),
// plan 10 is the mission's "Perimeter" plan, object-table entry 60 is the gate
// door, objective 50 the patrol objective.
#pragma once

namespace samplescripts {

// Patrol: timed texts, an objective, an opposing force and a spawned fire team
// at the exit zone on the perimeter plan, the gate opened by a timer and
// announced by its door trigger, and the end by the mission's time limit.
inline const char* const kPatrol = R"(
string 1 "Patrol the perimeter and reach the exit."
string 2 "Movement at the exit. Expect contact."
string 3 "The gate is open."
string 4 "The patrol ran out of time."
string 5 "rifleman.atr"
string 6 "standard.kit"

block 38                  # start: objective, text, forces, plans, the first timer
  push 50
  cmd 54                  # AddObjective 50
  push 1
  cmd 17                  # ShowText
  push 2
  cmd 118                 # SpawnOpposingForce of two fire teams
  push 100
  cmd 106                 # SpawnCompany -> unit 100
  push 101
  push 100
  cmd 105                 # SpawnPlatoon -> unit 101
  push 102
  push 101
  cmd 104                 # SpawnTeam -> unit 102
  push 103
  push 102
  push 5
  push 6
  push 21
  cmd 103                 # SpawnActor at the exit zone -> object 103
  push 10
  push 102
  cmd 26                  # RunPlanForUnit: the perimeter plan
  push 1
  pushf 5.0
  cmd 0                   # StartTimer 1 in 5 s
end

block 2 1                 # timer 1: the warning, then the gate opens
  push 2
  pushf 4.0
  cmd 31                  # ShowMessage for 4 s
  push 60
  cmd 51                  # OpenDoor
end

block 17 60               # the gate opened
  push 3
  cmd 17
end

block 3                   # the time limit passed
  push 50
  cmd 57                  # FailObjective
  push 4
  cmd 17
end
)";

// Training: a text, an objective, and after 3 seconds the console's "autowin"
// through the mission's allowed console lines.
inline const char* const kTraining = R"(
string 1 "Training: stand by."
string 2 "?autowin"
block 38
  push 51
  cmd 54
  push 1
  cmd 17
  push 1
  pushf 3.0
  cmd 0
end
block 2 1
  push 51
  cmd 56                  # CompleteObjective
  push 2
  cmd 117                 # RunConsoleLine "autowin"
end
)";

struct Sample {
    const char* file;
    const char* listing;
};
inline const Sample kSamples[] = {{"patrol.mis", kPatrol}, {"training.mis", kTraining}};

} // namespace samplescripts
