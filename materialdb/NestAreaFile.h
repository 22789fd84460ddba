// The nest-area presets file ("WIDTHLEN.CFG"): tagged records of named widths and lengths of
// a roll or sheet of material, in inches.
#pragma once
#include "common/CLS_File.h"
#include "common/CLS_String.h"
#include "common/SvExport.h"

#include <cstdint>
#include <string>
#include <vector>

struct NestAreaPreset {
    float width;   // inches
    float length;  // inches
    char name[29];
};

class HIDEBOOK_API CLS_NestAreaFile : public CLS_File {
public:
    // Opens (and with a missing or empty file, creates) the presets file. A file with another
    // header is left as it is: CheckHeader then fails and nothing is ever written to it.
    explicit CLS_NestAreaFile(const char* fileName);
    ~CLS_NestAreaFile();

    int CheckHeader() const { return m_valid; }
    // Reads the presets of the file (1), 0 when its header is not valid.
    int ReadAll();
    // Writes every preset (names cut to 20 characters) into a new file that replaces the old
    // one, keeping its header; 0 when the header is not valid or the write failed.
    int WriteAll();
    void AddDefaults();
    int Add(float width, float length, const char* name);  // index, or -1
    int Remove(int index);
    int Get(int index, float* width, float* length, char* name) const;  // index or -1
    const char* NameAt(int index) const;  // a single blank outside the list
    int Find(const char* name) const;     // first preset of that name without case, -1
    int Count() const { return int(m_presets.size()); }
    const char* FileName() const { return m_fileName.c_str(); }

    static constexpr uint8_t kHeaderTag = 0;
    static constexpr uint8_t kPresetTag = 30;
    static constexpr uint8_t kEndTag = 39;

private:
    CLS_String m_fileName;
    std::string m_header;  // the bytes before the first preset record
    float m_version = 1.1f;
    int32_t m_firstRecord = 31;
    int m_valid = 0;
    int m_oldHeader = 0;
    std::vector<NestAreaPreset> m_presets;

    int ParseHeader(const std::string& bytes);
};
