// CORVADlg command routing: the message map, the keyboard filter, menu updates, the tree and row
// commands, context menus, the help links and the busy state of a loading run.
#include "ORVADlg.h"

#include <objbase.h>
#include <windowsx.h>

#include <algorithm>

#include "AppGlobals.h"
#include "Processing.h"
#if __has_include("Option.h")
#include "Option.h"
#endif

const wchar_t* const g_pszDownloadUrl = L"https://www.dulvane.com/sundral/download/";
const wchar_t* const g_pszSupportMailUrl = L"mailto:support@dulvane.com";
const wchar_t* const g_pszSupportPageUrl = L"https://www.dulvane.com/sundral/support/";

namespace {

// Timer 2 refreshes the file totals shortly after a loading run.
const UINT_PTR kTotalsTimer = 2;
const UINT kTotalsDelay = 100;
// Posted by the loading thread at the end of a run: timers belong to the window's own thread.
const UINT WM_MAIN_BUSY_ENDED = WM_USER + 130;

// COM started by BeginBusy on the loading thread, to be ended by its EndBusy.
thread_local bool t_busyCom = false;

}  // namespace

CString GetHelpFilePath()
{
    CString folder = g_strExeDir;
    if (folder.IsEmpty()) {
        const CString module = GetModulePath();
        const int slash = module.ReverseFind(L'\\');
        if (slash >= 0) folder = module.Left(slash);
    }
    return folder + L"\\Help.chm";
}

BEGIN_MESSAGE_MAP(CORVADlg, CResizeDlg)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_NOTIFY(TVN_SELCHANGEDW, IDC_FOLDER_TREE, OnTreeSelChanged)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_REPORT_SORTED, OnReportSorted)
    ON_MESSAGE(WM_LOADER_REQUEST, OnLoaderRequest)
    ON_MESSAGE(WM_FILES_DROPPED, OnFilesDropped)
    ON_COMMAND(ID_REFRESH, OnRefresh)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
    ON_COMMAND(ID_GO_UP, OnGoUp)
    ON_COMMAND(ID_GO_FORWARD, OnGoForward)
    ON_COMMAND(ID_GO_BACK, OnGoBack)
    ON_COMMAND(ID_OPEN, OnOpen)
    ON_COMMAND(ID_OPEN_CONTAINING_FOLDER, OnOpenContainingFolder)
    ON_COMMAND(ID_MOVE_UP, OnMoveUp)
    ON_COMMAND(ID_MOVE_DOWN, OnMoveDown)
    ON_COMMAND(ID_MOVE_TO_TOP, OnMoveToTop)
    ON_COMMAND(ID_MOVE_TO_BOTTOM, OnMoveToBottom)
    ON_COMMAND(ID_REMOVE_SELECTED, OnRemoveSelected)
    ON_COMMAND(ID_REMOVE_ALL, OnRemoveAll)
    ON_NOTIFY(NM_RCLICK, IDC_FILE_LIST, OnListRightClick)
    ON_NOTIFY(NM_DBLCLK, IDC_FILE_LIST, OnDblClkFileList)
    ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
    ON_WM_CLOSE()
    ON_COMMAND(ID_TREE_OPEN, OnTreeOpen)
    ON_COMMAND(ID_TREE_PROPERTIES, OnTreeProperties)
    ON_COMMAND(ID_CREATE_FOLDER, OnCreateFolder)
    ON_COMMAND(ID_TREE_RENAME, OnTreeRename)
    ON_COMMAND(ID_TREE_DELETE, OnTreeDelete)
    ON_NOTIFY(NM_RCLICK, IDC_FOLDER_TREE, OnTreeRightClick)
    ON_WM_CONTEXTMENU()
    ON_COMMAND(ID_DELETE_FILES, OnDeleteFiles)
    ON_COMMAND(ID_SELECT_ALL, OnSelectAll)
    ON_COMMAND(ID_REMOVE_DEAD, OnRemoveDead)
    ON_COMMAND(ID_REMOVE_DUPLICATES, OnRemoveDuplicates)
    ON_COMMAND(ID_SELECT_NONE, OnSelectNone)
    ON_COMMAND(ID_REVERSE_SELECT, OnReverseSelect)
    ON_COMMAND(ID_SELECT_NEXT, OnSelectNext)
    ON_MESSAGE(WM_REPORT_ITEM_EDITED, OnReportItemEdited)
    ON_COMMAND(ID_RENAME_FILE, OnRenameFile)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_FILE_LIST, OnListItemChanged)
    ON_COMMAND(ID_PROPERTIES, OnProperties)
    ON_NOTIFY(LVN_BEGINDRAG, IDC_FILE_LIST, OnListBeginDrag)
    ON_COMMAND(ID_ADD_FILES, OnAddFiles)
    ON_COMMAND(ID_ADD_FOLDER_EXCLUDING, OnAddFolderExcluding)
    ON_COMMAND(ID_ADD_FOLDER_INCLUDING, OnAddFolderIncluding)
    ON_COMMAND(ID_SHOW_HIDE_TREE, OnShowHideFolderTree)
    ON_COMMAND(ID_SPLIT, OnSplit)
    ON_COMMAND(ID_EXIT, OnExit)
    ON_COMMAND(ID_SPLIT_SELECTED, OnSplitSelected)
    ON_COMMAND(ID_OPTIONS, OnOptions)
    ON_WM_INITMENUPOPUP()
    ON_UPDATE_COMMAND_UI(ID_SHOW_HIDE_TREE, OnUpdateShowHideFolderTree)
    ON_COMMAND(ID_HELP_CONTENT, OnHelpContent)
    ON_COMMAND(ID_DOWNLOAD, OnDownload)
    ON_COMMAND(ID_EMAIL_SUPPORT, OnEmailSupport)
    ON_COMMAND(ID_ONLINE_SUPPORT, OnOnlineSupport)
    ON_COMMAND(ID_ABOUT, OnAbout)
    ON_COMMAND(ID_EXPAND_FOLDER, OnExpandFolder)
    ON_COMMAND(ID_CUT_SECTION, OnCutSection)
    ON_COMMAND(ID_JOIN, OnJoin)
    ON_COMMAND(ID_JOIN_SELECTED, OnJoinSelected)
    ON_WM_TIMER()
    ON_MESSAGE(WM_MAIN_BUSY_ENDED, OnBusyEnded)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------------------
// Keyboard and system menu

BOOL CORVADlg::PreTranslateMessage(MSG* pMsg)
{
    // The accelerators (Del, Shift+Del, Ctrl+A, F2 ...) stay out of an editor, so that those
    // keys edit the text.
    const bool key = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST;
    if (pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_RBUTTONDOWN || pMsg->message == WM_MBUTTONDOWN ||
        (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB))
        m_bUserMovedFocus = TRUE;
    if (m_hAccel && !(key && FocusIsInEditor()) && ::TranslateAcceleratorW(m_hWnd, m_hAccel, pMsg)) return TRUE;
    // Neither key ends the main window.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
    return CResizeDlg::PreTranslateMessage(pMsg);
}

void CORVADlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    CResizeDlg::OnSysCommand(nID, lParam);
}

// ---------------------------------------------------------------------------------------------
// Menu and control updates

void CORVADlg::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CResizeDlg::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (bSysMenu || !pPopupMenu) return;
    // The frame windows' update walk, carried out for a dialog: items with an update handler
    // get their state from it; the others keep theirs.
    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    state.m_nIndexMax = UINT(pPopupMenu->GetMenuItemCount());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = pPopupMenu->GetMenuItemID(int(state.m_nIndex));
        if (state.m_nID == 0) continue;  // separator
        if (state.m_nID == UINT(-1)) {
            // A sub-menu is updated by its first item.
            state.m_pSubMenu = pPopupMenu->GetSubMenu(int(state.m_nIndex));
            if (!state.m_pSubMenu->GetSafeHmenu()) continue;
            state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
            if (state.m_nID == 0 || state.m_nID == UINT(-1)) continue;
        } else {
            state.m_pSubMenu = nullptr;
        }
        state.DoUpdate(this, FALSE);
        // A handler may have removed items: step back over them and past repeats of this id.
        const UINT count = UINT(pPopupMenu->GetMenuItemCount());
        if (count < state.m_nIndexMax) {
            state.m_nIndex -= state.m_nIndexMax - count;
            while (state.m_nIndex < count && pPopupMenu->GetMenuItemID(int(state.m_nIndex)) == state.m_nID)
                ++state.m_nIndex;
        }
        state.m_nIndexMax = count;
    }
}

LRESULT CORVADlg::OnKickIdle(WPARAM, LPARAM)
{
    UpdateDialogControls(this, FALSE);
    return 0;
}

void CORVADlg::OnShowHideFolderTree()
{
    if (!m_wndDivider.GetSafeHwnd()) return;
    if (m_wndDivider.IsLeftPaneShown())
        m_wndDivider.HideLeftPane();
    else
        m_wndDivider.ShowLeftPane();
}

void CORVADlg::OnUpdateShowHideFolderTree(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_wndDivider.GetSafeHwnd() && m_wndDivider.IsLeftPaneShown() ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Folder tree

void CORVADlg::OnRefresh() { m_wndTree.Refresh(); }
void CORVADlg::OnGoUp() { m_wndTree.UpOneLevel(); }

void CORVADlg::OnGoBack()
{
    if (m_wndTree.CanBack()) m_wndTree.Back();
}

void CORVADlg::OnGoForward()
{
    if (m_wndTree.CanForward()) m_wndTree.Forward();
}

void CORVADlg::OnTreeOpen() { m_wndTree.Open(m_wndTree.GetSelectedItem()); }
void CORVADlg::OnTreeProperties() { m_wndTree.ShowProperties(m_wndTree.GetSelectedItem()); }
void CORVADlg::OnTreeRename() { m_wndTree.Rename(m_wndTree.GetSelectedItem()); }
void CORVADlg::OnTreeDelete() { m_wndTree.Delete(m_wndTree.GetSelectedItem()); }

void CORVADlg::OnExpandFolder()
{
    if (m_bLoading) return;
    m_bLoading = TRUE;
    if (HTREEITEM item = m_wndTree.GetSelectedItem()) m_wndTree.ExpandBranch(item, TVE_EXPAND);
    if (!m_bClosing) m_bLoading = FALSE;
}

// ---------------------------------------------------------------------------------------------
// Rows

namespace {
// Moves the first selected row to the row that `target` names for it; nothing without one.
void MoveFirstSelected(CReportCtrl& list, int (*target)(int row, int count))
{
    const int row = list.FindNextItem(RC_ITEM_SELECTED, -1);
    if (row < 0) return;
    const int count = list.GetItemCount();
    int to = target(row, count);
    if (to < 0) to = 0;
    if (to > count - 1) to = count - 1;
    if (to != row) list.MoveItem(row, to);
    list.ApplyStripeColors(TRUE);
}
}  // namespace

void CORVADlg::OnMoveUp()
{
    MoveFirstSelected(m_wndList, [](int row, int) { return row - 1; });
}
void CORVADlg::OnMoveDown()
{
    MoveFirstSelected(m_wndList, [](int row, int) { return row + 1; });
}
void CORVADlg::OnMoveToTop()
{
    MoveFirstSelected(m_wndList, [](int, int) { return 0; });
}
void CORVADlg::OnMoveToBottom()
{
    MoveFirstSelected(m_wndList, [](int, int count) { return count - 1; });
}

LRESULT CORVADlg::OnReportSorted(WPARAM wParam, LPARAM lParam)
{
    const int sorted = int(wParam);
    const int count = m_wndList.GetColumnCount();
    for (int i = 0; i < count; ++i) m_wndList.SetHeaderSortImage(i, i == sorted ? (lParam ? 1 : 2) : 0, FALSE);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Context menus

namespace {

// Where a menu opened from the keyboard goes: inside `item` (client coordinates of `control`) as
// far as it shows in `view`, a little in from its left end, halfway down; with nothing of it in
// view, at the top-left corner of `view`. Screen coordinates.
CPoint KeyboardMenuPoint(HWND control, const CRect& item, const CRect& view)
{
    CRect shown;
    CPoint at;
    if (shown.IntersectRect(item, view)) {
        at.x = shown.left + (std::min)(shown.Width() / 2, shown.Height());
        at.y = shown.top + shown.Height() / 2;
    } else {
        at = view.TopLeft() + CSize(2, 2);
    }
    ::ClientToScreen(control, &at);
    return at;
}

}  // namespace

void CORVADlg::TrackListMenu(CPoint screen)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_LIST_MENU)) return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup) return;
    popup->SetDefaultItem(0, TRUE);
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

void CORVADlg::TrackTreeMenu(CPoint screen)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_TREE_MENU)) return;
    if (CMenu* popup = menu.GetSubMenu(0)) popup->TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

void CORVADlg::OnListRightClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const NMITEMACTIVATE* item = reinterpret_cast<const NMITEMACTIVATE*>(pNMHDR);
    if (item->iItem == -1) return;  // empty space: no menu
    const DWORD pos = ::GetMessagePos();
    TrackListMenu(CPoint(GET_X_LPARAM(pos), GET_Y_LPARAM(pos)));
}

void CORVADlg::OnTreeRightClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CPoint screen;
    ::GetCursorPos(&screen);
    CPoint inTree = screen;
    m_wndTree.ScreenToClient(&inTree);
    UINT flags = 0;
    HTREEITEM hit = m_wndTree.HitTest(inTree, &flags);
    // A click on a folder selects it (and so lists it) before the menu acts on the selection.
    if (hit && (flags & TVHT_ONITEM)) m_wndTree.SelectItem(hit);
    TrackTreeMenu(screen);
}

void CORVADlg::OnContextMenu(CWnd* pWnd, CPoint point)
{
    // The mouse's menus come with the panes' right-click notifications. This is the keyboard's
    // way (Shift+F10, the Menu key), which comes with the point (-1, -1) and, passed on by the
    // panes' default handling, from whichever window passed it last: the pane is the one with the
    // keyboard focus.
    const bool keyboard = point.x == -1 && point.y == -1;
    const HWND focus = ::GetFocus();
    if (keyboard && focus && focus == m_wndList.GetSafeHwnd())
        ShowListMenuFromKeyboard();
    else if (keyboard && focus && focus == m_wndTree.GetSafeHwnd())
        ShowTreeMenuFromKeyboard();
    else
        CResizeDlg::OnContextMenu(pWnd, point);  // the caption's system menu and the like
}

void CORVADlg::ShowListMenuFromKeyboard()
{
    // The focused row stands for the row a right click hits: scrolled into view, and made the only
    // selected row when it is not selected, as a right click on it would. The menu goes inside
    // the rows' part of the list, below the header.
    CRect view, header;
    m_wndList.GetClientRect(&view);
    const HWND headerWnd = ListView_GetHeader(m_wndList.m_hWnd);
    if (headerWnd && ::IsWindowVisible(headerWnd) && ::GetWindowRect(headerWnd, &header)) {
        m_wndList.ScreenToClient(&header);
        view.top = (std::max)(view.top, header.bottom);
    }
    CRect item;
    const int row = m_wndList.EnsureFocusedRow();
    if (row >= 0) {
        if (!(m_wndList.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)) {
            m_wndList.SetItemStatesByFilter(RC_ITEM_SELECTED, RC_ITEM_UNSELECTED);
            m_wndList.SetItemStates(row, RC_ITEM_SELECTED);
        }
        m_wndList.EnsureVisible(row, FALSE);
        CRect label;
        m_wndList.GetItemRect(row, &item, LVIR_BOUNDS);
        // The name cell when it is in view, else whatever part of the row is.
        if (m_wndList.GetItemRect(row, &label, LVIR_LABEL) && label.IntersectRect(label, view)) item = label;
    }
    TrackListMenu(KeyboardMenuPoint(m_wndList.m_hWnd, item, view));
}

void CORVADlg::ShowTreeMenuFromKeyboard()
{
    CRect view;
    m_wndTree.GetClientRect(&view);
    CRect item;
    if (HTREEITEM selected = m_wndTree.GetSelectedItem()) {
        m_wndTree.EnsureVisible(selected);
        m_wndTree.GetItemRect(selected, &item, TRUE);
    }
    TrackTreeMenu(KeyboardMenuPoint(m_wndTree.m_hWnd, item, view));
}

// ---------------------------------------------------------------------------------------------
// Other commands

void CORVADlg::OnExit() { PostMessage(WM_CLOSE); }

void CORVADlg::OnOptions()
{
#if __has_include("Option.h")
    COption dlg;
    dlg.DoModal();
#endif
    // Whatever the dialog's answer: the summary shows the values as they are now.
    FormatEncoderSummary();
}

void CORVADlg::OnAbout()
{
    CAboutDlg about;
    about.DoModal();
}

void CORVADlg::OnDownload() { g_pfnShellOpen(nullptr, L"open", g_pszDownloadUrl); }
void CORVADlg::OnEmailSupport() { g_pfnShellOpen(nullptr, L"open", g_pszSupportMailUrl); }
void CORVADlg::OnOnlineSupport() { g_pfnShellOpen(nullptr, L"open", g_pszSupportPageUrl); }

// ---------------------------------------------------------------------------------------------
// Busy state of a loading run (called on the loading thread)

void CORVADlg::BeginBusy()
{
    t_busyCom = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    g_dlgProcessing.BeginBusy(this);  // shown only when the run lasts longer than half a second
    m_bBusyActive = TRUE;
    if (m_wndTree.GetSafeHwnd()) m_wndTree.EnableWindow(FALSE);
    if (CMenu* sys = GetSystemMenu(FALSE)) sys->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    SetTaskbarState(TBPF_INDETERMINATE);
    m_bLoading = TRUE;
}

void CORVADlg::EndBusy()
{
    // Once closing has begun the flag stays set for good.
    if (!m_bClosing) m_bLoading = FALSE;
    RestoreIdleState();
    if (m_hWnd) ::PostMessageW(m_hWnd, WM_MAIN_BUSY_ENDED, 0, 0);
    if (t_busyCom) {
        t_busyCom = false;
        ::CoUninitialize();
    }
}

void CORVADlg::RestoreIdleState()
{
    // Every part of the idle state, whatever the run left behind: indicator away, Close back,
    // no taskbar progress, the tree usable and the list drawing again.
    m_bBusyActive = FALSE;
    g_dlgProcessing.EndBusy();
    if (m_hWnd)
        if (CMenu* sys = GetSystemMenu(FALSE)) sys->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    SetTaskbarState(TBPF_NOPROGRESS);
    if (m_wndTree.GetSafeHwnd()) m_wndTree.EnableWindow(TRUE);
    // The one place where a load's end switches the list's drawing back on, however the load
    // ended (the list then draws itself in steps of their own; nothing when it is on).
    if (m_wndList.GetSafeHwnd()) m_wndList.SwitchDrawingOnInSteps();
}

LRESULT CORVADlg::OnBusyEnded(WPARAM, LPARAM)
{
    SetTimer(kTotalsTimer, kTotalsDelay, nullptr);
    // The tree is usable again: the keyboard goes back to where the load was started.
    RestoreLoadFocus();
    // A list that kept the keyboard through the load has new rows and none of them focused.
    if (::GetFocus() == m_wndList.GetSafeHwnd()) m_wndList.EnsureFocusedRow();
    return 0;
}
