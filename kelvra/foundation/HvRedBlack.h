// HvRedBlack: the red-black tree under HvMap and HvSet.
//
// Rules:
// - The header node's right link holds the root. One shared nil sentinel stands
//   for every empty link; its parent link stays null, which is how a walk tells
//   it from a real node. The root's parent link is null.
// - Keys are ordered with the key type's operator< and operator>; two keys are
//   equal when neither is less nor greater than the other.
// - Insert is top-down (colour flips and rotations on the way down) and returns
//   the new node, or null when the key is already present (nothing changes).
// - Begin() is the leftmost node (null when empty); Next(node) the in-order
//   successor (null past the last node): a walk from Begin through Next visits
//   the keys in ascending order.
// - Erase(key) unlinks and deletes one node and rebalances.
// The tree owns its nodes; it does not own what pointer keys or values point to.
//
// Payload is HvPair<K, V> for maps and K for sets; KeyOf extracts the key.
#pragma once

#include <cstdint>

template <class P>
class HvRedBlackNode {
public:
    HvRedBlackNode() = default;
    explicit HvRedBlackNode(const P& p) : pair(p) {}
    virtual ~HvRedBlackNode() = default;

    P pair{};
    HvRedBlackNode* left = nullptr;
    HvRedBlackNode* right = nullptr;
    HvRedBlackNode* parent = nullptr;
    uint8_t color = 0; // 1 = red, 0 = black
};

template <class K, class P, class KeyOf>
class HvRedBlack {
public:
    using Node = HvRedBlackNode<P>;
    static constexpr uint8_t kRed = 1;
    static constexpr uint8_t kBlack = 0;

    HvRedBlack()
    {
        nil_.left = nil_.right = &nil_;
        nil_.parent = nullptr;
        nil_.color = kBlack;
        header_.left = header_.right = &nil_;
        header_.color = kBlack;
    }
    HvRedBlack(const HvRedBlack& other) : HvRedBlack() { CopyFrom(other); }
    HvRedBlack& operator=(const HvRedBlack& other)
    {
        if (this != &other) {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }
    virtual ~HvRedBlack() { DestroySubtree(Root()); }

    int32_t Count() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }

    Node* Begin() const
    {
        Node* n = Root();
        if (n == Nil()) return nullptr;
        while (n->left && n->left != Nil()) n = n->left;
        return n;
    }

    Node* Next(const Node* node) const
    {
        if (!node || node == Nil()) return nullptr;
        if (node->right && node->right != Nil()) {
            Node* n = node->right;
            while (n->left && n->left != Nil()) n = n->left;
            return n;
        }
        const Node* n = node;
        Node* p = n->parent;
        while (p && n != p->left) {
            n = p;
            p = p->parent;
        }
        return p;
    }

    Node* Find(const K& key) const
    {
        Node* n = Root();
        while (n != Nil()) {
            const K& k = KeyOf::Get(n->pair);
            if (k > key) n = n->left;
            else if (k < key) n = n->right;
            else return n;
        }
        return nullptr;
    }

    virtual Node* InsertPayload(const P& payload)
    {
        const K& key = KeyOf::Get(payload);
        Node* root = Root();
        if (root == Nil()) {
            Node* n = MakeNode(payload, nullptr);
            n->color = kBlack;
            SetRoot(n);
            ++count_;
            return n;
        }
        Node* cur = root;
        Node* parent = nullptr;
        while (cur != Nil()) {
            const K& k = KeyOf::Get(cur->pair);
            if (!(key < k) && !(key > k)) return nullptr;
            if (cur->left->color == kRed && cur->right->color == kRed) {
                cur->color = kRed;
                cur->left->color = kBlack;
                cur->right->color = kBlack;
                if (cur->parent && cur->parent->color == kRed) cur = FixRedParent(cur);
            }
            parent = cur;
            cur = key < KeyOf::Get(cur->pair) ? cur->left : cur->right;
        }
        Node* n = MakeNode(payload, parent);
        if (key < KeyOf::Get(parent->pair)) parent->left = n;
        else parent->right = n;
        if (parent->color == kRed) FixRedParent(n);
        Root()->color = kBlack;
        ++count_;
        return n;
    }

    // Removes the node holding key; false when there is none.
    bool Erase(const K& key)
    {
        Node* z = Find(key);
        if (!z) return false;
        EraseNode(z);
        return true;
    }

    void DestroySubtree(Node* node)
    {
        if (!node || node == Nil()) return;
        DestroySubtree(node->left);
        DestroySubtree(node->right);
        delete node;
    }

    void Clear()
    {
        DestroySubtree(Root());
        SetRoot(Nil());
        count_ = 0;
    }

    Node* Root() const { return header_.right; }
    Node* Nil() const { return const_cast<Node*>(&nil_); }

private:
    Node* MakeNode(const P& payload, Node* parent)
    {
        Node* n = new Node(payload);
        n->left = n->right = Nil();
        n->parent = parent;
        n->color = kRed;
        return n;
    }

    void SetRoot(Node* n)
    {
        header_.right = n;
        if (n != Nil()) n->parent = nullptr;
    }

    void ReplaceChild(Node* parent, Node* oldChild, Node* newChild)
    {
        if (!parent) SetRoot(newChild);
        else if (parent->left == oldChild) parent->left = newChild;
        else parent->right = newChild;
    }

    // Lifts x above its parent; the nil sentinel's links are never written.
    void RotateUp(Node* x)
    {
        Node* p = x->parent;
        Node* g = p->parent;
        if (p->left == x) {
            p->left = x->right;
            if (x->right != Nil()) x->right->parent = p;
            x->right = p;
        } else {
            p->right = x->left;
            if (x->left != Nil()) x->left->parent = p;
            x->left = p;
        }
        p->parent = x;
        x->parent = g;
        ReplaceChild(g, p, x);
    }

    // x is red under a red parent: rotate (single or double) and blacken the
    // new top. Returns the top of the rotated subtree.
    Node* FixRedParent(Node* x)
    {
        Node* p = x->parent;
        Node* g = p->parent; // exists: a red node is never the root
        g->color = kRed;
        bool xLeft = p->left == x;
        bool pLeft = g->left == p;
        Node* top;
        if (xLeft != pLeft) {
            RotateUp(x);
            RotateUp(x);
            top = x;
        } else {
            RotateUp(p);
            top = p;
        }
        top->color = kBlack;
        return top;
    }

    void EraseNode(Node* z)
    {
        // y is the node actually unlinked: z itself, or z's successor.
        Node* y = z;
        if (z->left != Nil() && z->right != Nil()) {
            y = z->right;
            while (y->left != Nil()) y = y->left;
        }
        Node* x = y->left != Nil() ? y->left : y->right; // may be nil
        Node* xParent = y->parent;
        if (x != Nil()) x->parent = xParent;
        ReplaceChild(xParent, y, x);
        uint8_t removedColor = y->color;
        if (y != z) {
            // Put y where z stands, keeping z's colour.
            if (xParent == z) xParent = y;
            y->left = z->left;
            y->right = z->right;
            y->parent = z->parent;
            y->color = z->color;
            if (y->left != Nil()) y->left->parent = y;
            if (y->right != Nil()) y->right->parent = y;
            ReplaceChild(z->parent, z, y);
        }
        delete z;
        --count_;
        if (removedColor == kBlack) EraseFixup(x, xParent);
    }

    void RotateLeft(Node* p) { RotateUp(p->right); }
    void RotateRight(Node* p) { RotateUp(p->left); }

    void EraseFixup(Node* x, Node* parent)
    {
        while (parent && x->color == kBlack) {
            if (x == parent->left) {
                Node* w = parent->right;
                if (w->color == kRed) {
                    w->color = kBlack;
                    parent->color = kRed;
                    RotateLeft(parent);
                    w = parent->right;
                }
                if (w->left->color == kBlack && w->right->color == kBlack) {
                    w->color = kRed;
                    x = parent;
                    parent = x->parent;
                } else {
                    if (w->right->color == kBlack) {
                        w->left->color = kBlack;
                        w->color = kRed;
                        RotateRight(w);
                        w = parent->right;
                    }
                    w->color = parent->color;
                    parent->color = kBlack;
                    w->right->color = kBlack;
                    RotateLeft(parent);
                    x = Root();
                    parent = nullptr;
                }
            } else {
                Node* w = parent->left;
                if (w->color == kRed) {
                    w->color = kBlack;
                    parent->color = kRed;
                    RotateRight(parent);
                    w = parent->left;
                }
                if (w->right->color == kBlack && w->left->color == kBlack) {
                    w->color = kRed;
                    x = parent;
                    parent = x->parent;
                } else {
                    if (w->left->color == kBlack) {
                        w->right->color = kBlack;
                        w->color = kRed;
                        RotateLeft(w);
                        w = parent->left;
                    }
                    w->color = parent->color;
                    parent->color = kBlack;
                    w->left->color = kBlack;
                    RotateRight(parent);
                    x = Root();
                    parent = nullptr;
                }
            }
        }
        if (x != Nil()) x->color = kBlack;
    }

    void CopyFrom(const HvRedBlack& other)
    {
        for (Node* n = other.Begin(); n; n = other.Next(n)) InsertPayload(n->pair);
    }

    Node header_;
    Node nil_;
    int32_t count_ = 0;
};
