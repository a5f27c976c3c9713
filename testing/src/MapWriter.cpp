/*
 * Serialises in-memory descriptions of rooms, models, animations, particles and navigation data
 * into little-endian binary strings. Bytes appends the values and keeps a stack of open chunks,
 * whose sizes are filled in when they close. The whole-file writers begin with a shader list, then
 * nest geometry and simulation data inside chunks. Smaller writers return serialised pieces that
 * callers pass back in as node data, children, forces or trees, and these are appended unchanged.
 * Counts are written before their items, so the number and the loop after it must stay in step.
 */
#include "testing/MapWriter.h"

#include <cmath>
#include <cstring>

namespace mapwriter {

// Low byte first, whatever the host's byte order: 0x1234 becomes 34 12.
void Bytes::U16(uint16_t v)
{
    U8(uint8_t(v)), U8(uint8_t(v >> 8));
}
void Bytes::U32(uint32_t v)
{
    for (int i = 0; i < 4; ++i) U8(uint8_t(v >> (8 * i)));
}
void Bytes::F32(float v)
{
    // Copies the bit pattern rather than converting the value, so 1.0f is written as 0x3F800000,
    // bytes 00 00 80 3F.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}
// The length counts the closing zero: "ab" gives 3, then a, b, 0. An empty string still takes a
// length of 1 and one zero byte.
void Bytes::Str(const std::string& s)
{
    U32(uint32_t(s.size() + 1));
    data += s;
    U8(0);
}

// Writes a zero size to be patched later, then the id, the optional version and the tag. A
// negative version leaves out both the "Version" string and its number, while version 0 is
// written. Each call needs a matching EndChunk.
void Bytes::BeginChunk(uint32_t id, const std::string& tag, int64_t version)
{
    const size_t sizeAt = data.size();
    U32(0);
    U32(id);
    if (version >= 0) {
        Str("Version");
        U32(uint32_t(version));
    }
    Str(tag);
    open_.push_back({sizeAt, data.size(), id});
}

// Closes the chunk opened last, so at least one must be open and nested chunks close from the
// inside out. Their bytes count towards the outer size. The size is patched by offset because the
// string may have moved as it grew. An empty "Shaders" chunk of id 8 gets 4 for the id, 12 for the
// tag and 4 for the count, 20 in all, where another id would get just 4.
void Bytes::EndChunk()
{
    const Open o = open_.back();
    open_.pop_back();
    // Id 8 counts from the byte after its size field; every other id its body.
    const size_t from = o.id == 8 ? o.sizeAt + 4 : o.bodyAt;
    const uint32_t size = uint32_t(data.size() - from);
    for (int i = 0; i < 4; ++i) data[o.sizeAt + i] = char(uint8_t(size >> (8 * i)));
}

namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Writes the unit normal and the distance term that makes n.p + d zero on the plane. Corners
// (0,0,2), (1,0,2), (0,1,2) give normal (0,0,1) and d = -2. Swapping two corners turns the normal
// round. A triangle without area keeps a zero normal instead of dividing by zero.
void Plane(Bytes& out, const Triangle& t)
{
    Vec3 n = Cross(Sub(t.b, t.a), Sub(t.c, t.a));
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len > 0) n = {n.x / len, n.y / len, n.z / len};
    out.F32(n.x), out.F32(n.y), out.F32(n.z), out.F32(-(n.x * t.a.x + n.y * t.a.y + n.z * t.a.z));
}

// The floors, the walls, then each panel's triangles.
std::vector<Triangle> AllTriangles(const Room& r)
{
    // The order fixes the triangle numbers used elsewhere: walls start at floors.size() and panels
    // after both. Parts, GeometryData and SimBlock compute their offsets from it.
    std::vector<Triangle> all = r.floors;
    all.insert(all.end(), r.walls.begin(), r.walls.end());
    for (const Panel& p : r.panels) all.insert(all.end(), p.triangles.begin(), p.triangles.end());
    return all;
}

// Geometry data version 4, or 5 when the geometry has helper points (the
// first version that carries them).
uint32_t GeometryVersion(const Room& r) { return r.helpers.empty() ? 4 : 5; }

// One part of the geometry data over the triangles [first, first + n) of all,
// with the texture (or none) as its one stage and the material (or none);
// uvs and colours, when given, hold one entry per corner of those triangles.
void Part(Bytes& out, const Room& r, const std::vector<Triangle>& all, size_t first, size_t n, int32_t texture,
          int32_t material, const Vec2* uvs, const Vec3* colours)
{
    // A texture without coordinates still gets its stage, but the part then declares no coordinate
    // set and writes none.
    const bool textured = texture >= 0 && uvs;
    out.I32(material);
    out.I32(texture >= 0 ? 1 : 0); // stage count
    if (texture >= 0) out.I32(texture);
    out.I32(0);                  // not used
    if (GeometryVersion(r) >= 5) // no extra stages, no default-texture marker
        out.I32(-1), out.I32(-1), out.I32(0), out.I32(-1), out.I32(0);
    out.U32(uint32_t(n));
    for (size_t f = first; f < first + n; ++f) Plane(out, all[f]);
    // These indexes point into the positions shared by the whole geometry: with first = 2 they
    // start at 6, 7, 8. Being 16 bits wide, they reach 21845 triangles in total.
    for (size_t f = first; f < first + n; ++f)
        for (int k = 0; k < 3; ++k) out.U16(uint16_t(f * 3 + k)); // position indexes
    // Normals, coordinates and colours are stored per part, so these indexes restart at 0 whatever
    // first is.
    for (size_t f = 0; f < n; ++f)
        for (int k = 0; k < 3; ++k) out.U16(uint16_t(f * 3 + k)); // vertex indexes, the part's own
    out.U32(uint32_t(n * 3));    // vertex count
    out.U32(textured ? 1 : 0);   // texture-coordinate sets
    for (size_t v = 0; v < n * 3; ++v) out.V3({0, 0, 1}); // normals
    if (textured)
        for (size_t v = 0; v < n * 3; ++v) out.V2(uvs[v]);
    // Corners without given colours are white, and alpha is 1 in either case.
    for (size_t v = 0; v < n * 3; ++v) { // colours
        const Vec3 c = colours ? colours[v] : Vec3{1, 1, 1};
        out.F32(c.x), out.F32(c.y), out.F32(c.z), out.F32(1);
    }
}

// The parts a geometry is written as: floors and walls apart when their
// textures differ or the geometry has surfaces, else one over all.
struct PartRange {
    const char* group;
    size_t first, count;
    int32_t texture, material;
};

// A geometry without surfaces gets no material at all. In one with surfaces, a side marked
// kNoSurface is looked up as code -1, the code Shaders gives its first material.
int32_t SurfaceMaterial(const Room& r, int32_t code)
{
    return r.HasSurfaces() ? MaterialOfCode(code == Room::kNoSurface ? -1 : code) : -1;
}

// Two floors and eight walls with different textures give the ranges (0, 2) and (2, 8). If one
// side is empty there is a single part, named and textured after the side that exists. If both
// exist but need no split, the floor's name and texture stand for both.
std::vector<PartRange> Parts(const Room& r)
{
    const bool apart = (r.floorTexture != r.wallTexture || r.HasSurfaces()) && !r.floors.empty() && !r.walls.empty();
    if (apart)
        return {{"floor", 0, r.floors.size(), r.floorTexture, SurfaceMaterial(r, r.floorSurface)},
                {"wall", r.floors.size(), r.walls.size(), r.wallTexture, SurfaceMaterial(r, r.wallSurface)}};
    const bool floors = !r.floors.empty();
    return {{floors ? "floor" : "wall", 0, r.floors.size() + r.walls.size(), floors ? r.floorTexture : r.wallTexture,
             SurfaceMaterial(r, floors ? r.floorSurface : r.wallSurface)}};
}

// Geometry data: positions, its parts, then in version 5 the helper points.
void GeometryData(Bytes& out, const Room& r)
{
    // Positions are not shared between triangles: triangle i owns positions 3i to 3i + 2, which is
    // what the index arithmetic in Part and SimBlock relies on.
    const std::vector<Triangle> all = AllTriangles(r);
    out.U32(uint32_t(all.size() * 3));
    for (const Triangle& t : all) out.V3(t.a), out.V3(t.b), out.V3(t.c);
    const std::vector<PartRange> parts = Parts(r);
    out.U32(uint32_t(parts.size() + r.panels.size()));
    // Coordinates and colours are used only when there is exactly one for each floor and wall
    // corner. Any other number drops them for the whole room. The pointers passed on are advanced
    // by three entries per triangle to reach the part's own first corner.
    const size_t corners = (r.floors.size() + r.walls.size()) * 3;
    const bool hasUvs = r.uvs.size() == corners, hasColours = r.colours.size() == corners;
    for (const PartRange& p : parts)
        Part(out, r, all, p.first, p.count, p.texture, p.material, hasUvs ? r.uvs.data() + p.first * 3 : nullptr,
             hasColours ? r.colours.data() + p.first * 3 : nullptr);
    // The panels after them, drawn only: the simulation block has no group
    // for them, so they take no part in collision.
    size_t first = r.floors.size() + r.walls.size();
    // Panel materials are numbered from 0 within the map's extra materials, which Shaders writes
    // after the fixed surface ones, so kSurfaceMaterials is added to get their place in the list.
    for (const Panel& p : r.panels) {
        const bool uvs = p.uvs.size() == p.triangles.size() * 3;
        Part(out, r, all, first, p.triangles.size(), p.texture,
             p.material >= 0 ? kSurfaceMaterials + p.material : -1, uvs ? p.uvs.data() : nullptr, nullptr);
        first += p.triangles.size();
    }
    if (GeometryVersion(r) < 5) return;
    out.U32(uint32_t(r.helpers.size()));
    for (const Helper& h : r.helpers) {
        out.Str(h.name);
        for (float f : h.rotation) out.F32(f);
        out.V3(h.position);
    }
}

// Writes positions and planes for the whole geometry, panels included, then one of two group
// forms. With surfaces, the groups name render parts and carry no polygons. Without, there are
// exactly two groups with their polygons listed, and a missing side is written with a count of 0.
// From version 8 each group has one more word.
void SimBlock(Bytes& out, const Room& r, uint32_t version)
{
    const std::vector<Triangle> all = AllTriangles(r);
    out.U32(uint32_t(all.size() * 3));
    for (const Triangle& t : all) out.V3(t.a), out.V3(t.b), out.V3(t.c);
    out.U32(uint32_t(all.size()));
    for (const Triangle& t : all) Plane(out, t);
    if (r.HasSurfaces()) {
        // Groups that mirror the render parts: their polygons, and their
        // surface through link -1, are the part's.
        const std::vector<PartRange> parts = Parts(r);
        out.U32(uint32_t(parts.size())), out.U32(uint32_t(parts.size()));
        for (const PartRange& p : parts) {
            out.Str(p.group);
            out.U32(std::strcmp(p.group, "floor") == 0 ? r.floorFlags : r.wallFlags);
            if (version >= 8) out.I32(-1);
        }
        out.U32(0); // dropped
        return;
    }
    out.U32(2); // groups
    out.U32(0); // level groups
    out.U32(0); // dropped
    size_t first = 0;
    for (const char* name : {"floor", "wall"}) {
        const size_t n = std::strcmp(name, "floor") == 0 ? r.floors.size() : r.walls.size();
        out.Str(name);
        out.U32(std::strcmp(name, "floor") == 0 ? r.floorFlags : r.wallFlags);
        if (version >= 8) out.U32(0);
        out.U32(uint32_t(n));
        // Triangle i is written as positions 3i, 3i + 1, 3i + 2 and plane i. The numbers run on
        // from floors to walls: after two floors, the first wall is 6, 7, 8 with plane 2.
        for (size_t i = first; i < first + n; ++i) {
            out.U16(uint16_t(i * 3)), out.U16(uint16_t(i * 3 + 1)), out.U16(uint16_t(i * 3 + 2));
            out.U16(uint16_t(i));
        }
        first += n;
    }
}

// The shader list: empty, or (version 2) the surface materials when asked
// for and the textures.
void Shaders(Bytes& out, const std::vector<std::string>& textures, bool surfaces = false,
             const std::vector<Material>& extra = {})
{
    // Extra materials bring in the fixed surface ones as well, since panel material numbers are
    // offset by their count.
    surfaces = surfaces || !extra.empty();
    if (textures.empty() && !surfaces) {
        out.BeginChunk(8, "Shaders");
        out.I32(0);
        out.EndChunk();
        return;
    }
    out.BeginChunk(8, "Shaders", 2);
    out.I32(surfaces ? kSurfaceMaterials + int32_t(extra.size()) : 0);
    auto material = [&out](int32_t code, uint32_t kind, const Vec3& diffuse) {
        out.BeginChunk(2, "material");
        out.I32(code), out.U32(kind);         // collision code, kind
        out.F32(1), out.F32(1), out.F32(1), out.F32(1); // not kept
        out.F32(diffuse.x), out.F32(diffuse.y), out.F32(diffuse.z), out.F32(1); // diffuse
        out.F32(0), out.F32(0), out.F32(0), out.F32(1); // specular: none
        out.F32(0), out.U8(0);                // power, not kept
        out.EndChunk();
    };
    // The fixed materials carry codes from -1 upwards, one less than their position in the list.
    // The extra ones follow with their own codes.
    for (int32_t m = 0; surfaces && m < kSurfaceMaterials; ++m) material(m - 1, 0, {1, 1, 1});
    for (const Material& m : extra) material(m.code, m.kind, m.colour);
    out.I32(int32_t(textures.size()));
    for (const std::string& name : textures) {
        out.BeginChunk(38, name);
        out.Str(name);
        out.U32(0);    // addressing: wrap both ways
        out.U32(1);    // filter: linear
        out.F32(0);    // value
        out.EndChunk();
    }
    out.EndChunk();
}

// One geometry with surfaces is enough, because the file's geometries share a single shader list.
bool AnySurfaces(const std::vector<Room>& geometries)
{
    for (const Room& r : geometries)
        if (r.HasSurfaces()) return true;
    return false;
}

} // namespace

// Returns the block bare, with no chunk header around it, so the caller has to know which version
// it was written for.
std::string WriteSimulationBlock(const Room& room, uint32_t version)
{
    Bytes b;
    SimBlock(b, room, version);
    return b.data;
}

std::string WriteRoomBody(const Room& r)
{
    Bytes out;
    out.U32(0); // map flags
    out.U8(0);  // no extra box
    std::vector<Level> levels = r.levels;
    // A room without levels gets one named after levelName, spanning -1 to 1 on each axis and
    // holding no values. It is added to the local copy, so the room itself is unchanged.
    if (levels.empty()) levels.push_back(Level{r.levelName, {-1, -1, -1}, {1, 1, 1}, {}});
    out.I32(int32_t(levels.size()));
    for (const Level& l : levels) {
        out.Str(l.name);
        out.I32(1); // one volume: identity
        const float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        for (float f : m) out.F32(f);
        out.V3(l.min), out.V3(l.max);
        out.I32(int32_t(l.values.size()));
        for (float v : l.values) out.F32(v);
        out.U8(0);
    }
    out.I32(int32_t(r.entries.size()));
    for (float e : r.entries) out.F32(e), out.U32(0);
    out.I32(0); // marked values
    out.U32(0);
    return out.data;
}

std::string WriteMap(const Map& map)
{
    Bytes out;
    out.Str(map.header);
    out.U32(map.stamp);

    // Rooms and props are both checked because both write parts that may carry surface materials
    // from this list.
    Shaders(out, map.textures, AnySurfaces(map.rooms) || AnySurfaces(map.props), map.materials);

    out.BeginChunk(7, "Geometry");
    out.I32(int32_t(map.rooms.size() + map.props.size()));
    for (const auto* list : {&map.rooms, &map.props})
        for (const Room& r : *list) {
            // Comparing the list's address tells rooms (4) from props (5). The version 8 in this
            // header has to match the 8 passed to SimBlock, which decides whether the extra group
            // word is present.
            out.BeginChunk(list == &map.rooms ? 4 : 5, r.name, 8);
            out.BeginChunk(3, r.name, GeometryVersion(r)); // inner header: its size is the geometry data alone
            GeometryData(out, r);
            out.EndChunk();
            SimBlock(out, r, 8);
            out.EndChunk();
        }
    out.EndChunk();

    out.BeginChunk(9, "Portals");
    out.I32(int32_t(map.portals.size()));
    for (const Portal& p : map.portals) {
        out.BeginChunk(0, p.tag, 2);
        // The count is fixed, so corners has to yield four points.
        out.I32(4);
        for (const Vec3& c : p.corners) out.V3(c);
        out.I32(p.roomA), out.I32(p.roomB);
        out.U8(0); // no model
        out.EndChunk();
    }
    out.EndChunk();

    out.BeginChunk(40, "Occluders");
    out.I32(int32_t(map.occluders.size()));
    // Each string is a record serialised beforehand. The count above is the number of strings, so
    // one string must hold one whole record.
    for (const std::string& o : map.occluders) out.data += o;
    out.EndChunk();

    out.BeginChunk(13, "Lights");
    out.I32(int32_t(map.lights.size()));
    int n = 0;
    for (const Light& l : map.lights) {
        // The number counts lights across the map, tagged ones included: an untagged third light
        // in room 1 becomes "Light1_2".
        const std::string tag = !l.tag.empty() ? l.tag : "Light" + std::to_string(l.room) + "_" + std::to_string(n);
        ++n;
        out.BeginChunk(1, tag, 4);
        out.U32(1);         // format
        out.U32(l.kind);
        out.F32(45.0f);     // cone angle
        out.U32(0), out.U32(0), out.U32(0), out.U32(0);
        out.F32(l.range), out.F32(0);
        out.V3({0, 0, -1}); // direction
        out.F32(1), out.F32(1), out.F32(1), out.F32(1);
        out.V3(l.position);
        out.V3({}), out.V3({});
        out.U8(0);
        out.F32(1), out.F32(1), out.F32(1), out.F32(1);
        out.U8(0), out.U8(0), out.U8(0), out.U8(0);
        out.Str(tag);
        out.Str("");
        out.EndChunk();
    }
    out.EndChunk();

    out.BeginChunk(10, "Objects", 5);
    out.I32(int32_t(map.models.size()));
    for (const PlacedModel& m : map.models) {
        out.BeginChunk(47, m.name); // the entry's header: a container node follows
        out.BeginChunk(47, m.name);
        out.data += m.nodeData;
        // The model reference counts as a child, so a model with two children writes 3.
        out.I32(int32_t((m.model.empty() ? 0 : 1) + m.children.size()));
        if (!m.model.empty()) {
            out.BeginChunk(46, m.model);
            out.U8(1);
            out.EndChunk();
        }
        for (const std::string& c : m.children) out.data += c;
        out.EndChunk();
        out.EndChunk();
    }
    out.EndChunk();

    out.BeginChunk(11, "Rooms");
    out.I32(int32_t(map.rooms.size()));
    for (const Room& r : map.rooms) {
        // Same id, version and tag order as BeginChunk writes, but without a size field, which is
        // why no chunk is opened here.
        out.U32(12);
        out.Str("Version");
        out.U32(3);
        out.Str(r.name);
        out.data += WriteRoomBody(r);
    }
    out.EndChunk();

    out.BeginChunk(34, "TransitionLines");
    out.I32(int32_t(map.lines.size()));
    for (const TransitionLine& l : map.lines) out.Str(l.name), out.V3(l.a), out.V3(l.b);
    out.EndChunk();
    return out.data;
}

namespace {

// Wraps one geometry and its simulation block in the same nesting WriteMap uses, with the id left
// to the caller. The inner chunk closes before SimBlock so that its size covers the geometry data
// alone.
void GeometryChunk(Bytes& out, uint32_t id, const Room& r)
{
    out.BeginChunk(id, r.name, 8);
    out.BeginChunk(3, r.name, GeometryVersion(r));
    GeometryData(out, r);
    out.EndChunk();
    SimBlock(out, r, 8);
    out.EndChunk();
}

} // namespace

// The geometry data sits directly in the "Geometry" chunk, with no outer header and no simulation
// block.
std::string WriteQOB(const Room& geometry, const std::vector<std::string>& textures)
{
    Bytes out;
    out.Str("BeginModel");
    Shaders(out, textures, geometry.HasSurfaces());
    out.BeginChunk(7, "Geometry");
    out.U32(1);
    out.BeginChunk(3, geometry.name, GeometryVersion(geometry));
    GeometryData(out, geometry);
    out.EndChunk();
    out.EndChunk();
    out.Str("EndModel");
    return out.data;
}

// Unlike WriteQOB it adds the simulation block, under id 35, and its shader list names no
// textures.
std::string WriteROB(const Room& geometry)
{
    Bytes out;
    out.Str("BeginModel");
    Shaders(out, {}, geometry.HasSurfaces());
    out.BeginChunk(7, "Geometry");
    out.U32(1);
    GeometryChunk(out, 35, geometry);
    out.EndChunk();
    out.Str("EndModel");
    return out.data;
}

// Writes a complete model section, then an object list with a count of 1, so tree must be one
// serialised root node. An empty header chunk comes before it, whereas WriteMap puts the node
// inside the header.
std::string WritePOB(const std::vector<Room>& geometries, const std::string& tree,
                     const std::vector<std::string>& textures)
{
    Bytes out;
    out.Str("BeginPOB");
    out.U32(1), out.U32(0);
    out.Str("BeginModel");
    Shaders(out, textures, AnySurfaces(geometries));
    out.BeginChunk(7, "Geometry");
    out.I32(int32_t(geometries.size()));
    for (const Room& g : geometries) GeometryChunk(out, 4, g);
    out.EndChunk();
    out.Str("EndModel");
    out.BeginChunk(10, "Objects", 5);
    out.U32(1);
    out.BeginChunk(47, "object");
    out.EndChunk();
    out.data += tree;
    out.EndChunk();
    return out.data;
}

// Children must be finished chunks themselves, for example results of this function, so a tree is
// built from its leaves up. Their bytes count in this node's size.
std::string NodeChunk(uint32_t id, const std::string& tag, const std::string& ownData,
                      const std::vector<std::string>& children)
{
    Bytes out;
    out.BeginChunk(id, tag);
    out.data += ownData;
    out.I32(int32_t(children.size()));
    for (const std::string& c : children) out.data += c;
    out.EndChunk();
    return out.data;
}

// Writes position keys followed by a zero count. KeyframeRotations has the zero count first and
// its keys second, so the two counts keep the same places in both forms.
std::string KeyframeTracks(float start, float end, const std::vector<std::pair<float, Vec3>>& positions)
{
    Bytes out;
    out.U32(0), out.U32(1), out.U32(9);
    out.F32(start), out.F32(end), out.F32(1), out.F32(0);
    out.U8(0), out.U8(0), out.U8(3);
    out.U32(uint32_t(positions.size()));
    for (const auto& [time, at] : positions) out.U32(3), out.U32(0), out.F32(time), out.V3(at);
    out.U32(0);
    return out.data;
}

std::string KeyframeRotations(float start, float end, const std::vector<std::pair<float, Quat>>& rotations)
{
    Bytes out;
    out.U32(0), out.U32(0), out.U32(0);
    out.F32(start), out.F32(end), out.F32(1), out.F32(0);
    out.U8(0), out.U8(0), out.U8(0);
    out.U32(0);
    out.U32(uint32_t(rotations.size()));
    // A rotation key carries an unused vector between its time and the quaternion, which is
    // written x, y, z, w.
    for (const auto& [time, q] : rotations) {
        out.U32(4), out.U32(0), out.F32(time);
        out.V3({});
        out.F32(q.x), out.F32(q.y), out.F32(q.z), out.F32(q.w);
    }
    return out.data;
}

// The data of each pair is copied unchanged into its own chunk, in the order given.
std::string WriteANM(const std::vector<std::pair<std::string, std::string>>& chunks)
{
    Bytes out;
    out.Str("BeginANM");
    out.U32(1), out.U32(0);
    out.I32(int32_t(chunks.size()));
    for (const auto& [tag, data] : chunks) {
        out.BeginChunk(50, tag);
        out.data += data;
        out.EndChunk();
    }
    return out.data;
}

std::string ModelReference(const std::string& model, bool shared)
{
    Bytes out;
    out.BeginChunk(46, model);
    out.U8(shared ? 1 : 0);
    out.EndChunk();
    return out.data;
}

// Fills one particle chunk in a fixed field order, mixing the given parameters with constants. No
// field names are stored, so moving a line shifts what follows it.
std::string ParticleSystemChunk(const ParticleSystem& p)
{
    Bytes out;
    out.BeginChunk(51, p.tag, 3);
    out.U8(0);
    const float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (float f : rotation) out.F32(f);
    out.V3(p.position);
    // The short controller form: start and loop modes, a word, the times,
    // speed 1, offset 0, restart pending, held, a byte.
    out.U32(p.startMode), out.U32(p.loopMode), out.U32(0);
    out.F32(p.startTime), out.F32(p.endTime), out.F32(1), out.F32(0);
    out.U8(1), out.U8(1), out.U8(0);
    out.U32(p.rendererKind), out.U32(p.directionStyle);
    out.Str(p.params);
    for (float f : {p.emitWidth, p.emitHeight, 0.0f, p.speed, p.speedVariance, p.sizeIn, p.sizeOut}) out.F32(f);
    out.U32(0), out.U32(0);
    for (float f : {p.lifeTime, p.lifeVariance, p.size, p.sizeVariance, 0.0f}) out.F32(f);
    out.U32(p.emitContinuously);
    out.U32(0), out.V3({0, 0, 1}), out.F32(0); // no fixed axis
    out.V3(p.direction), out.V3({1, 0, 0}), out.V3({0, 1, 0});
    out.F32(p.jitter), out.U32(p.directionMode);
    for (float f : {p.thetaCentre, p.thetaRange, p.phiCentre, p.phiRange, p.spinPeriod, p.spinVariance, 0.0f,
                    0.0f, 0.0f})
        out.F32(f);
    out.U32(p.particleKind), out.F32(0);
    out.F32(p.simStart), out.F32(p.simEnd), out.F32(0);
    out.F32(p.emitStart), out.F32(p.emitEnd), out.U32(1);
    out.U32(p.capacity);
    // Kinds 0 and 2 get a presence byte and, when set, a texture name. Other kinds get not even
    // the byte, and their texture is ignored.
    if (p.rendererKind == 0 || p.rendererKind == 2) {
        out.U8(p.texture.empty() ? 0 : 1);
        if (!p.texture.empty()) out.Str(p.texture);
    }
    // Each force must be a whole record, such as ConstantForce or FalloffForce returns. Those two
    // differ in their first word, 1 and 0.
    out.U32(uint32_t(p.forces.size()));
    for (const std::string& f : p.forces) out.data += f;
    out.U32(uint32_t(p.colliders.size()));
    for (const std::string& c : p.colliders) out.data += c;
    out.EndChunk();
    return out.data;
}

std::string ConstantForce(float magnitude, const Vec3& direction)
{
    Bytes out;
    out.U32(1), out.F32(magnitude), out.V3(direction);
    return out.data;
}

std::string FalloffForce(uint32_t mode, float strength, float falloff, const Vec3& centre, const Vec3& direction)
{
    Bytes out;
    out.U32(0), out.U32(mode), out.F32(strength), out.F32(falloff), out.V3(centre), out.V3(direction);
    return out.data;
}

std::string NodeRecord(const std::string& model, const Vec3& position)
{
    Bytes out;
    out.Str(model);
    const float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (float f : rotation) out.F32(f);
    out.V3(position);
    return out.data;
}

// Adds ten triangles: two for the top as floors and eight for the sides as walls, with no bottom.
// With lo below hi on each axis the top faces up and the sides face outwards. The room gains 30
// corners, so coordinates or colours filled in earlier no longer match and GeometryData leaves
// them out.
void AddBox(Room& room, const Vec3& lo, const Vec3& hi)
{
    const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                       {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    room.floors.push_back({c[4], c[5], c[6]});
    room.floors.push_back({c[4], c[6], c[7]});
    const int sides[4][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& q : sides) {
        room.walls.push_back({c[q[0]], c[q[1]], c[q[2]]});
        room.walls.push_back({c[q[0]], c[q[2]], c[q[3]]});
    }
}

// The group is not written here; WriteGeometryStore adds it after each triangle.
void WriteFloorTriangle(Bytes& out, const FloorTriangleRec& t)
{
    out.U16(t.index);
    out.F32(t.top), out.F32(t.bottom), out.U32(t.kept);
    for (float f : t.lines) out.F32(f);
    for (uint8_t s : t.inside) out.U8(s);
}

void WriteWall(Bytes& out, const WallRec& w)
{
    out.U16(w.flags);
    out.V3(w.min), out.V3(w.max), out.V2(w.footStart), out.V2(w.footEnd), out.V2(w.footDirection), out.V3(w.facing);
    for (float f : w.plane) out.F32(f);
    for (float f : w.line) out.F32(f);
    out.V2(w.normal);
}

// Two floor lists of the same form, then walls, then cylinders, each behind its own count. An
// empty list is still written as a zero.
std::string WriteGeometryStore(const GeometryStoreRec& s)
{
    Bytes out;
    for (const auto* list : {&s.floors, &s.seconds}) {
        out.U32(uint32_t(list->size()));
        for (const FloorTriangleRec& t : *list) WriteFloorTriangle(out, t), out.U16(t.group);
    }
    out.U32(uint32_t(s.walls.size()));
    for (const WallRec& w : s.walls) WriteWall(out, w);
    out.U32(uint32_t(s.cylinders.size()));
    for (const CylinderRec& c : s.cylinders) out.V3(c.position), out.F32(c.radius), out.F32(c.secondRadius), out.F32(c.height);
    return out.data;
}

std::string WritePathPoint(const PathPointRec& p)
{
    Bytes out;
    out.V3(p.position);
    out.U32(uint32_t(p.links.size()));
    for (const auto& l : p.links) out.I32(l.first), out.F32(l.second);
    return out.data;
}

std::string WriteRoutes(const std::vector<RouteRec>& routes)
{
    Bytes out;
    out.U32(uint32_t(routes.size()));
    for (const RouteRec& r : routes) {
        out.U32(uint32_t(r.points.size()));
        for (uint32_t p : r.points) out.U32(p);
        out.F32(r.cost), out.I32(r.first), out.I32(r.second);
    }
    return out.data;
}

// The three bytes go out as second, first, third, so sorting them by name would change the format.
std::string WriteCoverPoint(const CoverPointRec& c)
{
    Bytes out;
    out.V3(c.position), out.V2(c.a), out.V2(c.b), out.F32(c.reach);
    out.U8(c.second), out.U8(c.first), out.U8(c.third);
    return out.data;
}

} // namespace mapwriter
