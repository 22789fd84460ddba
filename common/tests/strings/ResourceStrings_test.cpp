// Every string resource of the product, loaded by each module's own string loader from the
// built module (by full path) and compared whole with its resource script: the table beside
// the test program is made from the scripts by the resource compiler (strings_table.py).
#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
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
        SetLanguageFn setLanguage = nullptr;
        if (m.language) {
            setLanguage = reinterpret_cast<SetLanguageFn>(
                reinterpret_cast<void*>(GetProcAddress(module, "YRDLLSetLanguage")));
            ASSERT_NE(nullptr, setLanguage) << "only the runtime library's language is set from here";
            setLanguage(m.language);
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
        if (setLanguage)
            setLanguage(1033);
        FreeLibrary(module);
    }
}

}  // namespace
