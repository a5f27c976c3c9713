// Playback and limb-anchor records of the skeleton's bones, their intrusive
// lists and the two process-wide pools they come from.
//
// Rules:
// - A record is in exactly one place: on its pool's free list or in one
//   bone's list. Lists own nothing; a record leaving a list goes back to the
//   pool. After warm-up no Append allocates: the pools grow only when empty,
//   by whole blocks ("Motion Play Info Data": 150 a block, 2 at start, 1 more
//   when empty; "Limb Anchor Data": 16 a block, 8 at start, 8 more), and
//   never shrink.
// - Stream forms are little-endian. A playback record names its motion; on
//   reading, a record whose motion is not in the motion table is read and
//   dropped, since its sample references cannot be resolved. A record without
//   a motion is written with an empty name.
// Main thread only, like the pools.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvHashTable.h"
#include "foundation/HvMemoryPool.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "scene/animation/HvMotion.h"

class HvMotionSample;

using HvMotionTable = HvHashTable<HvString, HvMotion*>;

struct HvMotionPlayInfo {
    HvMotionPlayInfo() { Reset(); }
    // Everything but fadeLength and the list links.
    void Reset();
    bool Read(std::istream& in, const HvMotionTable* motions);
    bool Write(std::ostream& out) const;
    static HvMemoryPool<HvMotionPlayInfo>& Pool();

    HvMotion* motion = nullptr;
    uint8_t looping = 0;
    uint8_t startAtOnce = 0;
    uint8_t blendOption = 0;
    uint8_t active = 0;
    float startFrame = 0.0f;
    float frame = 0.0f;
    uint8_t extraFlag = 0;
    float blendFrames = 0.0f;
    float blendClock = 0.0f;
    float fadeLength = 0.0f;
    HvMotionSample* sample = nullptr;
    HvMotionSample* nextSample = nullptr;
    float fraction = 0.0f;
    float weight = 0.0f;
    HvMotionPlayInfo* next = nullptr;
    HvMotionPlayInfo* prev = nullptr;
};

struct HvLimbAnchor {
    HvLimbAnchor() = default;
    // Clears active, elapsed and duration; the point is kept.
    void Reset();
    bool Read(std::istream& in);
    bool Write(std::ostream& out) const;
    static HvMemoryPool<HvLimbAnchor>& Pool();

    uint8_t active = 0;
    HvVector3 point;
    float elapsed = 0.0f;
    float duration = 0.0f;
    HvLimbAnchor* next = nullptr;
    HvLimbAnchor* prev = nullptr;
};

// Oldest record at head, newest at tail.
template <class T>
class HvRecordList {
public:
    HvRecordList() = default;
    HvRecordList(const HvRecordList&) = delete;
    HvRecordList& operator=(const HvRecordList&) = delete;
    ~HvRecordList() { Clear(); }

    // A reset record from the pool behind tail; null only when the pool
    // cannot grow.
    T* Append()
    {
        T* r = T::Pool().Alloc();
        if (!r) return nullptr;
        r->next = nullptr;
        r->prev = nullptr;
        r->Reset();
        r->prev = tail;
        if (tail) tail->next = r;
        else head = r;
        tail = r;
        ++count;
        return r;
    }

    void RemoveFirst()
    {
        if (!head) return;
        T* r = head;
        head = r->next;
        if (head) head->prev = nullptr;
        else tail = nullptr;
        r->next = r->prev = nullptr;
        T::Pool().Release(r);
        --count;
    }

    void Clear()
    {
        while (head) RemoveFirst();
        count = 0;
    }

    bool Write(std::ostream& out) const;

    T* head = nullptr;
    T* tail = nullptr;
    uint32_t count = 0;
};

class HvLimbAnchorList : public HvRecordList<HvLimbAnchor> {
public:
    // Appends the records read behind those already there.
    bool Read(std::istream& in);
};

class HvMotionPlayList : public HvRecordList<HvMotionPlayInfo> {
public:
    // Null when empty or when the oldest record is not active; else the
    // newest active record.
    HvMotionPlayInfo* FindLastActive() const;
    // The newest active record whatever the oldest one's state.
    HvMotionPlayInfo* NewestActive() const;
    // Appends the records read behind those already there; records naming a
    // motion the table does not hold are dropped.
    bool Read(std::istream& in, const HvMotionTable* motions);
};
