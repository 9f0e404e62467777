// The main window's size and place: a stored placement that is too small, reversed or off the
// screen opens usable and on the screen, and the user cannot size the window below what its
// toolbar, panes and status bar need. Expectations come from the monitor's work area at run time.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "MainDlgTestSupport.h"
#include "MouseInput.h"
#include "StoredPlacementCases.h"

namespace {

using storedplacement::Inside;
using storedplacement::Text;
using storedplacement::WorkAreaOf;

const wchar_t kPlacementSection[] = L"Position";
const wchar_t kPlacementEntry[] = L"{7D914A99-6667-48F2-B348-8E75719DF2EC}";

void StorePlacement(const RECT& normal, UINT showCmd = SW_SHOWNORMAL)
{
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    wp.showCmd = showCmd;
    wp.rcNormalPosition = normal;
    const BYTE* raw = reinterpret_cast<const BYTE*>(&wp);
    MainDlgState::WriteBinary(kPlacementSection, kPlacementEntry, std::vector<BYTE>(raw, raw + sizeof(wp)));
}

SIZE MinimumSize(HWND hwnd)
{
    MINMAXINFO info = {};
    ::SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return {info.ptMinTrackSize.x, info.ptMinTrackSize.y};
}

RECT WindowRect(HWND hwnd)
{
    RECT r = {};
    ::GetWindowRect(hwnd, &r);
    return r;
}

RECT ClientOnScreen(HWND hwnd)
{
    RECT r = {};
    ::GetClientRect(hwnd, &r);
    ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// What a user needs to see: every toolbar button, the tree and the list side by side at their
// minimum widths with room for a row (the list's below its header), and the status bar under them.
void ExpectUsable(MainDlgSession& s)
{
    const RECT client = ClientOnScreen(s.Hwnd());
    const int buttons = int(::SendMessageW(s.ToolBar(), TB_BUTTONCOUNT, 0, 0));
    ASSERT_GT(buttons, 0);
    for (int i = 0; i < buttons; ++i) {
        RECT button = {};
        ::SendMessageW(s.ToolBar(), TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&button));
        ::MapWindowPoints(s.ToolBar(), nullptr, reinterpret_cast<POINT*>(&button), 2);
        EXPECT_TRUE(Inside(button, client)) << "toolbar button " << i << " is cut off";
    }

    CSSplitter& divider = s.Dlg().m_wndDivider;
    const RECT tree = WindowRect(s.Tree()), list = WindowRect(s.List());
    RECT treeClient = {}, listClient = {}, header = {};
    ::GetClientRect(s.Tree(), &treeClient);
    ::GetClientRect(s.List(), &listClient);
    ::GetWindowRect(ListView_GetHeader(s.List()), &header);
    // The divider keeps its bar's centre, not the panes' edges, within the limits: a pane may come
    // out a bar's width short of its minimum.
    EXPECT_GE(tree.right - tree.left, divider.GetMinLeftWidth() - 3) << Text(tree);
    EXPECT_GE(list.right - list.left, divider.GetMinRightWidth() - 3) << Text(list);
    EXPECT_TRUE(Inside(tree, client)) << Text(tree);
    EXPECT_TRUE(Inside(list, client)) << Text(list);
    EXPECT_GE(treeClient.bottom, int(::SendMessageW(s.Tree(), TVM_GETITEMHEIGHT, 0, 0))) << "no row of the tree shows";
    EXPECT_GT(listClient.bottom, header.bottom - header.top) << "no row of the list shows below its header";

    const RECT status = WindowRect(s.StatusBar());
    EXPECT_TRUE(::IsWindowVisible(s.StatusBar()));
    EXPECT_TRUE(Inside(status, client)) << Text(status);
    EXPECT_GE(status.top, list.bottom) << "the status bar covers the list";
    EXPECT_GT(status.bottom - status.top, 0);
}

// The minimum size the window asks for, read from a window opened without a stored placement.
SIZE OpenedMinimum()
{
    MainDlgSession s;
    if (!s.Open()) return SIZE{};
    const SIZE min = MinimumSize(s.Hwnd());
    s.Close();
    return min;
}

TEST(MainDlgPlacement, StoredPlacementsOpenUsableAndOnTheScreen)
{
    const RECT work = storedplacement::PrimaryWorkArea();
    const SIZE min = OpenedMinimum();
    ASSERT_GT(min.cx, 0) << "the window sets no minimum size";
    ASSERT_GT(min.cy, 0);
    ASSERT_LE(min.cx + 80, work.right - work.left) << "the test needs a screen wider than the minimum";
    ASSERT_LE(min.cy + 80, work.bottom - work.top);

    for (const storedplacement::Case& c : storedplacement::Cases()) {
        SCOPED_TRACE(c.name);
        MainDlgState::WipeProfile();
        StorePlacement(c.stored(work, min));
        MainDlgSession::Options options;
        options.freshProfile = false;
        MainDlgSession s(options);
        ASSERT_TRUE(s.Open());
        ASSERT_FALSE(::IsZoomed(s.Hwnd()));
        EXPECT_EQ(storedplacement::Check(c, WindowRect(s.Hwnd()), WorkAreaOf(s.Hwnd()),
                                         storedplacement::TrackLimits(s.Hwnd())),
                  L"");
        ExpectUsable(s);
        s.Close();
    }
    MainDlgState::WipeProfile();
}

// A stored maximised placement opens maximised, and a restore then puts the window on the screen
// and usable, where the same normal place stored for a restored window opens. The place wholly off
// the screen alone would not need the program's own fitting: Wine's SetWindowPlacement moves a
// rectangle that lies wholly off every monitor to its nearest edge. The places partly off the
// screen, larger than it or too small are left as they are by the system.
TEST(MainDlgPlacement, MaximisedWithANormalPlaceOffTheScreenRestoresOnIt)
{
    const RECT work = storedplacement::PrimaryWorkArea();
    const SIZE min = OpenedMinimum();
    ASSERT_GT(min.cx, 0) << "the window sets no minimum size";
    ASSERT_LE(min.cx + 80, work.right - work.left) << "the test needs a screen wider than the minimum";
    ASSERT_LE(min.cy + 80, work.bottom - work.top);

    std::vector<storedplacement::Case> cases = {
        {"wholly off the screen: (-5000,-4000)-(-4200,-3400)",
         [](const RECT&, SIZE) { return RECT{-5000, -4000, -4200, -3400}; }, nullptr}};
    cases.insert(cases.end(), storedplacement::Cases().begin(), storedplacement::Cases().end());
    for (const storedplacement::Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainDlgState::WipeProfile();
        StorePlacement(c.stored(work, min), SW_SHOWMAXIMIZED);
        MainDlgSession::Options options;
        options.freshProfile = false;
        MainDlgSession s(options);
        ASSERT_TRUE(s.Open());
        EXPECT_TRUE(::IsZoomed(s.Hwnd()));
        ::ShowWindow(s.Hwnd(), SW_RESTORE);
        MainDlgSession::Pump(50);
        ASSERT_FALSE(::IsZoomed(s.Hwnd()));
        const RECT shown = WindowRect(s.Hwnd());
        EXPECT_TRUE(Inside(shown, WorkAreaOf(s.Hwnd()))) << Text(shown);
        // Where Wine's own move leaves the wholly-off place is its affair; every other case opens
        // where the same stored normal placement would.
        if (&c != &cases.front()) {
            EXPECT_EQ(storedplacement::Check(c, shown, WorkAreaOf(s.Hwnd()), storedplacement::TrackLimits(s.Hwnd())),
                      L"");
        }
        ExpectUsable(s);
        s.Close();
    }
    MainDlgState::WipeProfile();
}

// The top-left corner of the restored window dragged with the mouse past its bottom-right corner:
// the window stops at its minimum size, its bottom-right corner where it was, and stays usable.
TEST(MainDlgPlacement, DraggingTheTopLeftCornerStopsAtTheMinimumSize)
{
    const RECT work = storedplacement::PrimaryWorkArea();
    const SIZE min = OpenedMinimum();
    ASSERT_GT(min.cx, 0) << "the window sets no minimum size";
    const int cx = min.cx + 150, cy = min.cy + 120;
    ASSERT_LE(cx, work.right - work.left) << "the test needs a screen wider than the minimum";
    ASSERT_LE(cy, work.bottom - work.top);
    const int left = (work.left + work.right - cx) / 2, top = (work.top + work.bottom - cy) / 2;
    MainDlgState::WipeProfile();
    StorePlacement(RECT{left, top, left + cx, top + cy});
    MainDlgSession::Options options;
    options.freshProfile = false;
    MainDlgSession s(options);
    ASSERT_TRUE(s.Open());
    const RECT before = WindowRect(s.Hwnd());
    ASSERT_EQ(Text(before), Text(RECT{left, top, left + cx, top + cy}));

    // A point of the sizing border's corner, where the frame answers "top-left".
    const POINT corner = {before.left + ::GetSystemMetrics(SM_CXSIZEFRAME) / 2,
                          before.top + ::GetSystemMetrics(SM_CYSIZEFRAME) / 2};
    ASSERT_EQ(::SendMessageW(s.Hwnd(), WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), LRESULT(HTTOPLEFT));
    MouseDrag(corner, POINT{before.right - 10, before.bottom - 10});
    MainDlgSession::Pump(50);

    // Wine's sizing loop keeps the pointer one pixel inside its limit on the left and top borders
    // (the window stops a pixel wider and taller than the minimum); Windows stops at it.
    const RECT after = WindowRect(s.Hwnd());
    EXPECT_GE(after.right - after.left, min.cx) << Text(after);
    EXPECT_LE(after.right - after.left, min.cx + 1) << Text(after);
    EXPECT_GE(after.bottom - after.top, min.cy) << Text(after);
    EXPECT_LE(after.bottom - after.top, min.cy + 1) << Text(after);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    ExpectUsable(s);
    s.Close();
    MainDlgState::WipeProfile();
}

}  // namespace
