/*
 * Loads the characters of one animated human, starts motions on its bones, poses them and skins
 * the meshes. The first successful load makes the skeleton, and later characters bind their meshes
 * to that same tree. A load tries the binary caches and falls back to the text source, which can
 * write the user's caches again. Everything after that goes through Bone, which turns a name into
 * a bone of the shared tree, or starts at the root. SetCharacterCount must come before any load,
 * and a motion table and a skeleton before LoadMotion. Skin reads the root's world position, so it
 * belongs after the pose steps.
 */
#include "scene/animation/OrlMotionMgr.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "core/MappedFile.h"
#include "core/PathMapper.h"
#include "core/UserFolders.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/animation/CharacterLoader.h"
#include "scene/animation/HvMotion.h"
#include "scene/animation/HvMotionLoadOptions.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshDevice.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/geometry/HvModelCache.h"

namespace {

// Adds a separator only where the folder needs one: "data" and "guard" with "SKL" give
// "data\guard.SKL", "data/" gives "data/guard.SKL", and an empty folder gives the bare
// "guard.SKL".
HvString PathOf(const HvString& folder, const HvString& name, const char* extension)
{
    HvString path = folder;
    if (path.Length() > 0 && !path.EndsWith("\\") && !path.EndsWith("/")) path += "\\";
    path += name;
    path += ".";
    path += extension;
    return path;
}

// Character caches. The folder's own ("<folder>\<name>.SKL", shipped with
// the data) is only read: the data folder may be read-only. A load from the
// text source writes the user's copy instead, in the per-user cache folder:
// "<cache>/characters/<name>-<h>.<ext>", h the FNV-1a hash (16 hex digits) of
// the folder's full Windows path in lower case, so that two spellings of one
// folder share their copies. A name that holds a separator, or only dots, has
// no user copy. Readers take the fresher of the two copies (the folder's on a
// tie), each under the freshness rule: a cache is used when it exists and its
// source does not exist or is not newer than it (Stale).
namespace fs = std::filesystem;

// A cache is stale only when its source is newer by more than this. Files
// laid out together (a checkout, the build's copy of the data folder) get
// times moments apart in whatever order they happen to be written: within
// the skew they count as written together and the cache is used, so that a
// fresh checkout reads the same copy on every run and machine. An edited
// source comes later than that and is read again.
constexpr std::chrono::seconds kWrittenTogether{2};

// With a cache stamped 10:00:00, a source of 10:00:02 still counts as written together and one of
// 10:00:03 makes the cache stale.
bool Stale(fs::file_time_type cache, fs::file_time_type source) { return cache + kWrittenTogether < source; }

// False for a missing file, for a folder, and when the time cannot be read; out is then not to be
// used. The error_code forms keep a missing file, which is an ordinary case here, from throwing.
bool Stamp(const std::string& hostPath, fs::file_time_type& out)
{
    std::error_code ec;
    if (!fs::is_regular_file(hostPath, ec)) return false;
    out = fs::last_write_time(hostPath, ec);
    return !ec;
}

// An empty result means there is no user copy: CacheFile::Open then looks at the folder's copy
// alone, and WriteUserCache returns at once.
std::string UserCachePath(const HvString& folder, const HvString& name, const char* extension)
{
    const std::string n(name.CStr());
    if (n.empty() || n.find_first_of("/\\") != std::string::npos || n.find_first_not_of('.') == std::string::npos)
        return std::string();
    uint64_t h = 14695981039346656037ull;
    for (char c : core::FullWindowsPath(folder.CStr())) {
        // Folds A to Z only; other bytes go in as they are. The cast to uint8_t matters where char
        // is signed: a byte above 127 would otherwise spread its sign over the upper bits and give
        // another hash.
        h ^= uint8_t(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        // The product is meant to wrap at 64 bits, which unsigned arithmetic guarantees. Changing
        // the constants, or the order of the xor and the multiplication, would rename every user
        // copy and leave the present ones unread.
        h *= 1099511628211ull;
    }
    // 16 hex digits and the closing zero.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(h));
    return core::UserCacheFolder() + "/characters/" + n + "-" + hash + "." + extension;
}

// The fresh cache of a character file, open for reading; no stream when there
// is none. path names the copy chosen, for the messages.
class CacheFile {
public:
    // The stream returned belongs to this object, so the CacheFile must live as long as anything
    // reads from it. Null means that the caller should go to the text source.
    std::istream* Open(const HvString& folder, const HvString& name, const char* extension)
    {
        const HvString own = PathOf(folder, name, extension);
        const std::string user = UserCachePath(folder, name, extension);
        fs::file_time_type source{}, ownTime{}, userTime{};
        // Skeleton and geometry caches are both measured against the one "POZ" source. Without a
        // source, any copy that exists counts as fresh, so a character can be loaded from its
        // caches alone.
        const bool hasSource = Stamp(core::ToHostPath(PathOf(folder, name, "POZ").CStr()), source);
        const bool ownFresh = Stamp(core::ToHostPath(own.CStr()), ownTime) && !(hasSource && Stale(ownTime, source));
        const bool userFresh = !user.empty() && Stamp(user, userTime) && !(hasSource && Stale(userTime, source));
        // The times are compared only when both copies are fresh. A user copy of 12:05 wins over a
        // folder copy of 12:00, and it also wins over a later folder copy that is stale.
        if (userFresh && (!ownFresh || ownTime < userTime)) {
            std::ifstream in(user, std::ios::binary);
            // The user's copy is read whole into memory, so a later rename over the file by
            // WriteUserCache does not change what this reader sees.
            bytes_ = HvReadRest<std::string>(in);
            if (!in && !in.eof()) return nullptr;
            text_ = std::make_unique<std::istringstream>(bytes_, std::ios::binary);
            path = HvString(user.c_str());
            return text_.get();
        }
        if (!ownFresh || !mapped_.Open(own.CStr(), true)) return nullptr;
        path = own;
        return mapped_.GetStream();
    }

    HvString path;

private:
    HvMappedFile mapped_;
    std::string bytes_;
    std::unique_ptr<std::istringstream> text_;
};

// Writes the user's copy whole or not at all: into a temporary beside it,
// renamed over it. A copy that cannot be written is not written.
void WriteUserCache(const std::string& path, const std::function<bool(std::ostream&)>& write)
{
    if (path.empty()) return;
    const fs::path target(path);
    if (!core::EnsureUserFolder(target.parent_path().string())) return;
    // The process id keeps two running games from writing into the same temporary.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    bool ok = false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        ok = out && write(out);
        // Flushed by hand so that a full disk shows in the stream state while ok can still take it
        // in; the destructor would close the file without reporting it.
        out.flush();
        ok = ok && bool(out);
    }
    std::error_code ec;
    if (ok) fs::rename(temporary, target, ec);
    // Also reached when the rename itself failed. The target then keeps its former contents, if it
    // had any.
    if (!ok || ec) fs::remove(temporary, ec);
}

void OldVersion(const char* what, const HvString& path)
{
    if (HvLog::Get()) HvLog::Line("MOTIONMANAGER: ", what, path.CStr(), " is an old version; regenerate with an up-to-date .exe");
}

// A cache that cannot be what its writer wrote (cut, bytes changed so that
// a record runs short or past the file, bytes left over, a count that does not
// match): refused with its name, never taken as far as it reads. The caller
// then builds the character from its source again.
void Damaged(const char* what, const HvString& path, const char* why)
{
    HvLog::Line("MOTIONMANAGER: ", what, path.CStr(), " is damaged (", why, "); it is not used");
}

// A stream that has already failed also gives eof here, so callers check that their reads
// succeeded before they ask.
bool AtEnd(std::istream& in) { return in.peek() == std::char_traits<char>::eof(); }

// Counts the bone, its later siblings and everything below them. A root with two children, the
// first with one child of its own, gives 1 + (1 + 1) + 1 = 4.
int32_t CountBones(const HvBone* bone)
{
    int32_t n = 0;
    for (const HvBone* b = bone; b; b = b->nextSibling) n += 1 + CountBones(b->firstChild);
    return n;
}

// Takes the tree's bones out of the table again (a repeated name once per bone).
void ForgetTree(HvBoneTable& table, const HvBone* bone)
{
    for (const HvBone* b = bone; b; b = b->nextSibling) {
        if (b->name.Length() > 0) table.Remove(b->name);
        ForgetTree(table, b->firstChild);
    }
}

// Every vertex index of skin entry index names a position of the mesh.
bool SkinsFit(HvBoneTable& table, int32_t index, int32_t vertexCount)
{
    for (int32_t i = 0; i < table.SlotCount(); ++i) {
        const HvBone* b = table.ValueAt(i);
        // Empty table slots, and bones without a skin entry for this character, have nothing to
        // check.
        if (!b || index >= b->skinCount) continue;
        const HvBoneSkin& s = b->skins[index];
        // Valid indices run from 0 to vertexCount - 1: with 100 positions, 99 passes and 100
        // refuses the whole file. This keeps skinning from writing past the mesh.
        for (int32_t k = 0; k < s.vertexIndices.Count(); ++k)
            if (s.vertexIndices[k] >= uint32_t(vertexCount)) return false;
    }
    return true;
}

// Depth first: each bone's child subtree before its sibling chain.
HvBone* ByIndex(HvBone* bone, int32_t index)
{
    for (HvBone* b = bone; b; b = b->nextSibling) {
        if (b->boneIndex == index) return b;
        if (HvBone* found = ByIndex(b->firstChild, index)) return found;
    }
    return nullptr;
}

} // namespace

// The character count starts at 0, so every load refuses its index until SetCharacterCount has
// been called.
OrlMotionMgr::OrlMotionMgr(int32_t axis, const HvVector3& source)
    : boneTable(HvBone::MakeTable()), sourceScale(source), axisMode(axis)
{
}

OrlMotionMgr::~OrlMotionMgr()
{
    // The bones were given their meshes through SetSkinMesh, so they go before the nodes do.
    skeleton.reset();
    boneTable.reset();
    for (HvGeometryNode* node : nodes) {
        if (!node) continue;
        // Parts added for the character's own use (flag34) go first, last first.
        while (node->parts.Count() > 0) {
            // Works from the end and stops at the first part without flag34: for parts A, B, X, Y
            // with X and Y flagged, Y goes, then X, and A and B stay with the node. partCount is
            // lowered along with the list.
            HvMeshPart* last = node->parts[node->parts.Count() - 1];
            if (!last || !last->flag34) break;
            delete last;
            node->parts.SetSize(node->parts.Count() - 1);
            if (node->partCount > 0) --node->partCount;
        }
        // The nodes are owned here. While a model cache exists they are handed back to it, as the
        // instances came from it; otherwise they are deleted directly.
        if (HvModelCache* cache = HvModelCache::Get())
            cache->Release(node);
        else
            delete node;
    }
}

// The root is returned as it stands, so the result is null before a skeleton is loaded; callers
// test it either way. Operations that pass false treat an empty name as a table lookup and never
// reach the root by it.
HvBone* OrlMotionMgr::Bone(const HvString& name, bool rootWhenEmpty)
{
    if (rootWhenEmpty && name.Length() == 0) return skeleton.get();
    return boneTable->Get(name);
}

// Lets a query on a bone without its own playback answer for the part of the body that drives it:
// if only the root and the spine have playback on, a hand below the spine reports the spine's
// motion. A null bone gives null.
HvBone* OrlMotionMgr::Playing(HvBone* bone)
{
    while (bone && !bone->playbackOn) bone = bone->parent;
    return bone;
}

HvBone* OrlMotionMgr::FindBone(const HvString& name) { return Bone(name, false); }
HvBone* OrlMotionMgr::FindBoneByIndex(int32_t index) { return ByIndex(skeleton.get(), index); }

bool OrlMotionMgr::SetCharacterCount(int32_t n)
{
    // A count above zero is final: after SetCharacterCount(2), a call with 3 returns false and
    // changes nothing. The skin entries of the bones and the nodes list are sized by it, so it may
    // not move under them.
    if (count != 0 || n < 0) return false;
    count = n;
    nodes.assign(size_t(n), nullptr);
    return true;
}

bool OrlMotionMgr::LoadCharacter(const HvString& folder, const HvString& name, int32_t index, uint8_t writeCache)
{
    if (index < 0 || index >= count) return false;
    // With a skeleton already there, the skeleton cache is not looked at, and the character only
    // adds its skins and mesh to the shared tree.
    if (!skeleton && !LoadSkeletonBinary(folder, name)) return LoadFromSource(folder, name, index, true, writeCache);
    // The skeleton is in place by now, whichever way it came, so the source is read with
    // loadSkeleton false and the tree is kept.
    if (!LoadGeometryBinary(folder, name, index)) return LoadFromSource(folder, name, index, false, writeCache);
    return true;
}

bool OrlMotionMgr::LoadSkeletonBinary(const HvString& folder, const HvString& name)
{
    CacheFile file;
    std::istream* stream = file.Open(folder, name, "SKL");
    if (!stream) return false;
    skeleton = std::make_unique<HvBone>();
    skeleton->parent = nullptr;
    std::istream& in = *stream;
    float version = 0.0f;
    if (!ReadLE(in, version) || version != 2.0f) {
        OldVersion("Skeleton file ", file.path);
        return false;
    }
    // The version was read just to check it. ReadSkeletonFile starts from the beginning of the
    // file, so the stream is rewound.
    in.seekg(0);
    uint32_t bones = 0;
    HvBone* root = HvBone::ReadSkeletonFile(in, *boneTable, bones);
    if (!root) {
        Damaged("Skeleton file ", file.path, "the bone tree cannot be read");
        return false;
    }
    // The tree has been read at this point; these tests catch a file that parses but does not add
    // up. Bytes left over are reported before a wrong count.
    const char* why = !AtEnd(in) ? "bytes follow the bone tree"
                      : CountBones(root) != int32_t(bones) ? "the bone count does not match the tree"
                                                          : nullptr;
    if (why) {
        // ReadSkeletonFile has put the bones into the table by name. They are taken out before the
        // delete, or the table would keep pointers to freed bones for the source load that
        // follows.
        ForgetTree(*boneTable, root);
        delete root;
        Damaged("Skeleton file ", file.path, why);
        return false;
    }
    skeleton.reset(root);
    boneCount = int32_t(bones);
    // Every bone gets room for all characters now, because later ones load their skins into this
    // tree without making it again.
    for (int32_t i = 0; i < boneTable->SlotCount(); ++i)
        if (HvBone* b = boneTable->ValueAt(i)) b->AllocateSkins(count);
    skeleton->ResetFrameTime();
    return true;
}

// Reads the skins of one character into the bones, then its mesh, unless the model cache already
// holds a model of that name. Needs the skeleton first, since the skins are stored on its bones.
bool OrlMotionMgr::LoadGeometryBinary(const HvString& folder, const HvString& name, int32_t index)
{
    if (!skeleton) return false;
    CacheFile file;
    std::istream* stream = file.Open(folder, name, "CRP");
    if (!stream) return false;
    std::istream& in = *stream;
    float version = 0.0f;
    if (!ReadLE(in, version) || version != 2.0f) {
        OldVersion("Character geometry file ", file.path);
        return false;
    }
    HvModelCache* cache = HvModelCache::Get();
    if (!cache) return false;
    HvGeometryNode* existing = cache->Find(name);
    // No rewind here, unlike the skeleton file: the skins follow the version directly and the
    // geometry follows the skins, the order in which LoadFromSource writes them.
    if (!skeleton->ReadSkin(in, index)) {
        Damaged("Character geometry file ", file.path, "the skins cannot be read");
        return false;
    }
    // The mesh in the file is not read when the model is already cached, so the skins are checked
    // against the cached one that they will deform.
    if (existing && !SkinsFit(*boneTable, index, existing->positions.Count())) {
        Damaged("Character geometry file ", file.path, "a skin names a vertex the model does not have");
        return false;
    }
    if (!existing) {
        HvGeometryNode* model = cache->CreateGeometryNode();
        // The order of the tests matters: the end of the file and the vertex count mean something
        // only after ReadGeometry has succeeded.
        const char* why = !model->ReadGeometry(in) ? "the geometry cannot be read"
                          : !AtEnd(in)             ? "bytes follow the geometry"
                          : !SkinsFit(*boneTable, index, model->positions.Count())
                              ? "a skin names a vertex the model does not have"
                              : nullptr;
        if (why) {
            cache->Release(model);
            Damaged("Character geometry file ", file.path, why);
            return false;
        }
        // Named before it is registered, because the lookups by name, here and for the next
        // character of this name, have to find it.
        model->name = name;
        model->LoadTextures(1);
        model->Prepare();
        // The character's colours come from its texture: an opaque white tint.
        if (HvRenderDevice* device = HvRenderDevice::Get())
            if (HvRenderStateSetBase* set = hvmesh::RendererSet(model->stateSet))
                set->AddState(device->GetState10(1, HvColor::White, 1.0f));
        model->deviceDirty = 1;
        for (HvMeshPart* part : model->parts)
            if (part) part->SetColourAll(HvVertexColour{1, 1, 1, 1});
        model->SetDistance(INT_MAX);
        // The cache keeps the model as read and every character, the first
        // too, wears an instance of it: a character changes his own copy (his
        // pose skinned into its positions, his side's face put on in place of
        // "head.hvb"), and a copy taken of another character's would start in
        // that one's face with no "head.hvb" left for its own.
        model->sharedInstance = 1;
        cache->Register(model);
    }
    HvGeometryNode* node = cache->LoadPrivate(name, 0);
    if (!node) return false;
    // The former node is released only once its replacement is there, so a failed LoadPrivate
    // leaves the character with the mesh it had.
    if (nodes[size_t(index)]) cache->Release(nodes[size_t(index)]);
    nodes[size_t(index)] = node;
    for (int32_t i = 0; i < boneTable->SlotCount(); ++i)
        if (HvBone* b = boneTable->ValueAt(i); b && index < b->skinCount) b->SetSkinMesh(node, index);
    return true;
}

// Reads the character from its "POZ" text. With loadSkeleton false it binds to the present
// skeleton and fails when there is none. The node list, skeleton and bone count are replaced only
// after the loader has succeeded.
bool OrlMotionMgr::LoadFromSource(const HvString& folder, const HvString& name, int32_t index, bool loadSkeleton,
                                  uint8_t writeCache)
{
    if (index < 0 || index >= count || (!loadSkeleton && !skeleton)) return false;
    CharacterLoader loader(axisMode);
    loader.sourceScale = sourceScale;
    // Lent to the loader for finding bones; this object stays the owner, and TakeSkeleton is
    // called only when the loader made a new tree.
    if (!loadSkeleton) loader.skeleton = skeleton.get();
    HvString file = name;
    file += ".POZ";
    if (!loader.LoadCharacterText(folder, file, boneTable.get(), index, count, loadSkeleton ? 1 : 0)) return false;
    HvGeometryNode* node = loader.TakeNode();
    if (nodes[size_t(index)]) {
        if (HvModelCache* cache = HvModelCache::Get())
            cache->Release(nodes[size_t(index)]);
        else
            delete nodes[size_t(index)];
    }
    nodes[size_t(index)] = node;
    if (loadSkeleton) {
        skeleton.reset(loader.TakeSkeleton());
        boneCount = loader.boneCounter;
    }
    // Writing is a side matter: the load returns true whether or not the copies could be written.
    if (writeCache == 1 && skeleton && node) {
        // A skeleton that was already there may come from another character, so it is not saved
        // under this one's name.
        if (loadSkeleton)
            WriteUserCache(UserCachePath(folder, name, "SKL"), [&](std::ostream& out) {
                return HvBone::WriteSkeletonFile(out, *skeleton, uint32_t(boneCount));
            });
        WriteUserCache(UserCachePath(folder, name, "CRP"), [&](std::ostream& out) {
            // Skins first, then geometry, as LoadGeometryBinary reads them. If the skins fail, the
            // geometry is not tried and the false result makes WriteUserCache drop the temporary.
            return HvBone::WriteCharacterGeometryFile(out, *skeleton, index) && node->WriteGeometry(out);
        });
    }
    return true;
}

// The skeleton is made when there is none yet, else the file's bones are
// found by name in it. An index outside the characters loads nothing.
bool OrlMotionMgr::LoadCharacterCHR(const HvString& fileName, int32_t index, uint8_t weighted)
{
    if (index < 0 || index >= count) return false;
    CharacterLoader loader(axisMode);
    loader.sourceScale = sourceScale;
    // Decides both whether the loader builds a tree and whether its tree and bone count are taken
    // over afterwards. No cache is read or written on this path.
    const bool create = !skeleton;
    if (!create) loader.skeleton = skeleton.get();
    if (!loader.LoadCharacterCHR(fileName, boneTable.get(), index, count, create ? 1 : 0, weighted)) return false;
    if (nodes[size_t(index)]) {
        if (HvModelCache* cache = HvModelCache::Get())
            cache->Release(nodes[size_t(index)]);
        else
            delete nodes[size_t(index)];
    }
    nodes[size_t(index)] = loader.TakeNode();
    if (create) {
        skeleton.reset(loader.TakeSkeleton());
        boneCount = loader.boneCounter;
    }
    return true;
}

// One flag per axis, in the order x, y, z. LoadMotion copies the flags into its options, so they
// must be set before the motion they are meant for is loaded.
void OrlMotionMgr::SetRemoveDrift(const uint8_t xyz[3])
{
    for (int i = 0; i < 3; ++i) removeDrift[i] = xyz[i];
}

void OrlMotionMgr::SetKeepStart(const uint8_t xyz[3])
{
    for (int i = 0; i < 3; ++i) keepStart[i] = xyz[i];
}

bool OrlMotionMgr::LoadMotion(const HvString& name, uint32_t callerValue, uint8_t fwd, const HvString& alternativeName,
                              uint8_t writeCache, uint32_t framesPerSample, uint8_t motFlag, uint32_t flags,
                              uint8_t compression)
{
    // Needs a loaded character and a motion table: the options carry the bone count, and the
    // motion's bones are looked up in this object's table.
    if (boneCount < 1 || !skeleton || !motions) return false;
    HvMotionLoadOptions options;
    options.axisMode = uint32_t(axisMode);
    options.boneCount = uint32_t(boneCount);
    options.scaleX = sourceScale.x, options.scaleY = sourceScale.y, options.scaleZ = sourceScale.z;
    for (int i = 0; i < 3; ++i) options.removeDrift[i] = removeDrift[i], options.keepStart[i] = keepStart[i];
    options.startOffset = startOffset;
    if (!options.LoadMotion(motionFolder, name, motions, boneTable.get(), fwd, alternativeName, callerValue, writeCache,
                            framesPerSample, motFlag, this, compression))
        return false;
    // The motion is looked up under the alternative name when one is given: "walk" loaded with the
    // alternative "walk_b" gets its flags on the entry "walk_b". The table is shared, so the flags
    // hold for everyone who plays that entry.
    if (HvMotion* m = motions->Get(alternativeName.Length() > 0 ? alternativeName : name)) m->SetFlags(flags);
    return true;
}

int32_t OrlMotionMgr::SetCurrentCharacter(int32_t index)
{
    // Raised on a real change and left alone when the same index is set again. The index is not
    // checked here; GetCurrentNode and Skin do that, so -1 simply means no current character.
    if (index != current) currentChanged = 1;
    current = index;
    return index;
}

// An empty bone name plays on the root. An unknown bone or motion leaves the current playback
// untouched.
void OrlMotionMgr::PlayMotion(const HvString& motion, uint8_t looping, float blendFrames, const HvString& bone,
                              float startFrame, float fadeLength)
{
    HvBone* b = Bone(bone);
    HvMotion* m = motions ? motions->Get(motion) : nullptr;
    if (!b || !m) return;
    // The frame time goes back to its default before the start, so a SetFrameTime meant for this
    // motion has to come after the call.
    b->ResetFrameTime();
    b->StartMotion(m, looping, blendFrames, startFrame, fadeLength);
}

void OrlMotionMgr::BlendMotion(const HvString& motion, uint8_t looping, uint8_t blendOption, float blendFrames,
                               const HvString& bone, float startFrame, uint8_t keep, float fadeLength)
{
    HvBone* b = Bone(bone);
    HvMotion* m = motions ? motions->Get(motion) : nullptr;
    if (!b || !m) return;
    b->ResetFrameTime();
    b->StartBlend(m, looping, blendFrames, blendOption, startFrame, keep, fadeLength);
}

void OrlMotionMgr::Advance(float timeStep)
{
    if (skeleton) skeleton->AdvanceTree(timeStep, stepMode, forward);
}

void OrlMotionMgr::ComputePose()
{
    // The root has no parent to start from, hence the null arguments. The scale is passed with its
    // flag, so after ClearScale the stored value is still handed over but marked as off.
    if (skeleton) skeleton->PoseTree(nullptr, nullptr, 1.0f, scaleOn, scale);
}

void OrlMotionMgr::ApplyAims(float timeStep)
{
    if (!skeleton) return;
    // The anchors are moved on by the time step first, so that the aims are applied with the
    // anchors' state for this frame.
    skeleton->AdvanceAnchorsTree(timeStep);
    skeleton->ApplyAimsTree(scaleOn, scale);
}

void OrlMotionMgr::ComputeBounds()
{
    if (skeleton) skeleton->AddToBounds(bounds);
}

// Deforms one character's mesh to the present pose. An index out of range, a slot without a mesh
// or a missing skeleton does nothing, so SkinAll may run over half-filled slots.
void OrlMotionMgr::Skin(int32_t index)
{
    HvGeometryNode* node = index >= 0 && index < count ? nodes[size_t(index)] : nullptr;
    if (!node || !skeleton) return;
    // Weighted vertices are summed from the shares of several bones, so the positions start at
    // zero; otherwise the last frame's result would be added in. The root's skin entry decides
    // this for the whole mesh.
    if (index < skeleton->skinCount && skeleton->skins[index].weighted)
        for (HvVector3& p : node->positions) p = HvVector3(0, 0, 0);
    float radius = 0.0f;
    // Starts from radius 0 and lets the tree report how far the skin reaches from the root's world
    // position; that point and radius become the node's bounding sphere.
    skeleton->SkinTree(index, radius, skeleton->worldPosition);
    node->localSphere = HvSphere(skeleton->worldPosition, radius);
    node->UpdateTransform();
    node->deviceDirty = 1;
}

void OrlMotionMgr::SkinCurrent() { Skin(current); }

void OrlMotionMgr::SkinAll()
{
    for (int32_t i = 0; i < count; ++i) Skin(i);
}

void OrlMotionMgr::SetFrameTime(float seconds, const HvString& bone)
{
    // Exactly 0 is let through; other values are held between 0.01 and 100. So 0.005 becomes 0.01,
    // a negative value also becomes 0.01, and 250 becomes 100.
    if (seconds != 0.0f && seconds < 0.01f) seconds = 0.01f;
    if (seconds >= 100.0f) seconds = 100.0f;
    if (HvBone* b = Bone(bone)) b->SetFrameTime(seconds);
}

float OrlMotionMgr::GetFrameTime(const HvString& bone)
{
    HvBone* b = Bone(bone);
    return b ? b->frameTime : 0.0f;
}

void OrlMotionMgr::ResetFrameTime(const HvString& bone)
{
    if (HvBone* b = Bone(bone)) b->ResetFrameTime();
}

// When the bone is not found, out keeps what the caller put in it. Otherwise the velocity is
// scaled axis by axis: (0, 0, 2) with scale (1, 1, 1.5) gives (0, 0, 3).
void OrlMotionMgr::GetMotionVelocity(HvVector3& out, const HvString& bone)
{
    HvBone* b = Bone(bone);
    if (!b) return;
    b->GetVelocity(out);
    out = HvVector3(out.x * scale.x, out.y * scale.y, out.z * scale.z);
}

HvGeometryNode* OrlMotionMgr::GetCurrentNode() { return current >= 0 && current < count ? nodes[size_t(current)] : nullptr; }

// The pointer leads into the bone itself and is good only as long as the skeleton lives; copy the
// name to keep it longer. Null when no bone has the index.
const HvString* OrlMotionMgr::GetBoneName(int32_t index)
{
    HvBone* b = FindBoneByIndex(index);
    return b ? &b->name : nullptr;
}

// On false, position and rotation are left as they were, so the result must be checked before they
// are used.
bool OrlMotionMgr::GetBoneWorldTransform(const HvString& bone, HvVector3& position, HvQuaternion& rotation)
{
    HvBone* b = Bone(bone, false);
    if (!b) return false;
    position = b->worldPosition;
    rotation = b->worldRotation;
    return true;
}

// Writes this one bone's world values directly; its children are not moved along by this call.
bool OrlMotionMgr::SetBoneWorldTransform(const HvString& bone, const HvVector3& position, const HvQuaternion& rotation)
{
    HvBone* b = Bone(bone, false);
    if (!b) return false;
    b->worldPosition = position;
    b->worldRotation = rotation;
    return true;
}

// A name that names no bone gives the zero vector.
HvVector3 OrlMotionMgr::GetBoneLocalPosition(const HvString& bone)
{
    HvBone* b = Bone(bone, false);
    return b ? b->localPosition : HvVector3(0, 0, 0);
}

void OrlMotionMgr::SetPositionOverride(const HvVector3& position, const HvString& bone)
{
    if (HvBone* b = Bone(bone)) {
        b->positionOverride = position;
        // The flag marks the stored position as waiting to be used; setting it again before then
        // just replaces the value.
        b->positionOverridePending = 1;
    }
}

bool OrlMotionMgr::SetRotationOverride(const HvString& bone, const HvQuaternion& rotation, float weight)
{
    HvBone* b = Bone(bone, false);
    if (!b) return false;
    b->rotationOverride = rotation;
    // Unlike the pre and post rotations, this one has no pending flag but a weight, stored as
    // given without a range check.
    b->rotationOverrideWeight = weight;
    return true;
}

bool OrlMotionMgr::SetPreRotation(const HvString& bone, const HvQuaternion& rotation)
{
    HvBone* b = Bone(bone, false);
    if (!b) return false;
    b->preRotation = rotation;
    b->preRotationPending = 1;
    return true;
}

bool OrlMotionMgr::SetPostRotation(const HvString& bone, const HvQuaternion& rotation)
{
    HvBone* b = Bone(bone, false);
    if (!b) return false;
    b->postRotation = rotation;
    b->postRotationPending = 1;
    return true;
}

bool OrlMotionMgr::SetLimbAnchor(const HvString& bone, const HvVector3& point, float duration)
{
    HvBone* b = Bone(bone);
    if (!b) return false;
    b->SetLimbAnchor(point, duration);
    return true;
}

void OrlMotionMgr::ReleaseLimbAnchor(const HvString& bone, float duration)
{
    if (HvBone* b = Bone(bone)) b->ReleaseLimbAnchor(duration);
}

// Tests from the root with both closing arguments 1, where HitTestBone starts at the named bone
// and passes 0 for both. Without a skeleton it reports no hit.
bool OrlMotionMgr::HitTestAll(const HvRay& segment, int32_t& bone, float& ratio, HvVector3& point)
{
    return skeleton && skeleton->HitTest(segment, bone, ratio, point, 1, 1);
}

bool OrlMotionMgr::HitTestBone(const HvString& name, const HvRay& segment, int32_t& bone, float& ratio,
                               HvVector3& point)
{
    HvBone* b = Bone(name);
    return b && b->HitTest(segment, bone, ratio, point, 0, 0);
}

void OrlMotionMgr::GetVolumeNormal(HvVector3& out, const HvString& bone, const HvVector3& point)
{
    HvBone* b = Bone(bone, false);
    if (!b) {
        // An unknown bone gives straight up, a unit vector, so the caller still gets a usable
        // direction.
        out = HvVector3(0, 1, 0);
        return;
    }
    b->GetVolumeNormal(out, point);
}

// Like the two volume queries below, false covers both an unknown bone and a bone without a
// volume, and the output is then not written.
bool OrlMotionMgr::GetSphereRadius(const HvString& bone, float& radius)
{
    HvBone* b = Bone(bone);
    if (!b || !b->volume) return false;
    radius = b->volume->sphereRadius;
    return true;
}

bool OrlMotionMgr::GetCapsuleRadius(const HvString& bone, float& radius)
{
    HvBone* b = Bone(bone);
    if (!b || !b->volume) return false;
    radius = b->volume->capsuleRadius;
    return true;
}

bool OrlMotionMgr::GetSphereCentre(const HvString& bone, HvVector3& centre)
{
    HvBone* b = Bone(bone);
    if (!b || !b->volume) return false;
    centre = b->volume->sphereCentre;
    return true;
}

uint32_t OrlMotionMgr::GetMotionFlags(const HvMotion* motion) const { return motion ? motion->GetFlags() : 0; }

HvMotion* OrlMotionMgr::GetPreviousMotion(const HvString& bone)
{
    HvBone* b = Playing(Bone(bone));
    return b ? b->previousMotion : nullptr;
}

HvMotion* OrlMotionMgr::GetFirstMotion(const HvString& bone)
{
    HvBone* b = Playing(Bone(bone));
    const HvMotionPlayInfo* r = b ? b->playback.head : nullptr;
    // Looks at the head of the list alone: when the head is not active the answer is null, even if
    // a later entry is.
    return r && r->active ? r->motion : nullptr;
}

HvMotion* OrlMotionMgr::GetActiveMotion(const HvString& bone)
{
    HvBone* b = Playing(Bone(bone));
    const HvMotionPlayInfo* r = b ? b->playback.NewestActive() : nullptr;
    return r ? r->motion : nullptr;
}

// Takes the tail whether or not it is active, unlike GetActiveMotion, which asks the list for its
// newest active entry.
HvMotion* OrlMotionMgr::GetLastMotion(const HvString& bone)
{
    HvBone* b = Playing(Bone(bone));
    const HvMotionPlayInfo* r = b ? b->playback.tail : nullptr;
    return r ? r->motion : nullptr;
}

float OrlMotionMgr::GetFirstFrame(const HvString& bone)
{
    HvBone* b = Playing(Bone(bone));
    // Walks on to the first active entry, so it can answer where GetFirstMotion gives null: with
    // an inactive head followed by an active entry at frame 12, the result is 12. With none active
    // it is 0, which is also a possible frame.
    for (const HvMotionPlayInfo* r = b ? b->playback.head : nullptr; r; r = r->next)
        if (r->active) return r->frame;
    return 0.0f;
}

float OrlMotionMgr::GetActiveFrame(const HvString& bone)
{
    HvBone* b = Playing(Bone(bone));
    const HvMotionPlayInfo* r = b ? b->playback.NewestActive() : nullptr;
    return r ? r->frame : 0.0f;
}

bool OrlMotionMgr::SaveState(std::ostream& out) { return skeleton && skeleton->SaveState(out); }
// The saved state is read against the motion table, so SetMotionTable and the skeleton must come
// first.
bool OrlMotionMgr::LoadState(std::istream& in) { return skeleton && skeleton->LoadState(in, motions); }

// An empty name does not mean the root here; a scale for the whole character goes through
// SetScale.
bool OrlMotionMgr::SetBoneScale(const HvVector3& value, const HvString& bone, uint8_t subtree)
{
    HvBone* b = Bone(bone, false);
    scaleChanged = 1;
    if (!b) return false;
    b->SetScaleOverride(value, subtree);
    return true;
}

bool OrlMotionMgr::SetScale(const HvVector3& value)
{
    scale = value;
    // Stays on until ClearScale, which clears this flag but leaves the value in scale.
    scaleOn = 1;
    scaleChanged = 1;
    return true;
}
