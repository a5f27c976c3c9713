// Test support: writes map files and scene-cache records from a short
// description, field by field from the file layouts, so that the world's
// readers can be checked against bytes they did not write themselves.
//
// The map: header ("BeginMap 3.0" unless the map says otherwise), stamp, the
// shader list (id 8: empty, or with the map's materials and textures, see
// Map::textures and Map::materials; a material chunk's two words are its
// collision code and its kind),
// one room geometry per room (id 4, chunk version 8:
// geometry data version 4 with one part (5 with helper points), then the simulation block with a
// "floor" and a "wall" group of own geometry) and one geometry entry of id 5
// per prop (the same form), the portals (id 0, version 2, four corners), an empty occluder
// list, the lights (id 1, version 4, format 1), the placed models (object list
// version 5: an entry header, then a container node chunk whose own data the
// caller gives as bytes, with one model-reference child), then the room list
// (id 11, room records of version 3 with one level each) and the transition
// lines (id 34). Every chunk size is back-patched once its body is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mapwriter {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};
struct Vec2 {
    float x = 0, y = 0;
};

// Little-endian byte buffer with chunk headers whose sizes are patched at End.
class Bytes {
public:
    void U8(uint8_t v) { data.push_back(char(v)); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float v);
    void V3(const Vec3& v) { F32(v.x), F32(v.y), F32(v.z); }
    void V2(const Vec2& v) { F32(v.x), F32(v.y); }
    // u32 count (text + terminating zero), the text, the zero.
    void Str(const std::string& s);
    // Header {size, id, tag} or, with a version, {size, id, "Version", version, tag}.
    void BeginChunk(uint32_t id, const std::string& tag, int64_t version = -1);
    void EndChunk();
    size_t Size() const { return data.size(); }

    std::string data;

private:
    struct Open {
        size_t sizeAt;
        size_t bodyAt;
        uint32_t id;
    };
    std::vector<Open> open_;
};

struct Triangle {
    Vec3 a, b, c;
};
struct Level {
    std::string name;
    Vec3 min{-1, -1, -1}, max{1, 1, 1}; // one volume, identity transform
    std::vector<float> values;          // level-map values
};
// A named helper point of a geometry: its rotation's rows (the third is the
// direction the point faces) and its position in the geometry's frame.
struct Helper {
    std::string name;
    Vec3 position;
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};
// A part of a geometry drawn after its floors and walls, with no collision
// group: a lamp's glowing pane, a moving texture. Material: an index into
// Map::materials (-1: none).
struct Panel {
    std::vector<Triangle> triangles;
    std::vector<Vec2> uvs; // one per corner; empty: no coordinate set
    int32_t texture = -1, material = -1;
};
struct Room {
    std::string name;                // the decimal room number ("0", "1", …)
    std::vector<Triangle> floors;    // group "floor"
    std::vector<Triangle> walls;     // group "wall"
    std::string levelName = "level0";
    std::vector<Level> levels;       // empty: one level named levelName with a unit volume
    std::vector<float> entries;      // level-map entries (second word 0, none marked)
    uint32_t floorFlags = 0, wallFlags = 0; // the two groups' flag words
    // Stage-0 textures of the floor and the wall triangles (indexes into the
    // file's texture list; -1: none) and one texture coordinate per corner,
    // floors first, then walls (empty: no coordinate set). Textured floors
    // and walls with different textures are written as two parts.
    int32_t floorTexture = -1, wallTexture = -1;
    std::vector<Vec2> uvs;
    // Vertex colours (red, green, blue; alpha 1) per corner in the same
    // order; empty: white.
    std::vector<Vec3> colours;
    // Helper points; a geometry with any is written as data version 5.
    std::vector<Helper> helpers;
    // Collision material codes of the floors and the walls (-1 to 25, the
    // surface table's codes; kNoSurface: not written). A geometry with either
    // set writes its floors and its walls as parts of their own, each with
    // the material of its code (see Map), and its simulation block mirrors
    // those parts (groups "floor" and "wall", link -1), so that the polygons
    // take their surface from the part's material.
    static constexpr int32_t kNoSurface = -2;
    int32_t floorSurface = kNoSurface, wallSurface = kNoSurface;
    std::vector<Panel> panels;
    bool HasSurfaces() const { return floorSurface != kNoSurface || wallSurface != kNoSurface; }
};
struct Portal {
    std::string tag = "door";
    Vec3 corners[4];
    int32_t roomA = 0, roomB = 0;
};
struct Light {
    int32_t room = 0;                // tag "Light<room>_<n>" unless tag is set
    uint32_t kind = 1;
    Vec3 position;
    float range = 5.0f;
    std::string tag;
};
struct PlacedModel {
    std::string name;                // "<room>_<rest>"
    std::string model;               // geometry the node refers to; empty: no child
    std::string nodeData;            // the container node's own stream form (bytes)
    std::vector<std::string> children; // further child node chunks (bytes), after the model's
};
struct TransitionLine {
    std::string name;
    Vec3 a, b;
};
// A material written after the surface materials: its collision code, its
// kind word (0 plain, 6 glowing: the map's light) and diffuse colour.
struct Material {
    int32_t code = -1;
    uint32_t kind = 0;
    Vec3 colour{1, 1, 1};
};

struct Map {
    std::string header = "BeginMap 3.0";
    uint32_t stamp = 0x12345678;
    std::vector<Room> rooms;
    std::vector<Room> props;         // geometries only made available by name (id 5)
    std::vector<Portal> portals;
    std::vector<Light> lights;
    std::vector<PlacedModel> models;
    std::vector<TransitionLine> lines;
    std::vector<std::string> occluders; // whole occluder chunks, as bytes
    // The shader list's textures (chunk version 2: one texture entry of id 38
    // per name, wrapped, linear filter); empty, and no geometry with
    // surfaces: an empty list. A file with a geometry with surfaces writes 27
    // white materials, material i of collision code i - 1 (MaterialOfCode).
    std::vector<std::string> textures;
    // Materials after the 27 surface ones (which a map with any is written
    // with), for panels.
    std::vector<Material> materials;
};

// The material index a geometry with surfaces gives a part of the code.
inline int32_t MaterialOfCode(int32_t code) { return code + 1; }
constexpr int32_t kSurfaceMaterials = 27;

std::string WriteMap(const Map& map);
// Model files of one geometry (the room's triangles): ".qob" (geometry chunk
// id 3) and ".rob" (id 35: inner header, geometry data, simulation block).
// A ".qob" may name its textures (the geometry's texture indexes refer to them).
std::string WriteQOB(const Room& geometry, const std::vector<std::string>& textures = {});
std::string WriteROB(const Room& geometry);
// A ".pob": the geometries, then the object list (version 5) with one node
// tree given as bytes (node chunks, see NodeChunk).
std::string WritePOB(const std::vector<Room>& geometries, const std::string& tree,
                     const std::vector<std::string>& textures = {});
// A container node chunk (id 47 to 52) with its own data and child chunks.
std::string NodeChunk(uint32_t id, const std::string& tag, const std::string& ownData,
                      const std::vector<std::string>& children);
// A keyframed node's tracks in the model and animation form: the short
// controller form (loop mode 1, times start to end), linear position keys
// (type 3) at the given times and places, no rotation keys.
std::string KeyframeTracks(float start, float end, const std::vector<std::pair<float, Vec3>>& positions);
// A keyframed node's tracks in the model and animation form, played once and
// held: the short controller form (loop mode 0, times start to end), no
// position keys, spherical rotation keys (type 4) at the given times.
std::string KeyframeRotations(float start, float end, const std::vector<std::pair<float, Quat>>& rotations);
// An ".anm": "BeginANM", two u32, then per entry a chunk tagged with the
// node's name holding its animation data.
std::string WriteANM(const std::vector<std::pair<std::string, std::string>>& chunks);
// A particle system's node chunk (id 51, version 3) in the model files' form:
// the loader's byte, a 4 by 3 transform (identity rotation, the position),
// the short controller form, the emitter settings in the reader's order, the
// capacity, the sprite or triangle renderer's texture, then the force list
// and the collider list (entries given as bytes: type id and body).
struct ParticleSystem {
    std::string tag = "particles";
    Vec3 position;
    uint32_t startMode = 0, loopMode = 0;
    float startTime = 0, endTime = 9600; // ticks of 1/4800 s
    uint32_t rendererKind = 0;           // 0 sprites, 2 triangles, 3 none
    uint32_t directionStyle = 6;
    std::string params;                  // "key=value" lines
    float emitWidth = 0, emitHeight = 0, speed = 1, speedVariance = 0, sizeIn = 0, sizeOut = 0;
    float lifeTime = 1, lifeVariance = 0, size = 0.1f, sizeVariance = 0;
    uint32_t emitContinuously = 1;
    Vec3 direction{0, 0, 1};
    float jitter = 0;
    uint32_t directionMode = 1;
    float thetaCentre = 0, thetaRange = 0, phiCentre = 0, phiRange = 0, spinPeriod = 0, spinVariance = 0;
    uint32_t particleKind = 0;
    float simStart = 0, simEnd = 2, emitStart = 0, emitEnd = 1; // seconds
    uint32_t capacity = 32;
    std::string texture;                 // empty: untextured
    std::vector<std::string> forces, colliders;
};
std::string ParticleSystemChunk(const ParticleSystem& p);
// Affector entries: a constant force (type 1) and a falloff force (type 0).
std::string ConstantForce(float magnitude, const Vec3& direction);
std::string FalloffForce(uint32_t mode, float strength, float falloff, const Vec3& centre, const Vec3& direction);
// A model-reference chunk (id 46).
std::string ModelReference(const std::string& model, bool shared);
// A group node's model record: the model name, then a 4x3 transform (identity
// rotation, the position as translation).
std::string NodeRecord(const std::string& model, const Vec3& position);
// The triangles of an axis-aligned box: its top as floors, its sides as walls.
void AddBox(Room& room, const Vec3& min, const Vec3& max);
// A room record's body after its name (version 3): map flags, no extra box,
// the levels and the level-map entries.
std::string WriteRoomBody(const Room& room);
// The simulation block of a room geometry alone (vertices, planes, groups).
std::string WriteSimulationBlock(const Room& room, uint32_t version);

// ---- scene-cache records

struct FloorTriangleRec {
    uint16_t index = 0, group = 0;
    float top = 0, bottom = 0;
    uint32_t kept = 0;
    float lines[9] = {};
    uint8_t inside[3] = {};
};
struct WallRec {
    uint16_t flags = 0;
    Vec3 min, max;
    Vec2 footStart, footEnd, footDirection;
    Vec3 facing;
    float plane[4] = {0, 0, 1, 0};
    float line[3] = {};
    Vec2 normal;
};
struct CylinderRec {
    Vec3 position;
    float radius = 0, secondRadius = 0, height = 0;
};
struct GeometryStoreRec {
    std::vector<FloorTriangleRec> floors, seconds;
    std::vector<WallRec> walls;
    std::vector<CylinderRec> cylinders;
};
struct PathPointRec {
    Vec3 position;
    std::vector<std::pair<int32_t, float>> links;
};
struct RouteRec {
    std::vector<uint32_t> points;
    float cost = 0;
    int32_t first = -1, second = -1;
};
struct CoverPointRec {
    Vec3 position;
    Vec2 a, b;
    float reach = 0;
    uint8_t first = 0, second = 0, third = 0;
};

void WriteFloorTriangle(Bytes& out, const FloorTriangleRec& t); // 53 bytes, no group index
void WriteWall(Bytes& out, const WallRec& w);                   // 98 bytes
std::string WriteGeometryStore(const GeometryStoreRec& s);
std::string WritePathPoint(const PathPointRec& p);
std::string WriteRoutes(const std::vector<RouteRec>& routes);
std::string WriteCoverPoint(const CoverPointRec& c);

} // namespace mapwriter
