// Folder picker: run against the shell's real folder browser and closed from its callback.
#include "FolderDialog.h"

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"

namespace {

// Presses a button of the browser as soon as it is up, or, when a folder to wait for is given,
// once the browser has selected that folder: the browser walks down to its start folder one level
// at a time, and under load OK could otherwise take a folder on the way. A browser that never gets
// there is cancelled after a while, so the test fails instead of hanging.
class CClosingFolderDialog : public CFolderDialog {
public:
    CClosingFolderDialog(LPCWSTR start, int button, LPCWSTR waitFor = nullptr)
        : CFolderDialog(L"Pick", start, nullptr, 0x51), m_button(button), m_waitFor(waitFor ? waitFor : L"")
    {
    }
    void OnInitialized() override
    {
        HWND hBrowser = m_hWndBrowse;
        CFolderDialog::OnInitialized();
        // Selecting the start folder calls back from inside this one; the handle must survive.
        sawBrowser = hBrowser != nullptr && m_hWndBrowse == hBrowser;
        if (m_waitFor.IsEmpty())
            ::PostMessageW(hBrowser, WM_COMMAND, m_button, 0);
        else
            ::SetTimer(hBrowser, 1, 20000, &CClosingFolderDialog::GiveUp);
    }
    void OnSelChanged(LPITEMIDLIST pidl) override
    {
        CFolderDialog::OnSelChanged(pidl);
        wchar_t path[MAX_PATH] = {};
        if (!m_waitFor.IsEmpty() && m_hWndBrowse && ::SHGetPathFromIDListW(pidl, path) &&
            lstrcmpiW(path, m_waitFor) == 0)
            ::PostMessageW(m_hWndBrowse, WM_COMMAND, m_button, 0);
    }
    BOOL sawBrowser = FALSE;

private:
    static void CALLBACK GiveUp(HWND hWnd, UINT, UINT_PTR id, DWORD)
    {
        ::KillTimer(hWnd, id);
        ::PostMessageW(hWnd, WM_COMMAND, IDCANCEL, 0);
    }
    int m_button;
    CString m_waitFor;
};

// A folder the browser can walk to: not below a hidden folder (AppData, which holds the temporary
// folder, is hidden, and the browser shows no hidden folders).
CString MakeTempFolder()
{
    CString path(L"C:\\SundralPickerTest");
    ::CreateDirectoryW(path, nullptr);
    return path;
}

TEST(FolderPicker, OkReturnsTheStartFolderSelected)
{
    CString folder = MakeTempFolder();
    CClosingFolderDialog dlg(folder, IDOK, folder);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.sawBrowser);
    EXPECT_EQ(dlg.m_hWndBrowse, nullptr) << "the browser handle is only there during a callback";
    EXPECT_EQ(lstrcmpiW(dlg.m_strPath, folder), 0) << CStringA(dlg.m_strPath).GetString();
    ::RemoveDirectoryW(folder);
}

TEST(FolderPicker, CancelReturnsNothing)
{
    CClosingFolderDialog dlg(nullptr, IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(dlg.sawBrowser);
    EXPECT_TRUE(dlg.m_strPath.IsEmpty());
}

TEST(FolderPicker, LongStartFolderIsKeptWhole)
{
    CString longPath(L'x', 1000);
    CFolderDialog dlg(L"Pick", longPath, nullptr, 0x51);
    EXPECT_EQ(dlg.m_strStartFolder, longPath);
    EXPECT_TRUE(dlg.IsKindOf(RUNTIME_CLASS(CCommonDialog)));
    EXPECT_STREQ(dlg.GetRuntimeClass()->m_lpszClassName, "CFolderDialog");
}

TEST(FolderPicker, RootFolder)
{
    CFolderDialog dlg(L"Pick", nullptr, nullptr, 0x51);
    EXPECT_TRUE(dlg.SetRootFolder(nullptr));
    EXPECT_EQ(dlg.m_bi.pidlRoot, nullptr);
    ASSERT_TRUE(dlg.SetRootFolder(L"C:\\"));
    LPCITEMIDLIST root = dlg.m_bi.pidlRoot;
    EXPECT_NE(root, nullptr);
    EXPECT_FALSE(dlg.SetRootFolder(L"Q:\\no\\such\\folder\\at\\all"));
    EXPECT_EQ(dlg.m_bi.pidlRoot, root) << "a failed parse keeps the old root";
    EXPECT_TRUE(dlg.SetRootFolder(nullptr));
    EXPECT_EQ(dlg.m_bi.pidlRoot, nullptr);
}

}  // namespace
