/*
 * Wraps a common tree-view window: each method turns its call into a message sent with
 * SendMessageW to m_hWnd, so the window must exist (through Create) before anything else is
 * called. Per-item getters and setters build a zeroed TVITEMW whose mask names TVIF_HANDLE plus
 * only the fields they read or write, then go through GetItem or SetItem. The text InsertItem
 * overloads fill a TVINSERTSTRUCTW and hand it to the struct overload. Edit controls and image
 * lists come back as wrapper objects through FromHandle. The message map sends WM_DESTROY to
 * OnDestroy, which clears the image lists before the base class's default processing runs.
 */
#include "afxtreectrl.h"
#include <afxcmn.h>

// Records CTreeCtrl with CWnd as its base, so IsKindOf(RUNTIME_CLASS(CWnd)) holds for a tree, and
// CWnd's message map is the next one searched.
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

BEGIN_MESSAGE_MAP(CTreeCtrl, CWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // Uses the common-controls tree-view class and passes no window text. Style, rectangle, parent
    // and id go unchanged to CWnd::Create, and its result is returned as is.
    return CWnd::Create(WC_TREEVIEWW, nullptr, dwStyle, rect, pParentWnd, nID);
}

// Used by every navigation helper in the header. nCode picks the relation (a TVGN_ code) and hItem
// is where it starts. The control answers null when no such item exists, and that null ends a
// sibling walk.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const
{
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageW(m_hWnd, TVM_GETNEXTITEM, nCode, reinterpret_cast<LPARAM>(hItem)));
}

// TVIF_HANDLE is needed so the control reads hItem at all. A failed GetItem, for example on a
// stale handle, reads as "no children". A callback child count (I_CHILDRENCALLBACK) is nonzero, so
// it counts as having children.
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const
{
    TVITEMW item = {};
    item.mask = TVIF_HANDLE | TVIF_CHILDREN;
    item.hItem = hItem;
    if (!GetItem(&item))
        return FALSE;
    return item.cChildren != 0;
}

// The control counts every item in the tree, collapsed or not, not only the rows on screen.
UINT CTreeCtrl::GetCount() const
{
    return static_cast<UINT>(::SendMessageW(m_hWnd, TVM_GETCOUNT, 0, 0));
}

// The caller owns the struct and fills its parent, its position and its TVITEMW. The control
// returns the new item's handle, or null if the insert fails.
HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCTW lpInsertStruct)
{
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageW(m_hWnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(lpInsertStruct)));
}

// Sets only TVIF_TEXT, so the item has no image and its lParam stays 0. The const_cast only
// satisfies the non-const pszText field, because an insert reads the text and does not write it.
HTREEITEM CTreeCtrl::InsertItem(LPCWSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    // Zeroing matters: lParam, state and every field the mask doesn't name start at 0.
    TVINSERTSTRUCTW tvis = {};
    tvis.hParent = hParent;
    tvis.hInsertAfter = hInsertAfter;
    tvis.item.mask = TVIF_TEXT;
    tvis.item.pszText = const_cast<LPWSTR>(lpszItem);
    return InsertItem(&tvis);
}

// Like the text-only overload, but the mask also carries both image indexes: nImage is drawn
// normally and nSelectedImage while the item is selected.
HTREEITEM CTreeCtrl::InsertItem(LPCWSTR lpszItem, int nImage, int nSelectedImage,
                                HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    TVINSERTSTRUCTW tvis = {};
    tvis.hParent = hParent;
    tvis.hInsertAfter = hInsertAfter;
    tvis.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tvis.item.pszText = const_cast<LPWSTR>(lpszItem);
    tvis.item.iImage = nImage;
    tvis.item.iSelectedImage = nSelectedImage;
    return InsertItem(&tvis);
}

// Deleting an item also removes its whole subtree. The message returns nonzero on success.
BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem)
{
    return static_cast<BOOL>(
        ::SendMessageW(m_hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(hItem)));
}

BOOL CTreeCtrl::DeleteAllItems()
{
    // TVI_ROOT as the target empties the tree in a single message.
    return DeleteItem(TVI_ROOT);
}

// The caller sets mask, and hItem with TVIF_HANDLE. The control fills only the masked fields and
// leaves the rest as they were.
BOOL CTreeCtrl::GetItem(TVITEMW* pItem) const
{
    return static_cast<BOOL>(
        ::SendMessageW(m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
}

BOOL CTreeCtrl::SetItem(TVITEMW* pItem)
{
    return static_cast<BOOL>(
        ::SendMessageW(m_hWnd, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
}

// Returns the item's text, or an empty string when GetItem fails. Trace for a 300-character label:
// at 256 the control fills 255 characters plus the terminator, so the length equals nLen - 1 and
// the loop retries at 512. There 300 < 511, so the text is returned. Doubling stops once nLen
// reaches 65536, and whatever was read is returned even if it is cut short.
CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    // Grow the buffer until the text fits with room to spare.
    for (int nLen = 256;; nLen *= 2)
    {
        CString text;
        TVITEMW item = {};
        item.mask = TVIF_HANDLE | TVIF_TEXT;
        item.hItem = hItem;
        item.pszText = text.GetBuffer(nLen);
        item.cchTextMax = nLen;
        BOOL ok = GetItem(&item);
        // The pointer is compared because the control may point pszText at its own storage instead
        // of filling the buffer it was given.
        if (ok && item.pszText != text.GetString())
        {
            // The control may answer with its own buffer.
            CString own(item.pszText);
            // The CString's buffer is closed as empty before the copy from the control's storage
            // is returned.
            text.ReleaseBuffer(0);
            return own;
        }
        // On success, -1 makes ReleaseBuffer measure up to the terminator. On failure, 0 leaves
        // the string empty.
        text.ReleaseBuffer(ok ? -1 : 0);
        // Returns on failure, when the text plainly fit (shorter than nLen - 1), or at the size
        // cap. A length of exactly nLen - 1 may have been cut short, so it doubles.
        if (!ok || text.GetLength() < nLen - 1 || nLen >= 65536)
            return text;
    }
}

// Only the text changes, because the mask holds TVIF_TEXT alone. The const_cast exists for the
// field's type, since a set reads the string.
BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCWSTR lpszItem)
{
    TVITEMW item = {};
    item.mask = TVIF_HANDLE | TVIF_TEXT;
    item.hItem = hItem;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    return SetItem(&item);
}

// Returns the lParam stored on the item. A failed GetItem also gives 0, so callers can't tell a
// stored 0 from a bad handle.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    TVITEMW item = {};
    item.mask = TVIF_HANDLE | TVIF_PARAM;
    item.hItem = hItem;
    if (!GetItem(&item))
        return 0;
    return static_cast<DWORD_PTR>(item.lParam);
}

// Replaces only lParam. Nothing the old value pointed to is freed here.
BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
{
    TVITEMW item = {};
    item.mask = TVIF_HANDLE | TVIF_PARAM;
    item.hItem = hItem;
    item.lParam = static_cast<LPARAM>(dwData);
    return SetItem(&item);
}

// nImage and nSelectedImage are written only when GetItem succeeds. On FALSE they keep what the
// caller passed in.
BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const
{
    TVITEMW item = {};
    item.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = hItem;
    if (!GetItem(&item))
        return FALSE;
    nImage = item.iImage;
    nSelectedImage = item.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage)
{
    TVITEMW item = {};
    item.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = hItem;
    item.iImage = nImage;
    item.iSelectedImage = nSelectedImage;
    return SetItem(&item);
}

// stateMask tells the control which state bits to fetch, and the result is masked again so bits
// outside nStateMask never show. Asking with TVIS_EXPANDED, for example, gives either
// TVIS_EXPANDED or 0.
UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const
{
    TVITEMW item = {};
    item.mask = TVIF_HANDLE | TVIF_STATE;
    item.hItem = hItem;
    item.stateMask = nStateMask;
    if (!GetItem(&item))
        return 0;
    return item.state & nStateMask;
}

// Only bits set in nStateMask change, to their values in nState. State 0 with mask TVIS_BOLD
// clears bold and leaves selection and expansion alone.
BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask)
{
    TVITEMW item = {};
    item.mask = TVIF_HANDLE | TVIF_STATE;
    item.hItem = hItem;
    item.state = nState;
    item.stateMask = nStateMask;
    return SetItem(&item);
}

// TVM_GETITEMRECT reads the item handle from the start of the RECT it is given and overwrites it
// with coordinates, so lpRect must point at a writable RECT. A nonzero bTextOnly gives just the
// label's box. Zero gives the whole row.
BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const
{
    *reinterpret_cast<HTREEITEM*>(lpRect) = hItem;
    return static_cast<BOOL>(::SendMessageW(m_hWnd, TVM_GETITEMRECT, bTextOnly,
                                            reinterpret_cast<LPARAM>(lpRect)));
}

// nCode is a TVE_ code (expand, collapse, toggle). The control returns zero when nothing changed,
// for example on an item with no children.
BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode)
{
    return static_cast<BOOL>(
        ::SendMessageW(m_hWnd, TVM_EXPAND, nCode, reinterpret_cast<LPARAM>(hItem)));
}

// nCode picks the kind of selection: caret, drop highlight or first visible. For the caret, a null
// hItem clears the selection.
BOOL CTreeCtrl::Select(HTREEITEM hItem, UINT nCode)
{
    return static_cast<BOOL>(
        ::SendMessageW(m_hWnd, TVM_SELECTITEM, nCode, reinterpret_cast<LPARAM>(hItem)));
}

// The control expands collapsed ancestors and scrolls so that the item is in view.
BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem)
{
    return static_cast<BOOL>(
        ::SendMessageW(m_hWnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(hItem)));
}

// wParam 0 asks for one level: only hItem's direct children are put in alphabetical order, and
// deeper levels keep their order.
BOOL CTreeCtrl::SortChildren(HTREEITEM hItem)
{
    return static_cast<BOOL>(
        ::SendMessageW(m_hWnd, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(hItem)));
}

// The caller's TVSORTCB names the parent, the compare callback and its lParam. The callback
// receives the items' lParam values, not their text.
BOOL CTreeCtrl::SortChildrenCB(LPTVSORTCB pSort)
{
    return static_cast<BOOL>(
        ::SendMessageW(m_hWnd, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(pSort)));
}

// Starts in-place editing of the label. The control refuses unless the tree has TVS_EDITLABELS,
// and then null comes back. The edit comes through CWnd::FromHandle, so it may be a temporary
// wrapper that should not be kept past the next idle time.
CEdit* CTreeCtrl::EditLabel(HTREEITEM hItem)
{
    HWND hEdit = reinterpret_cast<HWND>(
        ::SendMessageW(m_hWnd, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(hItem)));
    return hEdit ? static_cast<CEdit*>(CWnd::FromHandle(hEdit)) : nullptr;
}

// Null when no label is being edited. Otherwise this is the same kind of possibly temporary
// wrapper as the one EditLabel returns.
CEdit* CTreeCtrl::GetEditControl() const
{
    HWND hEdit = reinterpret_cast<HWND>(::SendMessageW(m_hWnd, TVM_GETEDITCONTROL, 0, 0));
    return hEdit ? static_cast<CEdit*>(CWnd::FromHandle(hEdit)) : nullptr;
}

// pt is in the tree's client coordinates. pFlags is optional and receives the TVHT_ flags telling
// which part of the row, or of the area outside the rows, was hit.
HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    // Zeroed so that flags start at 0 before the control writes them.
    TVHITTESTINFO info = {};
    info.pt = pt;
    HTREEITEM hItem = HitTest(&info);
    if (pFlags)
        *pFlags = info.flags;
    return hItem;
}

// Returns null when no item lies under the point. pHitTestInfo->flags still says what was hit.
HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* pHitTestInfo) const
{
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageW(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
}

// nImageListType is TVSIL_NORMAL or TVSIL_STATE. A null pImageList detaches the list of that type.
// The previous list comes back wrapped through CImageList::FromHandle, or null if there was none.
CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    HIMAGELIST hOld = reinterpret_cast<HIMAGELIST>(
        ::SendMessageW(m_hWnd, TVM_SETIMAGELIST, nImageListType,
                       reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr)));
    return hOld ? CImageList::FromHandle(hOld) : nullptr;
}

// Gives the raw handle with no wrapper object, so nothing is created just to look at it.
HIMAGELIST CTreeCtrl::GetImageListHandle(int nImageListType) const
{
    return reinterpret_cast<HIMAGELIST>(::SendMessageW(m_hWnd, TVM_GETIMAGELIST, nImageListType, 0));
}

void CTreeCtrl::OnDestroy()
{
    // Detach the image lists: the tree never owns them, and a shared list must outlive it.
    ::SendMessageW(m_hWnd, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    ::SendMessageW(m_hWnd, TVM_SETIMAGELIST, TVSIL_STATE, 0);
    // Default processing runs only after both lists are detached, so the control's own destruction
    // finds no image list attached.
    CWnd::OnDestroy();
}
