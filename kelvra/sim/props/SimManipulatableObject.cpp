/*
 * Runs a placed prop that is operated once and then either asks for its own removal or changes to
 * a second model. A creation message or a save stream fills the fields, InitializeModels loads the
 * models, and PlaceRoot puts the root node in place, rebuilds the collision boxes and enters the
 * object in the world, in that order. The detached flag doubles as the mark that the prop has been
 * operated. The boxes are taken from currentModel's nodes in world space, so a change of model or
 * placement has to rebuild them.
 */
#include "sim/props/SimManipulatableObject.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <string>

#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "scene/HvSimShape.h"
#include "scene/nodes/HvNode.h"
#include "sim/HvGameObjectMessageHandler.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/PropertyText.h"
#include "sim/props/SimGunKit.h"
#include "sim/state/StateRecordIO.h"
#include "world/HvModelFileLoaders.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

const HvString kTag("<manipobj>");
const HvString kCollision2dKey("collision2d=");
const HvString kCollision3dKey("collision3d=");

HvNode* LoadModelFile(const HvString& fileName)
{
    POBLoader loader;
    return loader.Load(fileName, 0, 0);
}

// One source serves all objects of this class. As a local static it is set up on first use, so it
// is ready even when another file's start-up code asks for it.
SimManipulatableObject::ModelSource& Source()
{
    static SimManipulatableObject::ModelSource source = LoadModelFile;
    return source;
}

bool Finite(const HvVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The value of a key in the node's property text; false when the key is missing.
bool KeyValue(const HvNode& node, const HvString& key, HvString& value)
{
    HvString line;
    if (!FindPropertyLine(key, node.propertyText, line, 0)) return false;
    // The key's length, 12 for "collision2d=", marks where the value begins, so the equals sign
    // has to stay part of the key.
    value = PropertyValue(int32_t(key.Length()), line);
    return true;
}

// A node "holds geometry" when a geometry child hangs directly under it: the
// model files put a part's mesh under its own group node.
bool IsGeometryNode(const HvNode& node) { return node.FindFirstGeometry(false) != nullptr; }

// The world's face of a collision box. The object has no display shape
// (bounds is null), so the world reads sub-boxes in world space: the centre
// and rotation are the node's world ones, taken when the boxes are built.
class BoxFace : public HvSimShapeNode {
public:
    // Takes a snapshot, so the node's world placement must be up to date before the face is made.
    // When the node moves, BuildCollisionShapes has to make a new face.
    explicit BoxFace(const HvNode& node) : centre_(node.worldPosition), radius_(node.worldSphere.radius)
    {
        node.GetWorldOrientation(rotation_);
    }
    HvVector3 GetLocalCentre() const override { return centre_; }
    HvQuaternion GetLocalRotation() const override { return rotation_; }
    HvMatrix3 GetLocalRotationMatrix() const override
    {
        HvMatrix3 m;
        m.FromQuaternion(rotation_);
        return m;
    }
    float GetRadius() const override { return radius_; }
    void Invalidate() override {}

private:
    HvVector3 centre_;
    HvQuaternion rotation_;
    float radius_;
};

// Position, rotation and scale of one node onto another.
void TakePlacement(HvNode& to, const HvNode& from)
{
    to.localPosition = from.localPosition;
    to.localRotation = from.localRotation;
    to.localScale = from.localScale;
}

} // namespace

void SimManipulatableObject::SetModelSource(ModelSource source)
{
    if (source) Source() = std::move(source);
    else Source() = LoadModelFile;
}

HvObject* SimManipulatableObject::Create() { return new SimManipulatableObject(); }

const HvString& SimManipulatableObject::GetTag() { return kTag; }

SimManipulatableObject::SimManipulatableObject(const HvString& objectName) : OrlSimController(objectName)
{
    destructible = 0; // not damageable
}

SimManipulatableObject::~SimManipulatableObject()
{
    // Leaves the voxels while the shapes still exist, then drops the sub-boxes before the nodes
    // they were built from.
    UnlinkFromVoxels();
    subBoxes.SetSize(0);
    ClearModels();
}

void SimManipulatableObject::ClearModels()
{
    // The root owns what is attached to it; a model kept apart is owned here.
    alternateOwned_.reset();
    root_.reset();
    mainModel = alternateModel = currentModel = nullptr;
}

bool SimManipulatableObject::HasOperatingMotion() const
{
    // 619 is "no motion" and 620 its crouched variant: both lie past the table.
    return operatingMotion >= 0 && operatingMotion < kMotionTableSize;
}

int32_t SimManipulatableObject::OperatingMotionFor(int32_t stance) const
{
    if (!HasOperatingMotion()) return kNoMotion;
    // The crouched variant follows its standing motion in the table: motion 40 gives 41 for stance
    // 1. Without a motion, every stance gets kNoMotion.
    return stance == 1 ? operatingMotion + 1 : operatingMotion;
}

// ---------------------------------------------------------------- creation and models

void SimManipulatableObject::InitFromMessage(HvGameMessage* message)
{
    using namespace StateParam;
    // No field is written until the parameter list has matched, so a malformed message leaves the
    // object as it was.
    if (!message || !StateParamsMatch(message, "SimManipulatableObject",
                                      {17, kFloat3, kFloat3, kUShort, kFloat, 8, 17, kBool, 17, kFloat, kBool}, 0))
        return;
    name = HvString(message->GetParam(0)->AsStr());
    const float* p = message->GetParam(1)->AsFloat3();
    const float* d = message->GetParam(2)->AsFloat3();
    const HvVector3 position(p[0], p[1], p[2]);
    direction = HvVector3(d[0], d[1], d[2]);
    levelId = message->GetParam(3)->AsUShort();
    operatingTime = message->GetParam(4)->AsFloat();
    operatingMotion = message->GetParam(5)->AsInt();
    modelFile = HvString(message->GetParam(6)->AsStr());
    removeWhenOperated = message->GetParam(7)->AsBool() ? 1 : 0;
    alternateFile = HvString(message->GetParam(8)->AsStr());
    extraValue = message->GetParam(9)->AsFloat();
    extraFlag = message->GetParam(10)->AsBool() ? 1 : 0;

    HvSimScene* scene = HvSimScene::Get();
    level = scene ? scene->FindLevelById(levelId) : nullptr;
    // An unknown level gives a null room, and the models are still loaded. If the main model
    // fails, the object keeps the fields read above but is not placed.
    if (!InitializeModels(level ? level->room : nullptr)) {
        gun::Log("SimManipulatableObject: Could not initialize models\n");
        return;
    }
    // A direction of no length faces the reference forward direction.
    const HvVector3 forward(1.0f, 0.0f, 0.0f);
    const HvQuaternion rotation =
        direction.LengthSquared() > 0.0f ? HvQuaternionFromTwoVectors(forward, direction) : HvQuaternion();
    PlaceRoot(position, rotation);
    states[1].CopyFrom(states[0]);
    states[2].CopyFrom(states[0]);
}

void SimManipulatableObject::PlaceRoot(const HvVector3& position, const HvQuaternion& rotation)
{
    MarkBoundsDirty();
    rootPosition = position;
    rootRotation = rotation;
    if (root_) {
        root_->SetLocalPosition(position);
        root_->SetLocalRotationFromQuaternion(rotation);
        // The boxes built below copy world positions, so the nodes have to be brought up to date
        // first.
        root_->UpdateWorld();
    }
    worldCentre = position;
    worldRotation = rotation;
    positionDirty = transformDirty = 0;
    BuildCollisionShapes(); // the boxes follow the placed nodes
    PlaceInWorld();
}

bool SimManipulatableObject::InitializeModels(HvSimRoom* objectRoom)
{
    // The order matters: sub-boxes point at the faces, and the collision boxes at nodes that
    // ClearModels frees.
    subBoxes.SetSize(0);
    boxFaces_.clear();
    collisionBoxes.clear();
    ClearModels();
    root_ = std::make_unique<HvNode>();
    root_->name = name;
    HvNode* main = Source() ? Source()(modelFile) : nullptr;
    if (!main) {
        gun::Log(std::string("SimManipulatableObject::InitializeModels: Couldn't load model ") + modelFile.CStr() +
                 "\n");
        return false;
    }
    root_->AddChild(main);
    mainModel = currentModel = main;
    SetRoom(objectRoom);
    viewRoom = cameraRoom = objectRoom;
    if (alternateFile.Length() > 0) {
        // A second model that fails to load is logged but not fatal: the object still stands, and
        // Operate then has nothing to change to.
        if (HvNode* alternate = Source()(alternateFile)) {
            TakePlacement(*alternate, *mainModel);
            alternate->UpdateWorld();
            // Kept outside the root's tree until it is needed, so until then it has an owner of
            // its own.
            alternateOwned_.reset(alternate);
            alternateModel = alternate;
        } else {
            gun::Log(std::string("SimManipulatableObject::InitializeModels: Couldn't load model ") +
                     alternateFile.CStr() + "\n");
        }
    }
    // Without a collision2d key the main model counts as boxes; SwitchToAlternateModel passes
    // kShapeNone for the second model instead.
    ReadCollisionKinds(kShapeBox);
    BuildCollisionShapes();
    return true;
}

void SimManipulatableObject::ReadCollisionKinds(int32_t missing2d)
{
    HvString value;
    collisionKind = currentModel && KeyValue(*currentModel, kCollision2dKey, value)
                        ? int32_t(ParseCollisionShape(value))
                        : missing2d;
    // A missing collision3d key means boxes for either model, so a second model without keys still
    // has its boxes collected, through movementMode.
    movementMode = currentModel && KeyValue(*currentModel, kCollision3dKey, value) ? int32_t(ParseCollisionShape(value))
                                                                                  : int32_t(kShapeBox);
}

// Works the shapes out anew from currentModel, so it must run after each change of model,
// placement or collision kinds. Without a model the lists stay empty and modelBoxValid stays 0.
void SimManipulatableObject::BuildCollisionShapes()
{
    subBoxes.SetSize(0);
    boxFaces_.clear();
    collisionBoxes.clear();
    polygonNodeCount = 0;
    polygonModels.SetSize(0);
    modelBoxValid = 0;
    if (!currentModel) return;
    if (root_) root_->UpdateWorld();
    currentModel->GetBoundingBox(modelBox, false, true);
    localBox = modelBox;
    modelBoxValid = 1;
    const HvVector3 extent = modelBox.max - modelBox.min;
    const float height = extent.z;
    // Half the wider side: an extent of 2 by 1 by 3 gives height 3 and radius 1.
    const float radius = 0.5f * std::fmax(extent.x, extent.y);
    // Both kinds may ask for boxes; this keeps the same parts from being added to the list twice.
    bool collected = false;
    switch (collisionKind) {
    case kShapeBox:
    case kShapePolygon:
        CollectCollisionBoxes(*currentModel);
        collected = true;
        break;
    case kShapeCylinder:
        collisionHeight = height;
        collisionRadius = radius;
        break;
    default: break;
    }
    switch (movementMode) {
    case kShapeBox:
        if (!collected) CollectCollisionBoxes(*currentModel);
        break;
    case kShapeCylinder:
        hitHeight = height;
        hitRadius = radius;
        break;
    case kShapePolygon: InitCollisionGeometry(currentModel, true); break;
    default: break;
    }
    for (const CollisionBox& b : collisionBoxes) {
        boxFaces_.push_back(std::make_unique<BoxFace>(*b.node));
        HvSimSubBox sub;
        // The face lives on the heap, so this pointer stays good while the vector grows. It ends
        // when boxFaces_ is cleared, which is why subBoxes is emptied first.
        sub.node = boxFaces_.back().get();
        sub.box = b.box;
        subBoxes.Append(sub);
    }
}

// Adds to collisionBoxes without clearing it. The node passed in is not tested itself, only what
// hangs beneath it.
void SimManipulatableObject::CollectCollisionBoxes(HvNode& node)
{
    // Each child part: a keyed "box" that holds geometry is a box; a part
    // without geometry of its own is searched further.
    for (int32_t i = 0; i < node.children.Count(); ++i) {
        HvNode* child = HvNode::AsGroup(node.children[i]);
        if (!child) continue; // the meshes themselves
        if (IsGeometryNode(*child)) {
            HvString value;
            const bool keyed =
                KeyValue(*child, kCollision2dKey, value) || KeyValue(*child, kCollision3dKey, value);
            // collision2d is looked up first and decides alone when present: a part with
            // collision2d=cylinder and collision3d=box adds no box. A part that holds geometry is
            // not searched further, whatever its keys say.
            if (keyed && ParseCollisionShape(value) == kShapeBox) {
                CollisionBox b;
                b.node = child;
                child->GetBoundingBox(b.box, false, false);
                collisionBoxes.push_back(b);
            }
        } else {
            CollectCollisionBoxes(*child);
        }
    }
}

// ---------------------------------------------------------------- operation

void SimManipulatableObject::Reset()
{
    if (currentModel) currentModel->SetGeometryStateValue(0);
    if (alternateModel) alternateModel->SetGeometryStateValue(0);
    // With the flag cleared, Operate acts on the next message again.
    detached = 0;
}

// No conversion is needed, since the boxes are already built in world space.
HvVector3 SimManipulatableObject::PartPointToWorld(uint32_t, const HvVector3& v) const { return v; }

void SimManipulatableObject::Operate()
{
    if (detached) return; // operated once already
    // Set before either branch, so a second operate message does nothing. Removal takes
    // precedence: with removeWhenOperated set, a second model is not switched to.
    detached = 1;
    if (removeWhenOperated) {
        HvGameMessage* m = HvGameMessage::Create(kMsgRemove);
        m->AddParam(HvLong::Create(objectId));
        gun::Send(m, 0);
    } else if (alternateModel) {
        SwitchToAlternateModel();
    }
}

void SimManipulatableObject::SwitchToAlternateModel()
{
    if (!alternateModel || !root_ || alternateModel == currentModel) return;
    TakePlacement(*alternateModel, *currentModel);
    // release hands the node over to the root, so it has one owner at a time. The first model
    // stays attached, and mainModel remains valid.
    root_->AddChild(alternateOwned_.release());
    currentModel = alternateModel;
    root_->UpdateWorld();
    InvalidateWorldBounds();
    // Reads the keys of currentModel, so it has to follow the change of model and precede
    // BuildCollisionShapes, which acts on the kinds found.
    ReadCollisionKinds(kShapeNone);
    const uint8_t operated = detached;
    BuildCollisionShapes();
    PlaceInWorld();
    detached = operated; // the placement clears the flag it shares with "operated"
}

// ---------------------------------------------------------------- messages

void SimManipulatableObject::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case kMsgOperate: Operate(); return;
    // Taken and dropped here, so the base class does not get it.
    case kMsgState: return;
    default: OrlSimController::HandleGameMessage(message);
    }
}

int32_t SimManipulatableObject::RegisterHandlers()
{
    OrlSimController::RegisterHandlers();
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        for (uint16_t id : {kMsgOperate, kMsgState})
            objects->RegisterGameObjectMessageHandler(
                id, objectId,
                new HvGameObjectMessageHandler<SimManipulatableObject>(this,
                                                                       &SimManipulatableObject::HandleGameMessage),
                true);
    return 0;
}

void SimManipulatableObject::UnregisterHandlers()
{
    // The ids must match those in RegisterHandlers. The order is reversed: this class's handlers
    // go before the base class's.
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        for (uint16_t id : {kMsgOperate, kMsgState}) objects->UnregisterGameObjectMessageHandler(id, objectId);
    OrlSimController::UnregisterHandlers();
}

// ---------------------------------------------------------------- stream

void SimManipulatableObject::Write(std::ostream& out) const
{
    // This order is the stream format, and Read has to take the fields in the same order and
    // width. The level is not written; Read finds it again from the position.
    OrlSimController::Write(out);
    WriteLE(out, operatingTime);
    WriteLE(out, operatingMotion);
    HvString::Write(out, modelFile);
    HvString::Write(out, alternateFile);
    WriteLE(out, removeWhenOperated);
    WriteLE(out, detached);
    WriteVector(out, direction);
    WriteVector(out, rootPosition);
    WriteQuaternion(out, rootRotation);
}

void SimManipulatableObject::Read(std::istream& in)
{
    auto fail = [&](const std::string& why) {
        gun::Log("SimManipulatableObject: " + std::string(name.CStr()) + ": " + why + "\n");
        in.setstate(std::ios::failbit);
    };
    OrlSimController::Read(in);
    if (!in) return fail("short save stream");
    // Everything goes into locals first, so a short stream or a value that is not finite leaves
    // this class's own fields unchanged. The base class has read its part by then.
    float time = 0.0f;
    int32_t motion = kNoMotion;
    HvString model, alternate;
    uint8_t remove = 0, operated = 0;
    HvVector3 facing, position;
    HvQuaternion rotation;
    if (!ReadLE(in, time) || !ReadLE(in, motion) || !HvString::Read(in, model) || !HvString::Read(in, alternate) ||
        !ReadLE(in, remove) || !ReadLE(in, operated) || !ReadVector(in, facing) || !ReadVector(in, position) ||
        !ReadQuaternion(in, rotation))
        return fail("short save stream");
    if (!std::isfinite(time) || !Finite(facing) || !Finite(position) || !std::isfinite(rotation.x) ||
        !std::isfinite(rotation.y) || !std::isfinite(rotation.z) || !std::isfinite(rotation.w))
        return fail("value out of range");
    operatingTime = time;
    operatingMotion = motion;
    modelFile = model;
    alternateFile = alternate;
    removeWhenOperated = remove ? 1 : 0;
    direction = facing;

    SetRoom(nullptr);
    level = nullptr;
    HvSimScene* scene = HvSimScene::Get();
    level = scene ? scene->FindLevelAtPoint(position) : nullptr;
    if (!InitializeModels(level ? level->room : nullptr)) return; // kept without a model, as at creation
    PlaceRoot(position, rotation);
    if (!operated) return;
    // Set only after PlaceRoot, whose placement clears the flag. The outcome is then repeated on
    // the loaded models without going through Operate, which would return at once on this flag.
    detached = 1;
    if (removeWhenOperated) {
        SetRoom(nullptr); // taken away: out of the world, nothing sent
        viewRoom = cameraRoom = nullptr;
        UnlinkFromVoxels();
    } else if (alternateModel) {
        SwitchToAlternateModel();
    }
}
