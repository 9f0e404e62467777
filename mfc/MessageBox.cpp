// AfxMessageBox, its caption and owner, and the hook that replaces real boxes in tests.
#include "afx.h"
#include <mutex>

namespace {

std::mutex g_lock;
AfxMessageBoxHook g_hook;
HWND g_owner = nullptr;

const UINT kAppTitleId = 0xE000; // AFX_IDS_APP_TITLE

} // namespace

AfxMessageBoxHook AFXAPI AfxSetMessageBoxHook(AfxMessageBoxHook hook)
{
    std::lock_guard<std::mutex> hold(g_lock);
    std::swap(g_hook, hook);
    return hook;
}

void AFXAPI AfxSetMessageBoxOwner(HWND hWnd)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_owner = hWnd;
}

CString AFXAPI AfxGetMessageBoxCaption()
{
    CString caption;
    if (caption.LoadString(kAppTitleId) && !caption.IsEmpty())
        return caption;
    return AfxGetExeBaseName();
}

namespace {

AfxMessageBoxHook CurrentHook()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_hook;
}

} // namespace

int AFXAPI AfxMessageBoxWithCaption(HWND hWndOwner, LPCTSTR lpszText, LPCTSTR lpszCaption,
                                    UINT nType)
{
    LPCTSTR text = lpszText ? lpszText : L"";
    CString caption = lpszCaption ? CString(lpszCaption) : AfxGetMessageBoxCaption();
    if (AfxMessageBoxHook hook = CurrentHook())
        return hook(hWndOwner, text, caption, nType);
    return MessageBoxW(hWndOwner, text, caption, nType);
}

// The hook sees the box type as the caller gave it; a real box gets MFC's default icon when the
// caller named none (a question mark for Yes/No boxes, an exclamation mark for OK boxes).
int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp)
{
    (void)nIDHelp;
    AfxMessageBoxHook hook;
    HWND owner;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        hook = g_hook;
        owner = g_owner;
    }
    HWND active = GetActiveWindow();
    if (active)
        owner = active;
    else if (owner && (!IsWindow(owner) || !IsWindowEnabled(owner)))
        owner = nullptr;
    CString caption = AfxGetMessageBoxCaption();
    LPCTSTR text = lpszText ? lpszText : L"";
    if (hook)
        return hook(owner, text, caption, nType);

    if ((nType & MB_ICONMASK) == 0) {
        switch (nType & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL: nType |= MB_ICONEXCLAMATION; break;
        case MB_YESNO:
        case MB_YESNOCANCEL: nType |= MB_ICONQUESTION; break;
        default: break;
        }
    }
    return MessageBoxW(owner, text, caption, nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    text.LoadString(nIDPrompt);
    return AfxMessageBox(text, nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}
