// Pane divider: default position, dragging, Esc, hiding the left pane, stored position.
#include "SSplitter.h"

#include <gtest/gtest.h>

#include <memory>

#include "ControlsTestSupport.h"
#include "PaintCounter.h"

namespace {

// A main window 600 x 400 with two panes and the divider over its whole client area.
class DividerFixture {
public:
    explicit DividerFixture(int width = 600)
    {
        m_frame.CreateEx(0, nullptr, L"frame", WS_POPUP | WS_VISIBLE, CRect(50, 50, 50 + width, 450), nullptr, 0);
        m_left.Create(L"left", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &m_frame, 1000);
        m_right.Create(L"right", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &m_frame, 1003);
        CRect client;
        m_frame.GetClientRect(&client);
        m_divider = std::make_unique<CSSplitter>();
        m_divider->Create(WS_CHILD | WS_VISIBLE | 1, &m_frame, &m_left, &m_right, 103, client, 100, 150);
        m_divider->SetFullDrag(FALSE);
    }
    CSSplitter& Divider() { return *m_divider; }
    CRect LeftPane() { return ChildRect(m_left.m_hWnd); }
    CRect RightPane() { return ChildRect(m_right.m_hWnd); }
    LRESULT Mouse(UINT msg, int x) { return m_divider->SendMessage(msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, 10)); }
    void Destroy() { m_divider->DestroyWindow(); }
    CWnd m_frame;
    CStatic m_left, m_right;

private:
    std::unique_ptr<CSSplitter> m_divider;
};

TEST(Divider, SectionNameIsBuiltFromItsCodeUnits)
{
    DividerFixture f;
    const wchar_t expected[] = {0x7073, 0x746C, 0x695C, 0x696E, 0x5F74, L'v', L'H', L'o', L'r', L'i', L'z',
                                L'S', L'p', L'l', L'i', L't', L'P', L'o', L's', L'1', L'0', L'3', 0};
    EXPECT_STREQ(f.Divider().GetSectionName(), expected);
    EXPECT_EQ(::GetParent(f.m_left.m_hWnd), f.Divider().m_hWnd) << "the panes become the divider's children";
    EXPECT_TRUE(f.Divider().GetStyle() & SS_NOTIFY);
}

TEST(Divider, DefaultPositionDragClampAndStoredBetweenRuns)
{
    TestProfileApp app;
    {
        DividerFixture f;
        // Nothing stored: twice the left minimum.
        EXPECT_EQ(f.LeftPane(), CRect(0, 0, 200, 400));
        EXPECT_EQ(f.RightPane(), CRect(203, 0, 600, 400));

        // Drag to the far right: stopped by the right minimum.
        f.Mouse(WM_LBUTTONDOWN, 201);
        EXPECT_TRUE(f.Divider().IsDragging());
        EXPECT_EQ(::GetCapture(), f.Divider().m_hWnd);
        f.Mouse(WM_MOUSEMOVE, 590);
        EXPECT_EQ(f.LeftPane().right, 200) << "the panes move on release only";
        f.Mouse(WM_LBUTTONUP, 590);
        EXPECT_FALSE(f.Divider().IsDragging());
        EXPECT_NE(::GetCapture(), f.Divider().m_hWnd);
        EXPECT_EQ(f.LeftPane().right, 600 - 150 - 1);
        EXPECT_EQ(f.RightPane().left, 600 - 150 + 2);

        // Far left: stopped by the left minimum.
        f.Mouse(WM_LBUTTONDOWN, 450);
        f.Mouse(WM_LBUTTONUP, 5);
        EXPECT_EQ(f.LeftPane().right, 99);

        f.Mouse(WM_LBUTTONDOWN, 100);
        f.Mouse(WM_LBUTTONUP, 321);
        EXPECT_EQ(f.LeftPane().right, 320);
        f.Destroy();
    }
    DividerFixture again;
    EXPECT_EQ(app.App().GetProfileInt(again.Divider().GetSectionName(), L"VertSplitPos", -1), 320u);
    EXPECT_EQ(again.LeftPane().right, 320) << "the next run starts where the last one ended";
}

TEST(Divider, EscapeAndLostCaptureCancelTheDrag)
{
    DividerFixture f;
    f.Mouse(WM_LBUTTONDOWN, 201);
    f.Mouse(WM_MOUSEMOVE, 300);
    // Esc travels the PreTranslateMessage walk from the divider, which has the focus.
    EXPECT_EQ(::GetFocus(), f.Divider().m_hWnd);
    MSG esc = {};
    esc.hwnd = f.Divider().m_hWnd;
    esc.message = WM_KEYDOWN;
    esc.wParam = VK_ESCAPE;
    AfxPreTranslateMessage(&esc);
    EXPECT_FALSE(f.Divider().IsDragging());
    EXPECT_NE(::GetCapture(), f.Divider().m_hWnd);
    f.Mouse(WM_LBUTTONUP, 300);
    EXPECT_EQ(f.LeftPane().right, 200) << "the panes stay where they were";

    f.Mouse(WM_LBUTTONDOWN, 201);
    ASSERT_TRUE(f.Divider().IsDragging());
    ::SetCapture(f.m_frame.m_hWnd);  // another window takes the mouse
    EXPECT_FALSE(f.Divider().IsDragging());
    ::ReleaseCapture();
    f.Mouse(WM_MOUSEMOVE, 400);
    f.Mouse(WM_LBUTTONUP, 400);
    EXPECT_EQ(f.LeftPane().right, 200);
}

TEST(Divider, FullDragMovesThePanesAtOnce)
{
    DividerFixture f;
    f.Divider().SetFullDrag(TRUE);
    f.Mouse(WM_LBUTTONDOWN, 201);
    f.Mouse(WM_MOUSEMOVE, 260);
    EXPECT_EQ(f.LeftPane().right, 259);
    f.Mouse(WM_LBUTTONUP, 280);
    EXPECT_EQ(f.LeftPane().right, 279);
}

TEST(Divider, HidingTheLeftPaneAndResizing)
{
    TestProfileApp app;
    {
        DividerFixture f;
        f.Mouse(WM_LBUTTONDOWN, 201);
        f.Mouse(WM_LBUTTONUP, 251);
        ASSERT_EQ(f.LeftPane().right, 250);

        f.Divider().HideLeftPane();
        EXPECT_FALSE(f.Divider().IsLeftPaneShown());
        EXPECT_FALSE(f.m_left.IsWindowVisible());
        EXPECT_EQ(f.RightPane(), CRect(0, 0, 600, 400));
        EXPECT_TRUE(f.Divider().BarRect().IsRectEmpty());
        f.Mouse(WM_LBUTTONDOWN, 251);
        EXPECT_FALSE(f.Divider().IsDragging()) << "no bar to drag while hidden";
        f.Mouse(WM_LBUTTONUP, 251);

        f.Divider().ShowLeftPane();
        EXPECT_TRUE(f.m_left.IsWindowVisible());
        EXPECT_EQ(f.LeftPane().right, 250);
        EXPECT_EQ(f.RightPane().left, 253);

        // Narrower: the bar is clamped; wider again: it comes back.
        f.Divider().SetWindowPos(nullptr, 0, 0, 350, 400, SWP_NOMOVE | SWP_NOZORDER);
        EXPECT_EQ(f.LeftPane().right, 350 - 150 - 1);
        f.Divider().SetWindowPos(nullptr, 0, 0, 600, 400, SWP_NOMOVE | SWP_NOZORDER);
        EXPECT_EQ(f.LeftPane().right, 250);

        // Ending with the left pane hidden still stores the position it had.
        f.Divider().HideLeftPane();
        f.Destroy();
    }
    DividerFixture again;
    EXPECT_EQ(again.LeftPane().right, 250);
}

// The panes are drawn again once when they move, and not at all when they stay: a click on the bar
// without a move, a live drag held at its limit. Each full repaint of the list costs as much as a
// screenful of rows.
TEST(Divider, PanesAreDrawnAgainOnlyWhenTheyMove)
{
    DividerFixture f;
    PumpFor(50);
    PaintCounter paints({f.m_left.m_hWnd, f.m_right.m_hWnd});
    auto paintsOfBoth = [&] {
        PumpFor(30);
        const int n = paints.Count(f.m_left.m_hWnd) + paints.Count(f.m_right.m_hWnd);
        paints.Reset();
        return n;
    };

    f.Mouse(WM_LBUTTONDOWN, 201);
    f.Mouse(WM_LBUTTONUP, 201);
    EXPECT_EQ(paintsOfBoth(), 0) << "a click on the bar";

    f.Mouse(WM_LBUTTONDOWN, 201);
    for (int x = 210; x <= 300; x += 10) f.Mouse(WM_MOUSEMOVE, x);
    EXPECT_EQ(paintsOfBoth(), 0) << "the outline moves, the panes do not";
    f.Mouse(WM_LBUTTONUP, 300);
    EXPECT_EQ(f.LeftPane().right, 299);
    EXPECT_EQ(paints.Count(f.m_left.m_hWnd), 1);
    EXPECT_EQ(paints.Count(f.m_right.m_hWnd), 1);
    paints.Reset();

    f.Divider().SetFullDrag(TRUE);
    f.Mouse(WM_LBUTTONDOWN, 300);
    f.Mouse(WM_MOUSEMOVE, 590);
    ASSERT_EQ(f.LeftPane().right, 600 - 150 - 1);
    paintsOfBoth();
    for (int x = 560; x <= 590; x += 10) f.Mouse(WM_MOUSEMOVE, x);
    EXPECT_EQ(paintsOfBoth(), 0) << "a live drag past the right limit";
    f.Mouse(WM_LBUTTONUP, 590);
    EXPECT_EQ(paintsOfBoth(), 0) << "released past the right limit";
}

}  // namespace

TEST(Divider, CreateThatCannotMakeItsWindowLeavesThePanesAlone)
{
    DividerFixture f;
    CWnd noWindow;  // a parent whose window does not exist: a child cannot be made in it
    CSSplitter failed;
    ::SetLastError(0);
    EXPECT_FALSE(failed.Create(WS_CHILD | WS_VISIBLE | 1, &noWindow, &f.m_left, &f.m_right, 104, CRect(0, 0, 300, 200),
                               100, 150));
    EXPECT_EQ(failed.m_hWnd, nullptr);
    EXPECT_EQ(::GetParent(f.m_left.m_hWnd), f.Divider().m_hWnd);
    EXPECT_EQ(::GetParent(f.m_right.m_hWnd), f.Divider().m_hWnd);
    EXPECT_TRUE(::GetWindowLongW(f.m_left.m_hWnd, GWL_STYLE) & WS_CHILD);
}
