// The class library's collections: CArray, CByteArray, CList with POSITION,
// CObList, CStringList and CMap.
//
// Rules callers rely on: a POSITION stays valid while its element lives;
// GetNext/GetPrev return the element and move the position (null past the
// end); indexing out of range is a fault that aborts rather than reads past
// the end. CMap iterates in key order (our maps are small and ordered
// output keeps results reproducible). Serialize writes a count (2 bytes, or
// 0xFFFF and 4) then the elements; CObList holds object references and does
// not own its objects. A CList may hold elements the archive cannot write or
// read (pointers to plain classes, say): such a list compiles, and its
// Serialize throws CNotSupportedException.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdlib>
#include <map>
#include <vector>

#include "core/Types.h"
#include "mfc/CArchive.h"
#include "mfc/CObject.h"
#include "mfc/CString.h"

struct __POSITION {};
using POSITION = __POSITION*;

namespace mfc_detail {
[[noreturn]] void IndexFault(const char* what);

// Elements that an archive writes and reads back by value.
template <class T>
concept Archivable = std::default_initializable<T> && requires(CArchive& ar, T& v) {
    ar << v;
    ar >> v;
};
} // namespace mfc_detail

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(v_.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    bool IsEmpty() const { return v_.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1)
    {
        (void)growBy;
        if (newSize < 0) mfc_detail::IndexFault("CArray::SetSize");
        v_.resize(static_cast<size_t>(newSize));
    }
    void FreeExtra() { v_.shrink_to_fit(); }
    void RemoveAll() { v_.clear(); }
    const TYPE& GetAt(INT_PTR i) const { return v_[Check(i)]; }
    void SetAt(INT_PTR i, ARG_TYPE e) { v_[Check(i)] = e; }
    TYPE& ElementAt(INT_PTR i) { return v_[Check(i)]; }
    TYPE& operator[](INT_PTR i) { return v_[Check(i)]; }
    const TYPE& operator[](INT_PTR i) const { return v_[Check(i)]; }
    TYPE* GetData() { return v_.data(); }
    const TYPE* GetData() const { return v_.data(); }
    void SetAtGrow(INT_PTR i, ARG_TYPE e)
    {
        if (i < 0) mfc_detail::IndexFault("CArray::SetAtGrow");
        if (i >= GetSize()) v_.resize(static_cast<size_t>(i) + 1);
        v_[static_cast<size_t>(i)] = e;
    }
    INT_PTR Add(ARG_TYPE e)
    {
        v_.push_back(e);
        return GetSize() - 1;
    }
    INT_PTR Append(const CArray& src)
    {
        INT_PTR old = GetSize();
        v_.insert(v_.end(), src.v_.begin(), src.v_.end());
        return old;
    }
    void Copy(const CArray& src) { v_ = src.v_; }
    void InsertAt(INT_PTR i, ARG_TYPE e, INT_PTR count = 1)
    {
        if (i < 0 || count < 0) mfc_detail::IndexFault("CArray::InsertAt");
        if (i > GetSize()) v_.resize(static_cast<size_t>(i));
        v_.insert(v_.begin() + i, static_cast<size_t>(count), e);
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1)
    {
        if (i < 0 || count < 0 || i + count > GetSize()) mfc_detail::IndexFault("CArray::RemoveAt");
        v_.erase(v_.begin() + i, v_.begin() + i + count);
    }
    std::vector<TYPE>& Vector() { return v_; }
    const std::vector<TYPE>& Vector() const { return v_; }

protected:
    size_t Check(INT_PTR i) const
    {
        if (i < 0 || i >= GetSize()) mfc_detail::IndexFault("CArray index");
        return static_cast<size_t>(i);
    }
    std::vector<TYPE> v_;
};

class CByteArray : public CArray<BYTE, BYTE> {
public:
    void Serialize(CArchive& ar) override;
};

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    struct Node : __POSITION {
        Node* next = nullptr;
        Node* prev = nullptr;
        TYPE data;
        explicit Node(ARG_TYPE d) : data(d) {}
    };

public:
    explicit CList(INT_PTR blockSize = 10) { (void)blockSize; }
    CList(const CList& o) : CObject() { for (Node* n = o.head_; n; n = n->next) AddTail(n->data); }
    CList& operator=(const CList& o)
    {
        if (this != &o) {
            RemoveAll();
            for (Node* n = o.head_; n; n = n->next) AddTail(n->data);
        }
        return *this;
    }
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return count_; }
    INT_PTR GetSize() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }

    TYPE& GetHead() { return Need(head_)->data; }
    const TYPE& GetHead() const { return Need(head_)->data; }
    TYPE& GetTail() { return Need(tail_)->data; }
    const TYPE& GetTail() const { return Need(tail_)->data; }

    TYPE RemoveHead()
    {
        Node* n = Need(head_);
        TYPE d = n->data;
        Unlink(n);
        return d;
    }
    TYPE RemoveTail()
    {
        Node* n = Need(tail_);
        TYPE d = n->data;
        Unlink(n);
        return d;
    }
    POSITION AddHead(ARG_TYPE e) { return InsertBefore(reinterpret_cast<POSITION>(head_), e); }
    POSITION AddTail(ARG_TYPE e) { return InsertAfter(reinterpret_cast<POSITION>(tail_), e); }
    void AddTail(const CList& other) { for (Node* n = other.head_; n; n = n->next) AddTail(n->data); }
    void RemoveAll()
    {
        while (head_) Unlink(head_);
    }

    POSITION GetHeadPosition() const { return head_; }
    POSITION GetTailPosition() const { return tail_; }
    TYPE& GetNext(POSITION& pos)
    {
        Node* n = Need(pos);
        pos = n->next;
        return n->data;
    }
    const TYPE& GetNext(POSITION& pos) const
    {
        Node* n = Need(pos);
        pos = n->next;
        return n->data;
    }
    TYPE& GetPrev(POSITION& pos)
    {
        Node* n = Need(pos);
        pos = n->prev;
        return n->data;
    }
    TYPE& GetAt(POSITION pos) { return Need(pos)->data; }
    const TYPE& GetAt(POSITION pos) const { return Need(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE e) { Need(pos)->data = e; }
    void RemoveAt(POSITION pos) { Unlink(Need(pos)); }
    POSITION InsertBefore(POSITION pos, ARG_TYPE e)
    {
        Node* at = static_cast<Node*>(pos);
        Node* n = new Node(e);
        if (!at) { // empty list or head insertion on an empty list
            n->next = head_;
            if (head_) head_->prev = n;
            head_ = n;
            if (!tail_) tail_ = n;
        } else {
            n->next = at;
            n->prev = at->prev;
            if (at->prev) at->prev->next = n; else head_ = n;
            at->prev = n;
        }
        ++count_;
        return n;
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE e)
    {
        Node* at = static_cast<Node*>(pos);
        Node* n = new Node(e);
        if (!at) {
            n->prev = tail_;
            if (tail_) tail_->next = n;
            tail_ = n;
            if (!head_) head_ = n;
        } else {
            n->prev = at;
            n->next = at->next;
            if (at->next) at->next->prev = n; else tail_ = n;
            at->next = n;
        }
        ++count_;
        return n;
    }
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const
    {
        Node* n = startAfter ? static_cast<Node*>(startAfter)->next : head_;
        for (; n; n = n->next)
            if (n->data == value) return n;
        return nullptr;
    }
    POSITION FindIndex(INT_PTR index) const
    {
        if (index < 0) return nullptr;
        Node* n = head_;
        while (n && index-- > 0) n = n->next;
        return n;
    }

    // Elements in their archive form, head to tail, after a count. Elements
    // without an archive form are refused, in either direction.
    void Serialize(CArchive& ar) override
    {
        if constexpr (mfc_detail::Archivable<TYPE>) {
            if (ar.IsStoring()) {
                ar.WriteCount(static_cast<DWORD>(count_));
                for (Node* n = head_; n; n = n->next) ar << n->data;
            } else {
                const DWORD count = ar.ReadCount();
                // Every element takes at least one byte.
                if (count > ar.BytesLeft()) throw CArchiveException(CArchiveException::badLength);
                for (DWORD i = 0; i < count; ++i) {
                    TYPE v{};
                    ar >> v;
                    AddTail(v);
                }
            }
        } else {
            (void)ar;
            throw CNotSupportedException();
        }
    }

private:
    template <class P>
    static Node* Need(P p)
    {
        if (!p) mfc_detail::IndexFault("CList position");
        return static_cast<Node*>(const_cast<__POSITION*>(static_cast<const __POSITION*>(p)));
    }
    void Unlink(Node* n)
    {
        if (n->prev) n->prev->next = n->next; else head_ = n->next;
        if (n->next) n->next->prev = n->prev; else tail_ = n->prev;
        --count_;
        delete n;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    INT_PTR count_ = 0;
};

// A list of object pointers; archived as object references.
class CObList : public CList<CObject*, CObject*> {
public:
    explicit CObList(INT_PTR blockSize = 10) : CList(blockSize) {}
    void Serialize(CArchive& ar) override;
};

class CStringList : public CList<CString, const CString&> {
public:
    explicit CStringList(INT_PTR blockSize = 10) : CList(blockSize) {}
    void Serialize(CArchive& ar) override { CList::Serialize(ar); }
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
    using Map = std::map<KEY, VALUE>;

public:
    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    bool IsEmpty() const { return m_.empty(); }
    BOOL Lookup(ARG_KEY key, VALUE& value) const
    {
        auto it = m_.find(key);
        if (it == m_.end()) return FALSE;
        value = it->second;
        return TRUE;
    }
    VALUE& operator[](ARG_KEY key) { return m_[key]; }
    void SetAt(ARG_KEY key, ARG_VALUE value) { m_[key] = value; }
    BOOL RemoveKey(ARG_KEY key) { return m_.erase(key) ? TRUE : FALSE; }
    void RemoveAll() { m_.clear(); }

    POSITION GetStartPosition() const { return m_.empty() ? nullptr : ToPos(m_.begin()); }
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const
    {
        if (!pos) mfc_detail::IndexFault("CMap position");
        auto* entry = reinterpret_cast<const typename Map::value_type*>(pos);
        key = entry->first;
        value = entry->second;
        auto it = m_.find(entry->first);
        ++it;
        pos = it == m_.end() ? nullptr : ToPos(it);
    }
    const Map& StdMap() const { return m_; }

private:
    static POSITION ToPos(typename Map::const_iterator it)
    {
        return reinterpret_cast<POSITION>(const_cast<typename Map::value_type*>(&*it));
    }
    Map m_;
};
