// The main menu and the enabling of its commands.
#include "OM_App.h"
#include "common/CLS_Language.h"

void ReloadMainMenu()
{
    OM_App& app = App();
    HMENU menu = LangLoadMenu("MENU_ORDMAN");
    if (!menu)
        return;
    HMENU old = app.menu;
    if (app.mainWindow)
        SetMenu(app.mainWindow, menu);
    if (old && old != menu && IsMenu(old))
        DestroyMenu(old);
    app.menu = menu;
    if (app.recentFiles)
        app.recentFiles->SetMenu(GetSubMenu(menu, 0), app.mainWindow);
    UpdateCommandStates();
    SetMainTitle(OrderFileNameExt(app.currentOrder).c_str());
    const UINT state = app.current && HasSupervisorRights(app.pswFile.get(), *app.current) ? MF_ENABLED : MF_GRAYED;
    EnableMenuItem(menu, 40037, MF_BYCOMMAND | state);
    EnableMenuItem(menu, 40038, MF_BYCOMMAND | state);
    if (app.mainWindow)
        DrawMenuBar(app.mainWindow);
}

int UpdateCommandStates()
{
    return 1;
}

void MainWnd_OnCommand(HWND window, UINT id, LPARAM, UINT)
{
    switch (id) {
    case 1112:  // Exit
        PostMessageA(window, WM_CLOSE, 0, 0);
        break;
    }
}
