/*
 * Carries a map prop from its creation message through animation, sound, hits, destruction, reset
 * and saving. InitFromMessage places the model, reads its property text and links the prop into
 * the world; Run then plays queued sounds and advances the animation from the game clock. Hits
 * lower hitPoints and post a result, and ApplyHitResult turns a result marked destroyed into
 * Destroy, which hides, animates or replaces the model. model_ is the model in use, initialModel
 * or specialModel_; the box, collision shapes and voxel links derive from it, so they must be
 * rebuilt after a change of model.
 */
#include "sim/props/SimDynamic.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "data/ExplosionData.h"
#include "data/GunFile.h"
#include "data/OrlDataMgr.h"
#include "display/OrlDisplayMgr.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvRandom.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "scene/HvSimShape.h"
#include "scene/nodes/HvNode.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvTransformNode.h"
#include "sim/HvGameObjectMessageHandler.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/PropertyText.h"
#include "sim/human/IHumanSounds.h"
#include "sim/props/ISimPropServices.h"
#include "sim/props/PropTables.h"
#include "sim/props/SimGunKit.h"
#include "world/HvModelFileLoaders.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimLevel.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

// The game constants' debris values as they are constructed, and the vector
// the script's destroy command hands on (the constants give it as zero).
constexpr uint32_t kDebrisCount = 5;
// ThrowDebris uses this speed when the destroying hit was a bullet, and the larger one below for
// everything else, the script's destroy command included.
constexpr float kBulletDebrisSpeed = 4.0f;
constexpr float kDebrisSpeed = 12.0f;
const HvVector3 kScriptDestroyVector(0.0f, 0.0f, 0.0f);
// A prop registers with a portal it stands within this distance of.
constexpr float kPortalReachSquared = 0.0625f;

HvNode* LoadModelFile(const HvString& fileName)
{
    POBLoader loader;
    return loader.Load(fileName, 0, 0);
}

SimDynamic::ModelSource& Source()
{
    // A function-local static is built on first use, so it does not depend on the order in which
    // other source files initialise their globals.
    static SimDynamic::ModelSource source = LoadModelFile;
    return source;
}

bool Finite(float v) { return std::isfinite(v); }

// The room id handed to the effects manager; 0xFFFF for none.
int32_t RoomIdOf(const HvSimRoom* room) { return room ? int32_t(room->id) : 0xFFFF; }

// The conjugate is the inverse only for a quaternion of unit length, so callers must pass pure
// rotations.
HvQuaternion Inverse(const HvQuaternion& q) { return HvQuaternion(-q.x, -q.y, -q.z, q.w); }

HvVector3 Turn(const HvQuaternion& q, const HvVector3& v)
{
    HvVector3 out;
    q.RotateVector(out, v);
    return out;
}

// n picks the occurrence of a repeated key, counted from 0, which is how callers walk all
// "debris=" lines until the answer is false. value is left as it was when the key is missing, so a
// reused string still holds the earlier text.
bool KeyValue(const HvString& text, const char* key, HvString& value, int32_t n = 0)
{
    HvString line;
    const HvString k(key);
    if (!FindPropertyLine(k, text, line, n)) return false;
    value = PropertyValue(int32_t(k.Length()), line);
    return true;
}

// A node "holds geometry" when a geometry child hangs directly under it: the
// model files put a part's mesh under its own group node.
bool IsGeometryNode(const HvNode& node) { return node.FindFirstGeometry(false) != nullptr; }

// The world's face of a box part. A prop has no display shape, so the world
// reads sub-boxes in world space; the face reads its node's world transform
// at each query, so a part that the animation moves (a door's leaf) is
// tested where it is shown.
class PartBoxFace : public HvSimShapeNode {
public:
    // The face keeps a reference, not a copy, so the node must outlive it. BuildCollisionShapes
    // drops the faces before it gathers those of another model.
    explicit PartBoxFace(const HvNode& node) : node_(node) {}
    HvVector3 GetLocalCentre() const override { return node_.worldPosition; }
    HvQuaternion GetLocalRotation() const override
    {
        HvQuaternion q;
        node_.GetWorldOrientation(q);
        return q;
    }
    HvMatrix3 GetLocalRotationMatrix() const override
    {
        HvMatrix3 m;
        m.FromQuaternion(GetLocalRotation());
        return m;
    }
    float GetRadius() const override { return node_.worldSphere.radius; }
    void Invalidate() override {}

private:
    const HvNode& node_;
};

bool EndsWith(const HvString& text, const char* tail)
{
    const size_t n = std::strlen(tail), len = size_t(text.Length());
    // The length test has to come first: for a text shorter than the tail, the subtraction would
    // point before its start.
    return len >= n && std::strcmp(text.CStr() + (len - n), tail) == 0;
}

// The room name of a map object: the number before the first underscore.
HvString ObjectRoomName(const HvString& name)
{
    const char* t = name.CStr();
    const char* underscore = t ? std::strchr(t, '_') : nullptr;
    // "12_crate" gives "12". A name without an underscore, or one that begins with it, gives an
    // empty string.
    if (!underscore || underscore == t) return HvString();
    return HvString(std::string(t, underscore).c_str());
}

// The squared distance from p to the portal's four-cornered opening (two
// triangles).
float DistanceSquaredToTriangle(const HvVector3& p, const HvVector3& a, const HvVector3& b, const HvVector3& c)
{
    // Closest point on a triangle (Ericson's regions).
    const HvVector3 ab = b - a, ac = c - a, ap = p - a;
    // d1 to d6 are the projections of p, seen from each corner, on the two edges that leave a.
    // Their signs tell which corner, edge or face region p lies in, and the tests run in that
    // order: corners, edges, inside.
    const float d1 = ab.Dot(ap), d2 = ac.Dot(ap);
    HvVector3 q;
    if (d1 <= 0 && d2 <= 0) q = a;
    else {
        const HvVector3 bp = p - b;
        const float d3 = ab.Dot(bp), d4 = ac.Dot(bp);
        const HvVector3 cp = p - c;
        const float d5 = ab.Dot(cp), d6 = ac.Dot(cp);
        const float vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
        if (d3 >= 0 && d4 <= d3) q = b;
        else if (d6 >= 0 && d5 <= d6) q = c;
        else if (vc <= 0 && d1 >= 0 && d3 <= 0) q = a + ab * (d1 / (d1 - d3));
        else if (vb <= 0 && d2 >= 0 && d6 <= 0) q = a + ac * (d2 / (d2 - d6));
        else if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
            q = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        else {
            // Inside the triangle the weights are barycentric. For a (0,0,0), b (1,0,0), c (0,1,0)
            // and p (0.25,0.25,2): va is 0.5, vb and vc are 0.25, den is 1, q is (0.25,0.25,0) and
            // the squared distance is 4.
            const float den = 1.0f / (va + vb + vc);
            q = a + ab * (vb * den) + ac * (vc * den);
        }
    }
    return (p - q).LengthSquared();
}

float DistanceSquaredToPortal(const HvVector3& p, const HvSimPortal& portal)
{
    const HvVector3* c = portal.corners;
    // The opening is split along the diagonal from corner 0 to corner 2, so the corners have to be
    // stored in order around its edge.
    return std::fmin(DistanceSquaredToTriangle(p, c[0], c[1], c[2]), DistanceSquaredToTriangle(p, c[0], c[2], c[3]));
}

} // namespace

void SimDynamic::SetModelSource(ModelSource source)
{
    // An empty source puts the file loader back, which lets a caller undo its own replacement.
    if (source) Source() = std::move(source);
    else Source() = LoadModelFile;
}

HvObject* SimDynamic::Create() { return new SimDynamic(); }

SimDynamic::SimDynamic(const HvString& objectName) : OrlSimController(objectName)
{
    destructible = 1; // damageable until a script says otherwise
    updateInterval = kRefreshInterval;
    collisionKind = kShapeNone;
    movementMode = kShapeNone;
}

SimDynamic::~SimDynamic()
{
    current_.reset();
    previous_.reset();
    if (loopingSource)
        if (ISimPropServices* services = ISimPropServices::Installed()) services->ReleaseKeptSource(loopingSource);
    loopingSource = nullptr;
    UnlinkFromVoxels();
    // A placed prop that hangs from a parent skips this and does not release its models here. The
    // comparisons below keep a model that fills two roles from being released twice.
    if (!parent || !placed)
        if (ISimPropServices* services = ISimPropServices::Installed())
        {
            // The prop's models, each once (the current one is one of the other two).
            services->ReleaseModel(initialModel);
            if (specialModel_ && specialModel_ != initialModel) services->ReleaseModel(specialModel_);
            if (model_ && model_ != initialModel && model_ != specialModel_) services->ReleaseModel(model_);
        }
    // The special-effect model is owned here, shown or not; the initial model
    // is the map's.
    specialOwned_.reset();
    pendingSounds.clear();
}

float SimDynamic::Now() { return gun::Now(); }

HvNode* SimDynamic::LoadPropModel(const HvString& fileName) { return Source() ? Source()(fileName) : nullptr; }

bool SimDynamic::HasKey(const char* word) const
{
    HvString line;
    // The key is looked up in the model in use, so after SwapToSpecialEffectModel the answer comes
    // from the special-effect model's text.
    return model_ && FindPropertyLine(HvString(word), model_->propertyText, line, 0);
}

void SimDynamic::Post(HvGameMessage* message, uint8_t relation, bool serverOnly) const
{
    if (message) gun::Send(message, relation, serverOnly);
}

void SimDynamic::PostIdMessage(uint16_t id) const
{
    HvGameMessage* m = HvGameMessage::Create(id);
    if (!m) return;
    m->AddParam(HvLong::Create(objectId));
    Post(m, 0, false);
}

// ---------------------------------------------------------------- creation

void SimDynamic::InitFromMessage(HvGameMessage* message)
{
    // A refused message returns before the state records are made. A prop refused at its first
    // message therefore has no current_, which is why the other methods test it before use.
    if (!message || message->GetId() != kMsgCreate || message->GetParamCount() < 4 || !message->GetParam(1) ||
        !message->GetParam(1)->AsVoidPtr()) {
        gun::Log("SimDynamic: creation message refused: it names no model\n");
        return;
    }
    if (!current_) {
        // CreateState is virtual and gives a derived class its own record type. It cannot be
        // called from the constructor, where the call would not reach the derived override.
        current_.reset(CreateState());
        previous_.reset(CreateState());
    }
    placementNode = static_cast<HvNode*>(message->GetParam(0)->AsVoidPtr());
    HvNode* given = static_cast<HvNode*>(message->GetParam(1)->AsVoidPtr());
    auto* parentObject = static_cast<OrlSimController*>(message->GetParam(2) ? message->GetParam(2)->AsVoidPtr()
                                                                             : nullptr);
    placed = message->GetParam(3) && message->GetParam(3)->AsBool();
    name = given->name;
    model_ = initialModel = given;
    if (!placementNode) placementNode = given;
    // A prop named as its own parent is ignored; otherwise Destroy would find the prop among its
    // own children.
    if (parentObject && parentObject != this) {
        parent = parentObject;
        parentObject->children.Append(this);
    }
    PlaceFromModel();
    HvSimScene* scene = HvSimScene::Get();
    // The room number in the object's name takes precedence. The search by position is only the
    // fallback for names without a number or with one the scene does not know.
    HvSimRoom* found = scene ? scene->FindRoomByName(ObjectRoomName(placementNode->name)) : nullptr;
    if (!found && scene) found = scene->FindRoomAtPoint(GetReferencePoint());
    SetRoom(found);
    viewRoom = cameraRoom = initialRoom = found;
    detached = found ? 0 : 1;
    // The keys are read in this order because SetAnimating needs the results of both calls: the
    // animation length and the kept sound source.
    ReadModelKeys();
    ReadSoundKeys();
    if (startsAnimating) SetAnimating(true, true);
    if (!placed) FindLevel();
    else if (room) {
        HvSimLevel* l = room->FindFloorLevel(GetReferencePoint());
        level = l ? l : room->GetLevel(0);
    }
    // A prop that starts disabled is left out of the voxels until AttachToWorld links it.
    if (room && !startsDisabled) RelinkToVoxels();
    // Making both records equal keeps the start-up state from looking like a change when they are
    // next compared.
    previous_->CopyFrom(*current_);
}

void SimDynamic::StandOnPathNet()
{
    // Scenery that nothing destroys stands in the way for the whole mission:
    // its box's footprint joins its level's path obstacles. A prop that can
    // break (or a door, or a pane) is left off: its way opens.
    HvSimScene* scene = HvSimScene::Get();
    if (!scene || !room || GetTypeId() != kClassId || collisionKind != kShapeBox ||
        destroyCategory != PropTables::kIndestructible || !model_ || startsDisabled)
        return;
    HvSimLevel* on = room->FindFloorLevel(GetReferencePoint());
    if (!on) return;
    const HvVector3& c = WorldCentre();
    // The two arrays run round the box in order. A box from -1 to 1 in x and -2 to 2 in y gives
    // (-1,-2), (1,-2), (1,2), (-1,2). Each corner is turned and moved with the prop, then its
    // height is dropped.
    const float xs[4] = {localBox.min.x, localBox.max.x, localBox.max.x, localBox.min.x};
    const float ys[4] = {localBox.min.y, localBox.min.y, localBox.max.y, localBox.max.y};
    HvVector2 corners[4];
    for (int32_t k = 0; k < 4; ++k) {
        const HvVector3 w = Turn(worldRotation, HvVector3(xs[k], ys[k], localBox.min.z)) + c;
        corners[k] = HvVector2(w.x, w.y);
    }
    scene->AddPathObstacle(on, corners);
}

void SimDynamic::PlaceFromModel()
{
    if (!model_) return;
    // The world values below are read straight from the node, so they are current only after this
    // update.
    model_->UpdateWorld();
    worldCentre = model_->worldPosition;
    model_->GetWorldOrientation(worldRotation);
    worldRadius = model_->worldSphere.radius;
    positionDirty = transformDirty = 0;
}

void SimDynamic::ReadCollisionKinds(HvNode& node, bool askFixed)
{
    HvString value;
    collisionKind = KeyValue(node.propertyText, "collision2d=", value) ? int32_t(ParseCollisionShape(value))
                                                                       : int32_t(kShapeNone);
    const int32_t fixed = askFixed ? GetFixedCollisionKind() : int32_t(kShapeNone);
    // A kind fixed by the class overrides the model's "collision3d=" key. The special-effect model
    // is read with askFixed false, so there its own key decides.
    if (fixed != kShapeNone) movementMode = fixed;
    else
        movementMode = KeyValue(node.propertyText, "collision3d=", value) ? int32_t(ParseCollisionShape(value))
                                                                          : int32_t(kShapeNone);
}

void SimDynamic::ReadModelKeys()
{
    if (!model_) return;
    const HvString& text = model_->propertyText;
    model_->SetUserFlag(1);
    if (HasKey("startsdisabled")) {
        startsDisabled = true;
        DetachFromWorld();
    }
    ReadCollisionKinds(*model_, true);
    // The shapes are chosen by collisionKind and movementMode, so they can be built only after the
    // line above has read both.
    BuildCollisionShapes();
    InvalidateWorldBounds();
    HvString value;
    destroyCategory = 0;
    if (KeyValue(text, "destroycatagory=", value)) {
        const int32_t c = PropTables::FindDestroyCategory(value);
        // An unknown category name keeps category 0 instead of storing the negative index, and the
        // hit points below follow from whichever was kept.
        if (c >= 0) destroyCategory = c;
    }
    SetHitPointsForCategory();
    if (KeyValue(text, "penetrationType=", value))
        if (const PropTables::PenetrationMaterial* m = PropTables::FindPenetrationMaterial(value)) {
            penetrationResistance = m->resistance;
            penetrationLoss = m->loss;
        }
    queryFlags |= 0x08u;
    if (destroyCategory != PropTables::kIndestructible) queryFlags |= 0x80u;
    if (HasKey("lostransparent")) queryFlags |= 0x800u;
    for (int32_t n = 0; KeyValue(text, "debris=", value, n); ++n) debrisModels.push_back(value);
    ISimPropServices* services = ISimPropServices::Installed();
    if (KeyValue(text, "generalfx=", value)) generalEffect = services ? services->FindEffectType(value) : -1;
    if (KeyValue(text, "specialfx=", value)) {
        // The key has two meanings: a value ending in "pob" names a replacement model, any other
        // value an animation file. If the model does not load, neither is set, and Destroy then
        // treats the prop as one without a special effect.
        if (EndsWith(value, "pob")) {
            if (HvNode* special = Source() ? Source()(value) : nullptr) {
                specialOwned_.reset(special);
                specialModel_ = special;
                special->SetUserFlag(1);
                // The special model is loaded as a tree of its own, so the prop's world transform
                // goes into its local fields and UpdateWorld carries it down to its parts.
                special->localPosition = model_->worldPosition;
                special->localRotation = model_->worldRotation;
                special->localScale = model_->worldScale;
                special->UpdateWorld();
                if (services) services->RegisterModel(special, RoomIdOf(room));
            }
        } else {
            specialAnimationFlag = true;
            specialAnimation = value;
        }
    }
    animationLength = services ? services->GetAnimationLength(model_) : 0.0f;
    // A bad length becomes 0, so the time arithmetic of SetAnimationTime stays finite.
    if (!Finite(animationLength) || animationLength < 0.0f) animationLength = 0.0f;
    startsAnimating = HasKey("startsanimating");
    endsDisabled = HasKey("endsdisabled");
}

void SimDynamic::ReadSoundKeys()
{
    if (!model_) return;
    const HvString& text = model_->propertyText;
    auto offsetOf = [this](PropSound& s) {
        HvVector3 p;
        HvQuaternion q;
        if (model_->FindPartTransform(HvString(""), p, q)) s.offset = p;
    };
    HvString value;
    if (KeyValue(text, "operatingSound=", value) && ParsePropSound(value, operatingSound)) {
        hasOperatingSound = true;
        offsetOf(operatingSound);
    }
    if (KeyValue(text, "hitSound=", value) && ParsePropSound(value, hitSound)) {
        hasHitSound = true;
        offsetOf(hitSound);
    }
    const struct {
        const char* key;
        std::vector<PropSound>* list;
    } lists[] = {{"startSound=", &startSounds}, {"stopSound=", &stopSounds}, {"destroySound=", &destroySounds}};
    // Each key may occur many times, and every line that parses adds one sound. pendingSounds
    // holds the addresses of these vector elements, so the lists must not grow while the queue
    // refers to them.
    for (const auto& l : lists)
        for (int32_t n = 0; KeyValue(text, l.key, value, n); ++n) {
            PropSound s;
            if (!ParsePropSound(value, s)) continue; // refused, with its log line
            offsetOf(s);
            l.list->push_back(s);
        }
    // The source is created once and kept for the life of the prop; the destructor gives it back.
    // Looping sounds are played through it, so they can be stopped and moved later.
    if (hasOperatingSound) {
        if (ISimPropServices* services = ISimPropServices::Installed()) loopingSource = services->CreateKeptSource();
        pendingSounds.push_back(&operatingSound);
    }
}

namespace {

// The model's whole box as its nodes now stand; a model without geometry is
// a point at its origin.
HvBoundingBox ModelBox(HvNode& model)
{
    HvBoundingBox box;
    model.GetBoundingBox(box, false, true);
    // Written as a negated test so that a box with NaN in it becomes the point as well, not only
    // one whose minimum exceeds its maximum.
    if (!(box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z))
        box = HvBoundingBox(HvVector3(), HvVector3());
    return box;
}

} // namespace

void SimDynamic::FollowPose()
{
    if (!model_) return;
    const HvBoundingBox box = ModelBox(*model_);
    // An animation that leaves the box unchanged stops here, which spares the relinking on every
    // frame.
    if (box.min == localBox.min && box.max == localBox.max) return;
    localBox = box;
    // A prop that has been detached must not be put back in the voxels by its own animation.
    if (room && !detached) RelinkToVoxels();
}

void SimDynamic::BuildCollisionShapes()
{
    // The sub-boxes point into boxFaces_, so they are emptied before the faces are destroyed.
    polygonModels.SetSize(0);
    subBoxes.SetSize(0);
    boxFaces_.clear();
    if (!model_) return;
    const HvBoundingBox box = ModelBox(*model_);
    localBox = box;
    const HvVector3 extent = box.max - box.min;
    const float height = extent.z;
    // The cylinder takes half the larger horizontal side: an extent of (1.0, 0.6, 2.0) gives
    // radius 0.5 and height 2.0.
    const float radius = 0.5f * std::fmax(extent.x, extent.y);
    bool gathered = false;
    if (collisionKind == kShapeBox || collisionKind == kShapePolygon) {
        GatherBoxParts(*model_);
        gathered = true;
    } else if (collisionKind == kShapeCylinder) {
        collisionHeight = height;
        collisionRadius = radius;
    }
    switch (movementMode) {
    case kShapeBox:
        // GatherBoxParts appends, so a second walk for a prop that is a box in both senses would
        // list each part twice.
        if (!gathered) GatherBoxParts(*model_);
        break;
    case kShapeCylinder:
        hitHeight = height;
        hitRadius = radius;
        break;
    case kShapePolygon: InitCollisionGeometry(model_, GetFixedCollisionKind() != kShapeNone); break;
    default: break;
    }
}

void SimDynamic::GatherBoxParts(HvNode& node)
{
    // The walk starts below the model: the model's own keys give the prop's
    // whole box (localBox), so only its keyed parts become sub-boxes. A part
    // that holds no geometry of its own is searched further.
    const bool anyKeyed = GetFixedCollisionKind() != kShapeNone;
    for (int32_t i = 0; i < node.children.Count(); ++i) {
        HvNode* child = HvNode::AsGroup(node.children[i]);
        if (!child) continue; // the meshes themselves
        // Going down only through groups without geometry means that a group with geometry ends
        // the search on its branch, keyed or not.
        if (!IsGeometryNode(*child)) {
            GatherBoxParts(*child);
            continue;
        }
        HvString value;
        const bool keyed = KeyValue(child->propertyText, "collision2d=", value) ||
                           KeyValue(child->propertyText, "collision3d=", value);
        // Without a fixed collision kind only parts whose key says box are taken; with one, any
        // keyed part counts.
        if (!keyed || (!anyKeyed && ParseCollisionShape(value) != kShapeBox)) continue;
        HvSimSubBox sub;
        child->GetBoundingBox(sub.box, false, false);
        // The faces are held by pointer, so the address stored in sub.node stays valid when
        // boxFaces_ grows.
        boxFaces_.push_back(std::make_unique<PartBoxFace>(*child));
        sub.node = boxFaces_.back().get();
        subBoxes.Append(sub);
    }
}

void SimDynamic::FindLevel()
{
    const HvVector3 p = GetReferencePoint();
    // The level under the prop is preferred and the room's first level is the fallback. When
    // neither exists, level keeps its earlier value and only a log line is written.
    HvSimLevel* found = room ? room->FindFloorLevel(p) : nullptr;
    if (!found && room) found = room->GetLevel(0);
    if (found) {
        level = found;
        return;
    }
    std::ostringstream line;
    line << "SimDynamic: Couldn't find level for [" << name.CStr() << "] at location: (" << worldCentre.x << ", "
         << worldCentre.y << ", " << worldCentre.z << ")\n";
    gun::Log(line.str());
}

void SimDynamic::AttachToWorld()
{
    HvSimScene* scene = HvSimScene::Get();
    HvSimLevel* found = scene ? scene->FindLevelAtPoint(GetReferencePoint()) : nullptr;
    // No level under the prop: it stays out of the world rather than take a
    // room it does not stand in.
    if (!found || !found->room) return;
    SetRoom(found->room);
    viewRoom = cameraRoom = found->room;
    level = found;
    detached = 0;
    RelinkToVoxels();
    // The state record is asked first, so a prop whose animation is already running is not started
    // again from the beginning.
    if (current_ && !current_->IsAnimating() && startsAnimating) SetAnimating(true, true);
}

void SimDynamic::DetachFromWorld() { OrlSimController::DetachFromWorld(); }

void SimDynamic::SetHitPointsForCategory() { hitPoints = PropTables::HitPointsForCategory(destroyCategory); }

void SimDynamic::LinkToPortals()
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene) return;
    const HvVector3 p = GetReferencePoint();
    for (HvSimPortal* portal : scene->portals) {
        // The limit is the square of 0.25. A prop 0.2 away gives 0.04 and is linked; one exactly
        // 0.25 away is not.
        if (!portal || DistanceSquaredToPortal(p, *portal) >= kPortalReachSquared) continue;
        bool listed = false;
        // The link is kept on both sides, in the portal and in the prop. This check makes repeated
        // calls harmless to the two lists.
        for (HvSimPortal* q : portals) listed = listed || q == portal;
        if (listed) continue;
        portal->AddController(this);
        AddPortal(portal);
    }
}

// ---------------------------------------------------------------- points

HvVector3 SimDynamic::GetReferencePoint()
{
    const HvVector3& c = WorldCentre();
    // The point is the middle of the box, not the model's origin. A box from (0,0,0) to (2,1,2) on
    // an unturned prop at (10,0,0) gives (11, 0.5, 1).
    return Turn(worldRotation, (localBox.min + localBox.max) * 0.5f) + c;
}

HvVector3* SimDynamic::GetTargetPoint(HvVector3* out, int32_t)
{
    if (out) *out = GetReferencePoint();
    return out;
}

const HvVector3* SimDynamic::GetAimPoint()
{
    // The caller gets a pointer to storage shared by all props on this thread. The next call on
    // any of them overwrites it, so the value has to be copied if it is kept.
    static thread_local HvVector3 point;
    point = GetReferencePoint();
    return &point;
}

// A hit on a polygon part is given in the frame of the part's own render
// node (the one its polygons are tested in), whatever the node hangs from
// below the model; a part that no node carries has world values. Any other
// hit is in the prop's frame.
bool SimDynamic::HitsPolygonPart(uint32_t hitWord, const HvTransformNode*& node)
{
    node = nullptr;
    const int32_t part = int32_t(DecodeHitPart(hitWord));
    // True with a null node is a possible answer: the part exists but no node carries it. Callers
    // have to tell that apart from false, which means the prop's own frame.
    if (movementMode != kShapePolygon || part >= polygonModels.Count()) return false;
    if (const HvPolygonModel* model = polygonModels[part]) node = model->geometry;
    return true;
}

namespace {

// The group of the tree that holds the geometry among its children. A shared
// geometry keeps no parent of its own, so the tree is searched.
HvNode* HolderOf(HvNode* tree, const HvTransformNode* geometry)
{
    if (!tree) return nullptr;
    // The direct children are compared before any subtree is entered. A child that is not a group
    // comes back from AsGroup as null, and the test at the top ends that branch.
    for (HvTransformNode* child : tree->children)
        if (child == geometry) return tree;
    for (HvTransformNode* child : tree->children)
        if (HvNode* found = HolderOf(HvNode::AsGroup(child), geometry)) return found;
    return nullptr;
}

} // namespace

HvGameMessage* SimDynamic::ImpactMark(int32_t part, const HvVector3& point, const HvVector3& vector,
                                       uint16_t code) const
{
    const HvPolygonModel* model = part >= 0 && part < polygonModels.Count() ? polygonModels[part] : nullptr;
    const HvGeometryNode* geometry = model ? model->geometry : nullptr;
    HvNode* holder = geometry ? HolderOf(model_, geometry) : nullptr;
    if (!holder) return nullptr;
    // A shared instance takes the holder's transform as its own (its local
    // fields hold what the holder last gave it); an own instance sits in the
    // holder by its local transform.
    HvVector3 p = point, v = vector;
    if (!geometry->sharedInstance) {
        // The point is turned, scaled and then moved into the holder's frame. The vector is a
        // direction, so it is only turned.
        HvMatrix3::Transform(p, geometry->localRotation, point);
        HvMatrix3::Transform(v, geometry->localRotation, vector);
        p = geometry->localPosition + p * geometry->localScale;
    }
    HvGameMessage* m = HvGameMessage::Create(kMsgImpactMark);
    if (!m) return nullptr;
    m->AddParam(HvFloat3::Create(p));
    m->AddParam(HvFloat3::Create(v));
    m->AddParam(HvUShort::Create(code));
    // The pointer travels as void*, so the receiver must cast it back to the exact type
    // AsInterface returns; any other cast would be undefined.
    m->AddParam(HvVoidPtr::Create(static_cast<void*>(holder->AsInterface())));
    return m;
}

HvVector3 SimDynamic::HitFrameToWorld(uint32_t hitWord, const HvVector3& v)
{
    const HvTransformNode* node = nullptr;
    // This converts directions: the rotation is applied, scale and position are not.
    // PartPointToWorld is the version for points.
    if (!HitsPolygonPart(hitWord, node)) return Turn(WorldRotation(), v);
    if (!node) return v;
    HvVector3 out;
    HvMatrix3::Transform(out, node->worldRotation, v);
    return out;
}

HvVector3 SimDynamic::WorldToHitFrame(uint32_t hitWord, const HvVector3& v)
{
    const HvTransformNode* node = nullptr;
    if (!HitsPolygonPart(hitWord, node)) return Turn(Inverse(WorldRotation()), v);
    if (!node) return v;
    HvVector3 out;
    // For a pure rotation the transpose is the inverse, so this undoes HitFrameToWorld for the
    // same hit word.
    HvMatrix3::TransformTransposed(out, v, node->worldRotation);
    return out;
}

HvVector3 SimDynamic::PartPointToWorld(uint32_t hitWord, const HvVector3& point)
{
    const HvTransformNode* node = nullptr;
    if (!HitsPolygonPart(hitWord, node) || !node) return point;
    HvVector3 turned;
    HvMatrix3::Transform(turned, node->worldRotation, point);
    return turned * node->worldScale + node->worldPosition;
}

void SimDynamic::EncodeHitPart(uint8_t part, uint32_t* hitCode)
{
    // The part number is merged with OR, so the low byte of the code must be zero before the call
    // or two part numbers would mix.
    if (hitCode) *hitCode |= uint32_t(part);
}

void SimDynamic::EncodeHitMaterial(const HvModelPolygon* polygon, uint32_t* hitCode)
{
    // The material record's first byte is its material code.
    const uint8_t* material = polygon ? polygon->GetMaterial() : nullptr;
    // The material goes in the byte above the part: part 3 of material 0x12 gives 0x1203. A
    // polygon without a material leaves those bits alone.
    if (material && hitCode) *hitCode |= uint32_t(material[0]) << 8;
}

// ---------------------------------------------------------------- messages

void SimDynamic::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case kMsgState:
        if (!current_) return;
        // Copying first keeps the record from before the message, so that code comparing the two
        // can see what the message changed.
        previous_->CopyFrom(*current_);
        current_->Decode(message);
        return;
    case kMsgPlayAnimation:
        if (message->GetParamCount() >= 2 && message->GetParam(1))
            PlayAnimationFile(HvString(message->GetParam(1)->AsStr()));
        return;
    case kMsgScriptDestroy:
        if (!destroyed) Destroy(0, *GetWorldPosition(), kScriptDestroyVector, kScriptDestroyVector);
        return;
    default: OrlSimController::HandleGameMessage(message);
    }
}

int32_t SimDynamic::RegisterHandlers()
{
    OrlSimController::RegisterHandlers();
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        for (uint16_t id : {kMsgState, kMsgPlayAnimation, kMsgScriptDestroy})
            objects->RegisterGameObjectMessageHandler(
                id, objectId, new HvGameObjectMessageHandler<SimDynamic>(this, &SimDynamic::HandleGameMessage), true);
    return 0;
}

void SimDynamic::UnregisterHandlers()
{
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        for (uint16_t id : {kMsgState, kMsgPlayAnimation, kMsgScriptDestroy})
            objects->UnregisterGameObjectMessageHandler(id, objectId);
    OrlSimController::UnregisterHandlers();
}

// ---------------------------------------------------------------- animation and sounds

void SimDynamic::SetAnimating(bool on, bool playSounds)
{
    if (!current_) return;
    // Only the owner changes the shared flag; other peers get it through the state message. The
    // clocks, the model's time flag and the sounds below are handled on every peer.
    if (IsLocallyOwned()) {
        if (on) current_->flags |= SimDynamicState::kAnimating;
        else current_->flags &= uint8_t(~SimDynamicState::kAnimating);
        ResetUpdateTime(); // sent on the object manager's next pass
    }
    if (model_) model_->SetTimeFlagA(on ? 1 : 0);
    if (on) {
        // lastShownTime starts at the beginning of the motion, so a prop held on its very first
        // frame has a time to fall back to.
        startTime = lastShownTime = Now();
        pausedTime = blockedTime = 0.0f;
    }
    OnAnimatingChanged(on, playSounds);
}

void SimDynamic::OnAnimatingChanged(bool on, bool playSounds)
{
    // previous_ is not updated by SetAnimating, so it still tells whether the prop was running
    // before this call.
    const bool wasRunning = previous_ && previous_->IsAnimating();
    if (on && wasRunning) return; // the operating sound keeps running while the prop operates
    if (!on) {
        StopOperatingLoop();
        return;
    }
    StartOperatingLoop();
    if (!playSounds) return;
    for (const PropSound& s : reverse ? stopSounds : startSounds) {
        if (pendingStart) pendingSounds.push_back(&s);
        else PlaySound(s);
    }
}

void SimDynamic::StartOperatingLoop()
{
    if (!hasOperatingSound || !operatingSound.loop || !loopingSource) return;
    if (pendingStart) {
        // The queue is searched because start-up puts the operating sound in it unconditionally; a
        // second entry would start the loop twice.
        for (const PropSound* s : pendingSounds)
            if (s == &operatingSound) return; // queued at start-up already
        pendingSounds.push_back(&operatingSound);
        return;
    }
    PlaySound(operatingSound);
}

void SimDynamic::StopOperatingLoop()
{
    if (loopingSource)
        if (ISimPropServices* services = ISimPropServices::Installed()) services->StopKeptSource(loopingSource);
}

void SimDynamic::SetAnimationTime(float t)
{
    float shown = t - startTime;
    // Running backwards mirrors the time shown: with a length of 2.0 and startTime 10, t = 10.5
    // shows 0.5 forwards and 1.5 backwards.
    if (reverse) shown = animationLength - shown;
    if (ISimPropServices* services = ISimPropServices::Installed()) services->ShowAnimationAt(model_, shown);
    if (!(pausedTime + animationLength + startTime > t)) {
        SetAnimating(false, true);
        if (endsDisabled) {
            if (ISimPropServices* services = ISimPropServices::Installed())
                services->RegisterModel(model_, RoomIdOf(initialRoom));
            DetachFromWorld();
        }
    }
    InvalidateWorldBounds();
    // The pose has just changed, so the box is measured again and the voxel links follow if it
    // differs.
    FollowPose();
}

void SimDynamic::Run()
{
    if (pendingStart) PlayPendingSounds();
    if (current_ && current_->IsAnimating()) {
        SetAnimationTime(Now() - pausedTime);
        // The kept source does not follow the prop by itself, so its position is refreshed on
        // every frame of the animation.
        if (loopingSource)
            if (ISimPropServices* services = ISimPropServices::Installed())
                services->MoveKeptSource(loopingSource, *GetWorldPosition());
    }
    if (current_) previous_->CopyFrom(*current_);
}

void SimDynamic::PlayPendingSounds()
{
    // The queue is moved out and emptied first, so nothing that happens during playback can alter
    // the list being walked.
    const std::vector<const PropSound*> due = std::move(pendingSounds);
    pendingSounds.clear();
    pendingSounds.shrink_to_fit();
    for (const PropSound* s : due)
        if (s) PlaySound(*s);
    if (ISimPropServices* services = ISimPropServices::Installed()) services->RegisterModel(model_, RoomIdOf(room));
    // Until this is cleared, the sound code queues instead of playing, so it belongs after the
    // queued sounds have gone out.
    pendingStart = false;
}

bool SimDynamic::PlayAnimationFile(const HvString& fileName)
{
    ISimPropServices* services = ISimPropServices::Installed();
    // If the file does not load, the old animation, its name and its clocks all stay as they were.
    if (!services || !model_ || !services->LoadAnimationFile(model_, fileName)) return false;
    // The name is remembered because Write saves it and Read uses it to load the same animation
    // again.
    animationFile = fileName;
    animationLength = services->GetAnimationLength(model_);
    if (!Finite(animationLength) || animationLength < 0.0f) animationLength = 0.0f;
    SetAnimating(true, false);
    return true;
}

void SimDynamic::PlaySound(const PropSound& sound)
{
    if (!sound.IsAudible()) return;
    // The offset is given in the prop's frame and turns with it, so a sound at one end of a long
    // prop stays at that end.
    const HvVector3 at = Turn(WorldRotation(), sound.offset) + WorldCentre();
    const int32_t roomId = room ? int32_t(room->id) : 0;
    // Only a looping sound with a kept source goes this way. Without such a source it falls
    // through and is played like any other sound, with nothing here to stop it.
    if (sound.loop && loopingSource) {
        if (ISimPropServices* services = ISimPropServices::Installed()) {
            services->StopKeptSource(loopingSource);
            services->PlayKeptSource(loopingSource, sound.wave.CStr(), at, roomId, -1, sound.delay);
        }
        return;
    }
    if (IHumanSounds* sounds = IHumanSounds::Installed()) sounds->PlayAtAfter(sound.wave.CStr(), at, roomId, sound.delay);
}

// ---------------------------------------------------------------- reset

void SimDynamic::Reset()
{
    // Props that were not placed by the map are not restored here.
    if (!placed || !current_) return;
    pendingSounds.clear();
    current_->Reset();
    // Both records are cleared. With a previous record still marked as animating,
    // OnAnimatingChanged would take the restart below for a running prop and play no sounds.
    previous_->Reset();
    UnlinkFromVoxels();
    // The original model has to be back in place before PlaceFromModel and everything after it,
    // since they all work on model_.
    model_ = initialModel;
    PlaceFromModel();
    if (model_) model_->SetHidden(false);
    if (specialModel_) specialModel_->SetHidden(false);
    if (ISimPropServices* services = ISimPropServices::Installed()) {
        // A reset prop is whole again: its holes and scorches go.
        services->ClearEffectMarks(initialModel);
        if (specialModel_ && specialModel_ != initialModel) services->ClearEffectMarks(specialModel_);
        services->ReleaseModel(model_);
        services->RegisterModel(initialModel, RoomIdOf(initialRoom));
        if (specialModel_) {
            services->ReleaseModel(specialModel_);
            services->RegisterModel(specialModel_, RoomIdOf(initialRoom));
        }
        animationLength = services->GetAnimationLength(model_);
        services->ShowAnimationAt(model_, 0.0f);
    }
    if (!Finite(animationLength) || animationLength < 0.0f) animationLength = 0.0f;
    destroyed = false;
    // Destroy may have set both kinds to none or taken them from the special-effect model, so they
    // are read again before the shapes are built from them.
    if (model_) ReadCollisionKinds(*model_, true);
    // Set before SetAnimating below, so the start sounds are queued and go out with the next Run.
    pendingStart = true;
    startTime = pausedTime = blockedTime = lastShownTime = 0.0f;
    reverse = false;
    if (model_) {
        model_->SetTimeFlagA(1);
        // The clocks were zeroed above; a prop that starts animating gets them set to the present
        // time by SetAnimating further down.
        model_->SetTimeFlagA(0);
    }
    if (startsDisabled) DetachFromWorld();
    BuildCollisionShapes();
    SetHitPointsForCategory();
    if (hasOperatingSound) pendingSounds.push_back(&operatingSound);
    if (startsAnimating) SetAnimating(true, true);
    InvalidateWorldBounds();
    // A prop that starts disabled stays out of the world after every reset.
    if (startsDisabled) return;
    SetRoom(initialRoom);
    viewRoom = cameraRoom = initialRoom;
    // A prop that never had a room stays outside the voxels.
    if (initialRoom) {
        detached = 0;
        RelinkToVoxels();
    }
}

// ---------------------------------------------------------------- stream

void SimDynamic::Write(std::ostream& out) const
{
    OrlSimController::Write(out);
    WriteLE(out, uint8_t(pendingStart));
    SimDynamicState empty;
    (current_ ? *current_ : empty).Write(out);
    (previous_ ? *previous_ : empty).Write(out);
    WriteLE(out, hitPoints);
    WriteLE(out, uint8_t(destroyed));
    WriteLE(out, startTime);
    WriteLE(out, lastShownTime);
    WriteLE(out, pausedTime);
    WriteLE(out, blockedTime);
    WriteLE(out, uint8_t(reverse));
    HvString::Write(out, animationFile);
    OrlDisplayMgr::WriteModelState(out, model_);
    // The flag tells Read whether two names follow. A prop in a room without a level still writes
    // an empty level name, so the layout depends on the flag alone.
    WriteLE(out, uint8_t(room ? 1 : 0));
    if (room) {
        HvString::Write(out, room->GetName());
        HvString::Write(out, level ? level->name : HvString());
    }
    WriteLE(out, collisionKind);
    WriteLE(out, movementMode);
    // Read tests the same condition before it takes the effect state. The two must stay alike, or
    // everything after this point is read from the wrong place.
    if (!parent)
        if (ISimPropServices* services = ISimPropServices::Installed()) services->WriteEffectState(model_, out);
    WriteTail(out);
}

void SimDynamic::Read(std::istream& in)
{
    // Each failure logs its reason and marks the stream as failed; that mark is how the caller
    // learns of it, as Read returns nothing.
    auto fail = [&](const char* why) {
        gun::Log(std::string("SimDynamic: ") + name.CStr() + ": " + why + "\n");
        in.setstate(std::ios::failbit);
    };
    OrlSimController::Read(in);
    if (!in) return fail("short save stream");
    if (!current_) {
        current_.reset(CreateState());
        previous_.reset(CreateState());
    }
    // The records and the values below go into locals first and reach the prop's fields only after
    // the last check. The base class has taken its own part by then.
    std::unique_ptr<SimDynamicState> cur(CreateState()), prev(CreateState());
    uint8_t pending = 0, wasDestroyed = 0, reversed = 0, hasRoom = 0;
    float points = 0, start = 0, shown = 0, paused = 0, blocked = 0;
    HvString file, roomName, levelName;
    int32_t kind2 = kShapeNone, kind3 = kShapeNone;
    if (!ReadLE(in, pending)) return fail("short save stream");
    cur->Read(in);
    if (!in) return fail("short save stream");
    prev->Read(in);
    if (!in || !ReadLE(in, points) || !ReadLE(in, wasDestroyed) || !ReadLE(in, start) || !ReadLE(in, shown) ||
        !ReadLE(in, paused) || !ReadLE(in, blocked) || !ReadLE(in, reversed) || !HvString::Read(in, file))
        return fail("short save stream");
    // The model's animation state has no count: its size is what the tree
    // of the model shown after loading writes (a destroyed prop shows its
    // special-effect model). It is held until the whole stream has read.
    std::ostringstream probe;
    OrlDisplayMgr::WriteModelState(probe, wasDestroyed && specialModel_ ? specialModel_ : model_);
    std::string modelState(probe.str().size(), '\0');
    if (!modelState.empty() &&
        (!HvStreamFits(in, modelState.size()) || !HvReadBytes(in, modelState.data(), modelState.size())))
        return fail("short save stream");
    if (!ReadLE(in, hasRoom)) return fail("short save stream");
    if (hasRoom && (!HvString::Read(in, roomName) || !HvString::Read(in, levelName)))
        return fail("short save stream");
    if (!ReadLE(in, kind2) || !ReadLE(in, kind3)) return fail("short save stream");
    if (!parent)
        if (ISimPropServices* services = ISimPropServices::Installed())
            if (!services->ReadEffectState(model_, in)) return fail("short save stream");
    if (!ReadTail(in)) return fail("short save stream");
    // A NaN in the hit points would fail the later test for being above zero and count as
    // destroyed, and a NaN time would spoil every pose computed from it.
    if (!Finite(points) || !Finite(start) || !Finite(shown) || !Finite(paused) || !Finite(blocked))
        return fail("value out of range");

    pendingStart = pending != 0;
    current_->CopyFrom(*cur);
    previous_->CopyFrom(*prev);
    hitPoints = points;
    destroyed = wasDestroyed != 0;
    // A destroyed prop shows what its destruction left: the special-effect model if there is one,
    // the unhidden model if an animation plays its end, and otherwise nothing.
    if (destroyed) {
        UnlinkFromVoxels();
        if (specialModel_) SwapToSpecialEffectModel();
        else if (!specialAnimationFlag && model_) model_->SetHidden(true);
    }
    startTime = start;
    lastShownTime = shown;
    pausedTime = paused;
    blockedTime = blocked;
    reverse = reversed != 0;
    animationFile = file;
    if (animationFile.Length() > 0) {
        PlayAnimationFile(animationFile);
        animationFile = file;
        // PlayAnimationFile restarts the motion at the present time, so the saved clocks are put
        // back a second time.
        startTime = start;
        lastShownTime = shown;
        pausedTime = paused;
        blockedTime = blocked;
    }
    // This waits for the model swap and the animation file above, because the saved records belong
    // to the model shown after both.
    if (!modelState.empty()) {
        std::istringstream records(modelState);
        OrlDisplayMgr::ReadModelState(records, model_);
    }
    if (current_->IsAnimating() && model_) model_->SetTimeFlagA(1);
    HvSimScene* scene = HvSimScene::Get();
    HvSimRoom* found = hasRoom && scene ? scene->FindRoomByName(roomName) : nullptr;
    if (found) {
        SetRoom(found);
        viewRoom = cameraRoom = found;
        level = found->FindLevelByName(levelName);
    } else {
        // A room that was not saved, or that the scene does not know, leaves the prop in no room
        // and in no voxels.
        SetRoom(nullptr);
        viewRoom = cameraRoom = nullptr;
        level = nullptr;
        UnlinkFromVoxels();
    }
    // The saved kinds replace those the model swap may have read from its keys, and the shapes are
    // then built from the saved ones.
    collisionKind = kind2;
    movementMode = kind3;
    BuildCollisionShapes();
    InvalidateWorldBounds();
    if (room && !destroyed) RelinkToVoxels();
    if (ISimPropServices* services = ISimPropServices::Installed()) services->RegisterModel(model_, RoomIdOf(room));
    // The derived class takes its tail last, when the base part of the prop is complete.
    TakeTail();
}

// ---------------------------------------------------------------- hits

void SimDynamic::BulletHit(OrlSimController*, uint16_t gunId, uint32_t hitWord, float distance,
                           const HvVector3& hitPoint, const HvVector3& surface, const HvVector3&,
                           const HvVector3& shotDirection, float& power)
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    const GunFile* gun = data ? data->GetGun(int64_t(int16_t(gunId))) : nullptr;
    float e = 0.0f;
    if (gun) {
        const float v = gun->velocityCoefficients[0] + gun->velocityCoefficients[1] * distance +
                        gun->velocityCoefficients[2] * distance * distance;
        e = (gun->killCoefficients[0] * v + gun->killCoefficients[1] * v * v) * power;
    }
    // No data manager, an unknown gun or a formula result of zero or less all end here: the bullet
    // is spent and no result is posted. The negated test also catches NaN.
    if (!(e > 0.0f)) {
        power = 0.0f;
        return;
    }
    // r is above zero only when the energy exceeds the resistance. With a resistance of 100, an
    // energy of 400 gives 0.75 and one of 80 gives -0.25; the second costs no hit point but is
    // still reported as a bullet hit.
    const float r = 1.0f - penetrationResistance / e;
    uint8_t flags = kHitBullet;
    if (!(r > 0.0f)) {
        power = 0.0f;
    } else {
        // With r at 0.75 and a loss of 0.3 a power of 1.0 goes on as 0.7. With r at 0.2, below the
        // loss, the bullet stops inside, though it still counts as having hurt the prop.
        if (r <= penetrationLoss) power = 0.0f;
        else power = power - penetrationLoss;
        if (power < 0.0f) power = 0.0f;
        if (destroyCategory < 2) hitPoints -= 1.0f;
        if (!(hitPoints > 0.0f)) flags |= kHitDestroyed;
        // The flag for an exit depends on what is left of the power, so it is set after the loss
        // has been taken off.
        if (power > 0.0f) flags |= kHitThrough;
    }
    // The direction is sent in the frame of the part that was hit, so the receiver can turn it
    // back with HitFrameToWorld wherever the part then stands.
    const HvVector3 c = WorldToHitFrame(hitWord, shotDirection);
    HvGameMessage* m = HvGameMessage::Create(kMsgHitResult);
    if (!m) return;
    m->AddParam(HvLong::Create(objectId));
    m->AddParam(HvULong::Create(hitWord));
    m->AddParam(HvUChar::Create(flags));
    m->AddParam(HvFloat3::Create(hitPoint));
    m->AddParam(HvFloat3::Create(surface));
    m->AddParam(HvFloat3::Create(c));
    Post(m, 1, true);
}

void SimDynamic::ApplyHit(OrlSimController* instigator, const OrlBlastProfile* profile, uint32_t, bool force,
                          bool directed, bool frontSide, bool insideVolume, const OrlBlastVolume*, float distance,
                          const HvVector3& origin, const HvVector3& direction, bool firstPoint)
{
    if (!profile || !profile->explosion) return;
    BlastHit(instigator, profile->explosion, 0, force, directed, frontSide, insideVolume, distance, origin, direction,
             firstPoint);
}

void SimDynamic::BlastHit(OrlSimController* shooter, const ExplosionData* explosion, uint32_t hitWord, bool direct,
                          bool directional, bool inFront, bool inZone, float distance, const HvVector3& centre,
                          const HvVector3& towardsCentre, bool firstPoint)
{
    // Only the call marked as the first point counts, so a blast reported for several points takes
    // its toll once.
    if (!explosion || explosion->isStunOnly || !firstPoint) return;
    uint8_t flags = direct ? uint8_t(kHitBlast | kHitThrough) : kHitBlast;
    // Both limits are exclusive: a radius of 10.0 is medium, and one of 5.0 gets neither size
    // flag.
    if (explosion->blastRadius > 10.0f) flags |= kHitLargeBlast;
    else if (explosion->blastRadius > 5.0f) flags |= kHitMediumBlast;
    if (destroyCategory == PropTables::kIndestructible) {
        // For this category the blast formula is not used at all: hit points fall to zero if the
        // shooter is a vehicle and are otherwise untouched, and the result is posted either way.
        if (shooter && shooter->IsVehicle()) {
            hitPoints = 0.0f;
            flags |= kHitDestroyed;
        }
    } else {
        // The set is chosen by two bits, behind adds 1 and in the zone adds 2. Behind and in the
        // zone gives set 3, in front and outside it set 0, which also serves blasts without a
        // direction.
        const int32_t i = directional ? (inFront ? 0 : 1) + (inZone ? 2 : 0) : 0;
        const CombatCoefficientSet& s = explosion->sets[i];
        const float v = s.v0 + s.v1 * distance + s.v2 * distance * distance;
        const float e = s.k1 * v + s.k2 * v * v;
        // Unlike the branch above, a blast with no energy left at this distance posts nothing, so
        // it leaves no trace on the prop.
        if (!(e > 0.0f)) return;
        if (1.0f - penetrationResistance / e > 0.0f) {
            // A blast takes 30 hit points where a bullet takes 1, and only when its energy exceeds
            // the penetration resistance.
            hitPoints -= 30.0f;
            if (!(hitPoints > 0.0f)) flags |= kHitDestroyed;
        }
    }
    const HvVector3 c = WorldToHitFrame(hitWord, towardsCentre);
    HvGameMessage* m = HvGameMessage::Create(kMsgHitResult);
    if (!m) return;
    m->AddParam(HvLong::Create(objectId));
    m->AddParam(HvULong::Create(hitWord));
    m->AddParam(HvUChar::Create(flags));
    m->AddParam(HvFloat3::Create(centre));
    m->AddParam(HvFloat3::Create(towardsCentre));
    m->AddParam(HvFloat3::Create(c));
    Post(m, 1, true);
}

void SimDynamic::ProjectileImpact(float strength, const HvVector3& point, const HvVector3& vector)
{
    uint8_t flags = kHitProjectile | kHitThrough;
    // The test for zero strength guards the division below it; such an impact is still reported,
    // but does no damage.
    if (destroyCategory != PropTables::kIndestructible && strength != 0.0f &&
        1.0f - penetrationResistance / strength > 0.0f) {
        hitPoints -= 1.0f;
        if (!(hitPoints > 0.0f)) flags |= kHitDestroyed;
    }
    const HvQuaternion inv = Inverse(WorldRotation());
    const float scale = model_ && model_->worldScale != 0.0f ? model_->worldScale : 1.0f;
    // This undoes the prop's transform in reverse order: position, rotation, scale. For an
    // unturned prop at (10,0,0) with scale 2, the point (12,0,0) becomes (1,0,0).
    const HvVector3 a = Turn(inv, point - WorldCentre()) * (1.0f / scale);
    const HvVector3 b = Turn(inv, vector);
    HvGameMessage* m = HvGameMessage::Create(kMsgHitResult);
    if (!m) return;
    m->AddParam(HvLong::Create(objectId));
    m->AddParam(HvULong::Create(0u));
    m->AddParam(HvUChar::Create(flags));
    m->AddParam(HvFloat3::Create(a));
    m->AddParam(HvFloat3::Create(b));
    m->AddParam(HvFloat3::Create(b));
    Post(m, 1, true);
}

void SimDynamic::ApplyHitResult(uint32_t hitWord, uint8_t flags, const HvVector3& a, const HvVector3& b,
                                const HvVector3& c)
{
    // A destroying hit is handled by Destroy alone and returns, so it leaves no impact mark and
    // plays no hit sound. On a prop already destroyed the flag is ignored and the hit goes on as
    // an ordinary one.
    if ((flags & kHitDestroyed) && !destroyed) {
        Destroy(flags, a, b, c);
        if (ISimPropServices* services = ISimPropServices::Installed()) services->OnObjectDestroyed(objectId);
        return;
    }
    const uint16_t roomId = room ? room->id : 0;
    if (flags & kHitBullet) {
        const uint32_t part = DecodeHitPart(hitWord);
        if (movementMode == kShapePolygon && int32_t(part) < polygonModels.Count()) {
            const uint16_t entryCode = uint16_t((uint32_t(DecodeHitMaterial(hitWord)) << 8) | roomId);
            if (HvGameMessage* m = ImpactMark(int32_t(part), a, b, entryCode)) Post(m, 0, false);
            if (flags & kHitThrough) {
                // The exit mark: a segment from 100 units beyond, back along
                // the shot, against the prop's own shapes.
                const HvVector3 entry = PartPointToWorld(hitWord, a);
                HvVector3 d = HitFrameToWorld(hitWord, c);
                const float len = d.Length();
                // The direction may arrive as zero, which cannot be normalised; the exit mark is
                // then left out.
                if (len > 0.0f) {
                    d = d * (1.0f / len);
                    const HvVector3 from = entry + d * 100.0f;
                    const HvVector3 back(-d.x, -d.y, -d.z);
                    HvVector3 localHit, hit, localNormal, normal;
                    float dist = 200.0f;
                    const HvModelPolygon* polygon = nullptr;
                    uint8_t hitKind = 0;
                    uint32_t code = 0;
                    // Coming from outside, the ray meets the far side first. With the entry at 0
                    // and a panel 0.1 thick it starts at 100 and hits after 99.9, well within the
                    // limit of 200.
                    if (IntersectRay(HvRay(from, back), from, localHit, hit, dist, localNormal, normal, 200.0f,
                                     polygon, hitKind, code, 0, 0)) {
                        const uint16_t exitCode = uint16_t((uint32_t(DecodeHitMaterial(code)) << 8) | roomId);
                        if (HvGameMessage* exit =
                                ImpactMark(int32_t(DecodeHitPart(code)), localHit, localNormal, exitCode))
                            Post(exit, 0, false);
                    }
                }
            }
        }
        if (hasHitSound) PlaySound(hitSound);
    } else if (flags & kHitProjectile) {
        if (hasHitSound) PlaySound(hitSound);
    }
}

void SimDynamic::Destroy(uint8_t flags, const HvVector3& point, const HvVector3& second, const HvVector3& third)
{
    if (destroyed) return;
    // Set before anything else, so a call that comes back here through a child or a service
    // returns at once.
    destroyed = true;
    // A prop whose end is an animation stays in the voxels and keeps its collision kinds, because
    // its model remains in sight.
    if (!specialAnimationFlag) UnlinkFromVoxels();
    // The running motion is stopped first; the special animation or the special-effect model below
    // starts a new one with fresh clocks.
    SetAnimating(false, true);
    ISimPropServices* services = ISimPropServices::Installed();
    if (movementMode == kShapePolygon && services) services->RemoveModelEffects(model_);
    for (int32_t i = 0; i < children.Count(); ++i)
        if (auto* child = dynamic_cast<SimDynamic*>(children[i]))
            if (!child->destroyed) child->Destroy(flags, point, second, third);
    if (!specialAnimationFlag && model_) model_->SetHidden(true);
    // The debris is thrown before the model swap, while localBox still describes the model that
    // breaks.
    if (!debrisModels.empty()) ThrowDebris(flags, point);
    if (services) services->ShowMarkedPart(model_, RoomIdOf(room), "[d]");
    if (specialAnimationFlag) PlayAnimationFile(specialAnimation);
    if (services) services->RegisterModel(initialModel, RoomIdOf(initialRoom));
    if (specialModel_) {
        SwapToSpecialEffectModel();
        // The length belongs to the model now in use, so it has to be asked for again before
        // SetAnimating. A model without an animation simply stands there.
        animationLength = services ? services->GetAnimationLength(model_) : 0.0f;
        if (!Finite(animationLength) || animationLength < 0.0f) animationLength = 0.0f;
        if (animationLength > 0.0f) SetAnimating(true, false);
        if (services) services->RegisterModel(model_, RoomIdOf(room));
    } else if (!specialAnimationFlag) {
        collisionKind = movementMode = kShapeNone;
        if (placed) PostIdMessage(kMsgRemoveDestroyed);
        else if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
                 objects && objects->GetGameObject(objectId) == this)
            PostIdMessage(kMsgRemoveObject);
    }
    for (const PropSound& s : destroySounds) PlaySound(s);
}

void SimDynamic::ThrowDebris(uint8_t flags, const HvVector3& point)
{
    const size_t n = debrisModels.size();
    if (n == 0) return;
    const float speed = (flags & kHitBullet) ? kBulletDebrisSpeed : kDebrisSpeed;
    // Every peer that destroys the prop in the same game second throws the
    // same pieces. The generator is kept whole and put back afterwards: a
    // single saved word would rewind everyone else's sequence.
    const HvRandom saved = g_HvRandom;
    const float now = Now();
    // The range test keeps the conversion to int32_t defined; any other time counts as second 0.
    // At 12.7 the second is 12 and the seed 12 x 123456 = 1481472; larger products wrap around as
    // unsigned numbers do.
    const uint32_t second = Finite(now) && std::fabs(now) < 2.0e9f ? uint32_t(int32_t(now)) : 0u;
    g_HvRandom.Seed(second * 123456u);
    for (uint32_t i = 0; i < kDebrisCount; ++i) {
        // The pieces take the models in turn: with two models the five pieces are 0, 1, 0, 1, 0.
        const HvString& modelName = debrisModels[i % n];
        HvVector3 local;
        // The order z, y, x is part of the agreement between peers, as each draw moves the
        // sequence on. The draws also stand before every continue, so a skipped piece does not
        // shift those after it.
        local.z = g_HvRandom.RangeFloat(localBox.min.z, localBox.max.z);
        local.y = g_HvRandom.RangeFloat(localBox.min.y, localBox.max.y);
        local.x = g_HvRandom.RangeFloat(localBox.min.x, localBox.max.x);
        const HvVector3 start = Turn(WorldRotation(), local) + WorldCentre();
        HvVector3 velocity = start - point;
        const float len = velocity.Length();
        // A piece that starts exactly at the hit point has no direction to fly in and gets zero
        // velocity, which also avoids the division by zero.
        velocity = len > 0.0f ? velocity * (speed / len) : HvVector3();
        // The starting point may lie beyond the room's floor, so the neighbouring rooms are tried
        // as well. A piece with no floor under it in any of them is dropped.
        HvSimRoom* in = room && room->FindFloorLevel(start) ? room : nullptr;
        if (!in && room)
            for (HvSimRoom* r : room->neighbours)
                if (r && r->FindFloorLevel(start)) {
                    in = r;
                    break;
                }
        if (!in) continue;
        HvGameMessage* m = HvGameMessage::Create(kMsgDebris);
        if (!m) continue;
        m->AddParam(HvStr::Create(modelName));
        m->AddParam(HvFloat3::Create(start));
        m->AddParam(HvFloat3::Create(velocity));
        // The effects place the piece in the render scene's room (they refuse
        // any other pointer); null without a scene.
        m->AddParam(HvVoidPtr::Create(in->RenderRoom()));
        Post(m, 0, false);
    }
    // Nothing between the seeding and this line may return, or the shared generator would go on
    // from the debris seed.
    g_HvRandom = saved;
}

void SimDynamic::SwapToSpecialEffectModel()
{
    // Asking for a swap that has already been made does nothing, so Destroy and Read may both call
    // this without checking.
    if (!specialModel_ || !model_ || model_ == specialModel_) return;
    // The special model takes the world transform of the one it replaces, so it appears where the
    // prop stands now and not where it was when the keys were read.
    specialModel_->localPosition = model_->worldPosition;
    specialModel_->localRotation = model_->worldRotation;
    specialModel_->localScale = model_->worldScale;
    model_ = specialModel_;
    PlaceFromModel();
    InvalidateWorldBounds();
    // The order matters: the kinds come from the new model's keys, the shapes are built by the
    // kinds, and the voxel links need the new box.
    ReadCollisionKinds(*model_, false);
    BuildCollisionShapes();
    if (room) RelinkToVoxels();
}
