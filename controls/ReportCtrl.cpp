// CReportCtrl: creation, the item records, item states, colours and painting of the file list.
#include "ReportCtrl.h"
#include "BufferedPaint.h"
#include <algorithm>
#include <vector>

namespace
{
// Applied by Create, PreCreateWindow, PreSubclassWindow and OnCreate: whatever style a caller asks
// for, these three bits are stripped and the ones below are added, so the control ends up as a
// visible report-view child with both scroll bars and without built-in label editing.
const DWORD FORCED_STYLE_CLEAR = LVS_SMALLICON | LVS_EDITLABELS | LVS_NOSCROLL;                       // 0x2202
const DWORD FORCED_STYLE_SET = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LVS_REPORT;          // 0x50300001
// ORed into every extended style set through the SetExtendedStyle override, so full-row selection
// and subitem images cannot be switched off through it.
const DWORD FORCED_EX_STYLE = LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES;                           // 0x22
// Passed as a colour to SetCellColor, it stands for the system colour of window text or window
// background.
const COLORREF DEFAULT_COLOR = (COLORREF)-1;
}

// The column messages are handled here as well as the notifications, so the class sees column
// changes made by plain messages to the window and not only those made through its own methods.
BEGIN_MESSAGE_MAP(CReportCtrl, CListCtrl)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SETFOCUS()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_KEYDOWN()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONDBLCLK()
    ON_WM_MBUTTONDOWN()
    ON_WM_MBUTTONDBLCLK()
    ON_WM_TIMER()
    ON_WM_CONTEXTMENU()
    ON_MESSAGE(LVM_DELETECOLUMN, OnDeleteColumn)
    ON_MESSAGE(LVM_INSERTCOLUMNW, OnInsertColumn)
    ON_MESSAGE(LVM_SETCOLUMNWIDTH, OnSetColumnWidth)
    ON_MESSAGE(WM_REPORT_INVOKE, OnInvoke)
    ON_MESSAGE(WM_REPORT_NORMALIZE_ORDER, OnNormalizeColumnOrder)
    ON_MESSAGE(WM_REPORT_REPAIR_HEADER_DRAG, OnRepairHeaderDrag)
    ON_MESSAGE(WM_REPORT_SHOW_EDIT, OnShowEdit)
    ON_MESSAGE(WM_REPORT_DRAW_STEP, OnDrawStep)
    ON_MESSAGE(WM_SETREDRAW, OnSetRedraw)
    ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
    ON_NOTIFY_REFLECT_EX(LVN_BEGINDRAG, OnBeginDrag)
    ON_NOTIFY_REFLECT_EX(LVN_BEGINRDRAG, OnBeginDrag)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
    ON_NOTIFY_REFLECT(LVN_DELETEALLITEMS, OnDeleteAllItems)
END_MESSAGE_MAP()

CReportCtrl::CReportCtrl()
    : m_pNotifyWnd(NULL), m_bShowEmptyTips(FALSE), m_pEditor(new CEdit), m_bEditable(FALSE), m_nEditRow(-1),
      m_nEditColumn(-1), m_pEditItem(NULL), m_pPendingEditItem(NULL),
      m_nPendingEditColumn(-1), m_bDragBegan(FALSE), m_nEditAlign(0), m_drawing(*this, WM_REPORT_DRAW_STEP),
      m_bShowEditPending(FALSE)
{
}

// DestroyWindow runs OnDestroy while m_pEditor still exists; that handler destroys the editor's
// window and frees the item records. Only after that is the editor object deleted.
CReportCtrl::~CReportCtrl()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    delete m_pEditor;
}

// ---------------------------------------------------------------------------------------------
// Creation

BOOL CReportCtrl::Create(DWORD dwStyle, const RECT* pRect, CWnd* pParentWnd, UINT nID)
{
    dwStyle = (dwStyle & ~FORCED_STYLE_CLEAR) | FORCED_STYLE_SET;
    CRect rect;
    // Without a rectangle, the list takes the parent's client area.
    if (pRect)
        rect = *pRect;
    else if (pParentWnd && pParentWnd->m_hWnd)
        ::GetClientRect(pParentWnd->m_hWnd, &rect);
    return CListCtrl::Create(dwStyle, rect, pParentWnd, nID);
}

// Covers creation paths that do not go through Create, such as CreateEx.
BOOL CReportCtrl::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style = (cs.style & ~FORCED_STYLE_CLEAR) | FORCED_STYLE_SET;
    return CListCtrl::PreCreateWindow(cs);
}

// For a control subclassed from an existing window, the forced styles are put in place after the
// fact.
void CReportCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    ModifyStyle(FORCED_STYLE_CLEAR, FORCED_STYLE_SET);
    // This is the base-class call, not the override. It replaces the extended style with exactly
    // the forced bits.
    CListCtrl::SetExtendedStyle(FORCED_EX_STYLE);
}

int CReportCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // A base that fails creation makes this one fail too. The styles are only touched on a window
    // that exists.
    if (CListCtrl::OnCreate(lpCreateStruct) == -1)
        return -1;
    ModifyStyle(FORCED_STYLE_CLEAR, FORCED_STYLE_SET);
    // The base call keeps the extended styles the window already has and adds the forced ones.
    CListCtrl::SetExtendedStyle(CListCtrl::GetExtendedStyle() | FORCED_EX_STYLE);
    return 0;
}

DWORD CReportCtrl::SetExtendedStyle(DWORD dwStyle)
{
    // A caller can add extended styles but never remove the forced ones. The lambda's result, the
    // value the base call returns, is returned.
    return OnOwnThread([=]() { return CListCtrl::SetExtendedStyle(dwStyle | FORCED_EX_STYLE); });
}

void CReportCtrl::OnDestroy()
{
    // The pending edit points at an item record, so it is cancelled before
    // DeleteAllItemsAndRecords frees the records.
    CancelPendingEdit();
    if (m_pEditor && m_pEditor->m_hWnd)
        m_pEditor->DestroyWindow();
    m_nEditRow = m_nEditColumn = -1;
    m_pEditItem = NULL;
    // The records are freed while the items still exist. The base OnDestroy follows last.
    DeleteAllItemsAndRecords();
    CListCtrl::OnDestroy();
}

// lParam must point to a std::function<void()> that stays alive until this returns. It is called
// here but never deleted.
LRESULT CReportCtrl::OnInvoke(WPARAM, LPARAM lParam)
{
    (*reinterpret_cast<std::function<void()>*>(lParam))();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Item records

ReportItemData* CReportCtrl::GetItemRecord(int nItem) const
{
    // NULL both for an index outside the list and for a row whose item data is 0.
    if (!IsValidItem(nItem))
        return NULL;
    return reinterpret_cast<ReportItemData*>(CListCtrl::GetItemData(nItem));
}

void CReportCtrl::FreeItemRecord(int nItem)
{
    // A pending edit aimed at this record is cancelled first, and the row's data is zeroed before
    // the delete. Neither may keep a pointer to freed memory.
    ReportItemData* pData = GetItemRecord(nItem);
    if (pData)
    {
        if (pData == m_pPendingEditItem)
            CancelPendingEdit();
        CListCtrl::SetItemData(nItem, 0);
        delete pData;
    }
}

void CReportCtrl::DeleteAllItemsAndRecords()
{
    // The records are taken first and freed once their items are gone: clearing each item's data
    // on the way would be a change of every item, with its two notifications.
    std::vector<ReportItemData*> records;
    records.reserve(GetItemCount());
    for (int i = GetItemCount() - 1; i >= 0; --i)
        if (ReportItemData* pData = GetItemRecord(i))
            records.push_back(pData);
    // Cancelled before the items go, as FreeItemRecord would do one record at a time.
    if (m_pPendingEditItem)
        CancelPendingEdit();
    // OnDeleteAllItems answers TRUE, so no per-item notification fires while the list empties.
    CListCtrl::DeleteAllItems();
    for (ReportItemData* pData : records)
        delete pData;
}

// Only grows the arrays and never shrinks them; new slots get system colours. Example: 2 slots and
// 5 columns add 3 slots, while 7 slots and 5 columns are left as they are.
void CReportCtrl::ResizeColorSlots(ReportItemData* pData, int nColumns) const
{
    for (INT_PTR i = pData->textColors.GetSize(); i < nColumns; ++i)
        pData->textColors.Add(::GetSysColor(COLOR_WINDOWTEXT));
    for (INT_PTR i = pData->backColors.GetSize(); i < nColumns; ++i)
        pData->backColors.Add(::GetSysColor(COLOR_WINDOW));
}

int CReportCtrl::InsertItemEx(UINT nMask, int nItem, LPCWSTR lpszText, UINT nState, UINT nStateMask, int nImage,
                              DWORD_PTR dwData)
{
    // LVIF_PARAM is always added, so the item's lParam is the record, and dwData goes into the
    // record's userData. A failed insert deletes the record and returns -1.
    return OnOwnThread([=]() {
        // The record goes in with the item: setting it afterwards would be another change with
        // its own notifications for every row a load adds.
        ReportItemData* pData = new ReportItemData;
        pData->userData = dwData;
        ResizeColorSlots(pData, GetColumnCount());
        int index = CListCtrl::InsertItem(nMask | LVIF_PARAM, nItem, lpszText, nState, nStateMask, nImage,
                                          (LPARAM)pData);
        if (index < 0)
        {
            delete pData;
            return -1;
        }
        // An insert at or above the edited row moves that row down by one, so the editor's row is
        // brought up to date.
        if (index <= m_nEditRow)
            KeepEditOnItsRow();
        return index;
    });
}

int CReportCtrl::AppendRow(const CStringArray& cells, int nImage, DWORD_PTR dwData)
{
    return OnOwnThread([&]() {
        // The first cell becomes the item text, or an empty text for an empty array. Cells 1 and
        // up go into the subitems of the new row.
        const int index = InsertItemEx(LVIF_TEXT | LVIF_IMAGE, GetItemCount(),
                                       cells.GetSize() > 0 ? (LPCWSTR)cells[0] : L"", 0, 0, nImage, dwData);
        if (index < 0)
            return -1;
        for (INT_PTR c = 1; c < cells.GetSize(); ++c)
            CListCtrl::SetItemText(index, (int)c, cells[c]);
        return index;
    });
}

BOOL CReportCtrl::DeleteItemEx(int nItem, BOOL bSelectNext)
{
    return OnOwnThread([=]() {
        if (!IsValidItem(nItem))
            return FALSE;
        // The editor closes only when its own row is deleted. Rows below shift up, and
        // KeepEditOnItsRow follows them afterwards.
        if (nItem == m_nEditRow)
            CloseEditor();
        // The next row is selected before the delete, so it is the selected row at index nItem
        // afterwards. Example: deleting row 3 selects row 4, which then becomes row 3. Nothing
        // changes for the last row.
        if (bSelectNext && nItem + 1 < GetItemCount())
            CListCtrl::SetItemState(nItem + 1, LVIS_SELECTED, LVIS_SELECTED);
        FreeItemRecord(nItem);
        const BOOL deleted = CListCtrl::DeleteItem(nItem);
        KeepEditOnItsRow();
        return deleted;
    });
}

int CReportCtrl::DeleteItemsByState(int nFlags)
{
    return OnOwnThread([=]() {
        if (nFlags == 0)
            return 0;
        // Flags of 0 delete nothing. The editor closes when every row goes or when the edited row
        // matches the flags.
        if ((nFlags & RC_ITEM_ALL) || (IsEditing() && ItemStatesMatch(GetItemStates(m_nEditRow), nFlags)))
            CloseEditor();
        // Painting is held back during the deletions. The lock is released only if it was taken,
        // since another window may hold it.
        BOOL locked = ::LockWindowUpdate(m_hWnd);
        int deleted = 0;
        if (nFlags & RC_ITEM_ALL)
        {
            deleted = GetItemCount();
            DeleteAllItemsAndRecords();
        }
        else
        {
            // The loop runs from the end, so a deletion never shifts rows not yet visited.
            // Example: with rows 1 and 2 matching, deleting 2 first leaves row 1 where it was.
            for (int i = GetItemCount() - 1; i >= 0; --i)
            {
                if (!ItemStatesMatch(GetItemStates(i), nFlags))
                    continue;
                FreeItemRecord(i);
                CListCtrl::DeleteItem(i);
                ++deleted;
            }
        }
        if (locked)
            ::LockWindowUpdate(NULL);
        KeepEditOnItsRow();
        return deleted;
    });
}

DWORD_PTR CReportCtrl::GetItemUserData(int nItem) const
{
    // 0 both for a stored 0 and for an invalid row or a row without a record.
    return OnOwnThread([=]() {
        ReportItemData* pData = GetItemRecord(nItem);
        return pData ? pData->userData : (DWORD_PTR)0;
    });
}

BOOL CReportCtrl::SetItemUserData(int nItem, DWORD_PTR dwData)
{
    return OnOwnThread([=]() {
        if (!IsValidItem(nItem))
            return FALSE;
        ReportItemData* pData = GetItemRecord(nItem);
        if (!pData)
        {
            // A row that came in without a record gets one now.
            pData = new ReportItemData;
            ResizeColorSlots(pData, GetColumnCount());
            CListCtrl::SetItemData(nItem, (DWORD_PTR)pData);
        }
        pData->userData = dwData;
        return TRUE;
    });
}

// Goes through the override (SetItemNumber uses it too), so new text in the edited cell always
// closes the editor.
BOOL CReportCtrl::SetItemText(int nItem, int nColumn, LPCWSTR lpszText)
{
    return OnOwnThread([=]() {
        // New text under the editor: the edit of the old text is void.
        if (nItem == m_nEditRow && nColumn == m_nEditColumn)
            CloseEditor();
        return CListCtrl::SetItemText(nItem, nColumn, lpszText);
    });
}

BOOL CReportCtrl::SetItemNumber(int nItem, int nColumn, double dValue, int nPrecision)
{
    CString text = FormatItemNumber(dValue, nPrecision);
    return SetItemText(nItem, nColumn, text);
}

BOOL CReportCtrl::SetItemImage(int nItem, int nColumn, int nImage)
{
    // Works for any column, because subitem images are among the forced extended styles.
    return OnOwnThread([=]() { return CListCtrl::SetItem(nItem, nColumn, LVIF_IMAGE, NULL, nImage, 0, 0, 0); });
}

int CReportCtrl::GetCellImage(int nItem, int nColumn) const
{
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = nItem;
    item.iSubItem = nColumn;
    // -1 when the list cannot return the cell. Unlike most getters here, it is not run through
    // OnOwnThread.
    if (!CListCtrl::GetItem(&item))
        return -1;
    return item.iImage;
}

int CReportCtrl::MoveItem(int nItem, int nNewIndex)
{
    return OnOwnThread([=]() {
        if (!IsValidItem(nItem))
            return -1;
        const int count = GetItemCount();
        // The target is clamped to [0, count-1] in the list as it is before the delete. That index
        // is still the final position: with count 5, moving 0 to 4 deletes down to 4 rows, and
        // inserting at 4 appends.
        int target = nNewIndex < 0 ? 0 : (nNewIndex > count - 1 ? count - 1 : nNewIndex);
        if (target == nItem)
            return nItem;
        // At least one column is copied, so the item text survives even in a list without columns.
        const int columns = GetColumnCount() > 0 ? GetColumnCount() : 1;
        const int states = GetItemStates(nItem);
        ReportItemData* pData = GetItemRecord(nItem);
        std::vector<int> images(columns);
        std::vector<CString> texts(columns);
        for (int c = 0; c < columns; ++c)
        {
            images[c] = GetCellImage(nItem, c);
            texts[c] = GetItemText(nItem, c);
        }
        // The data is zeroed before DeleteItem, so the record is not freed with the old row and is
        // put back on the new one.
        CListCtrl::SetItemData(nItem, 0);  // the record moves with the row
        CListCtrl::DeleteItem(nItem);
        int index = CListCtrl::InsertItem(LVIF_TEXT, target, L"", 0, 0, 0, 0);
        // If the insert fails, the row is already gone, so its record is deleted and -1 returned.
        if (index < 0)
        {
            delete pData;
            return -1;
        }
        for (int c = 0; c < columns; ++c)
        {
            CListCtrl::SetItemText(index, c, texts[c]);
            CListCtrl::SetItem(index, c, LVIF_IMAGE, NULL, images[c], 0, 0, 0);
        }
        CListCtrl::SetItemData(index, (DWORD_PTR)pData);
        BOOL ok = TRUE;
        // The selection, focus and check states read before the delete are applied to the rebuilt
        // row.
        ApplyItemStatesNow(index, states, ok);
        KeepEditOnItsRow();
        return index;
    });
}

int CReportCtrl::MoveItemBy(int nItem, int nOffset)
{
    // The sum is formed in 64 bits, so a large offset cannot overflow int. MoveItem then clamps
    // into the list. Example: row 3 with offset -10 gives -7, then -1, then row 0.
    long long target = (long long)nItem + nOffset;
    if (target < -1)
        target = -1;
    if (target > 0x7FFFFFFF)
        target = 0x7FFFFFFF;
    return MoveItem(nItem, (int)target);
}

int CReportCtrl::MoveItemToTop(int nItem)
{
    return MoveItem(nItem, -1);
}

int CReportCtrl::MoveItemToBottom(int nItem)
{
    return MoveItem(nItem, 0x7FFFFFFF);
}

// ---------------------------------------------------------------------------------------------
// States

int CReportCtrl::GetItemStates(int nItem) const
{
    return OnOwnThread([=]() {
        if (!IsValidItem(nItem))
            return 0;
        const UINT state = CListCtrl::GetItemState(nItem, LVIS_SELECTED | LVIS_FOCUSED);
        // GetCheck answers the state image index minus one, so only a value of 1 or more counts as
        // checked.
        return ComposeItemStates((state & LVIS_SELECTED) != 0, CListCtrl::GetCheck(nItem) >= 1,
                                 (state & LVIS_FOCUSED) != 0);
    });
}

void CReportCtrl::ApplyItemStatesNow(int nItem, int nFlags, BOOL& bAllOk)
{
    // Each flag maps to one state and mask pair, applied in table order. When both a flag and its
    // opposite are given, the later entry (unselected, unchecked, unfocused) wins.
    struct
    {
        int flag;
        UINT state, mask;
    } const steps[] = {
        {RC_ITEM_SELECTED, LVIS_SELECTED, LVIS_SELECTED},
        {RC_ITEM_UNSELECTED, 0, LVIS_SELECTED},
        {RC_ITEM_CHECKED, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK},
        {RC_ITEM_UNCHECKED, INDEXTOSTATEIMAGEMASK(1), LVIS_STATEIMAGEMASK},
        {RC_ITEM_FOCUSED, LVIS_FOCUSED, LVIS_FOCUSED},
        {RC_ITEM_UNFOCUSED, 0, LVIS_FOCUSED},
    };
    for (const auto& step : steps)
    {
        // bAllOk is only ever lowered, so callers start it at TRUE.
        if ((nFlags & step.flag) && !CListCtrl::SetItemState(nItem, step.state, step.mask))
            bAllOk = FALSE;
    }
}

int CReportCtrl::EnsureFocusedRow()
{
    // An existing focused row is kept, and an empty list answers -1.
    const int focused = GetNextItem(-1, LVNI_FOCUSED);
    const int count = GetItemCount();
    if (focused >= 0 || count == 0)
        return focused;
    const int top = GetTopIndex();
    const int end = top + (std::max)(GetCountPerPage(), 1);
    // The search starts after top - 1, that is at the top row. A selected row counts only if it
    // lies on the visible page.
    const int selected = GetNextItem(top - 1, LVNI_SELECTED);
    // Otherwise the top row is used, capped at the last row. Example: with top 10 and 20 rows per
    // page, a selection at 35 is off the page, so row 10 gets the focus.
    const int row = selected >= top && selected < end ? selected : (std::min)(top, count - 1);
    CListCtrl::SetItemState(row, LVIS_FOCUSED, LVIS_FOCUSED);
    return row;
}

void CReportCtrl::OnSetFocus(CWnd* pOldWnd)
{
    // Once the list has keyboard focus, it also has a focused row for the arrow keys to start
    // from.
    CListCtrl::OnSetFocus(pOldWnd);
    EnsureFocusedRow();
}

BOOL CReportCtrl::SetItemStates(int nItem, int nFlags)
{
    return OnOwnThread([=]() {
        if (nFlags == 0 || !IsValidItem(nItem))
            return FALSE;
        // TRUE only when every requested state change succeeded.
        BOOL ok = TRUE;
        ApplyItemStatesNow(nItem, nFlags, ok);
        return ok;
    });
}

int CReportCtrl::SetItemStatesByFilter(int nFilter, int nFlags)
{
    // The answer counts the matching rows, whether or not each of their changes succeeded.
    return OnOwnThread([=]() {
        if (nFilter == 0 || nFlags == 0)
            return 0;
        int changed = 0;
        const int count = GetItemCount();
        for (int i = 0; i < count; ++i)
        {
            if (!ItemStatesMatch(GetItemStates(i), nFilter))
                continue;
            BOOL ok = TRUE;
            ApplyItemStatesNow(i, nFlags, ok);
            ++changed;
        }
        return changed;
    });
}

int CReportCtrl::CountItems(int nFlags) const
{
    return OnOwnThread([=]() {
        const int count = GetItemCount();
        if (nFlags == 0)
            return 0;
        // RC_ITEM_ALL counts every row without reading states.
        if (nFlags & RC_ITEM_ALL)
            return count;
        int matching = 0;
        for (int i = 0; i < count; ++i)
            if (ItemStatesMatch(GetItemStates(i), nFlags))
                ++matching;
        return matching;
    });
}

int CReportCtrl::FindNextItem(int nFlags, int nAfter) const
{
    return OnOwnThread([=]() {
        if (nFlags == 0)
            return -1;
        const int count = GetItemCount();
        // Any nAfter below -1 is treated as -1, so the search starts at row 0.
        for (int i = (nAfter < -1 ? -1 : nAfter) + 1; i < count; ++i)
            if (ItemStatesMatch(GetItemStates(i), nFlags))
                return i;
        return -1;
    });
}

void CReportCtrl::InvertItems(int nMode)
{
    // Mode 0 flips the selection, mode 1 flips the checks, and any other mode changes nothing.
    OnOwnThread([=]() {
        const int count = GetItemCount();
        for (int i = 0; i < count; ++i)
        {
            if (nMode == 0)
            {
                const bool selected = (CListCtrl::GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) != 0;
                CListCtrl::SetItemState(i, selected ? 0 : LVIS_SELECTED, LVIS_SELECTED);
            }
            else if (nMode == 1)
            {
                CListCtrl::SetCheck(i, CListCtrl::GetCheck(i) >= 1 ? FALSE : TRUE);
            }
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Colours

COLORREF CReportCtrl::GetCellTextColor(int nRow, int nColumn) const
{
    return OnOwnThread([=]() {
        ReportItemData* pData = GetItemRecord(nRow);
        // A row without a record answers the system colours.
        return pData ? pData->GetTextColor(nColumn) : (COLORREF)::GetSysColor(COLOR_WINDOWTEXT);
    });
}

COLORREF CReportCtrl::GetCellBackColor(int nRow, int nColumn) const
{
    return OnOwnThread([=]() {
        ReportItemData* pData = GetItemRecord(nRow);
        return pData ? pData->GetBackColor(nColumn) : (COLORREF)::GetSysColor(COLOR_WINDOW);
    });
}

// A row or column outside the list means all rows or all columns. Example: nRow -1 and nColumn 2
// colour column 2 in every row. Rows without a record are skipped.
void CReportCtrl::SetCellColor(bool bText, int nRow, int nColumn, COLORREF color, BOOL bRedraw)
{
    const int rows = GetItemCount();
    const int columns = GetColumnCount();
    if (color == DEFAULT_COLOR)
        color = ::GetSysColor(bText ? COLOR_WINDOWTEXT : COLOR_WINDOW);
    const bool oneRow = nRow >= 0 && nRow < rows;
    const bool oneColumn = nColumn >= 0 && nColumn < columns;
    for (int r = oneRow ? nRow : 0; r < (oneRow ? nRow + 1 : rows); ++r)
    {
        ReportItemData* pData = GetItemRecord(r);
        if (!pData)
            continue;
        // The slots are grown to the column count first, so index c below is always in range.
        ResizeColorSlots(pData, columns);
        for (int c = oneColumn ? nColumn : 0; c < (oneColumn ? nColumn + 1 : columns); ++c)
            (bText ? pData->textColors : pData->backColors)[c] = color;
    }
    if (bRedraw)
        ::RedrawWindow(m_hWnd, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
}

void CReportCtrl::SetCellTextColor(int nRow, int nColumn, COLORREF color, BOOL bRedraw)
{
    OnOwnThread([=]() { SetCellColor(true, nRow, nColumn, color, bRedraw); });
}

void CReportCtrl::SetCellBackColor(int nRow, int nColumn, COLORREF color, BOOL bRedraw)
{
    OnOwnThread([=]() { SetCellColor(false, nRow, nColumn, color, bRedraw); });
}

void CReportCtrl::ApplyStripeColors(BOOL bHighlight, Drawing drawing)
{
    OnOwnThread([=]() {
        // Drawing is switched off first, so the per-row changes are not painted one by one.
        SetRedrawFlag(FALSE);
        // The highlighted column is the primary key among the columns the list has.
        CSortKeyArray stored, effective;
        stored.Copy(m_arrSortKeys);
        PrepareSortKeys(stored, GetColumnCount(), effective);
        const int sortColumn = stored.GetSize() > 0 ? stored[0].column : -1;
        const int rows = GetItemCount();
        const int columns = GetColumnCount();
        // Straight to the item data: the row index is known to be valid, and a check per row
        // would ask the list for its count again for every row.
        for (int r = 0; r < rows; ++r)
        {
            ReportItemData* pData = reinterpret_cast<ReportItemData*>(CListCtrl::GetItemData(r));
            if (!pData)
                continue;
            ResizeColorSlots(pData, columns);
            // The record's user data is read as a CFileRecord. StripeBackColor gets it with the
            // row, the column and the highlighted column.
            const CFileRecord* record = reinterpret_cast<const CFileRecord*>(pData->userData);
            for (int c = 0; c < columns; ++c)
                pData->backColors[c] = StripeBackColor(r, c, sortColumn, bHighlight, record);
        }
        if (drawing == Drawing::LeaveOff)
            return;  // the caller switches drawing on (SwitchDrawingOnInSteps)
        // With drawing back on, the whole client area is invalidated with erase and painted at
        // once.
        SetRedrawFlag(TRUE);
        ::InvalidateRect(m_hWnd, NULL, TRUE);
        ::UpdateWindow(m_hWnd);
    });
}

void CReportCtrl::SwitchDrawingOnInSteps()
{
    OnOwnThread([=]() {
        // An editor whose showing was held back while drawing was off is shown once m_drawing
        // reports that drawing is on.
        if (m_drawing.SwitchOnInSteps())
            ShowEditIfOwed();
    });
}

LRESULT CReportCtrl::OnDrawStep(WPARAM wParam, LPARAM lParam)
{
    m_drawing.TakePostedStep(wParam, lParam);
    return 0;
}

void CReportCtrl::DrawInStepsWhileOff()
{
    if (!OnOwnThread([=]() { return m_drawing.BeginDrawWhileOff(); }))
        return;
    // Each step runs through its own OnOwnThread call until DrawStep answers false. Drawing is
    // then switched off again.
    for (int step = 1; OnOwnThread([=]() { return m_drawing.DrawStep(step); }); ++step)
    {
    }
    OnOwnThread([=]() { m_drawing.SwitchOff(); });
}

LRESULT CReportCtrl::OnSetRedraw(WPARAM wParam, LPARAM)
{
    // WM_SETREDRAW is not passed on to the list view here; m_drawing switches drawing and the
    // message answers 0.
    if (!wParam)
    {
        m_drawing.SwitchOff();
        return 0;
    }
    m_drawing.SwitchOn();
    ShowEditIfOwed();
    return 0;
}

void CReportCtrl::ShowEditIfOwed()
{
    if (!m_bShowEditPending)
        return;
    // The flag is cleared before posting, so an owed edit is posted once. Posting shows it after
    // the current message, not inside it.
    m_bShowEditPending = FALSE;
    ::PostMessageW(m_hWnd, WM_REPORT_SHOW_EDIT, 0, 0);
}

void CReportCtrl::SetShowEmptyTips(BOOL bShow)
{
    OnOwnThread([=]() { m_bShowEmptyTips = bShow; });
}

void CReportCtrl::UseExplorerTheme()
{
    OnOwnThread([=]() { ApplyWindowTheme(m_hWnd, L"ListView", L"Explorer", NULL); });
}

// Sent to the control's own window, so it passes through OnSetRedraw and m_drawing.
void CReportCtrl::SetRedrawFlag(BOOL bRedraw)
{
    ::SendMessageW(m_hWnd, WM_SETREDRAW, bRedraw, 0);
}

void CReportCtrl::OnDeleteAllItems(NMHDR*, LRESULT* pResult)
{
    // No LVN_DELETEITEM per item when all go at once: the records are freed by whoever deletes
    // the items, and a notification per row made clearing a full list slow.
    *pResult = TRUE;
}

void CReportCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMLVCUSTOMDRAW* pDraw = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
    switch (pDraw->nmcd.dwDrawStage)
    {
    // Item and then subitem notifications are requested, so each cell gets the colours of its own
    // column.
    case CDDS_PREPAINT:
        *pResult = CDRF_NOTIFYITEMDRAW;
        return;
    case CDDS_ITEMPREPAINT:
        *pResult = CDRF_NOTIFYSUBITEMDRAW;
        return;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
    {
        // The item's lParam is the record. A row without one keeps the default colours.
        const ReportItemData* pData = reinterpret_cast<const ReportItemData*>(pDraw->nmcd.lItemlParam);
        const int row = static_cast<int>(pDraw->nmcd.dwItemSpec);
        if ((GetStyle() & LVS_SHOWSELALWAYS) && ::GetFocus() != m_hWnd &&
            (::SendMessageW(m_hWnd, LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED))
        {
            // A selection without focus. Windows keeps the colours set here for it and so would
            // draw the row's stripe (no selection to see); Wine draws the button face, hardly
            // different from the light stripes. The colours are set here for both, and the row
            // no longer counts as selected, so that neither replaces them.
            pDraw->clrTextBk = InactiveSelectionBackColor(::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_3DLIGHT),
                                                          ::GetSysColor(COLOR_BTNSHADOW));
            pDraw->clrText = ::GetSysColor(COLOR_BTNTEXT);
            // Clearing CDIS_SELECTED keeps these colours from being replaced by the list's own
            // selection colours.
            pDraw->nmcd.uItemState &= ~CDIS_SELECTED;
        }
        else if (pData)
        {
            pDraw->clrText = pData->GetTextColor(pDraw->iSubItem);
            pDraw->clrTextBk = pData->GetBackColor(pDraw->iSubItem);
        }
        *pResult = CDRF_DODEFAULT;
        return;
    }
    default:
        *pResult = CDRF_DODEFAULT;
    }
}

// ---------------------------------------------------------------------------------------------
// Painting and scrolling

void CReportCtrl::RepaintEmptyListIfOld()
{
    // Only before Vista, and only when the list is empty: the whole client area is invalidated, so
    // the empty-list tip is drawn afresh after a size change or a scroll.
    if (!g_bVistaOrLater && GetItemCount() == 0)
        ::InvalidateRect(m_hWnd, NULL, TRUE);
}

void CReportCtrl::OnPaint()
{
    // While drawing is off the list view draws nothing, and neither may the buffer.
    if (!m_drawing.IsOn())
    {
        // With drawing off, the default handling paints, and nothing is buffered.
        Default();
    }
    else
    {
        PaintThroughDibSection(m_hWnd, [this](HDC dc) {
            // The list view leaves the background to the erase step (with double buffering it
            // copies what the DC already shows): the buffer starts out as the list's background.
            const COLORREF back = (COLORREF)::SendMessageW(m_hWnd, LVM_GETBKCOLOR, 0, 0);
            // CLR_NONE means the list has no background colour of its own, so the erase message
            // paints the buffer instead.
            if (back == CLR_NONE)
            {
                ::SendMessageW(m_hWnd, WM_ERASEBKGND, (WPARAM)dc, 0);
            }
            else
            {
                RECT area;
                ::GetClipBox(dc, &area);
                // ExtTextOutW with ETO_OPAQUE and no text fills the clip box with the background
                // colour.
                const COLORREF old = ::SetBkColor(dc, back);
                ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, NULL, 0, NULL);
                ::SetBkColor(dc, old);
            }
            // The list view paints into the buffer's DC, which is passed in wParam.
            DefWindowProc(WM_PAINT, (WPARAM)dc, 0);
        });
    }
    // The tip is painted after the list through its own DC, over what the list drew.
    if (m_bShowEmptyTips && GetItemCount() == 0)
        PaintEmptyTip();
}

void CReportCtrl::PaintEmptyTip()
{
    // A client DC: the area below is in client coordinates, and the border and scroll bars are
    // never ours to paint over.
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    const int saved = ::SaveDC(dc);
    RECT area;
    ::GetClientRect(m_hWnd, &area);
    HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
    RECT headerItem;
    // The header's first item supplies the header height, so the tip starts below the header.
    if (header && ::SendMessageW(header, HDM_GETITEMRECT, 0, (LPARAM)&headerItem))
        area.top += headerItem.bottom;
    const int rowsTop = area.top;
    // The text is drawn unclipped (a long tip wraps past the area), so the DC keeps it to the
    // rows' area: a list barely taller than its header would otherwise get the tip over the header.
    ::IntersectClipRect(dc, area.left, rowsTop, area.right, area.bottom);
    LOGFONTW font = {};
    // A negative height asks for a character height of 156/720 inch, that is 15.6 points. At 96
    // dots per inch, MulDiv(156, 96, 720) gives 21 pixels.
    font.lfHeight = -::MulDiv(156, ::GetDeviceCaps(dc, LOGPIXELSY), 720);
    lstrcpynW(font.lfFaceName, L"Trebuchet MS", LF_FACESIZE);
    HFONT hFont = ::CreateFontIndirectW(&font);
    ::SelectObject(dc, hFont);
    // The tick count is passed to EmptyListTip, which returns the text to show.
    LPCWSTR tip = EmptyListTip(::GetTickCount());
    SIZE extent = {};
    ::GetTextExtentPoint32W(dc, tip, lstrlenW(tip), &extent);
    // Just above the middle where there is room; at the top of the rows where there is not.
    area.top = std::max(rowsTop, (int)(area.top + (area.bottom - area.top) / 2 - extent.cy));
    ::SetTextColor(dc, 0xFF6A6A);
    ::SetBkColor(dc, 0xFFFFFF);
    ::DrawTextW(dc, tip, -1, &area, DT_CENTER | DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX);
    ::RestoreDC(dc, saved);
    ::DeleteObject(hFont);
    ::ReleaseDC(m_hWnd, dc);
}

void CReportCtrl::OnSize(UINT nType, int cx, int cy)
{
    CListCtrl::OnSize(nType, cx, cy);
    RepaintEmptyListIfOld();
}

void CReportCtrl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // A pending edit is cancelled and an open one ended before the rows move, so no editor stays
    // over a cell that scrolls away.
    CancelPendingEdit();
    EndEdit(FALSE);
    CListCtrl::OnHScroll(nSBCode, nPos, pScrollBar);
    // Only horizontal scrolling and the wheel repaint an empty list on old systems; a vertical
    // scroll does not.
    RepaintEmptyListIfOld();
}

void CReportCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    CancelPendingEdit();
    EndEdit(FALSE);
    CListCtrl::OnVScroll(nSBCode, nPos, pScrollBar);
}

BOOL CReportCtrl::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    CancelPendingEdit();
    EndEdit(FALSE);
    // The base result is kept and returned after the repaint check.
    BOOL result = CListCtrl::OnMouseWheel(nFlags, zDelta, pt);
    RepaintEmptyListIfOld();
    return result;
}
