/*
 * Turns a character file, either a binary stream or a text of keywords and braces, into a geometry
 * node with its bones' skin vertices and, when asked, a new bone tree. Both paths work on the same
 * members: bones are made by one helper and entered in the caller's bone table, and skin vertices
 * are queued while parsing. The queue reaches the bones only once the node stands and no step that
 * can refuse the load is left. A failure after parsing has begun goes through one clean-up that
 * takes the new bones out of the table and frees what was built. After a success the caller takes
 * the node and the skeleton; what is not taken goes with the loader.
 */
#include "scene/animation/CharacterLoader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/MappedFile.h"
#include "foundation/HvLog.h"
#include "foundation/HvMemoryLog.h"
#include "foundation/HvParser.h"
#include "foundation/HvStreamIO.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshDevice.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/geometry/HvModelCache.h"

namespace {

constexpr uint32_t kBoneTag = 37;
// The model loader's mode for a character's model.
constexpr uint32_t kModelMode = 1;
// More vertices or attributes than this in one block is a damaged file: a part
// draws with 16-bit indices.
constexpr int32_t kMaxBlock = HvGeometryNode::kMaxVertices;

// One hook for the whole program. The binary path refuses every file until it is set; the text
// path builds its mesh itself and does not use it.
HvCharacterModelReader g_modelReader = nullptr;

// Cuts a colour down to a step of 1/255: 0.5 gives 127.5, so 127/255, about 0.498, while 1.0 stays
// 1.0. Colours in the same step come out equal bit for bit, which lets BuildParts compare them
// with memcmp.
float Quantise(float c) { return std::trunc(c * 255.0f) / 255.0f; }

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Drops the folders and the last extension only: "chars\head.v2.chr" gives "head.v2". A name whose
// sole dot comes first, such as ".chr", is kept whole instead of becoming empty.
HvString BaseName(const HvString& path)
{
    std::string s(path.CStr());
    const size_t slash = s.find_last_of("\\/");
    if (slash != std::string::npos) s.erase(0, slash + 1);
    const size_t dot = s.rfind('.');
    if (dot != std::string::npos && dot > 0) s.erase(dot);
    return HvString(s.c_str());
}

// R := Rp x Rl, t := tp x Rl + tl (rows as in HvMatrix43: three rotation rows,
// then the translation row).
HvMatrix43 Chain(const HvMatrix43& p, const HvMatrix43& l)
{
    // A row vector goes through p first and then through l. With p a pure move by (1, 0, 0) and l
    // turning x into y and then moving by (0, 0, 5), the translation row is (0, 1, 0) + (0, 0, 5)
    // = (0, 1, 5).
    HvMatrix43 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r * 3 + c] = p.m[r * 3] * l.m[c] + p.m[r * 3 + 1] * l.m[3 + c] + p.m[r * 3 + 2] * l.m[6 + c];
    for (int c = 0; c < 3; ++c)
        out.m[9 + c] = p.m[9] * l.m[c] + p.m[10] * l.m[3 + c] + p.m[11] * l.m[6 + c] + l.m[9 + c];
    return out;
}

// The tolerance is absolute. From 16 upwards neighbouring floats lie about 1.9e-6 apart, so values
// that large agree only when they are equal.
bool Near(float a, float b) { return std::fabs(a - b) <= 1e-6f; }

} // namespace

// The text source's tokens: every read says whether the token was there and
// had the form asked for.
class CharacterLoader::Tokens {
public:
    explicit Tokens(std::istream& in) : parser_(&in) {}

    bool Next() { return parser_.NextToken(); }
    const char* Text() const { return parser_.GetToken(); }
    // Keywords match by prefix, so a longer token passes too: "Node" also accepts "Nodes". Tests
    // for "}" and "{" look at the first character alone.
    bool Begins(const char* keyword) const { return StartsWith(parser_.GetToken(), keyword); }
    // The next token, which must begin with the keyword.
    bool Expect(const char* keyword) { return Next() && Begins(keyword); }
    // from_chars ignores the locale and takes no leading plus, hence the skip: "+1.5" reads as
    // 1.5. The whole token must be used up, so "1.5f" fails, and the isfinite test turns away
    // "inf" and "nan", which from_chars itself accepts.
    bool Number(float& out)
    {
        if (!Next()) return false;
        const char* s = parser_.GetToken();
        const char* end = s + parser_.GetTokenLength();
        if (s != end && *s == '+') ++s;
        const auto r = std::from_chars(s, end, out);
        return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
    }
    bool Numbers(float* out, int n)
    {
        for (int i = 0; i < n; ++i)
            if (!Number(out[i])) return false;
        return true;
    }
    // The skipped tokens must still be numbers, so a misplaced brace or keyword is noticed here.
    // They are read in batches of at most 16: a skip of 40 goes 16, 16, 8.
    bool Skip(int n)
    {
        float ignored[16];
        while (n > 0) {
            const int k = std::min(n, 16);
            if (!Numbers(ignored, k)) return false;
            n -= k;
        }
        return true;
    }
    // "3.0" is refused because parsing stops at the dot, and a value outside 32 bits is refused
    // through the error code.
    bool Whole(int32_t& out)
    {
        if (!Next()) return false;
        const char* s = parser_.GetToken();
        const char* end = s + parser_.GetTokenLength();
        if (s != end && *s == '+') ++s;
        const auto r = std::from_chars(s, end, out);
        return r.ec == std::errc() && r.ptr == end;
    }
    int Line() const { return parser_.GetLineNumber(); }

private:
    HvParser parser_;
};

void CharacterLoader::SetModelReader(HvCharacterModelReader reader) { g_modelReader = reader; }
HvCharacterModelReader CharacterLoader::GetModelReader() { return g_modelReader; }

CharacterLoader::CharacterLoader(int32_t mode) : axisMode(mode) {}

CharacterLoader::~CharacterLoader()
{
    // A null reason makes Refuse clean up without a log line. If a skeleton is still held its
    // bones are taken out of the bone table, so that table must outlive a loader whose skeleton
    // was not taken.
    if (node || ownsSkeleton_) Refuse(nullptr);
}

// Ownership passes to the caller and a second call gives null. Once taken, the node is out of
// reach of Refuse and the destructor.
HvGeometryNode* CharacterLoader::TakeNode()
{
    HvGeometryNode* n = node;
    node = nullptr;
    return n;
}

// Clearing the list of created bones matters as much as the flag: a later Refuse, such as the
// destructor's when the node was left behind, would otherwise remove the caller's bones from the
// table.
HvBone* CharacterLoader::TakeSkeleton()
{
    HvBone* s = skeleton;
    skeleton = nullptr;
    ownsSkeleton_ = false;
    created_.clear();
    return s;
}

// Source (x, y, z) to ours:  0: (-x, z, -y)  1: (x, -y, z)  2: (x, y, z)  3: (-y, -x, z).
HvVector3 CharacterLoader::Convert(const HvVector3& v) const
{
    // Only axes are swapped and signs changed; scale is left to the callers. (1, 2, 3) becomes
    // (-1, 3, -2) in mode 0, (1, -2, 3) in mode 1 and (-2, -1, 3) in mode 3. An unknown mode acts
    // like mode 2.
    switch (axisMode) {
    case 0: return HvVector3(-v.x, v.z, -v.y);
    case 1: return HvVector3(v.x, -v.y, v.z);
    case 3: return HvVector3(-v.y, -v.x, v.z);
    default: return v;
    }
}

// Makes a bone, hangs it in the tree, enters it in the table and numbers it in order of creation,
// so a parent has a lower index than its children. Null means the load must be refused; the caller
// deletes nothing, as a bone already made is in the tree that Refuse frees.
HvBone* CharacterLoader::NewBone(HvBone* parent, const HvString& boneName)
{
    // Tested before the allocation, so a file with too many bones is stopped while there is
    // nothing extra to undo. This also bounds the recursion over siblings in ReadSkeletonNode.
    if (int32_t(created_.size()) >= HvBone::kBoneTableSlots) return nullptr;
    auto* bone = new HvBone(parent);
    bone->SetName(boneName);
    created_.push_back(bone);
    // Linked at once, as its parent's last child (children come in file
    // order), so that a failure further down deletes it with the tree.
    if (parent) {
        HvBone** slot = &parent->firstChild;
        while (*slot) slot = &(*slot)->nextSibling;
        *slot = bone;
    } else {
        skeleton = bone;
    }
    if (!HvBone::EnterIntoTable(*boneTable, bone)) return nullptr;
    bone->boneIndex = boneCounter++;
    return bone;
}

// Undoes a partial load and returns false, so that callers can end with "return Refuse(...)".
// Members already handed out are null by then and are passed over.
bool CharacterLoader::Refuse(const char* what)
{
    if (what) HvLog::Line("CharacterLoader: ", what, " ", name_.CStr(), " refused");
    // The table forgets the bones made here before they go. Every bone made
    // is the root or linked into the tree under it as it is made, so the
    // root takes them all with it.
    if (boneTable && !created_.empty())
        for (int32_t i = 0; i < boneTable->SlotCount(); ++i)
            if (std::find(created_.begin(), created_.end(), boneTable->ValueAt(i)) != created_.end())
                boneTable->RemoveAt(i);
    // The flag is raised just before a new tree is begun. A skeleton that this loader did not
    // start is therefore left alone.
    if (ownsSkeleton_) {
        delete skeleton;
        skeleton = nullptr;
    }
    ownsSkeleton_ = false;
    created_.clear();
    pendingSkins_.clear();
    // The choice matches BuildNode, which takes the node from the cache when there is one and from
    // new otherwise. The cache must therefore not appear or vanish while the loader holds a node.
    if (node) {
        if (HvModelCache* cache = HvModelCache::Get())
            cache->Release(node);
        else
            delete node;
        node = nullptr;
    }
    return false;
}

// The bones may belong to a skeleton that was in the table before this load and stays there after
// it. Holding the skin vertices back until now means a refused file leaves no half-written skin on
// them.
void CharacterLoader::CommitSkins(int32_t index)
{
    for (const SkinVertex& s : pendingSkins_) s.bone->AddSkinVertex(s.vertex, index, s.withWeight, s.weight);
    pendingSkins_.clear();
}

// ---------------------------------------------------------------- CHR

bool CharacterLoader::LoadCharacterCHR(const HvString& fileName, HvBoneTable* table, int32_t index, int32_t count,
                                       uint8_t loadSkeleton, uint8_t weighted)
{
    // The early returns here leave the loader's members untouched. Once ReadCharacterCHR has begun
    // to parse, failures are cleaned up by Refuse.
    if (!table) return false;
    HvMappedFile file;
    if (!file.Open(fileName.CStr(), true) || !file.GetStream()) return false;
    name_ = fileName;
    return ReadCharacterCHR(*file.GetStream(), fileName, table, index, count, loadSkeleton, weighted);
}

bool CharacterLoader::ReadCharacterCHR(std::istream& in, const HvString& fileName, HvBoneTable* table,
                                       int32_t index, int32_t count, uint8_t loadSkeleton, uint8_t weighted)
{
    if (!table) return false;
    boneTable = table;
    name_ = fileName;
    // Ownership is claimed before the first bone exists, so a tree that breaks off half way is
    // deleted too.
    if (loadSkeleton == 1) {
        skeleton = nullptr;
        ownsSkeleton_ = true;
    }
    uint32_t ignored = 0;
    if (!ReadLE(in, ignored)) return Refuse("character file");
    if (HvMemoryLog::IsOn()) {
        const std::string label = std::string("CharacterLoader::LoadCharacterCHR: Memory before Model is loaded  ") +
                                  fileName.CStr();
        HvMemoryLog::WriteLine(label.c_str());
    }
    HvModelCache* cache = HvModelCache::Get();
    // Unlike the text path, this one cannot do without the model cache.
    if (!cache) return Refuse("character file (no model cache)");
    node = cache->CreateGeometryNode();
    node->dynamicBuffers = 1;
    node->name = BaseName(fileName);
    // The reader works on the same stream and has to stop exactly where the model ends, because
    // the bone tree is read from the next byte on. The model must also come first since the bone
    // records' vertex numbers are checked against the node's positions.
    if (!g_modelReader || !g_modelReader(in, *node, kModelMode)) return Refuse("model of character file");
    node->deviceDirty = 1;
    for (HvMeshPart* part : node->parts)
        if (part) part->SetColourAll(HvVertexColour{1, 1, 1, 1});
    // The binary source is scaled but not put through Convert. ReadChrBone gives the bone
    // positions the same three factors, which keeps mesh and skeleton in proportion; changing one
    // means changing the other.
    for (int32_t i = 0; i < node->positions.Count(); ++i) {
        HvVector3& p = node->positions[i];
        p = HvVector3(p.x * sourceScale.x, p.y * sourceScale.y, p.z * sourceScale.z);
    }
    if (HvMemoryLog::IsOn()) {
        const std::string label = std::string("CharacterLoader::LoadCharacterCHR: Memory after Model is loaded   ") +
                                  fileName.CStr();
        HvMemoryLog::WriteLine(label.c_str());
    }
    HvBone* root = nullptr;
    if (!ReadChrBone(in, nullptr, index, count, loadSkeleton, 0, root)) return Refuse("bone tree of character file");
    // The skin section is optional: a file that ends after the bone tree is complete and keeps the
    // skin vertices listed in the bone records.
    if (in.peek() != std::char_traits<char>::eof() && !ReadChrSkins(in, weighted))
        return Refuse("skins of character file");
    // Looking for the end of the stream sets its end flag, and without this the caller would get
    // the stream back in a failed state.
    in.clear();
    node->SetLightingMode(3, 1);
    node->cullTest = 0;
    node->Prepare();
    // No refusal is possible from here on, which is why the queue may now go to the bones. The
    // skeleton is bound last, when its bones have their vertices.
    CommitSkins(index);
    if (skeleton) skeleton->BindMesh(node, index, weighted);
    return true;
}

bool CharacterLoader::ReadChrBone(std::istream& in, HvBone* parent, int32_t index, int32_t count,
                                  uint8_t loadSkeleton, int32_t depth, HvBone*& out)
{
    // Reads one record and, by recursion, the records below it. A bone's record is the tag, a
    // string, a word and the name, then position, rotation, a counted list of vertices and a
    // counted list of child records. The depth limit keeps a damaged file from exhausting the
    // stack.
    out = nullptr;
    if (depth > kMaxDepth) return false;
    uint32_t tag = 0, ignoredWord = 0;
    HvString ignored, boneName;
    if (!ReadLE(in, tag) || !HvString::Read(in, ignored) || !ReadLE(in, ignoredWord) ||
        !HvString::Read(in, boneName))
        return false;
    // Only the header has been consumed, and the caller's loop reads its next record straight
    // after it. At the root this means the load goes on without any bones.
    if (tag != kBoneTag) return true; // a record of another kind gives no bone
    HvVector3 position;
    float rotation[4];
    if (!ReadLE(in, position.x) || !ReadLE(in, position.y) || !ReadLE(in, position.z)) return false;
    for (float& r : rotation)
        if (!ReadLE(in, r)) return false;
    HvBone* bone = nullptr;
    if (loadSkeleton == 1) {
        bone = NewBone(parent, boneName);
        if (!bone || !bone->AllocateSkins(count)) return false;
        bone->localPosition = HvVector3(position.x * sourceScale.x, position.y * sourceScale.y,
                                        position.z * sourceScale.z);
        bone->localRotation = HvQuaternion(rotation[0], rotation[1], rotation[2], rotation[3]);
    } else {
        // The bone may be missing from the table, and that is no error: here it serves only as the
        // parent argument, which goes unused when no bones are made. The record is still read to
        // its end to keep the stream in step.
        bone = boneTable->Get(boneName);
    }
    uint32_t vertices = 0;
    // The count is checked at four bytes an index before the loop starts, so a damaged number
    // cannot send it off for billions of rounds.
    if (!ReadLE(in, vertices) || !HvStreamHolds(in, vertices, 4)) return false;
    for (uint32_t k = 0; k < vertices; ++k) {
        uint32_t v = 0;
        if (!ReadLE(in, v)) return false;
        if (v >= uint32_t(node->positions.Count())) return false;
        // An existing skeleton gets nothing from these lists; its skin vertices come from
        // ReadChrSkins alone.
        if (loadSkeleton == 1) pendingSkins_.push_back({bone, v, 0, 0.0f});
    }
    uint32_t children = 0;
    // A child record holds at least its tag, two empty strings and a word.
    if (!ReadLE(in, children) || !HvStreamHolds(in, children, 16)) return false;
    for (uint32_t c = 0; c < children; ++c) {
        HvBone* child = nullptr; // linked by NewBone when made
        if (!ReadChrBone(in, bone, index, count, loadSkeleton, depth + 1, child)) return false;
    }
    out = bone;
    return true;
}

bool CharacterLoader::ReadChrSkins(std::istream& in, uint8_t weighted)
{
    // Reads groups of vertices, each vertex with its list of bone names and weights. The smallest
    // entry at each level takes 8 bytes: a group is an empty string and a count, a vertex two
    // words, an influence an empty string and a weight.
    HvString ignored;
    uint32_t groups = 0;
    if (!HvString::Read(in, ignored) || !ReadLE(in, groups) || !HvStreamHolds(in, groups, 8)) return false;
    const uint32_t vertexCount = uint32_t(node->positions.Count());
    for (uint32_t g = 0; g < groups; ++g) {
        uint32_t vertices = 0;
        if (!HvString::Read(in, ignored) || !ReadLE(in, vertices) || !HvStreamHolds(in, vertices, 8)) return false;
        for (uint32_t k = 0; k < vertices; ++k) {
            uint32_t v = 0, influences = 0;
            if (!ReadLE(in, v) || !ReadLE(in, influences) || !HvStreamHolds(in, influences, 8)) return false;
            if (v >= vertexCount) return false;
            HvBone* best = nullptr;
            float bestWeight = 0.0f;
            for (uint32_t i = 0; i < influences; ++i) {
                HvString boneName;
                float weight = 0.0f;
                if (!HvString::Read(in, boneName) || !ReadLE(in, weight)) return false;
                HvBone* bone = boneTable->Get(boneName);
                // The name and weight have already been read, so an unknown bone is passed over
                // without losing the place in the stream.
                if (!bone) continue;
                // With weighted at 1 every influence of a known bone is kept. Otherwise the
                // heaviest bone takes the vertex alone: among 0.2, 0.5 and 0.5 the second wins, as
                // a tie does not replace it. A vertex whose weights are all zero or less gets no
                // bone here.
                if (weighted == 1)
                    pendingSkins_.push_back({bone, v, 1, weight});
                else if (weight > bestWeight)
                    best = bone, bestWeight = weight;
            }
            if (weighted != 1 && best) pendingSkins_.push_back({best, v, 0, 0.0f});
        }
    }
    return true;
}

// ---------------------------------------------------------------- text source

bool CharacterLoader::LoadCharacterText(const HvString& folder, const HvString& fileName, HvBoneTable* table,
                                        int32_t index, int32_t count, uint8_t loadSkeleton)
{
    if (!table) return false;
    HvString path = folder;
    // "chars" and "a.txt" give "chars\a.txt". An empty folder adds no separator, so the file name
    // is used as it stands.
    if (path.Length() > 0 && !path.EndsWith("\\") && !path.EndsWith("/")) path += "\\";
    path += fileName;
    HvMappedFile file;
    if (!file.Open(path.CStr(), true) || !file.GetStream()) return false;
    return ReadCharacterText(*file.GetStream(), folder, path, table, index, count, loadSkeleton);
}

bool CharacterLoader::ReadCharacterText(std::istream& in, const HvString& folder, const HvString& fileName,
                                        HvBoneTable* table, int32_t index, int32_t count, uint8_t loadSkeleton)
{
    if (!table) return false;
    boneTable = table;
    folder_ = folder;
    name_ = fileName;
    Tokens t(in);
    if (!t.Next()) return Refuse("text source (no token)");
    // The block readers are entered with their keyword as the current token and leave a closing
    // brace as the current one, so the caller asks for the next token after each.
    if (t.Begins("MeshTransform") && !(ReadMeshTransform(t) && t.Next())) return Refuse("mesh transform of text source");
    // Without a skeleton to read, everything before the first material is passed over unchecked,
    // and the bones have to be in the table already for the linked transforms to find them.
    if (loadSkeleton != 1) {
        while (!t.Begins("Material"))
            if (!t.Next()) return Refuse("text source (no material)");
    } else {
        // The skeleton must come first when it is to be read.
        if (!t.Begins("Node")) return Refuse("text source (no skeleton)");
        skeleton = nullptr;
        ownsSkeleton_ = true;
        HvBone* root = nullptr;
        if (!ReadSkeletonNode(t, nullptr, 0, root) || !root) return Refuse("skeleton of text source");
        if (!skeleton->AllocateSkins(count) || !t.Next()) return Refuse("skeleton of text source");
    }
    if (!ReadBody(t)) return Refuse("body of text source");
    if (!BuildParts() || !BuildNode()) return Refuse("mesh of text source");
    node->Prepare();
    CommitSkins(index);
    if (skeleton) skeleton->BindMesh(node, index, 0);
    return true;
}

bool CharacterLoader::ReadMeshTransform(Tokens& t)
{
    // Of the numbers in the block only the second to fourth, the position, are kept; the other
    // fourteen must merely be present. The offset is converted but not scaled, because
    // ReadMeshNode scales it together with the vertices.
    float position[3];
    if (!t.Expect("{") || !t.Skip(1) || !t.Numbers(position, 3) || !t.Skip(1 + 4 + 1 + 7)) return false;
    if (!t.Next() || std::strcmp(t.Text(), "}") != 0) return false;
    sourceOffset = Convert(HvVector3(position[0], position[1], position[2]));
    return true;
}

bool CharacterLoader::ReadSkeletonNode(Tokens& t, HvBone* parent, int32_t depth, HvBone*& out)
{
    // Reads a node, its children and then its following siblings. For A { B { } C { } } the call
    // for A calls for B; B's child call stops at B's brace, B then calls for C, and C's sibling
    // call stops at A's brace. That brace is the current token when the root returns.
    out = nullptr;
    if (t.Begins("}")) return true; // the list of nodes ends
    if (depth > kMaxDepth || !t.Next()) return false;
    HvBone* bone = NewBone(parent, HvString(t.Text()));
    if (!bone) return false;
    float position[3], q[4];
    if (!t.Expect("{") || !t.Skip(1) || !t.Numbers(position, 3) || !t.Skip(1) || !t.Numbers(q, 4) || !t.Skip(1 + 7))
        return false;
    const HvVector3 qv = Convert(HvVector3(q[0], q[1], q[2]));
    HvMatrix43 local;
    local.SetIdentity();
    if (!t.Next()) return false;
    // The matrix block is optional. Without it the identity stands and the bone has its parent's
    // bind matrix. Either way the current token afterwards is the first child or the closing
    // brace.
    if (std::strncmp(t.Text(), "HvMatrix43", 8) == 0) {
        if (!t.Expect("{") || !t.Numbers(local.m, 12) || !t.Expect("}") || !t.Next()) return false;
    }
    bone->bindMatrix = parent ? Chain(parent->bindMatrix, local) : local;
    const HvVector3 p = Convert(HvVector3(position[0], position[1], position[2]));
    bone->localPosition = HvVector3(p.x * sourceScale.x, p.y * sourceScale.y, p.z * sourceScale.z);
    // The vector part changes sign and the last component stays: in axis mode 2 a source (0.1,
    // 0.2, 0.3, 0.9) is stored as (-0.1, -0.2, -0.3, 0.9).
    bone->localRotation = HvQuaternion(-qv.x, -qv.y, -qv.z, q[3]);
    // The children: the current token starts them. The child reader links
    // each bone to its parent as it makes it.
    HvBone* child = nullptr;
    if (!ReadSkeletonNode(t, bone, depth + 1, child)) return false;
    // The root has no siblings, so the token after its brace is left to ReadCharacterText.
    // Siblings pass the same depth on, so the depth limit counts nesting only.
    if (parent) {
        HvBone* sibling = nullptr;
        if (!t.Next() || !ReadSkeletonNode(t, parent, depth, sibling)) return false;
    }
    out = bone;
    return true;
}

bool CharacterLoader::ReadBody(Tokens& t)
{
    // Materials must come before the meshes. A body without a mesh node is accepted here, and
    // whatever follows the last mesh node is not read.
    while (t.Begins("Material"))
        if (!ReadMaterial(t) || !t.Next()) return false;
    if (!t.Begins("Node")) return true;
    for (;;) {
        if (!ReadMeshNode(t) || !t.Next()) return false;
        while (t.Begins("FaceGroup"))
            if (!ReadFaceGroup(t) || !t.Next()) return false;
        if (!t.Next()) return false; // past the closing brace of "Mesh"
        while (t.Begins("LinkedXform"))
            if (!ReadLinkedTransform(t) || !t.Next()) return false;
        // Past the closing brace of the node: another mesh node, or the end.
        if (!t.Next() || !t.Begins("Node")) return true;
    }
}

bool CharacterLoader::ReadMaterial(Tokens& t)
{
    Material m;
    float unused[3], b[3], c[3];
    int32_t flag = 0;
    if (!t.Next()) return false;
    m.name = HvString(t.Text());
    // The first three numbers are read and dropped, so colourA keeps the value it starts with.
    if (!t.Expect("{") || !t.Numbers(unused, 3) || !t.Numbers(b, 3) || !t.Numbers(c, 3) || !t.Numbers(m.valuesA, 2) ||
        !t.Number(m.valueB) || !t.Whole(flag))
        return false;
    m.flag = flag != 0 ? 1 : 0;
    for (int i = 0; i < 3; ++i) m.colourB[i] = Quantise(b[i]), m.colourC[i] = Quantise(c[i]);
    m.colourB[3] = m.colourC[3] = 1.0f;
    if (!t.Next()) return false;
    if (t.Begins("TextureFileName")) {
        if (!t.Expect("{") || !t.Next()) return false;
        std::string path(t.Text());
        if (!t.Expect("}") || !t.Expect("}")) return false;
        // Only the file's own name survives: "D:\art\Head.tga" in the folder "chars" gives the
        // name "Head.tga" and the path "chars\Head.tga". The name replaces the material's own, and
        // ApplyMaterialState asks for the surface by it.
        const size_t slash = path.find_last_of('\\');
        const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        m.name = HvString(file.c_str());
        HvString full = folder_;
        if (full.Length() > 0 && !full.EndsWith("\\") && !full.EndsWith("/")) full += "\\";
        full += file.c_str();
        m.texturePath = full;
        m.hasTexture = 1;
        for (float& k : m.colourB) k = 1.0f;
    }
    // Face groups refer to a material by its place in this list, so the order of the file must be
    // kept.
    materials.push_back(std::move(m));
    return true;
}

bool CharacterLoader::ReadMeshNode(Tokens& t)
{
    float ignored[9], offset[3];
    int32_t n = 0;
    // The first token is the node's name, which is not kept. Of its matrix only the last row, the
    // translation, is used.
    if (!t.Next() || !t.Expect("{") || !t.Expect("Matrix43") || !t.Expect("{") || !t.Numbers(ignored, 9) ||
        !t.Numbers(offset, 3) || !t.Expect("}") || !t.Expect("Mesh") || !t.Expect("{") || !t.Expect("Vertices") ||
        !t.Expect("{") || !t.Whole(n))
        return false;
    if (n < 0 || n > kMaxBlock || positions.size() + size_t(n) > size_t(kMaxBlock) * 16) return false;
    sourceOffset = sourceOffset + Convert(HvVector3(offset[0], offset[1], offset[2]));
    // Face groups and linked transforms count vertices from the start of their own mesh node. This
    // count and lastAttributeCount let them find that start in the joined lists.
    lastVertexCount = n;
    for (int32_t i = 0; i < n; ++i) {
        float v[3];
        if (!t.Numbers(v, 3)) return false;
        // The offset is added before scaling. In axis mode 2, with offset (1, 0, 0) and scale 2,
        // the vertex (3, 0, 0) ends at x = 8, not 7.
        const HvVector3 p = Convert(HvVector3(v[0], v[1], v[2])) + sourceOffset;
        positions.emplace_back(p.x * sourceScale.x, p.y * sourceScale.y, p.z * sourceScale.z);
    }
    if (!t.Expect("}") || !t.Expect("VertexAttributes") || !t.Expect("{") || !t.Whole(n)) return false;
    if (n < 0 || n > kMaxBlock || attributes.size() + size_t(n) > size_t(kMaxBlock) * 16) return false;
    lastAttributeCount = n;
    for (int32_t i = 0; i < n; ++i) {
        // Nine numbers make an attribute: normal, two texture coordinates, three colour values and
        // a last one that is dropped. The normal is turned to our axes but not scaled, the second
        // texture coordinate changes sign and alpha is set to 1.
        float r[9];
        if (!t.Numbers(r, 9)) return false;
        Attribute a;
        a.normal = Convert(HvVector3(r[0], r[1], r[2]));
        a.uv[0] = r[3], a.uv[1] = -r[4];
        for (int k = 0; k < 3; ++k) a.colour[k] = Quantise(r[5 + k]);
        a.colour[3] = 1.0f;
        attributes.push_back(a);
    }
    return t.Expect("}");
}

// A group of no faces still has its closing brace; a negative count is a
// damaged file. In axis modes 0 and 3 the corners turn round; in the others
// (the motion manager's mode 2 among them) they stay in the order read.
bool CharacterLoader::ReadFaceGroup(Tokens& t)
{
    int32_t material = 0, n = 0;
    if (!t.Expect("{") || !t.Whole(material) || !t.Whole(n) || n < 0) return false;
    // With 100 positions so far, 40 of them from the current mesh node, the first is 60 and a file
    // index of 5 becomes 65.
    const int32_t firstPosition = int32_t(positions.size()) - lastVertexCount;
    const int32_t firstAttribute = int32_t(attributes.size()) - lastAttributeCount;
    const bool reverse = axisMode == 0 || axisMode == 3;
    for (int32_t i = 0; i < n; ++i) {
        // Three pairs of position and attribute index, one pair to a corner. Turning the corners
        // round swaps whole pairs, the first with the third, so each position keeps its attribute.
        // The ranges are checked later, in BuildParts.
        int32_t r[6];
        for (int32_t& v : r)
            if (!t.Whole(v)) return false;
        Face f;
        f.material = material;
        for (int c = 0; c < 3; ++c) {
            const int k = reverse ? 2 - c : c;
            f.position[c] = r[2 * k] + firstPosition;
            f.attribute[c] = r[2 * k + 1] + firstAttribute;
        }
        faces.push_back(f);
    }
    return t.Expect("}");
}

bool CharacterLoader::ReadLinkedTransform(Tokens& t)
{
    if (!t.Expect("{") || !t.Next()) return false;
    std::string boneName(t.Text());
    // The name token carries one more character than the bone's name in the table, so the last one
    // is cut: "Head:" is looked up as "Head".
    if (!boneName.empty()) boneName.pop_back();
    HvBone* bone = boneTable->Get(HvString(boneName.c_str()));
    if (!t.Expect("VertexGroup") || !t.Expect("{")) return false;
    const int32_t first = int32_t(positions.size()) - lastVertexCount;
    for (;;) {
        if (!t.Next()) return false;
        if (t.Begins("}")) break;
        int32_t v = 0;
        const char* s = t.Text();
        const auto r = std::from_chars(s, s + std::strlen(s), v);
        if (r.ec != std::errc() || *r.ptr != '\0') return false;
        // The sum is made in 64 bits so that an extreme index cannot wrap round into the valid
        // range. An index outside it, or a bone the table does not know, is passed over while the
        // list is still read to its brace.
        const int64_t vertex = int64_t(v) + first;
        if (bone && vertex >= 0 && vertex < int64_t(positions.size())) pendingSkins_.push_back({bone, uint32_t(vertex), 0, 0});
    }
    return t.Expect("}");
}

// Parts: the first part of a face's material takes the face when every one of
// its vertices at the face's positions has the corner's colour, normal and uv;
// otherwise the face starts a new part of that material.
bool CharacterLoader::BuildParts()
{
    nodePositions = positions;
    // One map for each part, at the same index as in parts, giving the part's vertices by
    // position. The two lists must grow together.
    std::vector<std::unordered_multimap<int32_t, int32_t>> byPosition;
    std::unordered_map<int32_t, size_t> firstOfMaterial;
    for (const Face& f : faces) {
        if (f.material < 0 || f.material >= int32_t(materials.size())) return false;
        for (int c = 0; c < 3; ++c)
            if (f.position[c] < 0 || f.position[c] >= int32_t(positions.size()) || f.attribute[c] < 0 ||
                f.attribute[c] >= int32_t(attributes.size()))
                return false;
        // A position the part does not have yet raises no objection. Where it has several
        // vertices, as after a first face that uses one position twice, every one must match; that
        // is why the later lookup may take whichever it finds.
        const auto agrees = [&](size_t p) {
            for (int c = 0; c < 3; ++c) {
                const Attribute& a = attributes[size_t(f.attribute[c])];
                const auto range = byPosition[p].equal_range(f.position[c]);
                for (auto it = range.first; it != range.second; ++it) {
                    const PartVertex& v = parts[p].vertices[size_t(it->second)];
                    if (std::memcmp(v.colour, a.colour, sizeof v.colour) != 0 || !Near(v.normal.x, a.normal.x) ||
                        !Near(v.normal.y, a.normal.y) || !Near(v.normal.z, a.normal.z) || !Near(v.uv[0], a.uv[0]) ||
                        !Near(v.uv[1], a.uv[1]))
                        return false;
                }
            }
            return true;
        };
        const auto append = [&](size_t p, int c) {
            const Attribute& a = attributes[size_t(f.attribute[c])];
            PartVertex v;
            v.position = f.position[c];
            std::memcpy(v.colour, a.colour, sizeof v.colour);
            v.normal = a.normal;
            v.uv[0] = a.uv[0], v.uv[1] = a.uv[1];
            parts[p].vertices.push_back(v);
            const int32_t k = int32_t(parts[p].vertices.size()) - 1;
            byPosition[p].emplace(v.position, k);
            return k;
        };
        const auto found = firstOfMaterial.find(f.material);
        if (found != firstOfMaterial.end() && agrees(found->second)) {
            const size_t p = found->second;
            int32_t corner[3];
            for (int c = 0; c < 3; ++c) {
                // Corners on a known position share its vertex and the others are added. Two
                // triangles with a common edge and equal attributes along it need four vertices
                // instead of six.
                const auto it = byPosition[p].find(f.position[c]);
                corner[c] = it != byPosition[p].end() ? it->second : append(p, c);
            }
            parts[p].corners.insert(parts[p].corners.end(), corner, corner + 3);
        } else {
            parts.push_back(Part{f.material, {}, {}});
            byPosition.emplace_back();
            const size_t p = parts.size() - 1;
            for (int c = 0; c < 3; ++c) append(p, c);
            parts[p].corners.insert(parts[p].corners.end(), {0, 1, 2});
            // emplace changes nothing when the material already has an entry, so the first part
            // remains the only one offered further faces. Each later part of that material holds a
            // single face.
            firstOfMaterial.emplace(f.material, p);
        }
    }
    // The limit applies to each part by itself, not to the sum over the mesh.
    for (const Part& p : parts)
        if (p.vertices.size() > size_t(HvMeshPart::kMaxVertices)) return false;
    return true;
}

bool CharacterLoader::BuildNode()
{
    // Without a model cache (a tool) the node is the caller's own.
    HvModelCache* cache = HvModelCache::Get();
    node = cache ? cache->CreateGeometryNode() : new HvGeometryNode;
    node->name = BaseName(name_);
    HvArray<HvVector3> copy(1);
    if (!copy.SetSizeNoCopy(int32_t(nodePositions.size()))) return false;
    for (size_t i = 0; i < nodePositions.size(); ++i) copy[int32_t(i)] = nodePositions[i];
    node->positions = std::move(copy);
    for (const Part& p : parts) {
        // The part stays with this pointer until the node has accepted it, so an early return
        // frees it; the half-built node is freed by the caller's Refuse.
        auto part = std::make_unique<HvMeshPart>();
        part->texSetCount = 1;
        ApplyMaterialState(*part, materials[size_t(p.material)]);
        if (!part->SetVertexCount(int32_t(p.vertices.size()))) return false;
        for (size_t k = 0; k < p.vertices.size(); ++k) {
            const PartVertex& v = p.vertices[k];
            const int32_t i = int32_t(k);
            // The position index points into the node's list, shared by its parts, while the
            // vertex index counts within this part.
            part->SetPositionIndex(i, uint32_t(v.position));
            part->SetVertexIndex(i, uint32_t(k));
            part->SetNormal(i, v.normal);
            part->SetTexCoord(i, v.uv[0], v.uv[1], 0);
            part->SetColour(i, HvVertexColour{v.colour[0], v.colour[1], v.colour[2], v.colour[3]});
        }
        const int32_t triangles = int32_t(p.corners.size() / 3);
        if (!part->SetFaceCount(triangles)) return false;
        // The corners lie in one flat list, three to a face: corner 1 of face 2 is entry 7.
        for (int32_t f = 0; f < triangles; ++f)
            for (int c = 0; c < 3; ++c) part->Faces()[f].corner[c] = uint32_t(p.corners[size_t(f * 3 + c)]);
        if (!node->AddPart(part.get())) return false;
        part.release();
    }
    node->ComputeAllFacePlanes();
    node->UpdateBounds();
    node->ReleaseDeviceResources();
    node->Prepare();
    return true;
}

// The material's colours as the part's material state (colour A ambient,
// colour B diffuse, colour C specular: B is the one a texture turns white) and,
// when the texture's file can be had, its texture state.
//
// The texture state is the base-layer state (kind 6), the one a textured
// part carries and the display's face swap looks for ("head.hvb"), with the
// stored word of the other base-layer users (4), the model loader's default
// addressing (3) and no filter (0). Its surface is acquired by the texture's
// file name, found through the data-file finder as a model file's textures
// are, not by the path in the loader's folder: the state takes its name from
// the surface, so that the face swap finds the part by that name and a cache
// written from the node names no folder of the machine that wrote it.
void CharacterLoader::ApplyMaterialState(HvMeshPart& part, const Material& m)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    HvRenderStateSetBase* set = hvmesh::RendererSet(part.stateSet);
    // Without a device the part simply gets no states, so a mesh can be built where nothing is
    // drawn.
    if (!device || !set) return;
    HvMaterial material;
    material.ambient = HvColor{m.colourA[0], m.colourA[1], m.colourA[2], m.colourA[3]};
    material.diffuse = HvColor{m.colourB[0], m.colourB[1], m.colourB[2], m.colourB[3]};
    material.specular = HvColor{m.colourC[0], m.colourC[1], m.colourC[2], m.colourC[3]};
    if (HvMaterialState* state = device->GetState7(material)) set->AddState(state);
    if (!m.hasTexture) return;
    std::string file(m.name.CStr());
    // The lower-case copy serves only the test for "null" and "none", names that stand for no
    // texture; the surface is asked for with the name as written. The cast is needed because
    // tolower is undefined for negative char values.
    for (char& ch : file) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (file.empty() || file == "null" || file == "none") return;
    HvSurfaceMgr* surfaces = device->GetSurfaceMgr();
    HvSurface* surface = surfaces ? surfaces->AcquireSurface(m.name, 0, 1) : nullptr;
    if (!surface) return;
    if (HvBaseTextureState* state = device->GetState9(surface, 4, 3, 0)) set->AddState(state);
    // The state holds the surface now; the acquisition's own count goes back.
    surfaces->ReleaseSurface(surface);
}
