/*
 * Walks the entries that match a wildcard pattern, one step behind the system search. FindFile
 * reads the first entry into a look-ahead slot. Each FindNextFile then moves that entry into the
 * current slot and reads the next one, so its result tells whether more remain. The accessors read
 * only the current entry, and GetFilePath joins its name to the folder taken from the pattern.
 */
#include "afxfilefind.h"
#include <wchar.h>

void CFileFind::Close()
{
    if (m_hFind != INVALID_HANDLE_VALUE)
        ::FindClose(m_hFind);
    m_hFind = INVALID_HANDLE_VALUE;
    m_bHaveFound = FALSE;
    m_bHaveNext = FALSE;
}

BOOL CFileFind::FindFile(LPCWSTR pstrName, DWORD)
{
    Close();
    // A null name searches every entry of the current folder.
    CString pattern(pstrName ? pstrName : L"*.*");
    m_hFind = ::FindFirstFileW(pattern, &m_next);
    if (m_hFind == INVALID_HANDLE_VALUE)
        return FALSE;
    m_bHaveNext = TRUE;
    // The root is the pattern's folder part, ending in a separator when there is one.
    int nSep = -1;
    // Example: C:\dir\*.txt gives the root C:\dir\, C:*.txt gives C: (a colon counts only at index
    // 1), and a bare *.txt gives an empty root.
    for (int i = 0; i < pattern.GetLength(); i++)
        if (pattern[i] == L'\\' || pattern[i] == L'/' || (i == 1 && pattern[i] == L':'))
            nSep = i;
    m_strRoot = nSep >= 0 ? pattern.Left(nSep + 1) : CString();
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (m_hFind == INVALID_HANDLE_VALUE || !m_bHaveNext)
        return FALSE;
    m_found = m_next;
    m_bHaveFound = TRUE;
    m_bHaveNext = ::FindNextFileW(m_hFind, &m_next);
    return m_bHaveNext;
}

CString CFileFind::GetFileName() const
{
    return m_bHaveFound ? CString(m_found.cFileName) : CString();
}

CString CFileFind::GetFilePath() const
{
    if (!m_bHaveFound)
        return CString();
    CString root = m_strRoot;
    if (!root.IsEmpty() && root[root.GetLength() - 1] != L'\\' && root[root.GetLength() - 1] != L'/' &&
        root[root.GetLength() - 1] != L':')
        root += L'\\';
    return root + m_found.cFileName;
}

BOOL CFileFind::IsDots() const
{
    return m_bHaveFound && (wcscmp(m_found.cFileName, L".") == 0 || wcscmp(m_found.cFileName, L"..") == 0);
}
