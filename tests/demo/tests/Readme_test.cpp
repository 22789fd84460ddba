// The README's first start, read as a new user reads it, against what the program and the demo
// workspace have: every menu path it names ("System > Imports > DXF") is a path of the order
// manager's menu, every options page it names is a page of the program, every tool it quotes in
// the digitizing steps is a tool of the digitizing station, and every file of the demo workspace
// it names is made there (or, for the cut, is the demo device's output file).
#include "tests/demo/tests/DemoSteps.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using demotest::BinFolder;

std::string Readme()
{
    std::ifstream in(SV_README_PATH, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The part of the README from one heading line to the next that starts with to.
std::string Section(const std::string& text, const std::string& from, const std::string& to)
{
    const size_t a = text.find(from);
    if (a == std::string::npos)
        return std::string();
    const size_t b = text.find(to, a + from.size());
    return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// The README's lines joined (a path may be broken over two lines).
std::string Joined(std::string s)
{
    std::string out;
    bool space = false;
    for (char c : s) {
        if (c == '\r' || c == '\n' || c == ' ') {
            space = true;
            continue;
        }
        if (space && !out.empty())
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// A menu item's text as the user reads it: no "&", no key after the tab.
std::string Shown(const wchar_t* text)
{
    std::string s;
    for (const wchar_t* p = text; *p && *p != L'\t'; ++p)
        if (*p != L'&')
            s += char(*p);
    return s;
}

// Whether the menu has the path; the last step may run on into the sentence ("Nesting module
// opens the nest window").
bool HasPath(HMENU menu, const std::vector<std::string>& steps, size_t at = 0)
{
    if (at == steps.size())
        return true;
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        wchar_t text[128] = L"";
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = 127;
        if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &info))
            continue;
        const std::string item = Shown(text);
        const std::string& step = steps[at];
        const bool last = at + 1 == steps.size();
        const bool same = item == step || (last && step.compare(0, item.size() + 1, item + " ") == 0);
        if (!same || item.empty())
            continue;
        if (last)
            return true;
        if (info.hSubMenu && HasPath(info.hSubMenu, steps, at + 1))
            return true;
    }
    return false;
}

// Every "A > B > C" of a text, each as its steps.
std::vector<std::vector<std::string>> MenuPaths(const std::string& text)
{
    std::vector<std::vector<std::string>> out;
    const std::string name = "[A-Z][A-Za-z/]*(?: [a-z][a-z ]*)?";
    const std::regex path(name + "(?: > " + name + ")+");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), path); m != std::sregex_iterator(); ++m) {
        std::vector<std::string> steps;
        std::string s = m->str();
        for (size_t at = 0;;) {
            const size_t next = s.find(" > ", at);
            steps.push_back(s.substr(at, next == std::string::npos ? std::string::npos : next - at));
            if (next == std::string::npos)
                break;
            at = next + 3;
        }
        out.push_back(steps);
    }
    return out;
}

// Each resource of a type in a module, as its 16-bit words.
void ForEachResource(HMODULE module, LPCSTR type, const std::function<void(const uint16_t*, const uint16_t*)>& take)
{
    struct Walk {
        LPCSTR type;
        const std::function<void(const uint16_t*, const uint16_t*)>* take;
    } walk{type, &take};
    EnumResourceNamesA(module, type, [](HMODULE m, LPCSTR, LPSTR name, LONG_PTR l) -> BOOL {
        const Walk& w = *reinterpret_cast<const Walk*>(l);
        HRSRC r = FindResourceA(m, name, w.type);
        const auto* p = r ? static_cast<const uint16_t*>(LockResource(LoadResource(m, r))) : nullptr;
        if (p)
            (*w.take)(p, p + SizeofResource(m, r) / 2);
        return TRUE;
    }, reinterpret_cast<LONG_PTR>(&walk));
}

// The captions of a module's dialog templates.
std::set<std::string> DialogCaptions(HMODULE module)
{
    std::set<std::string> captions;
    ForEachResource(module, MAKEINTRESOURCEA(5), [&](const uint16_t* p, const uint16_t* end) {
        if (end - p < 16)
            return;
        const bool extended = p[0] == 1 && p[1] == 0xFFFF;
        const uint16_t* q = p + (extended ? 13 : 9);  // past the header: the menu, the class
        for (int field = 0; field < 2 && q < end; ++field) {
            if (*q == 0xFFFF)
                q += 2;
            else
                while (q < end && *q++) {
                }
        }
        std::string caption;
        for (; q < end && *q; ++q)
            caption += char(*q);
        captions.insert(caption);
    });
    return captions;
}

// Every text of a module's string tables (blocks of 16 counted texts).
std::set<std::string> StringTable(HMODULE module)
{
    std::set<std::string> texts;
    ForEachResource(module, MAKEINTRESOURCEA(6), [&](const uint16_t* p, const uint16_t* end) {
        for (int i = 0; i < 16 && p < end; ++i) {
            const uint16_t n = *p++;
            std::string s;
            for (uint16_t k = 0; k < n && p < end; ++k)
                s += char(*p++);
            if (!s.empty())
                texts.insert(s);
        }
    });
    return texts;
}

// The "..." quotations of a text.
std::vector<std::string> Quoted(const std::string& text)
{
    std::vector<std::string> out;
    const std::regex quoted("\"([^\"]+)\"");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), quoted); m != std::sregex_iterator(); ++m)
        out.push_back((*m)[1]);
    return out;
}

struct Module {
    explicit Module(const std::string& path) : handle(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~Module()
    {
        if (handle)
            FreeLibrary(handle);
    }
    HMODULE handle;
};

}  // namespace

TEST(Readme, MenuPathsPagesAndToolsOfTheStepsAreThere)
{
    const std::string readme = Readme();
    ASSERT_FALSE(readme.empty()) << SV_README_PATH;
    const std::string road = Joined(Section(readme, "The road in five steps:", "Digitizing a piece"));
    const std::string digitizing = Joined(Section(readme, "Digitizing a piece", "For a real cutter"));
    ASSERT_FALSE(road.empty());
    ASSERT_FALSE(digitizing.empty());

    Module manager(BinFolder() + "SarvelMan.exe");
    ASSERT_NE(nullptr, manager.handle);
    HMENU menu = LoadMenuA(manager.handle, "MENU_ORDMAN");
    ASSERT_NE(nullptr, menu);
    int paths = 0;
    for (const std::string& text : {road, digitizing})
        for (const std::vector<std::string>& steps : MenuPaths(text)) {
            std::string shown;
            for (const std::string& s : steps)
                shown += (shown.empty() ? "" : " > ") + s;
            EXPECT_TRUE(HasPath(menu, steps)) << "the README names " << shown << ", the menu has no such item";
            ++paths;
        }
    DestroyMenu(menu);
    EXPECT_GE(paths, 6) << "System > Imports > DXF and PLT/CUT, Nesting > Nesting module, File > Save, "
                           "File > Properties, Digitize > Digitize module";

    // page "X": an options page of the program.
    const std::set<std::string> captions = DialogCaptions(manager.handle);
    const std::regex page("page \"([^\"]+)\"");
    int pages = 0;
    for (auto m = std::sregex_iterator(road.begin(), road.end(), page); m != std::sregex_iterator(); ++m, ++pages)
        EXPECT_TRUE(captions.count((*m)[1])) << "no page \"" << (*m)[1] << "\" in the program";
    EXPECT_GE(pages, 1) << "the road names where the DXF import's mode is set";

    // The digitizing station's tools by the names their tips show.
    Module digit(BinFolder() + "SVDigit.dll");
    ASSERT_NE(nullptr, digit.handle);
    const std::set<std::string> tips = StringTable(digit.handle);
    const std::vector<std::string> tools = Quoted(digitizing);
    EXPECT_GE(tools.size(), 4u);
    for (const std::string& tool : tools)
        EXPECT_TRUE(tips.count(tool)) << "the digitizing station has no tool \"" << tool << "\"";
}

// Every file and folder of build/demo that the README names is made by the demo workspace; the
// cut file is the demo device's output.
TEST(Readme, TheDemoWorkspaceHasWhatTheReadmeNames)
{
    const std::string ws = svtest::TempDir() + "\\readme";
    const std::string program = ws + "\\program";
    ASSERT_TRUE(demotest::MakeDemo(ws, program, "readme-demo-pw"));
    char out[MAX_PATH] = "";
    DWORD size = sizeof out;
    RegGetValueA(HKEY_CURRENT_USER, "Software\\Ombrel\\Sarvel\\DerOda\\VCD\\VCD1\\out", "OutFile", RRF_RT_REG_SZ,
                 nullptr, out, &size);

    const std::string readme = Readme();
    const std::regex named("`build/demo(/[^`]*)?`");
    int files = 0;
    for (auto m = std::sregex_iterator(readme.begin(), readme.end(), named); m != std::sregex_iterator(); ++m, ++files) {
        std::string rest = (*m)[1];
        for (char& c : rest)
            if (c == '/')
                c = '\\';
        std::string path = ws + rest;
        if (path.find('<') != std::string::npos)  // parts/<file>.cut: the folder it goes to
            path = path.substr(0, path.find_last_of('\\'));
        const bool there = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        EXPECT_TRUE(there || _stricmp(path.c_str(), out) == 0)
            << (*m).str() << ": neither made by the demo workspace nor the demo device's output (" << out << ")";
    }
    EXPECT_GE(files, 5);
    // `SV_Plot.bin` beside the program: the demo device's job.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((program + "\\SV_Plot.bin").c_str()));
    demotest::ClearKeys();
}
