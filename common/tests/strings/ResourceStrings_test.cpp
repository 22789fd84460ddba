// Every string resource of the product, loaded by each module's own string loader from the
// built module (by full path) and compared whole with its resource script: the table beside
// the test program is made from the scripts by the resource compiler (strings_table.py). Test
// language libraries with texts longer than 255 characters are read through the paths that show
// them: the log's lines and the material database's messages.
#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include "common/tests/support/SvTestSupport.h"
#include "materialdb/SVBaseParams.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string module;
    unsigned id = 0;
    std::string text;
};

std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::vector<Row> ReadTable()
{
    std::vector<Row> rows;
    std::ifstream in(SV_TEST_BINARY_DIR "/resource_strings.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        Row r;
        std::string hex;
        std::getline(fields, r.module, '\t');
        fields >> r.id;
        fields.ignore(1);
        std::getline(fields, hex);
        r.text = FromHex(hex);
        rows.push_back(r);
    }
    return rows;
}

// The loader each module carries (the common library is compiled into it and exports it).
typedef char* (*LoadStringFn)(uint16_t);
typedef void (*SetLanguageFn)(uint16_t);
const char* const kLoaderName = "_Z14LangLoadStringt";

// "NAME@xxxx": the module NAME with its language library of id xxxx loaded.
struct Module {
    std::string file;
    uint16_t language = 0;
};

Module ParseModule(const std::string& name)
{
    Module m;
    const size_t at = name.find('@');
    m.file = name.substr(0, at);
    if (at != std::string::npos)
        m.language = uint16_t(std::stoul(name.substr(at + 1), nullptr, 16));
    return m;
}

template <typename Fn>
Fn Entry(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// A module's resources from its language library of `language` while the object lives, then
// its own again: the runtime library through its entry, another module through a language
// object of its own common library (the resource module is the module's, whichever object
// loaded it).
class ModuleLanguage {
public:
    ModuleLanguage(HMODULE module, const std::string& file, uint16_t language) : module_(module)
    {
        if (file == "YRDLL.dll") {
            setLanguage_ = Entry<SetLanguageFn>(module, "YRDLLSetLanguage");
            if (setLanguage_)
                setLanguage_(language);
            loaded_ = setLanguage_ != nullptr;
            return;
        }
        const char* prefix = file == "Hidebook.dll" ? "HBK" : nullptr;
        make_ = Entry<ObjectFn>(module, "_ZN12CLS_LanguageC1Ev");
        free_ = Entry<ObjectFn>(module, "_ZN12CLS_LanguageD1Ev");
        const auto init = Entry<InitFn>(module, "_ZN12CLS_Language4InitEPKctt");
        if (!prefix || !make_ || !free_ || !init)
            return;
        make_(storage_);
        made_ = true;
        loaded_ = init(storage_, prefix, language, 1033) == 1;
    }
    ~ModuleLanguage()
    {
        if (setLanguage_)
            setLanguage_(1033);
        if (made_)
            free_(storage_);
    }
    bool Loaded() const { return loaded_; }
    ModuleLanguage(const ModuleLanguage&) = delete;
    ModuleLanguage& operator=(const ModuleLanguage&) = delete;

private:
    typedef void (*ObjectFn)(void*);
    typedef int (*InitFn)(void*, const char*, uint16_t, uint16_t);
    HMODULE module_;
    SetLanguageFn setLanguage_ = nullptr;
    ObjectFn make_ = nullptr, free_ = nullptr;
    alignas(CLS_Language) unsigned char storage_[sizeof(CLS_Language)];
    bool made_ = false, loaded_ = false;
};

// The table's text of a string: module row name and id; empty when the table has none.
std::string TableText(const std::vector<Row>& rows, const std::string& module, unsigned id)
{
    for (const Row& r : rows)
        if (r.module == module && r.id == id)
            return r.text;
    return std::string();
}

HMODULE LoadProductLibrary(const char* file)
{
    return LoadLibraryA((GetProgramFolder() + file).c_str());
}

TEST(ResourceStrings, EveryStringIsLoadedWhole)
{
    const std::vector<Row> rows = ReadTable();
    ASSERT_GT(rows.size(), 500u) << "the table of the resource scripts";
    std::map<std::string, std::vector<const Row*>> byModule;
    size_t longest = 0;
    for (const Row& r : rows) {
        byModule[r.module].push_back(&r);
        longest = std::max(longest, r.text.size());
    }
    EXPECT_GT(longest, 255u) << "a string longer than the old 256-byte buffers is in the table";
    for (const auto& entry : byModule) {
        const Module m = ParseModule(entry.first);
        SCOPED_TRACE(entry.first);
        const std::string path = GetProgramFolder() + m.file;
        // A library runs its own loader. The program cannot be started inside the test: its
        // resources are mapped as data and read by the loader's own reading of a module, the
        // same code, compiled into this test as into the program.
        const bool program = m.file.size() > 4 && m.file.compare(m.file.size() - 4, 4, ".exe") == 0;
        HMODULE module = program ? LoadLibraryExA(path.c_str(), nullptr,
                                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)
                                 : LoadLibraryA(path.c_str());
        ASSERT_NE(nullptr, module) << path << " error " << GetLastError();
        const auto load = program ? nullptr
                                  : reinterpret_cast<LoadStringFn>(reinterpret_cast<void*>(GetProcAddress(module, kLoaderName)));
        ASSERT_TRUE(program || load != nullptr);
        std::string read;
        std::unique_ptr<ModuleLanguage> language;
        if (m.language) {
            language.reset(new ModuleLanguage(module, m.file, m.language));
            ASSERT_TRUE(language->Loaded()) << "the language library " << std::hex << m.language;
        }
        int wrong = 0;
        for (const Row* r : entry.second) {
            const char* got = nullptr;
            if (load)
                got = load(uint16_t(r->id));
            else if (LoadWholeString(module, r->id, read))
                got = read.c_str();
            if (got == nullptr || r->text != got) {
                if (++wrong <= 5)
                    ADD_FAILURE() << "string " << r->id << " (" << r->text.size() << " characters):\n  loaded: \""
                                  << (got ? got : "(none)") << "\" (" << (got ? strlen(got) : 0)
                                  << " characters)\n  script: \"" << r->text << "\"";
            }
        }
        EXPECT_EQ(0, wrong) << "strings that differ from the script";
        language.reset();
        FreeLibrary(module);
    }
}

// The log names each severity in the current language and says what a wrong severity is, each
// text whole.
TEST(ResourceStrings, TheLogWritesItsTextsWhole)
{
    const std::vector<Row> rows = ReadTable();
    const char* const table = "YRDLL.dll@0413";
    HMODULE yrdll = LoadProductLibrary("YRDLL.dll");
    ASSERT_NE(nullptr, yrdll);
    typedef void (*InitFn)(const char*, const char*, int, int, int, uint32_t);
    typedef void (*SeverityFn)(uint32_t, const char*, ...);
    typedef void (*CloseFn)();
    const auto init = Entry<InitFn>(yrdll, "log_init");
    const auto severity = Entry<SeverityFn>(yrdll, "log_severity");
    const auto close = Entry<CloseFn>(yrdll, "log_close");
    ASSERT_TRUE(init && severity && close);
    const std::string path = svtest::TempDir() + "resource_strings.log";
    DeleteFileA(path.c_str());
    {
        ModuleLanguage dutch(yrdll, "YRDLL.dll", 0x413);
        ASSERT_TRUE(dutch.Loaded());
        init("strings", path.c_str(), 0, 0, 0, 0);
        for (uint32_t s : {0u, 1u, 2u, 3u, 4u, 5u, 7u})
            severity(s, "line %u", s);
        close();
    }
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 6, "debug:") != 0)
            lines.push_back(line);
    std::vector<std::string> expected;
    for (unsigned s = 0; s <= 5; ++s) {
        const std::string name = TableText(rows, table, 14 + s);
        ASSERT_GT(name.size(), 255u) << "the test library's severity name " << s;
        expected.push_back("log/" + name + ": line " + std::to_string(s));
    }
    const std::string format = TableText(rows, table, 20);
    ASSERT_GT(format.size(), 255u);
    char bad[1024];
    std::snprintf(bad, sizeof bad, format.c_str(), 7);
    expected.push_back(std::string("error: ") + bad);
    expected.push_back("log: line 7");
    EXPECT_EQ(expected, lines);
    FreeLibrary(yrdll);
}

// The material database's entry says that its table cannot be opened in the current language,
// the message and its caption whole.
TEST(ResourceStrings, TheMaterialDatabaseSaysItsErrorsWhole)
{
    const std::vector<Row> rows = ReadTable();
    const char* const table = "Hidebook.dll@0413";
    HMODULE hidebook = LoadProductLibrary("Hidebook.dll");
    ASSERT_NE(nullptr, hidebook);
    typedef int (*SVBaseFn)(SVBaseParams*);
    const auto entry = Entry<SVBaseFn>(hidebook, "SVBase");
    ASSERT_NE(nullptr, entry);
    const std::string text = TableText(rows, table, 3101), caption = TableText(rows, table, 3102);
    ASSERT_GT(text.size(), 255u);
    ASSERT_GT(caption.size(), 255u);
    std::string shown, shownCaption;
    {
        ModuleLanguage dutch(hidebook, "Hidebook.dll", 0x413);
        ASSERT_TRUE(dutch.Loaded());
        svtest::DialogAnswerer answer(nullptr, [&](HWND dlg) {
            shown = svtest::WindowText(GetDlgItem(dlg, 0xFFFF));
            shownCaption = svtest::WindowText(dlg);
            svtest::ClickDialogButton(dlg, IDOK);
        });
        // A look-up without a material table.
        SVBaseParams block = {};
        block.dwFlags = SVBASE_LOOKUP;
        EXPECT_EQ(0, entry(&block));
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ(2, block.nResult) << "the open failed";
    }
    EXPECT_EQ(text, shown);
    EXPECT_EQ(caption, shownCaption);
    FreeLibrary(hidebook);
}

}  // namespace
