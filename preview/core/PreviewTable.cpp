// The 20 preview handles, their errors and the staging of arcs. The data entries come from the
// stations' cutting threads while the windows live on the user-interface thread: the table and
// the staging sit under one lock, each window object's pages under its own. The table lock is
// always taken before a page lock and never while one is held, and no lock is held while a
// window is made or destroyed.
#include "preview/core/PreviewCore.h"
#include "preview/core/PreviewSettings.h"
#include "common/ModulePath.h"
#include "common/CLS_Language.h"
#include "common/CLS_String.h"
#include "common/WinProc.h"
#include <commctrl.h>
#include <new>
#include <string>

namespace {

// Maps the handles 0 to 19 to window objects and turns calls on a handle into calls on the object
// behind it. Alloc claims a slot, Open then builds its window, and the data entries reach that
// window through Locked, which returns it with its page lock held; Done gives the lock back and
// notes a failure. Failures are kept in two places, the slot's own error and a global one for
// calls that name no usable slot, and GetError looks at the global one first. The settings pages
// work on a slot's own settings and colours, separate from those of the window.
const int kSlots = 20;

// FreeLocked clears allocated and inUse but leaves window as it is, so a freed slot can still own
// a window object. Open takes that object out and deletes it when the slot is used again, and
// Detach deletes whatever is left.
struct PreviewSlot {
    uint16_t language;
    int32_t error;
    PreviewWindow* window;
    COLORREF colours[32];
    PreviewSettings* settings;
    uint8_t allocated;
    FRECT table;
    CLS_String* rootKey;
    CLS_String* appKey;
    uint8_t inUse;
};

// The parts of an arc count 1, 2, 4 and 8 in sum, so they may come in any order and 15 means that
// the arc is complete. Pen and flags are held as floats so that one kind of store function serves
// all four parts; StageArc turns them back.
struct ArcStage {
    float beginX, beginY, pen, penDown, centreX, centreY, endX, endY, direction;
    int32_t sum;
};

PreviewSlot g_slots[kSlots];
ArcStage g_stage[kSlots];
// Takes the failures that have no slot to go to: a bad handle, a full table, window classes that
// could not be registered.
int32_t g_error = 0;
HINSTANCE g_instance = nullptr;
SRWLOCK g_lock = SRWLOCK_INIT;
INIT_ONCE g_started = INIT_ONCE_STATIC_INIT;
char g_helpFile[MAX_PATH] = "";

// An SRW lock is not recursive: a thread that takes it twice waits for itself. Helpers that need
// the lock already held, such as ValidLocked, FreeLocked and SheetSlot, therefore must not create
// a TableLock of their own.
class TableLock {
public:
    TableLock() { AcquireSRWLockExclusive(&g_lock); }
    ~TableLock() { ReleaseSRWLockExclusive(&g_lock); }
    // Releases a lock taken by hand at the end of the scope.
    struct Adopt {
        Adopt() = default;
        ~Adopt() { ReleaseSRWLockExclusive(&g_lock); }
        Adopt(const Adopt&) = delete;
        Adopt& operator=(const Adopt&) = delete;
    };
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
};

// Takes the wide intptr_t so that a pointer-sized value is range-checked before it is narrowed.
// The caller holds the table lock, and the slot may be used only until that lock goes.
bool ValidLocked(intptr_t h)
{
    if (h >= 0 && h < kSlots && g_slots[h].inUse)
        return true;
    g_error = PREVIEW_BAD_HANDLE;
    return false;
}

void FreeLocked(PreviewSlot& s)
{
    delete s.rootKey;
    delete s.appKey;
    s.rootKey = s.appKey = nullptr;
    delete s.settings;
    s.settings = nullptr;
    s.allocated = 0;
    s.inUse = 0;
}

// Runs once, while other threads that call EnsureStarted wait for it to return. TRUE marks the
// start as done even when the classes failed to register, so registration is not tried again; the
// failure is left in the errors instead.
BOOL CALLBACK Start(PINIT_ONCE, PVOID, PVOID*)
{
    g_Language.Init("PWD", 1033, 1033);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    bool ok = pv::RegisterClasses(g_instance);
    TableLock lock;
    lstrcpynA(g_helpFile, "PWDENU0409.HLP", sizeof g_helpFile);
    g_error = ok ? PREVIEW_OK : PREVIEW_NO_CLASSES;
    for (PreviewSlot& s : g_slots)
        s.error = g_error;
    return TRUE;
}

// A slot's window object for a data entry, with its page lock taken: null (and the error set)
// when the handle is bad or has no window object.
PreviewWindow* Locked(int32_t h, bool clearArc = true)
{
    pv::EnsureStarted();
    TableLock lock;
    if (!ValidLocked(h))
        return nullptr;
    // A data entry that is not an arc part drops a half-staged arc, so its parts cannot mix with
    // those of a later arc. Entries such as SetTitle and Close pass false and leave the staging
    // alone.
    if (clearArc)
        g_stage[h].sum = 0;
    PreviewWindow* w = g_slots[h].window;
    if (w == nullptr) {
        g_slots[h].error = PREVIEW_NO_MEMORY;
        return nullptr;
    }
    // Taken while the table lock is still held: Open and Detach must take the object out of the
    // slot under that lock before deleting it, and the destructor then waits for the page lock, so
    // the object stays alive until the caller unlocks it.
    w->Lock();
    return w;
}

// Unlike ValidLocked this ignores a bad or freed handle without touching the global error, because
// the handle may have been freed since the caller checked it.
void SetError(int32_t h, int32_t error)
{
    TableLock lock;
    if (h >= 0 && h < kSlots && g_slots[h].inUse)
        g_slots[h].error = error;
}

// Ends a data entry: the page lock goes, and running out of memory is the slot's error 102.
bool Done(int32_t h, PreviewWindow* w, bool ok)
{
    // The page lock goes first because SetError takes the table lock, which may not be taken while
    // a page lock is held.
    w->Unlock();
    if (!ok)
        SetError(h, PREVIEW_NO_MEMORY);
    return ok;
}

// A staged arc part; the fourth different one in a row stores the arc.
bool StageArc(int32_t h, int part, void (*store)(ArcStage&, const float*), const float* values)
{
    pv::EnsureStarted();
    PreviewWindow* w = nullptr;
    ArcStage arc = {};
    {
        TableLock lock;
        if (!ValidLocked(h))
            return false;
        ArcStage& s = g_stage[h];
        store(s, values);
        s.sum += part;
        // True here means only that the part was stored. Begin, centre and end give 1 + 2 + 4 = 7
        // and return at this point; the direction adds 8 and goes on to store the arc.
        if (s.sum != 15)
            return true;
        s.sum = 0;
        // Copied out because another thread may begin to stage a new arc on this handle as soon as
        // the table lock is released.
        arc = s;
        w = g_slots[h].window;
        if (w == nullptr) {
            g_slots[h].error = PREVIEW_NO_MEMORY;
            return false;
        }
        w->Lock();
    }
    bool ok = w->AddArc(arc.beginX, arc.beginY, arc.centreX, arc.centreY, arc.endX, arc.endY, arc.direction != 0.0f,
                        arc.penDown != 0.0f, static_cast<int32_t>(arc.pen));
    return Done(h, w, ok);
}

}  // namespace

namespace pv {

// Sets the slots to a known state and keeps the module handle that Start needs for the window
// classes. It must therefore run before the first call of EnsureStarted.
void Attach(HINSTANCE instance)
{
    TableLock lock;
    g_instance = instance;
    for (int i = 0; i < kSlots; ++i) {
        g_slots[i] = PreviewSlot{};
        g_slots[i].language = 1033;
        g_stage[i] = ArcStage{};
    }
    g_error = PREVIEW_OK;
}

// Must be called before the table lock is taken, since Start takes that lock itself.
void EnsureStarted() { InitOnceExecuteOnce(&g_started, Start, nullptr, nullptr); }

HINSTANCE Instance() { return g_instance != nullptr ? g_instance : GetModuleHandleA(nullptr); }

int32_t GlobalError()
{
    TableLock lock;
    return g_error;
}

void Detach(bool processExit)
{
    if (processExit)
        return;  // the system takes everything back
    for (int i = 0; i < kSlots; ++i) {
        PreviewWindow* w = nullptr;
        {
            TableLock lock;
            if (g_slots[i].inUse)
                FreeLocked(g_slots[i]);
            // The object is taken out under the lock and deleted after it, because the destructor
            // closes the frame, takes the page lock and can wait for other threads.
            w = g_slots[i].window;
            g_slots[i] = PreviewSlot{};
        }
        delete w;
    }
    g_helpFile[0] = 0;
    UnregisterClasses(Instance());
}

bool IsValid(intptr_t handle)
{
    TableLock lock;
    return ValidLocked(handle);
}

int32_t Alloc(const char* root, const char* app, float l, float t, float r, float b)
{
    EnsureStarted();
    TableLock lock;
    int i = 0;
    while (i < kSlots && g_slots[i].inUse)  // the search leaves the errors alone
        ++i;
    if (i == kSlots) {
        g_error = PREVIEW_NO_MEMORY;
        return -1;
    }
    PreviewSlot& s = g_slots[i];
    s.table.SetF(l, t, r, b);
    for (int k = 0; k < 32; ++k)
        s.colours[k] = kDefaultLayerColours[k];
    // An earlier Alloc that ran out of memory leaves inUse at 0 and may leave one string in the
    // slot, so leftovers are deleted before new ones are made.
    delete s.rootKey;
    delete s.appKey;
    s.rootKey = new (std::nothrow) CLS_String(root != nullptr ? root : "");
    s.appKey = new (std::nothrow) CLS_String(app != nullptr ? app : "");
    if (s.rootKey == nullptr || s.appKey == nullptr) {
        s.allocated = 0;
        s.error = PREVIEW_NO_MEMORY;
        return -1;
    }
    s.error = PREVIEW_OK;
    s.allocated = 1;
    s.inUse = 1;
    g_stage[i].sum = 0;
    return i;
}

void Free(int32_t handle)
{
    EnsureStarted();
    TableLock lock;
    if (ValidLocked(handle))
        FreeLocked(g_slots[handle]);
}

// Differs from Free in that an unknown handle is no error: Open sets an old window's handle to -1
// before deleting it, and that value is ignored here.
void FrameGone(int32_t handle)
{
    TableLock lock;
    if (handle >= 0 && handle < kSlots && g_slots[handle].inUse)
        FreeLocked(g_slots[handle]);
}

bool Open(int32_t h, HWND owner, uint8_t modal, uint8_t writeFlag, float stepsPerMm)
{
    EnsureStarted();
    PreviewWindow* old = nullptr;
    std::string root, app;
    {
        TableLock lock;
        if (!ValidLocked(h))
            return false;
        PreviewSlot& s = g_slots[h];
        if (!s.allocated) {
            s.error = PREVIEW_NOT_ALLOCATED;
            return false;
        }
        old = s.window;
        s.window = nullptr;
        // Copied while the lock is held, since a Free on another thread may delete the slot's
        // strings once it is released.
        root = s.rootKey->c_str();
        app = s.appKey->c_str();
    }
    // The library closes the old window itself: the handle stays allocated.
    if (old != nullptr) {
        old->handle = -1;
        delete old;
    }
    PreviewWindow* w = new (std::nothrow) PreviewWindow(root.c_str(), app.c_str(), owner, modal, stepsPerMm);
    int32_t error = PREVIEW_OK;
    // An object that is not Valid lacked memory; a valid one without a frame failed only at
    // creating its window. The two give different error codes.
    if (w == nullptr || !w->Valid())
        error = PREVIEW_NO_MEMORY;
    else if (w->frame == nullptr)
        error = PREVIEW_NO_WINDOW;
    if (error != PREVIEW_OK) {
        delete w;
        SetError(h, error);
        return false;
    }
    // Taken by hand because the failing branch must release the lock before it deletes the window.
    // On the other path Adopt releases it at the end of the scope.
    AcquireSRWLockExclusive(&g_lock);
    if (!ValidLocked(h)) {
        // Freed meanwhile: nobody is left to show the window.
        ReleaseSRWLockExclusive(&g_lock);
        delete w;
        return false;
    }
    TableLock::Adopt adopt;
    PreviewSlot& s = g_slots[h];
    s.window = w;
    w->Lock();
    w->handle = h;
    // Hands over the rectangle that Alloc or an earlier Table call left in the slot, so a table
    // given before the window existed still takes effect.
    w->ApplyTable(s.table);
    w->SetWriteParams(writeFlag, stepsPerMm);
    w->Unlock();
    return true;
}

bool SetTitle(int32_t h, const char* text)
{
    PreviewWindow* w = Locked(h, false);
    if (w == nullptr)
        return false;
    HWND frame = w->frame;
    // The lock goes before SetWindowTextA, which sends a message and waits for the window's
    // thread; that thread may itself be waiting for the page lock.
    w->Unlock();
    if (frame != nullptr)
        SetWindowTextA(frame, text != nullptr ? text : "");
    return true;
}

// Shows the finished preview rather than closing it. A modeless window returns at once; a modal
// one keeps the caller in a message loop, with its owner disabled, until the frame no longer
// exists.
bool Close(int32_t h)
{
    PreviewWindow* w = Locked(h, false);
    if (w == nullptr)
        return false;
    HWND frame = w->frame;
    HWND owner = w->owner;
    bool modal = w->modal != 0;
    w->Unlock();
    if (frame == nullptr)
        return true;
    ShowWindow(frame, SW_SHOW);
    UpdateWindow(frame);
    if (!modal)
        return true;
    if (owner != nullptr)
        EnableWindow(owner, FALSE);
    MSG msg;
    for (;;) {
        // Tested before each GetMessageA, because the message just dispatched may have destroyed
        // the frame and the next call could then wait without end.
        if (!IsWindow(frame))
            break;
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // the loop above this one ends too
            break;
        }
        if (got < 0)
            break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (owner != nullptr)
        EnableWindow(owner, TRUE);
    return true;
}

// The entries that change a window: the object with its page lock, 101 when the frame is gone.
static PreviewWindow* WithFrame(int32_t h)
{
    PreviewWindow* w = Locked(h, false);
    if (w != nullptr && w->frame == nullptr) {
        w->Unlock();
        SetError(h, PREVIEW_NO_WINDOW);
        return nullptr;
    }
    return w;
}

bool WriteParams(int32_t h, int32_t writeFlag, float stepsPerMm)
{
    PreviewWindow* w = WithFrame(h);
    if (w == nullptr)
        return false;
    w->SetWriteParams(writeFlag, stepsPerMm);
    w->Unlock();
    SetError(h, PREVIEW_OK);
    return true;
}

bool Table(int32_t h, float l, float t, float r, float b)
{
    EnsureStarted();
    {
        TableLock lock;
        if (!ValidLocked(h))
            return false;
        g_slots[h].table.SetF(l, t, r, b);  // kept even when there is no window yet
    }
    // Without a window the entry returns false with the slot's error set, although the rectangle
    // has been kept for the next Open.
    PreviewWindow* w = WithFrame(h);
    if (w == nullptr)
        return false;
    FRECT table;
    table.SetF(l, t, r, b);
    w->ApplyTable(table);
    w->Unlock();
    SetError(h, PREVIEW_OK);
    return true;
}

bool StartData(int32_t h)
{
    PreviewWindow* w = Locked(h);
    if (w == nullptr)
        return false;
    w->StartData();
    return Done(h, w, true);
}

bool EndData(int32_t h)
{
    PreviewWindow* w = Locked(h);
    if (w == nullptr)
        return false;
    w->EndData();
    return Done(h, w, true);
}

bool Point(int32_t h, float x, float y, uint8_t penDown, int32_t pen)
{
    PreviewWindow* w = Locked(h);
    if (w == nullptr)
        return false;
    return Done(h, w, w->AddPoint(x, y, penDown != 0, pen));
}

bool NewPage(int32_t h)
{
    PreviewWindow* w = Locked(h);
    if (w == nullptr)
        return false;
    return Done(h, w, w->NewPage());
}

bool Text(int32_t h, float x, float y, const char* text, int16_t dx, int16_t dy, float height, int32_t pen)
{
    PreviewWindow* w = Locked(h);
    if (w == nullptr)
        return false;
    return Done(h, w, w->AddText(x, y, text, dx, dy, height, pen));
}

bool ArcBegin(int32_t h, float x, float y, uint8_t penDown, int32_t pen)
{
    float v[4] = {x, y, static_cast<float>(penDown), static_cast<float>(pen)};
    return StageArc(h, 1,
                    [](ArcStage& s, const float* p) {
                        s.beginX = p[0];
                        s.beginY = p[1];
                        s.penDown = p[2];
                        s.pen = p[3];
                    },
                    v);
}

bool ArcCentre(int32_t h, float x, float y)
{
    float v[2] = {x, y};
    return StageArc(h, 2,
                    [](ArcStage& s, const float* p) {
                        s.centreX = p[0];
                        s.centreY = p[1];
                    },
                    v);
}

bool ArcEnd(int32_t h, float x, float y)
{
    float v[2] = {x, y};
    return StageArc(h, 4,
                    [](ArcStage& s, const float* p) {
                        s.endX = p[0];
                        s.endY = p[1];
                    },
                    v);
}

bool ArcDirection(int32_t h, int16_t direction)
{
    float v[1] = {static_cast<float>(direction)};
    return StageArc(h, 8, [](ArcStage& s, const float* p) { s.direction = p[0]; }, v);
}

int32_t GetError(int32_t h)
{
    EnsureStarted();
    TableLock lock;
    // The result can be ignored: a bad handle makes g_error nonzero, so the branch below returns
    // before h is used as an index. Each call clears what it returns; with 103 global and 101 in
    // the slot, the first call gives 103 and the second 101.
    ValidLocked(h);  // a bad handle leaves 103 in the global error
    if (g_error != PREVIEW_OK) {
        int32_t e = g_error;
        g_error = PREVIEW_OK;
        return e;
    }
    int32_t e = g_slots[h].error;
    g_slots[h].error = PREVIEW_OK;
    return e;
}

bool SetLanguage(int32_t h, uint16_t language)
{
    EnsureStarted();
    {
        TableLock lock;
        if (!ValidLocked(h))
            return false;
        g_slots[h].language = language;
        lstrcpynA(g_helpFile, "PWDENU0409.HLP", sizeof g_helpFile);
    }
    // The language texts are shared, so a change made through one handle affects the others too,
    // although each slot records its own language.
    if (!g_Language.IsLoaded())
        g_Language.Init("PWD", language, 1033);
    else
        g_Language.Load(language, 0);
    return true;
}

// The settings pages come with the frame's settings; until then the handle has none to give.
namespace {

// The slot of a sheet entry: 103 for a bad handle, 10 for one without an allocation.
PreviewSlot* SheetSlot(int32_t h)
{
    if (!ValidLocked(h))
        return nullptr;
    if (!g_slots[h].allocated) {
        g_slots[h].error = PREVIEW_NOT_ALLOCATED;
        return nullptr;
    }
    return &g_slots[h];
}

}  // namespace

PROPSHEETPAGEA* GetSheet(int32_t h)
{
    EnsureStarted();
    TableLock lock;
    PreviewSlot* s = SheetSlot(h);
    if (s == nullptr)
        return nullptr;
    // Deletes the settings of an earlier call, so a page description obtained before must no
    // longer be used.
    delete s->settings;
    s->settings = new (std::nothrow) PreviewSettings(s->rootKey->c_str(), s->appKey->c_str());
    // The constructor has no result to report a failure with; a missing key string shows that it
    // ran out of memory.
    if (s->settings == nullptr || s->settings->rootKey == nullptr || s->settings->appKey == nullptr) {
        delete s->settings;
        s->settings = nullptr;
        s->error = PREVIEW_NO_MEMORY;
        return nullptr;
    }
    ReadSettings(s->settings, s->colours);
    return ViewPageDescription(s->settings);
}

PROPSHEETPAGEA* GetColorSheet(int32_t h)
{
    EnsureStarted();
    TableLock lock;
    PreviewSlot* s = SheetSlot(h);
    if (s == nullptr)
        return nullptr;
    // ReadSettings needs a settings object for its keys. The eight values read into this one are
    // dropped at the end, and only the slot's colours are kept.
    PreviewSettings temporary(s->rootKey->c_str(), s->appKey->c_str());
    if (ReadSettings(&temporary, s->colours) != 1) {
        s->error = PREVIEW_NO_MEMORY;
        return nullptr;
    }
    return ColourPageDescription(s->colours);
}

bool Properties(int32_t h, HWND parent)
{
    EnsureStarted();
    {
        TableLock lock;
        if (!ValidLocked(h))
            return false;
        g_slots[h].error = PREVIEW_OK;
    }
    PROPSHEETPAGEA* view = GetSheet(h);
    if (view == nullptr)
        return false;
    // Copied because the description is one shared object that a call for another handle fills
    // anew.
    const PROPSHEETPAGEA viewPage = *view;
    PROPSHEETPAGEA* colours = GetColorSheet(h);
    if (colours == nullptr) {
        SetError(h, PREVIEW_NO_MEMORY);
        return false;
    }
    const PROPSHEETPAGEA colourPage = *colours;
    const std::string caption = LangText(10000, "Preview");
    sv::SheetExtras extras;
    extras.module = g_instance;
    extras.icon = "PREVIEW";
    // The sheet runs without the table lock: its pages work on the slot's settings and colours,
    // which only this thread's sheet entries replace.
    return sv::ShowPropertySheet(parent, caption.c_str(), {&viewPage, &colourPage}, 0, PSH_NOAPPLYNOW, extras) >= 1;
}

bool StoreSheets(int32_t h)
{
    EnsureStarted();
    TableLock lock;
    PreviewSlot* s = SheetSlot(h);
    if (s == nullptr)
        return false;
    // Without settings, for example when GetSheet has not been called since the allocation,
    // nothing is written and the result is still true. Colours alone are not stored.
    if (s->settings != nullptr)
        WriteSettings(s->settings, s->colours);
    return true;
}

std::string HelpFilePath()
{
    std::string name;
    {
        TableLock lock;
        name = g_helpFile;
    }
    if (name.empty())
        return std::string();
    const std::string path = GetModuleFolder(g_instance) + name;
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ? path : std::string();
}

// Leaves the errors alone and does not ask whether the slot is in use, so it can return the window
// of a freed slot. The object comes without its page lock.
PreviewWindow* WindowOf(int32_t h)
{
    TableLock lock;
    return h >= 0 && h < kSlots ? g_slots[h].window : nullptr;
}

}  // namespace pv
