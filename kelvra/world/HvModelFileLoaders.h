// The model files' loaders: HvQOBLoader (".qob": materials, textures and one
// geometry), ROBLoader (".rob": the same with the simulation block after the
// geometry) and POBLoader (".pob": several geometries and a tree of scene
// nodes). The map loader derives from ROBLoader and reuses its sections.
//
// Every count read from a file is checked before it is used: against the
// bytes the stream still holds, against 65535 where the arrays are 16-bit,
// stages against 4, and every index against the array it names. A chunk whose
// size would end before its own header, or past the end of the file, is a bad
// file. A failure logs one line naming the file (when the caller named one)
// and leaves nothing behind: a partly read geometry is not registered.
//
// The display side (HvModelPartStates.cpp): with a render device published,
// every texture entry holds its surface, and every part gets its render
// states from its references (white colour, material, stage 0 or the
// default texture, the extra stages); without one the loaders read geometry
// only. The part references (HvPartReferences) are kept per part either way.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "foundation/HvArray.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "scene/geometry/HvModelCache.h"
#include "world/HvChunk.h"

class HvGeometryNode;
class HvMeshPart;
class HvNode;
class HvPolygonModel;
class HvSurface;

// A material record in Direct3D 8's layout (colours red, green, blue, alpha).
struct HvLoaderMaterial {
    float diffuse[4] = {0, 0, 0, 0};
    float ambient[4] = {1, 1, 1, 1};
    float specular[4] = {0, 0, 0, 0};
    float emissive[4] = {0, 0, 0, 0};
    float power = 0.0f;
    // The collision material's code (-1: none), the first word of the
    // file's material chunk; kept on the part's material for the surface
    // lookup of polygon groups that name no code of their own.
    int32_t surfaceCode = -1;
    // The material's kind (HvMaterial::kind): the word after the code in a
    // material chunk, the word after the texture value in the combined form.
    // Files that write 0 there (every older one) give plain materials.
    uint32_t kind = 0;
};

struct HvLoaderTexture {
    HvString name;            // lower-cased; empty for no texture
    uint32_t addressWord = 3;
    uint32_t filterWord = 0;
    uint32_t blendWord = 1;
    float value = 0.0f;
    uint8_t special = 0;
    uint8_t generated = 0;
    uint8_t generatorByte = 0;
    uint32_t generatorA = 0, generatorB = 0;
    HvVector3 generatorVector;
    HvString faces[6];
    // The entry's surface, one acquisition held by the loader's table (null
    // for none, or without a render device).
    HvSurface* surface = nullptr;
};

// What a part of a geometry refers to in the loader's tables (-1 = none).
struct HvPartReferences {
    uint8_t flagA = 1, flagB = 0, flagC = 0;
    int32_t material = -1;
    int32_t stageCount = 0;
    int32_t stages[4] = {-1, -1, -1, -1};
    int32_t extraStage1 = -1, extraStage2 = -1, defaultTextureMarker = -1;
};

class HvQOBLoader : public HvModelLoader {
public:
    static constexpr int32_t kMaxStages = 4;
    static constexpr uint32_t kMax16 = 65535;
    // More coordinate sets than this in one part is a damaged file: a part has
    // at most four stages, and our vertices keep two sets (the rest are read
    // and dropped).
    static constexpr uint32_t kMaxCoordinateSets = 8;

    HvQOBLoader();
    ~HvQOBLoader() override;

    // The model cache's entry: resolves the name through the data-file finder
    // when asked, maps the file and reads the model into node.
    bool Load(const HvString& name, HvGeometryNode& node, int32_t flags, bool resolve) override;
    // Begin check, shader list, geometry section, end check.
    bool ReadModel(std::istream& in, HvGeometryNode& node, uint32_t flags);

    virtual bool CheckBegin(std::istream& in);
    virtual bool CheckEnd(std::istream& in);
    virtual bool ReadShaderList(std::istream& in, uint32_t flags);
    virtual bool ReadCombinedMaterial(std::istream& in, int32_t index, uint32_t flags);
    virtual bool ReadGeometrySection(std::istream& in, HvGeometryNode& node);

    bool ReadMaterialOnly(std::istream& in, int32_t index);
    // The texture table sized to n empty entries, the old surfaces given back.
    void ResetTextures(size_t n);
    // The entry's surface from the render device's surface manager (see
    // HvModelPartStates.cpp); nothing without a device.
    void AcquireTextureSurface(HvLoaderTexture& texture);
    // The part's render states from its references, and its ordering value.
    void ApplyPartStates(HvMeshPart& part, const HvPartReferences& references);
    // The display side's default texture: parts without a stage-0 texture
    // take it, and parts without texture coordinates get planar ones for it.
    // Null (the default) for none; not held.
    static void SetDefaultTexture(HvSurface* surface);
    static HvSurface* DefaultTexture();
    // The ordering value every part is given: the largest signed 32-bit value.
    static constexpr int32_t kPartOrder = 2147483647;
    bool ReadTexture(std::istream& in, int32_t index);
    // Geometry data of version V; it must end by limit (a stream position).
    bool ReadGeometryData(std::istream& in, HvGeometryNode& node, uint32_t version, int64_t limit);

    // Model-file states that the file formats name but nothing defines: read
    // and skipped, each named by one debug-log line per file that uses it.
    enum Undefined : uint8_t {
        kObjectKind53,      // a render object of node kind 53
        // kUseMark and kPreloadQueue come with every texture found and every
        // preloading load, whatever the file holds: skipped without a line,
        // which would name no choice of the file's.
        kUseMark,           // the surface's use mark, cleared when a texture is found
        kBlendWordFive,     // blend word 5 for a surface whose flag is set
        kColourFactor,      // a texture value above 0: the colour factor and tint flag
        kPreloadQueue,      // found textures queued for preloading
        kTranslucentMark,   // a stage-0 surface's own alpha marking the part translucent
        kLightMap,          // the light-map state of default-texture marker D
        kUndefinedCount
    };
    void NoteUndefined(Undefined state);
    // A new file: every state may be named again.
    void BeginFile() { undefinedSeen = 0; }
    uint8_t undefinedSeen = 0;

    uint8_t preload = 1;
    uint8_t extraStageUsed = 0;
    std::vector<HvLoaderMaterial> materials{1};
    std::vector<HvLoaderTexture> textures{1};
    // Per part of the last geometry read, in part order.
    std::vector<HvPartReferences> partReferences;
    void (*progress)() = nullptr;

protected:
    bool ReadPart(std::istream& in, HvGeometryNode& node, uint32_t version, int64_t limit);
};

// The reader of the simulation block after a geometry (the world's
// ReadPolygonModel); installed by the simulation's map loader. Without one
// the block is skipped.
using HvPolygonModelReader = HvPolygonModel* (*)(std::istream& in, const HvString& name, uint32_t version,
                                                 uint32_t modelValue);

class ROBLoader : public HvQOBLoader {
public:
    static void SetPolygonModelReader(HvPolygonModelReader reader);
    static HvPolygonModelReader GetPolygonModelReader();

    bool ReadGeometrySection(std::istream& in, HvGeometryNode& node) override;
    // The body of a chunk of the outer header (size, version; the header
    // ended at bodyStart): inner header, geometry data, simulation block.
    bool ReadGeometryChunkBody(std::istream& in, HvGeometryNode& node, const HvChunkHeader& outer,
                               int64_t bodyStart);
};

class POBLoader {
public:
    static constexpr int32_t kMaxDepth = 64;

    POBLoader();
    virtual ~POBLoader();

    HvNode* Load(const HvString& fileName, uint32_t modelFlags, uint32_t nodeFlags);
    // The POB layout from the stream; name is for the messages.
    HvNode* ReadFile(std::istream& in, const char* name, uint32_t modelFlags);
    // One node chunk and, for containers, its children. Null on bad input
    // (a node made for it is destroyed; a parent keeps what it had).
    HvNode* ReadNode(std::istream& in, uint32_t fileVersion, uint32_t flags, HvNode* parent);
    // The POB geometry list (chunk 7): entries the model cache does not hold
    // yet are read, prepared and registered.
    bool ReadGeometryList(std::istream& in);

    uint32_t headerA = 0, headerB = 0;
    ROBLoader geometryLoader;

private:
    HvNode* ReadNodeAt(std::istream& in, uint32_t fileVersion, uint32_t flags, HvNode* parent, int32_t depth);
};

// The node tree's "finish": world transforms and bounds from the root down.
void HvFinishNodeTree(HvNode* root);
// The node of that name in the tree of root (root itself included), or null.
HvNode* HvFindNodeByName(HvNode* root, const HvString& name);
// The file's path: through the data-file finder when resolve is set and a
// finder exists (false when it finds nothing), else the name as given.
bool HvResolveModelFile(const HvString& name, bool resolve, std::string& path);
// Stage-0 coordinates for a part that has none: every vertex (0, 0), then
// each face's corners projected from their positions onto the plane of the
// axis its normal leans on most (x: (y, z), y: (x, z), z: (x, y)), one
// texture repeat per world unit. The part gets one coordinate set.
void HvApplyPlanarCoordinates(HvMeshPart& part, const HvArray<HvVector3>& positions);
// Whether a chunk's body of n bytes still fits in the stream.
bool HvChunkBodyFits(std::istream& in, int64_t n);
