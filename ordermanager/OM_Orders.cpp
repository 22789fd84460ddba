// The two orders of the run, the order flags and the save prompt.
#include "ordermanager/OM_App.h"
#include "common/CLS_Language.h"
#include <cstring>
#include <string>

// Keeps two orders owned by the App() object, with currentOrder as a plain pointer that starts at
// the first. SetOrderFlag sets state bits in an order, and AskSaveOrder tests such bits to decide
// whether to prompt. Saving is left to the window's command handler, reached through SendMessageA.
void CreateOrders()
{
    OM_App& app = App();
    app.orders[0].reset(new CLS_Order());
    app.orders[1].reset(new CLS_Order());
    app.currentOrder = app.orders[0].get();
}

void ReleaseOrders()
{
    OM_App& app = App();
    // Cleared first because it owns nothing and would dangle once the orders are freed.
    app.currentOrder = nullptr;
    app.orders[0].reset();
    app.orders[1].reset();
}

std::string OrderFileNameExt(const CLS_Order* order, bool withExtension)
{
    if (!order || !order->files || !order->files->fileName || !order->files->fileName->c_str())
        return std::string();
    char name[MAX_PATH] = "";
    if (withExtension)
        order->files->fileName->GetNameExt(name, sizeof name);
    else
        order->files->fileName->GetName(name, sizeof name);
    return name;
}

void SetOrderFlag(CLS_Order* order, int bit)
{
    if (!order || bit < 0 || bit > 31)
        return;
    // The argument is a bit index, not a mask: bit 3 sets the value 8.
    order->flags |= 1u << bit;
    SetMainTitle(OrderFileNameExt(App().currentOrder).c_str());
}

// Returns 0 to go on without saving, 1 after sending a save command, 2 on Cancel.
int AskSaveOrder(HWND window, bool withCancel)
{
    CLS_Order* order = App().currentOrder;
    if (!order || !(order->flags & CLS_Order::FLAG_CHANGED))
        return 0;
    if (order->flags & CLS_Order::FLAG_NO_FILE) {
        SendMessageA(window, WM_COMMAND, kCmdSaveAs, 0);
        return 1;
    }
    const std::string name = OrderFileNameExt(order);
    if (name.empty())
        return 0;
    const LangString caption(18);
    // The box asks its question and names the order (a file name alone asks nothing).
    const LangString format(12002);
    // The fallback guarantees a "%s", since replace throws if find returns npos.
    std::string text(format && strstr(format, "%s") ? format : "The order %s has changed.\nSave the changes ?");
    text.replace(text.find("%s"), 2, name);
    const int answer = MessageBoxA(window, text.c_str(), caption ? caption : "Saving order",
                                   MB_ICONQUESTION | (withCancel ? MB_YESNOCANCEL : MB_YESNO));
    if (answer == IDYES) {
        SendMessageA(window, WM_COMMAND, kCmdSave, 0);
        return 1;
    }
    return answer == IDCANCEL ? 2 : 0;
}
