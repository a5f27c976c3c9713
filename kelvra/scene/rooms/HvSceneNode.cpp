/*
 * Places, draws and lights one scene object through the node tree it owns. With placement 0 the
 * tree stays in the object's own frame, so Draw, ApplyLight and ApplyRenderLight move the camera
 * or light into that frame by the inverse rotation, run the tree, and put the saved values back.
 * The lighting walks share LitGeometry as their filter and recurse into groups. CommitLighting
 * copies the colours of shared geometry into ownColours_ in walk order; ShowOwnColours, called by
 * Draw, reads them back in the same order, with colourHolder telling whose colours a geometry
 * currently holds.
 */
#include "scene/rooms/HvSceneNode.h"

#include <istream>
#include <ostream>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvMatrix3.h"
#include "render/device/HvRenderDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/lights/HvLight.h"
#include "scene/lights/HvLightMgr.h"
#include "scene/lights/HvSceneLight.h"
#include "scene/nodes/HvInstanceNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvGeometryLitModel.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"

namespace {

const HvVector3 kXAxis{1, 0, 0};

// Equals the inverse rotation only for a unit quaternion, which the frame changes below rely on.
HvQuaternion Conjugate(const HvQuaternion& q) { return HvQuaternion(-q.x, -q.y, -q.z, q.w); }

// A geometry child the static lighting and the light switches reach.
HvGeometryNode* LitGeometry(HvTransformNode* child)
{
    // The type id is checked before the static_cast, which does no check itself. An excluded
    // geometry also gives null, so the walks then try it as a group.
    if (!child || child->typeId != HvGeometryNode::kTypeId || !child->IsGeometry()) return nullptr;
    auto* g = static_cast<HvGeometryNode*>(child);
    return g->excludedFromStaticLighting ? nullptr : g;
}

// Calls visit for every lit geometry node of the tree, depth first in order.
template <class Visit>
void ForEachLitGeometry(HvNode& node, Visit&& visit)
{
    for (HvTransformNode* child : node.children) {
        if (HvGeometryNode* g = LitGeometry(child))
            visit(*g);
        else if (HvNode* group = HvNode::AsGroup(child))
            ForEachLitGeometry(*group, visit);
    }
}

// c projected onto the plane through p across n (any length).
HvVector3 OntoPlane(const HvVector3& c, const HvVector3& p, const HvVector3& n)
{
    const float nn = n.LengthSquared();
    // A zero or NaN normal fails this test and gives back c itself instead of dividing by zero.
    if (!(nn > 0.0f)) return c;
    // With c = (3,4,0), p = (1,0,0) and n = (2,0,0), nn and the dot product are both 4, so n is
    // subtracted once, giving (1,4,0).
    return c - n * ((c - p).Dot(n) / nn);
}

// A scene light as the instance nodes' own lighting sees it.
class SceneLightSource final : public HvLightSource {
public:
    // Holds only a reference: LightNodeTree builds it as a temporary for one call, and each getter
    // reads the light as it stands then, already moved into the object's frame for placement 0.
    explicit SceneLightSource(HvSceneLight& light) : light_(light) {}
    uint32_t Kind() const override { return light_.type; }
    HvVector3 Position() const override { return light_.position; }
    HvVector3 Direction() const override { return light_.direction; }
    float Range() const override { return light_.range; }
    void LightGeometry(HvGeometryNode& model, bool additive) const override { light_.LightGeometry(model, additive); }

private:
    HvSceneLight& light_;
};

// The render lights' model lighting reuses one set of buffers.
HvGeometryLitModel& RenderLightScratch()
{
    static HvGeometryLitModel scratch;
    return scratch;
}

} // namespace

HvSceneNode::~HvSceneNode()
{
    // Inside a destructor this virtual call runs this class's SetRoom, even for a derived object.
    SetRoom(nullptr);
    // Shared geometry can outlive this object, so its holder mark is cleared while the tree can
    // still be walked. A mark left behind would dangle, and a later object at the same address
    // would pass for the holder and skip restoring its colours.
    if (node && !ownColours_.empty())
        ForEachLitGeometry(*node, [this](HvGeometryNode& g) {
            if (g.colourHolder == this) g.colourHolder = nullptr;
        });
    delete node;
}

HvGeometryNode* HvSceneNode::GetRoomGeometry() const { return room ? room->geometry : nullptr; }

void HvSceneNode::Hide()
{
    if (node) node->SetHidden(true);
}

void HvSceneNode::Show()
{
    if (node) node->SetHidden(false);
}

HvNodeInterface* HvSceneNode::GetNodeInterface() const { return node ? node->AsInterface() : nullptr; }

void HvSceneNode::SetNodeFromModel(HvNodeInterface* model) { node = model ? model->AsNode() : nullptr; }

void HvSceneNode::SetRoom(HvRoom* value)
{
    if (room) room->RemoveObject(this);
    if (value) value->AddObject(this);
    room = value;
}

void HvSceneNode::ResetNodeState(int32_t value)
{
    if (!node) return;
    node->SetGeometryStateValue(0);
    if (value != 0) node->AsInterface()->SetGeometryStateValue(value);
}

bool HvSceneNode::HasFlaggedAttachment() const
{
    const HvNodeAttachment* element = node ? node->FirstAttachment(1) : nullptr;
    return element && element->flag != 0;
}

bool HvSceneNode::LinkTriangle(HvGeometryNode& geometry, int32_t part, int32_t face,
                               const uint32_t (&normalIndex)[3], const uint32_t (&vertexIndex)[3])
{
    if (part < 0 || part >= geometry.parts.Count() || !geometry.parts[part]) return false;
    HvMeshPart& p = *geometry.parts[part];
    if (face < 0 || face >= p.Faces().Count()) return false;
    // All three corners are checked before the first write, so a bad third index cannot leave a
    // half-linked face. With 4 vertices, index 3 passes and 4 is refused.
    for (int k = 0; k < 3; ++k)
        if (vertexIndex[k] >= uint32_t(p.VertexCount()) || normalIndex[k] >= uint32_t(geometry.normals.Count()))
            return false;
    HvMeshFace& f = p.Faces()[face];
    for (int k = 0; k < 3; ++k) {
        f.corner[k] = vertexIndex[k];
        // Vertices belong to the part, not the face: one used by two faces ends up with the normal
        // of the last call.
        HvMeshVertex& v = p.Vertex(int32_t(vertexIndex[k]));
        v.index = vertexIndex[k];
        // A vertex holds its normal by value: the table's entry is copied, and
        // its index kept so the normal can be found there again.
        v.normal = geometry.normals[int32_t(normalIndex[k])];
        v.normalIndex = normalIndex[k];
    }
    return true;
}

bool HvSceneNode::IsVisited() const
{
    // The visibility walk raises the scene's stamp for each view, so a node reached only in an
    // earlier view of the frame answers false.
    return room && room->scene && uint32_t(room->scene->visitStamp) == visitStamp;
}

void HvSceneNode::UpdateNodeTransform()
{
    if (placementType != 2 || !node) return;
    node->SetLocalPosition(position);
    node->SetLocalRotationFromQuaternion(rotation);
    node->SetLocalScale(scale);
    node->UpdateTransform();
}

bool HvSceneNode::Draw(HvCamera& camera, void*)
{
    if (!node) return true;
    // Needed before either drawing path, since shared geometry may still hold the colours of
    // another placement.
    ShowOwnColours();
    // Setters such as SetPosition change only the object's fields; a placement 2 node takes them
    // over here.
    if (placementType == 2) UpdateNodeTransform();
    if (placementType != 0) {
        node->Render(&camera, 1);
        return true;
    }

    // The camera into the object's frame for the time of the draw.
    const HvVector3 savedPosition = camera.worldPosition;
    const HvMatrix3 savedRotation = camera.worldRotation;
    const HvVector3 savedDirection = camera.localDirection, savedUp = camera.localUp;
    const HvQuaternion inverse = Conjugate(rotation);
    HvVector3 turned, forward, upward;
    // An unrotated object at (10,0,0) sees a camera at (12,0,0) as standing at (2,0,0).
    inverse.RotateVector(camera.worldPosition, savedPosition - position);
    HvMatrix3::Transform(turned, savedRotation, savedDirection);
    inverse.RotateVector(forward, turned);
    forward *= HvFastInvSqrt(forward.LengthSquared());
    HvMatrix3::Transform(turned, savedRotation, savedUp);
    inverse.RotateVector(upward, turned);
    upward *= HvFastInvSqrt(upward.LengthSquared());
    camera.localDirection = forward;
    camera.localUp = upward;
    // The turned direction and up vector now carry the whole orientation, so the world rotation
    // must be the identity or it would be applied twice.
    camera.worldRotation = HvMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1);
    camera.Rebuild();
    camera.Apply();
    HvRenderDevice* device = HvRenderDevice::Get();
    HvLightMgr* lights = device ? device->LightMgr() : nullptr;
    if (lights) {
        HvMatrix3 frame;
        frame.FromQuaternion(inverse); // row form: rotates like the inverse
        lights->UpdateForView(position, frame);
    }

    node->Render(&camera, 1);

    if (lights) lights->RefreshAll();
    // A return added between the move and this point would leave the camera in this object's frame
    // for whatever is drawn next.
    camera.worldPosition = savedPosition;
    camera.worldRotation = savedRotation;
    camera.localDirection = savedDirection;
    camera.localUp = savedUp;
    camera.Rebuild();
    camera.Apply();
    return true;
}

bool HvSceneNode::ReadName(std::istream& in)
{
    HvString read;
    if (!HvString::Read(in, read)) return false; // a short stream keeps the name
    name = read;
    return true;
}

void HvSceneNode::WriteName(std::ostream& out) const { HvString::Write(out, name); }

void HvSceneNode::SetTextureVariant(const HvString& suffix)
{
    if (node) ForEachLitGeometry(*node, [&](HvGeometryNode& g) { g.ApplyTextureVariant(suffix); });
}

void HvSceneNode::BeginLighting(const HvVertexColour& ambient)
{
    // Unlike ApplyLight, this does not look at enabled: a disabled object still takes the ambient
    // colour.
    if (node) ForEachLitGeometry(*node, [&](HvGeometryNode& g) { g.BeginLighting(ambient); });
}

void HvSceneNode::FinishLighting()
{
    if (node) ForEachLitGeometry(*node, [](HvGeometryNode& g) { g.FinishLighting(); });
}

void HvSceneNode::CommitLighting()
{
    // The kept arrays are reused: relighting the same tree allocates nothing.
    size_t used = 0;
    if (node)
        ForEachLitGeometry(*node, [&](HvGeometryNode& g) {
            // Comes first, so that the colours packed below are the committed ones.
            g.CommitLighting();
            if (!g.sharedInstance) return;
            if (used == ownColours_.size()) ownColours_.emplace_back();
            std::vector<uint32_t>& packed = ownColours_[used++];
            packed.clear();
            // The parts' colours lie end to end, null parts skipped: parts of 4 and 3 vertices
            // give 7 entries, the second part starting at entry 4. ShowOwnColours unpacks by the
            // same rule.
            for (const HvMeshPart* p : g.parts)
                if (p)
                    for (int32_t k = 0; k < p->VertexCount(); ++k) packed.push_back(p->GetPackedColour(k));
            g.colourHolder = this;
        });
    // Drops slots left from a tree with more shared geometry. With no node the list ends empty and
    // ShowOwnColours returns at once.
    ownColours_.resize(used);
}

void HvSceneNode::ShowOwnColours()
{
    if (!node || ownColours_.empty()) return;
    size_t next = 0;
    ForEachLitGeometry(*node, [&](HvGeometryNode& g) {
        if (!g.sharedInstance || next >= ownColours_.size()) return;
        // The slot is taken before the holder test: not counting a geometry that needs no copy
        // would shift the later ones onto the wrong colours.
        const std::vector<uint32_t>& packed = ownColours_[next++];
        if (g.colourHolder == this) return;
        size_t count = 0;
        for (const HvMeshPart* p : g.parts)
            if (p) count += size_t(p->VertexCount());
        // The holder mark stays as it was too, so the next draw compares again.
        if (count != packed.size()) return;
        size_t k = 0;
        for (HvMeshPart* p : g.parts) {
            if (!p) continue;
            for (int32_t v = 0; v < p->VertexCount(); ++v) p->SetPackedColour(v, packed[k++]);
            p->deviceDirty = 1;
            p->coloursDirty = 1;
        }
        g.deviceDirty = 1;
        g.colourHolder = this;
    });
}

// ---------------------------------------------------------- static lighting

void HvSceneNode::ApplyLight(HvSceneLight& light, bool additive)
{
    if (!enabled || !node) return;
    if (placementType != 0) {
        LightNodeTree(*node, light, additive);
        return;
    }
    if (!(scale != 0.0f)) return; // no frame to move into

    // Kept as copies rather than turned back afterwards, so one light can pass through many
    // objects without gathering rounding error.
    const HvVector3 savedPosition = light.position, savedDirection = light.direction;
    const float savedRange = light.range;
    const HvQuaternion inverse = Conjugate(rotation);
    inverse.RotateVector(light.position, savedPosition - position);
    inverse.RotateVector(light.direction, savedDirection);
    // Follows the new direction, and the box planes come after position, rotation and range are
    // set; the restore below keeps the same order.
    light.RotationFromDirection();
    light.SetRange(savedRange / scale);
    if (light.type == HvSceneLight::kBox) light.UpdateBoxPlanes();

    LightNodeTree(*node, light, additive);

    light.position = savedPosition;
    light.direction = savedDirection;
    light.RotationFromDirection();
    light.SetRange(savedRange);
    if (light.type == HvSceneLight::kBox) light.UpdateBoxPlanes();
}

void HvSceneNode::LightNodeTree(HvNode& node, HvSceneLight& light, bool additive)
{
    if (light.type == HvSceneLight::kRenderOnly) return;
    // The occlusion test is handed on because an instance group lights its own placements; its
    // children are still walked below.
    if (node.IsInstanceGroup())
        static_cast<HvInstanceNode&>(node).ApplyLight(SceneLightSource(light), additive ? 1 : 0, sOcclusionTest);
    for (HvTransformNode* child : node.children) {
        if (HvGeometryNode* g = LitGeometry(child)) {
            // A model shared by several groups is lit where this group holds it.
            if (g->sharedInstance) node.PlaceSharedInstance(*g);
            // Read after the placing above, which settles where a shared model stands for this
            // group.
            const HvVector3& centre = g->worldSphere.centre;
            HvVector3 point;
            bool hasPoint = true;
            switch (light.type) {
            case HvSceneLight::kPlane:
                point = OntoPlane(centre, light.position, light.direction);
                break;
            case HvSceneLight::kPoint:
            case HvSceneLight::kSpot:
            case HvSceneLight::kBox:
                point = light.position;
                break;
            case HvSceneLight::kSun:
                // A sun has no position, so a point far back along its direction stands in: for a
                // centre at the origin and direction (0,0,-1) it is (0,0,5000).
                point = centre - light.direction * 5000.0f;
                break;
            default:
                hasPoint = false;
                break;
            }
            // One test towards the centre decides for the whole geometry. Without an installed
            // test or a test point, the light is applied unconditionally.
            if (!sOcclusionTest || !hasPoint || !sOcclusionTest(centre, point, g)) light.LightGeometry(*g, additive);
        } else if (HvNode* group = HvNode::AsGroup(child)) {
            LightNodeTree(*group, light, additive);
        }
    }
}

void HvSceneNode::ApplyRenderLight(HvLight& light, bool add)
{
    if (!enabled || !node) return;
    if (placementType != 0) {
        AssignRenderLightTree(*node, light, add);
        return;
    }
    if (!(scale != 0.0f)) return;

    const HvVector3 savedPosition = light.worldPosition, savedDirection = light.worldDirection;
    const HvMatrix3 savedRotation = light.worldRotation;
    const float savedRange = light.range;
    const HvQuaternion inverse = Conjugate(rotation);
    inverse.RotateVector(light.worldPosition, savedPosition - position);
    inverse.RotateVector(light.worldDirection, savedDirection);
    HvQuaternion turn;
    // Uses the direction already turned into the object's frame; the light's rotation takes the X
    // axis onto it.
    turn.FromTwoVectors(kXAxis, light.worldDirection);
    light.worldRotation.FromQuaternion(turn);
    // FromQuaternion gives the row form, which rotates the opposite way, so it is transposed.
    light.worldRotation.Transpose();
    light.range = savedRange / scale;

    AssignRenderLightTree(*node, light, add);

    light.worldPosition = savedPosition;
    light.worldDirection = savedDirection;
    // Restored from the copy, since a rotation rebuilt from the direction alone would lose any
    // roll about it.
    light.worldRotation = savedRotation;
    light.range = savedRange;
}

void HvSceneNode::AssignRenderLightTree(HvNode& node, HvLight& light, bool add)
{
    if (node.IsInstanceGroup())
        static_cast<HvInstanceNode&>(node).ApplyNodeLight(light, add ? 1 : 0, sOcclusionTest);
    for (HvTransformNode* child : node.children) {
        if (HvGeometryNode* g = LitGeometry(child)) {
            // A model shared by several groups is lit where this group holds it.
            if (g->sharedInstance) node.PlaceSharedInstance(*g);
            const HvVector3& centre = g->worldSphere.centre;
            HvVector3 point;
            bool hasPoint = true;
            // Type 1 is tested from the nearest point of its plane, types 2 to 8 from their
            // position; other types skip the occlusion test.
            if (light.lightType == 1)
                point = OntoPlane(centre, light.worldPosition, light.worldDirection);
            else if (light.lightType >= 2 && light.lightType <= 8)
                point = light.worldPosition;
            else
                hasPoint = false;
            if (!sOcclusionTest || !hasPoint || !sOcclusionTest(centre, point, g))
                RenderLightScratch().Light(light, *g, add);
        } else if (HvNode* group = HvNode::AsGroup(child)) {
            AssignRenderLightTree(*group, light, add);
        }
    }
}
