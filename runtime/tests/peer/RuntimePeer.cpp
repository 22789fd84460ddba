// A second process for the runtime tests.
//   RuntimePeer signal NAME        sets the named signal
//   RuntimePeer wait NAME MS       exit 0 when the named signal is set within MS
//   RuntimePeer anything else      writes the split command line to the file named by the
//                                  environment variable SV_PEER_OUT, one argument a line
#include "runtime/CLS_FIFO.h"
#include "runtime/Version.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 3 && strcmp(argv[1], "signal") == 0) {
        SYS_Signal signal(argv[2]);
        signal.Signalized();
        return 0;
    }
    if (argc >= 4 && strcmp(argv[1], "wait") == 0) {
        SYS_Signal signal(argv[2]);
        return signal.IsSignalized(atoi(argv[3])) ? 0 : 1;
    }
    const char* out = getenv("SV_PEER_OUT");
    if (!out)
        return 2;
    FILE* f = fopen(out, "w");
    if (!f)
        return 3;
    uint32_t count = 99;
    char** list = ConvertCommandLineToArgcArgv(&count);
    if (!list) {
        fprintf(f, "null %u\n", count);
    } else {
        fprintf(f, "%u\n", count);
        for (uint32_t i = 0; i < count; ++i)
            fprintf(f, "%s\n", list[i]);
        fprintf(f, "%s\n", list[count] ? "unterminated" : "end");
    }
    fclose(f);
    return 0;
}
