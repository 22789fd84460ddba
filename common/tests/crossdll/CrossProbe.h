// A library that throws across the module boundary, as the drivers do to their callers.
#pragma once
#include <stdexcept>

#ifdef SV_BUILDING_CROSSPROBE
#define CROSSPROBE_API __declspec(dllexport)
#else
#define CROSSPROBE_API __declspec(dllimport)
#endif

class CROSSPROBE_API CrossProbe {
public:
    class TEFail {
    public:
        int code;
    };
    virtual ~CrossProbe();
    virtual int Hook(int v);        // overridden by the caller, called from the library
    int CallHook(int v);
    void Throw(int code);           // throws TEFail
    void ThrowLibrary();            // std::out_of_range from the library's runtime
    void Rethrow(int code);         // catch (...) and rethrow inside the library
    static int CallThrough(void (*fn)(int), int v);   // caller's exception through our frames
};

CROSSPROBE_API CrossProbe* CreateProbe();
