#include "AppGlobals.h"

CWnd* g_pMainWnd = nullptr;
ITaskbarList3* g_pTaskbarList = nullptr;

void SetTaskbarState(TBPFLAG state)
{
    if (g_pTaskbarList && g_pMainWnd && g_pMainWnd->GetSafeHwnd())
        g_pTaskbarList->SetProgressState(g_pMainWnd->GetSafeHwnd(), state);
}

void SetTaskbarValue(int percent)
{
    if (g_pTaskbarList && g_pMainWnd && g_pMainWnd->GetSafeHwnd())
        g_pTaskbarList->SetProgressValue(g_pMainWnd->GetSafeHwnd(), ULONGLONG(percent), 100);
}
