// clPointerMap: an SDK ordered map whose values are owned object pointers.
//
// Keys are 32-bit integers (signed order) or SDK strings. The delete
// operations delete each non-null value before its entry is erased; DeleteAll
// and DeleteRange return the number of entries visited.
#pragma once

#include "connection/ExtAlloc.h"

template <class K, class P>
class clPointerMap;

template <class K, class V>
class clPointerMap<K, V*> : public ExtAlloc::map<K, V*, std::less<K>> {
public:
    using Base = ExtAlloc::map<K, V*, std::less<K>>;
    using iterator = typename Base::iterator;

    clPointerMap() = default;
    clPointerMap(const clPointerMap&) = delete;
    clPointerMap& operator=(const clPointerMap&) = delete;
    virtual ~clPointerMap() { clPointerMap::DeleteRange(this->begin(), this->end()); }

    virtual int DeleteAll() { return DeleteRange(this->begin(), this->end()); }
    virtual void DeleteByKey(K key)
    {
        iterator it = this->lower_bound(key);
        if (it != this->end() && !(key < it->first)) DeleteAt(it);
        else DeleteAt(this->end());
    }
    virtual int DeleteRange(iterator first, iterator last)
    {
        int visited = 0;
        for (iterator it = first; it != last && it != this->end(); ++it) {
            delete it->second;
            it->second = nullptr;
            ++visited;
        }
        if (first == this->begin() && last == this->end()) this->clear();
        else this->erase(first, last);
        return visited;
    }
    virtual iterator DeleteAt(iterator pos)
    {
        if (pos == this->end()) return pos;
        delete pos->second;
        pos->second = nullptr;
        return this->erase(pos);
    }
};
