/*
 * Reads collision models from a stream, copies them and ties their polygons to vertex and plane
 * data. The first groups of a model mirror render parts and take their triangles from the
 * installed parts object, while the remaining groups bring their own from the stream. Polygons get
 * their indices first, and Bind later turns these into pointers, which hold only as long as the
 * arrays behind them are not resized. The parts object, the group hook and the bound node are
 * globals, so they have to be in place before a model is read or cloned.
 */
#include "world/HvPolygonModel.h"

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"

namespace {

// Not owned: nothing here deletes it, so whoever installs it must keep it alive while models are
// read, copied or bound.
HvPolygonModelParts* g_parts = nullptr;
HvPolygonGroupHook g_hook = nullptr;

// Polygons store their vertex, plane and group indices in 16 bits, so larger counts could not be
// addressed.
constexpr uint32_t kMaxCount = 65535;

bool Fail(const char* what)
{
    HvLog::Line("ReadPolygonModel: ", what);
    return false;
}

// unitBytes is the least that one element takes in the stream. Three vertices of 12 bytes need 36
// bytes left, so a damaged count is refused before any array is sized by it.
bool ReadCount(std::istream& in, uint32_t& n, uint64_t unitBytes, const char* what)
{
    if (!ReadLE(in, n)) return Fail("short block");
    if (n > kMaxCount || !HvStreamHolds(in, n, unitBytes)) {
        HvLog::Line("ReadPolygonModel: ", what, " count ", n, " exceeds the block");
        return false;
    }
    return true;
}

} // namespace

void SetPolygonModelParts(HvPolygonModelParts* parts) { g_parts = parts; }
HvPolygonModelParts* GetPolygonModelParts() { return g_parts; }

namespace {
const HvGeometryNode* g_bindingNode = nullptr;
uint32_t g_bindingValue = 0;
} // namespace

// Answers only for the exact value that was bound, so a query for another model gets null and not
// the wrong node.
const HvGeometryNode* HvPolygonModelNode(uint32_t modelValue)
{
    return g_bindingNode && modelValue == g_bindingValue ? g_bindingNode : nullptr;
}

// Keeps the previous binding so that scopes can nest; they must end in reverse order, as local
// objects do.
HvPolygonModelNodeScope::HvPolygonModelNodeScope(const HvGeometryNode* node, uint32_t modelValue)
    : savedNode_(g_bindingNode), savedValue_(g_bindingValue)
{
    g_bindingNode = node;
    g_bindingValue = modelValue;
}

HvPolygonModelNodeScope::~HvPolygonModelNodeScope()
{
    g_bindingNode = savedNode_;
    g_bindingValue = savedValue_;
}
void SetPolygonGroupHook(HvPolygonGroupHook hook) { g_hook = hook; }
HvPolygonGroupHook GetPolygonGroupHook() { return g_hook; }

// The pointers are left out because they lead into the source model's data. A freshly copied
// polygon has null references until Bind runs, while one that was already bound keeps its old
// ones.
HvModelPolygon& HvModelPolygon::operator=(const HvModelPolygon& other)
{
    maskWord = other.maskWord;
    for (int i = 0; i < 3; ++i) vertexIndex[i] = other.vertexIndex[i];
    polygonIndex = other.polygonIndex;
    groupIndex = other.groupIndex;
    return *this;
}

const uint8_t* HvModelPolygon::GetMaterial() const
{
    // A polygon that was never put in a group has index 0xFFFF. That is out of range even for the
    // largest model read here, whose last group is 65534.
    if (!owner || groupIndex >= owner->groups.Count()) return nullptr;
    const HvPolygonGroup* g = owner->groups[groupIndex];
    return g ? g->material : nullptr;
}

// Replaces the group's polygons with the part's triangles. Without a parts object or a model the
// count is 0 and the group ends up empty.
void HvPolygonGroup::BindToRenderPart(HvPolygonModel* model, int32_t part, int32_t group)
{
    owner = model;
    partIndex = part;
    int32_t count = g_parts && model ? g_parts->PolygonCount(model->modelValue, part) : 0;
    if (count < 0) count = 0;
    if (count > int32_t(kMaxCount)) count = int32_t(kMaxCount);
    polygons.SetSize(count);
    for (int32_t j = 0; j < count; ++j) {
        HvModelPolygon& p = polygons[j];
        p.groupIndex = static_cast<uint16_t>(group);
        p.owner = model;
        // Starts at zero so that the indices are defined even if the call below writes nothing.
        uint16_t idx[3] = {0, 0, 0};
        g_parts->PolygonVertexIndices(model->modelValue, part, j, idx);
        for (int k = 0; k < 3; ++k) p.vertexIndex[k] = idx[k];
        p.polygonIndex = static_cast<uint16_t>(j);
    }
}

// Has to run again after the owner's vertices or planes are resized, since the polygons point
// straight into those arrays. A group without an owner gets no new references.
void HvPolygonGroup::Bind()
{
    for (HvModelPolygon& p : polygons) {
        p.owner = owner;
        if (!owner) continue;
        // A part index of -1 marks geometry held by the model itself; any other value sends the
        // lookups to the render part.
        if (partIndex != -1) {
            if (!g_parts) continue;
            p.plane = g_parts->PolygonPlane(owner->modelValue, partIndex, p.polygonIndex);
            for (int k = 0; k < 3; ++k) p.vertex[k] = g_parts->Vertex(owner->modelValue, p.vertexIndex[k]);
        } else {
            // Indices were checked when read; a copy binds against arrays of the same size.
            p.plane = p.polygonIndex < owner->planes.Count() ? &owner->planes[p.polygonIndex] : nullptr;
            for (int k = 0; k < 3; ++k)
                p.vertex[k] = p.vertexIndex[k] < owner->vertices.Count() ? &owner->vertices[p.vertexIndex[k]] : nullptr;
        }
    }
}

// The first polygon also gives 0, so the result alone does not tell whether the polygon belongs to
// this group.
uint16_t HvPolygonGroup::IndexOfPolygon(const HvModelPolygon* polygon) const
{
    const HvModelPolygon* first = polygons.Data();
    if (!polygon || !first || polygon < first || polygon >= first + polygons.Count()) return 0;
    return static_cast<uint16_t>(polygon - first);
}

// The polygons arrive unbound, so the caller sets the owner and calls Bind afterwards, as
// HvPolygonModel::CopyFrom does.
void HvPolygonGroup::CopyFrom(const HvPolygonGroup& other)
{
    name = other.name;
    flags = other.flags;
    material = other.material;
    partIndex = other.partIndex;
    polygons.SetSize(other.polygons.Count());
    for (int32_t i = 0; i < other.polygons.Count(); ++i) polygons[i] = other.polygons[i];
}

HvPolygonModel::~HvPolygonModel()
{
    for (HvPolygonGroup* g : groups) delete g;
}

// The caller owns the copy. Its geometry pointer stays null, because CopyFrom does not carry that
// over.
HvPolygonModel* HvPolygonModel::Clone(uint32_t value) const
{
    HvPolygonModel* copy = new HvPolygonModel;
    // The value first: the copied groups bind against the copy's render parts.
    copy->modelValue = value;
    copy->CopyFrom(*this);
    return copy;
}

// Empties the group array after deleting the groups, so the destructor does not delete them a
// second time. Name and model value stay.
void HvPolygonModel::Clear()
{
    for (HvPolygonGroup* g : groups) delete g;
    groups.SetCapacity(0);
    groups.SetSize(0);
    vertices.SetSize(0);
    planes.SetSize(0);
}

// With index 2, parts 3 and 4 become 2 and 3, while 2 and the -1 of own geometry stay. Polygon
// references do not change until the next Bind.
void HvPolygonModel::RenumberGroupsAfter(int32_t index)
{
    for (HvPolygonGroup* g : groups)
        if (g && g->partIndex > index) --g->partIndex;
}

// Vertices and planes are filled before the groups, because each group's Bind takes addresses
// inside these arrays.
void HvPolygonModel::CopyFrom(const HvPolygonModel& other)
{
    name = other.name;
    vertices.SetSize(other.vertices.Count());
    for (int32_t i = 0; i < other.vertices.Count(); ++i) vertices[i] = other.vertices[i];
    planes.SetSize(other.planes.Count());
    for (int32_t i = 0; i < other.planes.Count(); ++i) planes[i] = other.planes[i];
    for (HvPolygonGroup* g : groups) delete g;
    groups.SetSize(other.groups.Count());
    for (int32_t i = 0; i < other.groups.Count(); ++i) {
        HvPolygonGroup* g = new HvPolygonGroup;
        g->owner = this;
        // A null group in the source becomes an empty group here, so the copy has no null slots.
        if (other.groups[i]) g->CopyFrom(*other.groups[i]);
        groups[i] = g;
        g->Bind();
    }
}

void HvPolygonModel::BindAll()
{
    for (HvPolygonGroup* g : groups)
        if (g) g->Bind();
}

namespace {

// The order of the reads is the block's layout: vertices, planes, the two group counts, the
// mirrored groups, one word, then the groups with their own polygons. On failure the model is left
// half filled for the caller to delete.
bool ReadBlock(std::istream& in, uint32_t version, HvPolygonModel& m)
{
    uint32_t n = 0;
    if (!ReadCount(in, n, 12, "vertex")) return false;
    m.vertices.SetSizeNoCopy(int32_t(n));
    for (HvVector3& v : m.vertices)
        if (!ReadLE(in, v.x) || !ReadLE(in, v.y) || !ReadLE(in, v.z)) return Fail("short block");
    if (!ReadCount(in, n, 16, "plane")) return false;
    m.planes.SetSizeNoCopy(int32_t(n));
    for (HvPlane& p : m.planes)
        if (!ReadLE(in, p.a) || !ReadLE(in, p.b) || !ReadLE(in, p.c) || !ReadLE(in, p.d)) return Fail("short block");
    uint32_t g = 0, levels = 0;
    // A group takes at least its name's count and its value.
    if (!ReadCount(in, g, 8, "group")) return false;
    if (!ReadLE(in, levels)) return Fail("short block");
    // Mirrored groups fill the first slots of the same array, so more of them than groups would
    // write past its end.
    if (levels > g) return Fail("more level groups than groups");
    m.groups.SetSize(int32_t(g));
    // Later failures delete the model with its groups, so slots not yet reached must be null.
    for (HvPolygonGroup*& slot : m.groups) slot = nullptr;

    for (uint32_t i = 0; i < levels; ++i) {
        HvPolygonGroup* group = new HvPolygonGroup;
        // Stored in its slot before anything is read into it, so a failed read frees this group
        // along with the model.
        m.groups[int32_t(i)] = group;
        if (!HvString::Read(in, group->name) || !ReadLE(in, group->flags)) return Fail("short block");
        int32_t link = -1;
        // Blocks below version 8 carry no link, so it stays -1 and an accepted group gets the
        // default mask word.
        if (version >= 8 && !ReadLE(in, link)) return Fail("short block");
        // Comes before the hook, because the mask loop below needs the polygons to be there.
        group->BindToRenderPart(&m, int32_t(i), int32_t(i));
        if (g_hook) {
            const uint8_t* material = nullptr;
            uint32_t mask = 0;
            // If the hook refuses, the group keeps a null material and mask words of 0.
            if (g_hook(m.modelValue, link, int32_t(i), &material, &mask)) {
                group->material = material;
                if (link == -1) mask = g_parts ? g_parts->DefaultMaskWord(m.modelValue, int32_t(i)) : 0;
                for (HvModelPolygon& p : group->polygons) p.maskWord = mask;
            }
        }
    }
    uint32_t dropped = 0;
    // This word is read and not used, as is the one per group from version 8 on. Both still have
    // to be consumed, or everything after them would be read from the wrong place.
    if (!ReadLE(in, dropped)) return Fail("short block");
    for (uint32_t i = levels; i < g; ++i) {
        HvPolygonGroup* group = new HvPolygonGroup;
        m.groups[int32_t(i)] = group;
        group->owner = &m;
        group->partIndex = -1;
        if (!HvString::Read(in, group->name) || !ReadLE(in, group->flags)) return Fail("short block");
        if (version >= 8 && !ReadLE(in, dropped)) return Fail("short block");
        uint32_t p = 0;
        // A polygon takes 8 bytes: three vertex indices and a plane index of 2 bytes each.
        if (!ReadCount(in, p, 8, "polygon")) return false;
        group->polygons.SetSizeNoCopy(int32_t(p));
        for (HvModelPolygon& poly : group->polygons) {
            poly.groupIndex = static_cast<uint16_t>(i);
            poly.owner = &m;
            if (!ReadLE(in, poly.vertexIndex[0]) || !ReadLE(in, poly.vertexIndex[1]) || !ReadLE(in, poly.vertexIndex[2]) ||
                !ReadLE(in, poly.polygonIndex))
                return Fail("short block");
            for (uint16_t vi : poly.vertexIndex)
                if (vi >= m.vertices.Count()) return Fail("vertex index outside the vertex array");
            if (poly.polygonIndex >= m.planes.Count()) return Fail("plane index outside the plane array");
        }
    }
    // Binding waits until all arrays have their final size, so no pointer is left behind by a
    // later resize.
    m.BindAll();
    return true;
}

} // namespace

HvPolygonModel* ReadPolygonModel(std::istream& in, const HvString& name, uint32_t version, uint32_t modelValue)
{
    HvPolygonModel* m = new HvPolygonModel;
    m->name = name;
    // Set before the block is read, since the parts object and the group hook are asked by this
    // value. The caller owns the returned model.
    m->modelValue = modelValue;
    if (!ReadBlock(in, version, *m)) {
        delete m;
        return nullptr;
    }
    return m;
}
