// File-list loading benchmark (not a test). Run it with:
//     ./scripts/bench-load.sh            (builds, then runs build/bench/load_bench.exe under Wine
//                                         on a private display)
// It opens the real main window, selects a folder of 2,000 generated MP3 files with ID3v2 tags in
// the folder tree and serves the window's messages as the program's own loop does until the load
// has ended. It prints the files listed per second, the longest time the window took to answer a
// message sent from another thread every 10 ms during the load, and the time of a sort of the
// 2,000 rows by two keys. The folder is kept between runs (in the temporary folder).
#include <afx.h>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include <mpg123.h>

#include "FileProbe.h"
#include "MainDlgTestSupport.h"
#include "TestAudio.h"

namespace {

const int kFiles = 2000;

// The main window's procedure, wrapped to note when the loader asks for its closing steps (the
// last row is in): the time and the worst answer so far; and the time spent adding rows. A
// wrapper rather than a message hook: under Wine a WH_CALLWNDPROC hook makes every message the
// thread sends (each call on the list) a round trip to the server, which would be measured as the
// list's own cost.
double g_start = 0, g_listed = 0;
long g_worstWhileListing = 0;
int g_rowsIn = 0;
double g_inAdd = 0;
std::atomic<long>* g_pWorst = nullptr;
WNDPROC g_oldProc = nullptr;
double Now();
LRESULT CALLBACK WatchFinish(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ADD_FILE_ROW && wParam <= 2) {
        const double t = Now() - g_start;
        if (wParam != 0)
            std::printf("  %.2f s: %s of a load\n", t, wParam == 1 ? "start" : "end");
        if (wParam == 2) {
            g_listed = t;
            g_worstWhileListing = *g_pWorst;
        }
    }
    const double t0 = Now();
    LRESULT r = CallWindowProcW(g_oldProc, hwnd, message, wParam, lParam);
    // Every 400 rows: the time spent adding those rows on the window's thread (a cost per row that
    // grows with the row count shows here).
    if (message == WM_ADD_FILE_ROW && wParam == 0) {
        g_inAdd += Now() - t0;
        if (++g_rowsIn % 400 == 0) {
            std::printf("  %.2f s: %d rows in, the last 400 added in %.0f ms\n", Now() - g_start, g_rowsIn,
                        g_inAdd * 1000);
            g_inAdd = 0;
        }
    }
    return r;
}

double Now()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / double(f.QuadPart);
}

std::wstring MakeLibrary()
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    const std::wstring dir = std::wstring(base) + L"sundral-load-bench";
    const std::wstring last = dir + L"\\song" + std::to_wstring(kFiles - 1) + L".mp3";
    if (GetFileAttributesW(last.c_str()) != INVALID_FILE_ATTRIBUTES) return dir;
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring src = dir + L"\\source.tmp";
    testaudio::WriteMp3(src, testaudio::Sine(44100, 2, 44100 * 3), 128);
    std::printf("making %d tagged files...\n", kFiles);
    for (int i = 0; i < kFiles; ++i) {
        const std::wstring path = dir + L"\\song" + std::to_wstring(i) + L".mp3";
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

}  // namespace

int wmain()
{
    const std::wstring dir = MakeLibrary();
    {
        // Reading alone, without the window.
        mpg123_init();
        int err = 0;
        mpg123_handle* mh = mpg123_new(nullptr, &err);
        double tFacts = 0, tStream = 0, tRate = 0;
        const int n = 200;
        for (int i = 0; i < n; ++i) {
            const CString path = (dir + L"\\song" + std::to_wstring(i) + L".mp3").c_str();
            CFileRow row;
            double t0 = Now();
            WIN32_FILE_ATTRIBUTE_DATA data = {};
            GetFileAttributesExW(path, GetFileExInfoStandard, &data);
            FillFileFacts(row, path, data.nFileSizeLow, data.ftLastWriteTime, 2);
            double t1 = Now();
            ReadStreamInfo(path, row, reinterpret_cast<mpg123_handle_struct*>(mh));
            double t2 = Now();
            ReadBitrate(path, row);
            double t3 = Now();
            tFacts += t1 - t0;
            tStream += t2 - t1;
            tRate += t3 - t2;
        }
        mpg123_delete(mh);
        std::printf("reading alone, per file: facts %.2f ms, stream and tags %.2f ms, bit rate %.2f ms\n",
                    tFacts * 1000 / n, tStream * 1000 / n, tRate * 1000 / n);
    }
    MainDlgSession s;
    if (!s.Open()) {
        std::printf("the main window did not open\n");
        return 1;
    }
    MainDlgSession::Pump(500);

    // A watcher that sends the window a message every 10 ms and notes the longest answer.
    std::atomic<bool> watching(true), watcherDone(false);
    std::atomic<long> worstMicros(0);
    const HWND hwnd = s.Hwnd();
    std::thread watcher([&] {
        while (watching) {
            const double t0 = Now();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result);
            const long us = long((Now() - t0) * 1e6);
            if (us > worstMicros) worstMicros = us;
            Sleep(10);
        }
        watcherDone = true;
    });

    g_pWorst = &worstMicros;
    g_oldProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchFinish)));
    const double start = g_start = Now();
    s.Dlg().m_wndTree.SetSelectedPath(dir.c_str());
    // The program's loop: wake for every message, dispatch, until the loader has ended.
    while (s.Dlg().IsLoaderRunning()) {
        MainDlgSession::Pump(0);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_oldProc));
    const double listed = g_listed;
    const long worstWhileListing = g_worstWhileListing;
    MainDlgSession::Pump(0);
    const double seconds = Now() - start;
    // The window keeps answering until the watcher has stopped: a message it sends while this
    // thread sat in join() would wait out its whole timeout and count as a 30 s answer.
    watching = false;
    while (!watcherDone)
        MainDlgSession::Pump(1);
    watcher.join();
    CReportCtrl& list = s.Dlg().m_wndList;
    const int rows = list.GetItemCount();
    std::printf("%d rows listed after %.2f s (%.0f files/s); load ended, closing sort included, after %.2f s\n",
                rows, listed, rows / listed, seconds);
    std::printf("longest answer of the window: %.1f ms while rows came in, %.1f ms in the whole load\n",
                worstWhileListing / 1000.0, worstMicros / 1000.0);

    // Sort by Artist, then Title.
    CSortKeyArray keys;
    ColumnSortInfo artist = {COL_ARTIST, TRUE}, title = {COL_TITLE, FALSE};
    keys.Add(artist);
    keys.Add(title);
    list.SetSortKeys(keys);
    const double sortStart = Now();
    list.SortByColumn(0, rows - 1, TRUE);
    std::printf("sort of %d rows by two keys: %.0f ms\n", rows, (Now() - sortStart) * 1000);
    s.Close();
    return 0;
}
