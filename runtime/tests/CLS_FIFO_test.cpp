/*
 * Checks the item containers, the named event, the shared memory, the address lock and the file
 * test through their public calls. The container tests pass items of a local type through small
 * helpers that turn a refused read into -1, so their sequences read as plain numbers. The event is
 * also tried against a second process, RuntimePeer.exe, whose exit code carries the answer.
 * Threads and sleeps are used where blocking or lost updates have to show.
 */
#include "runtime/CLS_FIFO.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// An item of the caller's own shape: its size, a number and a little text.
struct Item {
    // The size comes first because items are passed cast to LifoFifoItem, which begins with its
    // size as well. An Item takes 16 bytes.
    int32_t size;
    int32_t number;
    char text[8];
};

Item Make(int number)
{
    Item item = {};
    item.size = int32_t(sizeof(Item));
    item.number = number;
    snprintf(item.text, sizeof item.text, "n%d", number);
    return item;
}

// -1 stands for a refused read, so the tests use only numbers from 0 up.
template <typename Container>
int ReadNumber(Container& c)
{
    Item out = {};
    if (!c.Read(reinterpret_cast<LifoFifoItem*>(&out), sizeof out))
        return -1;
    return out.number;
}

template <typename Container>
int Write(Container& c, int number)
{
    Item item = Make(number);
    return c.Write(reinterpret_cast<LifoFifoItem*>(&item));
}

// The path of a program in the test executable's own folder. Without a backslash rfind gives npos,
// npos + 1 is 0, and the bare name remains.
std::string Exe(const char* name)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.rfind('\\') + 1) + name;
}

// Returns the peer's exit code, 1000 plus the system error when it cannot be started, or 2000 when
// it overruns the time and is ended. The large values keep these failures apart from the peer's
// answers 0 and 1.
DWORD RunPeer(const std::string& arguments, DWORD timeoutMs = 20000)
{
    std::string exe = Exe("RuntimePeer.exe");
    std::string line = "\"" + exe + "\" " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 1000 + GetLastError();
    DWORD code = 2000;
    if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, 3000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

}  // namespace

TEST(CLS_FIFO, RingWrapsAndKeepsTheOrder)
{
    CLS_FIFO fifo(3);
    ASSERT_TRUE(fifo.IsOk());
    EXPECT_FALSE(fifo.IsItem());
    EXPECT_EQ(-1, ReadNumber(fifo));
    EXPECT_EQ(1, Write(fifo, 1));
    EXPECT_EQ(1, Write(fifo, 2));
    EXPECT_EQ(1, Write(fifo, 3));
    EXPECT_EQ(0, Write(fifo, 4));  // full
    EXPECT_EQ(1, ReadNumber(fifo));
    EXPECT_EQ(1, Write(fifo, 4));  // lands in the freed place at the front of the ring
    // The ring holds 2, 3 and 4 here, so it is full again although its write place has wrapped.
    EXPECT_EQ(0, Write(fifo, 5));
    for (int expected : {2, 3, 4})
        EXPECT_EQ(expected, ReadNumber(fifo));
    EXPECT_FALSE(fifo.IsItem());

    // Many rounds through the ring.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(1, Write(fifo, 100 + i));
        ASSERT_EQ(100 + i, ReadNumber(fifo));
    }

    // Dropping the oldest and the newest.
    for (int i = 1; i <= 3; ++i)
        Write(fifo, i);
    // In the queue the top is the oldest item: 1 goes, 4 fills the room, and FreeBottom then takes
    // 4 as the newest, leaving 2 and 3.
    fifo.FreeTop(1);
    EXPECT_EQ(1, Write(fifo, 4));
    fifo.FreeBottom(1);  // 4 goes
    EXPECT_EQ(2, ReadNumber(fifo));
    EXPECT_EQ(3, ReadNumber(fifo));
    EXPECT_EQ(-1, ReadNumber(fifo));
    for (int i = 1; i <= 3; ++i)
        Write(fifo, i);
    // A count of 0 empties the whole container.
    fifo.FreeTop(0);
    EXPECT_FALSE(fifo.IsItem());
    EXPECT_EQ(1, Write(fifo, 9));
    EXPECT_EQ(9, ReadNumber(fifo));

    EXPECT_EQ(1, fifo.SetSize(5));
    EXPECT_EQ(5, fifo.GetSize());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(1, Write(fifo, i));
    EXPECT_EQ(0, Write(fifo, 5));
    CLS_FIFO bad(0);
    EXPECT_FALSE(bad.IsOk());
    EXPECT_EQ(0, Write(bad, 1));
}

TEST(CLS_FIFO, ItemsAreCheckedAgainstTheirSizeAndTheCallersRoom)
{
    CLS_FIFO fifo;
    CLS_LIFO lifo;
    CLS_Stack stack;
    Item big = Make(7);
    LifoFifoItem* in = reinterpret_cast<LifoFifoItem*>(&big);
    ASSERT_EQ(1, fifo.Write(in));
    ASSERT_EQ(1, lifo.Write(in));
    ASSERT_EQ(1, stack.Push(in));

    // A smaller buffer is refused and the item stays to be read into a buffer that fits.
    struct Small {
        // 8 bytes against the 16 of the stored item.
        int32_t size;
        int32_t number;
    } small = {0, 0};
    LifoFifoItem* out = reinterpret_cast<LifoFifoItem*>(&small);
    EXPECT_EQ(0, fifo.Read(out, sizeof small));
    EXPECT_EQ(0, lifo.Read(out, sizeof small));
    EXPECT_EQ(0, stack.Pop(out, sizeof small));
    // A refused read has not written to the caller's buffer.
    EXPECT_EQ(0, small.size);
    EXPECT_EQ(7, ReadNumber(fifo));
    EXPECT_EQ(7, ReadNumber(lifo));
    Item back = {};
    EXPECT_EQ(1, stack.Pop(reinterpret_cast<LifoFifoItem*>(&back), sizeof back));
    EXPECT_STREQ("n7", back.text);

    // An item whose size field cannot even hold itself is refused.
    LifoFifoItem broken = {2};
    EXPECT_EQ(0, fifo.Write(&broken));
    EXPECT_EQ(0, lifo.Write(&broken));
    EXPECT_EQ(0, fifo.Write(nullptr));
    EXPECT_EQ(0, fifo.Read(nullptr, 100));
}

TEST(CLS_LIFO, StacksReturnTheNewestFirstAndHoldOneLessThanTheirSize)
{
    // The default stack takes nine items and refuses the tenth.
    CLS_LIFO lifo;
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(1, Write(lifo, i));
    EXPECT_EQ(0, Write(lifo, 10));
    for (int i = 9; i >= 1; --i)
        EXPECT_EQ(i, ReadNumber(lifo));
    EXPECT_EQ(-1, ReadNumber(lifo));

    CLS_Stack stack(4);
    for (int i = 1; i <= 3; ++i) {
        Item item = Make(i);
        EXPECT_EQ(1, stack.Push(reinterpret_cast<LifoFifoItem*>(&item)));
    }
    Item item = Make(4);
    EXPECT_EQ(0, stack.Push(reinterpret_cast<LifoFifoItem*>(&item)));
    // In a stack the top is the newest: 3 goes, Pop returns 2, and FreeTop(0) clears the remaining
    // 1.
    stack.FreeTop(1);
    Item out = {};
    EXPECT_EQ(1, stack.Pop(reinterpret_cast<LifoFifoItem*>(&out), sizeof out));
    EXPECT_EQ(2, out.number);
    stack.FreeTop(0);
    EXPECT_FALSE(stack.IsItem());

    // FreeBottom takes the oldest out and the rest move down: nothing freed is read again.
    for (int i = 1; i <= 6; ++i)
        Write(lifo, i);
    lifo.FreeBottom(2);
    for (int i = 6; i >= 3; --i)
        EXPECT_EQ(i, ReadNumber(lifo));
    EXPECT_FALSE(lifo.IsItem());
    for (int i = 1; i <= 9; ++i)
        Write(lifo, i);
    // Dropping 1, 2 and 3 from nine leaves 4 to 9. After 10 has been written and read back,
    // FreeTop(2) takes 9 and 8, and FreeBottom(0) clears the other four.
    lifo.FreeBottom(3);
    EXPECT_EQ(1, Write(lifo, 10));  // the room it made is usable
    EXPECT_EQ(10, ReadNumber(lifo));
    lifo.FreeTop(2);
    lifo.FreeBottom(0);
    EXPECT_FALSE(lifo.IsItem());
}

TEST(CLS_FIFO, ProducerAndConsumerThreadsLoseNothing)
{
    // With only 7 places for 20000 items both threads keep meeting a full or an empty ring, where
    // they yield and try again.
    CLS_FIFO fifo(7);
    const int total = 20000;
    std::vector<int> got;
    got.reserve(total);
    std::thread consumer([&] {
        // The time limit turns a lost item into a failed count below instead of a consumer that
        // never ends.
        DWORD deadline = GetTickCount() + 30000;
        while (int(got.size()) < total && GetTickCount() < deadline) {
            int n = ReadNumber(fifo);
            if (n >= 0)
                got.push_back(n);
            else
                SwitchToThread();
        }
    });
    DWORD deadline = GetTickCount() + 30000;
    for (int i = 0; i < total && GetTickCount() < deadline;) {
        // i moves on only after a successful write, so a refused number is offered again and none
        // is skipped.
        if (Write(fifo, i))
            ++i;
        else
            SwitchToThread();
    }
    // got belongs to the consumer until the join; only then may this thread read it.
    consumer.join();
    ASSERT_EQ(size_t(total), got.size());
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(i, got[size_t(i)]);
}

TEST(SYS_Signal, ObjectsOfOneNameShareTheEvent)
{
    // The process id keeps test runs going on at the same time from sharing the event.
    std::string name = "SvTestSignal" + std::to_string(GetCurrentProcessId());
    SYS_Signal first(name.c_str());
    EXPECT_TRUE(first.IsSignalized(0));  // created set
    SYS_Signal second(name.c_str());
    first.UnSignalized();
    EXPECT_FALSE(second.IsSignalized(0));
    DWORD start = GetTickCount();
    EXPECT_FALSE(second.IsSignalized(100));
    // GetTickCount advances in steps of some 10 to 16 ms, so a wait of 100 may measure a little
    // less.
    EXPECT_GE(GetTickCount() - start, 80u);
    EXPECT_FALSE(second.IsSignalized(-1));  // never an endless wait
    second.Signalized();
    EXPECT_TRUE(first.IsSignalized(0));
    EXPECT_TRUE(first.IsSignalized(0));  // manual reset: it stays set

    // Across processes.
    first.UnSignalized();
    EXPECT_EQ(0u, RunPeer("signal " + name));
    EXPECT_TRUE(first.IsSignalized(0));
    first.UnSignalized();
    // The peer may start before or after the 300 ms are over: the event stays set once signalled,
    // so it exits with 0 either way.
    std::thread setter([&] {
        Sleep(300);
        second.Signalized();
    });
    EXPECT_EQ(0u, RunPeer("wait " + name + " 10000"));
    setter.join();
    // Without this reset the event would still be set from the setter, and the peer could not run
    // into its 200 ms limit.
    first.UnSignalized();
    EXPECT_EQ(1u, RunPeer("wait " + name + " 200"));
}

TEST(SYS_MemShare, MappingsOfOneNameShareTheirBytes)
{
    std::string name = "SvTestShare" + std::to_string(GetCurrentProcessId());
    SYS_MemShare a(name.c_str(), 4096);
    ASSERT_NE(nullptr, a.GetPointer());
    strcpy(static_cast<char*>(a.GetPointer()), "shared");
    // a is still open, so the same name leads to the same mapping and b sees the text.
    SYS_MemShare b(name.c_str(), 4096);
    ASSERT_NE(nullptr, b.GetPointer());
    EXPECT_STREQ("shared", static_cast<char*>(b.GetPointer()));
    // A larger view than the mapping that exists is refused rather than handed out short.
    SYS_MemShare c(name.c_str(), 1 << 20);
    EXPECT_EQ(nullptr, c.GetPointer());
}

TEST(SYS_SynchroLock, OneAddressIsHeldByOneThreadAtATimeAndIsRecursive)
{
    // Only the addresses of these two matter; their values are not used.
    static int guarded = 0;
    static int elsewhere = 0;
    std::atomic<bool> entered{false};
    // Declared outside the block because the thread can finish only after outer is released;
    // joining it inside would wait forever.
    std::thread other;
    {
        SYS_SynchroLock outer(&guarded);
        {
            // Leaving this block must give back one level only; the check of entered below would
            // fail if it released the outer hold too.
            SYS_SynchroLock inner(&guarded);  // the same thread takes it again
        }
        other = std::thread([&] {
            SYS_SynchroLock lock(&guarded);
            entered = true;
        });
        // Gives the other thread time to reach the lock, so that entered staying false means it is
        // waiting.
        Sleep(150);
        EXPECT_FALSE(entered);  // still held by the outer lock
        std::thread free([&] { SYS_SynchroLock lock(&elsewhere); });  // another address is free
        free.join();
    }
    other.join();
    EXPECT_TRUE(entered);

    // Counting under the lock from several threads loses no increment.
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                SYS_SynchroLock lock(&counter);
                // Reading and writing are kept apart, with a thread switch in between at times, so
                // that a lock that did not exclude would lose counts. 4 threads of 2000 rounds
                // must give 8000.
                int v = counter;
                if (i % 100 == 0)
                    SwitchToThread();
                counter = v + 1;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(8000, counter);
}

TEST(IsFileExist, FilesHeldByOthersExistMissingPathsDoNot)
{
    std::string dir = svtest::TempDir();
    std::string file = dir + "\\held.txt";
    // Share mode 0 refuses every other open while the handle lives.
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_EQ(1, IsFileExist(file.c_str()));  // opened exclusively
    CloseHandle(h);
    EXPECT_EQ(1, IsFileExist(file.c_str()));
    // A folder counts as existing too.
    EXPECT_EQ(1, IsFileExist(dir.c_str()));
    EXPECT_EQ(0, IsFileExist((dir + "\\nothing.txt").c_str()));
    EXPECT_EQ(0, IsFileExist((dir + "\\no folder\\nothing.txt").c_str()));
    // The characters | and ? are not allowed in Windows file names; such a path is reported as
    // missing.
    EXPECT_EQ(0, IsFileExist((dir + "\\bad|name?.txt").c_str()));
    EXPECT_EQ(0, IsFileExist(nullptr));
}
