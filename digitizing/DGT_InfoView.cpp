/*
 * Builds the text rows that describe one piece: name, size with width, rotation and, for a
 * mirrored piece, its mirroring. Without a piece a single row says so.
 */
#include "DGT_InfoView.h"
#include "common/CLS_Language.h"
#include "nesting/station/window/HN_ToolsView.h"

#include <cstdio>

namespace dgt {

std::string MirrorRow(int code)
{
    if (code == 1)
        return LangText(1918, "Flipped");
    if (code == 2)
        return LangText(1919, "Flopped");
    return std::string();
}

std::string RotationRow(int angle)
{
    // Angles above 180 are shown as negative turns: 270 becomes -90, 450 becomes 90, and 180
    // stays.
    int a = angle % 360;
    if (a > 180)
        a -= 360;
    char row[128];
    snprintf(row, sizeof row, "%s: %d", LangText(1917, "Rotate").c_str(), a);
    return row;
}

std::vector<std::string> InfoRows(const InfoPiece* piece)
{
    std::vector<std::string> rows;
    if (!piece) {
        rows.push_back(LangText(3735, "\"No actual piece\""));
        return rows;
    }
    char row[512];
    snprintf(row, sizeof row, "%s  : %s", LangText(1915, "Name").c_str(), piece->name.c_str());
    rows.push_back(row);
    snprintf(row, sizeof row, "%s  : %s %s", LangText(3736, "Size").c_str(), piece->size.c_str(),
             piece->width.c_str());
    rows.push_back(row);
    snprintf(row, sizeof row, "%s: %d", LangText(1917, "Rotate").c_str(), HN_ViewAngle(piece->angle));
    rows.push_back(row);
    // Only the two low bits count; 0 and 3 give an empty text and so no row.
    const std::string mirror = MirrorRow(piece->mirror & 3);
    if (!mirror.empty())
        rows.push_back(mirror);
    return rows;
}

}  // namespace dgt
