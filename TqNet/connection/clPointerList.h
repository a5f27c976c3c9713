// clPointerList: an SDK list of pointers that owns the objects they point to.
//
// The delete operations run a delete-expression on each item (through the
// virtual destructor for polymorphic classes) before unlinking its node; a null
// item is skipped but its node is still removed. The standard list operations
// stay available: a plain erase hands the object to the caller undeleted.
#pragma once

#include "connection/ExtAlloc.h"

template <class P>
class clPointerList;

template <class T>
class clPointerList<T*> : public ExtAlloc::list<T*> {
public:
    using Base = ExtAlloc::list<T*>;
    using iterator = typename Base::iterator;

    clPointerList() = default;
    clPointerList(const clPointerList&) = delete;
    clPointerList& operator=(const clPointerList&) = delete;
    virtual ~clPointerList() { clPointerList::DeleteRange(this->begin(), this->end()); }

    virtual void DeleteAll() { DeleteRange(this->begin(), this->end()); }
    virtual void DeleteFirst()
    {
        if (!this->empty()) DeleteAt(this->begin());
    }
    virtual void DeleteLast()
    {
        if (!this->empty()) DeleteAt(std::prev(this->end()));
    }
    // Deletes the objects of [first, last), then removes their nodes.
    virtual iterator DeleteRange(iterator first, iterator last)
    {
        for (iterator it = first; it != last && it != this->end(); ++it) {
            delete *it;
            *it = nullptr;
        }
        return this->erase(first, last);
    }
    virtual iterator DeleteAt(iterator pos)
    {
        if (pos == this->end()) return pos;
        delete *pos;
        *pos = nullptr;
        return this->erase(pos);
    }
};
