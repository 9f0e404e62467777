// CReportCtrl: the columns and the header (showing and hiding, widths, the header menu, dragging).
#include "ReportCtrl.h"
#include <vector>

namespace
{
// The header's item menu puts separators before these columns.
const int HEADER_MENU_GROUP_STARTS[] = {3, 12};
}

// ---------------------------------------------------------------------------------------------
// Columns

int CReportCtrl::GetColumnCount() const
{
    // Counts the header's items, so a hidden column, which keeps its place at width 0, is counted
    // like any other; a list that has no header yet has 0 columns.
    return OnOwnThread([=]() {
        // The list view may make its header only with the first column.
        HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
        if (!header)
            return 0;
        return (int)::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0);
    });
}

// Only appends default states until there is one per column and never removes any, so indexing
// m_arrColumnStates with any valid column is in range afterwards.
void CReportCtrl::SyncColumnStates()
{
    const int columns = GetColumnCount();
    while (m_arrColumnStates.GetSize() < columns)
        m_arrColumnStates.Add(ColumnState());
}

// The editor is closed before the insert, because the new column shifts the indices of the columns
// after it and m_nEditColumn would then name another column.
int CReportCtrl::InsertColumnEx(int nCol, LPCWSTR lpszHeading, int nFormat, int nWidth, int nSubItem)
{
    return OnOwnThread([=]() {
        // The program's own change: the edit is cancelled, never committed.
        CloseEditor();
        return CListCtrl::InsertColumn(nCol, lpszHeading, nFormat, nWidth, nSubItem);
    });
}

// Keeps m_arrColumnStates and every row's colour arrays in step with the list view's columns, at
// the index the list view actually used.
LRESULT CReportCtrl::OnInsertColumn(WPARAM wParam, LPARAM lParam)
{
    const LVCOLUMNW* pColumn = reinterpret_cast<const LVCOLUMNW*>(lParam);
    // The list view inserts first; a negative index means nothing was inserted, and no state or
    // colour slot is added.
    LRESULT index = DefWindowProc(LVM_INSERTCOLUMNW, wParam, lParam);
    if (index < 0)
        return index;
    const int columns = GetColumnCount();
    // A state is added only while there are fewer states than columns, so a column that
    // SyncColumnStates already gave a state does not get a second one.
    if (m_arrColumnStates.GetSize() < columns)
    {
        ColumnState state;
        // This stays the column's saved width until ShowColumn hides the column and stores its
        // width then; without LVCF_WIDTH it is 0.
        state.savedWidth = (pColumn && (pColumn->mask & LVCF_WIDTH)) ? pColumn->cx : 0;
        // The state goes no further than the array's end: with 3 states and a column inserted at
        // index 5, it is appended at 3.
        INT_PTR at = index <= m_arrColumnStates.GetSize() ? index : m_arrColumnStates.GetSize();
        m_arrColumnStates.InsertAt(at, state);
        // Every row gets colour slots for the new column, so colours stay with their columns.
        const int count = GetItemCount();
        for (int i = 0; i < count; ++i)
        {
            ReportItemData* pData = GetItemRecord(i);
            if (!pData)
                continue;
            // A row's colours shift with its columns: a row with colours for columns 0 to 2 and a
            // column inserted at 1 gets default colours at slot 1, and its old slot 1 moves to 2.
            // Arrays shorter than the index get nothing here and are passed to ResizeColorSlots
            // with the new count.
            if (index <= pData->textColors.GetSize())
                pData->textColors.InsertAt(index, ::GetSysColor(COLOR_WINDOWTEXT));
            if (index <= pData->backColors.GetSize())
                pData->backColors.InsertAt(index, ::GetSysColor(COLOR_WINDOW));
            ResizeColorSlots(pData, columns);
        }
    }
    return index;
}

// Mirrors OnInsertColumn: once the list view has removed the column, its state and each row's
// colour slot at that index go, so the colours of later columns move left with them.
LRESULT CReportCtrl::OnDeleteColumn(WPARAM wParam, LPARAM lParam)
{
    LRESULT ok = DefWindowProc(LVM_DELETECOLUMN, wParam, lParam);
    const int column = (int)wParam;
    // Only a deletion the list view reported as done, for a column that has a state, touches the
    // states and colours.
    if (ok && column >= 0 && column < m_arrColumnStates.GetSize())
    {
        m_arrColumnStates.RemoveAt(column);
        const int count = GetItemCount();
        for (int i = 0; i < count; ++i)
        {
            ReportItemData* pData = GetItemRecord(i);
            if (pData && column < pData->textColors.GetSize())
                pData->textColors.RemoveAt(column);
            if (pData && column < pData->backColors.GetSize())
                pData->backColors.RemoveAt(column);
        }
    }
    return ok;
}

// A width change for a column marked hidden is refused, which keeps it at 0 whoever asks; columns
// without a state pass through.
LRESULT CReportCtrl::OnSetColumnWidth(WPARAM wParam, LPARAM lParam)
{
    const int column = (int)wParam;
    if (column >= 0 && column < m_arrColumnStates.GetSize() && !m_arrColumnStates[column].shown)
        return FALSE;  // a hidden column keeps width 0
    return DefWindowProc(LVM_SETCOLUMNWIDTH, wParam, lParam);
}

// A column the states do not cover yet counts as shown; a column outside the header's range counts
// as hidden.
BOOL CReportCtrl::IsColumnShown(int nColumn) const
{
    return OnOwnThread([=]() -> BOOL {
        if (nColumn < 0 || nColumn >= GetColumnCount())
            return FALSE;
        if (nColumn >= m_arrColumnStates.GetSize())
            return TRUE;
        return m_arrColumnStates[nColumn].shown != 0;
    });
}

// 0 for a column without a state; otherwise the width given at insertion, or the width it had when
// it was last hidden.
int CReportCtrl::GetSavedColumnWidth(int nColumn) const
{
    return OnOwnThread([=]() -> int {
        if (nColumn < 0 || nColumn >= m_arrColumnStates.GetSize())
            return 0;
        return m_arrColumnStates[nColumn].savedWidth;
    });
}

void CReportCtrl::ShowColumn(int nColumn, BOOL bShow)
{
    OnOwnThread([=]() {
        if (!IsValidColumn(nColumn))
            return;
        SyncColumnStates();
        // Hiding a hidden column would overwrite its kept width with 0.
        if ((m_arrColumnStates[nColumn].shown != 0) == (bShow != FALSE))
            return;
        // The open edit is committed, not cancelled, before the columns move under it.
        EndEdit(TRUE);
        SetRedrawFlag(FALSE);
        const int count = GetColumnCount();
        std::vector<int> order(count);
        // The order is rearranged while the column's state still holds its old value, because the
        // helpers get the states array before shown changes below.
        if (CListCtrl::GetColumnOrderArray(order.data(), count))
        {
            if (bShow)
                MoveColumnOrderForShow(order.data(), count, nColumn, m_arrColumnStates.GetData());
            else
                MoveColumnOrderForHide(order.data(), count, nColumn, m_arrColumnStates.GetData());
            CListCtrl::SetColumnOrderArray(count, order.data());
        }
        ColumnState& state = m_arrColumnStates[nColumn];
        // shown is set before the width is restored and cleared only after the width is set to 0,
        // because OnSetColumnWidth refuses any width for a column marked hidden. The other order
        // would leave a shown column at 0 or a hidden one at its full width.
        if (bShow)
        {
            state.shown = 1;
            CListCtrl::SetColumnWidth(nColumn, LOWORD(state.savedWidth));
        }
        else
        {
            state.savedWidth = CListCtrl::GetColumnWidth(nColumn);
            CListCtrl::SetColumnWidth(nColumn, 0);
            state.shown = 0;
        }
        SetRedrawFlag(TRUE);
        ::InvalidateRect(m_hWnd, NULL, FALSE);
    });
}

// nColumn -1 sizes every column. LVSCW_AUTOSIZE fits the cells' text, and LVSCW_AUTOSIZE_USEHEADER
// fits the heading too. Hidden columns stay at 0, since OnSetColumnWidth refuses them.
void CReportCtrl::AutoSizeColumns(int nColumn, BOOL bUseHeader)
{
    OnOwnThread([=]() {
        const int width = bUseHeader ? LVSCW_AUTOSIZE_USEHEADER : LVSCW_AUTOSIZE;
        if (nColumn >= 0)
        {
            CListCtrl::SetColumnWidth(nColumn, width);
            return;
        }
        const int count = GetColumnCount();
        for (int c = 0; c < count; ++c)
            CListCtrl::SetColumnWidth(c, width);
    });
}

// Returns the header's previous image list, or NULL when it had none or there is no header.
// FromHandle gives a temporary MFC object, not one the caller owns.
CImageList* CReportCtrl::SetHeaderImageList(CImageList* pImageList)
{
    return OnOwnThread([=]() -> CImageList* {
        HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
        if (!header)
            return NULL;
        HIMAGELIST old = (HIMAGELIST)::SendMessageW(header, HDM_SETIMAGELIST, 0,
                                                    (LPARAM)(pImageList ? pImageList->GetSafeHandle() : NULL));
        return CImageList::FromHandle(old);
    });
}

CImageList* CReportCtrl::SetImageList(CImageList* pImageList)
{
    return OnOwnThread([=]() {
        return CListCtrl::SetImageList(pImageList, LVSIL_SMALL);
    });
}

BOOL CReportCtrl::SetHeaderSortImage(int nColumn, int nImage, BOOL bOnLeft)
{
    return OnOwnThread([=]() -> BOOL {
        HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
        if (!header || !IsValidColumn(nColumn))
            return FALSE;
        // A header without an image list borrows the list's small image list, so nImage is an
        // index into that list.
        if (!::SendMessageW(header, HDM_GETIMAGELIST, 0, 0))
        {
            HIMAGELIST small = (HIMAGELIST)::SendMessageW(m_hWnd, LVM_GETIMAGELIST, LVSIL_SMALL, 0);
            ::SendMessageW(header, HDM_SETIMAGELIST, 0, (LPARAM)small);
        }
        // The format is read first so that the alignment and text bits survive; only the image
        // flag and its side change.
        HDITEMW item = {};
        item.mask = HDI_FORMAT;
        ::SendMessageW(header, HDM_GETITEMW, nColumn, (LPARAM)&item);
        item.mask = HDI_FORMAT | HDI_IMAGE;
        item.fmt |= HDF_IMAGE;
        if (bOnLeft)
            item.fmt &= ~HDF_BITMAP_ON_RIGHT;
        else
            item.fmt |= HDF_BITMAP_ON_RIGHT;
        item.iImage = nImage;
        return (BOOL)::SendMessageW(header, HDM_SETITEMW, nColumn, (LPARAM)&item);
    });
}

BOOL CReportCtrl::SetSortable(BOOL bSortable)
{
    return OnOwnThread([=]() -> BOOL {
        // FALSE for a list without a column header. Otherwise HDS_BUTTONS makes the headings
        // clickable, and the header is repainted at once.
        if (GetStyle() & LVS_NOCOLUMNHEADER)
            return FALSE;
        HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
        if (!header)
            return FALSE;
        LONG style = ::GetWindowLongW(header, GWL_STYLE);
        style = bSortable ? (style | HDS_BUTTONS) : (style & ~HDS_BUTTONS);
        ::SetWindowLongW(header, GWL_STYLE, style);
        ::InvalidateRect(header, NULL, TRUE);
        ::UpdateWindow(header);
        return TRUE;
    });
}

// Each entry's command id is its column index, which OnCommand maps back. Entries are checked by
// IsColumnShown, and columns 0 and 1 are greyed.
void CReportCtrl::BuildHeaderMenu(CMenu& menu)
{
    menu.CreatePopupMenu();
    HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
    const int count = GetColumnCount();
    for (int c = 0; c < count; ++c)
    {
        WCHAR text[512] = {};
        HDITEMW item = {};
        item.mask = HDI_TEXT;
        item.pszText = text;
        // One less than the buffer, so the text always ends with a zero from the cleared buffer.
        item.cchTextMax = 511;
        ::SendMessageW(header, HDM_GETITEMW, c, (LPARAM)&item);
        UINT flags = MF_STRING | (IsColumnShown(c) ? MF_CHECKED : MF_UNCHECKED);
        if (c < 2)
            flags |= MF_DISABLED | MF_GRAYED;
        menu.AppendMenu(flags, c, text);
    }
    // MF_BYCOMMAND places each separator before the entry whose id is that column: with 14
    // columns, before entries 3 and 12; with 10 columns, only before 3.
    for (int start : HEADER_MENU_GROUP_STARTS)
        if (start < count)
            menu.InsertMenu(start, MF_BYCOMMAND | MF_SEPARATOR, 0, (LPCWSTR)NULL);
}

void CReportCtrl::OnContextMenu(CWnd* pWnd, CPoint point)
{
    (void)pWnd;
    if (point.x == -1 && point.y == -1)
    {
        // The keyboard's menu (Shift+F10, the Menu key) is the owner's: the default handling
        // passes the message on to the parent.
        Default();
        return;
    }
    HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
    if (!header)
        return;
    POINT client = {point.x, point.y};
    ::ScreenToClient(m_hWnd, &client);
    RECT headerRect;
    ::GetClientRect(header, &headerRect);
    // Header client coordinates are compared with the list's, which holds while the header sits at
    // the list's client origin. A click over the rows returns without Default, so it goes no
    // further.
    if (!::PtInRect(&headerRect, client))
        return;
    CMenu menu;
    BuildHeaderMenu(menu);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

// A menu choice with id c toggles column c: choosing entry 5 hides a shown column 5 or shows a
// hidden one. Every command returns TRUE, so none reaches CListCtrl::OnCommand.
BOOL CReportCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (HIWORD(wParam) != 0)
        return TRUE;  // notifications of the editor and the like
    const int column = LOWORD(wParam);
    // Columns 0 and 1 cannot be hidden; other ids are no columns of this list.
    if (column >= 2 && column < GetColumnCount())
        ShowColumn(column, !IsColumnShown(column));
    return TRUE;
}

void CReportCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Ctrl with the keypad's plus fits every column to its cells' text; other keys keep the list's
    // default handling.
    if (nChar == VK_ADD && ::GetKeyState(VK_CONTROL) < 0)
    {
        AutoSizeColumns(-1, FALSE);
        return;
    }
    CListCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}

// Routes the header's notifications to the handlers below. The ANSI and wide codes for tracking
// and for divider double clicks each go to the same handler. A handler's TRUE ends the
// notification with *pResult; otherwise, and for every other code, CListCtrl::OnNotify gets it.
BOOL CReportCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
    if (pNMHDR && header && pNMHDR->hwndFrom == header)
    {
        switch (pNMHDR->code)
        {
        case HDN_BEGINTRACKW:
        case HDN_BEGINTRACKA:
            if (OnBeginTrack(pNMHDR, pResult))
                return TRUE;
            break;
        case HDN_TRACKW:
        case HDN_TRACKA:
            if (OnTrack(pNMHDR, pResult))
                return TRUE;
            break;
        case HDN_BEGINDRAG:
            // Wine's header shows its drag image on the screen's device context, first at the
            // screen's origin, and its first move copies the whole block from there to the
            // header back as black (over the menu bar, the toolbar and the tree), which nothing
            // draws again. Once that first move is done, have the area drawn again. Windows'
            // header leaves nothing behind, and one more repaint there does no harm.
            PostMessage(WM_REPORT_REPAIR_HEADER_DRAG, 0, 0);
            break;
        case HDN_ENDDRAG:
            if (OnEndDrag(pNMHDR, pResult))
                return TRUE;
            break;
        case HDN_DIVIDERDBLCLICKW:
        case HDN_DIVIDERDBLCLICKA:
            if (OnDividerDblClick(pNMHDR, pResult))
                return TRUE;
            break;
        }
    }
    return CListCtrl::OnNotify(wParam, lParam, pResult);
}

// The header handlers return TRUE when they decided the notification's result themselves.
BOOL CReportCtrl::OnBeginTrack(NMHDR* pNMHDR, LRESULT* pResult)
{
    // A column resize cancels the open edit, so nothing is written.
    EndEdit(FALSE);
    RepaintEmptyListIfOld();
    const int column = reinterpret_cast<NMHEADERW*>(pNMHDR)->iItem;
    if (column >= 0 && column < m_arrColumnStates.GetSize() && !m_arrColumnStates[column].shown)
    {
        *pResult = TRUE;  // a hidden column is not resized
        return TRUE;
    }
    return FALSE;
}

BOOL CReportCtrl::OnTrack(NMHDR* pNMHDR, LRESULT* pResult)
{
    (void)pNMHDR;
    (void)pResult;
    // Returns FALSE, so tracking goes on as usual.
    RepaintEmptyListIfOld();
    return FALSE;
}

BOOL CReportCtrl::OnEndDrag(NMHDR* pNMHDR, LRESULT* pResult)
{
    (void)pResult;
    EndEdit(FALSE);
    RepaintEmptyListIfOld();
    NMHEADERW* pHeader = reinterpret_cast<NMHEADERW*>(pNMHDR);
    // Only a change of order is adjusted. iOrder, where the header will put the dragged column, is
    // replaced with what ClampDraggedColumnPosition computes from the current order and the
    // states. Returning FALSE lets the header finish the drop.
    if (pHeader->pitem && (pHeader->pitem->mask & HDI_ORDER))
    {
        SyncColumnStates();
        const int count = GetColumnCount();
        std::vector<int> order(count);
        if (count > 0 && CListCtrl::GetColumnOrderArray(order.data(), count))
            pHeader->pitem->iOrder =
                ClampDraggedColumnPosition(order.data(), count, m_arrColumnStates.GetData(), pHeader->pitem->iOrder);
    }
    // Whatever order the header settles on, hidden columns go back to the left afterwards.
    PostMessage(WM_REPORT_NORMALIZE_ORDER, 0, 0);
    return FALSE;
}

// Moves hidden columns to the left and keeps the relative order within each group: order 2,0,3,1
// with column 3 hidden becomes 3,2,0,1. The order is set and the list repainted only when the
// result differs.
LRESULT CReportCtrl::OnNormalizeColumnOrder(WPARAM, LPARAM)
{
    const int count = GetColumnCount();
    if (count <= 0)
        return 0;
    // SyncColumnStates gives every column a state, so m_arrColumnStates[c] below is in range.
    SyncColumnStates();
    std::vector<int> order(count);
    if (!CListCtrl::GetColumnOrderArray(order.data(), count))
        return 0;
    std::vector<int> normal;
    for (int c : order)
        if (!m_arrColumnStates[c].shown)
            normal.push_back(c);
    for (int c : order)
        if (m_arrColumnStates[c].shown)
            normal.push_back(c);
    if (normal != order)
    {
        CListCtrl::SetColumnOrderArray(count, normal.data());
        ::InvalidateRect(m_hWnd, NULL, TRUE);
    }
    return 0;
}

LRESULT CReportCtrl::OnRepairHeaderDrag(WPARAM, LPARAM)
{
    HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
    if (!header)
        return 0;
    // From the screen's origin to the header's bottom-right corner: every window there, frames
    // (menu bar, caption) included; this program's own windows at once.
    CRect area;
    ::GetWindowRect(header, &area);
    // The rectangle runs from the screen's origin to the header's bottom-right corner: a header at
    // (300,120)-(900,145) on the screen gives (0,0)-(900,145).
    area.left = area.top = 0;
    const UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;
    ::RedrawWindow(::GetDesktopWindow(), &area, NULL, flags);
    if (HWND root = ::GetAncestor(m_hWnd, GA_ROOT))
    {
        // In the window's client coordinates, as RedrawWindow takes them (RDW_FRAME reaches
        // the part outside the client area).
        CRect rc = area;
        ::MapWindowPoints(NULL, root, reinterpret_cast<POINT*>(&rc), 2);
        ::RedrawWindow(root, &rc, NULL, flags | RDW_UPDATENOW);
    }
    return 0;
}

// Fits only the double-clicked column to its cells' text and ends the notification with result 0.
BOOL CReportCtrl::OnDividerDblClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    AutoSizeColumns(reinterpret_cast<NMHEADERW*>(pNMHDR)->iItem, FALSE);
    *pResult = 0;
    return TRUE;
}
