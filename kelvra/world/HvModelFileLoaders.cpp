/*
 * Reads three chunked binary model formats into scene nodes: one geometry, one geometry with an
 * optional collision model behind it, and a whole node tree with a list of geometries. Material
 * and texture tables are read first and kept in the loader, because mesh parts refer to them by
 * index. The tree loader uses a single geometry loader for its whole list, puts the results into
 * the shared HvModelCache, and then reads nodes that name those geometries by tag, so the order of
 * the sections matters. Failure comes back as false or null, and a refused read can leave a partly
 * filled geometry node behind.
 */
#include "world/HvModelFileLoaders.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/MappedFile.h"
#include "foundation/HvFileData.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvStreamIO.h"
#include "scene/HvSceneInterface.h"
#include "scene/animation/CharacterLoader.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/nodes/HvInstanceNode.h"
#include "scene/nodes/HvKeyframedNode.h"
#include "scene/nodes/HvLODNode.h"
#include "scene/lights/HvProjectedLight.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "world/HvPolygonModel.h"

namespace {

// Shared by all loaders of the process. ReadGeometryChunkBody looks at it several times for one
// geometry, so it must not change while a read is under way.
HvPolygonModelReader g_polygonReader = nullptr;

bool ReadColour(std::istream& in, float out[4])
{
    for (int i = 0; i < 4; ++i)
        if (!ReadLE(in, out[i])) return false;
    return true;
}

// The short-circuit keeps the file order x, y, z and stops at the first failed read, which may
// leave v half written.
bool ReadVec3(std::istream& in, HvVector3& v) { return ReadLE(in, v.x) && ReadLE(in, v.y) && ReadLE(in, v.z); }

// A failed stream gives -1, which lies below any real limit, so a position check means something
// only after the reads before it have been checked.
int64_t Tell(std::istream& in) { return static_cast<int64_t>(in.tellg()); }

// The text of a string read from a file, never null.
const char* Text(const HvString& s) { return s.CStr(); }

// Case-sensitive substring match, so a token with extra text around the word still passes.
bool ContainsText(const HvString& s, const char* what) { return std::strstr(Text(s), what) != nullptr; }

} // namespace

// Negative lengths are refused before the cast, which would turn -1 into 18446744073709551615.
bool HvChunkBodyFits(std::istream& in, int64_t n) { return n >= 0 && HvStreamFits(in, uint64_t(n)); }

// ------------------------------------------------------------------ QOB

namespace {

// A character file's model, read by a loader of its own.
bool ReadCharacterModel(std::istream& in, HvGeometryNode& node, uint32_t mode)
{
    // A loader of its own gives the nested model its own material and texture tables, so the
    // tables of a loader that is in the middle of a file stay as they are.
    HvQOBLoader loader;
    return loader.ReadModel(in, node, mode);
}

} // namespace

// Every model loader makes the character files' model reader available.
HvQOBLoader::HvQOBLoader() { CharacterLoader::SetModelReader(&ReadCharacterModel); }
// Empties the texture table through the same call that ReadShaderList uses to size it.
HvQOBLoader::~HvQOBLoader() { ResetTextures(0); }

// The mapped file lives only as long as this call, so nothing kept in the node may point into the
// stream. A file that is not found or not opened leaves the node untouched; one refused by
// ReadModel may already have given it positions and parts.
bool HvQOBLoader::Load(const HvString& name, HvGeometryNode& node, int32_t flags, bool resolve)
{
    std::string path;
    if (!HvResolveModelFile(name, resolve, path)) {
        HvLog::Line("HvQOBLoader::Load: Could not find file ", Text(name));
        return false;
    }
    HvMappedFile file;
    if (!file.Open(path.c_str(), true) || !file.GetStream()) {
        HvLog::Line("HvQOBLoader::Load: Could not open file ", Text(name));
        return false;
    }
    const bool ok = ReadModel(*file.GetStream(), node, uint32_t(flags));
    if (!ok) HvLog::Line("HvQOBLoader: model file ", Text(name), " refused");
    return ok;
}

// Logs a state the first time it is met and stays quiet after that, so a file with hundreds of
// such records gives one line.
void HvQOBLoader::NoteUndefined(Undefined state)
{
    static constexpr const char* kNames[kUndefinedCount] = {
        "render objects of kind 53", "the surface use mark", "blend word 5", "the texture colour factor and tint",
        "the texture preload queue", "the translucent mark", "the light map of marker D"};
    // One bit per state in a byte, which leaves room for eight states. State 3 gives 8; once that
    // bit is set in undefinedSeen the next call with state 3 returns early.
    const uint8_t bit = uint8_t(1u << state);
    if (state >= kUndefinedCount || (undefinedSeen & bit)) return;
    undefinedSeen |= bit;
    HvLog::Line("HvQOBLoader: the file uses ", kNames[state], ", which nothing defines; skipped");
}

// The shader list has to come before the geometry, since ReadPart checks part references against
// the material and texture tables. Bounds and drawing states are worked out last, after the end
// marker has been read, so a refused file does not reach them.
bool HvQOBLoader::ReadModel(std::istream& in, HvGeometryNode& node, uint32_t flags)
{
    BeginFile();
    if (!CheckBegin(in)) {
        HvLog::Line("HvQOBLoader: File is not of type .QOB");
        return false;
    }
    if (!ReadShaderList(in, flags)) {
        HvLog::Line("HvQOBLoader: Problem loading materials.");
        return false;
    }
    if (!ReadGeometrySection(in, node)) {
        HvLog::Line("HvQOBLoader: Problem loading geometry.");
        return false;
    }
    if (!CheckEnd(in)) return false;
    node.UpdateBounds();
    // Drawing applies only resolved states: a model read on its own (a
    // character file's, one read by name) is ready to draw, as the model
    // files' geometries are.
    node.Prepare();
    return true;
}

// Accepts a longer string that contains the word, whereas POBLoader::ReadFile wants its BeginModel
// token to match exactly.
bool HvQOBLoader::CheckBegin(std::istream& in)
{
    HvString s;
    return HvString::Read(in, s) && ContainsText(s, "BeginModel");
}

// The end marker's content does not matter; it must be there.
bool HvQOBLoader::CheckEnd(std::istream& in)
{
    HvString s;
    return HvString::Read(in, s);
}

// Handles two layouts. Up to version 1 a single record describes material i and texture i
// together; later versions hold a material table followed by a texture table with its own count.
// Both tables of the loader are replaced, and a failure part way leaves the remaining entries at
// their defaults.
bool HvQOBLoader::ReadShaderList(std::istream& in, uint32_t flags)
{
    // Taken before the header is read: ChunkBodyBytes needs the header's start and its end to work
    // out how long the body is.
    const int64_t start = Tell(in);
    HvChunkHeader h;
    if (!ReadChunkHeader(in, h)) return false;
    if (h.size == 0) return false;
    if (h.id != 8) {
        HvLog::Line("HvQOBLoader: Invalid shader list header.");
        return false;
    }
    if (!HvChunkBodyFits(in, ChunkBodyBytes(h, start, Tell(in)))) {
        HvLog::Line("HvQOBLoader: shader list size ", h.size, " does not fit its header or the file");
        return false;
    }
    int32_t m = 0;
    if (!ReadLE(in, m) || m < 0) return false;
    // A material chunk holds at least a header and its fixed fields.
    if (!HvStreamHolds(in, uint64_t(m), 40)) {
        HvLog::Line("HvQOBLoader: ", m, " materials do not fit the file");
        return false;
    }
    // Memory is taken only now that the count has been held against the stream: 1000 materials at
    // 40 bytes need 40000 bytes still to come.
    materials.assign(size_t(m), HvLoaderMaterial{});
    // In the combined layout record i fills entry i of both tables, so they start with equal
    // sizes. The later layout sizes the textures again from its own count.
    ResetTextures(size_t(m));
    if (h.version <= 1) {
        for (int32_t i = 0; i < m; ++i)
            if (!ReadCombinedMaterial(in, i, flags)) {
                HvLog::Line("HvQOBLoader: Unable to load material [", i, "]");
                return false;
            }
        return true;
    }
    for (int32_t i = 0; i < m; ++i)
        if (!ReadMaterialOnly(in, i)) {
            HvLog::Line("HvQOBLoader: Unable to load material [", i, "]");
            return false;
        }
    // The texture count is independent of the material count. A texture record takes at least 21
    // bytes, so 100 textures need 2100 bytes left in the stream.
    int32_t x = 0;
    if (!ReadLE(in, x) || x < 0 || !HvStreamHolds(in, uint64_t(x), 21)) return false;
    ResetTextures(size_t(x));
    for (int32_t i = 0; i < x; ++i)
        if (!ReadTexture(in, i)) {
            HvLog::Line("HvQOBLoader: Unable to load texture [", i, "]");
            return false;
        }
    return true;
}

namespace {

// Checks the id and nothing else; the layout of the fields behind it is chosen by the version of
// the enclosing list, not by this header.
bool ReadMaterialHeader(std::istream& in)
{
    HvChunkHeader h;
    if (!ReadChunkHeader(in, h)) return false;
    if (h.id != 2) {
        HvLog::Line("HvQOBLoader: Error reading material header.");
        return false;
    }
    return true;
}

// Colours c1 (dropped), c2 (diffuse), c3 (specular), power, one dropped byte.
bool ReadMaterialColours(std::istream& in, HvLoaderMaterial& m)
{
    // These 16 bytes must still be read, or the diffuse colour would be filled from the wrong
    // place and every later field would shift.
    float c1[4];
    uint8_t dropped = 0;
    if (!ReadColour(in, c1) || !ReadColour(in, m.diffuse) || !ReadColour(in, m.specular) || !ReadLE(in, m.power) ||
        !ReadLE(in, dropped))
        return false;
    // Ambient is not taken from the file; its components are set to 1 for each material.
    for (float& a : m.ambient) a = 1.0f;
    return true;
}

// The comparison is exact, so besides an empty name only the lower-case spellings count.
bool IsNoTexture(const HvString& name)
{
    const char* t = Text(name);
    return *t == 0 || std::strcmp(t, "null") == 0 || std::strcmp(t, "none") == 0;
}

} // namespace

// The index must lie in both tables, which ReadShaderList has just sized alike. Entries are
// written after the last read has succeeded, so a broken record leaves its two slots at their
// defaults.
bool HvQOBLoader::ReadCombinedMaterial(std::istream& in, int32_t index, uint32_t)
{
    if (!ReadMaterialHeader(in)) return false;
    HvLoaderTexture t;
    uint32_t value = 0;
    HvLoaderMaterial m;
    if (!HvString::Read(in, t.name) || !ReadLE(in, m.surfaceCode) || !ReadLE(in, value) || !ReadLE(in, m.kind))
        return false;
    if (!ReadMaterialColours(in, m)) return false;
    if (IsNoTexture(t.name)) t.name = HvString("");
    t.name.ToLower();
    t.value = float(value);
    // This record carries no address, filter or blend words, so fixed ones are filled in.
    t.addressWord = 3, t.filterWord = 0, t.blendWord = 1;
    // Has to run before the move below, which empties t. A texture with an empty name gets no
    // surface but still takes its slot, keeping the indices aligned.
    if (t.name.Length() > 0) AcquireTextureSurface(t);
    materials[size_t(index)] = m;
    textures[size_t(index)] = std::move(t);
    return true;
}

// Material fields without a texture; the textures follow in a table of their own, and parts join
// the two by separate indices.
bool HvQOBLoader::ReadMaterialOnly(std::istream& in, int32_t index)
{
    if (!ReadMaterialHeader(in)) return false;
    HvLoaderMaterial m;
    if (!ReadLE(in, m.surfaceCode) || !ReadLE(in, m.kind) || !ReadMaterialColours(in, m)) return false;
    materials[size_t(index)] = m;
    return true;
}

bool HvQOBLoader::ReadTexture(std::istream& in, int32_t index)
{
    HvChunkHeader h;
    if (!ReadChunkHeader(in, h)) return false;
    if (h.id != 38) {
        HvLog::Line("HvQOBLoader: Error reading texture header.");
        return false;
    }
    HvLoaderTexture t;
    // Before version 2 the field is not in the file, and t.special keeps its default.
    if (h.version >= 2 && !ReadLE(in, t.special)) return false;
    if (!HvString::Read(in, t.name) || !ReadLE(in, t.addressWord) || !ReadLE(in, t.filterWord) ||
        !ReadLE(in, t.value))
        return false;
    t.name.ToLower();
    // Words 0, 1 and 2 are kept and larger ones become 3: a 7 in the file is stored as 3.
    if (t.filterWord > 2) t.filterWord = 3;
    if (t.special) {
        if (!ReadLE(in, t.generated) || !ReadLE(in, t.generatorByte) || !ReadLE(in, t.generatorA) ||
            !ReadLE(in, t.generatorB) || !ReadVec3(in, t.generatorVector))
            return false;
        // Names for the faces follow only when the texture is not generated. They must be read
        // exactly then, because the next texture record starts right behind them.
        if (!t.generated)
            for (HvString& face : t.faces)
                if (!HvString::Read(in, face)) return false;
    }
    t.blendWord = 1;
    // The name is already in lower case, so "None" matches too. The entry is stored even without a
    // surface, since parts count texture indices over the whole table.
    if (!(t.name == "none")) AcquireTextureSurface(t);
    textures[size_t(index)] = std::move(t);
    return true;
}

bool HvQOBLoader::ReadGeometrySection(std::istream& in, HvGeometryNode& node)
{
    HvChunkHeader list;
    if (!ReadChunkHeader(in, list) || list.id != 7 || list.size == 0) {
        HvLog::Line("HvQOBLoader: Error reading geometry header.");
        return false;
    }
    uint32_t count = 0; // one geometry is read whatever it says
    if (!ReadLE(in, count)) return false;
    HvChunkHeader g;
    if (!ReadChunkHeader(in, g) || g.size == 0) {
        HvLog::Line("HvQOBLoader: Error reading geometry header.");
        return false;
    }
    if (g.id != 3) {
        HvLog::Line("HvQOBLoader: File is not of type .QOB");
        return false;
    }
    // Tested before the limit is formed, so the limit lies inside the file. A body that starts at
    // 500 with size 1200 gives limit 1700.
    if (!HvChunkBodyFits(in, g.size)) return false;
    return ReadGeometryData(in, node, g.version, Tell(in) + int64_t(g.size));
}

namespace {

// Gram-Schmidt on the rows, then the quaternion of the orthonormal matrix.
HvQuaternion RotationOf(const float m[9])
{
    HvVector3 r0(m[0], m[1], m[2]), r1(m[3], m[4], m[5]);
    // Gives a zero vector for a row too short to divide by; the callers below test for that zero
    // and choose a replacement.
    auto normalise = [](HvVector3 v) {
        const float len = v.Length();
        return len > 1e-12f ? v * (1.0f / len) : HvVector3(0, 0, 0);
    };
    r0 = normalise(r0);
    if (r0.Length() == 0.0f) r0 = HvVector3(1, 0, 0);
    // Removes from the second row its part along the first. With r0 = (1, 0, 0) and r1 = (0.5,
    // 0.5, 0), the projection is 0.5, which leaves (0, 0.5, 0) and normalises to (0, 1, 0).
    r1 = normalise(r1 - r0 * (r0.x * r1.x + r0.y * r1.y + r0.z * r1.z));
    if (r1.Length() == 0.0f) r1 = std::fabs(r0.x) < 0.9f ? normalise(HvVector3(0, 1, 0) - r0 * r0.y)
                                                          : normalise(HvVector3(0, 0, 1) - r0 * r0.z);
    // The third row is the cross product of the first two and m[6] to m[8] are not used, so a
    // mirrored matrix in the file loses its mirroring. Rows (1, 0, 0) and (0, 1, 0) give (0, 0,
    // 1).
    const HvVector3 r2(r0.y * r1.z - r0.z * r1.y, r0.z * r1.x - r0.x * r1.z, r0.x * r1.y - r0.y * r1.x);
    HvMatrix3 rotation{r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z};
    HvQuaternion q;
    q.FromMatrix(rotation);
    return q;
}

} // namespace

// limit is an absolute stream position, not a length. Positions are replaced while parts and
// locators are added to what the node holds, so the node should be a fresh one. The version
// decides which fields exist: two flags from 7 on, locators from 5 on.
bool HvQOBLoader::ReadGeometryData(std::istream& in, HvGeometryNode& node, uint32_t version, int64_t limit)
{
    // The list describes the parts of the latest geometry only, while the material and texture
    // tables stay for the next geometry of the same file.
    partReferences.clear();
    uint8_t flag2 = 0, flag3 = 0;
    if (version >= 7 && (!ReadLE(in, flag2) || !ReadLE(in, flag3))) return false;
    uint32_t positions = 0;
    if (!ReadLE(in, positions)) return false;
    // A position takes 12 bytes, three floats. The upper bound is there because faces name
    // positions with 16-bit indices.
    if (positions > kMax16 || !HvStreamHolds(in, positions, 12)) {
        HvLog::Line("HvQOBLoader: ", positions, " positions do not fit the geometry");
        return false;
    }
    HvArray<HvVector3> pos(1);
    if (!pos.SetSizeNoCopy(int32_t(positions))) return false;
    for (uint32_t i = 0; i < positions; ++i)
        if (!ReadVec3(in, pos[int32_t(i)])) return false;
    // Must be in the node before the part loop: ReadPart checks face indices against these
    // positions and computes planes from them.
    node.positions = std::move(pos);
    node.fileFlag2 = flag2, node.fileFlag3 = flag3;

    uint32_t parts = 0;
    if (!ReadLE(in, parts)) return false;
    // The smallest part is a few words of references and counts.
    if (parts > kMax16 || !HvStreamHolds(in, parts, 16)) {
        HvLog::Line("HvQOBLoader: ", parts, " parts do not fit the geometry");
        return false;
    }
    for (uint32_t p = 0; p < parts; ++p)
        if (!ReadPart(in, node, version, limit)) return false;

    if (version >= 5) {
        uint32_t n = 0;
        // Twelve floats take 48 of the 52 bytes, which leaves 4 as the least room for the name.
        if (!ReadLE(in, n) || !HvStreamHolds(in, n, 52)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            HvNamedLocator loc;
            float m[12];
            if (!HvString::Read(in, loc.name)) return false;
            for (float& f : m)
                if (!ReadLE(in, f)) return false;
            // The first nine floats are the rotation rows and the last three the position.
            loc.position = HvVector3(m[9], m[10], m[11]);
            loc.rotation = RotationOf(m);
            // A plain pointer back to the node, so the node must stay at its address for as long
            // as the locators are used.
            loc.owner = &node;
            node.locators.Append(loc);
        }
    }
    // Data that ends short of the limit is accepted here; ReadGeometryChunkBody is stricter and
    // wants the bytes filled exactly.
    if (Tell(in) > limit) {
        HvLog::Line("HvQOBLoader: geometry data runs past its chunk");
        return false;
    }
    return true;
}

// Reads references, faces and vertices in file order, checks them, and only then builds the part.
// The node gains the part in one step near the end, so a refused part is not added to it, though
// parts read earlier remain.
bool HvQOBLoader::ReadPart(std::istream& in, HvGeometryNode& node, uint32_t version, int64_t limit)
{
    HvPartReferences r;
    if (version >= 6 && (!ReadLE(in, r.flagA) || !ReadLE(in, r.flagB))) return false;
    if (version >= 7 && !ReadLE(in, r.flagC)) return false;
    int32_t n = 0;
    if (version <= 2) {
        if (!ReadLE(in, r.material)) return false;
        // Up to version 2 one index serves as both the material and the first texture stage,
        // matching the combined records; -1 means neither, with no stages.
        r.stages[0] = r.material;
        n = r.material != -1 ? 1 : 0;
    } else {
        if (version >= 4 && !ReadLE(in, r.material)) return false;
        if (!ReadLE(in, n)) return false;
        // Checked before the loop, which writes into the fixed array r.stages.
        if (n < 0 || n > kMaxStages) {
            HvLog::Line("HvQOBLoader: a part names ", n, " texture stages, more than ", kMaxStages);
            return false;
        }
        for (int32_t i = 0; i < n; ++i)
            if (!ReadLE(in, r.stages[i])) return false;
        // Version 3 stores stages but no material, so the first stage index doubles as the
        // material: stages 4, 7 give material 4.
        if (version == 3) r.material = n > 0 ? r.stages[0] : -1;
        if (version >= 4) {
            // The unused words have to be consumed to stay in step with the file. Version 4 has
            // one here; version 5 adds two extra stages, another unused word, the marker and a
            // last unused word.
            int32_t unused = 0;
            if (!ReadLE(in, unused)) return false;
            if (version >= 5 && (!ReadLE(in, r.extraStage1) || !ReadLE(in, r.extraStage2) || !ReadLE(in, unused) ||
                                 !ReadLE(in, r.defaultTextureMarker) || !ReadLE(in, unused)))
                return false;
        }
    }
    r.stageCount = n;
    // Every reference names an entry of its table or none.
    const auto inTable = [](int32_t i, size_t size) { return i == -1 || (i >= 0 && size_t(i) < size); };
    // With three textures, indices 0 to 2 and -1 pass, while 3 and -2 refuse the part.
    bool refsOk = inTable(r.material, materials.size());
    for (int32_t i = 0; i < n; ++i) refsOk = refsOk && inTable(r.stages[i], textures.size());
    refsOk = refsOk && inTable(r.extraStage1, textures.size()) && inTable(r.extraStage2, textures.size()) &&
             inTable(r.defaultTextureMarker, textures.size());
    if (!refsOk) {
        HvLog::Line("HvQOBLoader: a part names a material or texture the file does not hold");
        return false;
    }

    uint32_t faces = 0;
    if (!ReadLE(in, faces)) return false;
    // A face takes 28 bytes: 16 for its plane, 6 for three position indices and 6 for three vertex
    // indices. 100 faces need 2800.
    if (faces > kMax16 || !HvStreamHolds(in, faces, 28)) {
        HvLog::Line("HvQOBLoader: ", faces, " faces do not fit the geometry");
        return false;
    }
    in.ignore(std::streamsize(faces) * 16); // planes: recomputed below
    // The file holds all position indices first and then all vertex indices. Corner k of face f is
    // entry f * 3 + k in both, so corner 1 of face 2 is entry 7.
    std::vector<uint16_t> posIdx(size_t(faces) * 3), vtxIdx(size_t(faces) * 3);
    for (uint16_t& i : posIdx)
        if (!ReadLE(in, i)) return false;
    for (uint16_t& i : vtxIdx)
        if (!ReadLE(in, i)) return false;

    // Before version 4 the number of coordinate sets is not stored and equals the number of
    // stages.
    uint32_t w = 0, t = uint32_t(n);
    if (!ReadLE(in, w)) return false;
    if (version >= 4 && !ReadLE(in, t)) return false;
    // A vertex takes 12 bytes of normal, 8 per coordinate set and 16 of colour. With two sets that
    // is 44, so 100 vertices need 4400. The bound on t is tested before it enters the product.
    if (w > kMax16 || t > kMaxCoordinateSets || !HvStreamHolds(in, w, 12 + 8 * uint64_t(t) + 16)) {
        HvLog::Line("HvQOBLoader: ", w, " vertices with ", t, " coordinate sets do not fit the geometry");
        return false;
    }
    const uint32_t positions = uint32_t(node.positions.Count());
    // The loops below index positions and vertices with these numbers unchecked, so all of them
    // are tested here first.
    for (size_t k = 0; k < posIdx.size(); ++k)
        if (posIdx[k] >= positions || vtxIdx[k] >= w) {
            HvLog::Line("HvQOBLoader: a face names a position or vertex the part does not hold");
            return false;
        }

    // Owned here until the node has accepted it, so the early returns below free it.
    auto part = std::make_unique<HvMeshPart>();
    if (!part->SetVertexCount(int32_t(w)) || !part->SetFaceCount(int32_t(faces))) return false;
    for (uint32_t v = 0; v < w; ++v)
        if (!ReadVec3(in, part->Vertex(int32_t(v)).normal)) return false;
    // Vertex data lies in blocks, one whole set after another, hence the set is the outer loop.
    // Sets past the second are read to keep the stream in step and then dropped.
    for (uint32_t s = 0; s < t; ++s)
        for (uint32_t v = 0; v < w; ++v) {
            float uv[2];
            if (!ReadLE(in, uv[0]) || !ReadLE(in, uv[1])) return false;
            if (s < 2) part->Vertex(int32_t(v)).uv[s] = HvTexCoord{uv[0], uv[1]};
        }
    for (uint32_t v = 0; v < w; ++v) {
        float c[4];
        if (!ReadColour(in, c)) return false;
        HvVertexColour& colour = part->Vertex(int32_t(v)).colour;
        colour.r = c[0], colour.g = c[1], colour.b = c[2], colour.a = c[3];
    }
    // Checked before the part reaches the node, so one that overruns its chunk is not attached.
    if (Tell(in) > limit) return false;
    part->texSetCount = int32_t(t < 2 ? t : 2);
    for (uint32_t f = 0; f < faces; ++f) {
        HvMeshFace& face = part->Faces()[int32_t(f)];
        for (int k = 0; k < 3; ++k) {
            face.corner[k] = vtxIdx[f * 3 + k];
            // Vertices get their positions through the faces that use them; a vertex no face names
            // is given no position index here.
            part->SetPositionIndex(int32_t(vtxIdx[f * 3 + k]), posIdx[f * 3 + k]);
        }
        // normal = (p1 - p0) x (p2 - p1), normalised; distance = -(normal . p0)
        const HvVector3& p0 = node.positions[posIdx[f * 3]];
        const HvVector3& p1 = node.positions[posIdx[f * 3 + 1]];
        const HvVector3& p2 = node.positions[posIdx[f * 3 + 2]];
        // With p0 = (0, 0, 2), p1 = (1, 0, 2) and p2 = (0, 1, 2), a is (1, 0, 0) and b is (-1, 1,
        // 0), which gives normal (0, 0, 1) and distance -2.
        const HvVector3 a = p1 - p0, b = p2 - p1;
        HvVector3 normal(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        const float len = normal.Length();
        // A face without area keeps a zero normal, and its plane is zero throughout, rather than
        // dividing by zero.
        if (len > 0.0f) normal = normal * (1.0f / len);
        face.plane = HvPlane(normal.x, normal.y, normal.z, -(normal.x * p0.x + normal.y * p0.y + normal.z * p0.z));
    }
    // Runs after the face loop, when the vertices have their position indices. A part with
    // coordinate sets of its own keeps them.
    if (t == 0 && DefaultTexture()) HvApplyPlanarCoordinates(*part, node.positions);
    ApplyPartStates(*part, r);
    if (!node.AddPart(part.get())) {
        HvLog::Line("HvQOBLoader: the geometry's parts pass 65535 vertices");
        return false;
    }
    // The node holds the part from here on; releasing before AddPart had succeeded would leak a
    // refused part.
    part.release();
    if (r.extraStage1 != -1 && r.stageCount <= 1) extraStageUsed = 1;
    // Added last, so the list has entries only for parts that the node accepted, in the same
    // order.
    partReferences.push_back(r);
    return true;
}

// ------------------------------------------------------------------ ROB

namespace {

// A geometry's collision model given back the way geometry nodes give theirs
// back (their release callback, else the scene interface's delete hook);
// without either it is the world's polygon model.
void ReleaseCollisionModel(void* model)
{
    // ReadGeometryChunkBody hands over the node's old userObject without a test, so null has to be
    // accepted here.
    if (!model) return;
    if (HvGeometryNode::UserCallbacks().release) {
        HvGeometryNode::UserCallbacks().release(model);
        return;
    }
    const HvSceneInterface* scene = HvSceneInterface::Get();
    if (scene && scene->GetHooks().modelDelete) scene->GetHooks().modelDelete(model);
    else delete static_cast<HvPolygonModel*>(model);
}

} // namespace

// Applies to all loaders at once. Setting null goes back to the scene interface's builder, if
// there is one.
void ROBLoader::SetPolygonModelReader(HvPolygonModelReader reader) { g_polygonReader = reader; }
HvPolygonModelReader ROBLoader::GetPolygonModelReader() { return g_polygonReader; }

// Differs from the plain geometry section in wanting chunk id 35, whose body holds a further
// chunk. The count is read to move past it and is not used.
bool ROBLoader::ReadGeometrySection(std::istream& in, HvGeometryNode& node)
{
    HvChunkHeader list;
    if (!ReadChunkHeader(in, list) || list.id != 7 || list.size == 0) {
        HvLog::Line("ROBLoader: Error loading geometry chunk header");
        return false;
    }
    uint32_t count = 0;
    if (!ReadLE(in, count)) return false;
    HvChunkHeader g;
    if (!ReadChunkHeader(in, g)) {
        HvLog::Line("ROBLoader: Error loading geometry chunk header");
        return false;
    }
    if (g.id != 35) {
        HvLog::Line("ROBLoader: HvModel is not of type .ROB");
        return false;
    }
    if (g.size == 0) {
        HvLog::Line("ROBLoader: HvModel is of size 0.");
        return false;
    }
    return ReadGeometryChunkBody(in, node, g, Tell(in));
}

// The outer chunk holds an inner chunk of geometry data and then, optionally, a simulation block.
// bodyStart must be the position just behind the outer header. On success the stream stands at the
// end of the outer chunk, so a caller reading a list can go straight on.
bool ROBLoader::ReadGeometryChunkBody(std::istream& in, HvGeometryNode& node, const HvChunkHeader& outer,
                                      int64_t bodyStart)
{
    // For example, bodyStart 1000 and size 5000 give end 6000. If the inner data starts at 1020
    // and is 3000 long, the simulation block begins at 4020 and may take up to 1980 bytes.
    const int64_t end = bodyStart + int64_t(outer.size);
    if (!HvChunkBodyFits(in, outer.size)) {
        HvLog::Line("ROBLoader: geometry chunk of ", outer.size, " bytes runs past the file");
        return false;
    }
    HvChunkHeader inner;
    if (!ReadChunkHeader(in, inner)) return false;
    const int64_t dataStart = Tell(in);
    if (dataStart + int64_t(inner.size) > end) {
        HvLog::Line("ROBLoader: geometry data of ", inner.size, " bytes runs past its chunk");
        return false;
    }
    // The inner version selects the geometry layout; the outer one is passed on to the collision
    // reader.
    if (!ReadGeometryData(in, node, inner.version, dataStart + int64_t(inner.size))) return false;
    // An exact match is needed because the simulation block is read from wherever the stream
    // stands now.
    if (Tell(in) != dataStart + int64_t(inner.size)) {
        HvLog::Line("ROBLoader: geometry data does not fill its ", inner.size, " bytes");
        return false;
    }
    // The simulation block's reader: the one installed here, else the
    // collision-model builder of the published scene interface.
    const HvSceneInterface* scene = HvSceneInterface::Get();
    const HvSceneInterface::CollisionModelBuilder builder = scene ? scene->GetHooks().builder : nullptr;
    // Without a reader, or with no bytes left, the node keeps its userObject and the seek at the
    // end steps over the block.
    if ((g_polygonReader || builder) && end > Tell(in)) {
        // Lives to the end of this block, so it is in force while the collision reader runs.
        const HvPolygonModelNodeScope binding(&node, uint32_t(node.serialId));
        void* model = g_polygonReader ? g_polygonReader(in, node.name, outer.version, uint32_t(node.serialId))
                                      : builder(in, node.name, outer.version, &node);
        // A reader that gives no model fails the whole geometry; it is not loaded without
        // collision.
        if (!model) return false;
        // The stream state is tested first, since the position of a failed stream would pass the
        // comparison. The new model is given back and the node keeps its old one.
        if (!in.good() || Tell(in) > end) {
            HvLog::Line("ROBLoader: the simulation block runs past its chunk");
            ReleaseCollisionModel(model);
            return false;
        }
        // The cast holds only for a model from the installed reader. The builder was given the
        // node itself, and its model type is not known here.
        if (g_polygonReader) static_cast<HvPolygonModel*>(model)->geometry = &node;
        // The old model goes only after the new one has been accepted.
        ReleaseCollisionModel(node.userObject);
        node.userObject = model;
    }
    // Steps over whatever the collision reader left unread, or over the whole block if nothing
    // read it.
    in.seekg(end);
    return bool(in);
}

// ------------------------------------------------------------------ POB

namespace {

HvNode* ReadModelNodeHook(std::istream& in, void* context, int32_t mode, HvNode* parent)
{
    if (!context) return nullptr;
    // mode is passed as the file version, and the flags are zero. The context must be the
    // POBLoader that ReadNodeAt gives to ReadModelChunk.
    return static_cast<POBLoader*>(context)->ReadNode(in, uint32_t(mode), 0, parent);
}

} // namespace

POBLoader::POBLoader() { HvParticleSystemNode::SetModelNodeReader(&ReadModelNodeHook); }
POBLoader::~POBLoader() = default;

// The last argument is ignored, and the name goes through file lookup whenever file data exists.
// The caller receives the root and has to dispose of it.
HvNode* POBLoader::Load(const HvString& fileName, uint32_t modelFlags, uint32_t)
{
    std::string path;
    if (!HvResolveModelFile(fileName, true, path)) {
        HvLog::Line("POBLoader: could not find [", Text(fileName), "].");
        return nullptr;
    }
    HvMappedFile file;
    if (!file.Open(path.c_str(), true) || !file.GetStream()) {
        HvLog::Line("POBLoader: could not find [", Text(fileName), "].");
        return nullptr;
    }
    return ReadFile(*file.GetStream(), Text(fileName), modelFlags);
}

// Reads the sections in their fixed order: begin tokens, shader list, geometries, end token, then
// the node tree. Geometries must be in the cache before the tree, whose model references look them
// up by tag. A failure in the tree does not take geometries already registered out again.
HvNode* POBLoader::ReadFile(std::istream& in, const char* name, uint32_t modelFlags)
{
    geometryLoader.BeginFile();
    HvString s;
    if (!HvString::Read(in, s) || !ContainsText(s, "BeginPOB") || !ReadLE(in, headerA) || !ReadLE(in, headerB)) {
        HvLog::Line("POBLoader: file [", name, "] is not a valid POB.");
        return nullptr;
    }
    if (!HvString::Read(in, s) || !(s == "BeginModel")) {
        HvLog::Line("POBLoader: file [", name, "] error reading BeginModel token");
        return nullptr;
    }
    if (!geometryLoader.ReadShaderList(in, modelFlags)) {
        HvLog::Line("POBLoader: file [", name, "] could not load materials.");
        return nullptr;
    }
    if (!ReadGeometryList(in)) {
        HvLog::Line("POBLoader: file [", name, "] could not load geometry.");
        return nullptr;
    }
    if (!HvString::Read(in, s) || !(s == "EndModel")) {
        HvLog::Line("POBLoader: file [", name, "] error reading of of model section");
        return nullptr;
    }
    HvChunkHeader objects;
    uint32_t count = 0;
    if (!ReadChunkHeader(in, objects) || objects.id != 10 || objects.size == 0 || !ReadLE(in, count) || count != 1)
        return nullptr;
    // From version 5 on another chunk header stands before the root; it is read just to reach the
    // node behind it.
    if (objects.version >= 5) {
        HvChunkHeader ignored;
        if (!ReadChunkHeader(in, ignored)) return nullptr;
    }
    // With no parent, kinds 46, 51, 54 and unknown ones give null, so the root must be one of the
    // kinds that can hold children.
    HvNode* root = ReadNode(in, objects.version, modelFlags, nullptr);
    if (!root) {
        HvLog::Line("POBLoader: file [", name, "] could not load node tree.");
        return nullptr;
    }
    HvFinishNodeTree(root);
    return root;
}

// Fills the cache with the file's geometries. A tag that is already there is skipped, so the
// geometry loaded first is kept, also when one file lists a tag twice.
bool POBLoader::ReadGeometryList(std::istream& in)
{
    HvChunkHeader list;
    if (!ReadChunkHeader(in, list) || list.id != 7 || list.size == 0) {
        HvLog::Line("POBLoader: Error reading geometry header.");
        return false;
    }
    int32_t count = 0;
    if (!ReadLE(in, count)) return false;
    if (count < 0 || !HvStreamHolds(in, uint64_t(count), 12)) return false;
    HvModelCache* cache = HvModelCache::Get();
    // The loop below uses the cache without a test; a missing one is acceptable only for an empty
    // list.
    if (!cache && count > 0) {
        HvLog::Line("POBLoader: no model table to hold the geometries");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        HvChunkHeader entry;
        if (!ReadChunkHeader(in, entry)) return false;
        const int64_t body = Tell(in);
        if (!HvChunkBodyFits(in, entry.size)) return false;
        if (cache->Find(entry.tag)) {
            // The skipped body still has to be passed over, or the next header would be read from
            // inside it.
            in.seekg(body + int64_t(entry.size));
            continue;
        }
        HvGeometryNode* node = cache->CreateGeometryNode();
        node->name = entry.tag;
        if (!geometryLoader.ReadGeometryChunkBody(in, *node, entry, body)) {
            cache->Release(node);
            return false;
        }
        // Bounds and states are finished before Register, so a lookup by tag does not find a
        // half-prepared geometry.
        node->UpdateBounds();
        // Drawing applies only resolved states: resolve them once, here.
        node->CaptureStates();
        cache->Register(node);
    }
    return true;
}

HvNode* POBLoader::ReadNode(std::istream& in, uint32_t fileVersion, uint32_t flags, HvNode* parent)
{
    return ReadNodeAt(in, fileVersion, flags, parent, 0);
}

// Null means failure. Otherwise the result is the new node or, for kinds attached directly and for
// skipped ones, the parent; the child loop tests just for null. A new node is owned here until its
// children have been read, and only then joins its parent.
HvNode* POBLoader::ReadNodeAt(std::istream& in, uint32_t fileVersion, uint32_t flags, HvNode* parent, int32_t depth)
{
    // Each level of the tree is one recursive call, so this bounds the stack a deeply nested file
    // can use.
    if (depth > kMaxDepth) {
        HvLog::Line("POBLoader: node tree nested deeper than ", kMaxDepth);
        return nullptr;
    }
    HvChunkHeader h;
    if (!ReadChunkHeader(in, h)) return nullptr;
    const int64_t body = Tell(in);
    if (!HvChunkBodyFits(in, h.size)) {
        HvLog::Line("POBLoader: node chunk ", h.id, " of ", h.size, " bytes runs past the file");
        return nullptr;
    }
    std::unique_ptr<HvNode> made;
    switch (h.id) {
    case 46: { // model reference
        uint8_t shared = 0;
        if (!parent || !ReadLE(in, shared)) return nullptr;
        HvModelCache* cache = HvModelCache::Get();
        // The reference is by name, which is why ReadGeometryList has to run before the tree is
        // read. A nonzero shared byte then takes Load, zero takes LoadPrivate.
        if (!cache || !cache->Find(h.tag)) {
            HvLog::Line("POBLoader: model reference [", Text(h.tag), "] names no loaded geometry");
            return nullptr;
        }
        HvGeometryNode* g = shared ? cache->Load(h.tag, 0) : cache->LoadPrivate(h.tag, 0);
        if (!g) return nullptr;
        parent->AddChild(g);
        return parent;
    }
    case 47: made = std::make_unique<HvNode>(); break;
    case 48: made = std::make_unique<HvBillboardNode>(); break;
    case 49: made = std::make_unique<HvLODNode>(); break;
    case 50: made = std::make_unique<HvKeyframedNode>(); break;
    case 51: {
        uint8_t dropped = 0;
        if (!parent || !ReadLE(in, dropped)) return nullptr;
        auto ps = std::make_unique<HvParticleSystemNode>();
        ps->name = h.tag;
        // Passes this loader as the context that ReadModelNodeHook casts back, so nodes inside the
        // particle record are read by the same loader.
        if (!ps->ReadModelChunk(in, this, h.version)) return nullptr;
        parent->AddChild(ps.release());
        return parent;
    }
    case 52: made = std::make_unique<HvInstanceNode>(); break;
    case 54: { // a projected light in its map record, lighting no listed models
        if (!parent) return nullptr;
        auto light = std::make_unique<HvProjectedLight>();
        light->name = h.tag;
        if (!light->ReadMapRecord(in, nullptr) || Tell(in) > body + int64_t(h.size)) {
            HvLog::Line("POBLoader: projected light [", Text(h.tag), "] does not read");
            return nullptr;
        }
        light->UpdateTransform();
        parent->AddChild(light.release());
        return parent;
    }
    default:
        // Kind 53 (a render object of the display side whose class no reader
        // names yet) is skipped like any other kind the reader does not know.
        if (h.id == 53) geometryLoader.NoteUndefined(HvQOBLoader::kObjectKind53);
        HvLog::Line("MAPLoader: Unsupported object found: ", Text(h.tag));
        // The size counts from the end of the header: a body at 2000 with size 300 continues at
        // 2300, where the next sibling starts. Returning the parent lets the child loop carry on.
        in.seekg(body + int64_t(h.size));
        return in ? (parent ? parent : nullptr) : nullptr;
    }
    made->name = h.tag;
    if (!made->ReadModelRecord(in, int32_t(fileVersion), int32_t(h.version))) return nullptr;
    int32_t children = 0;
    // A child needs at least 12 bytes, so a node naming 50 children needs 600 bytes left in the
    // stream.
    if (!ReadLE(in, children) || children < 0 || uint32_t(children) > HvNode::kMaxChildren ||
        !HvStreamHolds(in, uint64_t(children), 12)) {
        HvLog::Line("POBLoader: node [", Text(h.tag), "] names more children than the file holds");
        return nullptr;
    }
    for (int32_t i = 0; i < children; ++i)
        if (!ReadNodeAt(in, fileVersion, flags, made.get(), depth + 1)) return nullptr;
    HvNode* node = made.release();
    if (parent) parent->AddChild(node);
    return node;
}

void HvFinishNodeTree(HvNode* root)
{
    if (!root) return;
    // World transforms come first, because the world bounds are computed from them.
    root->UpdateWorld();
    root->ComputeWorldBounds();
}

// Searches depth first with the node before its children, so among equal names the first in that
// order wins. A child that is not an HvNode is passed over, even if its name matches.
HvNode* HvFindNodeByName(HvNode* root, const HvString& name)
{
    if (!root) return nullptr;
    if (root->name == name) return root;
    for (HvTransformNode* child : root->children)
        if (HvNode* group = dynamic_cast<HvNode*>(child))
            if (HvNode* found = HvFindNodeByName(group, name)) return found;
    return nullptr;
}

// Without resolve, or when no file data exists, the name is used as the path as it stands. An
// empty path counts as failure, and path is left unchanged when the lookup finds nothing.
bool HvResolveModelFile(const HvString& name, bool resolve, std::string& path)
{
    HvFileName file(name);
    if (resolve && HvFileData::Get()) {
        file.Resolve();
        if (!file.IsFound()) return false;
    }
    path = file.CStr();
    return !path.empty();
}
