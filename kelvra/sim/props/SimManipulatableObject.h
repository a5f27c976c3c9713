// SimManipulatableObject: a static mission prop a human operates once (class
// id 173): an item taken away when used, or a switch, console or charge that
// shows an alternate model once used. It has no per-frame work.
//
// Rules:
// - Created by message 69 with creation message 346 (name, position,
//   direction, level id, operating time, operating motion, model file,
//   remove when operated, alternate model file, extra value, extra flag).
// - The models are scene-node trees from ".pob" files (the model loader) or
//   from an installed source (SetModelSource, for tests and tools). The root
//   transform node owns the attached models; an alternate model is kept apart
//   until it is switched to.
// - Collision: "collision2d=" and "collision3d=" of the current model's
//   property text ("box" 0, "cylinder" 1, "polygon" 2, "sphere" 3, else 4).
//   A missing 2-D key gives box at initialisation but none after a switch to
//   the alternate model. Boxes come from every node (below non-geometry
//   nodes) whose key says "box" and that holds geometry of its own.
// - Operated: the base's detached flag is the operated flag; IsDisabled (the
//   "destroyed" answer the simulation manager refuses operate requests on)
//   returns it. Message 459 operates the object once: 425 (delete me) when it
//   is removable, else the alternate model when one loaded, else nothing more.
//   Message 347 (the state record's own id) is accepted and ignored.
// - The operating motion is an index of the humans' 619-name motion table;
//   619 (none) and its crouch variant 620 lie past the table and mean "no
//   motion" (HasOperatingMotion).
// - Stream form after OrlSimController's (little-endian): operating time f32,
//   operating motion i32, model file and alternate model file (HvString
//   form), remove flag u8, operated flag u8, direction 3 x f32, root position
//   3 x f32, root rotation 4 x f32. Read refuses (failbit, a log line) a short
//   stream or values that are not finite; extra value, extra flag and level
//   id are not saved.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

#include "foundation/HvBoundingBox.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "sim/OrlSimController.h"
#include "sim/state/SimManipulatableObjectState.h"

class HvGameMessage;
class HvNode;
class HvSimRoom;

class SimManipulatableObject : public OrlSimController {
public:
    static constexpr uint16_t kClassId = 173;
    static constexpr uint16_t kMsgCreate = 346;
    static constexpr uint16_t kMsgState = SimManipulatableObjectState::kMessageId; // 347
    static constexpr uint16_t kMsgOperate = 459;
    static constexpr uint16_t kMsgRemove = 425;
    // The humans' motion table holds 619 names (0 to 618).
    static constexpr int32_t kMotionTableSize = 619;
    static constexpr int32_t kNoMotion = 619;

    // Loads a model file's node tree (the caller owns it), or null. An empty
    // source puts the model loader back.
    using ModelSource = std::function<HvNode*(const HvString& fileName)>;
    static void SetModelSource(ModelSource source);
    static HvObject* Create();
    static const HvString& GetTag();

    explicit SimManipulatableObject(const HvString& name = HvString());
    ~SimManipulatableObject() override;

    // ---- HvGameObject part
    uint16_t GetTypeId() const override { return kClassId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    void InitFromMessage(HvGameMessage* message) override;
    HvGameObjectState* GetStateRecord() override { return &states[0]; }
    void HandleGameMessage(HvGameMessage* message) override;
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;

    // ---- IOrlSimController: "destroyed" once operated
    bool IsDisabled() override { return IsDestroyed(); }
    bool IsDestroyed() const { return detached != 0; }

    // ---- main table
    bool IsManipulatable() override { return true; }
    virtual void Reset();
    HvVector3 PartPointToWorld(uint32_t hitWord, const HvVector3& v) const;
    HvGameObjectState* CreateState() const { return new SimManipulatableObjectState; }
    bool SecondQuery() const { return false; }

    // ---- operation
    void Operate();
    void SwitchToAlternateModel();
    bool InitializeModels(HvSimRoom* room);
    void BuildCollisionShapes();
    // False for 619 and 620 (no motion, standing or crouched) and any index
    // outside the table: the human then plays no operating motion.
    bool HasOperatingMotion() const;
    // The motion for the stance (1 crouched: the next index).
    int32_t OperatingMotionFor(int32_t stance) const;

    // One collision box: the node and its box in the node's own frame.
    struct CollisionBox {
        HvNode* node = nullptr;
        HvBoundingBox box;
    };

    // ---- fields, in order
    float operatingTime = 0.0f;
    int32_t operatingMotion = kNoMotion;
    HvString modelFile;
    HvString alternateFile;
    uint8_t removeWhenOperated = 0;
    HvNode* mainModel = nullptr;      // under root once loaded
    HvNode* alternateModel = nullptr; // apart (alternateOwned_) until switched to
    uint8_t extraFlag = 1;
    float extraValue = 0.0f;
    HvVector3 direction{1.0f, 0.0f, 0.0f};
    uint16_t levelId = 0;
    SimManipulatableObjectState states[3];

    HvNode* rootNode() const { return root_.get(); }
    HvNode* currentModel = nullptr;
    // The root node's placement as given (written back as it stands, so a
    // save of a loaded game gives the same bytes).
    HvVector3 rootPosition;
    HvQuaternion rootRotation;
    HvBoundingBox modelBox;
    uint8_t modelBoxValid = 0;
    std::vector<CollisionBox> collisionBoxes;
    int32_t polygonNodeCount = 0;

private:
    void CollectCollisionBoxes(HvNode& node);
    void ReadCollisionKinds(int32_t missing2d);
    void PlaceRoot(const HvVector3& position, const HvQuaternion& rotation);
    void ClearModels();

    std::unique_ptr<HvNode> root_;
    std::unique_ptr<HvNode> alternateOwned_;
    // The world's sub-box faces of collisionBoxes (subBoxes points at them).
    std::vector<std::unique_ptr<HvSimShapeNode>> boxFaces_;
};
