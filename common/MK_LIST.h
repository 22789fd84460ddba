// The linked-list template of the class library and the record of name-to-number assignment
// tables (layers, materials).
#pragma once
#include <cstdint>
#include <new>

// One entry of an assignment table: a name and the number assigned to it. Copied whole.
struct ASSIGNMENT
{
    char name[128];  // zero-terminated
    int32_t number;
};
static_assert(sizeof(ASSIGNMENT) == 132, "ASSIGNMENT is a 132-byte record");

// A doubly linked list that owns a copy of every record put into it and keeps a current
// position for iteration. Indexes are 16-bit, so a list holds at most 65,535 records.
// GetAt walks the nodes: loops over a whole list walk it (GoHead/GoNext, or a range for), not
// by index.
template <class T> class MK_LIST
{
public:
    struct Node
    {
        Node* prev;
        Node* next;
        T* data;  // the list's own copy of the record
    };

    static const uint16_t MaxCount = 0xFFFF;

    MK_LIST() : count(0), head(nullptr), tail(nullptr), current(nullptr) {}

    // A copy of every record of src, in order; src's position is not disturbed.
    // Throws std::bad_alloc when a copy cannot be made (nothing is kept then).
    MK_LIST(const MK_LIST& src) : MK_LIST()
    {
        if (!AppendAll(src)) {
            RemoveAll();
            throw std::bad_alloc();
        }
    }

    // Replaces the records with copies of src's. Built aside first, so that a failure
    // (std::bad_alloc) leaves this list as it was.
    MK_LIST& operator=(const MK_LIST& src)
    {
        if (this == &src)
            return *this;
        MK_LIST copy;
        if (!copy.AppendAll(src)) {
            copy.RemoveAll();
            throw std::bad_alloc();
        }
        RemoveAll();
        TakeNodes(copy);
        return *this;
    }

    ~MK_LIST() { RemoveAll(); }

    // Appends a copy of *rec at the tail and makes it current. 0 (list unchanged) when the
    // list is full or the node or the copy cannot be made.
    int Add(const T* rec)
    {
        if (!rec || count == MaxCount)
            return 0;
        Node* node = new (std::nothrow) Node{tail, nullptr, nullptr};
        if (!node)
            return 0;
        try {
            node->data = new T(*rec);
        } catch (const std::bad_alloc&) {
            delete node;
            return 0;
        } catch (...) {
            delete node;
            throw;
        }
        if (tail)
            tail->next = node;
        else
            head = node;
        tail = node;
        current = node;
        ++count;
        return 1;
    }

    // Removes the node that holds data (the list's own record, from GetCurrent or GetAt).
    // Afterwards current stands on the next node, or on the previous one when the tail went.
    // 0 when no node holds data; the search then leaves current on the tail.
    int Remove(T* data)
    {
        if (!head)
            return 0;
        if (current->data != data) {
            current = head;
            while (current->data != data) {
                if (!current->next)
                    return 0;
                current = current->next;
            }
        }
        Node* node = current;
        if (node == head && node == tail) {
            head = tail = current = nullptr;
        } else if (node == head) {
            head = node->next;
            head->prev = nullptr;
            current = head;
        } else if (node == tail) {
            tail = node->prev;
            tail->next = nullptr;
            current = tail;
        } else {
            node->prev->next = node->next;
            node->next->prev = node->prev;
            current = node->next;
        }
        DeleteNode(node);
        --count;
        return 1;
    }

    int RemoveAll()
    {
        Node* node = head;
        while (node) {
            Node* next = node->next;
            DeleteNode(node);
            node = next;
        }
        head = tail = current = nullptr;
        count = 0;
        return 1;
    }

    int GoHead()
    {
        current = head;
        return head ? 1 : 0;
    }

    int GoNext()
    {
        if (!current || !current->next)
            return 0;
        current = current->next;
        return 1;
    }

    T* GetCurrent() const { return current ? current->data : nullptr; }
    int IsAtHead() const { return current == head; }
    int IsAtEnd() const { return current == tail; }
    uint16_t GetCount() const { return count; }

    // Walks the records in order without moving the current position, also of a const list:
    // for (T& record : list). The list must not change during the walk.
    class Walk
    {
    public:
        explicit Walk(Node* node) : node_(node) {}
        T& operator*() const { return *node_->data; }
        T* operator->() const { return node_->data; }
        Walk& operator++()
        {
            node_ = node_->next;
            return *this;
        }
        bool operator!=(const Walk& o) const { return node_ != o.node_; }
        bool operator==(const Walk& o) const { return node_ == o.node_; }

    private:
        Node* node_;
    };
    Walk begin() const { return Walk(head); }
    Walk end() const { return Walk(nullptr); }

    // The i-th record, walking from the nearer end; null when i is not below the count.
    T* GetAt(uint16_t i) const
    {
        Node* node = NodeAt(i);
        return node ? node->data : nullptr;
    }
    T* operator[](uint16_t i) const { return GetAt(i); }

    // Index of the node holding data; -1 when absent.
    int IndexOf(const T* data) const
    {
        int i = 0;
        for (Node* node = head; node; node = node->next, ++i)
            if (node->data == data)
                return i;
        return -1;
    }

    // As IndexOf, and makes that node current.
    int Locate(const T* data)
    {
        int i = 0;
        for (Node* node = head; node; node = node->next, ++i)
            if (node->data == data) {
                current = node;
                return i;
            }
        return -1;
    }

private:
    uint16_t count;
    Node* head;
    Node* tail;
    Node* current;

    static void DeleteNode(Node* node)
    {
        delete node->data;
        delete node;
    }

    Node* NodeAt(uint16_t i) const
    {
        if (i >= count)
            return nullptr;
        Node* node;
        if (i >= count - i) {
            node = tail;
            for (int n = count - 1 - i; n > 0; --n)
                node = node->prev;
        } else {
            node = head;
            for (int n = i; n > 0; --n)
                node = node->next;
        }
        return node;
    }

    // Appends copies of src's records; 0 when one could not be made.
    int AppendAll(const MK_LIST& src)
    {
        for (Node* node = src.head; node; node = node->next)
            if (!Add(node->data))
                return 0;
        return 1;
    }

    void TakeNodes(MK_LIST& other)
    {
        count = other.count;
        head = other.head;
        tail = other.tail;
        current = other.current;
        other.count = 0;
        other.head = other.tail = other.current = nullptr;
    }
};
