// HvEffectElement: the common head of every effect element, the pattern each
// element kind follows (its pool, its live list, creation, release, clearing,
// saving and restoring) and the table through which the effect library drives
// the kinds without knowing their classes.
//
// Rules:
// - Every construction of any kind (pool blocks included) takes the next
//   serial number of one program-wide counter.
// - A kind's pool holds 16 elements a block and grows 8 blocks at a time, so
//   the first use finds 128 elements and every growth adds 128. Elements are
//   never allocated per effect and the pool never shrinks.
// - The live list is intrusive (links in the element): appending and removing
//   allocate nothing and cost the same however many elements live, so a steady
//   frame allocates nothing.
// - Stream head, raw little-endian: kind (4), effect index (4), persistent (1),
//   saved (1), serial (4); each kind's own fields follow.
// - ReadAll trusts nothing it reads: the count is capped by what the stream
//   still holds, each element's stored kind must be the class's own and its
//   effect index one that the registry has registered. Anything else fails the
//   read with a log line, and the elements that read already are released, so
//   a damaged block leaves no half-restored effects.
// Main thread only.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "foundation/HvMemoryPool.h"
#include "scene/nodes/HvTransformNode.h"

class HvCamera;
class HvEffectElementList;

enum class HvEffectElementKind : uint32_t {
    TextureAnim = 0,
    MaterialAnim = 1,
    ColorAnim = 2,
    Beam = 3,
    Billboard = 4,
    ColorFade = 5,
    Decal = 6,
    Spotlight = 7,
    Particle = 8,
    Unused9 = 9,
    Tracer = 10,
    ProjectedLight = 11,
    BatchedModel = 12,
    ModelBurst = 13,
    Halo = 14,
    None = 15,
};
inline constexpr uint32_t kHvEffectKindCount = 15;

class HvEffectElement : public HvNodeAttachment {
public:
    static constexpr int32_t kHeadBytes = 14;

    HvEffectElement();
    HvEffectElement(const HvEffectElement&) = delete;
    HvEffectElement& operator=(const HvEffectElement&) = delete;
    ~HvEffectElement() override;

    // The owner node is going away. Follows the node this element attached
    // itself to (AttachTo): removes itself from the node's attachments and
    // forgets it; an element of another node's call is left alone.
    virtual void DetachOwner(HvTransformNode* owner);
    void DetachFrom(HvTransformNode* node) final { DetachOwner(node); }
    // The map room the element is in (none allowed); the base keeps nothing.
    virtual void SetRoom(const void* /*room*/, int32_t /*roomId*/) {}
    virtual void SetSaved(bool saved) { this->saved = saved ? 1 : 0; }

    // The kind's own fields, after the head. Defaults: none.
    virtual bool ReadBody(std::istream&) { return true; }
    virtual void WriteBody(std::ostream&) const {}
    // Undoes what the kind holds for the element before it goes back to its
    // pool; the base resets the head and drops the owner link.
    virtual void OnRelease();

    enum class ReadResult { Ok, Short, OtherKind };
    // The head then the body; Read takes the stored serial number. A stored
    // kind other than the element's own (a base element takes any) stops the
    // read before the body and leaves the kind as it was.
    ReadResult Read(std::istream& in);
    void Write(std::ostream& out) const;

    // Hangs the element on a node (the node's attachments) and copies the
    // node's host id; null detaches.
    void AttachTo(HvTransformNode* node);
    HvTransformNode* Owner() const { return owner_; }

    static uint32_t NextSerial() { return s_serial; }

    uint32_t elementKind = static_cast<uint32_t>(HvEffectElementKind::None);
    int32_t effectIndex = 0;
    uint8_t persistent = 0;
    uint8_t saved = 1;
    uint32_t serial = 0;
    int32_t ownerId = -1;

private:
    friend class HvEffectElementList;
    HvTransformNode* owner_ = nullptr;
    HvEffectElement* prev_ = nullptr;
    HvEffectElement* next_ = nullptr;
    HvEffectElementList* list_ = nullptr; // the live list holding it
    static inline uint32_t s_serial = 0;
};

// A kind's live elements in creation order.
class HvEffectElementList {
public:
    void Append(HvEffectElement* e);
    // False when the element is not in this list.
    bool Remove(HvEffectElement* e);
    HvEffectElement* Head() const { return head_; }
    static HvEffectElement* Next(const HvEffectElement* e) { return e->next_; }
    int32_t Count() const { return count_; }
    bool Contains(const HvEffectElement* e) const;

private:
    HvEffectElement* head_ = nullptr;
    HvEffectElement* tail_ = nullptr;
    int32_t count_ = 0;
};

// What ReadAll asks of the registry that made the elements: how many effect
// definitions it holds for the kind being read.
struct HvEffectReadCheck {
    int32_t registered = 0;
};

// The class-wide operations of one element kind, as the library calls them.
// A kind installs its table (HvEffectKinds::Install, from
// HvEffectElementClass::DefaultOps plus its update and draw); a slot without
// a table is a kind nobody installed.
struct HvEffectKindOps {
    void (*setTime)(float ms) = nullptr;
    void (*update)(float ms, HvCamera* camera) = nullptr;
    void (*draw)(HvCamera* camera) = nullptr;
    bool (*releaseAll)(bool keepPersistent) = nullptr;
    void (*writeAll)(std::ostream& out) = nullptr;
    bool (*readAll)(std::istream& in, const HvEffectReadCheck& check) = nullptr;
    HvEffectElementList* (*live)() = nullptr;
    void (*release)(HvEffectElement* e) = nullptr;
};

class HvEffectKinds {
public:
    static void Install(uint32_t kind, const HvEffectKindOps* ops);
    static const HvEffectKindOps* Get(uint32_t kind);
    // Releases the element through its kind's table; false for a kind with none.
    static bool Release(HvEffectElement* e);
    // Writes the kind's elements, or a count of 0 for a kind without a table, so
    // the saved form is the same as an empty kind's.
    static void WriteAll(uint32_t kind, std::ostream& out);
    // Reads the kind's elements; a kind without a table accepts only a count of 0.
    static bool ReadAll(uint32_t kind, std::istream& in, const HvEffectReadCheck& check);
    static bool ReleaseAll(uint32_t kind, bool keepPersistent);

private:
    static inline const HvEffectKindOps* s_ops[kHvEffectKindCount] = {};
};

// Logs one refused read of a kind's elements (shared by the template below).
void HvEffectLogReadFailure(uint32_t kind, const char* what, int64_t value);

// The pattern of a kind: T derives from HvEffectElement, sets elementKind in
// its constructor and may provide static UpdateAll(float, HvCamera*) and
// DrawAll(HvCamera*) through the ops it passes to Pool().
template <class T, uint32_t Kind>
class HvEffectElementClass {
public:
    static constexpr int32_t kPerBlock = 16;
    static constexpr int32_t kBlocksPerGrowth = 8;

    // The kind's pool, made (128 elements) on first use.
    static HvMemoryPool<T>& Pool()
    {
        static HvMemoryPool<T> pool("", kPerBlock, kBlocksPerGrowth, kBlocksPerGrowth);
        return pool;
    }
    static HvEffectElementList& Live()
    {
        static HvEffectElementList list;
        return list;
    }

    // A pooled element on the tail of the live list; null when the pool
    // cannot grow.
    static T* Create()
    {
        T* e = Pool().Alloc();
        if (!e) return nullptr;
        Live().Append(e);
        return e;
    }

    static void Release(T* e)
    {
        if (!e || !Live().Remove(e)) return; // not live: nothing to give back
        e->OnRelease();
        Pool().Release(e);
    }

    static bool ReleaseAll(bool keepPersistent)
    {
        for (HvEffectElement* e = Live().Head(); e;) {
            HvEffectElement* next = HvEffectElementList::Next(e);
            if (!keepPersistent || !e->persistent) Release(static_cast<T*>(e));
            e = next;
        }
        return true;
    }

    static void WriteAll(std::ostream& out)
    {
        uint32_t n = 0;
        for (HvEffectElement* e = Live().Head(); e; e = HvEffectElementList::Next(e)) n += e->saved ? 1 : 0;
        WriteCount(out, n);
        for (HvEffectElement* e = Live().Head(); e; e = HvEffectElementList::Next(e))
            if (e->saved) e->Write(out);
    }

    static bool ReadAll(std::istream& in, const HvEffectReadCheck& check)
    {
        int32_t count = 0;
        if (!ReadCount(in, count)) {
            HvEffectLogReadFailure(Kind, "short stream before the count", 0);
            return false;
        }
        if (count < 1) return true;
        if (!FitsCount(in, count)) {
            HvEffectLogReadFailure(Kind, "count larger than the stream", count);
            in.setstate(std::ios::failbit);
            return false;
        }
        T* first = nullptr; // the first element this read added, for undoing it
        for (int32_t i = 0; i < count; ++i) {
            T* e = Create();
            if (!e) return Undo(first, in, "no element left in the pool", i);
            if (!first) first = e;
            const HvEffectElement::ReadResult r = e->Read(in);
            if (r == HvEffectElement::ReadResult::Short) return Undo(first, in, "short stream in element", i);
            if (r == HvEffectElement::ReadResult::OtherKind) return Undo(first, in, "element of another kind", i);
            if (e->effectIndex < 0 || e->effectIndex >= check.registered)
                return Undo(first, in, "effect index not registered", e->effectIndex);
        }
        return true;
    }

    static const HvEffectKindOps& DefaultOps()
    {
        static const HvEffectKindOps ops = [] {
            HvEffectKindOps o;
            o.releaseAll = &ReleaseAll;
            o.writeAll = &WriteAll;
            o.readAll = &ReadAll;
            o.live = [] { return &Live(); };
            o.release = [](HvEffectElement* e) { Release(static_cast<T*>(e)); };
            return o;
        }();
        return ops;
    }

private:
    static bool Undo(T* first, std::istream& in, const char* what, int64_t value)
    {
        HvEffectLogReadFailure(Kind, what, value);
        in.setstate(std::ios::failbit);
        // Everything from `first` to the tail came from this read.
        if (first) {
            for (HvEffectElement* e = first; e;) {
                HvEffectElement* next = HvEffectElementList::Next(e);
                Release(static_cast<T*>(e));
                e = next;
            }
        }
        return false;
    }
    static void WriteCount(std::ostream& out, uint32_t n);
    static bool ReadCount(std::istream& in, int32_t& n);
    static bool FitsCount(std::istream& in, int32_t n);
};

// Out of line so that the header needs no stream includes.
bool HvEffectReadCount(std::istream& in, int32_t& n);
void HvEffectWriteCount(std::ostream& out, uint32_t n);
bool HvEffectStreamHolds(std::istream& in, int32_t count, int32_t unitBytes);

template <class T, uint32_t Kind>
void HvEffectElementClass<T, Kind>::WriteCount(std::ostream& out, uint32_t n)
{
    HvEffectWriteCount(out, n);
}
template <class T, uint32_t Kind>
bool HvEffectElementClass<T, Kind>::ReadCount(std::istream& in, int32_t& n)
{
    return HvEffectReadCount(in, n);
}
template <class T, uint32_t Kind>
bool HvEffectElementClass<T, Kind>::FitsCount(std::istream& in, int32_t n)
{
    return HvEffectStreamHolds(in, n, HvEffectElement::kHeadBytes);
}
