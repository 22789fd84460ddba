// Where an order's pieces came from: the cut files whose copies the order file stores, the style
// name of each, the order's date and material texts, and the order's own file names.
#pragma once
#include "common/CLS_File.h"
#include "common/CLS_String.h"
#include <cstdint>
#include <memory>
#include <vector>

// One source cut file and where its stored copy lies in the order file (-1: not stored yet).
class CLFILE : public CLS_FileName
{
public:
    CLFILE(const char* name, int32_t pos, int32_t sz) : CLS_FileName(name), position(pos), size(sz) {}
    ~CLFILE() override
    {
        position = 0;
        size = 0;
    }

    int32_t position;
    int32_t size;
};

class CLS_CutFileList
{
public:
    // The index of the entry of that name (exact comparison) when there is one, nothing changed;
    // otherwise with findOnly the count + 1; otherwise a new entry is appended. -1 when memory
    // runs out.
    int Add(const char* name, int32_t position, int32_t size, int findOnly);
    // Add in find-only mode, for a list that must not change.
    int Find(const char* name) const;
    const char* GetAt(int i) const;
    int SetName(int i, const char* name);  // i, or -1
    // Out of range: the getters give -1, the setters change nothing and give -1.
    int32_t GetDataPos(int i) const;
    int SetDataPos(int i, int32_t position);
    int32_t GetDataSize(int i) const;
    int SetDataSize(int i, int32_t size);
    // Takes entry i out of the list and hands it to the caller; null when out of range.
    std::unique_ptr<CLFILE> RemoveAt(int i);
    void Clear() { items_.clear(); }
    int GetCount() const { return int(items_.size()); }
    CLFILE* GetFile(int i) const;

private:
    std::vector<std::unique_ptr<CLFILE>> items_;
};

struct CLS_PieceFileItem
{
    CLS_String name;       // style name
    int32_t fileIndex = 0; // the cut file it belongs to
};

class CLS_PieceFileList
{
public:
    // Appends and returns the new index; without force an entry of the same name and file
    // index is returned instead. -1 when memory runs out.
    int Add(const char* name, int32_t fileIndex, int force);
    const char* GetName(int i) const;
    int32_t GetFileIndex(int i) const;  // -1 when out of range
    std::unique_ptr<CLS_PieceFileItem> RemoveAt(int i);
    void Clear() { items_.clear(); }
    int GetCount() const { return int(items_.size()); }

private:
    std::vector<std::unique_ptr<CLS_PieceFileItem>> items_;
};

class CLS_OrderFiles
{
public:
    CLS_OrderFiles();
    ~CLS_OrderFiles();
    CLS_OrderFiles(const CLS_OrderFiles&) = delete;
    CLS_OrderFiles& operator=(const CLS_OrderFiles&) = delete;

    CLS_CutFileList cutFiles;
    CLS_PieceFileList styles;
    CLS_String* date;          // 14 characters in the order file
    CLS_String materialName;   // 7 characters in the file
    CLS_String leatherName;    // 5
    CLS_String materialText;   // 17
    int32_t prototypeRead;
    int32_t currentFile;       // cut file selected in the header pane; -1 none
    CLS_FileName* fileName;          // the file saving writes
    CLS_FileName* previousFileName;  // the file the copies come from in a save under a new name
};
