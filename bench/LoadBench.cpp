// File-list loading benchmark (not a test). Run it with:
//     ./scripts/bench-load.sh [--files N] [--profile]
// (builds, then runs build/bench/load_bench.exe under Wine on a private display).
// It generates a folder of N MP3 files with ID3v2 tags (default 2,000; kept between runs in the
// temporary folder, one folder per N), times reading them without any window, then opens the real
// main window with the folder tree open down to the folder above, selects the folder as a click
// does and serves the window's messages as the program's own loop does until the load has ended.
// It prints:
//   - the window thread's time spent listing rows, per 400 rows (a cost that grows with the row
//     count shows here);
//   - when all rows were listed, the files listed per second, and that time as a multiple of
//     reading the same files alone;
//   - the longest time the window took to answer a message sent from another thread every 10 ms
//     during the load (while the rows came in, and in the whole load with the closing sort and
//     repaint);
//   - the time of a sort of all rows by two keys;
//   - what a click on another folder costs with all those rows listed (the list is cleared);
//   - the process's peak memory.
// --profile adds where the window thread's time went: per window and message, the calls and
// their time (nested calls counted in their callers too), every single message over 12 ms, and
// what one repaint of the list costs, feature by feature.
#include <afx.h>

#include <commctrl.h>
#include <psapi.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include <mpg123.h>

#include "FileProbe.h"
#include "MainDlgTestSupport.h"
#include "Processing.h"
#include "TestAudio.h"

namespace {

double Now()
{
    static LARGE_INTEGER f = [] {
        LARGE_INTEGER q;
        QueryPerformanceFrequency(&q);
        return q;
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / double(f.QuadPart);
}

// ---- Where the window thread's time goes (--profile) ----
// Window procedures are wrapped rather than hooked: under Wine a WH_CALLWNDPROC hook makes every
// message the thread sends a round trip to the server, which would be measured as our own cost.
enum ProfWindow { PW_LIST, PW_LIST_PARENT, PW_HEADER, PW_INDICATOR, PW_MAIN, PW_COUNT };
const char* const kProfNames[PW_COUNT] = {"list", "list's parent", "list header", "busy indicator", "main window"};
bool g_profile = false;
double g_start = 0;
std::map<std::pair<int, UINT>, std::pair<double, long>> g_prof;
WNDPROC g_oldProcs[PW_COUNT];

UINT ProfKey(UINT message, LPARAM lParam)
{
    // Notifications by their code (high bit set).
    if (message == WM_NOTIFY && lParam) return 0x80000000u | (reinterpret_cast<NMHDR*>(lParam)->code & 0xFFFF);
    return message;
}

void ProfAdd(int window, UINT key, double seconds)
{
    auto& e = g_prof[{window, key}];
    e.first += seconds;
    e.second++;
    if (seconds > 0.012)
        std::printf("    (%.2f s: %s, message %#x took %.1f ms)\n", Now() - g_start, kProfNames[window], key,
                    seconds * 1000);
}

template <int W> LRESULT CALLBACK ProfProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const double t0 = Now();
    const UINT key = ProfKey(message, lParam);
    const LRESULT r = CallWindowProcW(g_oldProcs[W], hwnd, message, wParam, lParam);
    ProfAdd(W, key, Now() - t0);
    return r;
}

void Wrap(HWND hwnd, WNDPROC proc, int window)
{
    if (hwnd) g_oldProcs[window] = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, LONG_PTR(proc)));
}

void Unwrap(HWND hwnd, int window)
{
    if (hwnd && g_oldProcs[window]) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, LONG_PTR(g_oldProcs[window]));
}

// ---- The main window's procedure, wrapped to follow the load ----
// WM_LOADER_REQUEST's wParam (a LoaderRequest): the start, the closing steps, a batch of queued rows.
HWND g_list = nullptr;
int g_files = 0, g_step = 400;
double g_listed = 0, g_loadStarted = 0;
long g_worstWhileListing = 0;
std::atomic<long>* g_pWorst = nullptr;  // since the last load started
int g_rowsReported = 0;
double g_inAdd = 0;

LRESULT CALLBACK WatchMain(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool loadMessage = message == WM_LOADER_REQUEST;
    if (loadMessage && (wParam == LOADER_BEGIN || wParam == LOADER_FINISH)) {
        const double t = Now() - g_start;
        std::printf("  %.2f s: %s of a load\n", t, wParam == LOADER_BEGIN ? "start" : "end");
        if (wParam == LOADER_BEGIN) {
            // The folder tree may select the folders on the way first (loads of their own).
            g_loadStarted = t;
            *g_pWorst = 0;
        }
        if (wParam == LOADER_FINISH) {
            g_listed = t;
            g_worstWhileListing = *g_pWorst;
        }
    }
    const double t0 = Now();
    const LRESULT r = CallWindowProcW(g_oldProcs[PW_MAIN], hwnd, message, wParam, lParam);
    const double spent = Now() - t0;
    if (g_profile) ProfAdd(PW_MAIN, ProfKey(message, lParam), spent);
    if (loadMessage && wParam == LOADER_LIST_QUEUED_ROWS) {
        g_inAdd += spent;
        const int rows = int(SendMessageW(g_list, LVM_GETITEMCOUNT, 0, 0));
        if (rows / g_step > g_rowsReported / g_step) {
            std::printf("  %.2f s: %d rows in, the last 400 took %.0f ms of the window's time\n", Now() - g_start, rows,
                        g_inAdd * 1000 * 400 / (rows - g_rowsReported));
            g_rowsReported = rows;
            g_inAdd = 0;
        }
    }
    return r;
}

std::wstring FilePath(const std::wstring& dir, int i)
{
    return dir + L"\\song" + std::to_wstring(i) + L".mp3";
}

std::wstring MakeLibrary(int files)
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    const std::wstring dir = std::wstring(base) + L"sundral-load-bench-" + std::to_wstring(files);
    if (GetFileAttributesW(FilePath(dir, files - 1).c_str()) != INVALID_FILE_ATTRIBUTES) return dir;
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring src = dir + L"\\source.tmp";
    testaudio::WriteMp3(src, testaudio::Sine(44100, 2, 44100 * 3), 128);
    std::printf("making %d tagged files...\n", files);
    for (int i = 0; i < files; ++i) {
        const std::wstring path = FilePath(dir, i);
        CopyFileW(src.c_str(), path.c_str(), FALSE);
        TagLib::MPEG::File f(path.c_str());
        TagLib::ID3v2::Tag* tag = f.ID3v2Tag(true);
        tag->setArtist(("Artist " + std::to_string(i % 37)).c_str());
        tag->setAlbum(("Album " + std::to_string(i % 11)).c_str());
        tag->setTitle(("Title " + std::to_string(i)).c_str());
        tag->setTrack(unsigned(i % 20 + 1));
        tag->setYear(2000u + unsigned(i % 20));
        tag->setGenre("Rock");
        f.save(TagLib::MPEG::File::ID3v2);
    }
    DeleteFileW(src.c_str());
    return dir;
}

// Reads every file as the loader does, without a window; returns the total in seconds.
double ReadAlone(const std::wstring& dir, int files)
{
    mpg123_init();
    int err = 0;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    double tFacts = 0, tRead = 0;
    for (int i = 0; i < files; ++i) {
        const CString path = FilePath(dir, i).c_str();
        CFileRow row;
        const double t0 = Now();
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        GetFileAttributesExW(path, GetFileExInfoStandard, &data);
        FillFileFacts(row, path, data.nFileSizeLow, data.ftLastWriteTime, 2);
        const double t1 = Now();
        ReadStreamTagsAndBitrate(path, row, reinterpret_cast<mpg123_handle_struct*>(mh));
        const double t2 = Now();
        tFacts += t1 - t0;
        tRead += t2 - t1;
    }
    mpg123_delete(mh);
    const double total = tFacts + tRead;
    std::printf("reading alone, per file: facts %.2f ms, stream, tags and bit rate %.2f ms; all %d files %.2f s\n",
                tFacts * 1000 / files, tRead * 1000 / files, files, total);
    return total;
}

// ---- What one repaint of the list costs, feature by feature (--profile) ----
// A list view of the file list's size, columns and first 100 rows' texts, built up step by step
// towards the file list: its font, its extended styles, the row icons, the header's images, the
// colours through custom draw. Each step's repaint shows what that feature adds; these list views
// paint straight into the window as a list view does by itself, the file list through its buffer.
bool g_variantColours = false;

LRESULT CALLBACK VariantHostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && g_variantColours && reinterpret_cast<NMHDR*>(lParam)->code == NM_CUSTOMDRAW) {
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
        switch (draw->nmcd.dwDrawStage) {
        case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            draw->clrText = RGB(0, 0, 0);
            draw->clrTextBk = draw->nmcd.dwItemSpec % 2 ? RGB(240, 240, 250) : RGB(255, 255, 255);
            return CDRF_DODEFAULT;
        }
        return CDRF_DODEFAULT;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

double MedianRepaint(HWND h, UINT flags)
{
    double t[21];
    for (int i = 0; i < 21; ++i) {
        const double t0 = Now();
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | flags);
        t[i] = Now() - t0;
    }
    std::sort(t, t + 21);
    return t[10] * 1000;
}

void RepaintVariants(HWND list)
{
    RECT rc;
    GetWindowRect(list, &rc);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = VariantHostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LoadBenchVariantHost";
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    RegisterClassW(&wc);
    HWND host = CreateWindowExW(0, wc.lpszClassName, L"variants", WS_POPUP | WS_VISIBLE, rc.left, rc.top,
                                rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr, wc.hInstance, nullptr);
    const HWND ourHeader = HWND(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int columns = int(SendMessageW(ourHeader, HDM_GETITEMCOUNT, 0, 0));
    auto build = [&](int step) {
        HWND v = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHAREIMAGELISTS, 0, 0,
                                 rc.right - rc.left, rc.bottom - rc.top, host, nullptr, nullptr, nullptr);
        if (step >= 1) SendMessageW(v, WM_SETFONT, SendMessageW(list, WM_GETFONT, 0, 0), FALSE);
        SendMessageW(v, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                     step >= 2 ? SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) : LVS_EX_FULLROWSELECT);
        if (step >= 3) SendMessageW(v, LVM_SETIMAGELIST, LVSIL_SMALL, SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
        const HWND header = HWND(SendMessageW(v, LVM_GETHEADER, 0, 0));
        if (step >= 4) SendMessageW(header, HDM_SETIMAGELIST, 0, SendMessageW(ourHeader, HDM_GETIMAGELIST, 0, 0));
        for (int c = 0; c < columns; ++c) {
            wchar_t heading[64];
            LVCOLUMNW col = {};
            col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            col.pszText = heading;
            col.cchTextMax = 64;
            ListView_GetColumn(list, c, &col);
            SendMessageW(v, LVM_INSERTCOLUMNW, c, LPARAM(&col));
            if (step >= 4) {
                HDITEMW item = {};
                item.mask = HDI_FORMAT | HDI_IMAGE;
                SendMessageW(ourHeader, HDM_GETITEMW, c, LPARAM(&item));
                SendMessageW(header, HDM_SETITEMW, c, LPARAM(&item));
            }
        }
        for (int r = 0; r < 100; ++r) {
            wchar_t text[512];
            LVITEMW item = {};
            item.mask = LVIF_TEXT | LVIF_IMAGE;
            item.iItem = r;
            item.pszText = text;
            item.cchTextMax = 512;
            SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&item));
            if (step < 3) item.mask = LVIF_TEXT;
            SendMessageW(v, LVM_INSERTITEMW, 0, LPARAM(&item));
            for (int c = 1; c < columns; ++c) {
                ListView_GetItemText(list, r, c, text, 512);
                ListView_SetItemText(v, r, c, text);
            }
        }
        g_variantColours = step >= 5;
        return v;
    };
    const char* const steps[] = {"a plain list view", "+ the list's font", "+ its extended styles",
                                 "+ the row icons", "+ the header's images", "+ colours by custom draw"};
    std::printf("one repaint (median of 21), rows alone / header alone / both:\n");
    for (int step = 0; step < 6; ++step) {
        HWND v = build(step);
        const HWND header = HWND(SendMessageW(v, LVM_GETHEADER, 0, 0));
        const double a = MedianRepaint(v, RDW_NOCHILDREN), h = MedianRepaint(header, 0),
                     b = MedianRepaint(v, RDW_ALLCHILDREN);
        std::printf("  %-26s %6.1f / %5.1f / %6.1f ms\n", steps[step], a, h, b);
        DestroyWindow(v);
    }
    DestroyWindow(host);
    const HWND header = ourHeader;
    std::printf("  %-26s %6.1f / %5.1f / %6.1f ms\n", "the file list itself", MedianRepaint(list, RDW_NOCHILDREN),
                MedianRepaint(header, 0), MedianRepaint(list, RDW_ALLCHILDREN));
}

// Sends a window a message every 10 ms from a thread of its own and notes the longest answer in
// microseconds: since it started (`all`, which the caller may reset) and since the last load
// began (`sinceLoad`, which WatchMain resets).
class Watcher {
public:
    std::atomic<long> all{0}, sinceLoad{0};
    void Start(HWND hwnd)
    {
        all = sinceLoad = 0;
        m_watching = true;
        m_done = false;
        m_thread = std::thread([this, hwnd] {
            while (m_watching) {
                const double t0 = Now();
                DWORD_PTR result = 0;
                SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result);
                const long us = long((Now() - t0) * 1e6);
                if (us > all) all = us;
                if (us > sinceLoad) sinceLoad = us;
                Sleep(10);
            }
            m_done = true;
        });
    }
    // The window keeps answering until the watcher has stopped: a message it sends while this
    // thread sat in join() would wait out its whole timeout and count as a 30 s answer.
    void Stop()
    {
        m_watching = false;
        while (!m_done)
            MainDlgSession::Pump(1);
        m_thread.join();
    }

private:
    std::atomic<bool> m_watching{false}, m_done{true};
    std::thread m_thread;
};

// The program's loop: wake for every message, dispatch, until the loader has ended; then the
// closing steps it posted.
void ServeUntilLoadEnds(MainDlgSession& s)
{
    while (s.Dlg().IsLoaderRunning()) {
        MainDlgSession::Pump(0);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    MainDlgSession::Pump(0);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    int files = 2000;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--files") == 0 && i + 1 < argc)
            files = _wtoi(argv[++i]);
        else if (std::wcscmp(argv[i], L"--profile") == 0)
            g_profile = true;
        else {
            std::printf("usage: load_bench [--files N] [--profile]\n");
            return 2;
        }
    }
    if (files < 1) files = 1;
    g_files = files;
    g_step = files > 4000 ? (files / 10 + 399) / 400 * 400 : 400;

    const std::wstring dir = MakeLibrary(files);
    const double readingAlone = ReadAlone(dir, files);

    MainDlgSession::Options options;
    options.loaderPauseMs = 0;  // the program's own speed
    MainDlgSession s(options);
    if (!s.Open()) {
        std::printf("the main window did not open\n");
        return 1;
    }
    // The main window lays itself out once more 3 s after it opened; that belongs to the start,
    // not to the load.
    MainDlgSession::Pump(3500);
    // The tree opened down to the folder above (its own load ends first), as the user would have
    // it before clicking the folder.
    CFileTreeCtrl& tree = s.Dlg().m_wndTree;
    const std::wstring above = dir.substr(0, dir.rfind(L'\\'));
    const HTREEITEM aboveItem = tree.SetSelectedPath(above.c_str());
    tree.Expand(aboveItem, TVE_EXPAND);
    const HTREEITEM folderItem = tree.FindChildByName(aboveItem, dir.substr(above.size() + 1).c_str());
    if (!folderItem) {
        std::printf("the folder is not in the tree\n");
        return 1;
    }
    ServeUntilLoadEnds(s);
    MainDlgSession::Pump(500);

    // A watcher that sends the window a message every 10 ms and notes the longest answer.
    const HWND hwnd = s.Hwnd();
    Watcher watcher;
    watcher.Start(hwnd);

    g_pWorst = &watcher.sinceLoad;
    g_list = s.List();
    const HWND parent = GetParent(g_list), header = HWND(SendMessageW(g_list, LVM_GETHEADER, 0, 0)),
               indicator = g_dlgProcessing.GetSafeHwnd();
    auto wrapAll = [&] {
        Wrap(hwnd, &WatchMain, PW_MAIN);
        if (!g_profile) return;
        Wrap(g_list, &ProfProc<PW_LIST>, PW_LIST);
        if (parent != hwnd) Wrap(parent, &ProfProc<PW_LIST_PARENT>, PW_LIST_PARENT);
        Wrap(header, &ProfProc<PW_HEADER>, PW_HEADER);
        Wrap(indicator, &ProfProc<PW_INDICATOR>, PW_INDICATOR);
    };
    auto unwrapAll = [&] {
        Unwrap(hwnd, PW_MAIN);
        if (!g_profile) return;
        Unwrap(g_list, PW_LIST);
        if (parent != hwnd) Unwrap(parent, PW_LIST_PARENT);
        Unwrap(header, PW_HEADER);
        Unwrap(indicator, PW_INDICATOR);
    };
    wrapAll();
    // A click on the folder: the tree selects it (the click's own message ends there).
    const double start = g_start = Now();
    tree.SelectItem(folderItem);
    ServeUntilLoadEnds(s);
    const double seconds = Now() - start;
    const double listed = g_listed;
    const long worstWhileListing = g_worstWhileListing;
    watcher.Stop();
    unwrapAll();
    if (g_profile) {
        std::printf("where the window thread's time went (over 5 ms in all):\n");
        for (const auto& e : g_prof)
            if (e.second.first > 0.005)
                std::printf("  %-14s message %#-10x %6ld calls %8.1f ms  %.3f ms each\n", kProfNames[e.first.first],
                            e.first.second, e.second.second, e.second.first * 1000,
                            e.second.first * 1000 / e.second.second);
    }

    if (g_profile) RepaintVariants(g_list);

    CReportCtrl& list = s.Dlg().m_wndList;
    const int rows = list.GetItemCount();
    const double ownLoad = listed - g_loadStarted;
    std::printf("%d rows listed %.2f s after the click on the folder (%.0f files/s), %.2f s after their load "
                "started; load ended, closing sort and repaint included, after %.2f s\n",
                rows, listed, rows / listed, ownLoad, seconds);
    std::printf("listing / reading alone: %.2f x from the click, %.2f x from the start of the load\n",
                listed / readingAlone, ownLoad / readingAlone);
    std::printf("longest answer of the window: %.1f ms while rows came in, %.1f ms in the whole load (from the "
                "click to the end of the closing repaint)\n",
                worstWhileListing / 1000.0, watcher.all / 1000.0);

    // Sort by Artist, then Title.
    CSortKeyArray keys;
    ColumnSortInfo artist = {COL_ARTIST, TRUE}, title = {COL_TITLE, FALSE};
    keys.Add(artist);
    keys.Add(title);
    list.SetSortKeys(keys);
    // The sort as a header click runs it (the rows reordered, then the list drawn again at once),
    // and the same sort with drawing left off, as a load's closing sort leaves it: the difference
    // is the repaint of a full list. Drawing then comes back on as at a load's end.
    double sortStart = Now();
    list.SortByColumn(0, rows - 1, TRUE);
    const double withRepaint = Now() - sortStart;
    keys[0].ascending = FALSE;
    list.SetSortKeys(keys);
    sortStart = Now();
    list.SortByColumn(0, rows - 1, TRUE, CReportCtrl::Drawing::LeaveOff);
    const double alone = Now() - sortStart;
    list.SwitchDrawingOnInSteps();
    MainDlgSession::Pump(200);
    std::printf("sort of %d rows by two keys: %.0f ms with the repaint, %.0f ms without\n", rows, withRepaint * 1000,
                alone * 1000);

    // Leaving the full list for the folder above: the list is cleared, that folder loaded.
    watcher.Start(hwnd);
    MainDlgSession::Pump(100);
    watcher.all = 0;
    wrapAll();
    const double leaveStart = g_start = Now();
    tree.SelectItem(aboveItem);
    const double leaveClick = Now() - leaveStart;
    ServeUntilLoadEnds(s);
    unwrapAll();
    watcher.Stop();
    std::printf("a click on another folder with %d rows listed: the click's message %.1f ms; longest answer of the "
                "window until that load ended %.1f ms\n",
                rows, leaveClick * 1000, watcher.all / 1000.0);
    s.Close();

    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof(pmc);
    if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc)))
        std::printf("peak memory: working set %.1f MB, pagefile %.1f MB\n", pmc.PeakWorkingSetSize / 1048576.0,
                    pmc.PeakPagefileUsage / 1048576.0);
    return 0;
}
