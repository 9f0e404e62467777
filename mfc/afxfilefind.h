// CFileFind: stand-in for the MFC file finder over FindFirstFileW / FindNextFileW.
#pragma once
#include <afx.h>

class CFileFind
{
public:
    CFileFind() = default;
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;
    virtual ~CFileFind() { Close(); }

    // Starts a search; the first entry is read by the first FindNextFile.
    virtual BOOL FindFile(LPCWSTR pstrName = nullptr, DWORD dwUnused = 0);
    // Moves to the next entry; FALSE when the entry it moved to is the last one.
    virtual BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    CString GetFilePath() const;
    CString GetRoot() const { return m_strRoot; }
    DWORD GetAttributes() const { return m_bHaveFound ? m_found.dwFileAttributes : 0; }
    BOOL MatchesMask(DWORD dwMask) const { return m_bHaveFound && (m_found.dwFileAttributes & dwMask) != 0; }
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsDots() const;
    // Size in bytes and last-write time of the entry found.
    ULONGLONG GetLength() const
    {
        return m_bHaveFound ? (ULONGLONG(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow : 0;
    }
    BOOL GetLastWriteTime(FILETIME* pTimeStamp) const
    {
        if (!m_bHaveFound || !pTimeStamp) return FALSE;
        *pTimeStamp = m_found.ftLastWriteTime;
        return TRUE;
    }

private:
    HANDLE m_hFind = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW m_found = {};
    WIN32_FIND_DATAW m_next = {};
    BOOL m_bHaveFound = FALSE;
    BOOL m_bHaveNext = FALSE;
    CString m_strRoot;
};
