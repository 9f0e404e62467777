// File-list loading: the tree selection, Add Files, Add Folder and dropped files fill the list on
// one loading thread at a time.
//
// The loading thread reads files; the user-interface thread owns the list. For every file the
// loader prepares a whole row (CFileRow: record, cell texts, icon) and queues it; the window takes
// the queued rows a batch per posted message and creates and fills each row in one step, so no
// row is ever addressed by an index that a sort or a removal could shift, and the loader never
// waits for the window between files. The start and the end of a run (clearing, titles, the
// closing sort) and the error boxes are sent, so the main window owns every box and every list
// change.
//
// The list does not draw while a load runs: the start of the run switches its drawing off (a drop
// leaves it on until the closing sort), and RestoreIdleState, at the end of the busy state,
// switches it back on, the list then drawing itself in steps of their own.
//
// A loader is stopped cooperatively: StopLoader raises a flag and waits while serving the messages
// the loader sends (it may be inside one), until the loader has run its closing steps. Only
// after a long wait is it terminated, as a logged last resort.
#include "ORVADlg.h"

#include <afxdlgs.h>
#include <cderr.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <memory>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "AppGlobals.h"
#include "FileDialogs.h"
#include "FileProbe.h"
#include "FolderDialog.h"
#include "Processing.h"

namespace {

enum LoadKind { LOAD_TREE, LOAD_FILES, LOAD_FOLDER, LOAD_DROPPED };

// How long one batch of queued rows may keep the window busy before it lets other messages in.
const DWORD kBatchBudgetMs = 15;
// The loader asks the window for a batch at most this often (or when this many rows wait): every
// posted message is a server round trip under Wine, and most files take well under a millisecond.
const DWORD kPostEveryMs = 10;
const size_t kPostAtRows = 64;
// Rows the loader may read ahead of the window; it waits beyond that (a box open on the window,
// say), so the rows not yet listed stay few and the closing steps take them in one go.
const size_t kMaxQueuedRows = 256;
// The timer that takes the rest of a batch that ran out of time.
const UINT_PTR kRowsTimer = 0x5EA1;

const wchar_t kLoadingTitle[] = L"Loading files, this may takes up to minutes, please wait...";
const wchar_t kLoadError[] = L"An Error Occurred While Loading Files!";
const wchar_t kMainTitle[] = L"Sundral";

// How long StopLoader waits for a loader to finish the file it is reading before it terminates
// it. A local file takes milliseconds; a slow network file can take a few seconds.
const DWORD kStopWaitMs = 15000;

// Characters of the Add Files selection buffer: tens of thousands of characters of names.
const DWORD kPickBufferChars = 256 * 1024;

BOOL PickFilesWithDialog(CWnd* pOwner, CStringArray& paths)
{
    CFileDialog dlg(TRUE, L".mp3", nullptr, OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR, L"Mp3 File ( *.mp3)| *.mp3||",
                    pOwner, 0, TRUE);
    std::vector<wchar_t> buffer(kPickBufferChars, L'\0');
    dlg.m_ofn.lpstrFile = buffer.data();
    dlg.m_ofn.nMaxFile = kPickBufferChars;
    // Even this buffer can be too small: the failure is shown rather than taken for a Cancel.
    if (!RunFileDialog(dlg)) return FALSE;
    POSITION pos = dlg.GetStartPosition();
    while (pos) paths.Add(dlg.GetNextPathName(pos));
    return paths.GetSize() > 0;
}

BOOL PickFolderWithDialog(CWnd* pOwner, BOOL bSubfolders, CString& folder)
{
    const wchar_t* title =
        bSubfolders ? L"Add a Folder including sub-folders" : L"Add a Folder excluding sub-folders";
    CFolderDialog dlg(title, nullptr, pOwner, BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE);
    dlg.SetRootFolder(nullptr);
    if (dlg.DoModal() != IDOK) return FALSE;
    folder = dlg.m_strPath;
    return !folder.IsEmpty();
}

CString WithoutTrailingSlash(CString path)
{
    int n = path.GetLength();
    while (n > 0 && (path[n - 1] == L'\\' || path[n - 1] == L'/')) --n;
    return path.Left(n);
}

CString UpperPath(const CString& path)
{
    CString up = path;
    up.MakeUpper();
    return up;
}

// The identity of a folder (volume and file index), so that a scan that reaches the same folder
// again through a link or junction does not go round for ever. Empty when it cannot be read.
std::pair<DWORD, ULONGLONG> FolderIdentity(const CString& folder)
{
    // "C:" alone names the drive's current folder; its root is "C:\".
    const CString name = folder.Right(1) == L":" ? folder + L"\\" : folder;
    HANDLE h = ::CreateFileW(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {0, 0};
    BY_HANDLE_FILE_INFORMATION info = {};
    const BOOL ok = ::GetFileInformationByHandle(h, &info);
    ::CloseHandle(h);
    if (!ok) return {0, 0};
    return {info.dwVolumeSerialNumber, (ULONGLONG(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

// A name's real extension equals `ext` (a search for "*.mp3" also matches the short 8.3 alias of
// "x.mp3x", which is not an MP3 file).
static BOOL HasExtension(const CString& name, const CString& ext)
{
    const int dot = name.ReverseFind(L'.');
    return dot >= 0 && name.Mid(dot + 1).CompareNoCase(ext) == 0;
}

// File-type code of an upper-case extension; FALSE when the program does not know it.
static BOOL LookupFileType(const CString& ext, BYTE& code)
{
    int value = 0;
    if (!g_mapFileTypes.Lookup(ext, value)) return FALSE;
    code = BYTE(value);
    return TRUE;
}

struct CORVADlg::LoadJob {
    LoadJob(CORVADlg* dlg, LoadKind k) : pDlg(dlg), kind(k) {}
    CORVADlg* pDlg;
    LoadKind kind;
    CStringArray paths;       // the folder (tree, Add Folder), the chosen or dropped paths
    BOOL bRecursive = FALSE;  // the folder's sub-folders too
    BOOL bClearFirst = FALSE; // the rows listed before go first (a tree selection without Shift)
    std::set<std::pair<DWORD, ULONGLONG>> scanned;  // folders scanned in this run
    std::set<CString> listed;  // drops: upper-case paths listed when the drop came
};

BOOL (*CORVADlg::s_pfnPickFiles)(CWnd* pOwner, CStringArray& paths) = PickFilesWithDialog;
BOOL (*CORVADlg::s_pfnPickFolder)(CWnd* pOwner, BOOL bSubfolders, CString& folder) = PickFolderWithDialog;
DWORD CORVADlg::s_dwLoaderPauseMs = 0;
DWORD CORVADlg::s_dwStopWaitMs = kStopWaitMs;
void (*CORVADlg::s_pfnInsideRowLock)() = nullptr;

// ---------------------------------------------------------------------------------------------
// The loader slot

BOOL CORVADlg::IsLoaderRunning() const
{
    return m_pLoaderThread && m_pLoaderThread->m_hThread &&
           ::WaitForSingleObject(m_pLoaderThread->m_hThread, 0) == WAIT_TIMEOUT;
}

void CORVADlg::CancelLoading()
{
    ::InterlockedExchange(&m_bStopLoader, TRUE);
}

void CORVADlg::StopLoader()
{
    if (!m_pLoaderThread) return;
    ::InterlockedExchange(&m_bStopLoader, TRUE);
    HANDLE thread = m_pLoaderThread->m_hThread;
    const DWORD start = ::GetTickCount();
    BOOL terminated = FALSE;
    while (thread) {
        // The loader waits on this thread for every row and every list call: serve what it sends,
        // and nothing else (no input, no timers), until it has ended.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        const DWORD wait = ::MsgWaitForMultipleObjects(1, &thread, FALSE, 20, QS_SENDMESSAGE);
        if (wait == WAIT_OBJECT_0 || wait == WAIT_FAILED) break;
        if (::GetTickCount() - start > s_dwStopWaitMs) {
            TRACE(L"Sundral: the loading thread did not stop within %u ms; terminating it\n", s_dwStopWaitMs);
            ::OutputDebugStringW(L"Sundral: terminating a loading thread that did not stop\n");
            ::TerminateThread(thread, DWORD(-1));
            ::WaitForSingleObject(thread, 1000);
            terminated = TRUE;
            break;
        }
    }
    delete m_pLoaderThread;
    m_pLoaderThread = nullptr;
    // Rows read but not listed when the stop came are not added, as a row that arrives while
    // the loader is being stopped is not.
    DropQueuedRows(terminated);
    ::InterlockedExchange(&m_bStopLoader, FALSE);
    // A terminated loader never ran its closing steps: the busy state ends here instead.
    if (terminated) {
        if (!m_bClosing) m_bLoading = FALSE;
        RestoreIdleState();
        SetWindowText(kMainTitle);
    }
}

BOOL CORVADlg::StartLoader(AFX_THREADPROC proc, LPVOID param)
{
    StopLoader();
    ::InterlockedExchange(&m_bStopLoader, FALSE);
    // The busy indicator's Cancel stops this loader (besides clearing the loading flag).
    g_dlgProcessing.m_onCancel = [this] {
        m_bLoading = FALSE;
        CancelLoading();
    };
    CWinThread* thread = AfxBeginThread(proc, param, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread) return FALSE;
    thread->m_bAutoDelete = FALSE;
    m_pLoaderThread = thread;
    thread->ResumeThread();
    return TRUE;
}

BOOL CORVADlg::StartLoadJob(LoadJob* pJob)
{
    const HWND focus = ::GetFocus();
    m_hLoadFocus = focus && ::IsChild(m_hWnd, focus) ? focus : nullptr;
    m_bUserMovedFocus = FALSE;
    static const AFX_THREADPROC procs[] = {LoadFolderThread, AddFilesThread, AddFolderThread, AddDroppedThread};
    if (StartLoader(procs[pJob->kind], pJob)) return TRUE;
    delete pJob;
    AfxMessageBox(kLoadError, MB_ICONERROR);
    return FALSE;
}

// ---------------------------------------------------------------------------------------------
// Starters (user-interface thread)

void CORVADlg::OnTreeSelChanged(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (!m_wndDivider.IsLeftPaneShown()) return;
    const CString path = m_wndTree.GetSelectedPath();
    if (path.IsEmpty() || !m_wndTree.IsFolder(path) || !::PathFileExistsW(path)) return;
    // The keys held with this selection; the loader runs later, on a thread whose key state
    // knows nothing of them.
    const BOOL shift = ::GetKeyState(VK_SHIFT) < 0;
    const BOOL ctrl = ::GetKeyState(VK_CONTROL) < 0;
    StopLoader();
    auto* job = new LoadJob(this, LOAD_TREE);
    job->paths.Add(WithoutTrailingSlash(path));
    job->bRecursive = ctrl;
    job->bClearFirst = !shift;
    StartLoadJob(job);
}

void CORVADlg::OnAddFiles()
{
    CStringArray paths;
    if (!s_pfnPickFiles(this, paths)) return;
    auto* job = new LoadJob(this, LOAD_FILES);
    job->paths.Copy(paths);
    StartLoadJob(job);
}

void CORVADlg::OnAddFolderExcluding() { AddFolder(FALSE); }
void CORVADlg::OnAddFolderIncluding() { AddFolder(TRUE); }

void CORVADlg::AddFolder(BOOL bSubfolders)
{
    CString folder;
    if (!s_pfnPickFolder(this, bSubfolders, folder)) return;
    auto* job = new LoadJob(this, LOAD_FOLDER);
    job->paths.Add(WithoutTrailingSlash(folder));
    job->bRecursive = bSubfolders;
    StartLoadJob(job);
}

LRESULT CORVADlg::OnFilesDropped(WPARAM wParam, LPARAM)
{
    std::unique_ptr<CStringArray> paths(reinterpret_cast<CStringArray*>(wParam));
    // A drop never interrupts a load, a sort or a command that changes the list.
    if (!paths || paths->IsEmpty() || g_bBusy || m_bLoading || IsLoaderRunning()) return 0;
    auto* job = new LoadJob(this, LOAD_DROPPED);
    job->paths.Copy(*paths);
    // A dropped file that is listed already gets no second row.
    for (int i = 0; i < m_wndList.GetItemCount(); ++i)
        job->listed.insert(UpperPath(m_wndList.GetItemText(i, COL_PATH) + m_wndList.GetItemText(i, COL_NAME)));
    StartLoadJob(job);
    return 0;
}

void CORVADlg::RestoreLoadFocus()
{
    const HWND target = m_hLoadFocus;
    if (!target || !::IsWindow(target) || !::IsWindowVisible(target) || !::IsWindowEnabled(target)) return;
    // Not while a box or another window of the program is active, nor when the user has put the
    // focus into the tree or the list during the load. The focus found in the list is not always
    // the user's doing: with the tree disabled for the load, the dialog manager gives the list the
    // focus when the window is activated again (after a box).
    if (::GetActiveWindow() != m_hWnd) return;
    const HWND focus = ::GetFocus();
    if (m_bUserMovedFocus)
        for (const HWND pane : {m_wndTree.GetSafeHwnd(), m_wndList.GetSafeHwnd()})
            if (focus && pane && (focus == pane || ::IsChild(pane, focus))) return;
    ::SetFocus(target);
}

void CORVADlg::ClearFileList()
{
    // The rows go in this same message, so no row keeps a freed record.
    const int rows = m_wndList.GetItemCount();
    for (int i = 0; i < rows; ++i) delete reinterpret_cast<CFileRecord*>(m_wndList.GetItemUserData(i));
    m_wndList.DeleteItemsByState(RC_ITEM_ALL);
    m_dTotalDuration = 0;
    m_nFileCount = 0;
    m_dTotalSizeMB = 0;
    if (m_wndStatusBar.GetSafeHwnd()) {
        m_wndStatusBar.SetPaneText(0, L"No file");
        ::SendMessageW(m_wndStatusBar.m_hWnd, SB_SETTIPTEXTW, 0, (LPARAM)L"No file");
    }
}

// ---------------------------------------------------------------------------------------------
// The rows and the run's steps on the user-interface thread

LRESULT CORVADlg::OnLoaderRequest(WPARAM wParam, LPARAM lParam)
{
    switch (wParam) {
    case LOADER_BEGIN:
        BeginLoadOnUiThread(*reinterpret_cast<LoadJob*>(lParam));
        return 0;
    case LOADER_FINISH:
        FinishLoadOnUiThread(*reinterpret_cast<LoadJob*>(lParam));
        return 0;
    case LOADER_ERROR_BOX:
        // Not while the run is being stopped: the one who stops it waits for it.
        if (!LoaderStopping()) AfxMessageBox(reinterpret_cast<const wchar_t*>(lParam), MB_ICONERROR);
        return 0;
    case LOADER_LIST_QUEUED_ROWS:
        ListQueuedRows(kBatchBudgetMs);
        return 0;
    case LOADER_CLEAR_LIST:
        ClearFileList();
        return 0;
    case LOADER_HIDE_INDICATOR:
        // A title still on its way belongs to this load: not shown after it.
        ::EnterCriticalSection(&m_csRows);
        m_strIndicatorTitle.Empty();
        ::LeaveCriticalSection(&m_csRows);
        if (g_dlgProcessing.GetSafeHwnd()) g_dlgProcessing.ShowWindow(SW_HIDE);
        return 0;
    case LOADER_INDICATOR_TITLE:
        ShowIndicatorTitle();
        return 0;
    case LOADER_MAIN_TITLE:
        SetWindowText(kMainTitle);
        return 0;
    default:
        return -1;
    }
}

int CORVADlg::AppendFileRow(CFileRow& rowRef)
{
    CFileRow* row = &rowRef;
    // A loader that is being stopped adds nothing more.
    if (!row->pRecord || LoaderStopping() || !m_wndList.GetSafeHwnd()) return -1;
    const int index = m_wndList.InsertItemEx(LVIF_TEXT | LVIF_IMAGE, m_wndList.GetItemCount(), row->cells[COL_NAME],
                                             0, 0, row->nImage, reinterpret_cast<DWORD_PTR>(row->pRecord));
    if (index < 0) return -1;
    const CFileRecord* rec = row->DetachRecord();  // the row owns it now
    for (int col = COL_NAME + 1; col < FILE_LIST_COLUMN_COUNT; ++col)
        if (!row->cells[col].IsEmpty()) m_wndList.SetItemText(index, col, row->cells[col]);
    if (row->bTypeInRed) m_wndList.SetCellTextColor(index, COL_TYPE, RGB(255, 0, 0), FALSE);
    m_nCurItem = index;
    m_nFileCount += 1;
    m_dTotalSizeMB += rec->m_dSizeMB;
    m_dTotalDuration += rec->m_dDuration;
    if (!row->strProbeError.IsEmpty()) AfxMessageBox(row->strProbeError, MB_ICONERROR);
    return index;
}

// At most ten a second: each costs the window a caption change.
void CORVADlg::SetIndicatorTitle(const CString& text)
{
    static DWORD s_lastTick = 0;
    const DWORD now = ::GetTickCount();
    if (s_lastTick != 0 && now - s_lastTick < 100) return;
    s_lastTick = now ? now : 1;
    ::EnterCriticalSection(&m_csRows);
    m_strIndicatorTitle = text;
    const BOOL post = !m_bTitlePosted;
    m_bTitlePosted = TRUE;
    ::LeaveCriticalSection(&m_csRows);
    if (post) PostRowRequest(LOADER_INDICATOR_TITLE, m_bTitlePosted);
}

void CORVADlg::PostRowRequest(UINT nRequest, BOOL& bPosted)
{
    if (::PostMessageW(m_hWnd, WM_LOADER_REQUEST, nRequest, 0)) return;
    ::EnterCriticalSection(&m_csRows);
    bPosted = FALSE;  // the next call tries again
    ::LeaveCriticalSection(&m_csRows);
}

void CORVADlg::ShowIndicatorTitle()
{
    ::EnterCriticalSection(&m_csRows);
    const CString text = m_strIndicatorTitle;
    m_strIndicatorTitle.Empty();
    m_bTitlePosted = FALSE;
    ::LeaveCriticalSection(&m_csRows);
    if (!text.IsEmpty() && g_dlgProcessing.GetSafeHwnd()) g_dlgProcessing.SetWindowText(text);
}

// When the loading thread last asked the window for a batch.
static DWORD s_lastAskForRows = 0;

void CORVADlg::QueueRow(CFileRow* pRow)
{
    const DWORD now = ::GetTickCount();
    ::EnterCriticalSection(&m_csRows);
    m_queuedRows.push_back(pRow);
    if (s_pfnInsideRowLock) s_pfnInsideRowLock();
    const BOOL due = now - s_lastAskForRows >= kPostEveryMs || m_queuedRows.size() >= kPostAtRows;
    ::LeaveCriticalSection(&m_csRows);
    if (due) AskForQueuedRows();
}

void CORVADlg::AskForQueuedRows()
{
    ::EnterCriticalSection(&m_csRows);
    const BOOL post = !m_bRowsPosted && !m_queuedRows.empty();
    if (post) m_bRowsPosted = TRUE;
    ::LeaveCriticalSection(&m_csRows);
    if (!post) return;
    s_lastAskForRows = ::GetTickCount();
    PostRowRequest(LOADER_LIST_QUEUED_ROWS, m_bRowsPosted);
}

size_t CORVADlg::QueuedRowCount()
{
    ::EnterCriticalSection(&m_csRows);
    const size_t n = m_queuedRows.size();
    ::LeaveCriticalSection(&m_csRows);
    return n;
}

void CORVADlg::WaitForQueuedRows(size_t rows)
{
    while (QueuedRowCount() > rows && !LoaderStopping() && ::IsWindow(m_hWnd)) {
        AskForQueuedRows();  // again, should posting have failed
        ::Sleep(1);
    }
}

void CORVADlg::ListQueuedRows(DWORD dwBudgetMs)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        ::EnterCriticalSection(&m_csRows);
        if (m_queuedRows.empty()) {
            m_bRowsPosted = FALSE;
            ::LeaveCriticalSection(&m_csRows);
            return;
        }
        std::unique_ptr<CFileRow> row(m_queuedRows.front());
        m_queuedRows.pop_front();
        ::LeaveCriticalSection(&m_csRows);
        AppendFileRow(*row);
        if (dwBudgetMs != INFINITE && ::GetTickCount() - start >= dwBudgetMs) {
            // Time is up (a list that draws takes long per row). The rest comes with a timer, not
            // a posted message: posted messages go before the user's input, a timer after it and
            // after painting, so the window keeps answering the user between batches.
            ::EnterCriticalSection(&m_csRows);
            const BOOL more = !m_queuedRows.empty();
            m_bRowsPosted = more && ::SetTimer(m_hWnd, kRowsTimer, USER_TIMER_MINIMUM, &ListRowsLater) != 0;
            ::LeaveCriticalSection(&m_csRows);
            return;
        }
    }
}

void CALLBACK CORVADlg::ListRowsLater(HWND hWnd, UINT, UINT_PTR nIDEvent, DWORD)
{
    ::KillTimer(hWnd, nIDEvent);
    if (auto* pDlg = static_cast<CORVADlg*>(CWnd::FromHandlePermanent(hWnd))) pDlg->ListQueuedRows(kBatchBudgetMs);
}

void CORVADlg::DropQueuedRows(BOOL bLoaderKilled)
{
    if (m_hWnd) ::KillTimer(m_hWnd, kRowsTimer);
    if (!bLoaderKilled) {
        ::EnterCriticalSection(&m_csRows);
    } else if (!::TryEnterCriticalSection(&m_csRows)) {
        // The terminated loader died inside the lock, or on its way in or out of it: the lock
        // will never be free again, and what it guards (the queue, the indicator's title) may be
        // half changed. None of it is touched, not even to free it: it is left behind (the rows
        // queued then and their records are lost to the process) and fresh ones take its place,
        // so that the next load works. No other thread uses them: the loader was the only one.
        ::OutputDebugStringW(L"Sundral: the terminated loading thread held the row lock; its queue is left behind\n");
        ::InitializeCriticalSectionEx(&m_csRows, 0, CRITICAL_SECTION_NO_DEBUG_INFO);
        new (&m_queuedRows) std::deque<CFileRow*>();
        new (&m_strIndicatorTitle) CString();
        m_bRowsPosted = FALSE;
        m_bTitlePosted = FALSE;
        return;
    }
    // Taken after a terminated loader too: then it was outside the lock, and all is whole.
    std::deque<CFileRow*> rows;
    rows.swap(m_queuedRows);
    m_bRowsPosted = FALSE;
    ::LeaveCriticalSection(&m_csRows);
    for (CFileRow* row : rows) delete row;
}

void CORVADlg::BeginLoadOnUiThread(LoadJob& job)
{
    if (job.kind == LOAD_DROPPED) {
        // Drops show the indicator at once and leave the list drawing.
        if (g_dlgProcessing.GetSafeHwnd()) {
            g_dlgProcessing.CenterWindow(this);
            g_dlgProcessing.ShowWindow(SW_SHOWNORMAL);
        }
        return;
    }
    m_wndList.SetRedraw(FALSE);
    SetWindowText(kLoadingTitle);
}

void CORVADlg::FinishLoadOnUiThread(LoadJob& job)
{
    // The rows still queued come before the totals and the sort (none when stopping).
    if (LoaderStopping())
        DropQueuedRows();
    else
        ListQueuedRows(INFINITE);
    if (m_wndStatusBar.GetSafeHwnd()) {
        CString text = L"No file";
        if (m_nFileCount != 0) {
            const unsigned t = m_dTotalDuration > 0 ? unsigned(m_dTotalDuration) : 0;
            text.Format(L"%d file(s)   %.2f MB   %02u:%02u:%02u", m_nFileCount, m_dTotalSizeMB, t / 3600,
                        (t % 3600) / 60, t % 60);
        }
        m_wndStatusBar.SetPaneText(0, text);
        ::SendMessageW(m_wndStatusBar.m_hWnd, SB_SETTIPTEXTW, 0, (LPARAM)(LPCWSTR)text);
        m_wndStatusBar.SetPaneText(1, L" No file selected");
        ::SendMessageW(m_wndStatusBar.m_hWnd, SB_SETTIPTEXTW, 1, (LPARAM)L"No file selected");
    }
    // Dropped files stay at the end in drop order; every other load sorts the whole list (the
    // list then posts WM_REPORT_SORTED, which sets the header's sort arrows). Both leave the
    // list's drawing off (LeaveOff): RestoreIdleState switches it on when the busy state ends, in
    // a message of its own (switching it on after a load lays out the scroll bars for all the
    // rows, and a repaint of a full list is a good part of what the window may take for one
    // answer).
    const CReportCtrl::Drawing leftOffUntilRestoreIdleState = CReportCtrl::Drawing::LeaveOff;
    if (job.kind == LOAD_DROPPED)
        m_wndList.ApplyStripeColors(FALSE, leftOffUntilRestoreIdleState);
    else
        m_wndList.SortByColumn(0, m_wndList.GetItemCount() - 1, TRUE, leftOffUntilRestoreIdleState);
}

// ---------------------------------------------------------------------------------------------
// The loading thread

UINT CORVADlg::LoadFolderThread(LPVOID pJob)
{
    std::unique_ptr<LoadJob> job(static_cast<LoadJob*>(pJob));
    job->pDlg->RunLoadJob(*job);
    return 0;
}

UINT CORVADlg::AddFilesThread(LPVOID pJob)
{
    return LoadFolderThread(pJob);
}

UINT CORVADlg::AddFolderThread(LPVOID pJob)
{
    return LoadFolderThread(pJob);
}

UINT CORVADlg::AddDroppedThread(LPVOID pJob)
{
    return LoadFolderThread(pJob);
}

void CORVADlg::RunLoadJob(LoadJob& job)
{
    const HWND hDlg = m_hWnd;
    BeginBusy();
    ::SendMessageW(hDlg, WM_LOADER_REQUEST, LOADER_BEGIN, reinterpret_cast<LPARAM>(&job));
    try {
        if (job.bClearFirst) {
            // The rows go, then the list is drawn empty, so that the old rows do not stay on the
            // screen while drawing is off. Each is a message of its own (a full list takes a while
            // to clear and to draw under Wine), and the window answers between them.
            ::SendMessageW(hDlg, WM_LOADER_REQUEST, LOADER_CLEAR_LIST, 0);
            m_wndList.DrawInStepsWhileOff();
        }
        switch (job.kind) {
        case LOAD_TREE:
        case LOAD_FOLDER:
            ScanFolder(job, job.paths[0], job.bRecursive);
            break;
        case LOAD_FILES:
            // The chosen files, whatever their extension.
            for (INT_PTR i = 0; i < job.paths.GetSize() && !LoaderStopping(); ++i) {
                int icon = -1;
                CFileFind finder;
                BOOL more = finder.FindFile(job.paths[i]);
                while (more && !LoaderStopping()) {
                    more = finder.FindNextFile();
                    if (!finder.IsDirectory()) AddFileToList(job, finder, icon);
                }
            }
            break;
        case LOAD_DROPPED:
            // Dropped folders with all their sub-folders; dropped files of a known type only.
            for (INT_PTR i = 0; i < job.paths.GetSize() && !LoaderStopping(); ++i) {
                int icon = -1;
                CFileFind finder;
                BOOL more = finder.FindFile(WithoutTrailingSlash(job.paths[i]));
                while (more && !LoaderStopping()) {
                    more = finder.FindNextFile();
                    if (finder.IsDots() || finder.MatchesMask(FILE_ATTRIBUTE_SYSTEM)) continue;
                    BYTE code = 0;
                    if (finder.IsDirectory())
                        ScanFolder(job, finder.GetFilePath(), TRUE);
                    else if (LookupFileType(FileTypeText(finder.GetFileName()), code))
                        AddFileToList(job, finder, icon);
                }
            }
            break;
        }
    } catch (CException* e) {
        e->Delete();
        if (job.kind != LOAD_DROPPED)
            ::SendMessageW(hDlg, WM_LOADER_REQUEST, LOADER_ERROR_BOX, reinterpret_cast<LPARAM>(kLoadError));
    } catch (...) {
        if (job.kind != LOAD_DROPPED)
            ::SendMessageW(hDlg, WM_LOADER_REQUEST, LOADER_ERROR_BOX, reinterpret_cast<LPARAM>(kLoadError));
    }
    // Let the window list the queued rows in its time-bounded batches first, so that the closing
    // steps have few left to take in one go.
    WaitForQueuedRows(0);
    // Hiding the indicator gives the main window back its activation, and Wine draws its frame
    // again then: a message of its own.
    if (job.kind != LOAD_DROPPED) ::SendMessageW(hDlg, WM_LOADER_REQUEST, LOADER_HIDE_INDICATOR, 0);
    ::SendMessageW(hDlg, WM_LOADER_REQUEST, LOADER_FINISH, reinterpret_cast<LPARAM>(&job));
    EndBusy();
    // A new title has Wine draw the caption again at once: a message of its own too.
    ::SendMessageW(hDlg, WM_LOADER_REQUEST, LOADER_MAIN_TITLE, 0);
}

void CORVADlg::ScanFolder(LoadJob& job, const CString& folder, BOOL bRecursive)
{
    if (m_arrExtensions.IsEmpty() || LoaderStopping()) return;
    // Each folder once per run: a link back to a folder above would otherwise never end.
    const auto id = FolderIdentity(folder);
    if (id.second != 0 && !job.scanned.insert(id).second) return;
    SetIndicatorTitle(L"Scanning  " + folder);
    // The rows of the folder before are shown now, not after this folder's first file.
    AskForQueuedRows();

    for (INT_PTR e = 0; e < m_arrExtensions.GetSize() && !LoaderStopping(); ++e) {
        const CString ext = m_arrExtensions[e];
        int icon = -1;
        CFileFind finder;
        BOOL more = finder.FindFile(folder + L"\\*." + ext);
        while (more && !LoaderStopping()) {
            more = finder.FindNextFile();
            if (finder.IsDirectory() || finder.IsDots() || !HasExtension(finder.GetFileName(), ext)) continue;
            AddFileToList(job, finder, icon);
        }
    }
    if (!bRecursive) return;
    CFileFind finder;
    BOOL more = finder.FindFile(folder + L"\\*.*");
    while (more && !LoaderStopping()) {
        more = finder.FindNextFile();
        if (finder.IsDots() || !finder.IsDirectory()) continue;
        // No system folders, and no junctions or symbolic links: they lead to folders that are
        // listed elsewhere, or back up the tree.
        if (finder.MatchesMask(FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        ScanFolder(job, folder + L"\\" + finder.GetFileName(), TRUE);
    }
}

void CORVADlg::AddFileToList(LoadJob& job, const CFileFind& finder, int& nIconIndex)
{
    const CString path = finder.GetFilePath();
    if (!job.listed.empty() && job.listed.count(UpperPath(path))) return;
    SetIndicatorTitle(L"Reading  " + path);
    if (nIconIndex == -1) nIconIndex = GetSmallIconIndex(path);

    std::unique_ptr<CFileRow> row(new CFileRow);
    row->nImage = nIconIndex;
    FILETIME written = {};
    finder.GetLastWriteTime(&written);
    BYTE code = 0;
    LookupFileType(FileTypeText(finder.GetFileName()), code);
    FillFileFacts(*row, path, finder.GetLength(), written, code);
    ReadStreamTagsAndBitrate(path, *row, g_hProbe);
    // The row is made and filled on the user-interface thread; if it is not taken (the loader is
    // being stopped), it is freed there with its record.
    QueueRow(row.release());
    if (s_dwLoaderPauseMs) ::Sleep(s_dwLoaderPauseMs);
    // Not too far ahead of the window.
    if (QueuedRowCount() >= kMaxQueuedRows) WaitForQueuedRows(kMaxQueuedRows - 1);
}

int CORVADlg::GetSmallIconIndex(const CString& path)
{
    SHFILEINFOW info = {};
    ::SHGetFileInfoW(path, 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    return info.iIcon;
}
