// The heap string of the system: ANSI text in a zero-filled buffer on the process heap that
// grows and shrinks in fixed steps, with a free word of caller data.
#pragma once

#include "common/SvExport.h"
#include <cstdint>

class CLS_API CLS_String
{
public:
    // Positions and counts; npos (all bits set) means "to the end" as a count and
    // "not found" as a search result.
    static const uint32_t npos = 0xFFFFFFFFu;

    CLS_String();
    CLS_String(const CLS_String& s);
    CLS_String(const CLS_String& s, uint32_t pos, uint32_t n);
    CLS_String(const char* s);
    CLS_String(const char* s, uint32_t pos, uint32_t n);
    CLS_String(char ch, uint32_t count);
    CLS_String(signed char ch, uint32_t count);
    CLS_String(unsigned char ch, uint32_t count);
    CLS_String(char ch);
    CLS_String(signed char ch);
    CLS_String(unsigned char ch);
    CLS_String(const CLS_String& s, const char* t);
    virtual ~CLS_String();

    // Assignment and concatenation. A buffer that cannot grow throws std::bad_alloc and leaves
    // the string as it was; an invalid position changes nothing.
    CLS_String& assign(const CLS_String& s, uint32_t pos, uint32_t n);
    CLS_String& assign(const CLS_String& s);
    CLS_String& operator=(const CLS_String& s);
    CLS_String& append(const CLS_String& s, uint32_t pos, uint32_t n);
    CLS_String& append(const CLS_String& s);
    CLS_String& append(const char* t);
    CLS_String& operator+=(const CLS_String& s);
    CLS_String& operator+=(const char* t);
    CLS_String& insert(uint32_t pos, const CLS_String& s, uint32_t spos, uint32_t n);
    CLS_String& insert(uint32_t pos, const CLS_String& s);
    CLS_String& erase(uint32_t pos, uint32_t n = npos);
    CLS_String& replace(uint32_t pos, uint32_t n, const char* t, uint32_t tpos, uint32_t tn);
    CLS_String& replace(uint32_t pos, uint32_t n, const CLS_String& t, uint32_t tpos, uint32_t tn);
    CLS_String& replace(uint32_t pos, uint32_t n, const CLS_String& t);

    // Characters.
    const char* c_str() const { return m_buffer; }
    uint32_t length() const { return m_length; }
    uint32_t reserve() const { return m_capacity; }
    char get_at(uint32_t i) const;  // throws std::out_of_range when i is not below the length
    char& put_at(uint32_t i, char ch) { return m_buffer[i] = ch; }  // unchecked: i < capacity
    char& operator[](uint32_t i) { return m_buffer[i]; }
    const char& operator[](uint32_t i) const { return m_buffer[i]; }
    CLS_String& to_lower();
    CLS_String& to_upper();
    uint32_t GetUserData() const { return m_userData; }
    void SetUserData(uint32_t word) { m_userData = word; }
    bool IsValidPos(uint32_t i) const { return i < m_length; }
    bool IsValidEnd(uint32_t i) const { return i <= m_length; }
    bool IsNull() const { return m_buffer == nullptr; }

    // compare: the comparing function applied to the part of s first and this text second.
    int compare(const CLS_String& s, uint32_t pos, uint32_t n) const;
    int compare(const CLS_String& s) const;
    int compare(const char* t) const;

    // Searches.
    uint32_t find(const char* t, uint32_t pos = 0) const;
    uint32_t find(const CLS_String& t, uint32_t pos = 0) const;
    uint32_t rfind(const char* t, uint32_t pos = npos) const;
    uint32_t rfind(const CLS_String& t, uint32_t pos = npos) const;
    bool contains(const char* t) const;
    bool contains(const CLS_String& t) const;
    uint32_t find_missing(const char* set, uint32_t pos = 0) const;
    uint32_t find_missing(const CLS_String& set, uint32_t pos = 0) const;
    uint32_t find_last_not_of(const char* set, uint32_t pos = npos) const;
    uint32_t find_last_not_of(const CLS_String& set, uint32_t pos = npos) const;

    // Copying out; dest must hold the copied characters and a terminator.
    uint32_t copy(char* dest, uint32_t n) const;
    uint32_t copy(char* dest, uint32_t n, uint32_t pos) const;

    // Settings shared by every string of this module.
    static int GetCompareCase();
    static int SetCompareCase(int flag);
    static uint32_t GetInitialBlock();
    static uint32_t SetInitialBlock(uint32_t size);
    static uint32_t GetGrowStep();
    static uint32_t SetGrowStep(uint32_t step);

    // Buffer management: 1 on success, 0 when the heap refuses (the string is then unchanged,
    // except that Alloc leaves a null string).
    int Alloc(uint32_t size);
    int Resize(uint32_t size);

private:
    const char* text() const { return m_buffer ? m_buffer : ""; }
    void Splice(uint32_t pos, uint32_t erased, const char* src, uint32_t count, uint32_t capacity);
    void InitPart(const char* src, uint32_t count, uint64_t needed);

    char* m_buffer;
    uint32_t m_capacity;
    uint32_t m_length;
    uint32_t m_userData;
};

CLS_API CLS_String operator+(const CLS_String& s, const char* t);
CLS_API CLS_String operator+(const CLS_String& s, const CLS_String& t);

// The relational operators keep the historical sense of compare: a < b holds when b's text
// sorts before a's. Never hand them to std::sort or std::map; use CLS_StringLess there.
CLS_API bool operator==(const CLS_String& a, const CLS_String& b);
CLS_API bool operator==(const CLS_String& a, const char* b);
CLS_API bool operator==(const char* a, const CLS_String& b);
CLS_API bool operator!=(const CLS_String& a, const CLS_String& b);
CLS_API bool operator!=(const CLS_String& a, const char* b);
CLS_API bool operator!=(const char* a, const CLS_String& b);
CLS_API bool operator<(const CLS_String& a, const CLS_String& b);
CLS_API bool operator<(const CLS_String& a, const char* b);
CLS_API bool operator<(const char* a, const CLS_String& b);
CLS_API bool operator<=(const CLS_String& a, const CLS_String& b);
CLS_API bool operator<=(const CLS_String& a, const char* b);
CLS_API bool operator<=(const char* a, const CLS_String& b);
CLS_API bool operator>(const CLS_String& a, const CLS_String& b);
CLS_API bool operator>(const CLS_String& a, const char* b);
CLS_API bool operator>(const char* a, const CLS_String& b);
CLS_API bool operator>=(const CLS_String& a, const CLS_String& b);
CLS_API bool operator>=(const CLS_String& a, const char* b);
CLS_API bool operator>=(const char* a, const CLS_String& b);

// A strict weak ordering for standard containers and algorithms: a sorts before b by the same
// comparing function (and compare-case setting) as compare, in the usual direction.
struct CLS_API CLS_StringLess
{
    bool operator()(const CLS_String& a, const CLS_String& b) const;
};

// A null C string, or a string whose allocation failed, stands for the empty text.
inline const char* OrEmpty(const char* s)
{
    return s ? s : "";
}
inline const char* OrEmpty(const CLS_String& s)
{
    return OrEmpty(s.c_str());
}
