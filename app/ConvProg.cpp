#include "ConvProg.h"

#include <algorithm>

#include <shellapi.h>
#include <time.h>

#include "AppGlobals.h"
#include "ApplyWindowTheme.h"
#include "ConvFormat.h"
#include "ListRowHeight.h"
#include "Settings.h"
#include "SettingsFile.h"

namespace {

const wchar_t kPlacementName[] = L"{B827E556-AD4D-480E-98F0-2BC7A581B10A}";
const wchar_t kPlacementSection[] = L"Position";
const UINT_PTR kLogTimer = 1;

// Numbering of log lines and the count of handled progress reports go on over all runs of the
// program, so that lines of different runs can be told apart.
int s_nLogLines = 0;
unsigned s_nProgressReports = 0;

// Waits for `thread` while serving the messages that other threads send to this one (an engine
// thread may be sending its end-of-piece report and would otherwise never end). WAIT_OBJECT_0
// when the thread ended within `ms`.
DWORD WaitServingSentMessages(HANDLE thread, DWORD ms)
{
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= ms) return WaitForSingleObject(thread, 0);
        const DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, ms - spent, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0 + 1) {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        return r;
    }
}

}  // namespace

DWORD CConvProg::s_dwWorkerWait = 30000;
DWORD CConvProg::s_dwStoppedThreadWait = 10000;

BEGIN_MESSAGE_MAP(CConvProg, CResizeDlg)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_CONV_PROGRESS, OnProgress)
    ON_MESSAGE(WM_CONV_FINISHED, OnFinished)
    ON_MESSAGE(WM_CONV_LOG, OnLogMessage)
    ON_MESSAGE(WM_CONV_START_TIMER, OnStartTimer)
    ON_MESSAGE(WM_CONV_ERROR_BOX, OnErrorBox)
    ON_BN_CLICKED(IDC_PAUSE_OR_OPEN, OnPauseOrOpen)
    ON_BN_CLICKED(IDCANCEL, OnCancel)
    ON_NOTIFY(NM_CUSTOMDRAW, IDC_LOG_LIST, OnCustomDrawLog)
    ON_BN_CLICKED(IDC_CLEAR_LOG, OnClear)
    ON_WM_TIMER()
    ON_WM_DRAWITEM()
    ON_WM_ACTIVATE()
END_MESSAGE_MAP()

CConvProg::CConvProg(CWnd* pParent)
    : CResizeDlg(IDD, pParent), m_pWorkerThread(nullptr), m_bResetTaskbar(TRUE)
{
}

CConvProg::~CConvProg()
{
    // Normally the window's destruction has ended every thread; this covers a dialog whose
    // window never came or went another way.
    m_bRunning = FALSE;
    m_bPaused = FALSE;
    StopThreadsAndReport();
    if (m_bResetTaskbar) SetTaskbarState(TBPF_NOPROGRESS);
    FreeJoinLists();
    if (g_pConvProg == this) g_pConvProg = nullptr;
}

void CConvProg::DoDataExchange(CDataExchange* pDX)
{
    CResizeDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TASK_ETA, m_stTaskEta);
    DDX_Control(pDX, IDC_TASK_ELAPSED, m_stTaskElapsed);
    DDX_Control(pDX, IDC_PROG_OVERALL, m_progOverall);
    DDX_Control(pDX, IDC_PROG_TASK, m_progTask);
    DDX_Control(pDX, IDC_RUN_ETA, m_stRunEta);
    DDX_Control(pDX, IDC_RUN_ELAPSED, m_stRunElapsed);
    DDX_Control(pDX, IDC_LOG_LIST, m_listLog);
}

BOOL CConvProg::OnInitDialog()
{
    CResizeDlg::OnInitDialog();

    const int icon = m_nMode == CONV_MODE_JOIN ? IDI_JOIN : (m_nMode == CONV_MODE_SPLIT ? IDR_MAINFRAME : 0);
    if (icon) {
        HICON hIcon = static_cast<HICON>(LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(icon), IMAGE_ICON,
                                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                    LR_SHARED));
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hIcon));
    }

    g_pConvProg = this;
    m_hReportWnd = m_hWnd;
    m_bPaused = FALSE;
    m_bRunning = FALSE;

    m_progOverall.SetRange(0, 100);
    m_progOverall.SetPos(0);
    m_progTask.SetRange(0, 100);
    m_progTask.SetPos(0);

    m_fTaskAudioSeconds = 0.0f;
    m_fAudioSeconds = 0.0f;
    m_nTaskIndex = 0;
    m_nTaskDoneSamples = 0;
    m_nDoneSamples = 0;
    // The worker sets both when it starts; until then the times count from the dialog's opening.
    const DWORD opened = GetTickCount();
    m_dwRunStartTick = opened;
    m_dwTaskStartTick = opened;

    if (g_bVistaOrLater) {
        m_listLog.SetExtendedStyle(LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
        ApplyWindowTheme(m_listLog.GetSafeHwnd(), L"ListView", L"Explorer", nullptr);
    } else {
        m_listLog.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    }
    m_listLog.EnableToolTips(TRUE);

    m_listLog.InsertColumn(0, L"", LVCFMT_LEFT, 0);
    m_listLog.InsertColumn(1, L"#", LVCFMT_CENTER, 55);
    m_listLog.InsertColumn(2, L"Time", LVCFMT_CENTER, 63);
    m_listLog.InsertColumn(3, L"Description", LVCFMT_LEFT, 500);

    static const UINT kStretchTop[] = {IDC_GROUP_TASK, IDC_GROUP_OVERALL, IDC_PROG_TASK, IDC_PROG_OVERALL};
    for (UINT id : kStretchTop) AddControl(id, 1, 1, 0, 0, 0, -1, -1, -1, -1);
    static const UINT kButtons[] = {IDC_CLEAR_LOG, IDC_PAUSE_OR_OPEN, IDCANCEL};
    for (UINT id : kButtons) AddControl(id, 3, 3, 2, 2, 0, 1, -1, -1, -1);
    static const UINT kCaptions[] = {IDC_TASK_DONE_CAPTION,    IDC_RUN_DONE_CAPTION,    IDC_TASK_SPEED_CAPTION,
                                     IDC_RUN_SPEED_CAPTION,    IDC_TASK_ELAPSED_CAPTION, IDC_RUN_ELAPSED_CAPTION,
                                     IDC_TASK_ETA_CAPTION,     IDC_RUN_ETA_CAPTION};
    for (UINT id : kCaptions) AddControl(id, 3, 3, 0, 0, 0, 1, -1, -1, -1);
    AddControl(IDC_TASK_PERCENT, 3, 3, 0, 0, 1, 1, -1, -1, -1);
    static const UINT kValues[] = {IDC_RUN_PERCENT, IDC_TASK_SPEED, IDC_RUN_SPEED, IDC_TASK_ELAPSED,
                                   IDC_RUN_ELAPSED, IDC_TASK_ETA,   IDC_RUN_ETA};
    for (UINT id : kValues) AddControl(id, 3, 3, 0, 0, 0, 1, -1, -1, -1);
    AddControl(IDC_SOURCE_PATH, 1, 1, 0, 0, 0, 1, -1, -1, -1);
    AddControl(IDC_DESTINATION_PATH, 1, 1, 0, 0, 0, 1, -1, -1, -1);
    AddControl(IDC_LOG_LIST, 1, 1, 1, 1, 0, 1, -1, -1, -1);

    // The smallest size: the texts of each row stand at fixed shares of the width and run into
    // each other below the width the dialog opens at; the log alone takes up a change of height
    // and must keep its header, a row and its horizontal scroll bar.
    CRect window, log;
    GetWindowRect(&window);
    m_listLog.GetWindowRect(&log);
    m_nMinTrackWidth = window.Width();
    m_nMinTrackHeight = window.Height() - std::max(0, log.Height() - ListMinimumHeight(m_listLog.m_hWnd));

    try {
        m_placement.RestorePlacement(m_hWnd, kPlacementName, kPlacementSection);
    } catch (...) {
        m_placement.ApplyDefault(m_hWnd);
    }

    SetTaskbarState(TBPF_NORMAL);
    PostProgress(0.0f, 0.0f, FALSE);
    m_bRunning = TRUE;

    m_pWorkerThread = AfxBeginThread(WorkerThread, static_cast<CConvProg*>(this), THREAD_PRIORITY_NORMAL, 0,
                                     CREATE_SUSPENDED);
    if (m_pWorkerThread) {
        m_pWorkerThread->m_bAutoDelete = FALSE;  // kept until StopThreads has waited for it
        m_pWorkerThread->ResumeThread();
    } else {
        m_bRunning = FALSE;
        AddLogLine(L"Fail to start the conversion thread!", LOG_ERROR);
        SetTaskbarState(TBPF_ERROR);
    }
    return TRUE;
}

BOOL CConvProg::PreTranslateMessage(MSG* pMsg)
{
    // Neither Esc nor Enter may end a run by accident.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
    return CResizeDlg::PreTranslateMessage(pMsg);
}

LRESULT CConvProg::OnProgress(WPARAM wParam, LPARAM lParam)
{
    float* pCurrent = reinterpret_cast<float*>(wParam);
    float* pOverall = reinterpret_cast<float*>(lParam);
    if (m_bRunning && pCurrent && pOverall) {
        ++s_nProgressReports;
        const float current = *pCurrent = ClampPercent(*pCurrent);
        const float overall = *pOverall = ClampPercent(*pOverall);
        SetDlgItemText(IDC_TASK_PERCENT, FormatPercent(current));
        SetDlgItemText(IDC_RUN_PERCENT, FormatPercent(overall));
        m_progOverall.SetPos(int(overall));
        m_progTask.SetPos(int(current));

        // The clock, the estimates, the speeds and the taskbar only on every tenth report.
        if (s_nProgressReports % 10 == 0) {
            const DWORD now = GetTickCount();
            const float taskElapsed = TickSpanSeconds(m_dwTaskStartTick, now);
            const float runElapsed = TickSpanSeconds(m_dwRunStartTick, now);
            if (taskElapsed > 0.1f) {
                ShowElapsedAndSpeeds(taskElapsed, runElapsed);
                const int taskLeft = EstimateSecondsLeft(current, taskElapsed);
                if (taskLeft >= 0) m_stTaskEta.SetWindowText(FormatHms(taskLeft));
                const int runLeft = EstimateSecondsLeft(overall, runElapsed);
                if (runLeft >= 0) m_stRunEta.SetWindowText(FormatHms(runLeft));
                SetTaskbarValue(int(overall));
            }
        }
    }
    delete pCurrent;
    delete pOverall;
    return 0;
}

void CConvProg::ShowElapsedAndSpeeds(float taskElapsed, float runElapsed)
{
    m_stTaskElapsed.SetWindowText(FormatHms(ElapsedToSeconds(taskElapsed)));
    m_stRunElapsed.SetWindowText(FormatHms(ElapsedToSeconds(runElapsed)));
    SetDlgItemText(IDC_TASK_SPEED, FormatSpeed(m_fTaskAudioSeconds, taskElapsed));
    SetDlgItemText(IDC_RUN_SPEED, FormatSpeed(m_fAudioSeconds, runElapsed));
}

LRESULT CConvProg::OnLogMessage(WPARAM wParam, LPARAM lParam)
{
    CString* text = reinterpret_cast<CString*>(wParam);
    if (text) AddLogLine(*text, short(lParam));
    delete text;
    if (lParam > 0) SetTaskbarState(TBPF_ERROR);
    return 0;
}

void CConvProg::AddLogLine(CString text, short severity)
{
    ++s_nLogLines;
    const CString number = FormatLogNumber(s_nLogLines);

    int hour = -1, minute = -1, second = -1;
    __time64_t now = _time64(nullptr);
    struct tm local = {};
    if (now != -1 && _localtime64_s(&local, &now) == 0) {
        hour = local.tm_hour;
        minute = local.tm_min;
        second = local.tm_sec;
    }
    const CString clock = FormatClock(hour, minute, second);

    const int item = m_listLog.InsertItem(m_listLog.GetItemCount(), L"");
    if (item < 0) return;
    m_listLog.SetItemData(item, DWORD_PTR(severity));
    m_listLog.SetItemText(item, 1, number);
    m_listLog.SetItemText(item, 2, clock);
    m_listLog.SetItemText(item, 3, text);
    m_listLog.EnsureVisible(item, FALSE);
}

void CConvProg::OnCustomDrawLog(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMLVCUSTOMDRAW* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
    *pResult = 0;
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        *pResult = CDRF_NOTIFYITEMDRAW;
        break;
    case CDDS_ITEMPREPAINT:
        *pResult = CDRF_NOTIFYSUBITEMDRAW;
        break;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        const DWORD_PTR row = draw->nmcd.dwItemSpec;
        draw->clrTextBk = (row & 1) ? RGB(243, 245, 252) : RGB(255, 255, 255);
        const LPARAM severity = draw->nmcd.lItemlParam;
        if (severity == LOG_INFO)
            draw->clrText = RGB(0, 0, 255);
        else if (severity == LOG_ERROR)
            draw->clrText = RGB(255, 0, 0);
        *pResult = CDRF_DODEFAULT;
        break;
    }
    default:
        break;
    }
}

LRESULT CConvProg::OnFinished(WPARAM, LPARAM)
{
    m_bRunning = FALSE;
    SetDlgItemText(IDC_TASK_PERCENT, L"100.00%");
    m_progTask.SetPos(100);
    m_stTaskEta.SetWindowText(L"00:00:00");
    SetDlgItemText(IDC_RUN_PERCENT, L"100.00%");
    m_progOverall.SetPos(100);
    m_stRunEta.SetWindowText(L"00:00:00");
    // The clock and the speeds follow only every tenth progress report, so a short run ends
    // before its first refresh and would stand at "0.00x" beside a log line that gives its real
    // speed. The end state shows the final figures.
    const DWORD now = GetTickCount();
    ShowElapsedAndSpeeds(TickSpanSeconds(m_dwTaskStartTick, now), TickSpanSeconds(m_dwRunStartTick, now));

    const BOOL canOpen = m_nMode == CONV_MODE_JOIN || (m_nMode == CONV_MODE_SPLIT && !g_bSameAsSrc);
    if (CWnd* open = GetDlgItem(IDC_PAUSE_OR_OPEN)) open->EnableWindow(canOpen);
    SetPauseButtonText(L"Open Dir");
    SetDlgItemText(IDCANCEL, L"Finish");

    if (m_nMode == CONV_MODE_SPLIT) {
        SetWindowText(L"Finished Cutting");
        AddLogLine(L"Finished cutting, all done ^_^", LOG_INFO);
    } else if (m_nMode == CONV_MODE_JOIN) {
        SetWindowText(L"Finished Joining");
        AddLogLine(L"Finished joining, all done ^_^", LOG_INFO);
    }
    SetTaskbarValue(100);
    FocusFinishButton();
    return 0;
}

void CConvProg::FocusFinishButton()
{
    // A run that ends while the user works in another window (or answers a box) must not take
    // the activation from it: the focus moves when the dialog is activated again.
    if (::GetForegroundWindow() != m_hWnd) {
        m_bFocusFinishOnActivate = true;
        return;
    }
    PlaceFocusOnFinish();
}

void CConvProg::PlaceFocusOnFinish()
{
    m_bFocusFinishOnActivate = false;
    CWnd* finish = GetDlgItem(IDCANCEL);
    if (!finish) return;
    // The focus usually rests on the log, which shows no mark without a focused row, or on the
    // Pause button that has just been disabled; either way no key would act and nothing shows
    // where the keyboard is. A button the user chose and that still works keeps it.
    const HWND focus = ::GetFocus();
    if (focus && ::IsChild(m_hWnd, focus) && ::IsWindowEnabled(focus) &&
        (::SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
        return;
    GotoDlgCtrl(finish);  // also makes it the default button
    // Focus marks are hidden until the keyboard is used in a window opened by the mouse (Windows)
    // and may be so under Wine; the user is to see where the keyboard is now. Sent to the dialog,
    // which passes the new state on to its controls on both.
    SendMessage(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

void CConvProg::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    // The default handling first puts the focus back where it was when the dialog was left.
    CResizeDlg::OnActivate(nState, pWndOther, bMinimized);
    if (nState != WA_INACTIVE && !bMinimized && m_bFocusFinishOnActivate) PlaceFocusOnFinish();
}

void CConvProg::SetPauseButtonText(const wchar_t* text)
{
    SetDlgItemText(IDC_PAUSE_OR_OPEN, text);
}

void CConvProg::OnPauseOrOpen()
{
    if (m_bRunning) {
        const BOOL paused = !m_bPaused;
        m_bPaused = paused;
        SetPauseButtonText(paused ? L"Resume" : L"Pause");
        SetTaskbarState(paused ? TBPF_PAUSED : TBPF_NORMAL);
        return;
    }
    if (m_nMode == CONV_MODE_SPLIT) {
        if (!g_bSameAsSrc) OpenFolder(SplitOutputFolder());
    } else if (m_nMode == CONV_MODE_JOIN && m_aTasks.GetSize() > 0) {
        const CString& output = m_aTasks[0].m_strOutput;
        const int slash = output.ReverseFind(L'\\');
        if (slash >= 0) OpenFolder(output.Left(slash + 1));
    }
}

void CConvProg::OpenFolder(const CString& folder)
{
    ShellExecuteW(m_hWnd, L"open", folder, nullptr, nullptr, SW_SHOWNORMAL);
}

void CConvProg::OnCancel()
{
    if (m_bRunning) {
        // The encoder idles while the question is open.
        const BOOL wasPaused = m_bPaused;
        m_bPaused = TRUE;
        if (AfxMessageBox(L"Do You Want to Cancel?", MB_YESNO) != IDYES) {
            // No: the run goes on, also one that the user had paused before. The button and the
            // taskbar then show it running, as Resume would: a running run whose button reads
            // "Resume" would pause on the next click.
            m_bPaused = FALSE;
            if (wasPaused && m_bRunning) {
                SetPauseButtonText(L"Pause");
                SetTaskbarState(TBPF_NORMAL);
            }
            return;
        }
        if (m_bRunning) {
            SetTaskbarState(TBPF_INDETERMINATE);
            m_bRunning = FALSE;
            m_bPaused = FALSE;  // a paused encoder must get to see that the run stopped
            if (CWnd* w = GetDlgItem(IDC_PAUSE_OR_OPEN)) w->EnableWindow(FALSE);
            if (CWnd* w = GetDlgItem(IDCANCEL)) w->EnableWindow(FALSE);
            SetWindowText(L"Aborting, Please Wait...");
        }
    }
    StopThreadsAndReport();
    EndDialog(0);
}

void CConvProg::StopThreadsAndReport()
{
    const CString lines = StopThreads();
    if (!lines.IsEmpty()) AfxMessageBox(lines, MB_ICONERROR);
}

void CConvProg::ShowErrorBox(const CString& text)
{
    CString* payload = new CString(text);
    if (!m_hReportWnd || !::PostMessageW(m_hReportWnd, WM_CONV_ERROR_BOX, reinterpret_cast<WPARAM>(payload), 0))
        delete payload;
}

LRESULT CConvProg::OnErrorBox(WPARAM wParam, LPARAM)
{
    CString* text = reinterpret_cast<CString*>(wParam);
    if (text) AfxMessageBox(*text, MB_ICONERROR);
    delete text;
    return 0;
}

CString CConvProg::StopThreads()
{
    CString report;
    const auto note = [&report](const CString& line) {
        if (!report.IsEmpty()) report += L"\r\n";
        report += line;
    };
    if (m_pWorkerThread) {
        // The worker waits for its task's engine threads itself, so waiting for it is enough;
        // while waiting, the reports that engine threads send are served.
        if (WaitServingSentMessages(m_pWorkerThread->m_hThread, s_dwWorkerWait) != WAIT_OBJECT_0) {
            TerminateThread(m_pWorkerThread->m_hThread, DWORD(-1));
            note(L"The conversion thread did not end and was terminated.");
        }
        delete m_pWorkerThread;
        m_pWorkerThread = nullptr;
    }
    // Only a worker that had to be terminated leaves engine threads behind.
    struct Slot {
        std::atomic<CWinThread*>* slot;
        const wchar_t* what;
    };
    const Slot slots[] = {{&m_pEffectsThread, L"effects"}, {&m_pEncoderThread, L"encoder"}};
    for (const Slot& s : slots) {
        CWinThread* thread = s.slot->exchange(nullptr);
        if (!thread) continue;
        if (WaitServingSentMessages(thread->m_hThread, s_dwStoppedThreadWait) != WAIT_OBJECT_0) {
            TerminateThread(thread->m_hThread, DWORD(-1));
            CString line;
            line.Format(L"The %s thread did not end and was terminated.", s.what);
            note(line);
        }
        delete thread;
    }
    return report;
}

void CConvProg::WaitForTaskThread(std::atomic<CWinThread*>& slot, const wchar_t* what)
{
    CWinThread* thread = slot.load();
    if (!thread) return;
    // A paused run may rest in a task for as long as the user likes: only a stopped run limits
    // the wait.
    while (WaitForSingleObject(thread->m_hThread, 100) == WAIT_TIMEOUT) {
        if (m_bRunning) continue;
        if (WaitForSingleObject(thread->m_hThread, s_dwStoppedThreadWait) == WAIT_TIMEOUT) {
            TerminateThread(thread->m_hThread, DWORD(-1));
            CString line;
            line.Format(L"The %s thread did not end and was terminated.", what);
            PostLog(line, LOG_ERROR);
        }
        break;
    }
    slot.store(nullptr);
    delete thread;
}

void CConvProg::OnClear()
{
    m_listLog.DeleteAllItems();
}

LRESULT CConvProg::OnStartTimer(WPARAM, LPARAM)
{
    SetTimer(kLogTimer, 1000, nullptr);
    return 0;
}

void CConvProg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kLogTimer) {
        // Once more after the run, for the lines that ended it: an error says there what and where.
        FitLogColumn();
        if (!m_bRunning) KillTimer(kLogTimer);
    }
    CResizeDlg::OnTimer(nIDEvent);
}

void CConvProg::FitLogColumn()
{
    const int before = m_listLog.GetColumnWidth(3);
    m_listLog.SetColumnWidth(3, LVSCW_AUTOSIZE);
    // Wine draws a widened left-aligned column again only at its right end (the width it gained
    // and about an ellipsis more): a line that was cut kept its old "..." in the middle of the
    // text that now follows it. Drawing the list again whenever the width changed shows whole
    // lines under Wine and on Windows alike (there it at most repeats the control's own repaint);
    // the width changes only when a longer line came, not on every tick.
    if (m_listLog.GetColumnWidth(3) != before) m_listLog.Invalidate();
}

// The four time labels are drawn here, right-aligned, each character at the place that
// GetTextExtentExPoint measures for it. Wine's DrawText puts Tahoma's colons a pixel further apart
// than it measures them, so a plain right-aligned static lost the last digit's right edge
// ("00:00:0"); placed by the measured advances, and kept clear of the edge by the last
// character's overhang, the time ends inside its label on Windows and under Wine alike.
void CConvProg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT pDraw)
{
    if (!pDraw || pDraw->CtlType != ODT_STATIC) {
        CResizeDlg::OnDrawItem(nIDCtl, pDraw);
        return;
    }
    const HDC dc = pDraw->hDC;
    const RECT& rc = pDraw->rcItem;
    // The colours and background of a plain static of this dialog.
    HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                        reinterpret_cast<LPARAM>(pDraw->hwndItem)));
    ::FillRect(dc, &rc, brush ? brush : ::GetSysColorBrush(COLOR_BTNFACE));

    wchar_t text[64] = L"";
    const int length = ::GetWindowTextW(pDraw->hwndItem, text, _countof(text));
    if (length <= 0) return;
    HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(pDraw->hwndItem, WM_GETFONT, 0, 0)));
    int ends[_countof(text)] = {};
    SIZE size = {};
    ::GetTextExtentExPointW(dc, text, length, 0, nullptr, ends, &size);
    int advances[_countof(text)] = {};
    for (int i = 0; i < length; ++i) advances[i] = ends[i] - (i ? ends[i - 1] : 0);
    ABC last = {};
    const int overhang = ::GetCharABCWidthsW(dc, text[length - 1], text[length - 1], &last) && last.abcC < 0
                             ? -last.abcC
                             : 0;
    ::SetBkMode(dc, TRANSPARENT);
    ::ExtTextOutW(dc, rc.right - size.cx - overhang, rc.top, ETO_CLIPPED, &rc, text, UINT(length), advances);
    ::SelectObject(dc, oldFont);
}

void CConvProg::DrainReports()
{
    MSG msg;
    while (PeekMessageW(&msg, m_hWnd, WM_CONV_PROGRESS, WM_CONV_FINISHED, PM_REMOVE)) {
        if (msg.message == WM_CONV_PROGRESS) {
            delete reinterpret_cast<float*>(msg.wParam);
            delete reinterpret_cast<float*>(msg.lParam);
        } else if (msg.message == WM_CONV_LOG) {
            delete reinterpret_cast<CString*>(msg.wParam);
        }
    }
    // An error box asked for while the dialog was closing is still shown: it tells why the run
    // ended.
    while (PeekMessageW(&msg, m_hWnd, WM_CONV_ERROR_BOX, WM_CONV_ERROR_BOX, PM_REMOVE)) {
        CString* text = reinterpret_cast<CString*>(msg.wParam);
        if (text) AfxMessageBox(*text, MB_ICONERROR);
        delete text;
    }
}

void CConvProg::OnDestroy()
{
    // However the dialog ends, no thread of the run may outlive it.
    m_bRunning = FALSE;
    m_bPaused = FALSE;
    StopThreadsAndReport();
    KillTimer(kLogTimer);
    CResizeDlg::OnDestroy();
    m_placement.SavePlacement(m_hWnd, kPlacementName, kPlacementSection);
    DrainReports();
    m_hReportWnd = nullptr;
    if (g_pConvProg == this) g_pConvProg = nullptr;
}

void CConvProg::FreeJoinLists()
{
    for (INT_PTR i = 0; i < m_aTasks.GetSize(); ++i) {
        delete m_aTasks[i].m_pJoinFiles;
        m_aTasks[i].m_pJoinFiles = nullptr;
    }
}

UINT WorkerThread(LPVOID dialog)
{
    static_cast<CConvProg*>(dialog)->ConvertAll();
    return 0;
}
