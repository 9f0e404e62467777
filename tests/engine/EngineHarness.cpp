/*
 * Runs conversion-engine work on a worker thread while the test thread pumps messages into a
 * hidden receiver window, which records progress, log, finish, title and destination-label reports
 * into a RunRecord reached through the window's GWLP_USERDATA. Run publishes the run state through
 * g_pConvProg, starts the worker, pumps until it ends, and calls the optional `during` callback
 * exactly once. RunTasks feeds each task through the same steps in order. SettingsGuard snapshots
 * six settings globals and restores them on destruction.
 */
#include "EngineHarness.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "EngineSetup.h"
#include "Settings.h"

namespace enginetest {

namespace {

const wchar_t kReceiverClass[] = L"SundralEngineTestReceiver";

LRESULT CALLBACK ReceiverProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // Messages sent during CreateWindowExW arrive before SetWindowLongPtrW stores the record, so
    // every branch tolerates a null rec.
    auto* rec = reinterpret_cast<RunRecord*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_CONV_PROGRESS: {
        float* current = reinterpret_cast<float*>(wp);
        float* overall = reinterpret_cast<float*>(lp);
        if (rec) {
            ++rec->progressPosts;
            // Each bad percentage counts separately, so a post with both values NaN adds 2 to
            // badProgress.
            for (float v : {*current, *overall})
                if (!std::isfinite(v) || v < 0.0f) ++rec->badProgress;
            rec->lastOverall = *overall;
        }
        // The progress and log payloads are heap-allocated by the sender and owned here; they are
        // freed even when rec is null.
        delete current;
        delete overall;
        return 0;
    }
    case WM_CONV_LOG: {
        CString* text = reinterpret_cast<CString*>(wp);
        if (rec) rec->logs.push_back({std::wstring(static_cast<LPCWSTR>(*text)), int(lp)});
        delete text;
        return 0;
    }
    case WM_CONV_FINISHED:
        if (rec) ++rec->finished;
        return 0;
    case WM_SETTEXT:
        // Only consecutive repeats are dropped, so a title that comes back after a different one
        // is recorded again. The break lets DefWindowProcW still set the text.
        if (rec && lp && (rec->titles.empty() || rec->titles.back() != reinterpret_cast<LPCWSTR>(lp)))
            rec->titles.push_back(reinterpret_cast<LPCWSTR>(lp));
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK LabelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // Only the destination label is tracked as it changes; the source label is read once at the
    // end of Run.
    if (msg == WM_SETTEXT && lp && GetDlgCtrlID(hwnd) == IDC_CONV_DESTINATION) {
        auto* rec = reinterpret_cast<RunRecord*>(GetWindowLongPtrW(GetParent(hwnd), GWLP_USERDATA));
        if (rec) rec->destinations.push_back(reinterpret_cast<LPCWSTR>(lp));
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND CreateReceiver(RunRecord* rec)
{
    // Both classes are registered once per process.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ReceiverProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kReceiverClass;
        RegisterClassW(&wc);
        WNDCLASSW label = {};
        label.lpfnWndProc = LabelProc;
        label.hInstance = GetModuleHandleW(nullptr);
        label.lpszClassName = L"SundralEngineTestLabel";
        RegisterClassW(&label);
        registered = true;
    }
    HWND hwnd = CreateWindowExW(0, kReceiverClass, L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(rec));
    // Text set on these control IDs under the receiver reaches LabelProc, and GetDlgItemTextW can
    // read the source label afterwards.
    for (int id : {int(IDC_CONV_SOURCE), int(IDC_CONV_DESTINATION)})
        CreateWindowExW(0, L"SundralEngineTestLabel", L"", WS_CHILD, 0, 0, 300, 20, hwnd,
                        reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
    return hwnd;
}

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace

int RunRecord::Errors() const
{
    // Counts LOG_ERROR lines only, while ErrorText also includes every other non-info severity.
    return int(std::count_if(logs.begin(), logs.end(), [](const LogLine& l) { return l.severity == LOG_ERROR; }));
}

std::wstring RunRecord::ErrorText() const
{
    std::wstring s;
    for (const auto& l : logs)
        if (l.severity != LOG_INFO) s += l.text + L"\n";
    return s;
}


void PumpFor(DWORD ms)
{
    // A predicate that never comes true makes this pump for the whole ms.
    PumpUntil([] { return false; }, ms);
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap.
        if (GetTickCount() - start >= timeoutMs) return false;
        Pump();
        Sleep(5);
    }
    return true;
}

namespace {

// Runs `work` on a worker thread as one run in `mode` and records what the receiver saw.
RunRecord Run(BYTE mode, uint64_t total, const std::function<void(CConvRunState&)>& work,
              const std::function<void(CConvRunState&)>& during, DWORD delayMs)
{
    InitEngineGlobals();
    RunRecord rec;
    CConvRunState run;
    HWND hwnd = CreateReceiver(&rec);
    run.m_hReportWnd = hwnd;
    run.m_nMode = mode;
    run.m_bRunning = TRUE;
    run.m_nRunTotalSamples = total;
    g_pConvProg = &run;

    std::atomic<bool> done(false);
    std::thread worker([&] {
        work(run);
        done = true;
    });

    const DWORD start = GetTickCount();
    // With no callback, acted starts true and nothing is called.
    bool acted = !during;
    while (!done) {
        Pump();
        if (!acted && GetTickCount() - start >= delayMs) {
            acted = true;
            during(run);
        }
        // Sleeps up to 5 ms but wakes early when input is queued.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    worker.join();
    // Delivers messages posted just before the worker ended, such as the finished report.
    Pump();
    // A run that ends before delayMs still gets its callback, after the worker has joined.
    if (!acted) during(run);
    wchar_t label[1024] = {};
    GetDlgItemTextW(hwnd, IDC_CONV_SOURCE, label, 1024);
    rec.source = label;
    rec.runningAtEnd = run.IsRunning();
    // Cleared before the window is destroyed, so nothing reached through the global reports to a
    // dead window.
    g_pConvProg = nullptr;
    DestroyWindow(hwnd);
    Pump();
    return rec;
}

}  // namespace

RunRecord RunTasks(std::vector<CConversionTask> tasks, BYTE mode, const std::function<void(CConvRunState&)>& during,
                   DWORD delayMs)
{
    uint64_t total = 0;
    // Example: two stereo tasks of 264600 interleaved samples give a run total of 529200.
    for (const auto& t : tasks) total += t.m_nTotalSamples;
    bool threadsEnded = true;
    RunRecord rec = Run(mode, total, [&](CConvRunState& run) {
        // Once a task fails or `during` stops the run, the remaining tasks are skipped.
        for (size_t i = 0; i < tasks.size() && run.IsRunning(); ++i) {
            // g_pDecoderBusy points into this copy, so it is valid only within this iteration.
            CConversionTask copy(tasks[i]);
            g_pDecoderBusy = mode == CONV_MODE_JOIN ? &copy.m_bJoinFileDecoding : &copy.m_bDecoding;
            run.m_nTaskDoneSamples = 0;
            run.m_fTaskAudioSeconds = 0.0;
            g_pDecoderRing->Reset();
            g_pSoxRing->Reset();
            // A failed task stops the run, so PostFinished is skipped and finished stays 0.
            if (!copy.RunTask()) run.Stop();
            // Both stage threads are waited for even if the first wait times out; any timeout
            // clears threadsEnded.
            if (!CConvRunState::WaitForStageThread(run.m_pEffectsThread, 10000)) threadsEnded = false;
            if (!CConvRunState::WaitForStageThread(run.m_pEncoderThread, 10000)) threadsEnded = false;
        }
        if (run.IsRunning()) run.PostFinished();
    }, during, delayMs);
    rec.threadsEnded = threadsEnded;
    return rec;
}

RunRecord RunOnWorker(BYTE mode, const std::function<void(CConvRunState&)>& work)
{
    return Run(mode, 0, [&](CConvRunState& run) {
        g_pDecoderRing->Reset();
        g_pSoxRing->Reset();
        work(run);
    }, nullptr, 0);
}

CConversionTask MakeTask(const std::wstring& source, const testaudio::Pcm& pcm, const std::wstring& outBase)
{
    CConversionTask t;
    t.m_strSource = source.c_str();
    t.m_nSrcRate = pcm.rate;
    t.m_nSrcChannels = pcm.channels;
    t.m_nOutRate = pcm.rate;
    t.m_nOutChannels = pcm.channels;
    t.m_nOutputKind = OUTPUT_KIND_MP3;
    t.m_strOutput = outBase.c_str();
    // Interleaved samples: 3 s of 44100 Hz stereo gives 264600.
    t.m_nTotalSamples = pcm.samples.size();
    t.m_dRateRatio = 1.0;
    return t;
}

SettingsGuard::SettingsGuard()
    : m_mode(g_nSplitMode), m_count(g_nSplitCount), m_bits(g_nLameBits), m_channel(g_nLameChannel),
      m_length(g_nSplitLength), m_size(g_dSplitSize)
{
}

SettingsGuard::~SettingsGuard()
{
    g_nSplitMode = m_mode;
    g_nSplitCount = m_count;
    g_nLameBits = m_bits;
    g_nLameChannel = m_channel;
    g_nSplitLength = m_length;
    g_dSplitSize = m_size;
}

std::vector<std::wstring> ListMp3(const std::wstring& dir)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*.mp3").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do names.push_back(fd.cFileName);
        while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    // Sorted because FindNextFileW does not fix any order.
    std::sort(names.begin(), names.end());
    return names;
}

bool FileExists(const std::wstring& path)
{
    // Directories also count as existing.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace enginetest
