// Thread-safe containers of variable-size items (a ring queue and two stacks), named objects
// shared across libraries and processes, and a file-existence test.
#pragma once
#include <windows.h>
#include <cstdint>
#include "common/SvExport.h"

// A caller's record whose first field is its own size in bytes, that field included.
struct LifoFifoItem {
    int32_t size;
};

class YRDLL_API CLS_FIFO {
public:
    CLS_FIFO();
    explicit CLS_FIFO(int32_t size);
    ~CLS_FIFO();
    CLS_FIFO(const CLS_FIFO&) = delete;
    CLS_FIFO& operator=(const CLS_FIFO&) = delete;

    // Drops every item and allocates the places again; 1 when they could be allocated.
    int InitFifo();
    int SetSize(int32_t size);
    // 0 when full, when the item's size field is below 4 or when the copy cannot be made.
    int Write(const LifoFifoItem* item);
    // Takes the oldest item into item, which has room for capacity bytes; 0 when empty or
    // when the oldest item is larger than capacity (it then stays in the queue).
    int Read(LifoFifoItem* item, uint32_t capacity);
    // Drop up to n of the oldest / newest items; n of 0 drops all.
    int FreeTop(int32_t n);
    int FreeBottom(int32_t n);
    int32_t GetSize() const { return m_size; }
    int IsOk() const { return m_ok; }
    int IsItem() const { return m_count != 0; }

private:
    friend struct LifoFifoOps;
    void FreeAll();

    int32_t m_read = 0;
    int32_t m_write = 0;
    int32_t m_count = 0;
    int32_t m_size;
    LifoFifoItem** m_places = nullptr;
    CRITICAL_SECTION m_guard;
    int32_t m_ok = 0;
};

// A stack of at most size - 1 items (places 1 to count, the newest at place count).
class YRDLL_API CLS_LIFO {
public:
    CLS_LIFO();
    explicit CLS_LIFO(int32_t size);
    ~CLS_LIFO();
    CLS_LIFO(const CLS_LIFO&) = delete;
    CLS_LIFO& operator=(const CLS_LIFO&) = delete;

    int InitLifo();
    int SetSize(int32_t size);
    int Write(const LifoFifoItem* item);
    // Takes the newest item; 0 when empty or when it is larger than capacity.
    int Read(LifoFifoItem* item, uint32_t capacity);
    // Drops up to n of the newest items; n of 0 drops all.
    int FreeTop(int32_t n);
    // Drops up to n of the oldest items, the others move down; n of 0 drops all.
    int FreeBottom(int32_t n);
    int32_t GetSize() const { return m_size; }
    int IsOk() const { return m_ok; }
    int IsItem() const { return m_count != 0; }

protected:
    friend struct LifoFifoOps;
    int Init();
    int Put(const LifoFifoItem* item);
    int Take(LifoFifoItem* item, uint32_t capacity);
    int DropTop(int32_t n);
    void FreeAll();

    int32_t m_count = 0;
    int32_t m_size;
    LifoFifoItem** m_places = nullptr;
    CRITICAL_SECTION m_guard;
    int32_t m_ok = 0;
};

class YRDLL_API CLS_Stack : private CLS_LIFO {
public:
    CLS_Stack() {}
    explicit CLS_Stack(int32_t size) : CLS_LIFO(size) {}

    int InitStack() { return Init(); }
    int Push(const LifoFifoItem* item) { return Put(item); }
    int Pop(LifoFifoItem* item, uint32_t capacity) { return Take(item, capacity); }
    int FreeTop(int32_t n) { return DropTop(n); }
    int32_t GetSize() const { return m_size; }
    int IsOk() const { return m_ok; }
    int IsItem() const { return m_count != 0; }
};

// A named block of shared memory backed by the paging file; opens the mapping when one of that
// name exists. GetPointer is null when it could not be created or mapped at this size.
class YRDLL_API SYS_MemShare {
public:
    SYS_MemShare(const char* name, uint32_t size);
    ~SYS_MemShare();
    SYS_MemShare(const SYS_MemShare&) = delete;
    SYS_MemShare& operator=(const SYS_MemShare&) = delete;
    void* GetPointer() const { return m_view; }

private:
    HANDLE m_mapping = nullptr;
    void* m_view = nullptr;
    char* m_name = nullptr;
};

// A named manual-reset event; created signalled when no event of that name exists.
class YRDLL_API SYS_Signal {
public:
    explicit SYS_Signal(const char* name);
    ~SYS_Signal();
    SYS_Signal(const SYS_Signal&) = delete;
    SYS_Signal& operator=(const SYS_Signal&) = delete;

    void Signalized();
    void UnSignalized();
    // Waits up to timeout ms (0 polls, a negative time polls too); true when the event is set.
    bool IsSignalized(int32_t timeout);

private:
    HANDLE m_event = nullptr;
};

// A scoped lock on an address: every holder in the process, in any library, is serialised on
// it; the same thread may take it again while it holds it.
class YRDLL_API SYS_SynchroLock {
public:
    explicit SYS_SynchroLock(const void* address);
    ~SYS_SynchroLock();
    SYS_SynchroLock(const SYS_SynchroLock&) = delete;
    SYS_SynchroLock& operator=(const SYS_SynchroLock&) = delete;

    struct Entry;

private:
    Entry* m_entry;
    const void* m_address = nullptr;
};

extern "C" {
// 1 when the path's attributes can be read or it is held by another process; 0 otherwise.
YRDLL_API int IsFileExist(const char* path);
}
