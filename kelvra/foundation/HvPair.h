// HvPair: the key and value payload of a map node (key first, then value).
#pragma once

template <class K, class V>
struct HvPair {
    K key;
    V value;
};
