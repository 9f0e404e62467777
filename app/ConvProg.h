// CConvProg: the progress dialog of a conversion run. It is the run's shared state (through its
// CConvRunState base, which every engine thread reaches by g_pConvProg), starts the worker thread
// that runs the tasks one after another, and shows what the worker and the engine report: the
// progress of the current task and of the run, times, speed and a numbered, coloured log.
#pragma once
#include <afxwin.h>
#include <afxcmn.h>

#include "ConvRunState.h"
#include "ConversionTask.h"
#include "ResizeDlg.h"
#include "resource.h"

// The worker asks the dialog to start the log's sizing timer (a timer belongs to the thread that
// owns the window).
#define WM_CONV_START_TIMER (WM_USER + 110)
// An engine thread asks the dialog to show an error message box (wParam: new CString text), so
// that the box belongs to the dialog's thread and not to a thread that may be terminated.
#define WM_CONV_ERROR_BOX (WM_USER + 111)

class CConvProg : public CResizeDlg, public CConvRunState {
public:
    enum { IDD = IDD_CONV_PROG };

    explicit CConvProg(CWnd* pParent = nullptr);
    ~CConvProg() override;

    // Appends one numbered, timed log row; the row's data is its severity (0 or 2).
    void AddLogLine(CString text, short severity);
    // Waits for every thread of the run to end (serving the messages they send meanwhile); a
    // thread that does not end after a long wait is terminated. Returns a line for each thread
    // that was terminated (empty when none was).
    CString StopThreads();
    // Posts the box to the dialog's own thread.
    void ShowErrorBox(const CString& text) override;
    // Runs all tasks on the worker thread.
    void ConvertAll();

    // The dialog's saved placement is kept by the base's placement store (m_placement).
    CWinThread* m_pWorkerThread;
    CArray<CConversionTask, const CConversionTask&> m_aTasks;
    BOOL m_bResetTaskbar;

    CStatic m_stTaskEta, m_stTaskElapsed;
    CProgressCtrl m_progOverall, m_progTask;
    CStatic m_stRunEta, m_stRunElapsed;
    CListCtrl m_listLog;

    // How long the dialog waits for the worker on closing before it terminates it, and how long
    // the worker gives each engine thread of a stopped task before it terminates that.
    static DWORD s_dwWorkerWait;
    static DWORD s_dwStoppedThreadWait;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Opens a finished run's output folder (tests replace it).
    virtual void OpenFolder(const CString& folder);

    afx_msg void OnDestroy();
    afx_msg LRESULT OnProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFinished(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLogMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStartTimer(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnErrorBox(WPARAM wParam, LPARAM lParam);
    afx_msg void OnPauseOrOpen();
    afx_msg void OnCancel() override;
    afx_msg void OnCustomDrawLog(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnClear();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT pDraw);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    DECLARE_MESSAGE_MAP()

private:
    // Waits for an engine thread of the current task: as long as the run is active, then (once it
    // was stopped) s_dwStoppedThreadWait ms before terminating it. Frees the thread object.
    void WaitForTaskThread(std::atomic<CWinThread*>& slot, const wchar_t* what);
    // Frees the WM_CONV_* payloads still queued for the window.
    void DrainReports();
    // Frees the join input lists of tasks that never ran.
    void FreeJoinLists();
    void SetPauseButtonText(const wchar_t* text);
    // Sizes the log's description column to its longest line, and shows the lines whole.
    void FitLogColumn();
    // The two elapsed times and the two speeds, for the given spans of the task and the run.
    void ShowElapsedAndSpeeds(float taskElapsed, float runElapsed);
    // Stops the threads and tells the user of any that had to be terminated: the dialog is
    // closing, so its log is no place for that.
    void StopThreadsAndReport();
    // Puts the keyboard focus on Finish, with its focus mark shown, unless an enabled button of
    // the dialog has it; while another window is active this waits for the dialog's activation.
    void FocusFinishButton();
    void PlaceFocusOnFinish();
    // A finished run whose Finish button is still to get the focus when the dialog is activated.
    bool m_bFocusFinishOnActivate = false;
};

UINT WorkerThread(LPVOID dialog);
