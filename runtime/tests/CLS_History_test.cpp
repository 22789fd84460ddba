/*
 * Checks CLS_History against a real file on disk, byte for byte. Helpers build the expected file
 * image (signature, count, then length-prefixed records), and the tests compare it with what the
 * class leaves behind after opening, Put, Flush and destruction. Several tests open the history in
 * an inner block, so the object is gone before the file is read or replaced. The cases cover
 * trimming to the maximum, damaged input, files with another signature and saves that cannot
 * succeed.
 */
#include "runtime/CLS_History.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The explicit length keeps the zero inside the string: 17 characters plus the terminator make 18
// bytes. Without it the constructor would stop at the zero and the expected images would be one
// byte short.
const std::string kSignature("YRHistory66100501\0", 18);

// Lowest byte first, so Int32(5) gives 05 00 00 00. The cast to unsigned makes the shift well
// defined for the negative counts and lengths used below.
std::string Int32(int32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xff);
    return s;
}

// A history file of text records, each counting its terminating zero.
std::string HistoryFile(const std::vector<std::string>& texts, int32_t count)
{
    // The count is passed separately from the records so that a test can write a header that
    // disagrees with them. "one" becomes length 4, three letters and a zero, 8 bytes in total.
    std::string f = kSignature + Int32(count);
    for (const std::string& t : texts)
        f += Int32(int32_t(t.size() + 1)) + t + std::string(1, '\0');
    return f;
}
std::string HistoryFile(const std::vector<std::string>& texts)
{
    return HistoryFile(texts, int32_t(texts.size()));
}

bool PutText(CLS_History& h, const std::string& text)
{
    CLS_History::CLS_History_obj r{int32_t(text.size() + 1), const_cast<char*>(text.c_str())};
    return h.Put(&r);
}

// Reads data as a zero-terminated string, so it suits text records only. A binary record would be
// cut at its first zero, and a null data pointer must not reach it.
std::vector<std::string> Texts(const CLS_History& h)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < h.GetCount(); ++i)
        out.push_back(h.Get(i)->data);
    return out;
}

class History : public ::testing::Test {
protected:
    // dir has to be declared before file, because members are initialised in declaration order and
    // file is built from dir.
    std::string dir = svtest::TempDir();
    std::string file = dir + "\\access.his";
};

TEST_F(History, ANewFileHoldsTheSignatureAndAZeroCount)
{
    {
        CLS_History h(file.c_str(), 100);
        EXPECT_EQ(kSignature + Int32(0), svtest::ReadFileBytes(file));
        EXPECT_EQ(nullptr, h.Get(-1));
        EXPECT_EQ(nullptr, h.Get(0));
    }
    // 18 signature bytes plus a 4-byte count.
    EXPECT_EQ(22u, svtest::ReadFileBytes(file).size());
    svtest::WriteFileBytes(file, "");  // an empty file is taken over the same way
    CLS_History h(file.c_str(), 100);
    EXPECT_EQ(kSignature + Int32(0), svtest::ReadFileBytes(file));
}

TEST_F(History, TheNewestRecordsSurviveAndEachPutReachesTheFile)
{
    CLS_History h(file.c_str(), 3);
    for (const char* t : {"A", "B", "C", "D"})
        EXPECT_TRUE(PutText(h, t));
    EXPECT_EQ((std::vector<std::string>{"B", "C", "D"}), Texts(h));
    EXPECT_STREQ("D", h.Get(-1)->data);
    EXPECT_EQ(2, h.Get(-1)->length);
    EXPECT_STREQ("B", h.Get(0)->data);
    // With three records the valid indexes are 0 to 2, and -1 stands for the newest. Other
    // negative values are not counted back from the end.
    EXPECT_EQ(nullptr, h.Get(3));
    EXPECT_EQ(nullptr, h.Get(-2));
    // Saved at once: a crash now loses nothing.
    EXPECT_EQ(HistoryFile({"B", "C", "D"}), svtest::ReadFileBytes(file));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((file + ".new").c_str()));

    // Records are bytes, not only text.
    const char bin[3] = {0, '\xff', 0};
    CLS_History::CLS_History_obj r{3, const_cast<char*>(bin)};
    EXPECT_TRUE(h.Put(&r));
    CLS_History::CLS_History_obj empty{0, nullptr};
    EXPECT_TRUE(h.Put(&empty));
    EXPECT_FALSE(h.Put(nullptr));
    CLS_History::CLS_History_obj negative{-1, const_cast<char*>(bin)};
    EXPECT_FALSE(h.Put(&negative));
    // Opened while h is still alive, so it can find the last records only if Put has already
    // written them. The maximum of 3 has pushed out B and C, leaving D, the binary record and the
    // empty one.
    CLS_History again(file.c_str(), 3);
    ASSERT_EQ(3, again.GetCount());
    EXPECT_EQ(std::string(bin, 3), std::string(again.Get(1)->data, 3));
    EXPECT_EQ(0, again.Get(-1)->length);
}

TEST_F(History, AShorterMaximumKeepsTheNewestRecordsOfAFile)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 100; ++i)
        texts.push_back("login operator " + std::to_string(i));
    svtest::WriteFileBytes(file, HistoryFile(texts));
    {
        CLS_History h(file.c_str(), 10);
        ASSERT_EQ(10, h.GetCount());
        EXPECT_STREQ("login operator 90", h.Get(0)->data);
        EXPECT_STREQ("login operator 99", h.Get(-1)->data);
    }
    // Reading after the object is gone lets the trimmed file be written either on opening or on
    // destruction.
    EXPECT_EQ(HistoryFile(std::vector<std::string>(texts.begin() + 90, texts.end())), svtest::ReadFileBytes(file));
}

TEST_F(History, DamagedFilesLoadWhatTheyHoldAndAreWrittenWhole)
{
    const std::string two = HistoryFile({"one", "two"});
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> loaded;
    } cases[] = {
        {"count above the records", HistoryFile({"one", "two"}, 5), {"one", "two"}},
        {"cut inside a record", two + Int32(10) + "abc", {"one", "two"}},
        {"cut inside a length", two + std::string("\x05\x00", 2), {"one", "two"}},
        {"negative length", HistoryFile({"one"}, 3) + Int32(-4) + "xxxx", {"one"}},
        {"length past the end", HistoryFile({"one"}, 2) + Int32(0x7fffffff) + "x", {"one"}},
        {"bytes after the last record", two + "trailing junk", {"one", "two"}},
        {"negative count", kSignature + Int32(-3) + Int32(2) + "x", {}},
        {"no count", kSignature, {}},
    };
    // Loading stops at the first record that does not fit, and the rewritten file carries the
    // corrected count. With a count of 5 but two records, the result is a file that says 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        svtest::WriteFileBytes(file, c.bytes);
        {
            CLS_History h(file.c_str(), 10);
            EXPECT_EQ(c.loaded, Texts(h));
        }
        EXPECT_EQ(HistoryFile(c.loaded), svtest::ReadFileBytes(file));
    }
}

TEST_F(History, AForeignFileIsNeverWritten)
{
    // The first three differ from the signature in one digit, in letter case and in the final
    // zero; the last two are a short prefix and plain text.
    for (const std::string& foreign :
         {std::string("YRHistory66100502") + std::string(1, '\0') + Int32(0),
          std::string("yrhistory66100501") + std::string(1, '\0') + Int32(0),
          std::string("YRHistory66100501X") + Int32(0), std::string("YRHist"),
          std::string("some text the operator keeps here\r\n")}) {
        svtest::WriteFileBytes(file, foreign);
        {
            CLS_History h(file.c_str(), 3);
            EXPECT_TRUE(PutText(h, "kept in memory"));  // accepted, held in memory only
            EXPECT_STREQ("kept in memory", h.Get(-1)->data);
            EXPECT_FALSE(h.Flush());
        }
        EXPECT_EQ(foreign, svtest::ReadFileBytes(file));
    }
}

TEST_F(History, AFailedSaveIsReported)
{
    CLS_History h(file.c_str(), 5);
    ASSERT_TRUE(PutText(h, "first"));
    // Something in the way of the new file: the save fails and the old file stays whole.
    ASSERT_TRUE(CreateDirectoryA((file + ".new").c_str(), nullptr));
    EXPECT_FALSE(PutText(h, "second"));
    EXPECT_FALSE(h.Flush());
    EXPECT_EQ(HistoryFile({"first"}), svtest::ReadFileBytes(file));
    EXPECT_EQ(2, h.GetCount());
    // With the obstacle gone, Flush writes "second" as well, which the failed Put had kept in
    // memory.
    RemoveDirectoryA((file + ".new").c_str());
    EXPECT_TRUE(h.Flush());
    EXPECT_EQ(HistoryFile({"first", "second"}), svtest::ReadFileBytes(file));

    // No file at all: memory only, bounded as usual.
    CLS_History none;
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(PutText(none, std::to_string(i)));
    // An object without a file keeps 10 records, so of "0" to "11" the first two drop out and "2"
    // is the oldest.
    EXPECT_EQ(10, none.GetCount());
    EXPECT_STREQ("2", none.Get(0)->data);
    EXPECT_FALSE(none.Flush());
    CLS_History missingFolder((dir + "\\no\\such\\h.his").c_str(), 0);
    EXPECT_TRUE(PutText(missingFolder, "a"));
    EXPECT_TRUE(PutText(missingFolder, "b"));  // a maximum below 1 holds one record
    EXPECT_EQ(1, missingFolder.GetCount());
}

}  // namespace
