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
    CAfxMessageBoxHookScope hook([&](LPCTSTR text, LPCTSTR caption, UINT type) {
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
    CAfxMessageBoxHookScope a([&](LPCTSTR, LPCTSTR, UINT) { ++outer; return IDOK; });
    {
        CAfxMessageBoxHookScope b([&](LPCTSTR, LPCTSTR, UINT) { ++inner; return IDCANCEL; });
        EXPECT_EQ(AfxMessageBox(L"x"), IDCANCEL);
    }
    EXPECT_EQ(AfxMessageBox(L"y"), IDOK);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
}

TEST(CoreMessageBox, FileExceptionReportsItsSystemText)
{
    CString seen;
    CAfxMessageBoxHookScope hook([&](LPCTSTR text, LPCTSTR, UINT type) {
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
// caption the caller gave; a window's box without a caption carries the program's name.
TEST(CoreMessageBox, CaptionedBoxesGoThroughTheHook)
{
    std::vector<Shown> shown;
    CAfxMessageBoxHookScope hook([&](LPCTSTR text, LPCTSTR caption, UINT type) {
        shown.push_back({text, caption, type});
        return IDYES;
    });

    CWnd owner; // no window: the box would have no owner
    EXPECT_EQ(owner.MessageBox(L"Overwrite?", L"Confirmation", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(owner.MessageBox(L"plain"), IDYES);
    EXPECT_EQ(AfxMessageBoxWithCaption(nullptr, L"Failed", L"Error!", MB_ICONERROR), IDYES);
    EXPECT_EQ(AfxMessageBoxWithCaption(nullptr, nullptr, nullptr), IDYES);

    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].text, L"Overwrite?");
    EXPECT_EQ(shown[0].caption, L"Confirmation");
    EXPECT_EQ(shown[0].type, (UINT)(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(shown[1].caption, CString(AfxGetAppName()));
    EXPECT_EQ(shown[2].caption, L"Error!");
    EXPECT_EQ(shown[2].type, (UINT)MB_ICONERROR);
    EXPECT_EQ(shown[3].text, L"");
    EXPECT_EQ(shown[3].caption, AfxGetMessageBoxCaption());
}
