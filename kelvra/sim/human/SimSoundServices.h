// SimSoundServices: the simulation manager's sound services for the sound
// manager above it, built on the room sound graph: the occlusion tests of
// playing positional sounds (requested by the sounds, run in the
// simulation's frame), the listener's surroundings for the weather, and the
// hand-over of a speaking soldier's voice line to the soldiers who hear it.
//
// Rules:
// - The graph is the awareness manager's while it has one for the current
//   world; without it (the tool, listening at the camera) Prepare builds one
//   of the services' own and Free clears it.
// - A request is kept until the frame tests it; a request for a sound
//   already waiting only updates its flag. A sound that goes away is
//   forgotten (Forget) and never tested.
// - Each sound keeps its way through the rooms between frames (the graph's
//   SoundWay) until it goes away.
// - The listener: at the camera (the sound manager's own clock: its
//   listener position and the room there), else the local player's soldier
//   at its aim point; none, and every sound is muted.
// Main thread only. Implemented beside the graph, in RoomSoundGraph.cpp.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "sim/human/RoomSoundGraph.h"

class ISimSound;
struct SoundListenerEnvironment;

class SimSoundServices {
public:
    SimSoundServices() = default;
    SimSoundServices(const SimSoundServices&) = delete;
    SimSoundServices& operator=(const SimSoundServices&) = delete;

    void Prepare();
    void Free();
    void Request(ISimSound& sound, bool outdoorPass);
    void Forget(ISimSound& sound);
    // The frame: every waiting request is tested and its sound refreshed.
    void Process();
    bool FillListenerEnvironment(SoundListenerEnvironment& out);
    void HandOverVoice(const char* wave, int32_t speakerId);

    // The graph in use, or null; a test may give its own.
    RoomSoundGraph* Graph();
    void SetGraph(RoomSoundGraph* graph) { given_ = graph; }
    RoomSoundGraph::Listener FindListener();
    size_t GetPendingCount() const { return pending_.size(); }
    size_t GetWayCount() const { return ways_.size(); }

private:
    struct Request_ {
        ISimSound* sound;
        bool outdoorPass;
    };
    std::vector<Request_> pending_;
    std::vector<Request_> spare_; // the storage Process hands back to pending_, kept between frames
    std::unordered_map<const ISimSound*, RoomSoundGraph::SoundWay> ways_;
    RoomSoundGraph own_;
    RoomSoundGraph* given_ = nullptr;
};
