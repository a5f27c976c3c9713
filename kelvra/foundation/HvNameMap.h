// HvNameMap: a map from a text key to a small value, for the indexes that turn
// file names into records (tens of thousands of names looked up per frame or
// per level load).
//
// Open addressing with linear probing over a power-of-two table of (hash, item)
// slots of 8 bytes (a 32-bit hash: eight slots to a cache line), kept at most
// half full; the keys and values live in one array in
// insertion order. A missing key usually costs one cache line and no key
// comparison, a present one that line and its item. Keys are compared as they
// stand (callers fold case first). Entries are never removed one by one; Clear
// empties the map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The hash every map uses for a key, whatever its value type: a caller that
// looks one key up in several maps computes it once and passes it to Find.
inline uint32_t HvNameHash(std::string_view key)
{
    // Both halves of the 64-bit hash folded in: the table's low bits pick the
    // slot, and the whole 32 bits keep a key comparison rare.
    const uint64_t h = std::hash<std::string_view>{}(key);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

template <class V>
class HvNameMap {
public:
    static uint32_t Hash(std::string_view key) { return HvNameHash(key); }

    // The value stored for key, or null.
    const V* Find(std::string_view key) const { return Find(key, Hash(key)); }
    // The same with the key's HvNameHash given.
    const V* Find(std::string_view key, uint32_t hash) const
    {
        if (slots_.empty()) return nullptr;
        for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            const Slot& slot = slots_[i];
            if (slot.item == 0) return nullptr;
            if (slot.hash == hash && items_[slot.item - 1].first == key) return &items_[slot.item - 1].second;
        }
    }
    V* Find(std::string_view key) { return const_cast<V*>(std::as_const(*this).Find(key)); }

    // Stores value under key unless the key is there already; true when stored.
    bool Emplace(std::string_view key, V value)
    {
        if (Find(key)) return false;
        Insert(key, std::move(value));
        return true;
    }
    // Stores value under key, replacing what the key held.
    void Set(std::string_view key, V value)
    {
        if (V* existing = Find(key)) *existing = std::move(value);
        else Insert(key, std::move(value));
    }

    // Calls f(key, value) for every entry, in insertion order.
    template <class F>
    void ForEach(F&& f) const
    {
        for (const auto& [key, value] : items_) f(std::string_view(key), value);
    }

    size_t Size() const { return items_.size(); }
    void Clear()
    {
        slots_.clear();
        items_.clear();
    }

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t item = 0; // index + 1 into items_; 0 for a free slot
    };

    size_t Mask() const { return slots_.size() - 1; }

    void Insert(std::string_view key, V value)
    {
        if ((items_.size() + 1) * 2 > slots_.size()) Grow();
        items_.emplace_back(std::string(key), std::move(value));
        Place(Hash(key), static_cast<uint32_t>(items_.size()));
    }
    void Place(uint32_t hash, uint32_t item)
    {
        size_t i = hash & Mask();
        while (slots_[i].item != 0) i = (i + 1) & Mask();
        slots_[i] = {hash, item};
    }
    void Grow()
    {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
        for (const Slot& slot : old)
            if (slot.item != 0) Place(slot.hash, slot.item);
    }

    std::vector<Slot> slots_;
    std::vector<std::pair<std::string, V>> items_;
};
