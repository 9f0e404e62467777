/*
 * Defines the process-wide values declared in AppGlobals.h, along with the shell, version,
 * taskbar-creation and process-end calls that go through replaceable function pointers whose
 * defaults call the system directly. The taskbar helpers read g_pTaskbarList and g_pMainWnd, so
 * they do nothing until both are set and the main window has a handle.
 */
#include "AppGlobals.h"

#include <shellapi.h>

#include <vector>

CWnd* g_pMainWnd = nullptr;
ITaskbarList3* g_pTaskbarList = nullptr;
BOOL g_bWin7OrLater = FALSE;
// Evaluated during static initialization by calling GetVersion directly, so replacing
// g_pfnGetVersion does not change it.
BOOL g_bIsWinNT = (::GetVersion() & 0x80000000u) == 0;
CMap<CString, LPCWSTR, int, int> g_mapFileTypes;
CString g_strExeDir;
mpg123_handle_struct* g_hProbe = nullptr;

HINSTANCE DefaultShellOpen(HWND hwnd, LPCWSTR verb, LPCWSTR file)
{
    return ::ShellExecuteW(hwnd, verb, file, nullptr, nullptr, SW_SHOWNORMAL);
}
HINSTANCE (*g_pfnShellOpen)(HWND, LPCWSTR, LPCWSTR) = &DefaultShellOpen;

namespace {
DWORD SystemVersion() { return ::GetVersion(); }
HRESULT CreateSystemTaskbarList(ITaskbarList3** pp)
{
    return ::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_ALL, IID_ITaskbarList3, reinterpret_cast<void**>(pp));
}
void TerminateThisProcess(UINT exitCode) { ::TerminateProcess(::GetCurrentProcess(), exitCode); }
}  // namespace

DWORD (*g_pfnGetVersion)() = &SystemVersion;
HRESULT (*g_pfnCreateTaskbarList)(ITaskbarList3**) = &CreateSystemTaskbarList;
void (*g_pfnEndProcess)(UINT) = &TerminateThisProcess;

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

CString GetModulePath(HMODULE module)
{
    return AfxGetModulePath(module);
}

BOOL ClaimSingleInstance(LPCWSTR name)
{
    HANDLE h = ::CreateSemaphoreW(nullptr, 1, 1, name);
    // When the name already exists, CreateSemaphoreW still returns a handle to that semaphore and
    // sets ERROR_ALREADY_EXISTS; that handle is closed, so only the first holder keeps one open.
    if (h && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(h);
        return FALSE;
    }
    // Kept open on purpose: the system releases it when the process ends. A failure to create it
    // for any other reason counts as a first start.
    return TRUE;
}

bool FocusIsInEditor()
{
    HWND focus = ::GetFocus();
    // Edit controls answer WM_GETDLGCODE with DLGC_HASSETSEL.
    return focus && (::SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL);
}
