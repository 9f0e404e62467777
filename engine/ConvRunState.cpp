/*
 * Implements the reporting side of a conversion run. Engine threads call these methods, and each
 * report becomes a message to m_hReportWnd. Text and percentages travel as heap objects that the
 * receiving window takes over; when no message could be delivered, the objects are freed here
 * instead. Title and labels are set directly on the window. Stage threads are waited for,
 * terminated if they overrun, and deleted through WaitForStageThread.
 */
#include "ConvRunState.h"

CConvRunState* g_pConvProg = nullptr;

CConvRunState::CConvRunState()
    : m_hReportWnd(nullptr),
      m_bRunning(FALSE),
      m_bPaused(FALSE),
      m_nDoneSamples(0),
      m_nTaskDoneSamples(0),
      m_nRunTotalSamples(0),
      m_fAudioSeconds(0.0),
      m_fTaskAudioSeconds(0.0),
      m_nTaskIndex(0),
      m_dwRunStartTick(0),
      m_dwTaskStartTick(0),
      m_pEncoderThread(nullptr),
      m_pEffectsThread(nullptr),
      m_nMode(CONV_MODE_SPLIT)
{
}

CConvRunState::~CConvRunState()
{
    // Cleared only while it still points here, so destroying an older run's object leaves a newer
    // run's pointer alone.
    if (g_pConvProg == this) g_pConvProg = nullptr;
}

LRESULT CConvRunState::PostProgress(float current, float overall, BOOL send)
{
    // Heap copies, because a posted message's parameters must outlive this call.
    float* pCurrent = new float(current);
    float* pOverall = new float(overall);
    const WPARAM w = reinterpret_cast<WPARAM>(pCurrent);
    const LPARAM l = reinterpret_cast<LPARAM>(pOverall);
    if (send) {
        // Sending blocks until the window's handler returns and yields its result. A window that
        // no longer exists falls through to the delete below.
        if (m_hReportWnd && IsWindow(m_hReportWnd)) return SendMessageW(m_hReportWnd, WM_CONV_PROGRESS, w, l);
    } else if (m_hReportWnd && PostMessageW(m_hReportWnd, WM_CONV_PROGRESS, w, l)) {
        return TRUE;
    }
    // Nobody took the payload: it is still ours to free.
    delete pCurrent;
    delete pOverall;
    return 0;
}

void CConvRunState::PostLog(const CString& text, int severity)
{
    CString* line = new CString(text);
    // Same rule as for progress: only a successful post hands the line over. The severity travels
    // unchanged in lParam.
    if (!m_hReportWnd || !PostMessageW(m_hReportWnd, WM_CONV_LOG, reinterpret_cast<WPARAM>(line), severity))
        delete line;
}

void CConvRunState::Fail(const CString& text)
{
    // The flag is cleared before the line is posted, so threads polling IsRunning stop even when
    // no window receives the message.
    m_bRunning.store(FALSE);
    PostLog(text, LOG_ERROR);
}

void CConvRunState::PostFinished()
{
    if (m_hReportWnd) PostMessageW(m_hReportWnd, WM_CONV_FINISHED, 0, 0);
}

void CConvRunState::ShowErrorBox(const CString& text)
{
    AfxMessageBox(text, MB_ICONERROR);
}

void CConvRunState::SetTitle(const CString& text)
{
    if (m_hReportWnd) SetWindowTextW(m_hReportWnd, text);
}

void CConvRunState::SetSourceLabel(const CString& text)
{
    if (m_hReportWnd) SetDlgItemTextW(m_hReportWnd, IDC_CONV_SOURCE, text);
}

void CConvRunState::SetDestinationLabel(const CString& text)
{
    if (m_hReportWnd) SetDlgItemTextW(m_hReportWnd, IDC_CONV_DESTINATION, text);
}

BOOL CConvRunState::WaitForStageThread(std::atomic<CWinThread*>& slot, DWORD ms)
{
    // The exchange empties the slot atomically, so two callers never wait on or delete the same
    // thread; the second caller sees null and returns TRUE.
    CWinThread* thread = slot.exchange(nullptr);
    if (!thread) return TRUE;
    BOOL ended = TRUE;
    // With ms = 5000, a thread still running after 5 s is terminated and the call returns FALSE.
    // The handle stays valid here because auto-delete is off.
    if (WaitForSingleObject(thread->m_hThread, ms) != WAIT_OBJECT_0) {
        TerminateThread(thread->m_hThread, DWORD(-1));
        ended = FALSE;
    }
    delete thread;
    return ended;
}
