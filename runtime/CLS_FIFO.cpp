#include "runtime/CLS_FIFO.h"
#include "common/ScopedWin.h"
#include "common/SvHeap.h"
#include <cstring>
#include <new>

namespace {

LifoFifoItem** AllocPlaces(int32_t size)
{
    if (size < 1)
        return nullptr;
    return SvHeapAllocArray<LifoFifoItem*>(size_t(size) + 1);
}


// A heap copy of the item (one byte more, as the containers have always kept), or null when
// the item is unusable or the heap refuses.
LifoFifoItem* CopyItem(const LifoFifoItem* item)
{
    if (!item || item->size < int32_t(sizeof(int32_t)))
        return nullptr;
    void* block = SvHeapAlloc(size_t(item->size) + 1);
    if (!block)
        return nullptr;
    memcpy(block, item, size_t(item->size));
    return static_cast<LifoFifoItem*>(block);
}

// The queue and the stacks keep their items the same way; only the order of the places differs.

// Frees every item and the places themselves.
void FreePlaces(LifoFifoItem**& places, int32_t size)
{
    if (!places)
        return;
    for (int32_t i = 0; i <= size; ++i)
        SvHeapFree(places[i]);
    SvHeapFree(places);
    places = nullptr;
}

// Copies the held item out into a caller's buffer of capacity bytes and frees it; false (the
// item stays) when it does not fit.
bool MoveOut(LifoFifoItem*& held, LifoFifoItem* out, uint32_t capacity)
{
    if (!out || uint32_t(held->size) > capacity)
        return false;
    memcpy(out, held, size_t(held->size));
    SvHeapFree(held);
    held = nullptr;
    return true;
}

void Drop(LifoFifoItem*& held)
{
    SvHeapFree(held);
    held = nullptr;
}

// n of 0, or more than are held, stands for all.
int32_t DropCount(int32_t n, int32_t count)
{
    return n <= 0 || n > count ? count : n;
}

}  // namespace

// Setting up, resizing and closing, alike for the queue and the stacks.
struct LifoFifoOps {
    template <class C> static void Open(C& c)
    {
        InitializeCriticalSection(&c.m_guard);
        c.m_ok = Init(c);
    }

    template <class C> static void Close(C& c)
    {
        {
            sv::ScopedLock g(c.m_guard);
            c.FreeAll();
            c.m_size = 0;
        }
        DeleteCriticalSection(&c.m_guard);
    }

    template <class C> static int Init(C& c)
    {
        sv::ScopedLock g(c.m_guard);
        c.FreeAll();
        c.m_places = AllocPlaces(c.m_size);
        return c.m_places ? 1 : 0;
    }

    template <class C> static int Resize(C& c, int32_t size)
    {
        {
            sv::ScopedLock g(c.m_guard);
            c.FreeAll();
            c.m_size = size;
        }
        c.m_ok = Init(c);
        return c.m_ok;
    }
};

// --- queue ---

CLS_FIFO::CLS_FIFO() : CLS_FIFO(10) {}

CLS_FIFO::CLS_FIFO(int32_t size) : m_size(size)
{
    LifoFifoOps::Open(*this);
}

CLS_FIFO::~CLS_FIFO()
{
    LifoFifoOps::Close(*this);
}

void CLS_FIFO::FreeAll()
{
    FreePlaces(m_places, m_size);
    m_read = m_write = m_count = 0;
}

int CLS_FIFO::InitFifo()
{
    return LifoFifoOps::Init(*this);
}

int CLS_FIFO::SetSize(int32_t size)
{
    return LifoFifoOps::Resize(*this, size);
}

int CLS_FIFO::Write(const LifoFifoItem* item)
{
    sv::ScopedLock g(m_guard);
    if (!m_places || m_count >= m_size)
        return 0;
    LifoFifoItem* copy = CopyItem(item);
    if (!copy)
        return 0;
    if (m_write >= m_size)
        m_write = 0;
    m_places[m_write++] = copy;
    ++m_count;
    return 1;
}

int CLS_FIFO::Read(LifoFifoItem* item, uint32_t capacity)
{
    sv::ScopedLock g(m_guard);
    if (!m_places || m_count == 0)
        return 0;
    if (m_read >= m_size)
        m_read = 0;
    if (!MoveOut(m_places[m_read], item, capacity))
        return 0;
    ++m_read;
    --m_count;
    return 1;
}

int CLS_FIFO::FreeTop(int32_t n)
{
    sv::ScopedLock g(m_guard);
    if (!m_places)
        return 0;
    n = DropCount(n, m_count);
    for (int32_t i = 0; i < n; ++i) {
        if (m_read >= m_size)
            m_read = 0;
        Drop(m_places[m_read++]);
        --m_count;
    }
    return 1;
}

int CLS_FIFO::FreeBottom(int32_t n)
{
    sv::ScopedLock g(m_guard);
    if (!m_places)
        return 0;
    n = DropCount(n, m_count);
    for (int32_t i = 0; i < n; ++i) {
        if (--m_write < 0)
            m_write = m_size - 1;
        Drop(m_places[m_write]);
        --m_count;
    }
    return 1;
}

// --- stacks ---

CLS_LIFO::CLS_LIFO() : CLS_LIFO(10) {}

CLS_LIFO::CLS_LIFO(int32_t size) : m_size(size)
{
    LifoFifoOps::Open(*this);
}

CLS_LIFO::~CLS_LIFO()
{
    LifoFifoOps::Close(*this);
}

void CLS_LIFO::FreeAll()
{
    FreePlaces(m_places, m_size);
    m_count = 0;
}

int CLS_LIFO::Init()
{
    return LifoFifoOps::Init(*this);
}

int CLS_LIFO::InitLifo()
{
    return Init();
}

int CLS_LIFO::SetSize(int32_t size)
{
    return LifoFifoOps::Resize(*this, size);
}

int CLS_LIFO::Put(const LifoFifoItem* item)
{
    sv::ScopedLock g(m_guard);
    if (!m_places || m_count + 1 >= m_size)
        return 0;
    LifoFifoItem* copy = CopyItem(item);
    if (!copy)
        return 0;
    m_places[++m_count] = copy;
    return 1;
}

int CLS_LIFO::Take(LifoFifoItem* item, uint32_t capacity)
{
    sv::ScopedLock g(m_guard);
    if (!m_places || m_count == 0)
        return 0;
    if (!MoveOut(m_places[m_count], item, capacity))
        return 0;
    --m_count;
    return 1;
}

int CLS_LIFO::DropTop(int32_t n)
{
    sv::ScopedLock g(m_guard);
    if (!m_places)
        return 0;
    n = DropCount(n, m_count);
    for (int32_t i = 0; i < n; ++i)
        Drop(m_places[m_count--]);
    return 1;
}

int CLS_LIFO::Write(const LifoFifoItem* item) { return Put(item); }
int CLS_LIFO::Read(LifoFifoItem* item, uint32_t capacity) { return Take(item, capacity); }
int CLS_LIFO::FreeTop(int32_t n) { return DropTop(n); }

int CLS_LIFO::FreeBottom(int32_t n)
{
    sv::ScopedLock g(m_guard);
    if (!m_places)
        return 0;
    n = DropCount(n, m_count);
    for (int32_t i = 1; i <= n; ++i)
        SvHeapFree(m_places[i]);
    // The survivors move down so that places 1 to count stay filled.
    for (int32_t i = n + 1; i <= m_count; ++i)
        m_places[i - n] = m_places[i];
    for (int32_t i = m_count - n + 1; i <= m_count; ++i)
        m_places[i] = nullptr;
    m_count -= n;
    return 1;
}
