// The order file: a 27-byte header, verbatim copies of the order's cut files, then tagged
// records (tag byte, 16-bit payload length, little-endian payload): the order header, the
// stored files, one record per saved variant, one material block per piece, up to two nests,
// and the end record. Records are read and written field by field.
#pragma once
#include "ordermanager/order/OrderPieces.h"
#include "common/CLS_BFile.h"
#include "nesting/station/model/HN_NestHeader.h"
#include <cstdint>
#include <string>
#include <vector>

struct HN_CLS_IOKUS;

class CLS_OrderFile : public CLS_BFile
{
public:
    enum : int { TAG_HEADER = 180, TAG_FILE = 181, TAG_PIECEINFO = 182, TAG_VARIANT = 183,
                 TAG_END = 185, TAG_NEST = 186, TAG_NESTPIECE = 187, TAG_NESTEND = 189 };
    static const int32_t HeaderSize = 27;
    static constexpr int32_t MaxPayload = 4343;
    static const int32_t NestPieceRecordSize = 3 + 169;
    // Characters a cut file's path may have in its file record.
    static const int32_t MaxCutFilePath = 62;
    static const char Signature[17];      // "Order 2000  File" and its NUL
    static const char OldSignature[17];   // "QLT Order95 File": read by the same rules

    // The payload length a known tag needs; -1 for other tags.
    static int32_t PayloadSize(int tag);

    CLS_OrderFile();
    ~CLS_OrderFile();

    // Opens an existing file for reading (others may read and write it) and reads its header.
    // 1 for an order file; 0 otherwise (missing, empty, another kind): the object is then closed.
    // Nothing is ever created or written by a reader.
    int OpenForReading(const char* name, int unbuffered = 0);
    // Creates a new order file at path (a save's temporary file) with its 27-byte header; the
    // first 19 bytes (tag, length, signature) are copied from `first19` when given. 1, or 0.
    int CreateForWriting(const char* path, const uint8_t* first19 = nullptr);

    int CheckHeader() const { return m_header ? 1 : 0; }
    int32_t SeekToRecords();
    void ResetRecordStart() { m_recordStart = HeaderSize; }
    int32_t GetRecordStart() const { return m_recordStart; }
    const uint8_t* GetFirst19() const { return m_first19; }

    // The next record's head: its tag, or -1 when the version is not 1.0, at the end of the
    // file, or when the record is damaged (IsDamaged then tells).
    int ReadRecordHead();
    // The payload of the record whose head was read, up to its tag's fields (the rest is
    // skipped). 1, or 0 when the version is not 1.0 or the read fails.
    int ReadRecordBody();
    int SkipRecord();
    int IsDamaged() const { return m_damaged ? 1 : 0; }
    // Records are read only from files of version 1.0; another version reads as no records.
    int HasReadableRecords() const { return m_header && m_version == 1.0f ? 1 : 0; }
    int32_t GetRecordPosition() const { return m_recordPos; }  // of the last head read
    int32_t GetRecordLength() const { return m_recordLen; }
    const uint8_t* GetPayload() const { return m_payload; }

    // Record readers, after ReadRecordBody.
    int ReadHeaderRecord(CLS_OrderFiles& files);
    int ReadFileRecord(CLS_OrderFiles& files);
    int ReadPieceInfoRecord(CLS_OrderPieces& pieces);
    int ReadVariantRecord(CLS_OrderPieces& pieces, CLS_OrderFiles& files, CLS_SizeList& sizes,
                          CLS_WidthList& widths, CLS_OrderPieces::MergeIndex* index = nullptr);
    // A nest header's fields (its three texts become process-heap copies, the piece array is
    // allocated with pieceCount + 1 null entries). 0 when memory runs out (nothing is kept).
    int ReadNestRecord(HN_NESTHEADER& header);
    // A new nesting piece filled from the record; null when memory runs out.
    HN_CLS_IOKUS* ReadNestPieceRecord();
    // The piece count a 186 record claims, after ReadRecordBody.
    int32_t NestPieceCount() const;

    // Record writers: 1 when written, else 0.
    int WriteHeaderRecord(const CLS_OrderFiles& files, int32_t prototype);
    // A path longer than MaxCutFilePath is refused (0), never cut: cut, it could name another file.
    int WriteFileRecord(const CLS_OrderFiles& files, int k);
    int WriteFileRecord(const CLS_OrderFiles& files, int k, int32_t position, int32_t size);
    int WriteVariantRecords(int32_t materialIndex, const CLS_OrderPiece& piece,
                            const CLS_CutFileList& cutFiles, const CLS_SizeList& sizes,
                            const CLS_WidthList& widths);
    int WritePieceInfoRecord(PIECE_INFO info, int32_t pieceIndex);
    int WriteNestRecord(const HN_NESTHEADER& header, int32_t pieceCount);
    int WriteNestPieceRecord(const HN_CLS_IOKUS& piece);
    int WriteNestEndRecord();
    // Writes the end record, cuts the file one byte behind it when longer and rewrites the
    // version and record start.
    int WriteEndRecord();

    // Stored copies. StoreFile appends the whole file at the record start, CopyStoredFile `size`
    // bytes of another order file from `position`: the position of the copy, or -1 (also when
    // the file would pass 2 GiB). ExtractFile writes `size` bytes from `position` into a new file
    // at target; CopyTo the whole file: 1, or 0.
    int32_t StoreFile(const char* path);
    int32_t CopyStoredFile(const char* orderFile, int32_t position, int32_t size);
    int32_t CopyStoredFile(CLS_BFile& source, int32_t position, int32_t size);
    int ExtractFile(const char* target, int32_t position, int32_t size);
    // The same into a scratch file that this process reads back at once and deletes: marked
    // temporary and not flushed to the disk.
    int ExtractScratchFile(const char* target, int32_t position, int32_t size);
    int CopyTo(const char* target);

    // The file's own access, each after the records written so far: the records go out in
    // blocks (one system write for a record and for its header cost a save of thousands of
    // variants most of its time), and whatever moves, measures, reads, writes or closes the
    // file sends the block first. A block that cannot be written fails the call.
    int Close();
    int32_t Read(void* buffer, int32_t count);
    int32_t Write(const void* buffer, int32_t count);
    int32_t Seek(int32_t offset, uint32_t origin);
    int32_t SeekToBegin() { return Seek(0, FILE_BEGIN); }
    int32_t SeekToEnd() { return Seek(0, FILE_END); }
    int Flush();
    int32_t GetPosition();
    uint32_t GetLength();
    int SetLength(int32_t length);

private:
    static const size_t RecordBlock = 64 * 1024;
    // Writes the records kept for the file: true when there were none or all went out.
    bool WriteRecords();
    std::vector<uint8_t> m_records;  // written records not yet sent to the file
    int Extract(const char* target, int32_t position, int32_t size, bool flush);
    int WriteRecord(int tag, const uint8_t* payload, int32_t length);
    int RewriteHeader();
    int32_t AppendFrom(CLS_BFile& source, int64_t length, bool toEnd);
    std::string Text(int offset, int size) const;

    bool m_header = false;
    bool m_damaged = false;
    float m_version = 0.0f;
    int32_t m_recordStart = HeaderSize;
    int32_t m_fileLength = 0;
    int32_t m_recordPos = 0;
    int32_t m_recordLen = 0;
    int m_recordTag = -1;
    uint8_t m_first19[19] = {};
    uint8_t m_payload[MaxPayload] = {};
};
