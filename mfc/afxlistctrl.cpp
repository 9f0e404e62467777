// CListCtrl: list-view messages behind MFC's member functions.
#include "afxlistctrl.h"
#include <afxcmn.h>

// Both creation paths make a window of the system list-view class. The wrapper has no fields of
// its own, so every member below works through m_hWnd and needs creation to have succeeded.
BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_LISTVIEWW, NULL, dwStyle, rect, pParentWnd, nID);
}

BOOL CListCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::CreateEx(dwExStyle, WC_LISTVIEWW, NULL, dwStyle, rect, pParentWnd, nID);
}

int CListCtrl::GetItemCount() const
{
    return (int)::SendMessageW(m_hWnd, LVM_GETITEMCOUNT, 0, 0);
}

int CListCtrl::InsertItem(const LVITEMW* pItem)
{
    return (int)::SendMessageW(m_hWnd, LVM_INSERTITEMW, 0, (LPARAM)pItem);
}

int CListCtrl::InsertItem(int nItem, LPCWSTR lpszItem)
{
    return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int nItem, LPCWSTR lpszItem, int nImage)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

// The two shorter overloads come here with their masks. pszText loses const only because LVITEMW
// declares it that way, and iSubItem stays 0 because an insert always makes a whole item. Returns
// the new index, or -1 when the list view refuses the item.
int CListCtrl::InsertItem(UINT nMask, int nItem, LPCWSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam)
{
    LVITEMW item = {};
    item.mask = nMask;
    item.iItem = nItem;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    item.state = nState;
    item.stateMask = nStateMask;
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(&item);
}

BOOL CListCtrl::DeleteItem(int nItem)
{
    return (BOOL)::SendMessageW(m_hWnd, LVM_DELETEITEM, nItem, 0);
}

BOOL CListCtrl::DeleteAllItems()
{
    return (BOOL)::SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
}

BOOL CListCtrl::GetItem(LVITEMW* pItem) const
{
    return (BOOL)::SendMessageW(m_hWnd, LVM_GETITEMW, 0, (LPARAM)pItem);
}

BOOL CListCtrl::SetItem(const LVITEMW* pItem)
{
    return (BOOL)::SendMessageW(m_hWnd, LVM_SETITEMW, 0, (LPARAM)pItem);
}

// The list view ignores fields that are outside nMask, which is why SetItemData can pass zeros for
// the text, image and state.
BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCWSTR lpszItem, int nImage, UINT nState,
                        UINT nStateMask, LPARAM lParam)
{
    LVITEMW item = {};
    item.mask = nMask;
    item.iItem = nItem;
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    item.iImage = nImage;
    item.state = nState;
    item.stateMask = nStateMask;
    item.lParam = lParam;
    return SetItem(&item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // The list view copies at most the buffer size; grow until the text fits.
    for (int size = 256;; size *= 2)
    {
        CString text;
        LVITEMW item = {};
        item.iSubItem = nSubItem;
        item.cchTextMax = size;
        item.pszText = text.GetBuffer(size);
        int length = (int)::SendMessageW(m_hWnd, LVM_GETITEMTEXTW, nItem, (LPARAM)&item);
        text.ReleaseBuffer(length);
        // A result of size - 1 may mean the text was cut, so the loop doubles the buffer and asks
        // again. Example: a 300-character text gives 255 at size 256, then 300 at size 512; 300 is
        // below 511, so it is returned. Growth stops once size reaches 0x100000 characters, and
        // whatever fitted is returned. A text of exactly 255 characters costs one extra round.
        if (length < size - 1 || size >= 0x100000)
            return text;
    }
}

// Copies into the caller's buffer of nLen characters, terminating zero included, and returns the
// number of characters copied.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPWSTR lpszText, int nLen) const
{
    LVITEMW item = {};
    item.iSubItem = nSubItem;
    item.cchTextMax = nLen;
    item.pszText = lpszText;
    return (int)::SendMessageW(m_hWnd, LVM_GETITEMTEXTW, nItem, (LPARAM)&item);
}

// The item index travels in wParam, so only iSubItem and pszText of the structure are read.
// Sub-item 0 is the item's own label.
BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCWSTR lpszText)
{
    LVITEMW item = {};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPWSTR>(lpszText);
    return (BOOL)::SendMessageW(m_hWnd, LVM_SETITEMTEXTW, nItem, (LPARAM)&item);
}

// A failed read and stored data of zero both give 0.
DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    if (!GetItem(&item))
        return 0;
    return (DWORD_PTR)item.lParam;
}

// Only the LVIF_PARAM bit is set, so the item's text, image and state stay as they are.
BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    return SetItem(nItem, 0, LVIF_PARAM, NULL, 0, 0, 0, (LPARAM)dwData);
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const
{
    return (UINT)::SendMessageW(m_hWnd, LVM_GETITEMSTATE, nItem, nMask);
}

// The index goes in wParam, and an index of -1 makes the list view change every item, for example
// to clear a whole selection.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEMW item = {};
    item.state = nState;
    item.stateMask = nMask;
    return SetItemState(nItem, &item);
}

BOOL CListCtrl::SetItemState(int nItem, LVITEMW* pItem)
{
    return (BOOL)::SendMessageW(m_hWnd, LVM_SETITEMSTATE, nItem, (LPARAM)pItem);
}

// The state image index sits in bits 12 to 15, where index 1 means unchecked and 2 means checked.
// Example: 0x2000 shifts to 2 and gives 1 (TRUE); 0x1000 gives 0 (FALSE).
BOOL CListCtrl::GetCheck(int nItem) const
{
    UINT state = GetItemState(nItem, LVIS_STATEIMAGEMASK);
    return (BOOL)((state >> 12) - 1);
}

// Writes the same two indexes that GetCheck reads, under the state image mask only, so selection
// and focus bits are left alone.
BOOL CListCtrl::SetCheck(int nItem, BOOL fCheck)
{
    return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const
{
    // The flags travel in the low word. An nItem of -1 starts before the first item, and -1 comes
    // back when nothing further matches.
    return (int)::SendMessageW(m_hWnd, LVM_GETNEXTITEM, nItem, MAKELPARAM(nFlags, 0));
}

UINT CListCtrl::GetSelectedCount() const
{
    return (UINT)::SendMessageW(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0);
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    // Positions are item index + 1, so that NULL ends the walk.
    return (POSITION)(INT_PTR)(1 + GetNextItem(-1, LVNI_SELECTED));
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    // Example: pos 4 means item 3. If the next selected item is 7, pos becomes 8. When none
    // follows, GetNextItem gives -1 and pos becomes 0, which ends the caller's loop. The item
    // returned is always the one pos held on entry.
    int item = (int)(INT_PTR)pos - 1;
    pos = (POSITION)(INT_PTR)(1 + GetNextItem(item, LVNI_SELECTED));
    return item;
}

// An nStart of -1 searches from the first item. Returns the matching index, or -1.
int CListCtrl::FindItem(LVFINDINFOW* pFindInfo, int nStart) const
{
    return (int)::SendMessageW(m_hWnd, LVM_FINDITEMW, nStart, (LPARAM)pFindInfo);
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const
{
    // LVM_GETITEMRECT reads which part of the item to measure (an LVIR_ code) from the rectangle's
    // left member, so nCode goes there before the send and the result then overwrites it.
    lpRect->left = nCode;
    return (BOOL)::SendMessageW(m_hWnd, LVM_GETITEMRECT, nItem, (LPARAM)lpRect);
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const
{
    RECT rect = {};
    // The sub-item index goes in top and the area code in left. ref changes only when the list
    // view reports success.
    rect.top = iSubItem;
    rect.left = nArea;
    BOOL ok = (BOOL)::SendMessageW(m_hWnd, LVM_GETSUBITEMRECT, iItem, (LPARAM)&rect);
    if (ok)
        ref = rect;
    return ok;
}

int CListCtrl::HitTest(LVHITTESTINFO* pHitTestInfo) const
{
    return (int)::SendMessageW(m_hWnd, LVM_HITTEST, 0, (LPARAM)pHitTestInfo);
}

// Returns the index of the item under a client-coordinate point, or -1. When pFlags is given, it
// receives the flags telling where the point fell.
int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    LVHITTESTINFO info = {};
    info.pt = pt;
    int item = HitTest(&info);
    if (pFlags)
        *pFlags = info.flags;
    return item;
}

int CListCtrl::SubItemHitTest(LPLVHITTESTINFO pInfo)
{
    // Also fills iSubItem in the caller's structure with the column that was hit.
    return (int)::SendMessageW(m_hWnd, LVM_SUBITEMHITTEST, 0, (LPARAM)pInfo);
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK)
{
    // With bPartialOK TRUE, an item that already shows in part is accepted without scrolling.
    return (BOOL)::SendMessageW(m_hWnd, LVM_ENSUREVISIBLE, nItem, bPartialOK);
}

BOOL CListCtrl::Scroll(CSize size)
{
    // cx scrolls horizontally and cy vertically, passed as wParam and lParam.
    return (BOOL)::SendMessageW(m_hWnd, LVM_SCROLL, size.cx, size.cy);
}

BOOL CListCtrl::RedrawItems(int nFirst, int nLast)
{
    // Only marks the items nFirst to nLast for repainting; the repaint itself comes with the next
    // paint cycle.
    return (BOOL)::SendMessageW(m_hWnd, LVM_REDRAWITEMS, nFirst, nLast);
}

BOOL CListCtrl::Update(int nItem)
{
    return (BOOL)::SendMessageW(m_hWnd, LVM_UPDATE, nItem, 0);
}

int CListCtrl::GetTopIndex() const
{
    return (int)::SendMessageW(m_hWnd, LVM_GETTOPINDEX, 0, 0);
}

int CListCtrl::GetCountPerPage() const
{
    return (int)::SendMessageW(m_hWnd, LVM_GETCOUNTPERPAGE, 0, 0);
}

int CListCtrl::InsertColumn(int nCol, const LVCOLUMNW* pColumn)
{
    return (int)::SendMessageW(m_hWnd, LVM_INSERTCOLUMNW, nCol, (LPARAM)pColumn);
}

int CListCtrl::InsertColumn(int nCol, LPCWSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<LPWSTR>(lpszColumnHeading);
    column.fmt = nFormat;
    // The width and the sub-item join the mask only when they are not -1. Example: InsertColumn(1,
    // L"Size", LVCFMT_RIGHT, 80) sends text, format and a width of 80, and no sub-item.
    if (nWidth != -1)
    {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1)
    {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}

BOOL CListCtrl::DeleteColumn(int nCol)
{
    return (BOOL)::SendMessageW(m_hWnd, LVM_DELETECOLUMN, nCol, 0);
}

BOOL CListCtrl::GetColumn(int nCol, LVCOLUMNW* pColumn) const
{
    return (BOOL)::SendMessageW(m_hWnd, LVM_GETCOLUMNW, nCol, (LPARAM)pColumn);
}

BOOL CListCtrl::SetColumn(int nCol, const LVCOLUMNW* pColumn)
{
    return (BOOL)::SendMessageW(m_hWnd, LVM_SETCOLUMNW, nCol, (LPARAM)pColumn);
}

int CListCtrl::GetColumnWidth(int nCol) const
{
    return (int)::SendMessageW(m_hWnd, LVM_GETCOLUMNWIDTH, nCol, 0);
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx)
{
    // The width is packed into the low word of lParam.
    return (BOOL)::SendMessageW(m_hWnd, LVM_SETCOLUMNWIDTH, nCol, MAKELPARAM(cx, 0));
}

BOOL CListCtrl::GetColumnOrderArray(LPINT piArray, int iCount) const
{
    // With -1, the count comes from the header's item count. With no header or no columns, the
    // call returns FALSE without sending. piArray must hold at least iCount ints.
    if (iCount == -1)
    {
        HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
        iCount = header ? (int)::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0) : 0;
    }
    if (iCount <= 0)
        return FALSE;
    return (BOOL)::SendMessageW(m_hWnd, LVM_GETCOLUMNORDERARRAY, iCount, (LPARAM)piArray);
}

BOOL CListCtrl::SetColumnOrderArray(int iCount, LPINT piArray)
{
    // piArray must hold iCount column indexes, in display order.
    return (BOOL)::SendMessageW(m_hWnd, LVM_SETCOLUMNORDERARRAY, iCount, (LPARAM)piArray);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    HWND header = (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0);
    // Gives the CWnd wrapper for the header's handle, cast to CHeaderCtrl.
    return header ? (CHeaderCtrl*)CWnd::FromHandle(header) : NULL;
}

DWORD CListCtrl::GetExtendedStyle() const
{
    return (DWORD)::SendMessageW(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
}

DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle)
{
    // Returns the previous extended style. With wParam 0, every bit of dwNewStyle is written, so a
    // caller that adds one bit ORs it into GetExtendedStyle first.
    return (DWORD)::SendMessageW(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwNewStyle);
}

CImageList* CListCtrl::GetImageList(int nImageList) const
{
    // nImageList picks LVSIL_NORMAL, LVSIL_SMALL or LVSIL_STATE, and the raw handle is wrapped
    // through CImageList::FromHandle.
    HIMAGELIST list = (HIMAGELIST)::SendMessageW(m_hWnd, LVM_GETIMAGELIST, nImageList, 0);
    return CImageList::FromHandle(list);
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    // A null pImageList sends a null handle, which detaches the list. The list that was set before
    // comes back wrapped.
    HIMAGELIST list = (HIMAGELIST)::SendMessageW(m_hWnd, LVM_SETIMAGELIST, nImageListType,
                                                 (LPARAM)(pImageList ? pImageList->GetSafeHandle() : NULL));
    return CImageList::FromHandle(list);
}

COLORREF CListCtrl::GetBkColor() const
{
    return (COLORREF)::SendMessageW(m_hWnd, LVM_GETBKCOLOR, 0, 0);
}

BOOL CListCtrl::SetBkColor(COLORREF cr)
{
    // Colours travel as COLORREF in lParam; each setter returns whether the list view accepted the
    // colour.
    return (BOOL)::SendMessageW(m_hWnd, LVM_SETBKCOLOR, 0, cr);
}

COLORREF CListCtrl::GetTextColor() const
{
    return (COLORREF)::SendMessageW(m_hWnd, LVM_GETTEXTCOLOR, 0, 0);
}

BOOL CListCtrl::SetTextColor(COLORREF cr)
{
    return (BOOL)::SendMessageW(m_hWnd, LVM_SETTEXTCOLOR, 0, cr);
}

COLORREF CListCtrl::GetTextBkColor() const
{
    return (COLORREF)::SendMessageW(m_hWnd, LVM_GETTEXTBKCOLOR, 0, 0);
}

BOOL CListCtrl::SetTextBkColor(COLORREF cr)
{
    return (BOOL)::SendMessageW(m_hWnd, LVM_SETTEXTBKCOLOR, 0, cr);
}
