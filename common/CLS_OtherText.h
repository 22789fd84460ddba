// A text placed on a piece (labels, the piece-direction box). Packed, so that arrays of texts
// can be copied between modules; the text itself is owned and lives on the process heap.
#pragma once

#include "common/Points.h"
#include "common/SvExport.h"

#include <cstdint>

#pragma pack(push, 1)

class CLS_API CLS_OtherText
{
public:
    CLS_OtherText();
    CLS_OtherText(const CLS_OtherText& o);
    // As a copy, but the text itself passes over and o is left without one.
    CLS_OtherText(CLS_OtherText&& o) noexcept;
    CLS_OtherText(const char* text, const tagLPOINT* pos, char record, float angle, int pointIndex, int size,
                  int mode, int pen);
    CLS_OtherText(const char* text, const tagAPOINT* pos, char record, float angle, int pointIndex, int size,
                  int mode, int pen);
    ~CLS_OtherText();

    int Init();
    int Free();
    int Set(const char* text, const tagAPOINT* pos, char record, float angle, int pointIndex, int size, int mode,
            int pen);

    // A null text is stored as " "; the result is then null, as it is when the copy failed.
    char* SetText(const char* t);
    char* GetText() const { return m_text; }

    char SetRecord(char r) { return m_record = r; }
    char GetRecord() const { return m_record; }
    void SetSize(int s) { m_size = s; }
    int GetSize() const { return m_size; }
    // Heights in centimetres; the size counts steps of 7 thousandths of an inch.
    float SetHeight(float cm);
    float GetHeight() const;
    void SetMode(int m) { m_mode = m; }
    int GetMode() const { return m_mode; }
    void SetTextPen(int p) { m_pen = p; }
    int GetTextPen() const { return m_pen; }
    void SetPointIndex(int i) { m_pointIndex = i; }
    int GetPointIndex() const { return m_pointIndex; }

    tagAPOINT* SetPosition(const tagAPOINT& p);
    tagAPOINT* SetPosition(float x, float y);
    tagAPOINT* GetPosition() { return &m_position; }
    const tagAPOINT* GetPosition() const { return &m_position; }
    float GetPosTxt_X() const { return m_position.x; }
    float GetPosTxt_Y() const { return m_position.y; }

    tagFPOINT* SetBox(const tagFPOINT& b);
    tagFPOINT* SetBox(float length, float width);
    float GetBoxLength() const { return m_box.x; }
    float GetBoxWidth() const { return m_box.y; }

    void SetAngle(float degrees) { m_angle = degrees; }
    void SetAngle(float dx, float dy);  // the angle of the vector (dx, dy)
    float GetAngle() const { return m_angle; }
    // A unit step along the dominant axis of the text direction.
    void GetBoxDirection(float* dx, float* dy) const;

    CLS_OtherText& operator=(const CLS_OtherText& o);
    CLS_OtherText& operator=(CLS_OtherText&& o) noexcept;
    // The box and the record are not compared.
    bool operator==(const CLS_OtherText& o) const;
    bool operator!=(const CLS_OtherText& o) const { return !(*this == o); }

private:
    // Every field but the text and the position's attributes.
    CLS_OtherText& CopyFields(const CLS_OtherText& o);
    char* m_text;
    int32_t m_pen;
    int32_t m_mode;
    int32_t m_size;
    int32_t m_pointIndex;
    tagAPOINT m_position;
    tagFPOINT m_box;
    float m_angle;
    char m_record;
};

#pragma pack(pop)

static_assert(sizeof(CLS_OtherText) == sizeof(char*) + 4 * 4 + 13 + 8 + 4 + 1, "packed text block");
