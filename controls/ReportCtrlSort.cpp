// CReportCtrl: sorting by one or more columns.
#include "ReportCtrl.h"
#include <vector>
#include <unordered_map>

namespace
{
// The rows of a list as one comparison sees them, read from the list when asked.
class LiveRows : public IReportRowSource
{
public:
    explicit LiveRows(const CReportCtrl& list) : m_list(list) {}
    const CFileRecord* GetRowRecord(int row) const override
    {
        return reinterpret_cast<const CFileRecord*>(m_list.GetItemUserData(row));
    }
    CString GetRowText(int row, int column) const override { return m_list.GetItemText(row, column); }

private:
    const CReportCtrl& m_list;
};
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

void CReportCtrl::GetSortKeys(CSortKeyArray& keys) const
{
    OnOwnThread([&]() { keys.Copy(m_arrSortKeys); });
}

void CReportCtrl::SetSortKeys(const CSortKeyArray& keys)
{
    OnOwnThread([&]() { m_arrSortKeys.Copy(keys); });
}

void CReportCtrl::SortByColumn(int nFirst, int nLast, BOOL bHighlight, Drawing drawing)
{
    OnOwnThread([=]() {
        g_bBusy = TRUE;
        SetRedrawFlag(FALSE);
        // The pruning works on a copy: while the list has fewer columns (before its header
        // exists, say) the owner's stored keys must survive for later sorts.
        CSortKeyArray stored, effective;
        stored.Copy(m_arrSortKeys);
        PrepareSortKeys(stored, GetColumnCount(), effective);
        const ColumnSortInfo primary = effective[0];
        SortRange(nFirst, nLast, primary.column, primary.ascending);
        if (m_pNotifyWnd && m_pNotifyWnd->m_hWnd)
            ::PostMessageW(m_pNotifyWnd->m_hWnd, WM_REPORT_SORTED, primary.column, primary.ascending ? 1 : 0);
        ApplyStripeColors(bHighlight, drawing);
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
        CSortKeyArray keys, stored, effective;
        stored.Copy(m_arrSortKeys);
        PrepareSortKeys(stored, GetColumnCount(), effective);
        ColumnSortInfo first = {nColumn, bAscending};
        keys.Add(first);
        for (INT_PTR k = 1; k < effective.GetSize(); ++k)
            keys.Add(effective[k]);

        // The sort reads each row's keys once. The rows are then put in their new order by the
        // list view itself, which moves every row whole (texts, images, states, check mark and
        // record, and with the record the cell colours) without a message per cell.
        std::vector<int> order;
        for (int r = nFirst; r <= nLast; ++r)
            order.push_back(r);
        SortRowIndexes(LiveRows(*this), order.data(), 0, (int)order.size() - 1, keys);
        std::vector<int> target(count);
        for (int r = 0; r < count; ++r)
            target[r] = r;
        for (size_t k = 0; k < order.size(); ++k)
            target[order[k]] = nFirst + (int)k;
        if (!PutRowsInOrder(target))
            return FALSE;
        return TRUE;
    });
}

namespace
{
struct RowPlaces
{
    std::unordered_map<LPARAM, int> target;  // a row's item data -> its new index
};

int CALLBACK CompareRowPlaces(LPARAM a, LPARAM b, LPARAM places)
{
    const auto& target = reinterpret_cast<const RowPlaces*>(places)->target;
    const int pa = target.at(a), pb = target.at(b);
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}
}

BOOL CReportCtrl::PutRowsInOrder(const std::vector<int>& target)
{
    // The list view sorts by item data, so every row needs its own for the move: a row without a
    // record gets a stand-in for the time of the move.
    const int count = (int)target.size();
    bool moves = false;
    for (int r = 0; r < count && !moves; ++r)
        moves = target[r] != r;
    if (!moves)
        return TRUE;
    std::vector<char> standIns(count);
    std::vector<bool> hadNone(count);
    RowPlaces places;
    for (int r = 0; r < count; ++r)
    {
        LPARAM data = (LPARAM)CListCtrl::GetItemData(r);
        if (!data)
        {
            data = (LPARAM)&standIns[r];
            hadNone[r] = true;
            CListCtrl::SetItemData(r, (DWORD_PTR)data);
        }
        places.target[data] = target[r];
    }
    const BOOL sorted = (BOOL)::SendMessageW(m_hWnd, LVM_SORTITEMS, (WPARAM)&places, (LPARAM)&CompareRowPlaces);
    for (int r = 0; r < count; ++r)
        if (hadNone[r])
            CListCtrl::SetItemData(sorted ? target[r] : r, 0);
    KeepEditOnItsRow();
    return sorted;
}

int CReportCtrl::CompareItems(int nRow1, int nRow2, int nColumn, int nKeyIndex) const
{
    return OnOwnThread([=]() {
        LiveRows rows(*this);
        int result = CompareRowsInColumn(rows, nRow1, nRow2, nColumn);
        if (result == 0 && nKeyIndex < m_arrSortKeys.GetSize() - 1)
            result = CompareItems(nRow1, nRow2, m_arrSortKeys[nKeyIndex + 1].column, nKeyIndex + 1);
        return result;
    });
}
