// Run by hand (--gtest_also_run_disabled_tests --gtest_filter=*Screenshot*): shows a resizable
// dialog with a pane divider, a hyperlink and the size grip, enlarged once, saves it as
// ResizeScreenshot.bmp in the working folder, and checks the saved pixels.
#include "HyperLink.h"
#include "ResizeDlg.h"
#include "SSplitter.h"

#include <gtest/gtest.h>

#include <vector>

#include "ControlsTestSupport.h"
#include "Screenshot.h"

namespace {

// IDC_PLACE names a placeholder item whose rectangle the divider takes over; the other IDs tie the
// test's template items to the dialog's members.
enum { IDC_LEFT = 1000, IDC_RIGHT = 1003, IDC_PLACE = 1056, IDC_LINK = 1141, IDC_DIVIDER = 103 };

// Binds two list boxes and the hyperlink by ID, puts a divider between the lists where the
// placeholder was, and registers the controls with the resizing base.
class CShowcaseDlg : public CResizeDlg {
public:
    CShowcaseDlg() : CResizeDlg(0, nullptr) {}
    CHyperLink link;
    CListBox left, right;
    CSSplitter divider;

    void DoDataExchange(CDataExchange* pDX) override
    {
        // Each DDX_Control attaches the template's control with that ID to its member, so the test
        // can later read the member's rectangle and pixels.
        DDX_Control(pDX, IDC_LINK, link);
        DDX_Control(pDX, IDC_LEFT, left);
        DDX_Control(pDX, IDC_RIGHT, right);
    }
    BOOL OnInitDialog() override
    {
        CResizeDlg::OnInitDialog();
        for (const wchar_t* s : {L"Music", L"Albums", L"Singles"}) left.AddString(s);
        for (const wchar_t* s : {L"01 Opening.mp3", L"02 Middle.mp3", L"03 Closing.mp3"}) right.AddString(s);
        // The placeholder only supplies a rectangle: it is converted from screen to client
        // coordinates, then destroyed so that the divider created with that rectangle takes its
        // place.
        CWnd* place = GetDlgItem(IDC_PLACE);
        CRect rc;
        place->GetWindowRect(&rc);
        ScreenToClient(&rc);
        place->DestroyWindow();
        divider.Create(WS_CHILD | WS_VISIBLE | 1, this, &left, &right, IDC_DIVIDER, rc, 100, 150);
        // These are registered only after Create, because IDC_DIVIDER names no window until the
        // divider exists.
        AddControl(IDC_DIVIDER, 1, 1, 1, 1, 0, -1, -1, -1, -1);
        AddControl(IDOK, 2, 2, 2, 2, 0, -1, -1, -1, -1);
        AddControl(IDC_LINK, 0, 0, 2, 2, 0, -1, -1, -1, -1);
        return TRUE;
    }
};

TEST(ResizeScreenshot, DISABLED_ResizableDialogWithDividerLinkAndGrip)
{
    DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, 0, 0, 260, 160, L"Resizable");
    t.Item(0x83, WS_VISIBLE | WS_BORDER | LBS_NOTIFY, 0, 0, 10, 10, IDC_LEFT)
        .Item(0x83, WS_VISIBLE | WS_BORDER | LBS_NOTIFY, 0, 0, 10, 10, IDC_RIGHT)
        .Item(0x82, WS_VISIBLE, 5, 5, 250, 120, IDC_PLACE)
        .Item(0x82, WS_VISIBLE, 5, 140, 150, 10, IDC_LINK, L"http://www.example.com/")
        .Item(0x80, WS_VISIBLE | BS_DEFPUSHBUTTON, 205, 138, 50, 14, IDOK, L"OK");
    CShowcaseDlg dlg;
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    // The window rectangle is read only after the move and show, so the enlargement below is made
    // relative to the created size.
    dlg.SetWindowPos(nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg.ShowWindow(SW_SHOW);
    CRect win;
    dlg.GetWindowRect(&win);
    // Grows the window by 160 by 120 pixels; the picture size checks below expect exactly these
    // sums.
    dlg.SetWindowPos(nullptr, 0, 0, win.Width() + 160, win.Height() + 120, SWP_NOMOVE | SWP_NOZORDER);
    // Hover: red and underlined, for as long as the pointer stays on the link.
    CRect linkRect;
    dlg.link.GetWindowRect(&linkRect);
    ::SetCursorPos(linkRect.left + 4, linkRect.CenterPoint().y);
    // The mouse move is sent straight to the link in its client coordinates (4, half its height),
    // so its hover state does not wait for real input; PumpFor then lets it repaint.
    dlg.link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(4, linkRect.Height() / 2));
    PumpFor(300);
    // A synchronous repaint of the dialog and all its children, so the saved bitmap shows current
    // pixels.
    dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpPending();
    WindowPicture picture;
    EXPECT_TRUE(SaveWindowBitmap(dlg.m_hWnd, L"ResizeScreenshot.bmp", &picture));

    // What was saved: the enlarged dialog, the names in both panes, the hovered link in red and
    // the grip's ridges in the corner.
    EXPECT_EQ(picture.width, win.Width() + 160);
    EXPECT_EQ(picture.height, win.Height() + 120);
    CRect window;
    dlg.GetWindowRect(&window);
    // Turns a child's screen rectangle into picture coordinates by subtracting the window's
    // top-left corner, where the picture starts.
    auto inPicture = [&](CWnd& child) {
        CRect r;
        child.GetWindowRect(&r);
        r.OffsetRect(-window.left, -window.top);
        return r;
    };
    // Counts as dark only when all three channels are below 0x60; list text is expected to give
    // more than 20 such pixels per pane.
    const auto dark = [](COLORREF c) { return GetRValue(c) < 0x60 && GetGValue(c) < 0x60 && GetBValue(c) < 0x60; };
    EXPECT_GT(picture.Count(inPicture(dlg.left), dark), 20) << "the left pane's names";
    EXPECT_GT(picture.Count(inPicture(dlg.right), dark), 20) << "the right pane's names";
    EXPECT_LT(inPicture(dlg.left).right, inPicture(dlg.right).left) << "the panes side by side";
    EXPECT_GT(picture.Count(inPicture(dlg.link), [](COLORREF c) { return c == RGB(255, 0, 0); }), 10)
        << "the hovered link";
    const COLORREF face = ::GetSysColor(COLOR_3DFACE);
    // The grip is expected to show at least 6 pixels that differ from the face colour.
    EXPECT_GT(picture.Count(inPicture(dlg.m_grip), [face](COLORREF c) { return c != face; }), 5) << "the grip";
    dlg.DestroyWindow();
}

}  // namespace
