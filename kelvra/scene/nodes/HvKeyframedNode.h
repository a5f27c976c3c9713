// HvKeyframedNode: a group node (node type id 7) whose local position and
// rotation follow two key tracks in time: doors, fans, the moving parts of
// vehicles. Its keyframe controller, a second base, is its time base; the
// scene's animation pass calls Update while the controller plays and is not
// held. The model loader makes it for node chunk 50 and has it read itself
// from the model (ReadModelRecord); animation files replace its tracks
// (ReadAnimation).
//
// Tracks: position keys of type 1, 3 or 5, rotation keys of type 2 or 4
// (HvKey.h). The node owns its keys. Setting a track prepares its first key
// and widens the controller's range with the times it reports; the range only
// grows.
//
// The scene-wide settings of HvNode reach its controller before they go on
// down: SetTimeFlagA sets playing, SetTimeFlagB held, SetTimeMode the start
// mode, SetTimeRestart the restart request; BroadcastHook2 rewinds and
// BroadcastHook clears the animation (both tracks emptied).
//
// Stream form (Read/Write, also the controller's): the group node's form, the
// controller's full form (33 bytes), then per track (position first) the
// current key index, the key count and per key its type id (u32) and its own
// form. The model form (after the group's model record) and the animation
// form are the controller's short form (31 bytes) and per track the count and
// the keys, without current indices.
//
// Readers are bounded and all-or-nothing: a key count the stream cannot hold
// or a key type the track has no class for fails the read (a key's form
// cannot be skipped without knowing its class) and leaves the node as it was.
// Inside a node tree the node is written as a plain group and comes back as
// one.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "scene/nodes/HvNode.h"
#include "scene/animation/HvKey.h"
#include "scene/animation/HvKeyframeController.h"

class HvKeyframedNode : public HvNode, public HvKeyframeController {
public:
    static constexpr int32_t kTypeId = 7;
    // Least bytes of one stored key with its type id.
    static constexpr uint64_t kMinPositionKeyBytes = 24;
    static constexpr uint64_t kMinRotationKeyBytes = 40;

    HvKeyframedNode();
    HvKeyframedNode(const HvKeyframedNode&) = delete;
    HvKeyframedNode& operator=(const HvKeyframedNode&) = delete;
    ~HvKeyframedNode() override;

    // Take over count keys (owned from now; the caller keeps its array), in
    // ascending time; the track's current index goes back to 0.
    void SetPositionKeys(uint32_t count, HvPositionKey* const* keys);
    void SetRotationKeys(uint32_t count, HvRotationKey* const* keys);
    uint32_t PositionKeyCount() const { return uint32_t(positionKeys.size()); }
    uint32_t RotationKeyCount() const { return uint32_t(rotationKeys.size()); }

    // Local time from the controller, the rotation and then the position at
    // that time as the local transform, then the transform update. Nothing
    // without keys.
    void Update(float time) override;

    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    // The group's model record, then the model form; the node then stands at
    // its first keys.
    bool ReadModelRecord(std::istream& in, int32_t count, int32_t extra) override;
    bool ReadAnimation(std::istream& in) override;

    void SetTimeMode(uint32_t value, bool recursive) override;
    void SetTimeRestart(uint8_t value, bool recursive) override;
    void BroadcastHook() override;
    void SetTimeFlagA(uint8_t value) override;
    bool IsPlaying() const override { return playing != 0; }
    void SetTimeFlagB(uint8_t value, bool recursive) override;
    void BroadcastHook2(bool value) override;
    bool IsAnimated() const override { return true; }

    uint32_t currentPositionKey = 0;
    std::vector<HvPositionKey*> positionKeys; // owned
    uint32_t currentRotationKey = 0;
    std::vector<HvRotationKey*> rotationKeys; // owned

    // ---- the game display's model state. The display's model operations
    // save and restore these with the local transform, apply a value to the
    // attached object and measure the texture; the node's own animation,
    // drawing and stream forms do not use them.
    // What a marked node hands a value to (not owned).
    class StateTarget {
    public:
        virtual ~StateTarget() = default;
        virtual void Apply(uint32_t value) = 0;
    };
    // Takes the state byte and a second value together.
    void SetStateByte(uint8_t byte, int32_t second)
    {
        stateByte = byte;
        stateSecond = second;
    }
    uint32_t textureMode = 0;
    uint32_t textureWidth = 0;
    uint32_t textureHeight = 0;
    float stateValue = 0.0f;
    uint8_t stateByte = 0;
    int32_t stateSecond = 0;
    bool marked = false;
    // Keeps a value applied to the model away from the attached object.
    uint8_t keepAttached = 0;
    StateTarget* attached = nullptr;

private:
    struct Tracks;
    template <class Key>
    void SetTrack(std::vector<Key*>& track, uint32_t& current, uint32_t count, Key* const* keys);
    // Short controller form and both tracks into tracks; false on bad input.
    bool ReadModelTracks(std::istream& in, Tracks& tracks);
    void TakeTracks(Tracks& tracks);
    void ClearTracks();
};
