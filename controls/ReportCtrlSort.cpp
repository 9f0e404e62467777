// CReportCtrl: sorting by one or more columns.
#include "ReportCtrl.h"
#include <vector>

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

void CReportCtrl::SortByColumn(int nFirst, int nLast, BOOL bHighlight)
{
    OnOwnThread([=]() {
        g_bBusy = TRUE;
        EndEdit(TRUE);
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
        CSortKeyArray keys, stored, effective;
        stored.Copy(m_arrSortKeys);
        PrepareSortKeys(stored, GetColumnCount(), effective);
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
    return OnOwnThread([=]() {
        RowSource rows(*this);
        int result = CompareRowsInColumn(rows, nRow1, nRow2, nColumn);
        if (result == 0 && nKeyIndex < m_arrSortKeys.GetSize() - 1)
            result = CompareItems(nRow1, nRow2, m_arrSortKeys[nKeyIndex + 1].column, nKeyIndex + 1);
        return result;
    });
}
