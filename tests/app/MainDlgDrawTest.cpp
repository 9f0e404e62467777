// What the real main window and the dialogs it opens draw, looked at on the screen: the list after
// F9 and a divider drag, the window after a sizing (and how often each pane is drawn per step),
// the menu bar and toolbar after a header drag, where the dialogs first open, and the decoder's
// error box during a folder load.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AppGlobals.h"
#include "ConvProg.h"
#include "MainDlgTestSupport.h"
#include "MouseInput.h"
#include "PaintCounter.h"
#include "Processing.h"
#include "ResizeDlg.h"
#include "Screenshot.h"
#include "Section.h"
#include "TestAudio.h"
#include "resource.h"

namespace {

CRect ScreenRect(HWND hwnd)
{
    CRect r;
    ::GetWindowRect(hwnd, &r);
    return r;
}

// A folder among many siblings, so that the tree shows them all with a vertical scroll bar, and
// with `files` copies of one short MP3 in it.
std::wstring FolderAmongMany(const std::wstring& name, int files)
{
    const std::wstring parent = testaudio::TempDir(name);
    for (int i = 0; i < 80; ++i) ::CreateDirectoryW((parent + L"\\folder " + std::to_wstring(100 + i)).c_str(), nullptr);
    const std::wstring dir = parent + L"\\folder 140";
    if (files > 0) {
        const std::wstring first = dir + L"\\Song 100.mp3";
        if (!testaudio::WriteMp3(first, testaudio::Sine(44100, 2, 44100), 128)) return L"";
        for (int i = 1; i < files; ++i)
            ::CopyFileW(first.c_str(), (dir + L"\\Song " + std::to_wstring(100 + i) + L".mp3").c_str(), FALSE);
    }
    return dir;
}

// The empty list's tip changes with the clock every 6 seconds, and a step's two pictures must carry
// the same tip: start a step only with time enough left before the next change.
void WaitForTimeBeforeTheNextTip()
{
    MainDlgSession::PumpUntil([] { return ::GetTickCount() % 6000 < 2500; }, 7000);
}

std::string Hex(COLORREF c)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%06lX", static_cast<unsigned long>(c));
    return text;
}

bool HasVerticalScrollBar(HWND hwnd) { return (::GetWindowLongW(hwnd, GWL_STYLE) & WS_VSCROLL) != 0; }

// After the load, F9 twice and the divider dragged both ways with the mouse, with the list full
// of rows or empty (showing its tip): what the screen shows after each step, once the window has
// nothing left to do, must be what a complete repaint of the window shows. A pane that is only
// moved keeps the pixels it was copied with (the tree's scroll bar inside the list, blank or torn
// columns and headers, the tip twice), and nothing else draws them again.
TEST(MainDlgDraw, HidingTheTreeAndDraggingTheDividerDrawTheListAgain)
{
    struct Case {
        const wchar_t* name;
        int files;
    };
    for (const Case& c : {Case{L"listed", 70}, Case{L"empty", 0}}) {
        SCOPED_TRACE(testaudio::ToUtf8(c.name));
        const std::wstring dir = FolderAmongMany(std::wstring(L"draw-") + c.name, c.files);
        ASSERT_FALSE(dir.empty());
        MainDlgSession s;
        ASSERT_TRUE(s.Open());
        s.Dlg().m_wndTree.SetSelectedPath(dir.c_str());
        ASSERT_TRUE(MainDlgSession::PumpUntil(
            [&] {
                return s.Dlg().m_wndList.GetItemCount() == c.files && !s.Dlg().IsLoaderRunning() &&
                       s.Dlg().m_wndTree.GetSelectedPath().CompareNoCase(dir.c_str()) == 0;
            },
            30000));
        MainDlgSession::Pump(300);
        ASSERT_TRUE(HasVerticalScrollBar(s.Tree())) << "the tree shows all its folders";
        if (c.files) {
            ASSERT_TRUE(HasVerticalScrollBar(s.List())) << "the list holds more rows than it shows";
        }

        auto expectDrawnAgain = [&](const std::wstring& step) {
            EXPECT_LT(CountStalePixels(s.Hwnd(), (L"Main-" + std::wstring(c.name) + L"-" + step).c_str()), 30)
                << testaudio::ToUtf8(step);
        };
        // The list's repaint after the load comes in parts: all of them, every row drawn. (Not with
        // the empty list: its tip changes with the clock, at the next repaint.)
        if (c.files) {
            EXPECT_LT(CountStalePixels(s.List(), (L"Main-" + std::wstring(c.name) + L"-Loaded").c_str()), 30);
        }
        auto dragDivider = [&](int dx) {
            const CRect treeBefore = ScreenRect(s.Tree());
            CRect bar = s.Dlg().m_wndDivider.BarRect();
            s.Dlg().m_wndDivider.MapWindowPoints(nullptr, &bar);
            const CPoint from = bar.CenterPoint();
            MouseDrag(from, CPoint(from.x + dx, from.y));
            ASSERT_EQ(ScreenRect(s.Tree()).Width(), treeBefore.Width() + dx) << "the divider moved";
        };

        WaitForTimeBeforeTheNextTip();
        s.PressKey(VK_F9);
        ASSERT_FALSE(::IsWindowVisible(s.Tree()));
        expectDrawnAgain(L"TreeHidden");

        WaitForTimeBeforeTheNextTip();
        s.PressKey(VK_F9);
        ASSERT_TRUE(::IsWindowVisible(s.Tree()));
        expectDrawnAgain(L"TreeShown");

        WaitForTimeBeforeTheNextTip();
        dragDivider(150);
        expectDrawnAgain(L"DividerDraggedRight");

        WaitForTimeBeforeTheNextTip();
        dragDivider(-200);
        expectDrawnAgain(L"DividerDraggedLeft");
    }
}

// The window sized by its bottom-right corner with the mouse, larger and smaller, with a full list
// and the tree: every step ends showing what a complete repaint shows.
TEST(MainDlgDraw, SizingTheWindowWithTheMouseDrawsEverythingAgain)
{
    const std::wstring dir = FolderAmongMany(L"draw-sized", 70);
    ASSERT_FALSE(dir.empty());
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    s.Dlg().m_wndTree.SetSelectedPath(dir.c_str());
    ASSERT_TRUE(MainDlgSession::PumpUntil(
        [&] { return s.Dlg().m_wndList.GetItemCount() == 70 && !s.Dlg().IsLoaderRunning(); }, 30000));
    s.Dlg().ShowWindow(SW_RESTORE);
    s.Dlg().SetWindowPos(nullptr, 60, 40, 900, 650, SWP_NOZORDER);
    MainDlgSession::Pump(300);
    for (const CSize d : {CSize(250, 200), CSize(-350, -300)}) {
        const CRect before = ScreenRect(s.Hwnd());
        const CPoint from(before.right - 2, before.bottom - 2);
        MouseDrag(from, CPoint(from.x + d.cx, from.y + d.cy));
        ASSERT_EQ(ScreenRect(s.Hwnd()).Size(), CSize(before.Width() + d.cx, before.Height() + d.cy))
            << "the corner sized the window";
        EXPECT_LT(CountStalePixels(s.Hwnd(), d.cx > 0 ? L"Main-Enlarged" : L"Main-Shrunk"), 30) << d.cx << " x " << d.cy;
    }
}

// Each step of a sizing draws every pane and bar exactly once (a paint of the full list costs as
// much as a screenful of rows), sized by its corner with the mouse and by SetWindowPos alone.
// Once means frames and backgrounds too, as one complete repaint of the window draws them. With
// drawing left on while the controls move, the divider, the toolbar and the status bar get their
// frame and background drawn at the new place as they move, and all of it again by the repaint
// right after: twice the work, and bare bars wherever the screen shows what lies in between. Wine
// hands a window's pixels to the X server only when its thread next looks at its queue, after the
// repaint, so under Wine that in-between picture never reaches the screen: the test counts the
// drawing messages instead of comparing pixels.
TEST(MainDlgDraw, EachStepOfASizingDrawsEveryPaneOnce)
{
    const std::wstring dir = FolderAmongMany(L"draw-steps", 70);
    ASSERT_FALSE(dir.empty());
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    const DWORD opened = ::GetTickCount();
    s.Dlg().m_wndTree.SetSelectedPath(dir.c_str());
    ASSERT_TRUE(MainDlgSession::PumpUntil(
        [&] { return s.Dlg().m_wndList.GetItemCount() == 70 && !s.Dlg().IsLoaderRunning(); }, 30000));
    s.Dlg().ShowWindow(SW_RESTORE);
    s.Dlg().SetWindowPos(nullptr, 60, 40, 900, 650, SWP_NOZORDER);
    // The layout is done once more, with everything drawn again, 3 seconds after start-up.
    MainDlgSession::PumpUntil([&] { return ::GetTickCount() - opened > 3500; }, 5000);
    MainDlgSession::Pump(300);

    struct Way {
        const char* name;
        std::function<void()> size;
    };
    const Way ways[] = {
        {"the corner dragged with the mouse",
         [&] {
             const CRect frame = ScreenRect(s.Hwnd());
             const CPoint from(frame.right - 2, frame.bottom - 2);
             MouseDrag(from, CPoint(from.x + 200, from.y + 150));
         }},
        {"SetWindowPos",
         [&] {
             for (int i = 1; i <= 6; ++i) {
                 s.Dlg().SetWindowPos(nullptr, 0, 0, 1000 - 30 * i, 750 - 25 * i,
                                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                 MainDlgSession::Pump(0);
             }
         }},
    };
    const std::pair<HWND, const char*> panes[] = {
        {s.List(), "list"}, {s.Tree(), "tree"}, {s.ToolBar(), "toolbar"}, {s.StatusBar(), "status bar"}};
    const HWND divider = s.Dlg().m_wndDivider.m_hWnd;
    PaintCounter counts({s.Hwnd(), s.List(), s.Tree(), s.ToolBar(), s.StatusBar(), divider});

    // How often one complete repaint of the window draws the frame and the background of each
    // pane and of the divider (a pane may ask its parent for its background as well).
    std::vector<std::pair<HWND, const char*>> framed(std::begin(panes), std::end(panes));
    framed.push_back({divider, "divider"});
    const std::pair<UINT, const char*> drawings[] = {{WM_NCPAINT, "frames"}, {WM_ERASEBKGND, "backgrounds"}};
    counts.Reset();
    RedrawWindowAndChildren(s.Hwnd());
    std::map<HWND, std::map<UINT, int>> once;
    for (const auto& pane : framed)
        for (const auto& drawing : drawings) once[pane.first][drawing.first] = counts.Count(pane.first, drawing.first);
    ASSERT_GT(once[s.StatusBar()][WM_NCPAINT] + once[s.StatusBar()][WM_ERASEBKGND], 0);

    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        counts.Reset();
        way.size();
        MainDlgSession::Pump(300);
        const int steps = counts.Count(s.Hwnd(), WM_SIZE);
        ASSERT_GT(steps, 1);
        for (const auto& pane : panes) EXPECT_EQ(counts.Count(pane.first), steps) << pane.second << " paints";
        for (const auto& pane : framed)
            for (const auto& drawing : drawings)
                EXPECT_EQ(counts.Count(pane.first, drawing.first), steps * once[pane.first][drawing.first])
                    << pane.second << " " << drawing.second << " over " << steps << " steps";
    }
}

// A click on another folder with the list full: while its files load (the list's drawing off
// meanwhile), the list shows no row of the folder before, only its background (and the empty
// list's tip); then the new rows, completely drawn.
TEST(MainDlgDraw, AnotherFolderShowsTheListEmptyWhileItsFilesLoad)
{
    const std::wstring first = FolderAmongMany(L"draw-first", 70);
    ASSERT_FALSE(first.empty());
    const std::wstring second = testaudio::TempDir(L"draw-second");
    for (int i = 0; i < 300; ++i)
        ::CopyFileW((first + L"\\Song 100.mp3").c_str(), (second + L"\\Next " + std::to_wstring(i) + L".mp3").c_str(),
                    FALSE);
    MainDlgSession::Options options;
    options.loaderPauseMs = 10;  // the second load takes seconds
    MainDlgSession s(options);
    ASSERT_TRUE(s.Open());
    s.Dlg().m_wndTree.SetSelectedPath(first.c_str());
    ASSERT_TRUE(MainDlgSession::PumpUntil(
        [&] { return s.Dlg().m_wndList.GetItemCount() == 70 && !s.Dlg().IsLoaderRunning(); }, 30000));
    MainDlgSession::Pump(300);

    s.Dlg().m_wndTree.SetSelectedPath(second.c_str());
    // The load has begun listing its rows (unseen until it ends): the old rows went before.
    ASSERT_TRUE(MainDlgSession::PumpUntil(
        [&] {
            const int count = s.Dlg().m_wndList.GetItemCount();
            return count > 0 && count < 100 && s.Dlg().m_wndList.GetItemText(0, COL_NAME).Left(4) == L"Next";
        },
        5000));
    CRect rows;
    s.Dlg().m_wndList.GetClientRect(&rows);
    CRect header;
    ::GetWindowRect(HWND(::SendMessageW(s.List(), LVM_GETHEADER, 0, 0)), &header);
    s.Dlg().m_wndList.ClientToScreen(&rows);
    rows.top = header.bottom;
    const WindowPicture shown = SettledGrab(rows);
    ASSERT_TRUE(s.Dlg().IsLoaderRunning()) << "the picture was taken during the load";
    // The list's white, and the tip's blue on it (red and green alike, blue full); not counted
    // where the busy indicator may show over the list.
    auto notEmptyList = [](COLORREF c) {
        return GetBValue(c) < 0xF8 || std::abs(int(GetRValue(c)) - int(GetGValue(c))) > 4;
    };
    CRect indicator(0, 0, 0, 0);
    if (g_dlgProcessing.GetSafeHwnd() && g_dlgProcessing.IsWindowVisible()) {
        g_dlgProcessing.GetWindowRect(&indicator);
        indicator.OffsetRect(-rows.left, -rows.top);
    }
    EXPECT_LT(shown.Count(notEmptyList) - shown.Count(indicator, notEmptyList), 10)
        << "pixels of the old rows on the screen";

    ASSERT_TRUE(MainDlgSession::PumpUntil(
        [&] { return s.Dlg().m_wndList.GetItemCount() == 300 && !s.Dlg().IsLoaderRunning(); }, 60000));
    MainDlgSession::Pump(300);
    EXPECT_LT(CountStalePixels(s.List(), L"Main-SecondLoaded"), 30);
}

TEST(MainDlgDraw, DraggingAColumnHeaderLeavesNothingBlackBehind)
{
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    MainDlgSession::Pump(200);
    HWND header = ListView_GetHeader(s.List());
    ASSERT_TRUE(header);
    CRect item;
    ASSERT_TRUE(Header_GetItemRect(header, COL_TYPE, &item));
    ::MapWindowPoints(header, nullptr, reinterpret_cast<POINT*>(&item), 2);
    const CRect list = ScreenRect(s.List());
    // Above the header (menu bar, toolbar) and left of it (the tree), up to the dragged item.
    const CRect above(0, 0, item.right, item.top);
    const CRect left(0, item.top, list.left, item.bottom);
    const WindowPicture aboveBefore = GrabScreen(above), leftBefore = GrabScreen(left);

    const int orderBefore = [&] {
        HDITEMW hdi = {};
        hdi.mask = HDI_ORDER;
        Header_GetItem(header, COL_TYPE, &hdi);
        return hdi.iOrder;
    }();
    MouseDrag(item.CenterPoint(), CPoint(item.CenterPoint().x + 320, item.CenterPoint().y), 12);
    MainDlgSession::Pump(100);
    HDITEMW hdi = {};
    hdi.mask = HDI_ORDER;
    Header_GetItem(header, COL_TYPE, &hdi);
    ASSERT_GT(hdi.iOrder, orderBefore) << "the column moved to the right";

    const WindowPicture aboveAfter = GrabScreen(above), leftAfter = GrabScreen(left);
    auto changedToBlack = [](const WindowPicture& before, const WindowPicture& after) {
        int n = 0;
        for (size_t i = 0; i < before.pixels.size() && i < after.pixels.size(); ++i)
            n += after.pixels[i] == RGB(0, 0, 0) && before.pixels[i] != RGB(0, 0, 0);
        return n;
    };
    EXPECT_LT(changedToBlack(aboveBefore, aboveAfter), 10) << "menu bar and toolbar";
    EXPECT_LT(changedToBlack(leftBefore, leftAfter), 10) << "the tree beside the header";
}

// Runs a modal dialog through `open` on this thread; when it has opened its window rectangle is
// taken and `close` is asked to end it (until it has).
CRect FirstPlace(const std::function<void()>& open, const std::function<void(HWND)>& close)
{
    static CRect s_rect;
    static HWND s_main;
    static std::function<void(HWND)> s_close;
    s_rect.SetRectEmpty();
    s_main = ::GetActiveWindow();
    s_close = close;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND active = ::GetActiveWindow();
        if (!active || active == s_main || !::IsWindowVisible(active)) return;
        if (s_rect.IsRectEmpty()) ::GetWindowRect(active, &s_rect);
        s_close(active);
    });
    open();
    ::KillTimer(nullptr, timer);
    return s_rect;
}

void CloseWithCancel(HWND dlg) { ::PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0); }

TEST(MainDlgDraw, DialogsFirstOpenCentredOverTheMainWindow)
{
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    MainDlgSession::Pump(100);
    const CPoint centre = ScreenRect(s.Hwnd()).CenterPoint();
    auto expectCentred = [&](const CRect& r, const char* what) {
        ASSERT_FALSE(r.IsRectEmpty()) << what << " did not open";
        EXPECT_NEAR(r.CenterPoint().x, centre.x, 1) << what;
        EXPECT_NEAR(r.CenterPoint().y, centre.y, 1) << what;
    };
    expectCentred(FirstPlace([&] { s.SendCommand(ID_OPTIONS); }, CloseWithCancel), "Options");
    expectCentred(FirstPlace([&] { s.SendCommand(ID_ABOUT); }, CloseWithCancel), "About");
    expectCentred(FirstPlace(
                      [] {
                          CSection dlg;
                          dlg.m_nCutLength = 90;
                          dlg.m_strFilePath = L"C:\\Music\\Song.mp3";
                          dlg.DoModal();
                      },
                      CloseWithCancel),
                  "Cut section");

    // The progress dialog, until it has stored a placement; then the stored one wins.
    auto progress = [] {
        CConvProg dlg(nullptr);
        dlg.m_nMode = CONV_MODE_SPLIT;
        dlg.DoModal();
    };
    CPoint movedTo(37, 41);
    auto closeWhenFinished = [&](HWND dlg) {
        wchar_t text[32] = L"";
        ::GetDlgItemTextW(dlg, IDCANCEL, text, 32);
        if (std::wstring(text) != L"Finish") return;
        ::SetWindowPos(dlg, nullptr, movedTo.x, movedTo.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        CloseWithCancel(dlg);
    };
    expectCentred(FirstPlace(progress, closeWhenFinished), "Progress");
    EXPECT_EQ(FirstPlace(progress, closeWhenFinished).TopLeft(), movedTo) << "the stored placement";
}

// The decoder's "Trouble with mpg123" box for a broken file, shown while a folder loads, comes up
// in front of the busy indicator with the keyboard focus: Enter closes it. The broken file is
// read first and many files after it, so that the load is still busy (and the indicator due)
// while the box is up.
TEST(MainDlgDraw, DecoderErrorBoxStaysInFrontOfTheBusyIndicator)
{
    const std::wstring dir = testaudio::TempDir(L"draw-broken");
    {
        HANDLE h = ::CreateFileW((dir + L"\\broken.mp3").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD done = 0;
        ::WriteFile(h, "just some text, no audio\r\n", 26, &done, nullptr);
        ::CloseHandle(h);
    }
    // A folder's own files are read before its sub-folders' (a load with Ctrl).
    const std::wstring more = dir + L"\\more";
    ::CreateDirectoryW(more.c_str(), nullptr);
    const int kMoreFiles = 600;
    testaudio::WriteMp3(more + L"\\src.tmp", testaudio::Sine(44100, 2, 44100 / 4), 128);
    for (int i = 0; i < kMoreFiles; ++i)
        ASSERT_TRUE(::CopyFileW((more + L"\\src.tmp").c_str(), (more + L"\\f" + std::to_wstring(1000 + i) + L".mp3").c_str(), FALSE));
    ::DeleteFileW((more + L"\\src.tmp").c_str());
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    MainDlgSession::Pump(100);
    // Real boxes for this test.
    AfxMessageBoxHook previous = AfxSetMessageBoxHook(
        [](HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) { return ::MessageBoxW(owner, text, caption, type); });

    struct Seen {
        HWND box = nullptr;
        bool indicatorShown = false, indicatorAbove = false, boxActive = false, closedByEnter = false, busy = false;
    } seen;
    std::atomic<bool> stop(false);
    const DWORD ui = ::GetCurrentThreadId();
    HWND indicator = g_dlgProcessing.GetSafeHwnd();
    std::thread watcher([&] {
        auto findBox = [ui]() -> HWND {
            HWND found = nullptr;
            ::EnumThreadWindows(
                ui,
                [](HWND w, LPARAM p) {
                    wchar_t cls[16] = L"", text[64] = L"";
                    ::GetClassNameW(w, cls, 16);
                    ::GetDlgItemTextW(w, 0xFFFF, text, 64);
                    if (std::wstring(cls) == L"#32770" && ::IsWindowVisible(w) &&
                        std::wstring(text).rfind(L"Trouble with mpg123", 0) == 0) {
                        *reinterpret_cast<HWND*>(p) = w;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&found));
            return found;
        };
        for (DWORD start = ::GetTickCount(); !seen.box && !stop && ::GetTickCount() - start < 15000; ::Sleep(20))
            seen.box = findBox();
        if (!seen.box) return;
        // Long enough for the indicator's half-second delay to have run out.
        for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 1500 && !::IsWindowVisible(indicator);)
            ::Sleep(20);
        ::Sleep(100);
        seen.indicatorShown = ::IsWindowVisible(indicator) != FALSE;
        seen.busy = g_bBusy != FALSE;
        for (HWND w = ::GetWindow(seen.box, GW_HWNDPREV); w; w = ::GetWindow(w, GW_HWNDPREV))
            if (w == indicator) seen.indicatorAbove = true;
        GUITHREADINFO info = {};
        info.cbSize = sizeof(info);
        ::GetGUIThreadInfo(ui, &info);
        seen.boxActive = info.hwndActive == seen.box;
        INPUT keys[2] = {};
        keys[0].type = keys[1].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        ::SendInput(2, keys, sizeof(INPUT));
        for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 3000 && ::IsWindow(seen.box);) ::Sleep(20);
        seen.closedByEnter = !::IsWindow(seen.box);
        if (::IsWindow(seen.box)) ::PostMessageW(seen.box, WM_COMMAND, IDOK, 0);  // do not hang the test
    });

    std::vector<INPUT> ctrl(2);
    ctrl[0].type = ctrl[1].type = INPUT_KEYBOARD;
    ctrl[0].ki.wVk = ctrl[1].ki.wVk = VK_CONTROL;
    ctrl[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(1, &ctrl[0], sizeof(INPUT));
    MainDlgSession::Pump(100);
    s.Dlg().m_wndTree.SetSelectedPath(dir.c_str());
    ::SendInput(1, &ctrl[1], sizeof(INPUT));
    const bool idle = MainDlgSession::PumpUntil([&] { return seen.box && !s.Dlg().IsLoaderRunning(); }, 30000);
    stop = true;
    watcher.join();
    AfxSetMessageBoxHook(previous);
    ASSERT_TRUE(idle);
    ASSERT_TRUE(seen.box) << "no error box came";
    EXPECT_TRUE(seen.busy) << "the load ended while the box was up: nothing to cover it";
    EXPECT_FALSE(seen.indicatorShown && seen.indicatorAbove) << "the busy indicator covers the box";
    EXPECT_TRUE(seen.boxActive) << "the box does not have the keyboard";
    EXPECT_TRUE(seen.closedByEnter);
    EXPECT_EQ(s.Dlg().m_wndList.GetItemCount(), 1 + kMoreFiles) << "the broken file is listed (as a dead row)";
}

// The folder tree, enabled after a load and after F9 twice, shows one background: each folder's name
// sits on the tree's own colour (the window colour unless one was set), and the row right of the
// name shows that same colour, not a grey with a white box round each name.
TEST(MainDlgDraw, FolderNamesSitOnTheTreesOwnBackground)
{
    const std::wstring dir = testaudio::TempDir(L"draw-tree-colour");
    for (const wchar_t* name : {L"\\alpha", L"\\beta", L"\\gamma"}) ::CreateDirectoryW((dir + name).c_str(), nullptr);
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    auto& tree = s.Dlg().m_wndTree;
    tree.SetSelectedPath(dir.c_str());
    ASSERT_TRUE(MainDlgSession::PumpUntil(
        [&] { return !s.Dlg().IsLoaderRunning() && tree.GetSelectedPath().CompareNoCase(dir.c_str()) == 0; }, 30000));
    tree.Expand(tree.GetSelectedItem(), TVE_EXPAND);
    MainDlgSession::Pump(300);
    COLORREF background = static_cast<COLORREF>(tree.SendMessage(TVM_GETBKCOLOR));
    if (background == CLR_NONE) background = ::GetSysColor(COLOR_WINDOW);

    auto expectOneBackground = [&](const char* step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(::IsWindowEnabled(s.Tree()) && ::IsWindowVisible(s.Tree()));
        CRect client;
        tree.GetClientRect(&client);
        const WindowPicture shown = SettledGrab(ScreenRect(s.Tree()));
        CPoint origin(0, 0);
        tree.ClientToScreen(&origin);
        origin.Offset(-ScreenRect(s.Tree()).left, -ScreenRect(s.Tree()).top);
        int rows = 0;
        for (HTREEITEM item = tree.GetFirstVisibleItem(); item; item = TreeView_GetNextVisible(s.Tree(), item)) {
            CRect label;
            if (!tree.GetItemRect(item, &label, TRUE) || label.bottom > client.bottom) break;
            if (item == tree.GetSelectedItem() || label.right + 4 >= client.right) continue;
            ++rows;
            const std::string name = CStringA(tree.GetItemText(item)).GetString();
            label.OffsetRect(origin);
            // Between and around the letters: the label's own background covers most of its box.
            const int onBackground = shown.Count(label, [&](COLORREF c) { return c == background; });
            EXPECT_GT(onBackground, label.Width() * label.Height() / 2) << name << "'s label background";
            const CPoint right(label.right + 2, label.CenterPoint().y);
            EXPECT_EQ(Hex(shown.At(right.x, right.y)), Hex(background)) << "right of " << name;
        }
        EXPECT_GE(rows, 3) << "folders looked at";
    };
    expectOneBackground("after the load");
    s.PressKey(VK_F9);
    s.PressKey(VK_F9);
    expectOneBackground("after F9 twice");
}

}  // namespace
