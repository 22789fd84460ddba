// Helpers of the DXF tests: report capture, scratch files, the fixture folder.
#pragma once

#include "drivers/dxf/DxfReader.h"
#include "common/tests/support/SvTestSupport.h"

#include <cstdio>
#include <string>
#include <vector>

namespace dxftest {

// Catches the reader's reports for the life of the object.
class Reports {
public:
    Reports() { old_ = DXFReader::SetReportHook(&Reports::Hook, this, &oldContext_); }
    ~Reports() { DXFReader::SetReportHook(old_, oldContext_); }
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;
    std::vector<std::string> texts;
    size_t size() const { return texts.size(); }

private:
    static void Hook(void* ctx, const char* text, const char* caption)
    {
        Reports* self = static_cast<Reports*>(ctx);
        self->texts.push_back(text);
        self->captions.push_back(caption);
    }
    std::vector<std::string> captions;
    DXFReportHook old_;
    void* oldContext_ = nullptr;
};

inline std::string WriteTemp(const std::string& name, const std::string& bytes)
{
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
    std::string out;
    for (char c : lf) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

}  // namespace dxftest
