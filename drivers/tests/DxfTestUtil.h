// Helpers of the DXF tests: report capture, scratch files, the fixture folder.
#pragma once

#include "drivers/dxf/DxfReader.h"
#include "common/tests/support/SvTestSupport.h"

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace dxftest {

// Catches the reader's reports for the life of the object.
class Reports {
public:
    // Installs Hook with this object as its context and keeps the hook and context that were there
    // before. Objects can nest, but they must end in reverse order, or a hook that is already gone
    // would be put back.
    Reports() { old_ = DXFReader::SetReportHook(&Reports::Hook, this, &oldContext_); }
    ~Reports() { DXFReader::SetReportHook(old_, oldContext_); }
    // A copy would restore the old hook a second time, while the reader's context would still
    // point at the first object.
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;
    std::vector<std::string> texts;
    size_t size() const { return texts.size(); }

private:
    // Static, because the reader calls a plain function pointer; the object comes back through
    // ctx.
    static void Hook(void* ctx, const char* text, const char* caption)
    {
        Reports* self = static_cast<Reports*>(ctx);
        // The text is copied into a string, so the reader's buffer need not outlive the call.
        // Entry i of texts and entry i of captions belong to the same report.
        self->texts.push_back(text);
        self->captions.push_back(caption);
    }
    std::vector<std::string> captions;
    DXFReportHook old_;
    void* oldContext_ = nullptr;
};

inline std::string WriteTemp(const std::string& name, const std::string& bytes)
{
    // Binary mode keeps the bytes exactly as given, line ends included. A file of the same name is
    // replaced, and the path is returned even when the file could not be opened.
    const std::string path = svtest::TempDir() + "\\" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

inline std::string Fixture(const char* name) { return svtest::SourceDir() + "/tests/data/dxf/" + name; }

// Pairs given as "code\nvalue\n..." become a file with CR LF line ends, as CAD programs write.
inline std::string Crlf(const std::string& lf)
{
    // "0\nEOF\n" becomes "0\r\nEOF\r\n". Pass bare LF only: a CR LF in the input would come out as
    // CR CR LF.
    std::string out;
    for (char c : lf) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Writes a small DXF drawing pair by pair.
class Dxf {
public:
    Dxf& P(int code, const std::string& v)
    {
        // The other methods all end up here. A line break inside v would shift each later code and
        // value by a line.
        s_ << code << "\n" << v << "\n";
        return *this;
    }
    Dxf& P(int code, double v)
    {
        // A separate stream keeps the precision setting out of s_. With 12 significant digits 40.0
        // is written as 40 and 0.4 as 0.4.
        std::ostringstream o;
        o.precision(12);
        o << v;
        return P(code, o.str());
    }
    Dxf& Layers(const std::vector<std::pair<std::string, int>>& ls)
    {
        // Writes the complete TABLES section, so call it while no other section is open. The pair
        // {"DRILL", 1} gives a layer DRILL with colour 1.
        P(0, "SECTION").P(2, "TABLES").P(0, "TABLE").P(2, "LAYER");
        for (auto& l : ls)
            P(0, "LAYER").P(2, l.first).P(70, "0").P(62, std::to_string(l.second));
        return P(0, "ENDTAB").P(0, "ENDSEC");
    }
    // Leaves the section open; EndSection must follow before the next section or Save.
    Dxf& BeginBlocks() { return P(0, "SECTION").P(2, "BLOCKS"); }
    Dxf& Block(const std::string& name) { return P(0, "BLOCK").P(8, "0").P(2, name).P(70, "0").P(10, 0.0).P(20, 0.0); }
    Dxf& EndBlock() { return P(0, "ENDBLK").P(8, "0"); }
    Dxf& EndSection() { return P(0, "ENDSEC"); }
    Dxf& BeginEntities() { return P(0, "SECTION").P(2, "ENTITIES"); }
    Dxf& Line(const std::string& layer, double x1, double y1, double x2, double y2, int color = -1)
    {
        P(0, "LINE").P(8, layer);
        // A negative colour leaves out the 62 pair, so the line takes the colour of its layer.
        // Zero is still written.
        if (color >= 0)
            P(62, std::to_string(color));
        return P(10, x1).P(20, y1).P(11, x2).P(21, y2);
    }
    // A square of four lines, each drawn from where the one before ended.
    Dxf& Square(const std::string& layer, double x, double y, double w, bool reverseOne = false)
    {
        Line(layer, x, y, x + w, y);
        Line(layer, x + w, y, x + w, y + w);
        // The reversed side covers the same ground but starts at the far end. For a square of 40
        // at the origin the second side ends at (40, 40), while the third then starts at (0, 40).
        if (reverseOne)
            Line(layer, x, y + w, x + w, y + w);
        else
            Line(layer, x + w, y + w, x, y + w);
        return Line(layer, x, y + w, x, y);
    }
    Dxf& Point(const std::string& layer, double x, double y) { return P(0, "POINT").P(8, layer).P(10, x).P(20, y); }
    Dxf& Circle(const std::string& layer, double x, double y, double r)
    {
        return P(0, "CIRCLE").P(8, layer).P(10, x).P(20, y).P(40, r);
    }
    Dxf& Arc(const std::string& layer, double x, double y, double r, double a0, double a1)
    {
        return P(0, "ARC").P(8, layer).P(10, x).P(20, y).P(40, r).P(50, a0).P(51, a1);
    }
    Dxf& Text(const std::string& layer, const std::string& t, double x = 0, double y = 0, double h = 2)
    {
        return P(0, "TEXT").P(8, layer).P(10, x).P(20, y).P(40, h).P(1, t);
    }
    // Vertices as x, y, bulge.
    Dxf& Polyline(const std::string& layer, const std::vector<std::array<double, 3>>& v, bool closed)
    {
        // 66 announces that VERTEX records follow, and bit 1 of 70 closes the outline, so the
        // first vertex need not be repeated.
        P(0, "POLYLINE").P(8, layer).P(66, "1").P(70, closed ? "1" : "0");
        for (auto& q : v) {
            P(0, "VERTEX").P(8, layer).P(10, q[0]).P(20, q[1]);
            // A bulge is the tangent of a quarter of the arc's angle: 0 is a straight side, 0.4 an
            // arc of about 87 degrees.
            if (q[2] != 0)
                P(42, q[2]);
        }
        return P(0, "SEQEND").P(8, layer);
    }
    Dxf& LWPolyline(const std::string& layer, const std::vector<std::array<double, 3>>& v, bool closed)
    {
        // The vertices are pairs of this one entity, so the count in 90 goes first and no SEQEND
        // follows.
        P(0, "LWPOLYLINE").P(8, layer).P(90, std::to_string(v.size())).P(70, closed ? "1" : "0");
        for (auto& q : v) {
            P(10, q[0]).P(20, q[1]);
            if (q[2] != 0)
                P(42, q[2]);
        }
        return *this;
    }
    Dxf& Insert(const std::string& block, double x, double y, double sx, double sy, double rot)
    {
        return P(0, "INSERT").P(8, "0").P(2, block).P(10, x).P(20, y).P(41, sx).P(42, sy).P(50, rot);
    }
    std::string Save(const std::string& name)
    {
        // Ends the stream for good: a second Save would write a second EOF. Sections still open
        // are not closed here.
        P(0, "EOF");
        return WriteTemp(name, s_.str());
    }

private:
    std::ostringstream s_;
};

}  // namespace dxftest
