/*
 * Reads a size name as a number and sorts sizes by that number, widths by the user's locale.
 */
#include "ordermanager/order/SizeWidthLists.h"
#include "ordermanager/order/OrderText.h"
#include <cctype>
#include <charconv>
#include <string>

CLS_SizeItem::CLS_SizeItem(const char* text) : name(text), value(ValueOf(text)) {}

float CLS_SizeItem::ValueOf(const char* text)
{
    if (!text)
        return 0.0f;
    std::string s(text);
    size_t comma = s.find(',');
    if (comma != std::string::npos)
        s[comma] = '.';
    // Read the way strtod reads, but always with a point as the decimal separator.
    size_t p = 0;
    while (p < s.size() && isspace(static_cast<unsigned char>(s[p])))
        ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        negative = s[p] == '-';
        ++p;
    }
    // from_chars takes a minus sign itself, so without this check "--5" would be read as 5.
    if (p < s.size() && (s[p] == '+' || s[p] == '-'))
        return 0.0f;
    double v = 0.0;
    // Reading stops at the first character that does not fit, so "7,5 EU" gives 7.5. A text
    // without a number and one beyond the range of double both end in 0.
    auto r = std::from_chars(s.data() + p, s.data() + s.size(), v, std::chars_format::general);
    if (r.ec != std::errc())
        return 0.0f;
    return float(negative ? -v : v);
}

int CLS_SizeList::Sort()
{
    if (items_.Count() == 0)
        return 0;
    items_.Sort([](const CLS_SizeItem& a, const CLS_SizeItem& b) { return a.value < b.value; });
    return 1;
}

int CLS_WidthList::Sort()
{
    if (items_.Count() == 0)
        return 0;
    items_.Sort([](const CLS_String& a, const CLS_String& b) {
        return order::CompareLocale(a.c_str(), b.c_str()) < 0;
    });
    return 1;
}
