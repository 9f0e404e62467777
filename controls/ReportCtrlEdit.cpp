// CReportCtrl: in-place editing of cells, and the keyboard and mouse input around it.
#include "ReportCtrl.h"

// ---------------------------------------------------------------------------------------------
// In-place editing

void CReportCtrl::SetEditable(BOOL bEditable)
{
    OnOwnThread([=]() {
        if (!bEditable)
            EndEdit(TRUE);
        m_bEditable = bEditable;
    });
}

BOOL CReportCtrl::AddEditableColumn(int nColumn)
{
    return OnOwnThread([=]() {
        if (nColumn < 0 || nColumn >= GetColumnCount() || IsColumnEditable(nColumn))
            return FALSE;
        m_arrEditableColumns.Add((UINT)nColumn);
        return TRUE;
    });
}

BOOL CReportCtrl::IsColumnEditable(int nColumn) const
{
    return OnOwnThread([=]() {
        for (INT_PTR i = 0; i < m_arrEditableColumns.GetSize(); ++i)
            if ((int)m_arrEditableColumns[i] == nColumn)
                return TRUE;
        return FALSE;
    });
}

BOOL CReportCtrl::IsEditing() const
{
    return OnOwnThread([=]() -> BOOL {
        return IsValidItem(m_nEditRow) && IsValidColumn(m_nEditColumn);
    });
}

BOOL CReportCtrl::StartEdit(int nRow, int nColumn)
{
    return OnOwnThread([=]() mutable {
        if (!IsValidItem(nRow) || !IsValidColumn(nColumn))
            return FALSE;
        CancelPendingEdit();
        if (nRow == m_nEditRow && nColumn == m_nEditColumn && IsEditing())
            return TRUE;
        // The row is known by its record: the owner's handler of a committed edit may change the
        // list.
        ReportItemData* pItem = GetItemRecord(nRow);
        EndEdit(TRUE);
        if (pItem)
            nRow = FindItemByRecord(pItem);
        if (!IsValidItem(nRow) || !IsValidColumn(nColumn))
            return FALSE;
        m_nEditRow = nRow;
        m_nEditColumn = nColumn;
        m_pEditItem = pItem;

        CListCtrl::SetItemState(-1, 0, LVIS_SELECTED);
        CListCtrl::SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

        int align = ES_LEFT;
        if (!(GetStyle() & LVS_NOCOLUMNHEADER))
        {
            LVCOLUMNW column = {};
            column.mask = LVCF_FMT;
            if (CListCtrl::GetColumn(nColumn, &column))
            {
                if ((column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER)
                    align = ES_CENTER;
                else if ((column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT)
                    align = ES_RIGHT;
            }
        }
        if (align != m_nEditAlign)
        {
            m_nEditAlign = align;
            if (m_pEditor->m_hWnd)
                m_pEditor->DestroyWindow();
        }
        if (!m_pEditor->m_hWnd &&
            !m_pEditor->Create(align | WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_NOHIDESEL, CRect(0, 0, 1, 1), this, 0))
        {
            m_nEditRow = m_nEditColumn = -1;
            m_pEditItem = NULL;
            return FALSE;
        }
        m_pEditor->SendMessage(WM_SETFONT, SendMessage(WM_GETFONT, 0, 0), TRUE);

        m_pEditor->MoveWindow(EditCellRect(nRow, nColumn));
        const CString text = GetItemText(nRow, nColumn);
        m_pEditor->SetWindowText(text);
        m_pEditor->ShowWindow(SW_SHOW);
        const int dot = text.ReverseFind(L'.');
        m_pEditor->SetSel(0, dot >= 0 ? dot : -1);
        m_pEditor->SendMessage(EM_SCROLLCARET, 0, 0);
        m_pEditor->SetFocus();
        m_pEditor->MoveWindow(EditCellRect(nRow, nColumn));
        if (nColumn == 0)
            m_strEditStartText = text;
        return TRUE;
    });
}

BOOL CReportCtrl::EndEdit(BOOL bCommit)
{
    return OnOwnThread([=]() {
        if (!IsEditing())
        {
            CloseEditor();
            return FALSE;
        }
        const int row = m_nEditRow;
        const int column = m_nEditColumn;
        CString text;
        m_pEditor->GetWindowText(text);
        // Close the edit before anything is written or told, so that a handler that changes the
        // list again does not commit this edit a second time.
        CloseEditor();
        if (!bCommit || text == GetItemText(row, column))
            return FALSE;
        CListCtrl::SetItemText(row, column, text);
        if (m_pNotifyWnd && m_pNotifyWnd->m_hWnd)
        {
            int cell[2] = {row, column};
            ::SendMessageW(m_pNotifyWnd->m_hWnd, WM_REPORT_ITEM_EDITED, (WPARAM)cell, (LPARAM)m_hWnd);
        }
        return TRUE;
    });
}

void CReportCtrl::CloseEditor()
{
    m_nEditRow = m_nEditColumn = -1;
    m_pEditItem = NULL;
    if (!m_pEditor->m_hWnd)
        return;
    const BOOL hadFocus = ::GetFocus() == m_pEditor->m_hWnd;
    m_pEditor->ShowWindow(SW_HIDE);
    if (hadFocus)
        ::SetFocus(m_hWnd);
}

CRect CReportCtrl::EditCellRect(int nRow, int nColumn) const
{
    CRect rect;
    CListCtrl::GetSubItemRect(nRow, nColumn, LVIR_LABEL, rect);
    if (nColumn > 0 && ::SendMessageW(m_hWnd, LVM_GETIMAGELIST, LVSIL_SMALL, 0) && GetCellImage(nRow, nColumn) >= 0)
        rect.left += 16;
    return rect;
}

int CReportCtrl::FindItemByRecord(const ReportItemData* pItem) const
{
    LVFINDINFOW find = {};
    find.flags = LVFI_PARAM;
    find.lParam = (LPARAM)pItem;
    return (int)::SendMessageW(m_hWnd, LVM_FINDITEMW, (WPARAM)-1, (LPARAM)&find);
}

// Rows added, removed, moved or sorted by the program never end the user's edit: the editor stays
// on its row wherever the row goes, and is cancelled (nothing written) only when its row is gone.
// Only the user commits, with Enter or a click elsewhere; a load that committed a half-typed name
// would rename the file on disk.
void CReportCtrl::KeepEditOnItsRow()
{
    if (m_nEditRow < 0)
        return;
    const int row = m_pEditItem ? FindItemByRecord(m_pEditItem) : -1;
    if (row < 0 || !IsValidColumn(m_nEditColumn))
    {
        CloseEditor();
        return;
    }
    if (row != m_nEditRow)
    {
        m_nEditRow = row;
        // Not now: a list whose drawing is off (a sort, a load) does not scroll under Wine.
        ::PostMessageW(m_hWnd, WM_REPORT_SHOW_EDIT, 0, 0);
    }
    m_pEditor->MoveWindow(EditCellRect(row, m_nEditColumn));
}

LRESULT CReportCtrl::OnShowEdit(WPARAM, LPARAM)
{
    if (!IsEditing())
        return 0;
    if (!m_drawing.IsOn())
    {
        m_bShowEditPending = TRUE;
        return 0;
    }
    CListCtrl::EnsureVisible(m_nEditRow, FALSE);
    m_pEditor->MoveWindow(EditCellRect(m_nEditRow, m_nEditColumn));
    return 0;
}

BOOL CReportCtrl::EnsureColumnVisible(int nColumn, BOOL bPartialOK)
{
    return OnOwnThread([=]() {
        HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
        if (!header || !IsValidColumn(nColumn))
            return FALSE;
        RECT h, k;
        ::SendMessageW(header, HDM_GETITEMRECT, nColumn, (LPARAM)&h);
        ::GetClientRect(m_hWnd, &k);
        const int s = ::GetScrollPos(m_hWnd, SB_HORZ);
        const int left = h.left - s;
        const int right = h.right - s;
        if (bPartialOK && left < k.right && right > 0)
            return TRUE;
        if (h.right - h.left <= k.right - k.left && left >= 0)
        {
            if (right <= k.right || h.right - k.right == s)
                return TRUE;
            CListCtrl::Scroll(CSize((h.right - k.right) - s, 0));
        }
        else if (left != 0)
        {
            CListCtrl::Scroll(CSize(left, 0));
        }
        return TRUE;
    });
}

BOOL CReportCtrl::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN)
    {
        if (IsEditing())
        {
            const UINT key = (UINT)pMsg->wParam;
            switch (key)
            {
            case VK_RETURN:
                EndEdit(TRUE);
                return TRUE;
            case VK_ESCAPE:
                EndEdit(FALSE);
                return TRUE;
            case VK_TAB:
            case VK_UP:
            case VK_DOWN:
            {
                int row, column;
                const bool shift = ::GetKeyState(VK_SHIFT) < 0;
                if (!NextEditCell(key, shift, m_nEditRow, m_nEditColumn, GetItemCount(), m_arrEditableColumns.GetData(),
                                  (int)m_arrEditableColumns.GetSize(), row, column))
                    return TRUE;
                EndEdit(TRUE);
                if (key == VK_TAB && IsColumnEditable(column))
                    EnsureColumnVisible(column, FALSE);
                else
                    CListCtrl::EnsureVisible(row, FALSE);
                StartEdit(row, column);
                return TRUE;
            }
            default:
                break;
            }
        }
        else if (pMsg->wParam == VK_SPACE)
        {
            return TRUE;
        }
    }
    return CListCtrl::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------------------------------------
// Mouse

BOOL CReportCtrl::HandleCheckClick(int nItem, int nCheckBefore, int nCheckAfter, UINT nMessage)
{
    if (!IsValidItem(nItem) || nCheckBefore == nCheckAfter)
        return FALSE;
    CListCtrl::SetItemState(-1, 0, LVIS_SELECTED);
    CListCtrl::SetItemState(nItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    HWND parent = ::GetParent(m_hWnd);
    if (parent)
        ::SendMessageW(parent, WM_REPORT_CHECK_CHANGED, nItem, nMessage);
    return TRUE;
}

namespace
{
// The timer that opens the editor once a click on the selected row has not become a double click.
const UINT_PTR PENDING_EDIT_TIMER = 0x5245;
}

void CReportCtrl::CancelPendingEdit()
{
    if (m_nPendingEditColumn < 0)
        return;
    m_nPendingEditColumn = -1;
    m_pPendingEditItem = NULL;
    if (m_hWnd)
        ::KillTimer(m_hWnd, PENDING_EDIT_TIMER);
}

void CReportCtrl::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != PENDING_EDIT_TIMER)
    {
        CListCtrl::OnTimer(nIDEvent);
        return;
    }
    if (m_nPendingEditColumn >= 0 && ::GetKeyState(VK_LBUTTON) < 0)
    {
        // The button is still held: the press may yet become a drag (Wine's list starts one
        // only on a later move). The editor waits for the release.
        ::SetTimer(m_hWnd, PENDING_EDIT_TIMER, 50, NULL);
        return;
    }
    ReportItemData* pItem = m_pPendingEditItem;
    const int column = m_nPendingEditColumn;
    CancelPendingEdit();
    // Only when the row the user clicked is still there, and still the selected, focused row.
    const int row = pItem ? FindItemByRecord(pItem) : -1;
    const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
    if (column >= 0 && m_bEditable && !IsEditing() && IsValidItem(row) &&
        (CListCtrl::GetItemState(row, both) & both) == both)
        StartEdit(row, column);
}

BOOL CReportCtrl::OnBeginDrag(NMHDR*, LRESULT*)
{
    // A press on the selected row that became a drag is no click: no editor opens afterwards.
    // Windows sends this from inside the press (before the edit is planned), Wine on a later
    // mouse move (after it): both are caught. The owner still gets the notification.
    m_bDragBegan = TRUE;
    CancelPendingEdit();
    return FALSE;
}

BOOL CReportCtrl::HandleMouseClick(UINT nMessage, UINT nFlags, CPoint point, BOOL bAllowEdit)
{
    // Every click decides anew; the second click of a double click ends a planned edit.
    CancelPendingEdit();
    const BOOL wasEditing = IsEditing();
    // Commit first: the owner's handler of the edit may change the list, so the row under the
    // pointer is looked up afterwards.
    EndEdit(TRUE);

    LVHITTESTINFO hit = {};
    hit.pt = point;
    CListCtrl::SubItemHitTest(&hit);
    const int item = hit.iItem;
    const int column = hit.iSubItem;
    const int checkBefore = IsValidItem(item) ? CListCtrl::GetCheck(item) : -1;
    BOOL wasSelectedFocused = FALSE;
    if (bAllowEdit && IsValidItem(item))
    {
        const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
        wasSelectedFocused = (CListCtrl::GetItemState(item, both) & both) == both;
    }

    m_bDragBegan = FALSE;
    DefWindowProc(nMessage, nFlags, MAKELPARAM(point.x, point.y));

    const int checkAfter = IsValidItem(item) ? CListCtrl::GetCheck(item) : -1;
    const BOOL checkChanged = HandleCheckClick(item, checkBefore, checkAfter, nMessage);
    // A click on the selected row opens the editor only when no second click follows within the
    // double-click time, as in the shell's lists: a double click on the selected row is a double
    // click (the owner's command), never a rename. The editor opened at once would also take the
    // second click away from the list.
    if (nMessage == WM_LBUTTONDOWN && m_bEditable && !checkChanged && !wasEditing && wasSelectedFocused &&
        !m_bDragBegan && IsColumnEditable(column))
    {
        m_pPendingEditItem = GetItemRecord(item);
        if (m_pPendingEditItem)
        {
            m_nPendingEditColumn = column;
            ::SetTimer(m_hWnd, PENDING_EDIT_TIMER, ::GetDoubleClickTime(), NULL);
        }
    }
    return TRUE;
}

void CReportCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    HandleMouseClick(WM_LBUTTONDOWN, nFlags, point, TRUE);
}

void CReportCtrl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    HandleMouseClick(WM_LBUTTONDBLCLK, nFlags, point, TRUE);
}

void CReportCtrl::OnRButtonDown(UINT nFlags, CPoint point)
{
    HandleMouseClick(WM_RBUTTONDOWN, nFlags, point, FALSE);
}

void CReportCtrl::OnRButtonDblClk(UINT nFlags, CPoint point)
{
    HandleMouseClick(WM_RBUTTONDBLCLK, nFlags, point, FALSE);
}

void CReportCtrl::OnMButtonDown(UINT nFlags, CPoint point)
{
    HandleMouseClick(WM_MBUTTONDOWN, nFlags, point, FALSE);
}

void CReportCtrl::OnMButtonDblClk(UINT nFlags, CPoint point)
{
    HandleMouseClick(WM_MBUTTONDBLCLK, nFlags, point, FALSE);
}
