/*
 * Hands out file names with three-digit numbers by keeping a table of taken numbers in memory.
 * Construction fills it from one search of the folder, and later requests take the lowest zero
 * entry. Nothing is created on disk here, so a number counts as taken as soon as its name is
 * formed.
 */
#include "cutting/output/DRV_O_TempNames.h"

#include "common/ScopedWin.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>

DRV_O_TempNames::DRV_O_TempNames(const char* folder, const char* prefix, const char* extension)
    : m_last(-1)
{
    const char* ext = extension ? extension : "";
    char dotted[260];
    snprintf(dotted, sizeof(dotted), "%s%s", ext[0] == '.' ? "" : ".", ext);
    if (strlen(dotted) > 4)
        dotted[4] = '\0';
    for (char* p = dotted; *p; ++p)
        *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    snprintf(m_extension, sizeof(m_extension), "%s", dotted);
    snprintf(m_prefix, sizeof(m_prefix), "%s", prefix ? prefix : "");
    // The cut leaves room for the pattern that Scan writes back into the same array: 1924
    // characters, a backslash, 63 of prefix, three question marks and 4 of extension make 1995,
    // below 2000.
    snprintf(m_folder, 1925, "%s", folder ? folder : "");
    Scan();
}

void DRV_O_TempNames::Scan()
{
    memset(m_used, 0, sizeof(m_used));
    m_last = -1;
    char pattern[sizeof(m_folder)];
    snprintf(pattern, sizeof(pattern), "%s\\%s???%s", m_folder, m_prefix, m_extension);
    memcpy(m_folder, pattern, sizeof(m_folder));
    WIN32_FIND_DATAA found;
    sv::ScopedFind find(FindFirstFileA(m_folder, &found));
    if (!find)
        return;
    const size_t skip = strlen(m_prefix);
    do {
        const char* name = found.cFileName[0] ? found.cFileName : found.cAlternateFileName;
        if (strlen(name) < skip)
            continue;
        // For "Excut012.MCF" the prefix is skipped and atoi reads "012", stopping at the dot,
        // which gives 12.
        int number = atoi(name + skip);
        if (number >= 0 && number < COUNT)
            m_used[number] = 1;
    } while (FindNextFileA(find.Get(), &found));
}

void DRV_O_TempNames::FormName(int number, char* out) const
{
    // Cuts the search pattern back to its folder, backslash included.
    const char* slash = strrchr(m_folder, '\\');
    int folderLength = slash ? static_cast<int>(slash - m_folder) + 1 : 0;
    snprintf(out, static_cast<size_t>(MaxName()), "%.*s%s%03d%s", folderLength, m_folder, m_prefix, number,
             m_extension);
}

int DRV_O_TempNames::NextName(char* out)
{
    for (int i = 0; i < COUNT; ++i) {
        if (m_used[i])
            continue;
        m_used[i] = 1;
        m_last = i;
        FormName(i, out);
        return 1;
    }
    return 0;
}

int DRV_O_TempNames::CurrentName(char* out) const
{
    if (m_last < 0)
        return 0;
    FormName(m_last, out);
    return 1;
}
