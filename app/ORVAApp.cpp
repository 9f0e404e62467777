#include "ORVAApp.h"

#include <commctrl.h>
#include <ole2.h>

#include "AppGlobals.h"
#include "ORVADlg.h"

CORVAApp theApp;

CORVAApp::CORVAApp() : CWinAppEx(TRUE) {}

BOOL CORVAApp::InitInstance()
{
    // A second start under the same executable name ends here, showing nothing and leaving the
    // running instance alone.
    if (!ClaimSingleInstance(m_pszExeName)) return FALSE;

    // OLE (drag and drop), the common controls and the rich-edit classes; a failure of any of
    // them is not fatal for start-up.
    ::OleInitialize(nullptr);
    INITCOMMONCONTROLSEX icc = {sizeof(icc), 0xFF};
    ::InitCommonControlsEx(&icc);
    ::LoadLibraryW(L"riched20.dll");
    CWinApp::InitInstance();
    SetRegistryKey(L"Dulvane Corporation\\Sundral");

    CORVADlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
