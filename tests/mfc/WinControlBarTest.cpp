// Control bars: a toolbar and a status bar laid out along a window's edges.
#include "afxext.h"

#include <gtest/gtest.h>

namespace {

// Converts a child's screen rectangle into its parent's client coordinates, so the layout checks
// can compare each bar directly against the frame's 400x300 client area.
CRect ChildRect(CWnd& w)
{
    CRect r;
    w.GetWindowRect(&r);
    w.GetParent()->ScreenToClient(&r);
    return r;
}

TEST(WinControlBar, StatusBarAndToolbarAreLaidOutAlongTheEdges)
{
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, L"frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    CStatusBar status;
    ASSERT_TRUE(status.CreateEx(&frame, SBARS_SIZEGRIP | SBT_TOOLTIPS, 0x50008200, AFX_IDW_STATUS_BAR));
    EXPECT_EQ(status.GetBarStyle(), (DWORD)(CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP));
    EXPECT_FALSE(status.GetStyle() & CBRS_ALIGN_BOTTOM) << "bar styles stay out of the window style";
    const UINT indicators[] = {0, 0, 0};
    ASSERT_TRUE(status.SetIndicators(indicators, 3));
    // Panes 0 and 1 ask for width 25 and pane 2 stretches. After layout, SB_GETPARTS must report
    // -1 as pane 2's right edge, and the test expects pane 1 to come out wider than 25.
    status.SetPaneInfo(0, 0, 0, 25);
    status.SetPaneInfo(1, 0, 0, 25);
    status.SetPaneInfo(2, 0, SBPS_STRETCH, 25);
    status.SetPaneText(2, L"3 files");
    EXPECT_STREQ(status.GetStatusBarCtrl().GetText(2), L"3 files");

    CToolBar toolbar;
    ASSERT_TRUE(toolbar.CreateEx(&frame, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT, 0x50002010, CRect(0, 0, 0, 0),
                                 AFX_IDW_TOOLBAR));
    // SetButtons with no id array makes three blank slots. The loop then gives them commands 200,
    // 201 and 202 with images 0 to 2, which GetItemID and CommandToIndex read back.
    ASSERT_TRUE(toolbar.SetButtons(nullptr, 3));
    for (int i = 0; i < 3; ++i) toolbar.SetButtonInfo(i, 200 + i, TBBS_BUTTON, i);
    EXPECT_EQ(toolbar.GetCount(), 3);
    EXPECT_EQ(toolbar.GetItemID(1), 201u);
    EXPECT_EQ(toolbar.CommandToIndex(202), 2);
    EXPECT_TRUE(toolbar.GetToolBarCtrl().IsButtonEnabled(200));
    // A TBBS_DISABLED style set through SetButtonInfo has to reach the underlying toolbar control,
    // so IsButtonEnabled for command 200 flips from true to false.
    toolbar.SetButtonInfo(0, 200, TBBS_DISABLED, 0);
    EXPECT_FALSE(toolbar.GetToolBarCtrl().IsButtonEnabled(200));

    CStatic body;
    ASSERT_TRUE(body.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), &frame, AFX_IDW_PANE_FIRST));
    // Places the bars whose ids lie between the two control-bar ids along the edges, then sizes
    // the child with AFX_IDW_PANE_FIRST into the space that is left.
    frame.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);

    CRect rs = ChildRect(status), rt = ChildRect(toolbar), rb = ChildRect(body);
    EXPECT_EQ(rs.bottom, 300);
    EXPECT_EQ(rs.left, 0);
    EXPECT_EQ(rs.right, 400);
    EXPECT_GT(rs.Height(), 0);
    EXPECT_EQ(rt.top, 0);
    EXPECT_EQ(rt.right, 400);
    // The body fills exactly the gap between the bars: the full width of 400, from the toolbar's
    // bottom down to the status bar's top.
    EXPECT_EQ(rb, CRect(0, rt.bottom, 400, rs.top));

    int parts[4] = {};
    ASSERT_EQ(status.SendMessage(SB_GETPARTS, 4, (LPARAM)parts), 3);
    EXPECT_EQ(parts[2], -1);
    EXPECT_GT(parts[1] - parts[0], 25);
    CRect query;
    // With reposQuery nothing moves. The client rectangle that would be left for the pane is
    // written into query instead, and it must equal where the body was actually placed.
    frame.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST, CWnd::reposQuery,
                         &query);
    EXPECT_EQ(query, rb);
}

// A window that lays its bars out with its drawing off (WM_SETREDRAW, as a resizable dialog does
// while it is sized) still gets them placed; a bar hidden itself takes no room.
TEST(WinControlBar, BarsAreLaidOutWhileTheParentsDrawingIsOff)
{
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, L"frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    CStatusBar status;
    // Unlike the first test, this bar is created with CBRS_ALIGN_BOTTOM passed in its style
    // argument.
    ASSERT_TRUE(status.CreateEx(&frame, 0, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM, AFX_IDW_STATUS_BAR));
    CStatic body;
    ASSERT_TRUE(body.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), &frame, AFX_IDW_PANE_FIRST));

    // Layout runs while the frame's drawing is switched off. The positions read back after
    // SetRedraw(TRUE) must match an ordinary layout.
    frame.SetRedraw(FALSE);
    frame.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
    frame.SetRedraw(TRUE);
    const CRect rs = ChildRect(status);
    EXPECT_EQ(rs.bottom, 300);
    EXPECT_EQ(rs.Width(), 400);
    EXPECT_GT(rs.Height(), 0);
    EXPECT_EQ(ChildRect(body), CRect(0, 0, 400, rs.top));

    // After ShowWindow hides the status bar, the next layout skips it, so the body grows back to
    // the whole client area.
    status.ShowWindow(SW_HIDE);
    frame.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
    EXPECT_EQ(ChildRect(body), CRect(0, 0, 400, 300)) << "the hidden bar takes no room";
}

}  // namespace
