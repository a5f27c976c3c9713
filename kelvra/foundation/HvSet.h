// HvSet: ordered set over the red-black tree (HvRedBlack); the node holds the
// key only. Inserting a key equal to a member returns null and changes nothing;
// a walk Begin() / Next(node) visits the keys in ascending order.
#pragma once

#include "foundation/HvRedBlack.h"

template <class K>
struct HvSetKeyOf {
    static const K& Get(const K& k) { return k; }
};

template <class K>
class HvSet : public HvRedBlack<K, K, HvSetKeyOf<K>> {
public:
    using Base = HvRedBlack<K, K, HvSetKeyOf<K>>;
    using Node = typename Base::Node;

    Node* Insert(const K& key) { return this->InsertPayload(key); }
    bool Contains(const K& key) const { return this->Find(key) != nullptr; }
};
