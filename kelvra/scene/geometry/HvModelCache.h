// HvModelCache: the render device's cache of model geometry. Every model file
// (.QOB or .ROB) is loaded once into a geometry node and handed out to every
// scene node that shows it; the cache owns every node it creates, counts its
// users, and destroys a node when the last one gives it back (Release).
//
// Keys: the name after its last backslash, lower-cased. Buckets: the sum of
// the key's last 12 characters, each a signed 8-bit value, taken into 0..222.
// Extensions: "qob" or "QOB" and "rob" or "ROB" choose a loader; any other
// spelling ("Qob") or extension loads nothing.
//
// Loaders are the world subsystem's: the cache takes them injected and owns
// them. A load that fails leaves nothing behind and caches nothing, so the
// next request tries the file again.
//
// ReleaseAll destroys every node the cache created whatever its count; no
// scene may use a model node after it (the device's shutdown and the cache's
// destructor run it).
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "foundation/HvArray.h"
#include "foundation/HvString.h"

class HvGeometryNode;
class HvMorphGeometryNode;

class HvModelLoader {
public:
    virtual ~HvModelLoader() = default;
    // Fills node from the named file; false when it is missing or damaged
    // (the loader writes its own messages). lookUp: search the game's folders.
    virtual bool Load(const HvString& name, HvGeometryNode& node, int32_t flag, bool lookUp) = 0;
};

class HvModelCache {
public:
    static constexpr int32_t kBucketCount = 223;

    HvModelCache();
    HvModelCache(const HvModelCache&) = delete;
    HvModelCache& operator=(const HvModelCache&) = delete;
    virtual ~HvModelCache();

    // The shared model of that name, its count raised and its shared-instance
    // flag set on a second user; null when it cannot be loaded.
    virtual HvGeometryNode* Load(const HvString& name, int32_t flag);
    // An empty node named "no name", count 1, owned by the cache, in no bucket.
    virtual HvGeometryNode* CreateGeometryNode();
    // The same for an animated-geometry node (a morph node, type id 4).
    virtual HvMorphGeometryNode* CreateAnimatedGeometryNode();
    // The cached node for its first user and a copy for every further one.
    virtual HvGeometryNode* LoadPrivate(const HvString& name, int32_t flag);
    // Files node under its own name, lower-cased; count and list unchanged.
    virtual void Register(HvGeometryNode* node);
    // Gives one use back; the last one destroys the node. Null is ignored.
    virtual void Release(HvGeometryNode* node);
    virtual void ReleaseAll();
    // A new node loaded by the name's extension, count 0, or null.
    virtual HvGeometryNode* LoadFile(const HvString& name, int32_t flag);

    // The cached node of the path's key; nothing changes.
    HvGeometryNode* Find(const HvString& path) const;

    void SetLoaders(std::unique_ptr<HvModelLoader> qob, std::unique_ptr<HvModelLoader> rob);

    // The cache scene nodes use: one published here (tests, tools), else the
    // published render device's own; null without either.
    static HvModelCache* Get();
    static void Publish(HvModelCache* cache);

    static HvString KeyOf(const HvString& name);
    static int32_t BucketOf(const HvString& key);

    // Nodes the cache created and has not destroyed yet.
    int32_t CreatedCount() const { return static_cast<int32_t>(created_.size()); }
    int32_t BucketEntries(int32_t bucket) const { return buckets_[bucket].Count(); }

private:
    struct Entry {
        HvString name;
        HvGeometryNode* node = nullptr;
    };

    Entry* Lookup(const HvString& key) const;
    bool AddEntry(const HvString& key, HvGeometryNode* node);
    void Destroy(HvGeometryNode* node);
    // A blank node: named "no name", count 1, in the created list.
    template <class Node>
    Node* Adopt(Node* node);

    std::unique_ptr<HvArray<Entry>[]> buckets_;
    std::list<HvGeometryNode*> created_;
    std::unique_ptr<HvModelLoader> qobLoader_;
    std::unique_ptr<HvModelLoader> robLoader_;
};
