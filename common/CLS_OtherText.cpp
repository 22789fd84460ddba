/*
 * Keeps a text with its place, angle, size and box, and converts between these stored values and
 * the units callers use. The text is a heap copy owned by the object: SetText replaces it, Free
 * drops it, and a move hands over the pointer. Each constructor runs Init first, because the
 * assignments and Set free the current text pointer and so need it to be null or valid. Copy and
 * move assignment settle the text first and then share CopyFields for the remaining values.
 */
#include "common/CLS_OtherText.h"
#include "common/SvHeap.h"

#include "common/MTH_Units.h"

#include <windows.h>

#include <cmath>
#include <cstring>

namespace {

// A heap copy of t; a null t becomes the blank " " (in a 3-byte block, as always stored).
char* CopyText(const char* t)
{
    const char* src = t ? t : " ";
    const size_t n = t ? strlen(t) + 1 : 3;
    char* p = static_cast<char*>(SvHeapAlloc(n));
    // For a null t just the blank and its terminator are written, two of the three bytes.
    if (p)
        memcpy(p, src, t ? n : 2);
    return p;
}

void FreeText(char* t)
{
    SvHeapFree(t);
}

const float kPi = 3.1415927f;

} // namespace

CLS_OtherText::CLS_OtherText()
{
    Init();
}

// Init matters for the result too: the assignment takes over only x and y of the position, so the
// new object keeps the default attributes.
CLS_OtherText::CLS_OtherText(const CLS_OtherText& o)
{
    Init();
    *this = o;
}

CLS_OtherText::CLS_OtherText(CLS_OtherText&& o) noexcept
{
    Init();
    *this = static_cast<CLS_OtherText&&>(o);
}

CLS_OtherText::CLS_OtherText(const char* text, const tagLPOINT* pos, char record, float angle, int pointIndex,
                             int size, int mode, int pen)
{
    Init();
    const tagAPOINT p = pos ? tagAPOINT(float(pos->x), float(pos->y), ATR()) : tagAPOINT();
    Set(text, &p, record, angle, pointIndex, size, mode, pen);
}

CLS_OtherText::CLS_OtherText(const char* text, const tagAPOINT* pos, char record, float angle, int pointIndex,
                             int size, int mode, int pen)
{
    Init();
    Set(text, pos, record, angle, pointIndex, size, mode, pen);
}

CLS_OtherText::~CLS_OtherText()
{
    Free();
}

int CLS_OtherText::Init()
{
    m_text = nullptr;
    m_pen = 1;
    m_mode = 0;
    m_size = 30;
    m_pointIndex = 0;
    m_position = tagAPOINT();
    m_box = tagFPOINT();
    m_angle = 0.0f;
    m_record = 0;
    return 1;
}

int CLS_OtherText::Free()
{
    if (!m_text)
        return 0;
    FreeText(m_text);
    m_text = nullptr;
    return 1;
}

// A null pos keeps the present position, and the box is not touched. The result is 1 even when the
// text could not be copied.
int CLS_OtherText::Set(const char* text, const tagAPOINT* pos, char record, float angle, int pointIndex, int size,
                       int mode, int pen)
{
    SetText(text);
    if (pos)
        m_position = *pos;
    m_record = record;
    m_angle = angle;
    m_pointIndex = pointIndex;
    m_size = size;
    m_mode = mode;
    m_pen = pen;
    return 1;
}

char* CLS_OtherText::SetText(const char* t)
{
    // Copied before the old text goes: t may be this object's own text.
    char* copy = CopyText(t);
    FreeText(m_text);
    m_text = copy;
    return t ? m_text : nullptr;
}

// The fraction is cut twice: 1 cm is about 393.7 mils, taken as 393, and 393 / 7 gives size 56.
// GetHeight then reports 392 mils, about 0.996 cm, although this call returns the 1 cm it was
// given.
float CLS_OtherText::SetHeight(float cm)
{
    const float mils = MTH_Units(MTH_Units::MILS).FromUnit(MTH_Units::CM, cm);
    m_size = static_cast<int32_t>(mils) / 7;
    return cm;
}

float CLS_OtherText::GetHeight() const
{
    return MTH_Units(MTH_Units::CM).FromUnit(MTH_Units::MILS, float(m_size) * 7.0f);
}

tagAPOINT* CLS_OtherText::SetPosition(const tagAPOINT& p)
{
    m_position = p;
    return &m_position;
}

tagAPOINT* CLS_OtherText::SetPosition(float x, float y)
{
    m_position.x = x;
    m_position.y = y;
    return &m_position;
}

tagFPOINT* CLS_OtherText::SetBox(const tagFPOINT& b)
{
    m_box = b;
    return &m_box;
}

tagFPOINT* CLS_OtherText::SetBox(float length, float width)
{
    m_box = tagFPOINT(length, width);
    return &m_box;
}

void CLS_OtherText::SetAngle(float dx, float dy)
{
    float a;
    if (dx != 0.0f) {
        a = std::atan(dy / dx);
        // The arctangent covers only the right half plane, so a left-pointing vector is turned by
        // half a circle: (-1, 1) gives -45 + 180 = 135 degrees, (-1, -1) gives 45 - 180 = -135.
        if (dx < 0.0f)
            a = dy > 0.0f ? a + kPi : a - kPi;
    } else {
        // Straight down is stored as 270, not -90; a zero vector counts as straight up, 90
        // degrees.
        a = dy >= 0.0f ? 1.5707963f : 4.712389f;
    }
    if (a != 0.0f)
        a *= 57.29578f;
    m_angle = a;
}

void CLS_OtherText::GetBoxDirection(float* dx, float* dy) const
{
    // Whole turns are taken off every angle, negative ones included, so that each angle
    // falls into the band of its real direction.
    double a = m_angle;
    // For example, -90 becomes -90 + 360 = 270. A tiny negative angle can round to exactly 360,
    // which is why that value is tested below.
    a -= 360.0 * std::floor(a / 360.0);
    float x = 0.0f, y = 0.0f;
    if (a == 90.0) {
        y = 1.0f;
    } else if (a == 270.0) {
        y = -1.0f;
    } else if (a == 0.0 || a == 360.0) {
        x = 1.0f;
    } else if (a == 180.0) {
        x = -1.0f;
    } else {
        if (a <= 45.0 || a >= 315.0)
            x = 1.0f;
        if (a >= 45.0 && a <= 135.0)
            y = 1.0f;
        if (a >= 135.0 && a <= 225.0)
            x = -1.0f;
        if (a >= 225.0 && a <= 315.0)
            y = -1.0f;
        // The dominant axis already holds 1 or -1 and the tangent supplies the other part: 30
        // degrees gives (1, 0.577), 120 degrees gives (-0.577, 1).
        const double t = std::tan(a * 3.14159265358979323846 / 180.0);
        if (x == 0.0f)
            x = static_cast<float>(y / t);
        if (y == 0.0f)
            y = static_cast<float>(t / x);
    }
    if (dx)
        *dx = x;
    if (dy)
        *dy = y;
}

CLS_OtherText& CLS_OtherText::operator=(const CLS_OtherText& o)
{
    if (this == &o)
        return *this;
    SetText(o.m_text);
    return CopyFields(o);
}

CLS_OtherText& CLS_OtherText::CopyFields(const CLS_OtherText& o)
{
    m_pen = o.m_pen;
    m_mode = o.m_mode;
    m_size = o.m_size;
    m_pointIndex = o.m_pointIndex;
    m_position.x = o.m_position.x;
    m_position.y = o.m_position.y;
    m_box = o.m_box;
    m_angle = o.m_angle;
    m_record = o.m_record;
    return *this;
}

CLS_OtherText& CLS_OtherText::operator=(CLS_OtherText&& o) noexcept
{
    if (this == &o)
        return *this;
    // What a copy takes (the position's attributes stay this object's own, and an object
    // without a text gives the blank).
    if (o.m_text) {
        FreeText(m_text);
        m_text = o.m_text;
        // Without this, o's destructor would free the text that now belongs to this object.
        o.m_text = nullptr;
    } else {
        SetText(nullptr);
    }
    return CopyFields(o);
}

bool CLS_OtherText::operator==(const CLS_OtherText& o) const
{
    // A missing text equals an empty one, but not the stored blank " ".
    const char* a = m_text ? m_text : "";
    const char* b = o.m_text ? o.m_text : "";
    return m_pen == o.m_pen && m_mode == o.m_mode && GetHeight() == o.GetHeight() &&
           m_pointIndex == o.m_pointIndex && m_position.y == o.m_position.y && m_position.x == o.m_position.x &&
           m_angle == o.m_angle && strcmp(a, b) == 0;
}
