// A bounded history of byte records kept in a file: the newest `maximum` records survive.
// File: the 18-byte signature "YRHistory66100501\0", a 32-bit record count, then each record
// oldest first as a 32-bit length and that many bytes (little-endian, no padding).
#pragma once
#include "common/SvExport.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class YRDLL_API CLS_History {
public:
    struct CLS_History_obj {
        int32_t length;
        char* data;
    };

    // No file: records are kept in memory only, at most 10.
    CLS_History();
    // Opens or creates the file and loads its newest `maximum` records (at least 1). A file
    // that cannot be opened or carries another signature is never written.
    CLS_History(const char* name, int32_t maximum);
    ~CLS_History();
    CLS_History(const CLS_History&) = delete;
    CLS_History& operator=(const CLS_History&) = delete;

    // Copies the record in as the newest, dropping the oldest of a full history, and saves
    // the file. false when the record cannot be held, or when it is held but the file could
    // not be saved (the next save writes it again).
    bool Put(const CLS_History_obj* record);
    // 0 is the oldest record, -1 the newest; null for every other index. The record stays
    // valid until the next Put.
    const CLS_History_obj* Get(int32_t index) const;
    int32_t GetCount() const { return int32_t(items_.size()); }
    // Writes the history to its file through a new file that replaces the old one, so a crash
    // leaves one or the other whole. false when it could not be written or there is no file.
    bool Flush();

private:
    struct Item {
        CLS_History_obj obj;
        std::unique_ptr<char[]> bytes;
    };
    // One record at *pos of the loaded bytes; false at the end or for a length that does not
    // fit in what remains.
    bool ReadItem(const std::string& file, size_t* pos, Item* item) const;
    void WriteItem(const CLS_History_obj& record, std::string* out) const;
    bool Hold(const char* data, int32_t length, Item* item) const;

    std::string name_;
    int32_t maximum_ = 10;
    bool valid_ = false;
    std::vector<Item> items_;  // oldest first
};
