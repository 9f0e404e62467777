// List commands (open, rename, remove, select, delete, drag out) and the status line.
//
// Commands that remove rows free the rows' records, and the loader fills rows and totals on its
// own schedule; so every command that removes rows refuses while a loader runs, and none of them
// touches the loader's flag m_bLoading. Their own work is marked by m_bListChanging.
#include "ORVADlg.h"

#include <afxole.h>
#include <shellapi.h>
#include <shlwapi.h>

#include "AppGlobals.h"
#include "ListCommands.h"
#include "RenameInFolder.h"
#include "ShellItemCommands.h"
#include "Processing.h"

namespace {

const UINT_PTR kRelayoutTimer = 1;
const UINT_PTR kStatusTimer = 2;

// Marks a list command's work for its duration; nests.
class ListChangeScope
{
public:
    explicit ListChangeScope(BOOL& flag) : m_flag(flag), m_old(flag) { m_flag = TRUE; }
    ~ListChangeScope() { m_flag = m_old; }

private:
    BOOL& m_flag;
    BOOL m_old;
};

// Switches list drawing off for a command's duration and back on at its end, also on an early
// return.
class RedrawOff
{
public:
    explicit RedrawOff(CWnd& wnd) : m_wnd(wnd) { m_wnd.SetRedraw(FALSE); }
    ~RedrawOff()
    {
        m_wnd.SetRedraw(TRUE);
        m_wnd.Invalidate(FALSE);
    }

private:
    CWnd& m_wnd;
};

// Opens a file or folder with its associated application; the result as ShellExecute gives it.
INT_PTR ShellOpen(HWND owner, LPCWSTR path)
{
    return (INT_PTR)g_pfnShellOpen(owner, L"open", path);
}

CString RowPath(CReportCtrl& list, int row)
{
    return list.GetItemText(row, COL_PATH) + list.GetItemText(row, COL_NAME);
}

CFileRecord* RowRecord(CReportCtrl& list, int row)
{
    return reinterpret_cast<CFileRecord*>(list.GetItemUserData(row));
}

// Takes a row out of the list and out of the totals and frees its record. The row lets go of the
// record before it is freed, so that nothing that draws or sorts the row meanwhile reads it.
void RemoveRow(CORVADlg& dlg, int row)
{
    CFileRecord* record = RowRecord(dlg.m_wndList, row);
    dlg.m_wndList.SetItemUserData(row, 0);
    dlg.m_wndList.DeleteItemEx(row, FALSE);
    if (dlg.m_nFileCount > 0)
        --dlg.m_nFileCount;
    if (record)
    {
        dlg.m_dTotalSizeMB -= record->m_dSizeMB;
        dlg.m_dTotalDuration -= record->m_dDuration;
        delete record;
    }
    // No rounding remainder outlives the last row or shows as "-0.00".
    if (dlg.m_nFileCount == 0 || dlg.m_wndList.GetItemCount() == 0)
        dlg.m_nFileCount = 0;
    if (dlg.m_nFileCount == 0 || dlg.m_dTotalSizeMB < 0.0)
        dlg.m_dTotalSizeMB = 0.0;
    if (dlg.m_nFileCount == 0 || dlg.m_dTotalDuration < 0.0)
        dlg.m_dTotalDuration = 0.0;
}

// A command that removes rows is refused, with a beep, while a loader runs.
bool RefuseWhileLoading(const CORVADlg& dlg)
{
    if (!dlg.IsLoaderRunning())
        return false;
    ::MessageBeep(MB_ICONEXCLAMATION);
    return true;
}

int FirstSelectedRow(CReportCtrl& list)
{
    return list.FindNextItem(RC_ITEM_SELECTED, -1);
}

void SetStatusPane(CStatusBar& bar, int pane, const CString& text, bool withTip)
{
    if (!bar.m_hWnd)
        return;
    bar.SetPaneText(pane, text);
    if (withTip)
        bar.SendMessage(SB_SETTIPTEXTW, pane, (LPARAM)text.GetString());
}

// The text a tooltip shows; the notification's own field holds only 80 characters.
wchar_t g_szToolTip[256];

} // namespace

void CORVADlg::UpdateStatusText()
{
    if (m_wndList.m_hWnd)
        m_wndList.ApplyStripeColors(FALSE);
    SetStatusPane(m_wndStatusBar, 0, FormatFileTotals(m_nFileCount, m_dTotalSizeMB, m_dTotalDuration), true);
    UpdateSelectionSummary();
}

void CORVADlg::UpdateSelectionSummary()
{
    int count = 0;
    double size = 0.0, duration = 0.0;
    if (m_wndList.m_hWnd)
    {
        for (int row = m_wndList.FindNextItem(RC_ITEM_SELECTED, -1); row >= 0;
             row = m_wndList.FindNextItem(RC_ITEM_SELECTED, row))
        {
            ++count;
            if (const CFileRecord* record = RowRecord(m_wndList, row))
            {
                size += record->m_dSizeMB;
                duration += record->m_dDuration;
            }
        }
    }
    SetStatusPane(m_wndStatusBar, 1, FormatSelectionSummary(count, size, duration), false);
}

void CORVADlg::OnOpen()
{
    int row = FirstSelectedRow(m_wndList);
    if (row < 0)
        return;
    CString path = RowPath(m_wndList, row);
    if (::PathFileExistsW(path))
    {
        if (ShellOpen(m_hWnd, path) == SE_ERR_NOASSOC)
        {
            AfxMessageBox(L"There is no application associated with the given file name extension.",
                          MB_ICONEXCLAMATION);
            OnOpenContainingFolder();
        }
        return;
    }
    if (AfxMessageBox(L"File NOT Found!  Remove It from the List?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    // The box let other work run: a loader may have started, or the row moved.
    if (RefuseWhileLoading(*this))
        return;
    ListChangeScope changing(m_bListChanging);
    for (int i = 0; i < m_wndList.GetItemCount(); ++i)
    {
        if (RowPath(m_wndList, i) == path)
        {
            RemoveRow(*this, i);
            break;
        }
    }
    UpdateStatusText();
}

void CORVADlg::OnOpenContainingFolder()
{
    int row = FirstSelectedRow(m_wndList);
    if (row < 0)
        return;
    ShellOpen(m_hWnd, m_wndList.GetItemText(row, COL_PATH));
}

void CORVADlg::OnProperties()
{
    int row = FirstSelectedRow(m_wndList);
    if (row < 0)
        return;
    // The shell's sheet for the file, as the folder tree shows it (see ShellShowProperties for
    // the call that works under Wine too).
    ShellShowProperties(m_hWnd, RowPath(m_wndList, row));
}

void CORVADlg::OnRenameFile()
{
    int row = FirstSelectedRow(m_wndList);
    if (row >= 0)
        m_wndList.StartEdit(row, COL_NAME);
}

LRESULT CORVADlg::OnReportItemEdited(WPARAM wParam, LPARAM)
{
    const int* cell = reinterpret_cast<const int*>(wParam);
    if (!cell || cell[1] != COL_NAME || cell[0] < 0 || cell[0] >= m_wndList.GetItemCount())
        return 0;
    const int row = cell[0];
    const CString oldName = m_wndList.GetEditStartText();
    const CString newName = m_wndList.GetItemText(row, COL_NAME);
    const CString folder = m_wndList.GetItemText(row, COL_PATH);
    // A name with a separator would move the file out of its folder, and names that the file
    // system cannot keep as given (trailing dots, devices) would leave the row naming no file.
    // A rename that changes only the letter case is checked on disk as well: the row must not
    // show a name that the file does not have. When the file ended up under another name (a
    // change of case that could be neither finished nor undone), the box says which, and why.
    CString nameOnDisk;
    if (!RenameFileInFolder(folder, oldName, newName, &nameOnDisk))
    {
        const DWORD error = ::GetLastError();
        CString text = L"Fail to Rename File!";
        if (nameOnDisk.CompareNoCase(oldName) != 0)
        {
            const CString reason = SystemReason(error);
            if (!reason.IsEmpty())
                text += L"\n\n" + reason;
            text += L"\n\nThe file is now named \"" + nameOnDisk + L"\".";
        }
        AfxMessageBox(text, MB_OK);
        m_wndList.SetItemText(row, COL_NAME, nameOnDisk);
    }
    return 0;
}

void CORVADlg::OnRemoveSelected()
{
    if (RefuseWhileLoading(*this))
        return;
    ListChangeScope changing(m_bListChanging);
    RedrawOff redraw(m_wndList);
    for (int row = m_wndList.GetItemCount() - 1; row >= 0; --row)
        if (m_wndList.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)
            RemoveRow(*this, row);
    UpdateStatusText();
}

void CORVADlg::OnRemoveAll()
{
    if (RefuseWhileLoading(*this))
        return;
    ListChangeScope changing(m_bListChanging);
    RedrawOff redraw(m_wndList);
    for (int row = 0; row < m_wndList.GetItemCount(); ++row)
    {
        CFileRecord* record = RowRecord(m_wndList, row);
        m_wndList.SetItemUserData(row, 0);
        delete record;
    }
    m_wndList.DeleteItemsByState(RC_ITEM_ALL);
    m_nFileCount = 0;
    m_dTotalSizeMB = 0.0;
    m_dTotalDuration = 0.0;
    UpdateStatusText();
}

void CORVADlg::OnRemoveDead()
{
    if (RefuseWhileLoading(*this))
        return;
    ListChangeScope changing(m_bListChanging);
    RedrawOff redraw(m_wndList);
    // Only the file's existence decides, not the record's dead flag.
    for (int row = m_wndList.GetItemCount() - 1; row >= 0; --row)
        if (!::PathFileExistsW(RowPath(m_wndList, row)))
            RemoveRow(*this, row);
    UpdateStatusText();
}

void CORVADlg::OnRemoveDuplicates()
{
    if (RefuseWhileLoading(*this))
        return;
    ListChangeScope changing(m_bListChanging);
    RedrawOff redraw(m_wndList);
    CStringArray paths;
    for (int row = 0; row < m_wndList.GetItemCount(); ++row)
        paths.Add(RowPath(m_wndList, row));
    std::vector<int> repeated = FindRepeatedPaths(paths);
    for (auto it = repeated.rbegin(); it != repeated.rend(); ++it)
        RemoveRow(*this, *it);
    UpdateStatusText();
}

void CORVADlg::OnDeleteFiles()
{
    if (RefuseWhileLoading(*this))
        return;
    if (m_wndList.CountItems(RC_ITEM_SELECTED) == 0)
    {
        MessageBox(L"Please select ONE file First!", L"Confirmation", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (MessageBox(L"Permanently Delete the File(s), Are You Sure?", L"Confirmation",
                   MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    // Checked after the question too: the box let other work run.
    if (RefuseWhileLoading(*this))
        return;
    CStringArray failed;
    {
        ListChangeScope changing(m_bListChanging);
        RedrawOff redraw(m_wndList);
        // The file goes first; its row goes only once the file is gone, so a file that could not
        // be deleted (locked, read-only, no right to) stays listed.
        for (int row = m_wndList.GetItemCount() - 1; row >= 0; --row)
        {
            if (!(m_wndList.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED))
                continue;
            CString path = RowPath(m_wndList, row);
            if (::PathFileExistsW(path) && !::DeleteFileW(path) && ::PathFileExistsW(path))
            {
                failed.InsertAt(0, path);
                continue;
            }
            RemoveRow(*this, row);
        }
        UpdateStatusText();
    }
    if (failed.GetSize() > 0)
    {
        CString text = L"Fail to Delete File(s)!\n";
        const int shown = (int)failed.GetSize() < 10 ? (int)failed.GetSize() : 10;
        for (int i = 0; i < shown; ++i)
            text += L"\n" + failed[i];
        if (failed.GetSize() > shown)
            text.AppendFormat(L"\n... (%d more)", (int)failed.GetSize() - shown);
        AfxMessageBox(text, MB_ICONEXCLAMATION);
    }
}

// The selection commands change no rows, so they run during a load as well, and never stop it.
void CORVADlg::OnSelectAll()
{
    {
        ListChangeScope changing(m_bListChanging);
        m_wndList.SetItemStatesByFilter(RC_ITEM_ALL, RC_ITEM_SELECTED);
    }
    UpdateSelectionSummary();
}

void CORVADlg::OnSelectNone()
{
    {
        ListChangeScope changing(m_bListChanging);
        m_wndList.SetItemStatesByFilter(RC_ITEM_ALL, RC_ITEM_UNSELECTED);
    }
    UpdateSelectionSummary();
}

void CORVADlg::OnReverseSelect()
{
    {
        ListChangeScope changing(m_bListChanging);
        m_wndList.InvertItems(0);
    }
    UpdateSelectionSummary();
}

void CORVADlg::OnSelectNext()
{
    {
        ListChangeScope changing(m_bListChanging);
        const int selected = m_wndList.CountItems(RC_ITEM_SELECTED);
        const int current = selected == 1 ? FirstSelectedRow(m_wndList) : -1;
        const int target = SelectNextTarget(selected, current, m_wndList.GetItemCount());
        if (target >= 0)
        {
            if (selected == 1)
                m_wndList.SetItemStates(current, RC_ITEM_UNSELECTED | RC_ITEM_UNFOCUSED);
            else if (selected > 1)
                m_wndList.SetItemStatesByFilter(RC_ITEM_ALL, RC_ITEM_UNSELECTED);
            m_wndList.SetItemStates(target, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
            m_wndList.EnsureVisible(target, FALSE);
        }
    }
    UpdateSelectionSummary();
}

void CORVADlg::OnCreateFolder()
{
    HTREEITEM parent = m_wndTree.GetSelectedItem();
    if (!parent)
        return;
    CString name; // empty: the tree picks a free name and starts renaming it
    m_wndTree.CreateFolder(parent, name);
}

void CORVADlg::OnHelpContent()
{
    CString help = GetHelpFilePath();
    if (!::PathFileExistsW(help))
    {
        AfxMessageBox(L"Help File NOT Found!\n\n" + help, MB_ICONEXCLAMATION);
        return;
    }
    ShellOpen(m_hWnd, help);
}

void CORVADlg::OnListItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (g_bBusy || m_bLoading || m_bListChanging)
        return;
    // Only a change of selection changes the summary (focus and text changes come this way too,
    // and the summary walks every row).
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
    if (change && (!(change->uChanged & LVIF_STATE) || !((change->uOldState ^ change->uNewState) & LVIS_SELECTED)))
        return;
    UpdateSelectionSummary();
}

void CORVADlg::OnListBeginDrag(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CStringArray paths;
    for (int row = m_wndList.FindNextItem(RC_ITEM_SELECTED, -1); row >= 0;
         row = m_wndList.FindNextItem(RC_ITEM_SELECTED, row))
        paths.Add(RowPath(m_wndList, row));
    if (paths.GetSize() == 0)
        return;
    HGLOBAL files = BuildDropFilesBlock(paths);
    if (!files)
        return;
    // The private format makes the program's own drop target refuse the drag.
    HGLOBAL internal = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, 1);
    if (!internal)
    {
        ::GlobalFree(files);
        return;
    }
    COleDataSource* source = new COleDataSource;
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    source->CacheGlobalData(CF_HDROP, files, &format);
    format.cfFormat = (CLIPFORMAT)g_cfInternalDrag;
    source->CacheGlobalData((CLIPFORMAT)g_cfInternalDrag, internal, &format);
    DROPEFFECT effect = source->DoDragDrop(DROPEFFECT_COPY);
    source->InternalRelease();

    // A target that moved the files reports no effect on Windows of the NT family; the rows of
    // files that are gone then go too. Not while a loader runs, which may have started during
    // the drag.
    if (effect != DROPEFFECT_NONE || !g_bIsWinNT || IsLoaderRunning())
        return;
    bool removed = false;
    {
        ListChangeScope changing(m_bListChanging);
        for (int row = m_wndList.GetItemCount() - 1; row >= 0; --row)
        {
            if (!(m_wndList.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED))
                continue;
            if (::GetFileAttributesW(RowPath(m_wndList, row)) == INVALID_FILE_ATTRIBUTES &&
                ::GetLastError() == ERROR_FILE_NOT_FOUND)
            {
                RemoveRow(*this, row);
                removed = true;
            }
        }
    }
    if (removed)
        UpdateStatusText();
}

BOOL CORVADlg::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* tip = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
    UINT_PTR id = pNMHDR->idFrom;
    if (tip->uFlags & TTF_IDISHWND)
        id = (UINT_PTR)::GetDlgCtrlID((HWND)id);
    if (id == 0)
        return FALSE;
    g_szToolTip[0] = 0;
    if (::LoadStringW(AfxGetResourceHandle(), (UINT)id, g_szToolTip, 256) <= 0 || !g_szToolTip[0])
        return FALSE;
    tip->lpszText = g_szToolTip;
    tip->hinst = nullptr;
    *pResult = 0;
    ::SetWindowPos(pNMHDR->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}

void CORVADlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kRelayoutTimer)
    {
        KillTimer(kRelayoutTimer);
        RepositionLayout();
    }
    else if (nIDEvent == kStatusTimer)
    {
        KillTimer(kStatusTimer);
        SetStatusPane(m_wndStatusBar, 0, FormatFileTotals(m_nFileCount, m_dTotalSizeMB, m_dTotalDuration), true);
        if (m_wndStatusBar.m_hWnd)
        {
            m_wndStatusBar.Invalidate();
            m_wndStatusBar.UpdateWindow();
        }
    }
    CResizeDlg::OnTimer(nIDEvent);
}

void CORVADlg::OnDestroy()
{
    // The loader goes first: it fills rows and totals that are freed below.
    StopLoader();
    CResizeDlg::OnDestroy();
    m_imgSystem.Detach(); // the shell's list, not ours to destroy
    if (g_dlgProcessing.m_hWnd)
        g_dlgProcessing.DestroyWindow();
    if (m_wndList.m_hWnd)
    {
        for (int row = 0; row < m_wndList.GetItemCount(); ++row)
        {
            CFileRecord* record = RowRecord(m_wndList, row);
            m_wndList.SetItemUserData(row, 0);
            delete record;
        }
    }
    m_nFileCount = 0;
    m_dTotalSizeMB = 0.0;
    m_dTotalDuration = 0.0;
}
