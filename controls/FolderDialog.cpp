// Folder picker.
#include "FolderDialog.h"

IMPLEMENT_DYNAMIC(CFolderDialog, CCommonDialog)

CFolderDialog::CFolderDialog(LPCWSTR title, LPCWSTR startFolder, CWnd* pParent, UINT flags)
    : CCommonDialog(pParent)
{
    ZeroMemory(&m_bi, sizeof(m_bi));
    m_szStartFolder[0] = 0;
    m_szPath[0] = 0;
    m_hWndBrowse = nullptr;
    m_bi.hwndOwner = pParent->GetSafeHwnd();
    m_bi.pidlRoot = nullptr;
    m_bi.lpszTitle = title;
    m_bi.ulFlags = flags;
    m_bi.lpfn = &CFolderDialog::BrowseCallbackProc;
    m_bi.lParam = reinterpret_cast<LPARAM>(this);
    m_bi.pszDisplayName = new WCHAR[MAX_PATH]();
    // Copied with a bound: a longer start folder is cut rather than overrunning the buffer.
    if (startFolder) lstrcpynW(m_szStartFolder, startFolder, MAX_PATH);
}

CFolderDialog::~CFolderDialog()
{
    if (m_bi.pidlRoot) ::CoTaskMemFree(const_cast<LPITEMIDLIST>(m_bi.pidlRoot));
    delete[] m_bi.pszDisplayName;
    ZeroMemory(&m_bi, sizeof(m_bi));
}

INT_PTR CFolderDialog::DoModal()
{
    m_bi.hwndOwner = PreModal();
    LPITEMIDLIST pidl = ::SHBrowseForFolderW(&m_bi);
    if (!pidl) {
        PostModal();
        return IDCANCEL;
    }
    INT_PTR result = ::SHGetPathFromIDListW(pidl, m_szPath) ? IDOK : -1;
    ::CoTaskMemFree(pidl);
    PostModal();
    return result;
}

BOOL CFolderDialog::SetRootFolder(LPCWSTR path)
{
    if (!path) {
        if (m_bi.pidlRoot) ::CoTaskMemFree(const_cast<LPITEMIDLIST>(m_bi.pidlRoot));
        m_bi.pidlRoot = nullptr;
        return TRUE;
    }
    IShellFolder* pDesktop = nullptr;
    if (FAILED(::SHGetDesktopFolder(&pDesktop)) || !pDesktop) return FALSE;
    LPITEMIDLIST pidl = nullptr;
    ULONG eaten = 0;
    HRESULT hr = pDesktop->ParseDisplayName(nullptr, nullptr, const_cast<LPWSTR>(path), &eaten, &pidl, nullptr);
    if (SUCCEEDED(hr)) {
        if (m_bi.pidlRoot) ::CoTaskMemFree(const_cast<LPITEMIDLIST>(m_bi.pidlRoot));
        m_bi.pidlRoot = pidl;
    }
    pDesktop->Release();
    return SUCCEEDED(hr);
}

void CFolderDialog::OnInitialized()
{
    if (m_szStartFolder[0])
        ::SendMessageW(m_hWndBrowse, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(m_szStartFolder));
}

void CFolderDialog::OnSelChanged(LPITEMIDLIST pidl)
{
    if (!(m_bi.ulFlags & BIF_STATUSTEXT)) return;
    WCHAR path[MAX_PATH] = {};
    if (::SHGetPathFromIDListW(pidl, path))
        ::SendMessageW(m_hWndBrowse, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
}

int CFolderDialog::OnValidateFailed(LPCWSTR)
{
    ::MessageBeep(MB_ICONHAND);
    return 1;  // stay open
}

void CFolderDialog::OnIUnknown(IUnknown*) {}

int CALLBACK CFolderDialog::BrowseCallbackProc(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM lpData)
{
    CFolderDialog* pDlg = reinterpret_cast<CFolderDialog*>(lpData);
    // Callbacks nest (selecting the start folder reports a selection change from inside the
    // initialisation): put back what the outer callback had rather than clearing it under it.
    HWND hWndOuter = pDlg->m_hWndBrowse;
    pDlg->m_hWndBrowse = hWnd;
    int result = 0;
    switch (uMsg) {
    case BFFM_INITIALIZED:
        pDlg->OnInitialized();
        break;
    case BFFM_SELCHANGED:
        pDlg->OnSelChanged(reinterpret_cast<LPITEMIDLIST>(lParam));
        break;
    case BFFM_VALIDATEFAILEDW:
        result = pDlg->OnValidateFailed(reinterpret_cast<LPCWSTR>(lParam));
        break;
    case BFFM_IUNKNOWN:
        pDlg->OnIUnknown(reinterpret_cast<IUnknown*>(lParam));
        break;
    default:
        break;
    }
    pDlg->m_hWndBrowse = hWndOuter;
    return result;
}
