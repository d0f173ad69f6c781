// A balanced (AVL) tree threaded through its elements: each element holds the two child links
// of every tree it is in, its balance kept in the low bits of the left link, so that a queue of
// a million messages costs no node allocations and no parent links. Without parent links an
// iteration keeps its path on a small stack and a removal finds its element again by its key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The links an element gives one tree. Elements are at least 4-byte aligned: the two low bits of
// the left link hold the balance (height of the right subtree less that of the left) plus one.
template <class T> class JXSAvlHook {
  public:
    T* Left() const { return reinterpret_cast<T*>(left_ & ~uintptr_t(3)); }
    T* Right() const { return right_; }
    int Balance() const { return int(left_ & 3) - 1; }
    void SetLeft(T* t) { left_ = reinterpret_cast<uintptr_t>(t) | (left_ & 3); }
    void SetRight(T* t) { right_ = t; }
    void SetBalance(int b) { left_ = (left_ & ~uintptr_t(3)) | uintptr_t(b + 1); }
    void Reset() {
        left_ = 1;
        right_ = nullptr;
    }

  private:
    uintptr_t left_ = 1;
    T* right_ = nullptr;
};

// Traits: static JXSAvlHook<T>& Hook(T&) names the element's links for this tree, and
// static int Compare(const T&, const T&) orders elements (no two elements compare equal).
// Searches take a probe: int(const T& element) < 0 when the key sought lies before element,
// 0 at it, > 0 after it. Not thread-safe: the owner's lock guards it.
template <class T, class Traits> class JXSAvlTree {
  public:
    JXSAvlTree() = default;
    JXSAvlTree(const JXSAvlTree&) = delete;
    JXSAvlTree& operator=(const JXSAvlTree&) = delete;

    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

    void Insert(T* t) {
        Hook(t).Reset();
        InsertAt(root_, t);
        ++size_;
    }
    // t must be in the tree.
    void Erase(T* t) {
        EraseAt(root_, t);
        --size_;
    }
    // Forgets every element without visiting them (their links are left as they are).
    void Forget() {
        root_ = nullptr;
        size_ = 0;
    }
    // Takes every element out, handing each to dispose (which may free it), in no set order.
    template <class F> void Clear(F dispose) {
        T* x = root_;
        Forget();
        // Rotating every left child up leaves a chain of right links to walk and free.
        while (x) {
            if (T* l = Hook(x).Left()) {
                Hook(x).SetLeft(Hook(l).Right());
                Hook(l).SetRight(x);
                x = l;
            } else {
                T* next = Hook(x).Right();
                dispose(x);
                x = next;
            }
        }
    }

    T* First() const {
        T* x = root_;
        while (x && Hook(x).Left())
            x = Hook(x).Left();
        return x;
    }
    template <class P> T* Find(const P& probe) const {
        for (T* x = root_; x;) {
            int c = probe(*x);
            if (c == 0) return x;
            x = c < 0 ? Hook(x).Left() : Hook(x).Right();
        }
        return nullptr;
    }

    // An in-order walk; changing the tree ends what an iterator may be used for.
    class Iterator {
      public:
        T* operator*() const { return depth_ ? path_[depth_ - 1] : nullptr; }
        bool Done() const { return depth_ == 0; }
        void Next() {
            T* x = Hook(path_[--depth_]).Right();
            Descend(x);
        }

      private:
        friend class JXSAvlTree;
        void Push(T* x) { path_[depth_++] = x; }
        void Descend(T* x) {
            for (; x; x = Hook(x).Left())
                Push(x);
        }
        // An AVL tree of n elements is at most 1.44 log2(n) high: 64 covers any memory.
        std::array<T*, 64> path_{};
        size_t depth_ = 0;
    };

    Iterator Begin() const {
        Iterator it;
        it.Descend(root_);
        return it;
    }
    // The walk from the first element at or after the key (probe(element) <= 0).
    template <class P> Iterator LowerBound(const P& probe) const { return Bound(probe, true); }
    // The walk from the first element after the key (probe(element) < 0).
    template <class P> Iterator UpperBound(const P& probe) const { return Bound(probe, false); }

    // Every element in order (f must not change the tree).
    template <class F> void ForEach(F f) const {
        for (Iterator it = Begin(); !it.Done(); it.Next())
            f(*it);
    }

    // Whether every link, balance and the size agree with the elements' order (for tests).
    bool Check() const {
        size_t count = 0;
        return CheckAt(root_, nullptr, nullptr, &count) >= 0 && count == size_;
    }

  private:
    static JXSAvlHook<T>& Hook(T* t) { return Traits::Hook(*t); }

    // The height of the subtree at x, whose elements lie between low and high (when given), or
    // -1 when it breaks a rule.
    static int CheckAt(T* x, const T* low, const T* high, size_t* count) {
        if (!x) return 0;
        if ((low && Traits::Compare(*low, *x) >= 0) || (high && Traits::Compare(*x, *high) >= 0))
            return -1;
        ++*count;
        int l = CheckAt(Hook(x).Left(), low, x, count);
        int r = CheckAt(Hook(x).Right(), x, high, count);
        if (l < 0 || r < 0 || r - l != Hook(x).Balance()) return -1;
        return 1 + (l > r ? l : r);
    }

    template <class P> Iterator Bound(const P& probe, bool orEqual) const {
        Iterator it;
        for (T* x = root_; x;) {
            int c = probe(*x);
            if (c < 0 || (orEqual && c == 0)) {
                it.Push(x);
                x = Hook(x).Left();
            } else {
                x = Hook(x).Right();
            }
        }
        return it;
    }

    static T* RotateLeft(T* x) {
        T* y = Hook(x).Right();
        Hook(x).SetRight(Hook(y).Left());
        Hook(y).SetLeft(x);
        return y;
    }
    static T* RotateRight(T* x) {
        T* y = Hook(x).Left();
        Hook(x).SetLeft(Hook(y).Right());
        Hook(y).SetRight(x);
        return y;
    }

    // x leans two to the right. Returns false only when the rotation left the subtree as high
    // as it was before it leaned (a removal from a subtree whose right child was balanced).
    static bool FixRightHeavy(T*& x) {
        T* y = Hook(x).Right();
        int by = Hook(y).Balance();
        if (by >= 0) {
            x = RotateLeft(x);
            Hook(Hook(x).Left()).SetBalance(by == 0 ? 1 : 0);
            Hook(x).SetBalance(by == 0 ? -1 : 0);
            return by != 0;
        }
        T* z = Hook(y).Left();
        int bz = Hook(z).Balance();
        Hook(x).SetRight(RotateRight(y));
        x = RotateLeft(x);
        Hook(Hook(x).Left()).SetBalance(bz == 1 ? -1 : 0);
        Hook(Hook(x).Right()).SetBalance(bz == -1 ? 1 : 0);
        Hook(x).SetBalance(0);
        return true;
    }
    static bool FixLeftHeavy(T*& x) {
        T* y = Hook(x).Left();
        int by = Hook(y).Balance();
        if (by <= 0) {
            x = RotateRight(x);
            Hook(Hook(x).Right()).SetBalance(by == 0 ? -1 : 0);
            Hook(x).SetBalance(by == 0 ? 1 : 0);
            return by != 0;
        }
        T* z = Hook(y).Right();
        int bz = Hook(z).Balance();
        Hook(x).SetLeft(RotateLeft(y));
        x = RotateRight(x);
        Hook(Hook(x).Right()).SetBalance(bz == -1 ? 1 : 0);
        Hook(Hook(x).Left()).SetBalance(bz == 1 ? -1 : 0);
        Hook(x).SetBalance(0);
        return true;
    }

    // Each returns true when the subtree at root grew (insert) or shrank (removal).
    static bool InsertAt(T*& root, T* t) {
        if (!root) {
            root = t;
            return true;
        }
        JXSAvlHook<T>& h = Hook(root);
        if (Traits::Compare(*t, *root) < 0) {
            T* l = h.Left();
            bool grew = InsertAt(l, t);
            h.SetLeft(l);
            if (!grew) return false;
            if (h.Balance() == 1) return h.SetBalance(0), false;
            if (h.Balance() == 0) return h.SetBalance(-1), true;
            FixLeftHeavy(root);
            return false;
        }
        T* r = h.Right();
        bool grew = InsertAt(r, t);
        h.SetRight(r);
        if (!grew) return false;
        if (h.Balance() == -1) return h.SetBalance(0), false;
        if (h.Balance() == 0) return h.SetBalance(1), true;
        FixRightHeavy(root);
        return false;
    }
    static bool LeftShrank(T*& root) {
        JXSAvlHook<T>& h = Hook(root);
        if (h.Balance() == -1) return h.SetBalance(0), true;
        if (h.Balance() == 0) return h.SetBalance(1), false;
        return FixRightHeavy(root);
    }
    static bool RightShrank(T*& root) {
        JXSAvlHook<T>& h = Hook(root);
        if (h.Balance() == 1) return h.SetBalance(0), true;
        if (h.Balance() == 0) return h.SetBalance(-1), false;
        return FixLeftHeavy(root);
    }
    static bool EraseFirst(T*& root, T** first) {
        T* l = Hook(root).Left();
        if (!l) {
            *first = root;
            root = Hook(root).Right();
            return true;
        }
        bool shrank = EraseFirst(l, first);
        Hook(root).SetLeft(l);
        return shrank && LeftShrank(root);
    }
    static bool EraseAt(T*& root, T* t) {
        if (root != t) {
            JXSAvlHook<T>& h = Hook(root);
            if (Traits::Compare(*t, *root) < 0) {
                T* l = h.Left();
                bool shrank = EraseAt(l, t);
                h.SetLeft(l);
                return shrank && LeftShrank(root);
            }
            T* r = h.Right();
            bool shrank = EraseAt(r, t);
            h.SetRight(r);
            return shrank && RightShrank(root);
        }
        JXSAvlHook<T>& h = Hook(t);
        if (!h.Left() || !h.Right()) {
            root = h.Left() ? h.Left() : h.Right();
            return true;
        }
        // Two children: the first element of the right subtree takes t's place.
        T* r = h.Right();
        T* first = nullptr;
        bool shrank = EraseFirst(r, &first);
        JXSAvlHook<T>& f = Hook(first);
        f.SetLeft(h.Left());
        f.SetRight(r);
        f.SetBalance(h.Balance());
        root = first;
        return shrank && RightShrank(root);
    }

    T* root_ = nullptr;
    size_t size_ = 0;
};
