/*
 * Builds a Win32 dialog template piece by piece: the header and each control are composed as
 * separate heap blocks, and GetDlgTemplate joins them into one stretch of memory. Slot 0 of
 * m_blocks holds the header and slot k the k-th control, with the sizes in m_lengths under the
 * same index. Controls may be added before or after the header, because CreateHeader takes over
 * the current count and CreateControl updates it through m_headerCount. SetDlgFont has to come
 * before CreateHeader, which copies the font into its block. The blocks survive GetDlgTemplate, so
 * the template can be extended and assembled again.
 */
#include "runtime/win/WIN_DlgTemplate.h"
#include "common/ScopedWin.h"
#include "common/SvHeap.h"
#include <cstring>
#include <new>
#include <vector>

namespace {

const int kBlockStep = 10;
const size_t kSpare = 10;


// A block under composition; texts of any length fit.
class Composer {
public:
    void Word(WORD w) { Raw(&w, sizeof w); }
    void Raw(const void* p, size_t n)
    {
        const BYTE* b = static_cast<const BYTE*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    // UTF-16 of an ANSI text, closed by a 0 word.
    void Text(const char* text)
    {
        // The length -1 makes the count include the closing 0: "OK" gives n = 3 and adds 6 bytes.
        int n = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, nullptr, 0);
        // A failed conversion still has to leave an empty string, since a string is expected at
        // this place of the template.
        if (n <= 0) {
            Word(0);
            return;
        }
        std::vector<WCHAR> wide(static_cast<size_t>(n));
        MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, wide.data(), n);
        Raw(wide.data(), sizeof(WCHAR) * static_cast<size_t>(n));
    }
    std::vector<BYTE> bytes;
};

}  // namespace

WIN_DlgTemplate::WIN_DlgTemplate()
    : m_count(0),
      m_baseX(LOWORD(GetDialogBaseUnits())),
      m_baseY(HIWORD(GetDialogBaseUnits())),
      m_capacity(0),
      m_headerCount(nullptr),
      m_blocks(static_cast<BYTE**>(SvHeapAlloc(sizeof(BYTE*) * kBlockStep))),
      m_lengths(static_cast<size_t*>(SvHeapAlloc(sizeof(size_t) * kBlockStep))),
      m_template(nullptr),
      m_faceName(),
      m_pointSize(8)
{
    // With either array missing the capacity stays 0, and Grow then allocates both anew.
    if (m_blocks != nullptr && m_lengths != nullptr)
        m_capacity = kBlockStep;
}

WIN_DlgTemplate::~WIN_DlgTemplate()
{
    if (m_template != nullptr)
        LocalFree(m_template);
    // Goes over the whole capacity and not just the count, so a slot without a block must hold
    // null.
    if (m_blocks != nullptr)
        for (int i = 0; i < m_capacity; ++i)
            SvHeapFree(m_blocks[i]);
    SvHeapFree(m_blocks);
    SvHeapFree(m_lengths);
}

// Makes sure that slot m_count + 1, where the next control goes, exists. With a capacity of 10 the
// controls 1 to 9 fit; the tenth needs slot 10, so both arrays are replaced by ones of 20. When an
// allocation fails, the old arrays stay in use and the result is 0.
int WIN_DlgTemplate::Grow()
{
    if (m_blocks != nullptr && m_lengths != nullptr && m_count + 1 < m_capacity)
        return 1;
    int capacity = m_capacity + kBlockStep;
    BYTE** blocks = static_cast<BYTE**>(SvHeapAlloc(sizeof(BYTE*) * capacity));
    size_t* lengths = static_cast<size_t*>(SvHeapAlloc(sizeof(size_t) * capacity));
    if (blocks == nullptr || lengths == nullptr) {
        SvHeapFree(blocks);
        SvHeapFree(lengths);
        return 0;
    }
    if (m_blocks != nullptr && m_lengths != nullptr) {
        CopyMemory(blocks, m_blocks, sizeof(BYTE*) * m_capacity);
        CopyMemory(lengths, m_lengths, sizeof(size_t) * m_capacity);
    }
    SvHeapFree(m_blocks);
    SvHeapFree(m_lengths);
    m_blocks = blocks;
    m_lengths = lengths;
    m_capacity = capacity;
    return 1;
}

// Fills a fresh block before freeing the slot's old one, so a failed allocation leaves the slot as
// it was. The index must be below m_capacity; it is not checked here.
int WIN_DlgTemplate::SetBlock(int index, const void* bytes, size_t length)
{
    BYTE* block = static_cast<BYTE*>(SvHeapAlloc(length + kSpare));
    if (block == nullptr)
        return 0;
    CopyMemory(block, bytes, length);
    SvHeapFree(m_blocks[index]);
    m_blocks[index] = block;
    m_lengths[index] = length;
    return 1;
}

int WIN_DlgTemplate::CreateHeader(int x, int y, int cx, int cy, LONG style, LONG exStyle, const char* title)
{
    if (m_blocks == nullptr && !Grow())
        return -1;
    try {
        Composer c;
        DLGTEMPLATE header = {};
        header.style = static_cast<DWORD>(style);
        header.dwExtendedStyle = static_cast<DWORD>(exStyle);
        header.cdit = static_cast<WORD>(m_count);
        header.x = static_cast<short>(x);
        header.y = static_cast<short>(y);
        header.cx = static_cast<short>(cx);
        header.cy = static_cast<short>(cy);
        c.Raw(&header, sizeof header);
        c.Word(0);  // no menu
        c.Word(0);  // the default dialog class
        c.Text(title != nullptr ? title : "Dynamic Dialog");
        // DS_SETFONT tells the dialog manager that a point size and a face name follow the title,
        // so they must be written exactly when the bit is set.
        if (style & DS_SETFONT) {
            c.Word(static_cast<WORD>(m_pointSize));
            c.Text(m_faceName);
        }
        if (!SetBlock(0, c.bytes.data(), c.bytes.size()))
            return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // SetBlock has put the header in a new block and freed the old one, so the pointer to its
    // count must be taken again.
    m_headerCount = &reinterpret_cast<DLGTEMPLATE*>(m_blocks[0])->cdit;
    return 0;
}

int WIN_DlgTemplate::CreateControl(const char* className, const char* text, unsigned short ordinal, int id, int x,
                                   int y, int cx, int cy, LONG style, LONG exStyle)
{
    if (!Grow())
        return -1;
    try {
        Composer c;
        DLGITEMTEMPLATE item = {};
        item.style = static_cast<DWORD>(style);
        item.dwExtendedStyle = static_cast<DWORD>(exStyle);
        item.x = static_cast<short>(x);
        item.y = static_cast<short>(y);
        item.cx = static_cast<short>(cx);
        item.cy = static_cast<short>(cy);
        item.id = static_cast<WORD>(id);
        c.Raw(&item, sizeof item);
        c.Text(className != nullptr ? className : "");
        if (text != nullptr) {
            c.Text(text);
        } else {
            // The word 0xFFFF in place of a string announces that the next word is a resource
            // ordinal.
            c.Word(0xFFFF);
            c.Word(ordinal);
        }
        c.Word(0);  // no creation data
        if (!SetBlock(m_count + 1, c.bytes.data(), c.bytes.size()))
            return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Counted only once the block is in place, so a failed control leaves the count and the header
    // unchanged.
    ++m_count;
    if (m_headerCount != nullptr)
        *m_headerCount = static_cast<WORD>(m_count);
    return m_count;
}

int WIN_DlgTemplate::CreateButton(int id, int x, int y, int cx, int cy, LONG style, LONG exStyle, const char* text)
{
    return CreateControl("BUTTON", text, 0, id, x, y, cx, cy, style, exStyle);
}

int WIN_DlgTemplate::CreateStatic(int id, int x, int y, int cx, int cy, LONG style, LONG exStyle, const char* text)
{
    return CreateControl("STATIC", text, 0, id, x, y, cx, cy, style, exStyle);
}

// The null text makes CreateControl write the ordinal as the title; only the low 16 bits of
// bitmapId are kept.
int WIN_DlgTemplate::CreateBmp(int id, int bitmapId, int x, int y, int cx, int cy)
{
    return CreateControl("STATIC", nullptr, static_cast<unsigned short>(bitmapId), id, x, y, cx, cy,
                         WS_CHILD | WS_VISIBLE | WS_GROUP | SS_REALSIZEIMAGE | SS_BITMAP, WS_EX_NOPARENTNOTIFY);
}

int WIN_DlgTemplate::CreateIcon(int id, int iconId, int x, int y, int cx, int cy)
{
    return CreateControl("STATIC", nullptr, static_cast<unsigned short>(iconId), id, x, y, cx, cy,
                         WS_CHILD | WS_VISIBLE | WS_GROUP | SS_ICON, WS_EX_NOPARENTNOTIFY);
}

int WIN_DlgTemplate::CreateListBox(int, int, int, int, int, LONG, LONG)
{
    return Grow() ? 1 : -1;
}

// Stores the font, then estimates the base units by comparing it with the font a screen DC already
// has. An empty face name goes back to the system's base units.
int WIN_DlgTemplate::SetDlgFont(int pointSize, const char* faceName)
{
    if (faceName == nullptr)
        return 0;
    // Longer names are cut to what the font name field holds.
    lstrcpynA(m_faceName, faceName, sizeof m_faceName);
    m_pointSize = pointSize;
    if (m_faceName[0] == 0) {
        m_baseX = LOWORD(GetDialogBaseUnits());
        m_baseY = HIWORD(GetDialogBaseUnits());
        return 1;
    }
    HWND desktop = GetDesktopWindow();
    sv::ScopedGetDC screen(desktop, GetDCEx(desktop, nullptr, DCX_WINDOW | DCX_CACHE));
    // The font is already stored at this point; only the base units keep their earlier values.
    if (!screen)
        return 1;
    const HDC dc = screen.Get();
    sv::ScopedFont font(CreateFontA(-pointSize, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, m_faceName));
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const int n = static_cast<int>(sizeof letters - 1);
    TEXTMETRICA fontMetrics = {}, dcMetrics = {};
    SIZE fontSize = {}, dcSize = {};
    {
        sv::ScopedSelect selected(dc, font.Get());
        GetTextMetricsA(dc, &fontMetrics);
        GetTextExtentPoint32A(dc, letters, n, &fontSize);
    }
    // These two measurements need the DC's own font, so they must stay behind the block that has
    // the new font selected.
    GetTextExtentPoint32A(dc, letters, n, &dcSize);
    GetTextMetricsA(dc, &dcMetrics);
    // 52 letters divided by 26 give the width of one capital and one small letter together.
    int cxF = fontSize.cx / 26, cxD = dcSize.cx / 26;
    if (dcMetrics.tmHeight > 0) {
        // The cast drops the fraction before the multiplication, so the unit moves in steps of 4:
        // with cxD = 15, cxF = 15 gives 4 * 2 = 8 and cxF = 11 gives 4 * int(1.5) = 4.
        m_baseX = 4 * static_cast<int>(2.0 * (cxF + 1) / (cxD + 1));
        // Steps of 8 in the same way: heights of 13 against 16 give 8 * int(1.625) = 8, and a font
        // less than half as high gives 0, which is replaced below.
        m_baseY = 8 * static_cast<int>(2.0 * fontMetrics.tmHeight / dcMetrics.tmHeight);
    }
    // A base unit of 0 would make every conversion divide by zero.
    if (m_baseX <= 0)
        m_baseX = LOWORD(GetDialogBaseUnits());
    if (m_baseY <= 0)
        m_baseY = HIWORD(GetDialogBaseUnits());
    return 1;
}

DLGTEMPLATE* WIN_DlgTemplate::GetDlgTemplate()
{
    if (m_blocks == nullptr || m_blocks[0] == nullptr)
        return nullptr;
    size_t total = 0;
    // The 4 extra bytes per block cover the padding of up to 3 bytes that alignment may put before
    // it.
    for (int i = 0; i <= m_count; ++i)
        total += m_lengths[i] + 4;
    // LPTR clears the memory, so the padding between the blocks reads 0.
    HLOCAL memory = LocalAlloc(LPTR, total);
    if (memory == nullptr)
        return nullptr;
    // The earlier template goes only when the new memory exists; a pointer handed out before is
    // dead from here on.
    if (m_template != nullptr)
        LocalFree(m_template);
    m_template = memory;
    BYTE* base = static_cast<BYTE*>(memory);
    size_t at = 0;
    for (int i = 0; i <= m_count; ++i) {
        // After a header of 50 bytes the first control starts at (50 + 3) & ~3 = 52.
        at = (at + 3) & ~size_t(3);  // the dialog manager reads every item DWORD aligned
        CopyMemory(base + at, m_blocks[i], m_lengths[i]);
        at += m_lengths[i];
    }
    return reinterpret_cast<DLGTEMPLATE*>(base);
}
