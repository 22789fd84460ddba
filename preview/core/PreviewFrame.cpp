// The frame window of a preview handle: the zoom view over its client area, closed by the
// operator once the data are complete. Each frame holds a reference on the library that
// carries this code, so the library stays loaded until the last frame is gone.
#include "PreviewCore.h"
#include "common/WinProc.h"

namespace pv {

const char kFrameClass[] = "_Preview_LIB";

namespace {

DWORD WINAPI ReleaseLibrary(LPVOID module)
{
    // Let the window procedure that started this thread return out of the library first.
    Sleep(200);
    FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
    return 0;
}

// A repaint starts the drawing thread on the current page (not while data are written).
int PaintPage(HDC, LRECT, unsigned, LONG_PTR user)
{
    PreviewWindow* w = reinterpret_cast<PreviewWindow*>(user);
    if (w == nullptr || w->currentPage < 1 || (w->flags.load() & PWF_WRITING) != 0)
        return 1;
    w->StartDrawing();
    return 1;
}

int ViewMouse(KUKUCMouseNS* record) { return record->message == WM_MOUSEMOVE ? 1 : 0; }

LRESULT FrameBody(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    PreviewWindow* w = reinterpret_cast<PreviewWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_CREATE: {
        w = static_cast<PreviewWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        if (w == nullptr)
            return -1;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
        w->frame = hwnd;
        KUKUC* view = new KUKUC(PaintPage, ViewMouse, reinterpret_cast<LONG_PTR>(w), &KUKUCProfilePreview);
        view->SetStyle(view->GetStyle() | KUKUC::STYLE_DISABLEBARS);
        view->SetExtent(0, 40000, 40000, 0, 0, 0, 0);
        w->view = view;
        w->viewWindow = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE, KUKUCProfilePreview.className,
                                        nullptr, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, CW_USEDEFAULT,
                                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, reinterpret_cast<HMENU>(1),
                                        Instance(), view);
        if (w->viewWindow == nullptr) {
            w->view = nullptr;
            delete view;
            return -1;
        }
        // A reference on the library for as long as the window lives.
        HMODULE self = nullptr;
        if (Instance() != GetModuleHandleA(nullptr))
            GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&FrameProc), &self);
        SetPropA(hwnd, "PreviewLibrary", self);
        return 0;
    }
    case WM_SIZE:
        if (w != nullptr && w->viewWindow != nullptr && wParam != SIZE_MINIMIZED)
            MoveWindow(w->viewWindow, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        if (w != nullptr)
            w->flags.fetch_or(PWF_RESIZED);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE && w != nullptr && !w->dataComplete)
            return 0;
        break;
    case WM_ENTERSIZEMOVE:
        if (w != nullptr)
            w->flags.fetch_or(PWF_SIZING);
        break;
    case WM_EXITSIZEMOVE:
        if (w != nullptr) {
            w->flags.fetch_and(~PWF_SIZING);
            w->flags.fetch_or(PWF_RESIZED);
        }
        break;
    case WM_CLOSE:
        // Ignored while data still arrive, unless the library closes the window itself.
        if (w != nullptr && !w->dataComplete && lParam != 1)
            return 0;
        if (w != nullptr && !w->StopForClosing()) {
            PostMessageA(hwnd, WM_CLOSE, wParam, lParam);  // the thread has not ended yet
            return 0;
        }
        DestroyWindow(hwnd);
        return 0;
    case PWM_STARTDATA:
        if (w != nullptr)
            w->FrameStartData();
        return 0;
    case PWM_ENDDATA:
        if (w != nullptr)
            w->FrameEndData();
        return 0;
    case PWM_PAGECLOSED:
    case PWM_TABLE:
        if (w != nullptr) {
            w->Lock();
            LRECT extent;
            bool have = false;
            if (message == PWM_TABLE) {
                extent = LRECT(w->pageRect);
                have = true;
            } else if (wParam >= 1 && static_cast<int32_t>(wParam) <= w->pageCount) {
                extent = LRECT(w->pages[wParam - 1].bounds);
                have = true;
            }
            w->Unlock();
            // The view is changed without the page lock: it may send messages of its own.
            if (have && message == PWM_TABLE)
                w->FrameTable(extent);
            else if (have)
                w->FramePageClosed(extent);
        }
        return 0;
    case WM_NCDESTROY: {
        HMODULE self = static_cast<HMODULE>(RemovePropA(hwnd, "PreviewLibrary"));
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        if (w != nullptr) {
            int32_t handle = w->handle;
            w->FrameDestroyed();
            if (handle >= 0)
                FrameGone(handle);  // closed by the operator: the handle is free again
        }
        if (self != nullptr) {
            HANDLE t = CreateThread(nullptr, 0, ReleaseLibrary, self, 0, nullptr);
            if (t != nullptr)
                CloseHandle(t);
            else
                FreeLibrary(self);  // no thread: the caller still holds its own reference
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return sv::GuardedWndProc<FrameBody>(window, message, wParam, lParam);
}

bool RegisterClasses(HINSTANCE instance)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "PREVIEW");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kFrameClass;
    bool frame = RegisterClassExA(&wc) != 0;
    bool view = KUKUCRegisterClass(instance, KUKUCProfilePreview) != 0;
    return frame && view;
}

void UnregisterClasses(HINSTANCE instance)
{
    KUKUCUnregisterClass(instance, KUKUCProfilePreview);
    UnregisterClassA(kFrameClass, instance);
}

}  // namespace pv
