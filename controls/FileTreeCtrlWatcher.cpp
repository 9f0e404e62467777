// CFileTreeCtrl: the change watcher, a thread that tells the tree when the selected folder changes.
#include "FileTreeCtrl.h"

// ---------------------------------------------------------------------------------------------
// Change watcher

BOOL CFileTreeCtrl::CanMonitor(const CString& sPath)
{
    // Fails for an empty path and for anything that IsFile or IsFolder does not call a folder;
    // folders on removable and CD drives are never watched.
    if (sPath.IsEmpty() || IsFile(sPath) || !IsFolder(sPath))
        return FALSE;
    // The drive root is the first three characters: "C:\Data" gives "C:\".
    CString sRoot = IsDrive(sPath) ? sPath : sPath.Left(3);
    UINT nType = QueryDriveType(sRoot);
    return nType != DRIVE_REMOVABLE && nType != DRIVE_CDROM;
}

UINT CFileTreeCtrl::MonitoringThreadEntry(LPVOID pParam)
{
    return static_cast<CFileTreeCtrl*>(pParam)->MonitoringThread();
}

void CFileTreeCtrl::StartMonitoring(const CString& sPath)
{
    // Only one watcher runs: the old one is stopped and freed before the path it reads is
    // replaced.
    StopMonitoring();
    m_sMonitoringPath = sPath;
    // A trailing backslash is added, so "C:\Data" becomes "C:\Data\"; an empty path stays empty.
    if (!m_sMonitoringPath.IsEmpty() && m_sMonitoringPath[m_sMonitoringPath.GetLength() - 1] != L'\\')
        m_sMonitoringPath += L'\\';
    // A stop signal left over from a watcher that had already ended must not end the new one.
    m_MonitoringTerminateEvent.ResetEvent();
    // Started suspended so that m_bAutoDelete is cleared and m_pMonitoringThread is set before the
    // thread can run and end; the CWinThread object then stays for StopMonitoring to wait on and
    // delete.
    CWinThread* pThread = AfxBeginThread(MonitoringThreadEntry, this, THREAD_PRIORITY_IDLE, 0,
                                         CREATE_SUSPENDED, nullptr);
    if (!pThread)
        return;
    pThread->m_bAutoDelete = FALSE;
    m_pMonitoringThread = pThread;
    pThread->ResumeThread();
}

UINT CFileTreeCtrl::MonitoringThread()
{
    DWORD dwFilter = m_bShowFiles ? (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME)
                                  : FILE_NOTIFY_CHANGE_DIR_NAME;
    // Only the folder itself is watched, not its subfolders; changes to file names count only
    // while files are shown.
    HANDLE hChange = ::FindFirstChangeNotificationW(m_sMonitoringPath, FALSE, dwFilter);
    if (hChange == INVALID_HANDLE_VALUE)
        return 0;
    m_bWatchInPlace = TRUE;
    HANDLE handles[2] = {hChange, m_MonitoringTerminateEvent.m_hObject};
    for (;;)
    {
        DWORD dwWait = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        // WAIT_OBJECT_0 is a change in the folder; the stop event (WAIT_OBJECT_0 + 1) or a failed
        // wait ends the loop.
        if (dwWait != WAIT_OBJECT_0)
            break;
        // Read once so that the post and the decision to stop agree; with auto refresh off, the
        // thread ends after the first change.
        BOOL bGoOn = m_bAutoRefresh;
        if (bGoOn)
            ::PostMessageW(m_hWnd, WM_FILETREECTRLUPDATECHANGE, 0, 0);
        ::FindNextChangeNotification(hChange);
        if (!bGoOn)
            break;
    }
    m_bWatchInPlace = FALSE;
    ::FindCloseChangeNotification(hChange);
    return 0;
}

void CFileTreeCtrl::StopMonitoring()
{
    if (!m_pMonitoringThread)
        return;
    // Waits without limit for the thread, so this must run on a thread other than the watcher's.
    m_MonitoringTerminateEvent.SetEvent();
    ::WaitForSingleObject(m_pMonitoringThread->m_hThread, INFINITE);
    delete m_pMonitoringThread;
    m_pMonitoringThread = nullptr;
    m_bWatchInPlace = FALSE;
}

LRESULT CFileTreeCtrl::OnUpdateChange(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    // Auto refresh may have been switched off after the message was posted.
    if (m_bAutoRefresh)
        Refresh();
    return 0;
}
