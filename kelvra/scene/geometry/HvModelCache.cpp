/*
 * Loads geometry nodes from model files and hands them out by name, counting their users. A name
 * is reduced to a lower-case file name whose last characters pick a hash bucket; bucket entries
 * only point at nodes, while created_ lists those the cache made and must delete. Load and
 * LoadPrivate read a file only when the buckets have no entry for it. Release unfiles and deletes
 * a node with its last user.
 */
#include "scene/geometry/HvModelCache.h"

#include <algorithm>
#include <cstring>

#include "foundation/HvLog.h"
#include "render/device/HvRenderDevice.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMorphGeometryNode.h"

namespace {
HvModelCache* gPublished = nullptr;
}

HvModelCache* HvModelCache::Get()
{
    if (gPublished) return gPublished;
    HvRenderDevice* device = HvRenderDevice::Get();
    return device ? device->ModelCache() : nullptr;
}
void HvModelCache::Publish(HvModelCache* cache) { gPublished = cache; }

HvModelCache::HvModelCache() : buckets_(new HvArray<Entry>[kBucketCount]) {}

HvModelCache::~HvModelCache()
{
    // Withdrawn first, so Get does not hand out this cache while its nodes are being deleted.
    if (gPublished == this) gPublished = nullptr;
    ReleaseAll();
    qobLoader_.reset();
    robLoader_.reset();
}

void HvModelCache::SetLoaders(std::unique_ptr<HvModelLoader> qob, std::unique_ptr<HvModelLoader> rob)
{
    qobLoader_ = std::move(qob);
    robLoader_ = std::move(rob);
}

// Only backslashes separate folders: "Models\Tree.QOB" gives "tree.qob". Files of one name in
// different folders therefore share a key.
HvString HvModelCache::KeyOf(const HvString& name)
{
    const char* text = name.CStr() ? name.CStr() : "";
    const char* slash = std::strrchr(text, '\\');
    HvString key(slash ? slash + 1 : text);
    key.ToLower();
    return key;
}

int32_t HvModelCache::BucketOf(const HvString& key)
{
    const char* text = key.CStr() ? key.CStr() : "";
    const size_t n = std::strlen(text);
    int32_t sum = 0;
    // At most the last 12 characters count; "tree.qob" sums to 800. They are added as signed
    // bytes, so characters above 127 can make the sum and its remainder negative, which the return
    // line lifts back into range.
    for (size_t i = n > 12 ? n - 12 : 0; i < n; ++i) sum += static_cast<int8_t>(text[i]);
    const int32_t b = sum % kBucketCount;
    return b < 0 ? b + kBucketCount : b;
}

HvModelCache::Entry* HvModelCache::Lookup(const HvString& key) const
{
    HvArray<Entry>& bucket = buckets_[BucketOf(key)];
    for (Entry& e : bucket)
        if (e.name == key) return &e;
    return nullptr;
}

bool HvModelCache::AddEntry(const HvString& key, HvGeometryNode* node)
{
    if (buckets_[BucketOf(key)].Append(Entry{key, node}) >= 0) return true;
    HvLog::Line("HvModelCache: no room to file \"", key.CStr(), "\"");
    return false;
}

HvGeometryNode* HvModelCache::Find(const HvString& path) const
{
    const Entry* e = Lookup(KeyOf(path));
    return e ? e->node : nullptr;
}

HvGeometryNode* HvModelCache::Load(const HvString& name, int32_t flag)
{
    const HvString key = KeyOf(name);
    HvGeometryNode* node = nullptr;
    if (Entry* e = Lookup(key)) {
        node = e->node;
        node->MarkSharedInstance();
    } else {
        node = LoadFile(name, flag);
        if (!node) return nullptr;
        node->name = key;
        AddEntry(key, node);
    }
    ++node->refCount;
    return node;
}

// A filed node not yet marked shared is handed out itself and marked; once marked, it is cloned.
// Two calls for a new file thus give the original, then a copy. A clone carries the filed name but
// gets no bucket entry.
HvGeometryNode* HvModelCache::LoadPrivate(const HvString& name, int32_t flag)
{
    const HvString key = KeyOf(name);
    if (Entry* e = Lookup(key)) {
        HvGeometryNode* found = e->node;
        if (found->sharedInstance) {
            HvGeometryNode* copy = found->Clone();
            copy->name = found->name;
            ++copy->refCount;
            created_.push_back(copy);
            return copy;
        }
        found->MarkSharedInstance();
        ++found->refCount;
        return found;
    }
    HvGeometryNode* node = LoadFile(name, flag);
    if (!node) return nullptr;
    node->name = key;
    ++node->refCount;
    node->sharedInstance = 1;
    AddEntry(key, node);
    return node;
}

template <class Node>
Node* HvModelCache::Adopt(Node* node)
{
    node->name = "no name";
    node->refCount = 1;
    created_.push_back(node);
    return node;
}

HvGeometryNode* HvModelCache::CreateGeometryNode() { return Adopt(new HvGeometryNode); }

HvMorphGeometryNode* HvModelCache::CreateAnimatedGeometryNode() { return Adopt(new HvMorphGeometryNode); }

// Only files the node: no user is counted, and ReleaseAll deletes it only if it is on created_
// already.
void HvModelCache::Register(HvGeometryNode* node)
{
    if (!node) return;
    HvString key = node->name;
    key.ToLower();
    AddEntry(key, node);
}

HvGeometryNode* HvModelCache::LoadFile(const HvString& name, int32_t flag)
{
    const char* text = name.CStr() ? name.CStr() : "";
    const char* dot = std::strrchr(text, '.');
    const char* ext = dot ? dot + 1 : "";
    HvModelLoader* loader = nullptr;
    // Extensions match in all-lower or all-upper case; another spelling gives null without a log
    // line.
    if (!std::strcmp(ext, "qob") || !std::strcmp(ext, "QOB"))
        loader = qobLoader_.get();
    else if (!std::strcmp(ext, "rob") || !std::strcmp(ext, "ROB"))
        loader = robLoader_.get();
    else
        return nullptr;
    if (!loader) {
        HvLog::Line("HvModelCache: no loader for \"", text, "\"");
        return nullptr;
    }
    auto* node = new HvGeometryNode;
    if (!loader->Load(name, *node, flag, true)) {
        delete node;
        return nullptr;
    }
    created_.push_back(node);
    return node;
}

void HvModelCache::Destroy(HvGeometryNode* node)
{
    // Taken off created_ before the delete, or ReleaseAll would delete it a second time.
    const auto at = std::find(created_.begin(), created_.end(), node);
    if (at != created_.end()) created_.erase(at);
    node->refCount = 0;
    delete node;
}

void HvModelCache::Release(HvGeometryNode* node)
{
    if (!node) return;
    if (node->refCount > 1) {
        --node->refCount;
        return;
    }
    if (node->refCount < 1) {
        // Given back more often than it was handed out: nothing left to give.
        HvLog::Line("HvModelCache: \"", node->name.CStr(), "\" released without a user");
        return;
    }
    HvString key = node->name;
    key.ToLower();
    HvArray<Entry>& bucket = buckets_[BucketOf(key)];
    for (int32_t i = 0; i < bucket.Count(); ++i) {
        // The pointer is compared as well as the name, because releasing a clone must leave the
        // entry of its namesake alone.
        if (bucket[i].node == node && bucket[i].name == key) {
            for (int32_t k = i + 1; k < bucket.Count(); ++k) bucket[k - 1] = bucket[k];
            bucket.SetSize(bucket.Count() - 1);
            break;
        }
    }
    Destroy(node);
}

// User counts are not looked at, so pointers to these nodes still held elsewhere are invalid
// afterwards.
void HvModelCache::ReleaseAll()
{
    for (int32_t b = 0; b < kBucketCount; ++b) buckets_[b].SetSize(0);
    while (!created_.empty()) {
        HvGeometryNode* node = created_.front();
        created_.pop_front();
        delete node;
    }
}
