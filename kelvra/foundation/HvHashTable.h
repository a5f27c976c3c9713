// HvHashTable: fixed-size open-addressing table with linear probing, from keys
// (HvString in practice) to plain values.
//
// Rules:
// - slotCount slots, fixed at construction (at least 1; a smaller count is
//   taken as 1). No count of used slots, no growth, no rehashing.
// - A slot is free when its key equals emptyKey; a free slot's value is
//   defaultValue. Keys compare with the key type's operator==.
// - Start slot: the key's length times the sum of its bytes taken as signed
//   8-bit values (a signed 32-bit product; 0 without a buffer), as a
//   non-negative remainder modulo slotCount. The
//   probe compares slots start .. slotCount-1, then 0 .. start-1, and does not
//   stop at a free slot, so a missing key costs a scan of the whole table and
//   Remove can simply free a slot.
// - Get yields the value of the first slot in probe order holding the key, or
//   defaultValue. Add fills the first free slot in probe order without looking
//   for an equal key (a key added twice fills two slots); it returns false and
//   stores nothing when the table is full or the key is emptyKey itself.
//   Remove frees the first slot holding the key, or does nothing.
// The table owns its keys and values; it does not own what pointer values point to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

template <class K, class V>
class HvHashTable {
public:
    HvHashTable(K emptyKey, const V& defaultValue, int32_t slotCount)
        : slotCount_(slotCount < 1 ? 1 : slotCount), emptyKey_(std::move(emptyKey)), defaultValue_(defaultValue)
    {
        keys_ = new K[static_cast<size_t>(slotCount_)];
        values_ = new V[static_cast<size_t>(slotCount_)];
        for (int32_t i = 0; i < slotCount_; ++i) {
            keys_[i] = emptyKey_;
            values_[i] = defaultValue_;
        }
    }
    HvHashTable(const HvHashTable&) = delete;
    HvHashTable& operator=(const HvHashTable&) = delete;

    virtual ~HvHashTable()
    {
        delete[] keys_;
        delete[] values_;
    }

    V Get(const K& key) const
    {
        int32_t i = ProbeIndex(StartSlot(key), key);
        return i < 0 ? defaultValue_ : values_[i];
    }

    bool Add(const K& key, const V& value)
    {
        if (key == emptyKey_) return false;
        int32_t i = ProbeIndex(StartSlot(key), emptyKey_);
        if (i < 0) return false;
        keys_[i] = key;
        values_[i] = value;
        return true;
    }

    void Remove(const K& key)
    {
        int32_t i = ProbeIndex(StartSlot(key), key);
        if (i < 0) return;
        keys_[i] = emptyKey_;
        values_[i] = defaultValue_;
    }

    // Frees slot i (nothing outside the table).
    void RemoveAt(int32_t i)
    {
        if (i < 0 || i >= slotCount_) return;
        keys_[i] = emptyKey_;
        values_[i] = defaultValue_;
    }

    int32_t ProbeIndex(int32_t start, const K& key) const
    {
        if (start < 0 || start >= slotCount_) return -1;
        for (int32_t i = start; i < slotCount_; ++i)
            if (keys_[i] == key) return i;
        for (int32_t i = 0; i < start; ++i)
            if (keys_[i] == key) return i;
        return -1;
    }

    // (length x sum of the bytes as signed 8-bit values), a wrapping signed
    // 32-bit product, as a non-negative remainder modulo slotCount.
    int32_t StartSlot(const K& key) const
    {
        uint32_t length = 0;
        uint32_t sum = 0;
        if (const char* p = key.GetBuffer()) {
            for (; p[length]; ++length) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(p[length])));
        }
        int64_t product = static_cast<int32_t>(length * sum);
        int64_t slot = product % slotCount_;
        return static_cast<int32_t>(slot < 0 ? slot + slotCount_ : slot);
    }

    int32_t SlotCount() const { return slotCount_; }
    const K& EmptyKey() const { return emptyKey_; }
    const V& DefaultValue() const { return defaultValue_; }
    // Slot i's key and value, for walks over every slot (free slots hold
    // emptyKey); emptyKey and defaultValue outside 0 .. slotCount-1.
    const K& KeyAt(int32_t i) const { return i >= 0 && i < slotCount_ ? keys_[i] : emptyKey_; }
    const V& ValueAt(int32_t i) const { return i >= 0 && i < slotCount_ ? values_[i] : defaultValue_; }

private:
    int32_t slotCount_;
    K* keys_ = nullptr;
    V* values_ = nullptr;
    K emptyKey_;
    V defaultValue_;
};
