// Common dialogs: the base class and the file dialog.
#include "afxdlgs.h"

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD, BOOL)
    : CCommonDialog(pParentWnd),
      m_bOpenFileDialog(bOpenFileDialog),
      m_szFileTitle(kMaxPathChars, L'\0'),
      m_szFileName(kMaxPathChars, L'\0')
{
    ZeroMemory(&m_ofn, sizeof(m_ofn));
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
    // A chosen path longer than the buffer makes the dialog fail (FNERR_BUFFERTOOSMALL) as if
    // cancelled: the buffers hold any path the system can name.
    m_ofn.lpstrFile = m_szFileName.data();
    m_ofn.nMaxFile = kMaxPathChars;
    m_ofn.lpstrFileTitle = m_szFileTitle.data();
    m_ofn.nMaxFileTitle = kMaxPathChars;
    m_ofn.hInstance = AfxGetResourceHandle();
    if (lpszDefExt) {
        m_strDefExt = lpszDefExt;
        // The system wants the extension without its dot.
        if (m_strDefExt.GetLength() > 0 && m_strDefExt[0] == L'.') m_strDefExt = m_strDefExt.Mid(1);
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFileName) lstrcpynW(m_szFileName.data(), lpszFileName, int(kMaxPathChars));
    if (lpszFilter) {
        m_strFilter = lpszFilter;
        LPWSTR p = m_strFilter.GetBuffer();
        for (int i = 0; i < m_strFilter.GetLength(); ++i)
            if (p[i] == L'|') p[i] = 0;
        m_strFilter.ReleaseBuffer(m_strFilter.GetLength());
        m_ofn.lpstrFilter = m_strFilter;
    }
}

INT_PTR CFileDialog::DoModal()
{
    m_ofn.hwndOwner = PreModal();
    BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    PostModal();
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_ofn.nFileOffset > 0 && m_ofn.lpstrFile[m_ofn.nFileOffset - 1] == 0) {
        // Several files: the first one's full path.
        POSITION pos = GetStartPosition();
        return GetNextPathName(pos);
    }
    return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const
{
    CString path = GetPathName();
    int slash = path.ReverseFind(L'\\');
    return slash >= 0 ? path.Mid(slash + 1) : path;
}

CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind(L'.');
    return dot >= 0 ? name.Mid(dot + 1) : CString();
}

CString CFileDialog::GetFolderPath() const
{
    CString path = GetPathName();
    int slash = path.ReverseFind(L'\\');
    return slash >= 0 ? path.Left(slash) : CString();
}

POSITION CFileDialog::GetStartPosition() const
{
    return m_ofn.lpstrFile && m_ofn.lpstrFile[0] ? (POSITION)m_ofn.lpstrFile : nullptr;
}

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    LPCWSTR buffer = m_ofn.lpstrFile;
    LPCWSTR p = reinterpret_cast<LPCWSTR>(pos);
    if (!p) return CString();
    // One file: the buffer holds its full path. Several: the folder, then each name, each
    // ended by a zero, the list ended by an empty string.
    size_t firstLen = wcslen(buffer);
    bool multiple = buffer[firstLen + 1] != 0 && (m_ofn.Flags & OFN_ALLOWMULTISELECT);
    if (!multiple) {
        pos = nullptr;
        return CString(buffer);
    }
    if (p == buffer) p = buffer + firstLen + 1;  // the first name after the folder
    CString path(buffer);
    if (path.GetLength() > 0 && path[path.GetLength() - 1] != L'\\') path += L"\\";
    path += p;
    LPCWSTR next = p + wcslen(p) + 1;
    pos = *next ? (POSITION)next : nullptr;
    return path;
}
