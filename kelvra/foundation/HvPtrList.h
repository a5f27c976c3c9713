// HvPtrList: a singly linked list of pointers with a count, a head and a tail.
// New nodes go to the tail. The list owns its nodes, never the values: freeing
// a node (Remove, Clear, the destructor) leaves the value alone. Callers walk
// it from Begin() through each node's next, and may change a node's value in
// place (the render-state record swaps values that way).
//
// Freed nodes are kept for reuse, up to kSpareNodes a thread and value type:
// lists that lose and regain a node every frame (a render-state set given
// the same state again) then allocate nothing in steady play.
#pragma once

#include <cstdint>

template <class T>
class HvPtrList {
public:
    struct Node {
        T* value = nullptr;
        Node* next = nullptr;
    };

    HvPtrList() = default;
    HvPtrList(const HvPtrList&) = delete;
    HvPtrList& operator=(const HvPtrList&) = delete;
    virtual ~HvPtrList() { Clear(); }

    void Append(T* value)
    {
        Node* node = NewNode(value);
        if (tail_) tail_->next = node;
        else head_ = node;
        tail_ = node;
        ++count_;
    }

    // Unlinks and frees the first node holding the value; false when none does.
    bool Remove(const T* value)
    {
        Node* before = nullptr;
        for (Node* n = head_; n; before = n, n = n->next) {
            if (n->value != value) continue;
            (before ? before->next : head_) = n->next;
            if (tail_ == n) tail_ = before;
            FreeNode(n);
            --count_;
            return true;
        }
        return false;
    }

    // The first node, from the head, holding the value (the same pointer);
    // nullptr when none does. Only the next links are walked.
    Node* Find(const T* value) const
    {
        for (Node* n = head_; n; n = n->next)
            if (n->value == value) return n;
        return nullptr;
    }

    bool Contains(const T* value) const { return Find(value) != nullptr; }

    // Frees every node.
    void Clear()
    {
        for (Node* n = head_; n;) {
            Node* next = n->next;
            FreeNode(n);
            n = next;
        }
        head_ = tail_ = nullptr;
        count_ = 0;
    }

    Node* Begin() const { return head_; }
    Node* Tail() const { return tail_; }
    uint32_t Count() const { return count_; }

    static constexpr uint32_t kSpareNodes = 256;

private:
    // The thread's spare nodes. Plain thread-locals (never destroyed) hold
    // them; a guard frees them when the thread ends, after which nodes are
    // freed at once.
    struct Spares {
        Node* head;
        uint32_t count;
        bool gone;
    };
    static Spares& ThreadSpares()
    {
        thread_local Spares spares{nullptr, 0, false};
        struct Guard {
            Spares* s;
            ~Guard()
            {
                while (Node* n = s->head) {
                    s->head = n->next;
                    delete n;
                }
                s->count = 0;
                s->gone = true;
            }
        };
        thread_local Guard guard{&spares};
        (void)guard;
        return spares;
    }
    static Node* NewNode(T* value)
    {
        Spares& s = ThreadSpares();
        if (Node* n = s.gone ? nullptr : s.head) {
            s.head = n->next;
            --s.count;
            n->value = value;
            n->next = nullptr;
            return n;
        }
        return new Node{value, nullptr};
    }
    static void FreeNode(Node* n)
    {
        Spares& s = ThreadSpares();
        if (s.gone || s.count >= kSpareNodes) {
            delete n;
            return;
        }
        n->next = s.head;
        s.head = n;
        ++s.count;
    }

    uint32_t count_ = 0;
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
};
