// Redraw cost benchmark (not a test). Run it with:
//     ./scripts/bench-redraw.sh          (builds, then runs build/bench/redraw_bench.exe under Wine
//                                         on a private display)
// It opens the real main window with 2,000 rows in the list, then, with real mouse input, drags
// the divider between the tree and the list and sizes the window by its bottom-right corner. For
// each it prints how many mouse moves, WM_SIZE messages and list paints there were and how long
// the window took to handle them (the longest and the total), so that a redraw that runs on every
// mouse move or every WM_SIZE shows as paints and milliseconds.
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
// hook would make every sent message a round trip to the server under Wine).
struct Watch {
    UINT message = 0;
    int count = 0;
    double total = 0, longest = 0;
    void Reset() { count = 0, total = longest = 0; }
};
struct Watched {
    HWND hwnd = nullptr;
    WNDPROC old = nullptr;
    Watch watches[3];
};
Watched g_watched[4];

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

template <int N>
void WatchWindow(HWND hwnd, std::initializer_list<UINT> messages)
{
    Watched& w = g_watched[N];
    w.hwnd = hwnd;
    int i = 0;
    for (UINT m : messages) w.watches[i++].message = m;
    w.old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchProc<N>)));
}

void ResetAll()
{
    for (Watched& w : g_watched)
        for (Watch& watch : w.watches) watch.Reset();
}

void Print(const char* window, const Watch& w, const char* name)
{
    std::printf("    %-8s %-14s %4d, %7.1f ms in all, longest %6.1f ms\n", window, name, w.count, w.total * 1000,
                w.longest * 1000);
}

void PrintAll()
{
    // 0 dialog, 1 divider, 2 list, 3 tree
    Print("window", g_watched[0].watches[0], "WM_SIZE");
    Print("divider", g_watched[1].watches[0], "WM_MOUSEMOVE");
    Print("divider", g_watched[1].watches[1], "WM_SIZE");
    Print("list", g_watched[2].watches[0], "WM_PAINT");
    Print("list", g_watched[2].watches[1], "WM_ERASEBKGND");
    Print("tree", g_watched[3].watches[0], "WM_PAINT");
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

    WatchWindow<0>(s.Hwnd(), {WM_SIZE});
    WatchWindow<1>(s.Dlg().m_wndDivider.m_hWnd, {WM_MOUSEMOVE, WM_SIZE});
    WatchWindow<2>(s.List(), {WM_PAINT, WM_ERASEBKGND});
    WatchWindow<3>(s.Tree(), {WM_PAINT});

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
    std::printf("    per WM_SIZE: %.1f ms\n", g_watched[0].watches[0].total * 1000 / g_watched[0].watches[0].count);
    s.Close();
    return 0;
}
