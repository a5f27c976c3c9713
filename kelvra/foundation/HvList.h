// HvList: the engine's doubly linked list with a head sentinel and a count.
//
// Rules:
// - The head sentinel carries no payload; an empty list's head links to itself.
//   The first node is the head's next, the last (newest appended) its previous.
// - Begin() is the iterator pair (first node, head); iteration runs along the
//   next links until it reaches the head. End() is (head, head).
// - PushBack links a new node between the last node and the head.
// - Remove(node) refuses the head (and null) with false; otherwise it unlinks
//   and frees the node. The node must belong to this list.
// The list owns its nodes; it does not own what pointer elements point to.
//
// HvIterator: two words, the current node and the list's head. It is at the end
// when the current node is the head; stepping an end iterator leaves it there,
// and reading the element of an end iterator throws std::out_of_range.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <utility>

struct HvListLink {
    HvListLink* next = nullptr;
    HvListLink* prev = nullptr;
};

template <class T>
struct HvListNode : HvListLink {
    explicit HvListNode(const T& v) : value(v) {}
    T value;
};

template <class T>
class HvIterator {
public:
    HvIterator() = default;
    HvIterator(HvListLink* node, HvListLink* head) : node_(node), head_(head) {}

    bool AtEnd() const { return node_ == head_; }
    // The current node, or null at the end.
    HvListNode<T>* Node() const { return AtEnd() ? nullptr : static_cast<HvListNode<T>*>(node_); }
    // The current element; the head carries none, so an end iterator throws.
    T& operator*() const { return Checked()->value; }
    T* operator->() const { return &Checked()->value; }

    // Postfix step: returns the position before the step.
    HvIterator Next()
    {
        HvIterator before = *this;
        if (!AtEnd()) node_ = node_->next;
        return before;
    }
    HvIterator& operator++()
    {
        if (!AtEnd()) node_ = node_->next;
        return *this;
    }
    bool operator==(const HvIterator& o) const { return node_ == o.node_ && head_ == o.head_; }
    bool operator!=(const HvIterator& o) const { return !(*this == o); }

private:
    HvListNode<T>* Checked() const
    {
        if (AtEnd() || !node_) throw std::out_of_range("HvIterator: no element at the end");
        return static_cast<HvListNode<T>*>(node_);
    }

    HvListLink* node_ = nullptr;
    HvListLink* head_ = nullptr;
};

template <class T>
class HvList {
public:
    using Node = HvListNode<T>;
    using Iterator = HvIterator<T>;

    HvList() { head_.next = head_.prev = &head_; }
    HvList(const HvList& other) : HvList()
    {
        for (const HvListLink* l = other.head_.next; l != &other.head_; l = l->next)
            PushBack(static_cast<const Node*>(l)->value);
    }
    HvList& operator=(const HvList& other)
    {
        if (this != &other) {
            HvList copy(other);
            Swap(copy);
        }
        return *this;
    }
    ~HvList() { Clear(); }

    int32_t Count() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }

    Iterator Begin() { return Iterator(head_.next, &head_); }
    Iterator End() { return Iterator(&head_, &head_); }
    Iterator begin() { return Begin(); }
    Iterator end() { return End(); }

    HvListLink* Head() { return &head_; }
    // The first node, or null when empty.
    Node* First() { return head_.next == &head_ ? nullptr : static_cast<Node*>(head_.next); }
    // The head's previous link: the newest node appended, or the head itself
    // when the list is empty.
    HvListLink* Last() { return head_.prev ? head_.prev : &head_; }
    // The last node, or null when empty.
    Node* LastNode() { return head_.prev == &head_ ? nullptr : static_cast<Node*>(head_.prev); }

    Node* PushBack(const T& value) { return InsertBefore(&head_, value); }

    // Links a new node in front of pos (a node of this list, or the head to append).
    Node* InsertBefore(HvListLink* pos, const T& value)
    {
        Node* n = new Node(value);
        n->next = pos;
        n->prev = pos->prev;
        pos->prev->next = n;
        pos->prev = n;
        ++count_;
        return n;
    }

    bool Remove(HvListLink* node)
    {
        if (!node || node == &head_) return false;
        node->prev->next = node->next;
        node->next->prev = node->prev;
        delete static_cast<Node*>(node);
        --count_;
        return true;
    }

    // First node holding a value equal to value, or End().
    Iterator Find(const T& value)
    {
        for (HvListLink* l = head_.next; l != &head_; l = l->next)
            if (static_cast<Node*>(l)->value == value) return Iterator(l, &head_);
        return End();
    }

    void Clear()
    {
        HvListLink* l = head_.next;
        while (l != &head_) {
            HvListLink* next = l->next;
            delete static_cast<Node*>(l);
            l = next;
        }
        head_.next = head_.prev = &head_;
        count_ = 0;
    }

private:
    void Swap(HvList& other)
    {
        // Relink both sentinels, which live inside the list objects.
        HvList tmp;
        MoveNodes(*this, tmp);
        MoveNodes(other, *this);
        MoveNodes(tmp, other);
    }
    static void MoveNodes(HvList& from, HvList& to)
    {
        if (from.count_ == 0) return;
        to.head_.next = from.head_.next;
        to.head_.prev = from.head_.prev;
        to.head_.next->prev = &to.head_;
        to.head_.prev->next = &to.head_;
        to.count_ = from.count_;
        from.head_.next = from.head_.prev = &from.head_;
        from.count_ = 0;
    }

    int32_t count_ = 0;
    HvListLink head_;
};
