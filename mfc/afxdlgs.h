// Common dialogs: our stand-in for the MFC header of that name.
#pragma once

#include "afxwin.h"
#include <commdlg.h>

#include <vector>

// Base of dialogs that the system draws for us (file, folder, colour...): stands in for MFC's
// CCommonDialog. Derived classes run the system dialog inside DoModal between PreModal and
// PostModal.
class CCommonDialog : public CDialog {
    DECLARE_DYNAMIC(CCommonDialog)
public:
    explicit CCommonDialog(CWnd* pParentWnd) : CDialog((UINT)0, pParentWnd) { m_lpszTemplateName = nullptr; }
    void OnOK() override {}
    void OnCancel() override {}
};


// The system's open / save dialog: stands in for MFC's CFileDialog (always the Explorer style).
class CFileDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    OPENFILENAMEW m_ofn;
    // The filter is "description|pattern|...|" with '|' between the parts, as in MFC.
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);
    INT_PTR DoModal() override;
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFolderPath() const;
    // Walks the chosen files of a multiple selection (also works for a single one).
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    // Characters of the buffers the path and the file title are returned in: the longest path
    // the system takes (32,767 characters and the terminating zero), not MAX_PATH.
    static const DWORD kMaxPathChars = 32768;

private:
    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    CString m_strFilter;
    std::vector<wchar_t> m_szFileTitle;
    std::vector<wchar_t> m_szFileName;
};
