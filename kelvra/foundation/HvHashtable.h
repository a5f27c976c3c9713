// HvHashtable: string-keyed hash table with chained buckets (HvString keys).
//
// Rules the engine relies on:
// - The bucket count is fixed by the owner at construction; the table never
//   rehashes. Bucket of a key: HvString::Hash(bucket count). A bucket count of
//   0 is taken as 1.
// - Keys compare with HvString::operator== (case-sensitive; the empty text is a
//   real key, distinct from a null-state key).
// - The null key given at construction counts as no key: Get, FindNode and Add
//   with it write "HvHashtable::<op>() called with null key" to the debug log
//   (no line break added) and return the default value / null / add nothing.
// - Get returns a reference to the stored value, or to the table's default value
//   when the key is missing.
// - Add overwrites the value of an existing key; a new key's node goes to the
//   head of its bucket's chain.
// - A table built with Growth::WithContents (the data manager's record tables,
//   whose sizes come from the data folder) instead doubles its buckets whenever
//   it holds more than two keys per bucket, and picks a key's bucket from a
//   hash of all its bytes: the keys found, the null key, the default value and
//   the newest-first order of a chain stay as above. HvString::Hash sums the
//   characters, so names that differ only in their digits would share a few
//   buckets whatever their number.
// The table owns its nodes and key copies; it does not own what pointer values
// point to.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "foundation/HvString.h"

class HvHashtableLog {
protected:
    static void NullKey(const char* text);
};

template <class V>
class HvHashtable : private HvHashtableLog {
public:
    struct Node {
        HvString key;
        V value;
        Node* next;
    };

    enum class Growth { Fixed, WithContents };

    HvHashtable(uint32_t bucketCount, const HvString& nullKey, const V& defaultValue, Growth growth = Growth::Fixed)
        : bucketCount_(bucketCount ? bucketCount : 1), grows_(growth == Growth::WithContents), nullKey_(nullKey),
          defaultValue_(defaultValue)
    {
        if (grows_) bucketCount_ = PowerOfTwoAtLeast(bucketCount_);
        buckets_ = new Node*[bucketCount_]();
    }
    HvHashtable(const HvHashtable&) = delete;
    HvHashtable& operator=(const HvHashtable&) = delete;

    virtual ~HvHashtable()
    {
        Clear();
        delete[] buckets_;
    }

    V& Get(const HvString& key)
    {
        if (key == nullKey_) {
            NullKey("HvHashtable::Get() called with null key");
            return defaultValue_;
        }
        Node* n = Search(key);
        return n ? n->value : defaultValue_;
    }

    const V& Get(const HvString& key) const { return const_cast<HvHashtable*>(this)->Get(key); }

    Node* FindNode(const HvString& key)
    {
        if (key == nullKey_) {
            NullKey("HvHashtable::FindNode() called with null key");
            return nullptr;
        }
        return Search(key);
    }

    void Add(const HvString& key, const V& value) { Insert(key, key, value); }
    // As Add, the new node taking the key's text instead of a copy of it.
    void Add(HvString&& key, const V& value) { Insert(std::move(key), key, value); }

private:
    // own becomes the new node's key (copied or moved only when a node is
    // made); key is the same string, for the look-up before.
    template <class Key>
    void Insert(Key&& own, const HvString& key, const V& value)
    {
        if (key == nullKey_) {
            NullKey("HvHashtable::Add() called with null key");
            return;
        }
        if (Node* n = Search(key)) {
            n->value = value;
            return;
        }
        if (grows_ && count_ >= bucketCount_ * 2) Grow();
        Node*& head = buckets_[BucketOf(key)];
        head = new Node{std::forward<Key>(own), value, head};
        ++count_;
    }

public:
    // Frees every node; the buckets stay.
    void Clear()
    {
        for (uint32_t b = 0; b < bucketCount_; ++b) {
            Node* n = buckets_[b];
            while (n) {
                Node* next = n->next;
                delete n;
                n = next;
            }
            buckets_[b] = nullptr;
        }
        count_ = 0;
    }

    uint32_t BucketCount() const { return bucketCount_; }
    // Number of keys stored.
    uint32_t Count() const { return count_; }
    // Chain head of bucket b (newest first), or null; for walks over every entry.
    Node* Bucket(uint32_t b) const { return b < bucketCount_ ? buckets_[b] : nullptr; }
    const HvString& NullKeyValue() const { return nullKey_; }
    V& DefaultValue() { return defaultValue_; }

private:
    static uint32_t PowerOfTwoAtLeast(uint32_t n)
    {
        uint32_t p = 1;
        while (p < n && p < (1u << 31)) p <<= 1;
        return p;
    }

    uint32_t BucketOf(const HvString& key) const
    {
        if (!grows_) return key.Hash(bucketCount_);
        const char* text = key.CStr();
        return static_cast<uint32_t>(std::hash<std::string_view>{}(text ? text : "")) & (bucketCount_ - 1);
    }

    Node* Search(const HvString& key) const
    {
        for (Node* n = buckets_[BucketOf(key)]; n; n = n->next)
            if (n->key == key) return n;
        return nullptr;
    }

    // Doubles the buckets. With a power-of-two count each chain splits into
    // two; walking it in order and appending keeps the newest-first order.
    void Grow()
    {
        if (bucketCount_ >= (1u << 30)) return;
        const uint32_t newCount = bucketCount_ * 2;
        Node** fresh = new Node*[newCount]();
        Node** tails = new Node*[newCount]();
        const uint32_t oldCount = bucketCount_;
        bucketCount_ = newCount;
        for (uint32_t b = 0; b < oldCount; ++b) {
            for (Node* n = buckets_[b]; n;) {
                Node* next = n->next;
                const uint32_t to = BucketOf(n->key);
                n->next = nullptr;
                (tails[to] ? tails[to]->next : fresh[to]) = n;
                tails[to] = n;
                n = next;
            }
        }
        delete[] tails;
        delete[] buckets_;
        buckets_ = fresh;
    }

    Node** buckets_ = nullptr;
    uint32_t bucketCount_;
    bool grows_ = false;
    uint32_t count_ = 0;
    HvString nullKey_;
    V defaultValue_;
};
