// Folder picker: the shell's folder browser in the form of a common dialog.
#pragma once

#include <afxdlgs.h>
#include <shlobj.h>

class CFolderDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CFolderDialog)
public:
    // title must outlive the dialog (it is not copied); startFolder may be NULL.
    CFolderDialog(LPCWSTR title, LPCWSTR startFolder, CWnd* pParent, UINT flags);
    ~CFolderDialog() override;

    INT_PTR DoModal() override;
    // NULL: start at the desktop. Otherwise the path must parse; on failure the old root stays.
    BOOL SetRootFolder(LPCWSTR path);

    virtual void OnInitialized();
    virtual void OnSelChanged(LPITEMIDLIST pidl);
    virtual int OnValidateFailed(LPCWSTR typedText);
    virtual void OnIUnknown(IUnknown* pUnknown);

    static int CALLBACK BrowseCallbackProc(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

    // The file-system path of an item, whatever its length; FALSE when it has none.
    static BOOL PathFromItemIdList(LPCITEMIDLIST pidl, CString& path);

    BROWSEINFOW m_bi;
    CString m_strStartFolder;  // selected when the browser opens; empty: none
    CString m_strPath;         // the chosen folder, valid after IDOK
    HWND m_hWndBrowse;
};
