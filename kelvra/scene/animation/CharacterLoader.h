// CharacterLoader: turns a character file into a model node and, when asked,
// into the skeleton of HvBone records, and binds the two. Two kinds of file:
//
//  - the CHR model file (LoadCharacterCHR): a 32-bit value, the model in the
//    model loader's format (read by the installed model reader, mode 1),
//    the bone tree (records tagged 37: two ignored fields, name, local
//    position, rotation, vertex list, children) and, when bytes remain, the
//    skin section (groups of vertices, each with its weighted bone names);
//  - the text source ".POZ" (LoadCharacterText): tokens for the mesh
//    transform, the skeleton "Node" tree, the "Material" list and the mesh
//    "Node"s with their vertices, attributes, face groups and linked
//    transforms.
//
// The node and the skeleton go to the caller (TakeNode, TakeSkeleton); the
// loader frees its own arrays. A load that fails leaves nothing behind: the
// bones it created are deleted and taken out of the bone table, the node goes
// back to the model cache, and no skin of a given skeleton changes (skin
// vertices are held back until the file has been read whole). Every count is
// checked against the bytes or tokens left and every index against its array;
// a damaged file is refused with one log line naming it. A file that cannot
// be opened is refused without one (a missing source is not an error).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "scene/animation/HvBone.h"

class HvGeometryNode;
class HvParser;

// The model loader's reader of a model inside an open stream (mode 1 for a
// character's model); the world's model loaders install it.
using HvCharacterModelReader = bool (*)(std::istream& in, HvGeometryNode& node, uint32_t mode);

class CharacterLoader {
public:
    // Deeper bone trees than this are damaged files.
    static constexpr int32_t kMaxDepth = 64;

    struct Attribute {
        float colour[4] = {1, 1, 1, 1};
        HvVector3 normal;
        float uv[2] = {0, 0};
    };
    struct Face {
        int32_t material = 0;
        int32_t position[3] = {};
        int32_t attribute[3] = {};
    };
    struct Material {
        HvString name;
        HvString texturePath; // the file beside the source; the surface is acquired by name
        uint8_t hasTexture = 0;
        float colourA[4] = {1, 1, 1, 1};
        float colourB[4] = {1, 1, 1, 1};
        float colourC[4] = {1, 1, 1, 1};
        float valuesA[2] = {0, 0};
        float valueB = 0.0f;
        uint8_t flag = 0;
    };
    struct PartVertex {
        int32_t position = 0;
        float colour[4] = {1, 1, 1, 1};
        HvVector3 normal;
        float uv[2] = {0, 0};
    };
    struct Part {
        int32_t material = 0;
        std::vector<PartVertex> vertices;
        std::vector<int32_t> corners; // three per triangle
    };

    static void SetModelReader(HvCharacterModelReader reader);
    static HvCharacterModelReader GetModelReader();

    explicit CharacterLoader(int32_t axisMode);
    CharacterLoader(const CharacterLoader&) = delete;
    CharacterLoader& operator=(const CharacterLoader&) = delete;
    // Frees what a failed or untaken load still holds.
    ~CharacterLoader();

    bool LoadCharacterCHR(const HvString& fileName, HvBoneTable* boneTable, int32_t index, int32_t count,
                          uint8_t loadSkeleton, uint8_t weighted);
    bool LoadCharacterText(const HvString& folder, const HvString& fileName, HvBoneTable* boneTable, int32_t index,
                           int32_t count, uint8_t loadSkeleton);
    // The same from an open stream; name is the model's and the messages'.
    bool ReadCharacterCHR(std::istream& in, const HvString& name, HvBoneTable* boneTable, int32_t index,
                          int32_t count, uint8_t loadSkeleton, uint8_t weighted);
    bool ReadCharacterText(std::istream& in, const HvString& folder, const HvString& name, HvBoneTable* boneTable,
                           int32_t index, int32_t count, uint8_t loadSkeleton);

    // Axis modes 0..3 (see the table in the .cpp); any other leaves v as it is.
    HvVector3 Convert(const HvVector3& v) const;

    // The results, handed over once (the loader forgets them).
    HvGeometryNode* TakeNode();
    HvBone* TakeSkeleton();

    HvGeometryNode* node = nullptr;
    std::vector<HvVector3> positions;
    std::vector<Attribute> attributes;
    std::vector<Face> faces;
    std::vector<Material> materials;
    std::vector<HvVector3> nodePositions;
    std::vector<Part> parts;
    int32_t lastVertexCount = 0;
    int32_t lastAttributeCount = 0;
    int32_t boneCounter = 0;
    int32_t axisMode = 2;
    // Given by the caller (not owned, kept on failure) or made by the load.
    HvBone* skeleton = nullptr;
    HvVector3 sourceScale{1.0f, 1.0f, 1.0f};
    HvBoneTable* boneTable = nullptr;
    HvVector3 sourceOffset;

private:
    struct SkinVertex {
        HvBone* bone;
        uint32_t vertex;
        uint8_t withWeight;
        float weight;
    };
    class Tokens;

    bool ReadChrBone(std::istream& in, HvBone* parent, int32_t index, int32_t count, uint8_t loadSkeleton,
                     int32_t depth, HvBone*& out);
    bool ReadChrSkins(std::istream& in, uint8_t weighted);
    bool ReadMeshTransform(Tokens& t);
    bool ReadSkeletonNode(Tokens& t, HvBone* parent, int32_t depth, HvBone*& out);
    bool ReadBody(Tokens& t);
    bool ReadMaterial(Tokens& t);
    bool ReadMeshNode(Tokens& t);
    bool ReadFaceGroup(Tokens& t);
    bool ReadLinkedTransform(Tokens& t);
    bool BuildParts();
    bool BuildNode();
    void ApplyMaterialState(class HvMeshPart& part, const Material& material);
    HvBone* NewBone(HvBone* parent, const HvString& name);
    void CommitSkins(int32_t index);
    // Drops everything the load made; logs "<what> <name> refused" when what.
    bool Refuse(const char* what);

    HvString folder_;
    HvString name_;
    bool ownsSkeleton_ = false;
    std::vector<HvBone*> created_;
    std::vector<SkinVertex> pendingSkins_;
};
