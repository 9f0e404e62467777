// CReportCtrl: items, columns, states, colours, sorting and in-place editing of the file list.
#include "ReportCtrl.h"
#include <vector>

namespace
{
const DWORD FORCED_STYLE_CLEAR = LVS_SMALLICON | LVS_EDITLABELS | LVS_NOSCROLL;                       // 0x2202
const DWORD FORCED_STYLE_SET = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LVS_REPORT;          // 0x50300001
const DWORD FORCED_EX_STYLE = LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES;                           // 0x22
const UINT WM_REPORT_NORMALIZE_ORDER = WM_REPORT_INVOKE + 1;
// The header's item menu puts separators before these columns.
const int HEADER_MENU_GROUP_STARTS[] = {3, 12};
const COLORREF DEFAULT_COLOR = (COLORREF)-1;
}

// Rows of this list as the sort sees them.
class CReportCtrl::RowSource : public IReportRowSource
{
public:
    explicit RowSource(const CReportCtrl& list) : m_list(list) {}
    const CFileRecord* GetRowRecord(int row) const override
    {
        return reinterpret_cast<const CFileRecord*>(m_list.GetItemUserData(row));
    }
    CString GetRowText(int row, int column) const override { return m_list.GetItemText(row, column); }

private:
    const CReportCtrl& m_list;
};

BEGIN_MESSAGE_MAP(CReportCtrl, CListCtrl)
    ON_WM_CREATE()
    ON_WM_DESTROY()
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
    ON_WM_CONTEXTMENU()
    ON_MESSAGE(LVM_DELETECOLUMN, OnDeleteColumn)
    ON_MESSAGE(LVM_INSERTCOLUMNW, OnInsertColumn)
    ON_MESSAGE(LVM_SETCOLUMNWIDTH, OnSetColumnWidth)
    ON_MESSAGE(WM_REPORT_INVOKE, OnInvoke)
    ON_MESSAGE(WM_REPORT_NORMALIZE_ORDER, OnNormalizeColumnOrder)
    ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

CReportCtrl::CReportCtrl()
    : m_pNotifyWnd(NULL), m_bShowEmptyTips(FALSE), m_pEditor(new CEdit), m_bEditable(FALSE), m_nEditRow(-1),
      m_nEditColumn(-1), m_nEditAlign(0)
{
}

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
    if (pRect)
        rect = *pRect;
    else if (pParentWnd && pParentWnd->m_hWnd)
        ::GetClientRect(pParentWnd->m_hWnd, &rect);
    return CListCtrl::Create(dwStyle, rect, pParentWnd, nID);
}

BOOL CReportCtrl::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style = (cs.style & ~FORCED_STYLE_CLEAR) | FORCED_STYLE_SET;
    return CListCtrl::PreCreateWindow(cs);
}

void CReportCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    ModifyStyle(FORCED_STYLE_CLEAR, FORCED_STYLE_SET);
    CListCtrl::SetExtendedStyle(FORCED_EX_STYLE);
}

int CReportCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CListCtrl::OnCreate(lpCreateStruct) == -1)
        return -1;
    ModifyStyle(FORCED_STYLE_CLEAR, FORCED_STYLE_SET);
    CListCtrl::SetExtendedStyle(CListCtrl::GetExtendedStyle() | FORCED_EX_STYLE);
    return 0;
}

DWORD CReportCtrl::SetExtendedStyle(DWORD dwStyle)
{
    return CListCtrl::SetExtendedStyle(dwStyle | FORCED_EX_STYLE);
}

void CReportCtrl::OnDestroy()
{
    if (m_pEditor && m_pEditor->m_hWnd)
        m_pEditor->DestroyWindow();
    m_nEditRow = m_nEditColumn = -1;
    FreeAllRecords();
    CListCtrl::DeleteAllItems();
    CListCtrl::OnDestroy();
}

LRESULT CReportCtrl::OnInvoke(WPARAM, LPARAM lParam)
{
    (*reinterpret_cast<std::function<void()>*>(lParam))();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Item records

ReportItemData* CReportCtrl::GetItemRecord(int nItem) const
{
    if (!IsValidItem(nItem))
        return NULL;
    return reinterpret_cast<ReportItemData*>(CListCtrl::GetItemData(nItem));
}

void CReportCtrl::FreeItemRecord(int nItem)
{
    ReportItemData* pData = GetItemRecord(nItem);
    if (pData)
    {
        CListCtrl::SetItemData(nItem, 0);
        delete pData;
    }
}

void CReportCtrl::FreeAllRecords()
{
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i)
        FreeItemRecord(i);
}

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
    return OnOwnThread([=]() {
        EndEdit(TRUE);
        int index = CListCtrl::InsertItem(nMask & ~LVIF_PARAM, nItem, lpszText, nState, nStateMask, nImage, 0);
        if (index < 0)
            return -1;
        ReportItemData* pData = new ReportItemData;
        pData->userData = dwData;
        ResizeColorSlots(pData, GetColumnCount());
        CListCtrl::SetItemData(index, (DWORD_PTR)pData);
        return index;
    });
}

BOOL CReportCtrl::DeleteItemEx(int nItem, BOOL bSelectNext)
{
    return OnOwnThread([=]() {
        if (!IsValidItem(nItem))
            return FALSE;
        EndEdit(m_nEditRow != nItem);
        if (bSelectNext && nItem + 1 < GetItemCount())
            CListCtrl::SetItemState(nItem + 1, LVIS_SELECTED, LVIS_SELECTED);
        FreeItemRecord(nItem);
        return CListCtrl::DeleteItem(nItem);
    });
}

int CReportCtrl::DeleteItemsByState(int nFlags)
{
    return OnOwnThread([=]() {
        EndEdit(FALSE);
        if (nFlags == 0)
            return 0;
        BOOL locked = ::LockWindowUpdate(m_hWnd);
        int deleted = 0;
        if (nFlags & RC_ITEM_ALL)
        {
            deleted = GetItemCount();
            FreeAllRecords();
            CListCtrl::DeleteAllItems();
        }
        else
        {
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
        return deleted;
    });
}

DWORD_PTR CReportCtrl::GetItemUserData(int nItem) const
{
    ReportItemData* pData = GetItemRecord(nItem);
    return pData ? pData->userData : 0;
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

BOOL CReportCtrl::SetItemText(int nItem, int nColumn, LPCWSTR lpszText)
{
    return OnOwnThread([=]() {
        EndEdit(TRUE);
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
    return OnOwnThread([=]() { return CListCtrl::SetItem(nItem, nColumn, LVIF_IMAGE, NULL, nImage, 0, 0, 0); });
}

int CReportCtrl::GetCellImage(int nItem, int nColumn) const
{
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = nItem;
    item.iSubItem = nColumn;
    if (!CListCtrl::GetItem(&item))
        return -1;
    return item.iImage;
}

int CReportCtrl::MoveItem(int nItem, int nNewIndex)
{
    return OnOwnThread([=]() {
        if (!IsValidItem(nItem))
            return -1;
        EndEdit(TRUE);
        const int count = GetItemCount();
        int target = nNewIndex < 0 ? 0 : (nNewIndex > count - 1 ? count - 1 : nNewIndex);
        if (target == nItem)
            return nItem;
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
        CListCtrl::SetItemData(nItem, 0);  // the record moves with the row
        CListCtrl::DeleteItem(nItem);
        int index = CListCtrl::InsertItem(LVIF_TEXT, target, L"", 0, 0, 0, 0);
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
        ApplyItemStatesNow(index, states, ok);
        return index;
    });
}

int CReportCtrl::MoveItemBy(int nItem, int nOffset)
{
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
    if (!IsValidItem(nItem))
        return 0;
    const UINT state = CListCtrl::GetItemState(nItem, LVIS_SELECTED | LVIS_FOCUSED);
    return ComposeItemStates((state & LVIS_SELECTED) != 0, CListCtrl::GetCheck(nItem) >= 1,
                             (state & LVIS_FOCUSED) != 0);
}

void CReportCtrl::ApplyItemStatesNow(int nItem, int nFlags, BOOL& bAllOk)
{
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
        if ((nFlags & step.flag) && !CListCtrl::SetItemState(nItem, step.state, step.mask))
            bAllOk = FALSE;
    }
}

BOOL CReportCtrl::SetItemStates(int nItem, int nFlags)
{
    return OnOwnThread([=]() {
        if (nFlags == 0 || !IsValidItem(nItem))
            return FALSE;
        BOOL ok = TRUE;
        ApplyItemStatesNow(nItem, nFlags, ok);
        return ok;
    });
}

int CReportCtrl::SetItemStatesByFilter(int nFilter, int nFlags)
{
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
    const int count = GetItemCount();
    if (nFlags == 0)
        return 0;
    if (nFlags & RC_ITEM_ALL)
        return count;
    int matching = 0;
    for (int i = 0; i < count; ++i)
        if (ItemStatesMatch(GetItemStates(i), nFlags))
            ++matching;
    return matching;
}

int CReportCtrl::FindNextItem(int nFlags, int nAfter) const
{
    if (nFlags == 0)
        return -1;
    if (nAfter < -1)
        nAfter = -1;
    const int count = GetItemCount();
    for (int i = nAfter + 1; i < count; ++i)
        if (ItemStatesMatch(GetItemStates(i), nFlags))
            return i;
    return -1;
}

void CReportCtrl::InvertItems(int nMode)
{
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
// Columns

int CReportCtrl::GetColumnCount() const
{
    // The list view may make its header only with the first column.
    HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
    if (!header)
        return 0;
    return (int)::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0);
}

void CReportCtrl::SyncColumnStates()
{
    const int columns = GetColumnCount();
    while (m_arrColumnStates.GetSize() < columns)
        m_arrColumnStates.Add(ColumnState());
}

int CReportCtrl::InsertColumnEx(int nCol, LPCWSTR lpszHeading, int nFormat, int nWidth, int nSubItem)
{
    return OnOwnThread([=]() {
        EndEdit(TRUE);
        return CListCtrl::InsertColumn(nCol, lpszHeading, nFormat, nWidth, nSubItem);
    });
}

LRESULT CReportCtrl::OnInsertColumn(WPARAM wParam, LPARAM lParam)
{
    const LVCOLUMNW* pColumn = reinterpret_cast<const LVCOLUMNW*>(lParam);
    LRESULT index = DefWindowProc(LVM_INSERTCOLUMNW, wParam, lParam);
    if (index < 0)
        return index;
    const int columns = GetColumnCount();
    if (m_arrColumnStates.GetSize() < columns)
    {
        ColumnState state;
        state.savedWidth = (pColumn && (pColumn->mask & LVCF_WIDTH)) ? pColumn->cx : 0;
        INT_PTR at = index <= m_arrColumnStates.GetSize() ? index : m_arrColumnStates.GetSize();
        m_arrColumnStates.InsertAt(at, state);
        // Every row gets colour slots for the new column, so colours stay with their columns.
        const int count = GetItemCount();
        for (int i = 0; i < count; ++i)
        {
            ReportItemData* pData = GetItemRecord(i);
            if (!pData)
                continue;
            if (index <= pData->textColors.GetSize())
                pData->textColors.InsertAt(index, ::GetSysColor(COLOR_WINDOWTEXT));
            if (index <= pData->backColors.GetSize())
                pData->backColors.InsertAt(index, ::GetSysColor(COLOR_WINDOW));
            ResizeColorSlots(pData, columns);
        }
    }
    return index;
}

LRESULT CReportCtrl::OnDeleteColumn(WPARAM wParam, LPARAM lParam)
{
    LRESULT ok = DefWindowProc(LVM_DELETECOLUMN, wParam, lParam);
    const int column = (int)wParam;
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

LRESULT CReportCtrl::OnSetColumnWidth(WPARAM wParam, LPARAM lParam)
{
    const int column = (int)wParam;
    if (column >= 0 && column < m_arrColumnStates.GetSize() && !m_arrColumnStates[column].shown)
        return FALSE;  // a hidden column keeps width 0
    return DefWindowProc(LVM_SETCOLUMNWIDTH, wParam, lParam);
}

BOOL CReportCtrl::IsColumnShown(int nColumn) const
{
    if (nColumn < 0 || nColumn >= GetColumnCount())
        return FALSE;
    if (nColumn >= m_arrColumnStates.GetSize())
        return TRUE;
    return m_arrColumnStates[nColumn].shown != 0;
}

int CReportCtrl::GetSavedColumnWidth(int nColumn) const
{
    if (nColumn < 0 || nColumn >= m_arrColumnStates.GetSize())
        return 0;
    return m_arrColumnStates[nColumn].savedWidth;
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
        EndEdit(TRUE);
        SetRedrawFlag(FALSE);
        const int count = GetColumnCount();
        std::vector<int> order(count);
        if (CListCtrl::GetColumnOrderArray(order.data(), count))
        {
            if (bShow)
                MoveColumnOrderForShow(order.data(), count, nColumn, m_arrColumnStates.GetData());
            else
                MoveColumnOrderForHide(order.data(), count, nColumn, m_arrColumnStates.GetData());
            CListCtrl::SetColumnOrderArray(count, order.data());
        }
        ColumnState& state = m_arrColumnStates[nColumn];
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

CImageList* CReportCtrl::SetHeaderImageList(CImageList* pImageList)
{
    HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
    if (!header)
        return NULL;
    HIMAGELIST old = (HIMAGELIST)::SendMessageW(header, HDM_SETIMAGELIST, 0,
                                                (LPARAM)(pImageList ? pImageList->GetSafeHandle() : NULL));
    return CImageList::FromHandle(old);
}

CImageList* CReportCtrl::SetImageList(CImageList* pImageList)
{
    return CListCtrl::SetImageList(pImageList, LVSIL_SMALL);
}

BOOL CReportCtrl::SetHeaderSortImage(int nColumn, int nImage, BOOL bOnLeft)
{
    HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
    if (!header || !IsValidColumn(nColumn))
        return FALSE;
    if (!::SendMessageW(header, HDM_GETIMAGELIST, 0, 0))
    {
        HIMAGELIST small = (HIMAGELIST)::SendMessageW(m_hWnd, LVM_GETIMAGELIST, LVSIL_SMALL, 0);
        ::SendMessageW(header, HDM_SETIMAGELIST, 0, (LPARAM)small);
    }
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
}

BOOL CReportCtrl::SetSortable(BOOL bSortable)
{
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
}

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
        item.cchTextMax = 511;
        ::SendMessageW(header, HDM_GETITEMW, c, (LPARAM)&item);
        UINT flags = MF_STRING | (IsColumnShown(c) ? MF_CHECKED : MF_UNCHECKED);
        if (c < 2)
            flags |= MF_DISABLED | MF_GRAYED;
        menu.AppendMenu(flags, c, text);
    }
    for (int start : HEADER_MENU_GROUP_STARTS)
        if (start < count)
            menu.InsertMenu(start, MF_BYCOMMAND | MF_SEPARATOR, 0, (LPCWSTR)NULL);
}

void CReportCtrl::OnContextMenu(CWnd* pWnd, CPoint point)
{
    (void)pWnd;
    if (point.x == -1 && point.y == -1)
        return;
    HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
    if (!header)
        return;
    POINT client = {point.x, point.y};
    ::ScreenToClient(m_hWnd, &client);
    RECT headerRect;
    ::GetClientRect(header, &headerRect);
    if (!::PtInRect(&headerRect, client))
        return;
    CMenu menu;
    BuildHeaderMenu(menu);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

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
    if (nChar == VK_ADD && ::GetKeyState(VK_CONTROL) < 0)
    {
        AutoSizeColumns(-1, FALSE);
        return;
    }
    CListCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}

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
    RepaintEmptyListIfOld();
    return FALSE;
}

BOOL CReportCtrl::OnEndDrag(NMHDR* pNMHDR, LRESULT* pResult)
{
    (void)pResult;
    EndEdit(FALSE);
    RepaintEmptyListIfOld();
    NMHEADERW* pHeader = reinterpret_cast<NMHEADERW*>(pNMHDR);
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

LRESULT CReportCtrl::OnNormalizeColumnOrder(WPARAM, LPARAM)
{
    const int count = GetColumnCount();
    if (count <= 0)
        return 0;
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

BOOL CReportCtrl::OnDividerDblClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    AutoSizeColumns(reinterpret_cast<NMHEADERW*>(pNMHDR)->iItem, FALSE);
    *pResult = 0;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Colours

COLORREF CReportCtrl::GetCellTextColor(int nRow, int nColumn) const
{
    ReportItemData* pData = GetItemRecord(nRow);
    return pData ? pData->GetTextColor(nColumn) : ::GetSysColor(COLOR_WINDOWTEXT);
}

COLORREF CReportCtrl::GetCellBackColor(int nRow, int nColumn) const
{
    ReportItemData* pData = GetItemRecord(nRow);
    return pData ? pData->GetBackColor(nColumn) : ::GetSysColor(COLOR_WINDOW);
}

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

void CReportCtrl::ApplyStripeColors(BOOL bHighlight)
{
    OnOwnThread([=]() {
        SetRedrawFlag(FALSE);
        const int sortColumn = m_arrSortKeys.GetSize() > 0 ? m_arrSortKeys[0].column : -1;
        const int rows = GetItemCount();
        const int columns = GetColumnCount();
        for (int r = 0; r < rows; ++r)
        {
            ReportItemData* pData = GetItemRecord(r);
            if (!pData)
                continue;
            ResizeColorSlots(pData, columns);
            const CFileRecord* record = reinterpret_cast<const CFileRecord*>(pData->userData);
            for (int c = 0; c < columns; ++c)
                pData->backColors[c] = StripeBackColor(r, c, sortColumn, bHighlight, record);
        }
        SetRedrawFlag(TRUE);
        ::InvalidateRect(m_hWnd, NULL, TRUE);
        ::UpdateWindow(m_hWnd);
    });
}

void CReportCtrl::SetShowEmptyTips(BOOL bShow)
{
    m_bShowEmptyTips = bShow;
}

void CReportCtrl::UseExplorerTheme()
{
    ApplyWindowTheme(m_hWnd, L"ListView", L"Explorer", NULL);
}

void CReportCtrl::SetRedrawFlag(BOOL bRedraw)
{
    ::SendMessageW(m_hWnd, WM_SETREDRAW, bRedraw, 0);
}

void CReportCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMLVCUSTOMDRAW* pDraw = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
    switch (pDraw->nmcd.dwDrawStage)
    {
    case CDDS_PREPAINT:
        *pResult = CDRF_NOTIFYITEMDRAW;
        return;
    case CDDS_ITEMPREPAINT:
        *pResult = CDRF_NOTIFYSUBITEMDRAW;
        return;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
    {
        const ReportItemData* pData = reinterpret_cast<const ReportItemData*>(pDraw->nmcd.lItemlParam);
        if (pData)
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
    if (!g_bVistaOrLater && GetItemCount() == 0)
        ::InvalidateRect(m_hWnd, NULL, TRUE);
}

void CReportCtrl::OnPaint()
{
    Default();
    if (m_bShowEmptyTips && GetItemCount() == 0)
        PaintEmptyTip();
}

void CReportCtrl::PaintEmptyTip()
{
    HDC dc = ::GetWindowDC(m_hWnd);
    if (!dc)
        return;
    const int saved = ::SaveDC(dc);
    RECT area;
    ::GetWindowRect(m_hWnd, &area);
    ::MapWindowPoints(NULL, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
    HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
    RECT headerItem;
    if (header && ::SendMessageW(header, HDM_GETITEMRECT, 0, (LPARAM)&headerItem))
        area.top += headerItem.bottom;
    LOGFONTW font = {};
    font.lfHeight = -::MulDiv(156, ::GetDeviceCaps(dc, LOGPIXELSY), 720);
    lstrcpynW(font.lfFaceName, L"Trebuchet MS", LF_FACESIZE);
    HFONT hFont = ::CreateFontIndirectW(&font);
    ::SelectObject(dc, hFont);
    LPCWSTR tip = EmptyListTip(::GetTickCount());
    SIZE extent = {};
    ::GetTextExtentPoint32W(dc, tip, lstrlenW(tip), &extent);
    area.top += (area.bottom - area.top) / 2 - extent.cy;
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
    EndEdit(FALSE);
    CListCtrl::OnHScroll(nSBCode, nPos, pScrollBar);
    RepaintEmptyListIfOld();
}

void CReportCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    EndEdit(FALSE);
    CListCtrl::OnVScroll(nSBCode, nPos, pScrollBar);
}

BOOL CReportCtrl::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    EndEdit(FALSE);
    BOOL result = CListCtrl::OnMouseWheel(nFlags, zDelta, pt);
    RepaintEmptyListIfOld();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Sorting

void CReportCtrl::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    const int column = reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem;
    *pResult = 0;
    ApplyColumnClickToKeys(m_arrSortKeys, column);
    EndEdit(TRUE);
    HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
    if (column < GetColumnCount() && !(GetStyle() & LVS_NOCOLUMNHEADER) && header &&
        (::GetWindowLongW(header, GWL_STYLE) & HDS_BUTTONS))
        SortByColumn(0, GetItemCount() - 1, TRUE);
}

void CReportCtrl::SortByColumn(int nFirst, int nLast, BOOL bHighlight)
{
    OnOwnThread([=]() {
        g_bBusy = TRUE;
        EndEdit(TRUE);
        SetRedrawFlag(FALSE);
        CSortKeyArray effective;
        PrepareSortKeys(m_arrSortKeys, GetColumnCount(), effective);
        const ColumnSortInfo primary = effective[0];
        SortRange(nFirst, nLast, primary.column, primary.ascending);
        if (m_pNotifyWnd && m_pNotifyWnd->m_hWnd)
            ::PostMessageW(m_pNotifyWnd->m_hWnd, WM_REPORT_SORTED, primary.column, primary.ascending ? 1 : 0);
        ApplyStripeColors(bHighlight);
        g_bBusy = FALSE;
    });
}

BOOL CReportCtrl::SortRange(int nFirst, int nLast, int nColumn, BOOL bAscending)
{
    return OnOwnThread([=]() {
        const int count = GetItemCount();
        if (!(0 <= nFirst && nFirst < nLast && nLast < count))
            return FALSE;
        // The chain: the given column first, then the stored keys after the primary one.
        CSortKeyArray keys, effective;
        PrepareSortKeys(m_arrSortKeys, GetColumnCount(), effective);
        ColumnSortInfo first = {nColumn, bAscending};
        keys.Add(first);
        for (INT_PTR k = 1; k < effective.GetSize(); ++k)
            keys.Add(effective[k]);

        std::vector<int> order;
        for (int r = nFirst; r <= nLast; ++r)
            order.push_back(r);
        RowSource rows(*this);
        SortRowIndexes(rows, order.data(), 0, (int)order.size() - 1, keys);

        struct Row
        {
            int states;
            ReportItemData* pData;
            std::vector<int> images;
            std::vector<CString> texts;
        };
        const int columns = GetColumnCount() > 0 ? GetColumnCount() : 1;
        std::vector<Row> taken(order.size());
        for (size_t k = 0; k < order.size(); ++k)
        {
            Row& row = taken[k];
            row.states = GetItemStates(order[k]);
            row.pData = GetItemRecord(order[k]);
            for (int c = 0; c < columns; ++c)
            {
                row.images.push_back(GetCellImage(order[k], c));
                row.texts.push_back(GetItemText(order[k], c));
            }
        }
        for (size_t k = 0; k < taken.size(); ++k)
        {
            const int target = nFirst + (int)k;
            const Row& row = taken[k];
            BOOL ok = TRUE;
            ApplyItemStatesNow(target, row.states, ok);
            CListCtrl::SetItemData(target, (DWORD_PTR)row.pData);
            for (int c = 0; c < columns; ++c)
            {
                CListCtrl::SetItem(target, c, LVIF_IMAGE, NULL, row.images[c], 0, 0, 0);
                CListCtrl::SetItemText(target, c, row.texts[c]);
            }
        }
        return TRUE;
    });
}

int CReportCtrl::CompareItems(int nRow1, int nRow2, int nColumn, int nKeyIndex) const
{
    RowSource rows(*this);
    int result = CompareRowsInColumn(rows, nRow1, nRow2, nColumn);
    if (result == 0 && nKeyIndex < m_arrSortKeys.GetSize() - 1)
        result = CompareItems(nRow1, nRow2, m_arrSortKeys[nKeyIndex + 1].column, nKeyIndex + 1);
    return result;
}

// ---------------------------------------------------------------------------------------------
// In-place editing

void CReportCtrl::SetEditable(BOOL bEditable)
{
    if (!bEditable)
        EndEdit(TRUE);
    m_bEditable = bEditable;
}

BOOL CReportCtrl::AddEditableColumn(int nColumn)
{
    if (nColumn < 0 || nColumn >= GetColumnCount() || IsColumnEditable(nColumn))
        return FALSE;
    m_arrEditableColumns.Add((UINT)nColumn);
    return TRUE;
}

BOOL CReportCtrl::IsColumnEditable(int nColumn) const
{
    for (INT_PTR i = 0; i < m_arrEditableColumns.GetSize(); ++i)
        if ((int)m_arrEditableColumns[i] == nColumn)
            return TRUE;
    return FALSE;
}

BOOL CReportCtrl::IsEditing() const
{
    return IsValidItem(m_nEditRow) && IsValidColumn(m_nEditColumn);
}

BOOL CReportCtrl::StartEdit(int nRow, int nColumn)
{
    return OnOwnThread([=]() {
        if (!IsValidItem(nRow) || !IsValidColumn(nColumn))
            return FALSE;
        if (nRow == m_nEditRow && nColumn == m_nEditColumn && IsEditing())
            return TRUE;
        EndEdit(TRUE);
        // The owner's handler of a committed edit may have changed the list.
        if (!IsValidItem(nRow) || !IsValidColumn(nColumn))
            return FALSE;
        m_nEditRow = nRow;
        m_nEditColumn = nColumn;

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
            return FALSE;
        }
        m_pEditor->SendMessage(WM_SETFONT, SendMessage(WM_GETFONT, 0, 0), TRUE);

        auto cellRect = [&]() {
            CRect rect;
            CListCtrl::GetSubItemRect(nRow, nColumn, LVIR_LABEL, rect);
            if (nColumn > 0 && ::SendMessageW(m_hWnd, LVM_GETIMAGELIST, LVSIL_SMALL, 0) &&
                GetCellImage(nRow, nColumn) >= 0)
                rect.left += 16;
            return rect;
        };
        CRect rect = cellRect();
        m_pEditor->MoveWindow(rect);
        const CString text = GetItemText(nRow, nColumn);
        m_pEditor->SetWindowText(text);
        m_pEditor->ShowWindow(SW_SHOW);
        const int dot = text.ReverseFind(L'.');
        m_pEditor->SetSel(0, dot >= 0 ? dot : -1);
        m_pEditor->SendMessage(EM_SCROLLCARET, 0, 0);
        m_pEditor->SetFocus();
        m_pEditor->MoveWindow(cellRect());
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
            m_nEditRow = m_nEditColumn = -1;
            return FALSE;
        }
        const int row = m_nEditRow;
        const int column = m_nEditColumn;
        CString text;
        m_pEditor->GetWindowText(text);
        // Close the edit before anything is written or told, so that a handler that changes the
        // list again does not commit this edit a second time.
        m_nEditRow = m_nEditColumn = -1;
        const BOOL hadFocus = ::GetFocus() == m_pEditor->m_hWnd;
        m_pEditor->ShowWindow(SW_HIDE);
        if (hadFocus)
            ::SetFocus(m_hWnd);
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

BOOL CReportCtrl::EnsureColumnVisible(int nColumn, BOOL bPartialOK)
{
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

BOOL CReportCtrl::HandleMouseClick(UINT nMessage, UINT nFlags, CPoint point, BOOL bAllowEdit)
{
    LVHITTESTINFO hit = {};
    hit.pt = point;
    CListCtrl::SubItemHitTest(&hit);
    const int item = hit.iItem;
    const int column = hit.iSubItem;
    const int checkBefore = IsValidItem(item) ? CListCtrl::GetCheck(item) : -1;
    const BOOL wasEditing = IsEditing();

    EndEdit(TRUE);
    BOOL wasSelectedFocused = FALSE;
    if (bAllowEdit && IsValidItem(item))
    {
        const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
        wasSelectedFocused = (CListCtrl::GetItemState(item, both) & both) == both;
    }

    DefWindowProc(nMessage, nFlags, MAKELPARAM(point.x, point.y));

    const int checkAfter = IsValidItem(item) ? CListCtrl::GetCheck(item) : -1;
    const BOOL checkChanged = HandleCheckClick(item, checkBefore, checkAfter, nMessage);
    if (bAllowEdit && m_bEditable && !checkChanged && !wasEditing && wasSelectedFocused && IsColumnEditable(column))
        StartEdit(item, column);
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
