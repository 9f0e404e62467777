// Redraw cost benchmark (not a test). Run it with:
//     ./scripts/bench-redraw.sh          (builds, then runs build/bench/redraw_bench.exe under Wine
//                                         on a private display)
// It opens the real main window with 2,000 rows in the list, then, with real mouse input, drags
// the divider between the tree and the list and sizes the window by its bottom-right corner. For
// each it prints how many mouse moves, WM_SIZE messages and list paints there were and how long
// the window took to handle them (the longest and the total), so that a redraw that runs on every
// mouse move or every WM_SIZE shows as paints and milliseconds. The bars, the size grip and the
// panes' own WM_SIZE are listed when they came, to show where the rest of a step goes. Last, the
// window is sized without the mouse, and the paints per WM_SIZE are weighed against the target:
// one paint of each pane, and a WM_SIZE that costs at most twice one list and one tree paint.
#include <afx.h>

#include <cstdio>
#include <string>

#include "MainDlgTestSupport.h"
#include "MouseInput.h"
#include "TestAudio.h"

namespace {

const int kFiles = 2000;

double Now()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / double(f.QuadPart);
}

// Counts and times some messages of one window, through a wrapped window procedure (a message
// hook would make every sent message a round trip to the server under Wine). The times nest: a
// list paint made inside the window's WM_SIZE counts in both.
struct Watch {
    UINT message = 0;
    const char* name = "";
    int count = 0;
    double total = 0, longest = 0;
    void Reset() { count = 0, total = longest = 0; }
};
struct Watched {
    const char* window = "";
    HWND hwnd = nullptr;
    WNDPROC old = nullptr;
    Watch watches[6];
};
enum { kDialog, kDivider, kList, kTree, kReBar, kToolBar, kStatusBar, kGrip, kWatched };
Watched g_watched[kWatched];

template <int N>
LRESULT CALLBACK WatchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Watched& w = g_watched[N];
    const double t0 = Now();
    const LRESULT r = CallWindowProcW(w.old, hwnd, message, wParam, lParam);
    const double t = Now() - t0;
    for (Watch& watch : w.watches)
        if (watch.message && watch.message == message) {
            ++watch.count;
            watch.total += t;
            if (t > watch.longest) watch.longest = t;
        }
    return r;
}

struct Message {
    UINT id;
    const char* name;
};

template <int N>
void WatchWindow(const char* window, HWND hwnd, std::initializer_list<Message> messages)
{
    Watched& w = g_watched[N];
    w.window = window;
    w.hwnd = hwnd;
    if (!hwnd) return;
    int i = 0;
    for (const Message& m : messages) w.watches[i].message = m.id, w.watches[i++].name = m.name;
    w.old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchProc<N>)));
}

void ResetAll()
{
    for (Watched& w : g_watched)
        for (Watch& watch : w.watches) watch.Reset();
}

const Watch& Find(int window, UINT message)
{
    static const Watch none;
    for (const Watch& watch : g_watched[window].watches)
        if (watch.message == message) return watch;
    return none;
}

// The window's WM_SIZE, the divider's mouse moves and the panes' paints always; the rest when
// they came at all.
void PrintAll()
{
    for (int i = 0; i < kWatched; ++i)
        for (const Watch& w : g_watched[i].watches) {
            if (!w.message) continue;
            const bool always = (i == kDialog && w.message == WM_SIZE) || (i == kDivider && w.message == WM_MOUSEMOVE) ||
                                ((i == kList || i == kTree) && w.message == WM_PAINT);
            if (!always && !w.count) continue;
            std::printf("    %-10s %-14s %4d, %7.1f ms in all, longest %6.1f ms\n", g_watched[i].window, w.name,
                        w.count, w.total * 1000, w.longest * 1000);
        }
}

std::wstring MakeFolder()
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    const std::wstring dir = std::wstring(base) + L"sundral-redraw-bench";
    const std::wstring last = dir + L"\\song" + std::to_wstring(kFiles - 1) + L".mp3";
    if (GetFileAttributesW(last.c_str()) != INVALID_FILE_ATTRIBUTES) return dir;
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring first = dir + L"\\song0.mp3";
    testaudio::WriteMp3(first, testaudio::Sine(44100, 2, 44100), 128);
    for (int i = 1; i < kFiles; ++i)
        CopyFileW(first.c_str(), (dir + L"\\song" + std::to_wstring(i) + L".mp3").c_str(), FALSE);
    return dir;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const int steps = argc > 1 ? _wtoi(argv[1]) : 40;
    const std::wstring dir = MakeFolder();
    MainDlgSession s;
    if (!s.Open()) {
        std::printf("the main window did not open\n");
        return 1;
    }
    s.Dlg().m_wndTree.SetSelectedPath(dir.c_str());
    while (s.Dlg().IsLoaderRunning() || s.Dlg().m_wndList.GetItemCount() < kFiles) {
        MainDlgSession::Pump(0);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    MainDlgSession::Pump(300);
    std::printf("%d rows listed; %d mouse steps per drag\n", s.Dlg().m_wndList.GetItemCount(), steps);

#define MSG(m) Message{m, #m}
    WatchWindow<kDialog>("window", s.Hwnd(), {MSG(WM_SIZE), MSG(WM_PAINT), MSG(WM_ERASEBKGND)});
    WatchWindow<kDivider>("divider", s.Dlg().m_wndDivider.m_hWnd, {MSG(WM_MOUSEMOVE), MSG(WM_SIZE), MSG(WM_PAINT)});
    WatchWindow<kList>("list", s.List(), {MSG(WM_PAINT), MSG(WM_ERASEBKGND), MSG(WM_SIZE), MSG(WM_NCCALCSIZE), MSG(WM_WINDOWPOSCHANGED), MSG(WM_NCPAINT)});
    WatchWindow<kTree>("tree", s.Tree(), {MSG(WM_PAINT), MSG(WM_ERASEBKGND), MSG(WM_SIZE), MSG(WM_NCCALCSIZE), MSG(WM_WINDOWPOSCHANGED), MSG(WM_NCPAINT)});
    WatchWindow<kReBar>("rebar", s.ReBar(), {MSG(WM_PAINT), MSG(WM_ERASEBKGND), MSG(WM_SIZE)});
    WatchWindow<kToolBar>("toolbar", s.ToolBar(), {MSG(WM_PAINT), MSG(WM_ERASEBKGND), MSG(WM_SIZE)});
    WatchWindow<kStatusBar>("status bar", s.StatusBar(), {MSG(WM_PAINT), MSG(WM_ERASEBKGND), MSG(WM_SIZE)});
    WatchWindow<kGrip>("size grip", s.Dlg().m_grip.m_hWnd, {MSG(WM_PAINT), MSG(WM_ERASEBKGND), MSG(WM_SIZE)});
#undef MSG

    // The divider, 300 pixels to the right and back.
    for (int dx : {300, -300}) {
        CRect bar = s.Dlg().m_wndDivider.BarRect();
        s.Dlg().m_wndDivider.MapWindowPoints(nullptr, &bar);
        const CPoint from = bar.CenterPoint();
        ResetAll();
        const double t0 = Now();
        MouseDrag(from, CPoint(from.x + dx, from.y), steps);
        std::printf("  divider dragged by %d (%.0f ms with the pauses between steps):\n", dx, (Now() - t0) * 1000);
        PrintAll();
    }

    // The window, restored to a normal size first, then sized by its bottom-right corner.
    s.Dlg().ShowWindow(SW_RESTORE);
    s.Dlg().SetWindowPos(nullptr, 60, 40, 900, 650, SWP_NOZORDER | SWP_NOACTIVATE);
    MainDlgSession::Pump(300);
    for (CSize d : {CSize(300, 250), CSize(-300, -250)}) {
        CRect frame;
        s.Dlg().GetWindowRect(&frame);
        const CPoint from(frame.right - 2, frame.bottom - 2);
        ResetAll();
        const double t0 = Now();
        MouseDrag(from, CPoint(from.x + d.cx, from.y + d.cy), steps);
        CRect after;
        s.Dlg().GetWindowRect(&after);
        std::printf("  window sized by %d x %d to %d x %d (%.0f ms with the pauses between steps):\n", int(d.cx), int(d.cy),
                    int(after.Width()), int(after.Height()), (Now() - t0) * 1000);
        PrintAll();
    }
    // The same sizes again without the mouse, each WM_SIZE alone: the cost of one step of a
    // sizing, steadier than the few steps a mouse drag gets through.
    ResetAll();
    const int sizes = 20;
    for (int i = 0; i < sizes; ++i) {
        const int grow = (i % 10) * 30;
        s.Dlg().SetWindowPos(nullptr, 0, 0, 900 + grow, 650 + grow, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        MainDlgSession::Pump(0);
    }
    std::printf("  window sized %d times by SetWindowPos, each then left to finish its painting:\n", sizes);
    PrintAll();
    // What one step of a sizing should cost: each pane painted once, and the rest of the step no
    // dearer than those paints.
    const Watch& size = Find(kDialog, WM_SIZE);
    const Watch& listPaint = Find(kList, WM_PAINT);
    const Watch& treePaint = Find(kTree, WM_PAINT);
    if (size.count && listPaint.count && treePaint.count) {
        const double perSize = size.total * 1000 / size.count;
        const double panes = listPaint.total * 1000 / listPaint.count + treePaint.total * 1000 / treePaint.count;
        const double listPerSize = double(listPaint.count) / size.count;
        const double treePerSize = double(treePaint.count) / size.count;
        std::printf("    per WM_SIZE: %.1f ms; %.2f list paints, %.2f tree paints\n", perSize, listPerSize, treePerSize);
        std::printf("    one list paint + one tree paint: %.1f ms; target per WM_SIZE: at most %.1f ms, one paint of each\n",
                    panes, 2 * panes);
        const bool met = perSize <= 2 * panes && listPerSize <= 1.0 && treePerSize <= 1.0;
        std::printf("    target %s\n", met ? "met" : "MISSED");
    }
    s.Close();
    return 0;
}
