// CORVADlg: the program's main window. A resizable dialog with a menu bar, a toolbar in a rebar,
// the folder tree and the file list side by side in a pane divider, and a three-pane status bar.
// It runs modally for the whole life of the program; closing it ends the process.
//
// The class is implemented in several files along its seams:
//   ORVADlg.cpp          set-up, layout and shut-down
//   ORVADlgCommands.cpp  message map, menus, accelerators, tree commands, busy state
//   ORVADlgLoad.cpp      file-list loading (tree selection, Add Files/Folder, drops)
//   ORVADlgList.cpp      list commands and the status line
//   ORVADlgConvert.cpp   Split, Cut Section and Join
#pragma once
#include <afxwin.h>
#include <afxcmn.h>
#include <afxext.h>

#include <deque>

#include "FileRow.h"
#include "FileTreeCtrl.h"
#include "MyDropTarget.h"
#include "ReportCtrl.h"
#include "ResizeDlg.h"
#include "SSplitter.h"
#include "resource.h"

// ---- Main window set-up (ORVADlg.cpp): the list layout kept in the profile ----
// Section and values of the file list's layout in the application profile.
#define kListSection L"FileList"
#define kColumnEntry L"Column"
#define kSortEntry L"SortEx"
#define kShowTreeEntry L"ShowLeftTree"
// Default widths of the file list's columns, in pixels.
extern const int g_aDefaultColumnWidths[FILE_LIST_COLUMN_COUNT];
// The widest column the list can be given: column widths travel in 16 signed bits of
// LVM_SETCOLUMNWIDTH (and a hidden column is shown again through it). A stored width above it is
// brought down to it.
const int kMaxStoredColumnWidth = 32767;
struct StoredColumn {
    BOOL bShown = TRUE;
    int nWidth = 0;
};
// "Column": one (shown, width) record of two 32-bit values per column. FALSE (columns untouched)
// unless the value has exactly one record per column, each with a shown flag of 0 or 1. A width
// above kMaxStoredColumnWidth is brought down to it; a negative one gives that column its default.
BOOL ParseStoredColumns(const BYTE* data, size_t size, StoredColumn (&columns)[FILE_LIST_COLUMN_COUNT]);
// "SortEx": (column, ascending) records in priority order; keys naming absent columns and
// repeated columns are dropped, at most MAX_SORT_KEYS are kept. Empty data gives no keys.
void ParseStoredSortKeys(const BYTE* data, size_t size, CSortKeyArray& keys);

struct mpg123_handle_struct;

// ---- Main window commands (ORVADlgCommands.cpp) ----
// The help file "Help.chm" next to the executable (whether or not it exists).
CString GetHelpFilePath();
// The addresses that Download, Email Support and Online Support open.
extern const wchar_t* const g_pszDownloadUrl;
extern const wchar_t* const g_pszSupportMailUrl;
extern const wchar_t* const g_pszSupportPageUrl;

// ---- Split, Cut Section and Join (ORVADlgConvert.cpp) ----
// Whether `name` can name a joined file. When it cannot, says so in a box owned by `owner` and
// returns FALSE: Join and the options dialog refuse such a name with the same words.
BOOL CheckJoinFileName(CWnd* owner, const CString& name);

// To the main window from the loading thread: what the loader asks of the user-interface thread
// (wParam a LoaderRequest). The rows themselves do not travel in it: the loader queues them, and
// asks for them to be listed (LOADER_LIST_QUEUED_ROWS).
#define WM_LOADER_REQUEST (WM_USER + 101)
enum LoaderRequest {
    LOADER_BEGIN = 1,            // sent, lParam LoadJob*: the run starts
    LOADER_FINISH = 2,           // sent, lParam LoadJob*: the run's closing steps on the list and the windows
    LOADER_ERROR_BOX = 3,        // sent, lParam const wchar_t*: an error box owned by the main window
    LOADER_LIST_QUEUED_ROWS = 4, // posted, lParam 0: list the queued rows (for a while; the rest in the next one)
    LOADER_CLEAR_LIST = 5,       // sent, lParam 0: remove every row with its record, and the totals
    LOADER_HIDE_INDICATOR = 6,   // sent, lParam 0: hide the busy indicator (the first closing step)
    LOADER_MAIN_TITLE = 7,       // sent, lParam 0: the main window's own title again (the last closing step)
    LOADER_INDICATOR_TITLE = 8,  // posted, lParam 0: the busy indicator's title the loader left
};

class CORVADlg : public CResizeDlg {
public:
    enum { IDD = IDD_MAIN_DIALOG };

    explicit CORVADlg(CWnd* pParent = nullptr);
    ~CORVADlg() override;

    // Status pane 2: the encoder settings (also after the options dialog and its Reset).
    void FormatEncoderSummary();
    // Writes the settings file; the last folder is the tree's selection.
    BOOL SaveSettings();
    // Lays out the control bars, the status bar and the rebar, then draws every bar and pane
    // again once (after start-up; a change of size goes through CResizeDlg::OnSize instead).
    void RepositionLayout();

    // Busy state of a loading run; called by the loading thread around its work.
    void BeginBusy();
    void EndBusy();
    // User-interface thread: the row becomes the list's new last row in one step, taking its
    // record; returns its index, or -1 (a load that is being stopped adds nothing). Every row a
    // load reads comes in through here.
    int AppendFileRow(CFileRow& row);

    // Split, Cut Section and Join. cutLength/cutStart count interleaved source samples.
    void SplitFiles(BOOL selectedOnly, UINT64 cutLength, UINT64 cutStart);
    void JoinFiles(BOOL selectedOnly);
    // The two questions these commands ask the user, replaceable so that tests can answer them:
    // the section of a file to cut (whole seconds of a file `seconds` long; FALSE when cancelled)
    // and the join output file (FALSE when cancelled).
    static BOOL (*s_pfnChooseSection)(CWnd* owner, UINT seconds, const CString& path, UINT* start, UINT* end);
    static BOOL (*s_pfnChooseJoinOutput)(CWnd* owner, CString* path);

    // Status line.
    void UpdateStatusText();
    void UpdateSelectionSummary();

    BOOL m_bClosing = FALSE;
    CStringArray m_arrExtensions;
    CImageList m_imgHeader;
    CImageList m_imgSystem;
    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
    CReBarCtrl m_wndReBar;
    volatile BOOL m_bLoading = FALSE;
    CWinThread* m_pLoaderThread = nullptr;
    int m_nFileCount = 0;
    double m_dTotalSizeMB = 0.0;
    double m_dTotalDuration = 0.0;
    HACCEL m_hAccel = nullptr;
    CSSplitter m_wndDivider;
    int m_nCurItem = -1;
    CMyDropTarget m_dropTarget;
    HICON m_hIcon = nullptr;
    CFileTreeCtrl m_wndTree;
    CReportCtrl m_wndList;

    // File-list loading: stops a running loader (flag, then a wait that keeps serving the messages
    // it sends; termination only as a logged last resort) and starts the next one.
    void StopLoader();
    BOOL StartLoader(AFX_THREADPROC proc, LPVOID param);
    // TRUE from StartLoader until the loading thread has run its closing steps. Commands that
    // remove, move or free rows refuse while it is TRUE (m_bLoading is not the loader's state:
    // other commands hold it too).
    BOOL IsLoaderRunning() const;
    // Asks a running loader to stop after the file it is reading, without waiting (the busy
    // indicator's Cancel). The rows added so far stay; the closing steps run.
    void CancelLoading();
    // The pickers of Add Files and Add Folder, run on the user-interface thread; FALSE when the
    // user cancelled. Tests replace them to choose without a dialog.
    static BOOL (*s_pfnPickFiles)(CWnd* pOwner, CStringArray& paths);
    static BOOL (*s_pfnPickFolder)(CWnd* pOwner, BOOL bSubfolders, CString& folder);
    // A pause of the loading thread after each file it has read, 0 (none) in the program. Tests
    // set it so that a load of their short files lasts long enough to act while it runs.
    static DWORD s_dwLoaderPauseMs;
    // How long StopLoader waits for a loader to end before it terminates it. Tests shorten it.
    static DWORD s_dwStopWaitMs;
    // Called by the loading thread while it holds the row lock, right after it has queued a row;
    // null in the program. Tests set it to stall a loader inside the lock.
    static void (*s_pfnInsideRowLock)();

    // Set-up and shut-down helpers (ORVADlg.cpp)
    void InitDecoder();
    void ExitDecoder();
    void CreateRings();
    BOOL CreateStatusBar();
    BOOL CreateToolBar();
    void InitFileList();
    void PlaceStatusBar();
    // The smallest window size the user can size the window to: the toolbar with every button,
    // both panes at their minimum widths with a row of each to see, and the status bar. Set once
    // the bars and panes exist, before the stored placement is restored (which it also limits).
    void SetMinimumTrackSize();
    void SaveListLayout();
    BOOL m_bComForTaskbar = FALSE;  // COM was started for the taskbar object
    // Makes one decoder handle (mpg123_new); replaceable so that tests can make it fail.
    static mpg123_handle_struct* (*s_pfnNewDecoder)(int* err);
    // Busy state helpers (ORVADlgCommands.cpp): TRUE between BeginBusy and EndBusy; the idle
    // state (indicator hidden, Close enabled, tree enabled, list drawing) put back in one place.
    volatile BOOL m_bBusyActive = FALSE;
    void RestoreIdleState();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    // Set-up, layout and shut-down (ORVADlg.cpp)
    void LayOutUnanchored() override;
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnClose();

    // Routing, menus, tree commands, busy state (ORVADlgCommands.cpp)
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg LRESULT OnReportSorted(WPARAM wParam, LPARAM lParam);
    afx_msg void OnRefresh();
    afx_msg void OnGoUp();
    afx_msg void OnGoForward();
    afx_msg void OnGoBack();
    afx_msg void OnMoveUp();
    afx_msg void OnMoveDown();
    afx_msg void OnMoveToTop();
    afx_msg void OnMoveToBottom();
    afx_msg void OnListRightClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTreeOpen();
    afx_msg void OnTreeProperties();
    afx_msg void OnTreeRename();
    afx_msg void OnTreeDelete();
    afx_msg void OnTreeRightClick(NMHDR* pNMHDR, LRESULT* pResult);
    // The two context menus, at a screen point; from the keyboard, at the list's focused row and
    // at the tree's selected item (scrolled into view).
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    void TrackListMenu(CPoint screen);
    void TrackTreeMenu(CPoint screen);
    void ShowListMenuFromKeyboard();
    void ShowTreeMenuFromKeyboard();
    afx_msg void OnShowHideFolderTree();
    afx_msg void OnUpdateShowHideFolderTree(CCmdUI* pCmdUI);
    afx_msg void OnExit();
    afx_msg void OnOptions();
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnDownload();
    afx_msg void OnEmailSupport();
    afx_msg void OnOnlineSupport();
    afx_msg void OnAbout();
    afx_msg void OnExpandFolder();
    afx_msg LRESULT OnBusyEnded(WPARAM wParam, LPARAM lParam);

    // File-list loading (ORVADlgLoad.cpp)
    afx_msg void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnLoaderRequest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFilesDropped(WPARAM wParam, LPARAM lParam);
    afx_msg void OnAddFiles();
    afx_msg void OnAddFolderExcluding();
    afx_msg void OnAddFolderIncluding();
    // The loading run: one job per thread; the thread procedures take a LoadJob*, which they
    // delete. WM_LOADER_REQUEST's wParam says what the loader asks of the user-interface thread
    // (the start or the end of the run, a batch of rows, an error box).
    struct LoadJob;
    static UINT LoadFolderThread(LPVOID pJob);
    static UINT AddFilesThread(LPVOID pJob);
    static UINT AddFolderThread(LPVOID pJob);
    static UINT AddDroppedThread(LPVOID pJob);
    void RunLoadJob(LoadJob& job);
    void ScanFolder(LoadJob& job, const CString& folder, BOOL bRecursive);
    void AddFileToList(LoadJob& job, const CFileFind& finder, int& nIconIndex);
    static int GetSmallIconIndex(const CString& path);
    BOOL StartLoadJob(LoadJob* pJob);
    // The control that had the keyboard when the running load started; the focus goes back to
    // it when the load is over (a box shown during the load, or the tree disabled under the
    // focus, leaves it elsewhere).
    HWND m_hLoadFocus = nullptr;
    // The user clicked a pane or pressed Tab since the load began: the focus stays where it went.
    BOOL m_bUserMovedFocus = FALSE;
    void RestoreLoadFocus();
    // Asks for a folder and loads its files (and, with bSubfolders, those of its subfolders).
    void AddFolder(BOOL bSubfolders);
    void ClearFileList();
    void BeginLoadOnUiThread(LoadJob& job);
    void FinishLoadOnUiThread(LoadJob& job);
    BOOL LoaderStopping() const { return m_bStopLoader != 0; }
    volatile LONG m_bStopLoader = FALSE;  // set by StopLoader and CancelLoading

    // Rows the loading thread has read and the user-interface thread has not listed yet. The
    // loader queues each finished row and goes on reading; the window lists the queued rows a
    // batch per posted message, so the loader never waits for the window (under Wine a sent
    // message to another thread costs a server round trip each way).
    // Loading thread: queues a finished row (the queue owns it now); the window is asked for a
    // batch when the last ask is kPostEveryMs old or kPostAtRows rows wait.
    void QueueRow(CFileRow* pRow);
    // Loading thread: asks the window for a batch now, unless one is asked for already or no row
    // waits.
    void AskForQueuedRows();
    size_t QueuedRowCount();                       // any thread
    // Loading thread: until at most `rows` are left queued (or the load stops).
    void WaitForQueuedRows(size_t rows);
    void ListQueuedRows(DWORD dwBudgetMs);         // user-interface thread
    // User-interface thread: frees them unlisted. After the loader was terminated it never waits
    // for the lock (the loader may have died holding it).
    void DropQueuedRows(BOOL bLoaderKilled = FALSE);
    static void CALLBACK ListRowsLater(HWND hWnd, UINT, UINT_PTR nIDEvent, DWORD);
    CRITICAL_SECTION m_csRows;
    std::deque<CFileRow*> m_queuedRows;            // guarded by m_csRows
    BOOL m_bRowsPosted = FALSE;                    // guarded by m_csRows: a batch message is on its way
    // The busy indicator's title names what is being read. The loader leaves the text and posts;
    // the window sets it in a message of its own: a caption change of a shown top-level window
    // is slow (under Wine it goes out to the X server), and a loader that sent it would wait.
    void SetIndicatorTitle(const CString& text);   // loading thread
    void ShowIndicatorTitle();                     // user-interface thread
    CString m_strIndicatorTitle;                   // guarded by m_csRows: empty when none is owed
    BOOL m_bTitlePosted = FALSE;                   // guarded by m_csRows
    // Loading thread: posts a request whose flag (guarded by m_csRows) the caller has set; when
    // the post fails the flag is cleared again, so that the next call tries again.
    void PostRowRequest(UINT nRequest, BOOL& bPosted);

    // List commands and status line (ORVADlgList.cpp)
    afx_msg void OnOpen();
    afx_msg void OnOpenContainingFolder();
    afx_msg void OnProperties();
    afx_msg void OnRenameFile();
    afx_msg LRESULT OnReportItemEdited(WPARAM wParam, LPARAM lParam);
    afx_msg void OnRemoveSelected();
    afx_msg void OnRemoveAll();
    afx_msg void OnRemoveDead();
    afx_msg void OnRemoveDuplicates();
    afx_msg void OnDeleteFiles();
    afx_msg void OnSelectAll();
    afx_msg void OnSelectNone();
    afx_msg void OnReverseSelect();
    afx_msg void OnSelectNext();
    afx_msg void OnCreateFolder();
    afx_msg void OnHelpContent();
    afx_msg void OnListItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    // TRUE while a list command changes the list or its selection. Kept apart from m_bLoading,
    // which belongs to the loader: a command must never clear a running loader's flag. While it
    // is set, selection-change notifications leave the selection summary alone.
    BOOL m_bListChanging = FALSE;

    // Split, Cut Section and Join (ORVADlgConvert.cpp)
    afx_msg void OnSplit();
    afx_msg void OnSplitSelected();
    afx_msg void OnDblClkFileList(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnCutSection();
    afx_msg void OnJoin();
    afx_msg void OnJoinSelected();

    DECLARE_MESSAGE_MAP()
};
