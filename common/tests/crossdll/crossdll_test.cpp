// One C++ runtime for all modules: exceptions, RTTI and virtuals work across DLLs.
#include "common/tests/crossdll/CrossProbe.h"
#include "common/ModulePath.h"
#include <gtest/gtest.h>
#include <exception>
#include <memory>

namespace {

struct Derived : CrossProbe {
    int Hook(int v) override { return v * 10; }
};

struct CallerError {
    int v;
};

void ThrowFromCaller(int v) { throw CallerError{v}; }

TEST(CrossDll, NestedExceptionClassCaughtByClass)
{
    std::unique_ptr<CrossProbe> p(CreateProbe());
    try {
        p->Throw(7);
        // FAIL() returns from the test, so the Rethrow part is not reached when this exception is
        // missing.
        FAIL() << "no exception";
    } catch (const CrossProbe::TEFail& e) {
        EXPECT_EQ(7, e.code);
    }
    try {
        p->Rethrow(8);
        FAIL() << "no exception";
    } catch (const CrossProbe::TEFail& e) {
        EXPECT_EQ(8, e.code);
    }
}

TEST(CrossDll, ExceptionPtrAndLibraryExceptions)
{
    std::unique_ptr<CrossProbe> p(CreateProbe());
    std::exception_ptr ep;
    try {
        p->Throw(3);
    } catch (...) {
        // The pointer keeps the exception object alive after the handler ends, so it can be
        // rethrown below.
        ep = std::current_exception();
    }
    ASSERT_TRUE(ep);
    EXPECT_THROW(std::rethrow_exception(ep), CrossProbe::TEFail);
    EXPECT_THROW(p->ThrowLibrary(), std::out_of_range);
    EXPECT_THROW(CrossProbe::CallThrough(&ThrowFromCaller, 2), CallerError);
}

TEST(CrossDll, VirtualsAndDynamicCast)
{
    Derived d;
    // CallHook runs in the library but reaches Derived::Hook: 5 * 10 + 1 = 51. The library's own
    // Hook would give 6.
    EXPECT_EQ(51, d.CallHook(5));
    std::unique_ptr<CrossProbe> p(CreateProbe());
    // CreateProbe makes a plain CrossProbe, so the cast to Derived must give null.
    EXPECT_EQ(nullptr, dynamic_cast<Derived*>(p.get()));
    CrossProbe* base = &d;
    EXPECT_EQ(&d, dynamic_cast<Derived*>(base));
}

TEST(CrossDll, LoadedByFullPathFromProgramFolder)
{
    HMODULE m = LoadModuleFromProgramFolder("CrossProbe.dll");
    ASSERT_NE(nullptr, m);
    // The mangled name of CreateProbe(); it changes if the function's name or parameters change.
    EXPECT_NE(nullptr, GetProcAddress(m, "_Z11CreateProbev"));
    FreeLibrary(m);
    // The library exists, but a name that climbs out of the folder must be refused, and so must an
    // empty one.
    EXPECT_EQ(nullptr, LoadModuleFromProgramFolder("..\\CrossProbe.dll"));
    EXPECT_EQ(nullptr, LoadModuleFromProgramFolder(""));
}

}  // namespace
