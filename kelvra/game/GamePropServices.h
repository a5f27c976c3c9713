// GamePropServices: the game's answers to what the map's props (dynamic props,
// doors, glass, birds) ask of the managers above the simulation
// (ISimPropServices), each from the manager that owns the answer. The game
// manager installs it with its game managers and takes it back after the
// simulation is gone (the props give their kept sources back through it).
// Every answer looks its manager up at the call, so a missing manager gives
// the interface's neutral answer.
//
// Answered:
// - display: a model's animation is the key tracks of its keyframed nodes.
//   The length is when the last of them reaches its last key; showing the
//   animation at a time sets every such node of the model to that time
//   (see AnimationEnd in the source for how the two agree);
// - sound: a kept source is a source of the sound manager that the prop keeps
//   (owned by the manager, given back through ReleaseKeptSource), played at
//   the prop's point and room, looping without end for a loop count of -1;
//   a move keeps it playing and lets the manager find the room;
// - scripts: a door opened or closed reaches the script manager, whose door
//   triggers watch the door by its object id;
// - awareness: a broken pane opens its portal to the room sound graph;
// - effects: a shot pane's cracked glass, the spotlights' projections,
//   animation files (the world's ANM loader), effect-type names, a model's
//   registration (host ids, its helpers' effects) and release, the destroyed
//   look (the helpers tagged with the marker) and the holes and scorches in
//   saves.
// Not answered (the interface's default): the destroyed-object notice. The
// script manager has no notification for it and no trigger type counts a
// destruction; its scripts ask an object's destroyed flag when they need it.
// Main thread only.
#pragma once

#include "sim/props/ISimPropServices.h"

class GamePropServices : public ISimPropServices {
public:
    static void Install();
    static void Uninstall();
    static GamePropServices& Instance();

    float GetAnimationLength(HvNode* model) override;
    void ShowAnimationAt(HvNode* model, float t) override;

    void* CreateKeptSource() override;
    void PlayKeptSource(void* source, const char* wave, const HvVector3& point, int32_t roomId, int32_t loops,
                        float delay) override;
    void StopKeptSource(void* source) override;
    void MoveKeptSource(void* source, const HvVector3& point) override;
    void ReleaseKeptSource(void* source) override;

    void OnDoorOpened(int32_t objectId) override;
    void OnDoorClosed(int32_t objectId) override;

    void OnGlassBroken(OrlSimController* pane) override;

    bool LoadAnimationFile(HvNode* model, const HvString& name) override;
    int32_t FindEffectType(const HvString& name) override;
    void RemoveModelEffects(HvNode* model) override;
    void RegisterModel(HvNode* model, int32_t roomId) override;
    void ReleaseModel(HvNode* model) override;
    void ShowMarkedPart(HvNode* model, int32_t roomId, const char* marker) override;
    void WriteEffectState(HvNode* model, std::ostream& out) override;
    bool ReadEffectState(HvNode* model, std::istream& in) override;
    void ClearEffectMarks(HvNode* model) override;

    // Glass: a shot pane cracks (the effects' cracked glass), runs while the
    // effect lives, and takes further holes.
    void CreateShatterEffect(HvNode* model, int32_t objectId, int32_t roomId, float size, const HvVector3& point,
                             float spray, const HvVector3& direction) override;
    bool IsShatterRunning(int32_t objectId) override;
    void AddShatterHole(int32_t objectId, const HvVector3& point, const HvVector3& direction, float size) override;

    // From the first spotlight the node carries as its source: the
    // projection's width as the spread and its far distance as the range.
    bool GetLightProjection(HvNode* node, float& spread, float& range) override;
};
