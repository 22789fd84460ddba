/* A stand-in for the waterjet's loader library, for the tests only. It logs every call with its
   arguments to WJLoader.log beside itself, keeps every program handed to LoadProgram
   (program<k>.mcf beside itself, k counting from 1 over the log's life) and answers from
   WJLoader.script beside itself, read when the library is loaded:
     open <n>            result of OpenDll (default 1)
     status <a> <b> ...  answers of Status, one per call; after the last, the value of "rest"
     rest <n>            answer of Status after the sequence (default 0)
     load <a> <b> ...    answers of LoadProgram, one per call; after the last, 0 */
#include <windows.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAX_ANSWERS 256

static char folder[MAX_PATH];
static int openAnswer = 1;
static int statusAnswers[MAX_ANSWERS], statusCount = 0, statusNext = 0, statusRest = 0;
static int loadAnswers[MAX_ANSWERS], loadCount = 0, loadNext = 0;

static void Log(const char* format, ...)
{
    char path[MAX_PATH + 32];
    va_list args;
    FILE* f;
    snprintf(path, sizeof path, "%sWJLoader.log", folder);
    f = fopen(path, "ab");
    if (!f)
        return;
    va_start(args, format);
    vfprintf(f, format, args);
    va_end(args);
    fputs("\n", f);
    fclose(f);
}

static int ReadList(char* rest, int* out)
{
    int n = 0;
    char* token = strtok(rest, " \t\r\n");
    while (token && n < MAX_ANSWERS) {
        out[n++] = atoi(token);
        token = strtok(NULL, " \t\r\n");
    }
    return n;
}

static void ReadScript(void)
{
    char path[MAX_PATH + 32], line[4096];
    FILE* f;
    snprintf(path, sizeof path, "%sWJLoader.script", folder);
    f = fopen(path, "rb");
    if (!f)
        return;
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, "open ", 5) == 0)
            openAnswer = atoi(line + 5);
        else if (strncmp(line, "status ", 7) == 0)
            statusCount = ReadList(line + 7, statusAnswers);
        else if (strncmp(line, "rest ", 5) == 0)
            statusRest = atoi(line + 5);
        else if (strncmp(line, "load ", 5) == 0)
            loadCount = ReadList(line + 5, loadAnswers);
    }
    fclose(f);
}

/* The number of programs copied so far: the count of LoadProgram lines in the log. */
static int ProgramsLogged(void)
{
    char path[MAX_PATH + 32], line[4096];
    int n = 0;
    FILE* f;
    snprintf(path, sizeof path, "%sWJLoader.log", folder);
    f = fopen(path, "rb");
    if (!f)
        return 0;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "LoadProgram(", 12) == 0)
            ++n;
    fclose(f);
    return n;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        char* slash;
        GetModuleFileNameA(instance, folder, sizeof folder);
        slash = strrchr(folder, '\\');
        if (slash)
            slash[1] = '\0';
        {
            /* Proof for the tests that this copy's code ran at all. */
            char path[MAX_PATH + 32];
            FILE* f;
            snprintf(path, sizeof path, "%sWJLoader.attached", folder);
            f = fopen(path, "a");
            if (f) {
                fputs("attached\n", f);
                fclose(f);
            }
        }
        ReadScript();
    }
    return TRUE;
}

int OpenDll(int port)
{
    Log("OpenDll(%d)", port);
    return openAnswer;
}

int CloseDll(int unused)
{
    (void)unused;
    Log("CloseDll()");
    return 1;
}

int Status(int what)
{
    Log("Status(%d)", what);
    if (statusNext < statusCount)
        return statusAnswers[statusNext++];
    return statusRest;
}

int LanguageDll(int language)
{
    Log("LanguageDll(%d)", language);
    return 1;
}

int ClearProgram(int buffer)
{
    Log("ClearProgram(%d)", buffer);
    return 1;
}

int LoadProgram(int buffer, const char* path)
{
    char copy[MAX_PATH + 32];
    int k = ProgramsLogged() + 1;
    Log("LoadProgram(%d, %s)", buffer, path ? path : "(null)");
    snprintf(copy, sizeof copy, "%sprogram%d.mcf", folder, k);
    /* A second name of the file keeps its bytes after the caller deletes it, without the time
       of a copy; a copy where the folders lie on different volumes. */
    DeleteFileA(copy);
    if (!path || (!CreateHardLinkA(copy, path, NULL) && !CopyFileA(path, copy, FALSE)))
        Log("copy of program %d failed", k);
    return loadNext < loadCount ? loadAnswers[loadNext++] : 0;
}

int StartProgram(int buffer)
{
    Log("StartProgram(%d)", buffer);
    return 1;
}

int CurrentProgram(int unused)
{
    (void)unused;
    Log("CurrentProgram()");
    return 1;
}

int StopProgram(int unused)
{
    (void)unused;
    Log("StopProgram()");
    return 1;
}

int ClearFault(int unused)
{
    (void)unused;
    Log("ClearFault()");
    return 1;
}
