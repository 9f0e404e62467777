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

    BROWSEINFOW m_bi;
    WCHAR m_szStartFolder[MAX_PATH];
    WCHAR m_szPath[MAX_PATH];
    HWND m_hWndBrowse;
};
