// OrlSoundHandles: the handles the game sound manager gives out for its
// sounds (the soldiers', vehicles' and props' kept sounds, a radio line).
//
// A handle is a slot of the table and the slot's generation, never an
// address: a slot given back counts a new generation before a newer sound
// takes it, so a stale handle finds nothing even where its slot (or the old
// sound's memory) is used again. A generation wraps after 2^32 uses of one
// slot. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class OrlSoundEffect;

class OrlSoundHandles {
public:
    static_assert(sizeof(void*) >= sizeof(uint64_t), "a handle holds a slot and its generation");

    // A new handle for the sound; the last slot given back is used first.
    void* Add(OrlSoundEffect* sound)
    {
        uint32_t slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            slot = uint32_t(slots_.size());
            slots_.push_back({});
        }
        slots_[slot].sound = sound;
        return Encode(slot, slots_[slot].generation);
    }
    // The sound behind a live handle; null for null, a stale handle or
    // anything the table did not give out.
    OrlSoundEffect* Find(const void* handle) const
    {
        const uint64_t v = uint64_t(reinterpret_cast<uintptr_t>(handle));
        const uint64_t slot = (v & 0xFFFFFFFFu) - 1u;
        if (!handle || slot >= slots_.size() || slots_[slot].generation != uint32_t(v >> 32)) return nullptr;
        return slots_[slot].sound;
    }
    // The live handle now stands for another sound (one made afresh in the
    // old one's place).
    void Replace(const void* handle, OrlSoundEffect* sound)
    {
        if (Find(handle)) slots_[SlotOf(handle)].sound = sound;
    }
    // Ends a live handle; anything else is ignored.
    void Remove(const void* handle)
    {
        if (!Find(handle)) return;
        Slot& s = slots_[SlotOf(handle)];
        s.sound = nullptr;
        ++s.generation;
        free_.push_back(SlotOf(handle));
    }
    static uint32_t SlotOf(const void* handle)
    {
        return uint32_t((uint64_t(reinterpret_cast<uintptr_t>(handle)) & 0xFFFFFFFFu) - 1u);
    }

private:
    struct Slot {
        OrlSoundEffect* sound = nullptr;
        uint32_t generation = 1;
    };
    // Never null: the slot is counted from 1.
    static void* Encode(uint32_t slot, uint32_t generation)
    {
        return reinterpret_cast<void*>(uintptr_t((uint64_t(generation) << 32) | (uint64_t(slot) + 1u)));
    }
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};
