// Folder picker.
#include "FolderDialog.h"

#include <vector>

IMPLEMENT_DYNAMIC(CFolderDialog, CCommonDialog)

CFolderDialog::CFolderDialog(LPCWSTR title, LPCWSTR startFolder, CWnd* pParent, UINT flags)
    : CCommonDialog(pParent)
{
    // Zeroed first so that pidlRoot and every field not set below start empty, which the
    // destructor's check on pidlRoot relies on.
    ZeroMemory(&m_bi, sizeof(m_bi));
    m_hWndBrowse = nullptr;
    // GetSafeHwnd gives NULL for a null parent; DoModal later replaces the owner with what
    // PreModal returns.
    m_bi.hwndOwner = pParent->GetSafeHwnd();
    m_bi.pidlRoot = nullptr;
    m_bi.lpszTitle = title;
    m_bi.ulFlags = flags;
    m_bi.lpfn = &CFolderDialog::BrowseCallbackProc;
    // The callback gets this pointer back as lpData and routes each browser message to the
    // dialog's virtual handlers.
    m_bi.lParam = reinterpret_cast<LPARAM>(this);
    // The display name is the browser's own, of at most MAX_PATH characters; the paths are kept
    // whole, however long.
    m_bi.pszDisplayName = new WCHAR[MAX_PATH]();
    if (startFolder) m_strStartFolder = startFolder;
}

CFolderDialog::~CFolderDialog()
{
    if (m_bi.pidlRoot) ::CoTaskMemFree(const_cast<LPITEMIDLIST>(m_bi.pidlRoot));
    delete[] m_bi.pszDisplayName;
    ZeroMemory(&m_bi, sizeof(m_bi));
}

INT_PTR CFolderDialog::DoModal()
{
    // PreModal and PostModal are paired on every path out of DoModal.
    m_bi.hwndOwner = PreModal();
    LPITEMIDLIST pidl = ::SHBrowseForFolderW(&m_bi);
    if (!pidl) {
        PostModal();
        return IDCANCEL;
    }
    m_strPath.Empty();
    // IDOK with m_strPath set, IDCANCEL when the browser was cancelled, -1 when the chosen item
    // has no file-system path.
    INT_PTR result = PathFromItemIdList(pidl, m_strPath) ? IDOK : -1;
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
    // The desktop folder parses a full path into an item list; on failure the old root and its
    // memory stay as they were.
    HRESULT hr = pDesktop->ParseDisplayName(nullptr, nullptr, const_cast<LPWSTR>(path), &eaten, &pidl, nullptr);
    if (SUCCEEDED(hr)) {
        if (m_bi.pidlRoot) ::CoTaskMemFree(const_cast<LPITEMIDLIST>(m_bi.pidlRoot));
        m_bi.pidlRoot = pidl;
    }
    // Released on success and failure alike.
    pDesktop->Release();
    return SUCCEEDED(hr);
}

BOOL CFolderDialog::PathFromItemIdList(LPCITEMIDLIST pidl, CString& path)
{
    // SHGetPathFromIDListW stops at MAX_PATH characters; the Ex form takes a buffer of any size
    // (the longest path the system knows).
    std::vector<WCHAR> buffer(32768, L'\0');
    if (!pidl || !::SHGetPathFromIDListEx(pidl, buffer.data(), DWORD(buffer.size()), GPFIDL_DEFAULT))
        return FALSE;
    // The path is copied up to its terminating null.
    path = buffer.data();
    return TRUE;
}

void CFolderDialog::OnInitialized()
{
    if (!m_strStartFolder.IsEmpty())
        ::SendMessageW(m_hWndBrowse, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(m_strStartFolder.GetString()));
}

void CFolderDialog::OnSelChanged(LPITEMIDLIST pidl)
{
    // Status text is set only when the browser was created with BIF_STATUSTEXT; an item without a
    // path leaves the last text shown.
    if (!(m_bi.ulFlags & BIF_STATUSTEXT)) return;
    CString path;
    if (PathFromItemIdList(pidl, path))
        ::SendMessageW(m_hWndBrowse, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path.GetString()));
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
    // m_hWndBrowse is valid only while a callback runs; the handlers send their messages to it.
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
