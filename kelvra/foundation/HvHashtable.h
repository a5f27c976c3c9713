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
// The table owns its nodes and key copies; it does not own what pointer values
// point to.
#pragma once

#include <cstdint>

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

    HvHashtable(uint32_t bucketCount, const HvString& nullKey, const V& defaultValue)
        : bucketCount_(bucketCount ? bucketCount : 1), nullKey_(nullKey), defaultValue_(defaultValue)
    {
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

    void Add(const HvString& key, const V& value)
    {
        if (key == nullKey_) {
            NullKey("HvHashtable::Add() called with null key");
            return;
        }
        Node*& head = buckets_[key.Hash(bucketCount_)];
        for (Node* n = head; n; n = n->next) {
            if (n->key == key) {
                n->value = value;
                return;
            }
        }
        head = new Node{key, value, head};
        ++count_;
    }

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
    Node* Search(const HvString& key) const
    {
        for (Node* n = buckets_[key.Hash(bucketCount_)]; n; n = n->next)
            if (n->key == key) return n;
        return nullptr;
    }

    Node** buckets_ = nullptr;
    uint32_t bucketCount_;
    uint32_t count_ = 0;
    HvString nullKey_;
    V defaultValue_;
};
