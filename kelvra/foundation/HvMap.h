// HvMap: ordered map over the red-black tree (HvRedBlack), one value per key.
//
// Insert(key, value) returns the new node, or null when the key is present (the
// stored value is not changed). Find returns the node or null; Get the value or
// null. A walk Begin() / Next(node) visits the keys in ascending order (the
// key type's operator< and operator>). Copies insert every pair of the source
// in key order.
#pragma once

#include "foundation/HvPair.h"
#include "foundation/HvRedBlack.h"

template <class K, class V>
struct HvMapKeyOf {
    static const K& Get(const HvPair<K, V>& p) { return p.key; }
};

template <class K, class V>
class HvMap : public HvRedBlack<K, HvPair<K, V>, HvMapKeyOf<K, V>> {
public:
    using Base = HvRedBlack<K, HvPair<K, V>, HvMapKeyOf<K, V>>;
    using Node = typename Base::Node;

    Node* Insert(const K& key, const V& value) { return this->InsertPayload(HvPair<K, V>{key, value}); }

    V* Get(const K& key)
    {
        Node* n = this->Find(key);
        return n ? &n->pair.value : nullptr;
    }
    const V* Get(const K& key) const
    {
        Node* n = this->Find(key);
        return n ? &n->pair.value : nullptr;
    }
    bool Contains(const K& key) const { return this->Find(key) != nullptr; }
};
