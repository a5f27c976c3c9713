// UIHuman: the soldier the menus show (the lobby's soldier and kit, the
// briefing's squad): an actor's character models, face, gear and the item in
// his hand, standing in one of three stances and playing an idle now and
// then. He stands in the start room of the menus' 3-D view, through which the
// screen draws him; the UI data manager keeps him under a name.
//
// Rules:
// - SetCharacter rebuilds only when the character files (count or any name,
//   in order) or either face texture name changed; the gear files alone are
//   copied and wait for the next rebuild. No character geometry at all: the
//   log line "UIHuman: Could not initialize models for <actor>" and false.
// - Stance 0 plays "2512_tks_dmo" and never idles; stance 1 plays
//   "301_tcm_cyc_a" and idles among the four "305" idles; stance 2 plays
//   "1034_tsm_id_bs" and idles among the two "089" idles; any other stance
//   plays "1034_tsm_id_bs" and idles with "089_tsm_idle2". Idles start after
//   a random 0-2 s, then 5-15 s after each other, and give way to the stance
//   motion within their last ten frames.
// - Faces: A for 5 s after a build, then B for up to 5 s and A for up to
//   0.3 s in turn (game clock).
// - The held item (HoldItem) is the caller's: the soldier hangs it in his
//   right hand and takes it off again (never deletes it); Unload and the
//   destructor take it off before the body goes.
// - Each Update lets the effects manager (when there is one) light each model
//   under his body with the two strongest lights of the room he stands in.
// - Unload gives back both faces, the body with the gear and the hands, and
//   the motion manager; a soldier unloaded twice is unloaded once.
// The random draws come from the engine's generator (g_HvRandom). Main thread
// only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/HvString.h"

class ActorFile;
class HvGeometryNode;
class HvNode;
class HvRenderState;
class HvSceneNode;
class HvTransformNode;
class OrlMotionMgr;

class UIHuman {
public:
    static constexpr int32_t kGearCount = 6;
    static constexpr int32_t kHandCount = 5;
    // The bones the gear follows, in the actor's gear order.
    static const char* const kGearBones[kGearCount];
    // The offset a thrown item sits at in the hand, turned by the hand's rotation.
    static constexpr float kThrownOffset[3] = {-0.06f, 0.12f, 0.02f};

    // A motion the menu soldier registers, with its flag word.
    struct MenuMotion {
        const char* name;
        uint32_t flags;
    };
    // All of them: the stance motions first, then the idles. The sample
    // content writes a motion for each.
    static constexpr int32_t kMotionCount = 9;
    static const MenuMotion kMotions[kMotionCount];

    struct Hand {
        uint8_t used = 0;
        uint8_t offset = 0;
        HvNode* node = nullptr; // under the body node
        HvString bone;
    };

    UIHuman();
    ~UIHuman();
    UIHuman(const UIHuman&) = delete;
    UIHuman& operator=(const UIHuman&) = delete;

    // True when the soldier is ready; false for no actor or no models.
    bool SetCharacter(const ActorFile* actor);
    // Puts node (the caller's weapon model: a group or a model from the
    // display's LoadItemModel; or none) into the right hand; the
    // offset flag places a thrown item.
    void HoldItem(HvTransformNode* node, bool offset);
    // The frame's animation; the screen calls it before drawing the view.
    void Update();
    void Unload();

    bool IsLoaded() const { return loaded != 0; }
    // The stance motion and the idles of a stance, by name.
    static const char* StanceMotion(int32_t stance);
    static bool IsIdleMotion(const HvString& name);
    // The idle a stance picks for a random r in [0, 1); none for stance 0.
    static const char* PickIdle(int32_t stance, float r);

    std::array<HvNode*, kGearCount> gear{};
    std::array<uint8_t, kGearCount> gearShown{};
    std::array<HvString, kGearCount> gearFiles;
    uint8_t loaded = 0;
    HvString name;
    uint8_t faceState = 0;
    float nextFaceSwitch = 0.0f;
    // The soldier's scene node (owned); its node is the body.
    HvSceneNode* root = nullptr;
    HvNode* body = nullptr;
    // The motion manager's, not owned.
    HvGeometryNode* character = nullptr;
    HvRenderState* faceA = nullptr;
    HvRenderState* faceB = nullptr;
    std::array<Hand, kHandCount> hands;
    std::unique_ptr<OrlMotionMgr> motion;
    float motionPosition = 0.0f;
    std::vector<HvString> characterParts;
    HvString faceNameA;
    HvString faceNameB;
    float nextIdleTime = 0.0f;
    float idleTime = 0.0f;
    uint8_t idlePlaying = 0;
    int32_t stance = 0;

private:
    bool BuildModels();
    void SetUpMotions();
    void PlayStanceMotion();
    void PlaceOnBone(HvNode& node, const HvString& bone, bool offset);
};
