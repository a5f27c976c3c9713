// clPointerOwning: the delete operations the owning pointer arrays share
// (clPointerVector, clPointerQueue). Each runs a delete-expression on the
// items it takes (through the virtual destructor for polymorphic classes)
// before removing their slots; a null item is skipped but its slot is still
// removed. Derived gives begin, end, empty and erase over T** iterators.
#pragma once

template <class Derived, class T>
class clPointerOwning {
public:
    void DeleteFirst()
    {
        if (!Self().empty()) DeleteAt(Self().begin());
    }
    void DeleteLast()
    {
        if (!Self().empty()) DeleteAt(Self().end() - 1);
    }
    // Deletes the objects of [first, last), then removes their slots; the
    // position of the item after them.
    T** DeleteRange(T** first, T** last)
    {
        DeleteObjects(first, last);
        return Self().erase(first, last);
    }
    T** DeleteAt(T** pos)
    {
        if (pos == Self().end()) return pos;
        T* item = *pos;
        *pos = nullptr;
        delete item;
        return Self().erase(pos);
    }

protected:
    static void DeleteObjects(T** first, T** last)
    {
        for (T** it = first; it != last; ++it) {
            T* item = *it;
            *it = nullptr;
            delete item;
        }
    }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};
