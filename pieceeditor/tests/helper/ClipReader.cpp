// A second process for the clipboard tests: reads the "VelmontClipFormat" block on the clipboard
// and writes what it holds to the file named by its argument. Exit code 0 when a valid block was
// read, 2 when there was none, 3 when it was not valid, 1 on bad use.
#include "pieceeditor/ClipData.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    FILE* out = fopen(argv[1], "w");
    if (!out)
        return 1;
    ClipData clip;
    int code = 0;
    if (!clip.GetFromClipboard(nullptr)) {
        code = 2;
    } else if (!clip.IsValid()) {
        code = 3;
    } else {
        const int form =
            ClipData::FormOfTag(clip.Tag()) == ClipData::FORM_INT ? ClipData::FORM_INT : ClipData::FORM_FLOAT;
        fprintf(out, "tag %s format %d flag %d items %d types %d\n", clip.Tag(), clip.FormatNumber(), clip.Flag(),
                clip.ItemCount(), clip.HasTypes(0xFF));
        for (const uint8_t* item = clip.FirstItem(); item; item = clip.NextItem(form)) {
            const ClipPieceHeader h = ClipData::PieceHeader(item);
            fprintf(out, "item size %d first %d second %d extra %d kind %d type %d", h.headerSize, h.firstCount,
                    h.secondCount, h.extraSize, h.kind, h.typeWord);
            if (h.headerSize >= ClipPieceHeader::SIZE)
                fprintf(out, " names %s|%s|%s|%s|%s outline %d", h.GetName1(), h.GetName2(), h.GetName3(),
                        h.GetName4(), h.GetName5(), h.outlineCount);
            fprintf(out, "\n");
            const uint8_t* pts = ClipData::ItemPoints(item);
            for (int i = 0; pts && form == ClipData::FORM_FLOAT && i < h.firstCount; ++i) {
                float xy[2];
                uint16_t pen, flags;
                memcpy(xy, pts + 13 * i, sizeof xy);
                memcpy(&pen, pts + 13 * i + 8, 2);
                memcpy(&flags, pts + 13 * i + 11, 2);
                fprintf(out, " %g %g pen %u type %u flags %u\n", xy[0], xy[1], pen, pts[13 * i + 10], flags);
            }
        }
    }
    clip.Release();
    fclose(out);
    return code;
}
