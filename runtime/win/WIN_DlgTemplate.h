// Dialog templates built in memory, control by control, so that a dialog can be shown without
// a dialog resource.
#pragma once
#include <windows.h>
#include "common/SvExport.h"
#include "runtime/win/WIN_Father.h"

class YRDLL_API WIN_DlgTemplate : public WIN_Father {
public:
    WIN_DlgTemplate();
    ~WIN_DlgTemplate() override;
    WIN_DlgTemplate(const WIN_DlgTemplate&) = delete;
    WIN_DlgTemplate& operator=(const WIN_DlgTemplate&) = delete;

    // Replaces the header (dialog units; a null title reads "Dynamic Dialog"); 0, or -1 when
    // memory runs out. With DS_SETFONT the font of SetDlgFont goes in.
    int CreateHeader(int x, int y, int cx, int cy, LONG style, LONG exStyle, const char* title);
    // Appends a control; a null text gives the resource ordinal as its title. The new item
    // count, or -1 when memory runs out.
    int CreateControl(const char* className, const char* text, unsigned short ordinal, int id, int x, int y, int cx,
                      int cy, LONG style, LONG exStyle);
    int CreateButton(int id, int x, int y, int cx, int cy, LONG style, LONG exStyle, const char* text);
    int CreateStatic(int id, int x, int y, int cx, int cy, LONG style, LONG exStyle, const char* text);
    // A static showing the bitmap or icon resource of that ordinal.
    int CreateBmp(int id, int bitmapId, int x, int y, int cx, int cy);
    int CreateIcon(int id, int iconId, int x, int y, int cx, int cy);
    // Makes room for one more item only; 1, or -1 when memory runs out.
    int CreateListBox(int id, int x, int y, int cx, int cy, LONG style, LONG exStyle);
    // Font of the next header; also recomputes the base units. 0 for a null face name.
    int SetDlgFont(int pointSize, const char* faceName);
    // The assembled template, valid until the next call or the end of the object; null when
    // there is no header or no memory.
    DLGTEMPLATE* GetDlgTemplate();

    int ScreenToDlgX(int px) const { return MulDiv(px, 4, m_baseX); }
    int ScreenToDlgY(int py) const { return MulDiv(py, 8, m_baseY); }
    int DlgToScreenX(int d) const { return MulDiv(d, m_baseX, 4); }
    int DlgToScreenY(int d) const { return MulDiv(d, m_baseY, 8); }

private:
    int Grow();
    int SetBlock(int index, const void* bytes, size_t length);

    int m_count;
    int m_baseX;
    int m_baseY;
    int m_capacity;
    WORD* m_headerCount;  // item count inside the header block
    BYTE** m_blocks;      // 0 the header, 1..count the controls
    size_t* m_lengths;
    HLOCAL m_template;
    char m_faceName[100];
    int m_pointSize;
};
