// AfxMessageBox through its hook: tests never wait on a real box.
#include "afx.h"
#include "afxwin.h"
#include "CoreTestPrint.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Shown
{
    CString text;
    CString caption;
    UINT type;
};

UINT AskFromThread(LPVOID p)
{
    return (UINT)AfxMessageBox(static_cast<LPCTSTR>(p), MB_YESNO);
}

} // namespace

TEST(CoreMessageBox, HookSeesTheBoxAndGivesTheAnswer)
{
    std::vector<Shown> shown;
    CAfxMessageBoxHookScope hook([&](HWND, LPCTSTR text, LPCTSTR caption, UINT type) {
        shown.push_back({text, caption, type});
        return type == MB_YESNO ? IDNO : IDOK;
    });

    EXPECT_EQ(AfxMessageBox(L"Do You Want to Cancel?", MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox(L"Please select ONE file!", MB_ICONINFORMATION), IDOK);
    EXPECT_EQ(AfxMessageBox(54321), IDOK); // a missing string resource gives an empty text

    // From another thread, as the file loader does.
    CWinThread* t = AfxBeginThread(AskFromThread, (LPVOID)L"from a thread");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    DWORD answer = 0;
    GetExitCodeThread(t->m_hThread, &answer);
    EXPECT_EQ(answer, (DWORD)IDNO);
    delete t;

    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].text, L"Do You Want to Cancel?");
    EXPECT_EQ(shown[0].type, (UINT)MB_YESNO);
    EXPECT_EQ(shown[0].caption, L"mfc_tests"); // the program's name
    EXPECT_EQ(shown[1].type, (UINT)MB_ICONINFORMATION);
    EXPECT_EQ(shown[2].text, L"");
    EXPECT_EQ(shown[3].text, L"from a thread");
}

TEST(CoreMessageBox, HookScopesNestAndRestore)
{
    int outer = 0, inner = 0;
    CAfxMessageBoxHookScope a([&](HWND, LPCTSTR, LPCTSTR, UINT) { ++outer; return IDOK; });
    {
        CAfxMessageBoxHookScope b([&](HWND, LPCTSTR, LPCTSTR, UINT) { ++inner; return IDCANCEL; });
        EXPECT_EQ(AfxMessageBox(L"x"), IDCANCEL);
    }
    EXPECT_EQ(AfxMessageBox(L"y"), IDOK);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
}

TEST(CoreMessageBox, FileExceptionReportsItsSystemText)
{
    CString seen;
    CAfxMessageBoxHookScope hook([&](HWND, LPCTSTR text, LPCTSTR, UINT type) {
        seen = text;
        EXPECT_EQ(type, (UINT)MB_ICONERROR);
        return IDOK;
    });
    CFileException e(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, L"C:\\x.mp3");
    EXPECT_EQ(e.ReportError(MB_ICONERROR), IDOK);
    wchar_t text[1024];
    e.GetErrorMessage(text, 1024);
    EXPECT_EQ(seen, CString(text));
    EXPECT_FALSE(seen.IsEmpty());
}

// Boxes with their own caption ("Confirmation", "Error!", ...) reach the hook too, with the
// caption the caller gave and the window that owns them; a window's box without a caption carries
// the program's name.
TEST(CoreMessageBox, CaptionedBoxesGoThroughTheHook)
{
    struct Owned : Shown
    {
        HWND owner;
    };
    std::vector<Owned> shown;
    CAfxMessageBoxHookScope hook([&](HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
        shown.push_back({{text, caption, type}, owner});
        return IDYES;
    });

    HWND hwnd = ::CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    CWnd window(hwnd);
    CWnd none; // no window: the box has no owner
    EXPECT_EQ(window.MessageBox(L"Overwrite?", L"Confirmation", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(none.MessageBox(L"plain"), IDYES);
    EXPECT_EQ(AfxMessageBoxWithCaption(nullptr, L"Failed", L"Error!", MB_ICONERROR), IDYES);
    EXPECT_EQ(AfxMessageBoxWithCaption(hwnd, nullptr, nullptr), IDYES);
    window.m_hWnd = nullptr;
    ::DestroyWindow(hwnd);

    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].text, L"Overwrite?");
    EXPECT_EQ(shown[0].caption, L"Confirmation");
    EXPECT_EQ(shown[0].type, (UINT)(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(shown[0].owner, hwnd);
    EXPECT_EQ(shown[1].caption, CString(AfxGetAppName()));
    EXPECT_EQ(shown[1].owner, nullptr);
    EXPECT_EQ(shown[2].caption, L"Error!");
    EXPECT_EQ(shown[2].type, (UINT)MB_ICONERROR);
    EXPECT_EQ(shown[2].owner, nullptr);
    EXPECT_EQ(shown[3].text, L"");
    EXPECT_EQ(shown[3].caption, AfxGetMessageBoxCaption());
    EXPECT_EQ(shown[3].owner, hwnd);
}

// Without an active window, AfxMessageBox's box belongs to the window set as its owner.
TEST(CoreMessageBox, HookSeesTheOwnerOfAnAfxMessageBox)
{
    HWND hwnd = ::CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_EQ(::GetActiveWindow(), nullptr); // hidden, so never activated
    HWND seen = nullptr;
    CAfxMessageBoxHookScope hook([&](HWND owner, LPCTSTR, LPCTSTR, UINT) {
        seen = owner;
        return IDOK;
    });
    AfxSetMessageBoxOwner(hwnd);
    EXPECT_EQ(AfxMessageBox(L"owned"), IDOK);
    EXPECT_EQ(seen, hwnd);
    AfxSetMessageBoxOwner(nullptr);
    EXPECT_EQ(AfxMessageBox(L"unowned"), IDOK);
    EXPECT_EQ(seen, nullptr);
    ::DestroyWindow(hwnd);
}
