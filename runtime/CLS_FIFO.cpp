#include "CLS_FIFO.h"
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

bool FitsInto(const LifoFifoItem* held, const LifoFifoItem* out, uint32_t capacity)
{
    return out && uint32_t(held->size) <= capacity;
}

}  // namespace

// --- queue ---

CLS_FIFO::CLS_FIFO() : CLS_FIFO(10) {}

CLS_FIFO::CLS_FIFO(int32_t size) : m_size(size)
{
    InitializeCriticalSection(&m_guard);
    m_ok = InitFifo();
}

CLS_FIFO::~CLS_FIFO()
{
    {
        sv::ScopedLock g(m_guard);
        FreeAll();
        m_size = 0;
    }
    DeleteCriticalSection(&m_guard);
}

void CLS_FIFO::FreeAll()
{
    if (m_places) {
        for (int32_t i = 0; i <= m_size; ++i)
            SvHeapFree(m_places[i]);
        SvHeapFree(m_places);
        m_places = nullptr;
    }
    m_read = m_write = m_count = 0;
}

int CLS_FIFO::InitFifo()
{
    sv::ScopedLock g(m_guard);
    FreeAll();
    m_places = AllocPlaces(m_size);
    return m_places ? 1 : 0;
}

int CLS_FIFO::SetSize(int32_t size)
{
    {
        sv::ScopedLock g(m_guard);
        FreeAll();
        m_size = size;
    }
    m_ok = InitFifo();
    return m_ok;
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
    LifoFifoItem* held = m_places[m_read];
    if (!FitsInto(held, item, capacity))
        return 0;
    memcpy(item, held, size_t(held->size));
    SvHeapFree(held);
    m_places[m_read++] = nullptr;
    --m_count;
    return 1;
}

int CLS_FIFO::FreeTop(int32_t n)
{
    sv::ScopedLock g(m_guard);
    if (!m_places)
        return 0;
    if (n <= 0 || n > m_count)
        n = m_count;
    for (int32_t i = 0; i < n; ++i) {
        if (m_read >= m_size)
            m_read = 0;
        SvHeapFree(m_places[m_read]);
        m_places[m_read++] = nullptr;
        --m_count;
    }
    return 1;
}

int CLS_FIFO::FreeBottom(int32_t n)
{
    sv::ScopedLock g(m_guard);
    if (!m_places)
        return 0;
    if (n <= 0 || n > m_count)
        n = m_count;
    for (int32_t i = 0; i < n; ++i) {
        if (--m_write < 0)
            m_write = m_size - 1;
        SvHeapFree(m_places[m_write]);
        m_places[m_write] = nullptr;
        --m_count;
    }
    return 1;
}

// --- stacks ---

CLS_LIFO::CLS_LIFO() : CLS_LIFO(10) {}

CLS_LIFO::CLS_LIFO(int32_t size) : m_size(size)
{
    InitializeCriticalSection(&m_guard);
    m_ok = Init();
}

CLS_LIFO::~CLS_LIFO()
{
    {
        sv::ScopedLock g(m_guard);
        FreeAll();
        m_size = 0;
    }
    DeleteCriticalSection(&m_guard);
}

void CLS_LIFO::FreeAll()
{
    if (m_places) {
        for (int32_t i = 0; i <= m_size; ++i)
            SvHeapFree(m_places[i]);
        SvHeapFree(m_places);
        m_places = nullptr;
    }
    m_count = 0;
}

int CLS_LIFO::Init()
{
    sv::ScopedLock g(m_guard);
    FreeAll();
    m_places = AllocPlaces(m_size);
    return m_places ? 1 : 0;
}

int CLS_LIFO::InitLifo()
{
    return Init();
}

int CLS_LIFO::SetSize(int32_t size)
{
    {
        sv::ScopedLock g(m_guard);
        FreeAll();
        m_size = size;
    }
    m_ok = Init();
    return m_ok;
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
    LifoFifoItem* held = m_places[m_count];
    if (!FitsInto(held, item, capacity))
        return 0;
    memcpy(item, held, size_t(held->size));
    SvHeapFree(held);
    m_places[m_count--] = nullptr;
    return 1;
}

int CLS_LIFO::DropTop(int32_t n)
{
    sv::ScopedLock g(m_guard);
    if (!m_places)
        return 0;
    if (n <= 0 || n > m_count)
        n = m_count;
    for (int32_t i = 0; i < n; ++i) {
        SvHeapFree(m_places[m_count]);
        m_places[m_count--] = nullptr;
    }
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
    if (n <= 0 || n > m_count)
        n = m_count;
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
