// CConvRunState: the shared state of one conversion run and the receiver of its reports. The
// run's progress dialog derives from it, points m_hReportWnd at its own window and sets
// g_pConvProg to itself when it opens; engine threads reach it through g_pConvProg. Stage threads
// are created with auto-delete off: whoever waits for them releases them (WaitForStageThread).
#pragma once
#include <afx.h>
#include <atomic>
#include <cstdint>

#define WM_CONV_PROGRESS (WM_USER + 100)  // wParam: new float task %, lParam: new float overall %
#define WM_CONV_LOG (WM_USER + 101)       // wParam: new CString line, lParam: severity
#define WM_CONV_FINISHED (WM_USER + 105)  // the run ended without being stopped

enum { LOG_INFO = 0, LOG_ERROR = 2 };
enum { IDC_CONV_SOURCE = 1092, IDC_CONV_DESTINATION = 1093 };
enum { CONV_MODE_SPLIT = 1, CONV_MODE_JOIN = 2 };

class CConvRunState {
public:
    CConvRunState();
    virtual ~CConvRunState();

    // Posts (send = FALSE) or sends the two percentages; returns that call's result.
    LRESULT PostProgress(float current, float overall, BOOL send);
    // Posts one log line of the given severity (LOG_INFO or LOG_ERROR).
    void PostLog(const CString& text, int severity);
    // Posts a log line of severity LOG_ERROR and stops the run.
    void Fail(const CString& text);
    void PostFinished();
    // Shows an error message box about the run. This one shows it on the calling thread; the
    // progress dialog shows it on its own thread, so that no engine thread the worker gives up on
    // is terminated with the box open.
    virtual void ShowErrorBox(const CString& text);

    BOOL IsRunning() const { return m_bRunning.load(); }
    void Stop() { m_bRunning.store(FALSE); }

    // The window's title and the source and destination labels, set from any thread.
    void SetTitle(const CString& text);
    void SetSourceLabel(const CString& text);
    void SetDestinationLabel(const CString& text);

    // Waits up to `ms` for a stage thread, terminates it when it doesn't end, frees its object
    // and empties the slot. Returns TRUE when the thread ended by itself (or there was none).
    static BOOL WaitForStageThread(std::atomic<CWinThread*>& slot, DWORD ms);

    HWND m_hReportWnd;  // the window that receives the WM_CONV_* messages

    std::atomic<BOOL> m_bRunning;
    std::atomic<BOOL> m_bPaused;
    std::atomic<uint64_t> m_nDoneSamples;
    std::atomic<uint64_t> m_nTaskDoneSamples;
    std::atomic<uint64_t> m_nRunTotalSamples;
    // Seconds of output audio: doubles, since a float that grows by a chunk's 26 ms at a time
    // stops counting true after a few hours (at 10 h it is minutes off).
    std::atomic<double> m_fAudioSeconds;
    std::atomic<double> m_fTaskAudioSeconds;
    // Written by the worker, read by the dialog's handlers.
    std::atomic<int> m_nTaskIndex;
    std::atomic<DWORD> m_dwRunStartTick;
    std::atomic<DWORD> m_dwTaskStartTick;
    std::atomic<CWinThread*> m_pEncoderThread;
    std::atomic<CWinThread*> m_pEffectsThread;
    BYTE m_nMode;
};

// The run going on now (its progress dialog); set when the dialog opens.
extern CConvRunState* g_pConvProg;

// Adds to an atomic double (the audio-seconds counters).
inline void AtomicAdd(std::atomic<double>& value, double add)
{
    double old = value.load();
    while (!value.compare_exchange_weak(old, old + add)) {
    }
}
