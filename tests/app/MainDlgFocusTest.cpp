// The main window from the keyboard: where the focus starts, where Tab and Shift+Tab take it, that
// no key, drag, hidden pane or box leaves it on a window that cannot use it or does not show it,
// and what the list shows of its selection once the focus has gone elsewhere.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KeyInput.h"
#include "MainDlgTestSupport.h"
#include "MouseInput.h"
#include "Screenshot.h"
#include "Settings.h"
#include "TestAudio.h"
#include "resource.h"

namespace {

// The window that has the focus, named as the test knows it.
std::string FocusName(MainDlgSession& s)
{
    const HWND focus = ::GetFocus();
    if (!focus) return "nothing";
    if (focus == s.Tree()) return "tree";
    if (focus == s.List()) return "list";
    if (focus == s.Hwnd()) return "main window";
    if (focus == s.Dlg().m_wndDivider.m_hWnd) return "divider";
    if (focus == s.ToolBar()) return "toolbar";
    if (focus == s.StatusBar()) return "status bar";
    if (focus == s.ReBar()) return "rebar";
    wchar_t cls[64] = {};
    ::GetClassNameW(focus, cls, 64);
    return "other: " + testaudio::ToUtf8(cls);
}

CRect ScreenRect(HWND hwnd)
{
    CRect r;
    ::GetWindowRect(hwnd, &r);
    return r;
}

// How many pixels of the window show exactly `color`.
int CountColor(HWND hwnd, COLORREF color)
{
    return SettledGrab(ScreenRect(hwnd)).Count([color](COLORREF c) { return c == color; });
}

// The focus starts in the tree, with its selection drawn as focused and its focus cues on (also
// after a start with the mouse), or in the list when the tree was left hidden.
TEST(MainDlgFocus, StartsInTheTreeWithItsFocusMarkOrInTheListWhenTheTreeIsHidden)
{
    struct Case {
        const char* name;
        bool treeShown;
        const char* focus;
    };
    for (const Case& c : {Case{"tree shown", true, "tree"}, Case{"tree hidden", false, "list"}}) {
        SCOPED_TRACE(c.name);
        MainDlgState::WipeProfile();
        MainDlgState::WriteBinary(kListSection, kShowTreeEntry, {BYTE(c.treeShown ? 1 : 0)});
        MainDlgSession::Options options;
        options.freshProfile = false;
        MainDlgSession s(options);
        ASSERT_TRUE(s.Open());
        MainDlgSession::Pump(200);
        EXPECT_EQ(FocusName(s), c.focus);
        const HWND focused = c.treeShown ? s.Tree() : s.List();
        EXPECT_EQ(::SendMessageW(focused, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS, 0) << "focus cues hidden";
        if (c.treeShown) {
            // The selected folder (My Computer on a first start) in the colour of a focused selection.
            EXPECT_GT(CountColor(s.Tree(), ::GetSysColor(COLOR_HIGHLIGHT)), 40);
        }
    }
}

// Tab and Shift+Tab go from one pane to the other and never to the divider, the toolbar or the
// status bar; the arrow keys stay in the pane. Hiding the focused tree hands the focus to the
// list, and a drag of the divider gives it back to the pane that had it.
TEST(MainDlgFocus, TabAndShiftTabCycleThroughTheTreeAndTheListOnly)
{
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    MainDlgSession::Pump(200);
    ASSERT_EQ(FocusName(s), "tree");

    struct Step {
        const char* what;
        WORD key;
        bool shift;
        const char* focus;
    };
    const Step steps[] = {
        {"Down in the tree", VK_DOWN, false, "tree"},
        {"Up in the tree", VK_UP, false, "tree"},
        {"Tab", VK_TAB, false, "list"},
        {"Down in the list", VK_DOWN, false, "list"},
        {"Tab again", VK_TAB, false, "tree"},
        {"Shift+Tab", VK_TAB, true, "list"},
        {"Shift+Tab again", VK_TAB, true, "tree"},
        {"F9 hides the focused tree", VK_F9, false, "list"},
        {"Tab with the tree hidden", VK_TAB, false, "list"},
        {"Shift+Tab with the tree hidden", VK_TAB, true, "list"},
        {"F9 shows the tree", VK_F9, false, "list"},
        {"Tab with the tree back", VK_TAB, false, "tree"},
        {"Tab to the list", VK_TAB, false, "list"},
    };
    for (const Step& step : steps) {
        if (step.shift)
            s.PressKey(step.key, {VK_SHIFT});
        else
            s.PressKey(step.key);
        MainDlgSession::PumpUntil([&] { return FocusName(s) == step.focus; }, 1000);
        EXPECT_EQ(FocusName(s), step.focus) << step.what;
    }

    // A drag of the bar: the focus goes back to the list, and Tab still works from there.
    CRect bar = s.Dlg().m_wndDivider.BarRect();
    s.Dlg().m_wndDivider.MapWindowPoints(nullptr, &bar);
    const CPoint from = bar.CenterPoint();
    const int treeWidth = ScreenRect(s.Tree()).Width();
    MouseDrag(from, CPoint(from.x + 60, from.y));
    ASSERT_EQ(ScreenRect(s.Tree()).Width(), treeWidth + 60) << "the divider moved";
    EXPECT_EQ(FocusName(s), "list") << "after a drag of the divider";
    s.PressKey(VK_TAB);
    EXPECT_EQ(FocusName(s), "tree") << "Tab after a drag of the divider";
}

// Alt+F4 closes the window through its own close handler from either pane: the folder tree is
// where the focus starts, and Wine's tree view keeps the key from the default handling that
// closes the window everywhere else.
TEST(MainDlgFocus, AltF4ClosesTheWindowFromEitherPane)
{
    struct Case {
        const char* focus;
        int tabs;
    };
    for (const Case& c : {Case{"tree", 0}, Case{"list", 1}}) {
        SCOPED_TRACE(c.focus);
        MainDlgSession s;
        ASSERT_TRUE(s.Open());
        MainDlgSession::Pump(200);
        for (int i = 0; i < c.tabs; ++i) s.PressKey(VK_TAB);
        ASSERT_EQ(FocusName(s), c.focus);
        s.PressKey(VK_F4, {VK_MENU});
        MainDlgSession::PumpUntil([&] { return s.endProcessCalls > 0; }, 2000);
        EXPECT_EQ(s.endProcessCalls, 1) << "closed by Alt+F4";
        EXPECT_EQ(s.exitCode, 1);
    }
}


// A left click at a screen point, through the system's input queue.
void Click(POINT at)
{
    const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    INPUT in[3] = {};
    const DWORD flags[3] = {0, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    for (int i = 0; i < 3; ++i) {
        in[i].type = INPUT_MOUSE;
        in[i].mi.dx = (at.x * 65535 + (cx - 1) / 2) / (cx - 1);
        in[i].mi.dy = (at.y * 65535 + (cy - 1) / 2) / (cy - 1);
        in[i].mi.dwFlags = flags[i] | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    ::SendInput(3, in, sizeof(INPUT));
    MainDlgSession::Pump(150);
}

// A row of the list on the screen, inside the list's client area.
CRect RowOnScreen(HWND list, int row)
{
    CRect r, client;
    ListView_GetItemRect(list, row, &r, LVIR_BOUNDS);
    ::GetClientRect(list, &client);
    r.IntersectRect(r, client);
    ::MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The colour most of a row's pixels show: its background, whatever the text and icon draw.
COLORREF RowColor(HWND list, int row)
{
    const CRect r = RowOnScreen(list, row);
    const WindowPicture picture = SettledGrab(r);
    std::vector<std::pair<COLORREF, int>> counts;
    for (COLORREF c : picture.pixels) {
        bool found = false;
        for (auto& entry : counts)
            if (entry.first == c) {
                ++entry.second;
                found = true;
            }
        if (!found) counts.push_back({c, 1});
    }
    std::pair<COLORREF, int> best = {CLR_INVALID, 0};
    for (const auto& entry : counts)
        if (entry.second > best.second) best = entry;
    return best.first;
}

int Distance(COLORREF a, COLORREF b)
{
    return std::abs(int(GetRValue(a)) - int(GetRValue(b))) + std::abs(int(GetGValue(a)) - int(GetGValue(b))) +
           std::abs(int(GetBValue(a)) - int(GetBValue(b)));
}

std::string Hex(COLORREF c)
{
    char text[16];
    snprintf(text, sizeof(text), "%06lX", static_cast<unsigned long>(c));
    return text;
}

// A selected row stays visible when the focus leaves the list: in the colour of a selection without
// focus, over the row stripes (even, odd) and over a dead row's colour. So does the row that
// Edit > Select Next selects while the tree has the focus; the row it leaves shows its own colour
// again.
TEST(MainDlgFocus, SelectedRowsStayVisibleInTheInactiveSelectionColourWithoutFocus)
{
    const std::wstring dir = testaudio::TempDir(L"focus-selection");
    ASSERT_TRUE(testaudio::WriteMp3(dir + L"\\a0.mp3", testaudio::Sine(44100, 2, 44100), 128));
    for (const wchar_t* name : {L"\\a1.mp3", L"\\a3.mp3", L"\\a4.mp3"})
        ASSERT_TRUE(::CopyFileW((dir + L"\\a0.mp3").c_str(), (dir + name).c_str(), FALSE));
    {
        // Not an MP3 at all: its row is dead.
        HANDLE h = ::CreateFileW((dir + L"\\a2.mp3").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        const char junk[] = "this is no audio file at all";
        ::WriteFile(h, junk, sizeof(junk), &written, nullptr);
        ::CloseHandle(h);
    }

    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    s.Dlg().m_wndTree.SetSelectedPath(dir.c_str());
    ASSERT_TRUE(MainDlgSession::PumpUntil(
        [&] { return s.Dlg().m_wndList.GetItemCount() == 5 && !s.Dlg().IsLoaderRunning(); }, 30000));
    MainDlgSession::Pump(300);
    const HWND list = s.List();
    const CFileRecord* dead = reinterpret_cast<const CFileRecord*>(s.Dlg().m_wndList.GetItemUserData(2));
    ASSERT_TRUE(dead && dead->m_bDead) << "a2.mp3 is listed as dead";

    std::vector<COLORREF> own;
    for (int row = 0; row < 5; ++row) own.push_back(RowColor(list, row));
    ASSERT_NE(own[0], own[1]) << "the rows are striped";
    ASSERT_NE(own[2], own[1]) << "the dead row has a colour of its own";
    // A selection without focus: one of the system's greys for it (the button face, or a darker
    // one of the 3D colours where the face is as pale as the stripes), one the eye tells from every
    // row's own colour.
    auto expectInactiveSelection = [&](int row, const char* what) {
        const COLORREF shown = RowColor(list, row);
        EXPECT_TRUE(shown == ::GetSysColor(COLOR_BTNFACE) || shown == ::GetSysColor(COLOR_3DLIGHT) ||
                    shown == ::GetSysColor(COLOR_BTNSHADOW))
            << what << ": " << Hex(shown);
        for (size_t other = 0; other < own.size(); ++other)
            EXPECT_GE(Distance(shown, own[other]), 32) << what << ": " << Hex(shown) << " beside row " << other
                                                       << "'s " << Hex(own[other]);
    };

    struct Case {
        const char* what;
        int row;
    };
    for (const Case& c : {Case{"even row", 0}, Case{"odd row", 1}, Case{"dead row", 2}}) {
        SCOPED_TRACE(c.what);
        const CRect r = RowOnScreen(list, c.row);
        // In the Path column: a click on the Name of a selected row would start its rename.
        Click(CPoint(r.left + s.Dlg().m_wndList.GetColumnWidth(0) + 30, r.CenterPoint().y));
        ASSERT_EQ(FocusName(s), "list");
        ASSERT_EQ(s.Dlg().m_wndList.CountItems(RC_ITEM_SELECTED), 1);
        ASSERT_EQ(::SendMessageW(list, LVM_GETITEMSTATE, c.row, LVIS_SELECTED), LVIS_SELECTED);
        EXPECT_EQ(Hex(RowColor(list, c.row)), Hex(::GetSysColor(COLOR_HIGHLIGHT))) << "selected, with focus";

        s.PressKey(VK_TAB, {VK_SHIFT});
        ASSERT_EQ(FocusName(s), "tree");
        expectInactiveSelection(c.row, "selected, focus in the tree");
        EXPECT_EQ(Hex(RowColor(list, c.row + 1)), Hex(own[c.row + 1])) << "the next row, not selected";

        s.SendCommand(ID_SELECT_NEXT);
        ASSERT_EQ(::SendMessageW(list, LVM_GETITEMSTATE, c.row + 1, LVIS_SELECTED), LVIS_SELECTED);
        ASSERT_EQ(FocusName(s), "tree");
        expectInactiveSelection(c.row + 1, "selected by Select Next");
        EXPECT_EQ(Hex(RowColor(list, c.row)), Hex(own[c.row])) << "left by Select Next";
    }
}

// A folder of good one-second MP3 files (`count` of them besides a.mp3) and, when `broken` names
// one, a file of that name that no decoder reads.
std::wstring FolderOfSongs(const wchar_t* name, int count, const wchar_t* broken = nullptr)
{
    const std::wstring dir = testaudio::TempDir(name);
    EXPECT_TRUE(testaudio::WriteMp3(dir + L"\\a.mp3", testaudio::Sine(44100, 2, 44100), 128));
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(::CopyFileW((dir + L"\\a.mp3").c_str(), (dir + L"\\c" + std::to_wstring(100 + i) + L".mp3").c_str(), FALSE));
    if (broken) {
        HANDLE h = ::CreateFileW((dir + L"\\" + broken).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(h, "RIFF", 4, &written, nullptr);
        ::CloseHandle(h);
    }
    return dir;
}

// Presses Enter on whatever has the keyboard: the box that the test let open.
void CALLBACK PressEnterOnTheBox(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    ::PressKey(VK_RETURN);
}

// At start-up the last folder is listed; a broken file in it shows a box while the list fills.
// Once the box is closed the keyboard is back in the tree, where the start put it, and the tree
// shows it: its selected folder in the colour of a focused selection.
TEST(MainDlgFocus, AfterTheStartUpBoxForABrokenFileTheTreeHasTheKeyboardAndShowsIt)
{
    const std::wstring dir = FolderOfSongs(L"focus-startup", 60, L"b.mp3");
    MainDlgSession s;
    int boxes = 0;
    AfxSetMessageBoxHook([&](HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
        ++boxes;
        ::SetTimer(nullptr, 0, 100, &PressEnterOnTheBox);
        return ::MessageBoxW(owner, text, caption, type);
    });
    g_strLastDir = dir.c_str();
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(MainDlgSession::PumpUntil(
        [&] { return boxes == 1 && !s.Dlg().IsLoaderRunning() && ::IsWindowEnabled(s.Tree()); }, 30000));
    MainDlgSession::Pump(300);
    ASSERT_EQ(s.Dlg().m_wndList.GetItemCount(), 62);
    EXPECT_EQ(FocusName(s), "tree");
    EXPECT_EQ(::SendMessageW(s.Tree(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS, 0) << "focus cues hidden";
    EXPECT_GT(CountColor(s.Tree(), ::GetSysColor(COLOR_HIGHLIGHT)), 40) << "the selected folder is drawn as focused";
}

// How many pixels of a row change when it stops being the focused row: its focus rectangle.
int FocusMarkPixels(HWND list, int row)
{
    const CRect r = RowOnScreen(list, row);
    const WindowPicture with = SettledGrab(r);
    ListView_SetItemState(list, row, 0, LVIS_FOCUSED);
    ::UpdateWindow(list);
    const WindowPicture without = SettledGrab(r);
    ListView_SetItemState(list, row, LVIS_FOCUSED, LVIS_FOCUSED);
    ::UpdateWindow(list);
    return with.CountDifferences(without);
}

// Whenever the list has the keyboard, one of its rows is the focused row and shows its focus
// rectangle: the selected row when one is in view, else the top row in view; also after a load
// that refilled the list while it kept the keyboard.
TEST(MainDlgFocus, TheListShowsAFocusedRowWheneverItHasTheKeyboard)
{
    const std::wstring dir = FolderOfSongs(L"focus-list", 39);
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    // A size of its own, so that what is in view does not hang on the screen's.
    ::ShowWindow(s.Hwnd(), SW_RESTORE);
    ::SetWindowPos(s.Hwnd(), nullptr, 0, 0, 900, 600, SWP_NOZORDER);
    s.Dlg().m_wndTree.SetSelectedPath(dir.c_str());
    ASSERT_TRUE(MainDlgSession::PumpUntil(
        [&] { return s.Dlg().m_wndList.GetItemCount() == 40 && !s.Dlg().IsLoaderRunning(); }, 30000));
    MainDlgSession::Pump(300);
    const HWND list = s.List();

    struct Case {
        const char* what;
        int selected;      // -1: none
        bool scrollToEnd;  // the list scrolled to its last row first
        bool reload;       // F5 in the list instead of Tab into it
    };
    const Case cases[] = {
        {"Tab, nothing selected", -1, false, false},
        {"Tab, a selected row in view", 4, false, false},
        {"Tab, the selected row out of view", 0, true, false},
        {"F5 in the list: the rows listed anew", -1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::SetFocus(c.reload ? list : s.Tree());
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        if (c.selected >= 0) ListView_SetItemState(list, c.selected, LVIS_SELECTED, LVIS_SELECTED);
        ListView_EnsureVisible(list, c.scrollToEnd ? 39 : 0, FALSE);
        MainDlgSession::Pump(50);
        if (c.reload) {
            s.PressKey(VK_F5);
            ASSERT_TRUE(MainDlgSession::PumpUntil([&] {
                return !s.Dlg().IsLoaderRunning() && ::IsWindowEnabled(s.Tree()) && s.Dlg().m_wndList.GetItemCount() == 40;
            }, 30000));
        } else {
            s.PressKey(VK_TAB);
        }
        MainDlgSession::Pump(300);
        ASSERT_EQ(FocusName(s), "list");
        const int top = ListView_GetTopIndex(list);
        const bool selectedInView = c.selected >= top && c.selected < top + ListView_GetCountPerPage(list);
        const int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
        EXPECT_EQ(focused, selectedInView ? c.selected : top);
        ASSERT_GE(focused, 0);
        EXPECT_EQ(::SendMessageW(list, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS, 0) << "focus cues hidden";
        EXPECT_GT(FocusMarkPixels(list, focused), 20) << "the focus rectangle is drawn";
    }
}

}  // namespace
