// Exception objects of the file readers, the importers and the nesting station. Each is a class
// of its own, none derived from another, so a handler names each class it handles.
#pragma once
#include <cstdint>
#include <cstring>

class TEState {
public:
    // The block gives no usable piece (too few points, an open boundary).
    class TEFormat {};
    // Memory ran out.
    class TEMemory {};
    // Any other failure inside an import step.
    class TEInternal {};
    // A second allocation of something that is allocated once (the nesting-session table).
    class TENextAccess {};
    // An index or a key outside what is held; an addition to a full table.
    class TERange {};
    class TEInvalidParam {};

    // A processor fault (or a check that stands in for one) carried out of a reader: the name of
    // the source that raised it, the line the raiser gives, the fault code and the fault address.
    // The address is pointer-sized so a 64-bit fault address is not cut; the object only travels
    // between our own modules, never into a file.
    class TEHw {
    public:
        char text[512];
        int32_t line;
        int32_t code;
        uintptr_t address;

        TEHw() : line(0), code(0), address(0) { std::memset(text, 0, sizeof text); }
        TEHw(const char* source, int32_t sourceLine, int32_t faultCode = 0, uintptr_t faultAddress = 0)
            : line(sourceLine), code(faultCode), address(faultAddress)
        {
            std::memset(text, 0, sizeof text);
            if (source)
                std::strncpy(text, source, sizeof text - 1);
        }
        TEHw(const TEHw& o) : line(o.line), code(o.code), address(o.address)
        {
            std::memcpy(text, o.text, sizeof text);
            text[sizeof text - 1] = '\0';
        }
        TEHw& operator=(const TEHw& o)
        {
            if (this != &o) {
                std::memcpy(text, o.text, sizeof text);
                text[sizeof text - 1] = '\0';
                line = o.line;
                code = o.code;
                address = o.address;
            }
            return *this;
        }
    };
};
