// CTreeCtrl: stand-in for the MFC wrapper of the common tree-view control.
#pragma once
#include <afxwin.h>
#include <commctrl.h>

class CImageList;
class CEdit;

// Adds no fields to CWnd: every piece of tree state lives in the control window, and the object
// only carries m_hWnd and the inherited routing.
class CTreeCtrl : public CWnd
{
    // Lets IsKindOf and RUNTIME_CLASS recognize a CTreeCtrl.
    DECLARE_DYNAMIC(CTreeCtrl)

public:
    CTreeCtrl() = default;
    ~CTreeCtrl() override = default;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Navigation
    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const;
    // Each helper fixes one TVGN_ code for GetNextItem. GetChildItem gives only the first child,
    // GetNextSiblingItem walks the rest, and a null result ends the walk.
    HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
    // These lookups don't start from any item, so null is passed.
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    BOOL ItemHasChildren(HTREEITEM hItem) const;
    UINT GetCount() const;

    // Items
    HTREEITEM InsertItem(LPTVINSERTSTRUCTW lpInsertStruct);
    // By default the new item goes at the end of the top level: parent TVI_ROOT, position
    // TVI_LAST.
    HTREEITEM InsertItem(LPCWSTR lpszItem, HTREEITEM hParent = TVI_ROOT,
                         HTREEITEM hInsertAfter = TVI_LAST);
    HTREEITEM InsertItem(LPCWSTR lpszItem, int nImage, int nSelectedImage,
                         HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
    BOOL DeleteItem(HTREEITEM hItem);
    BOOL DeleteAllItems();
    BOOL GetItem(TVITEMW* pItem) const;
    BOOL SetItem(TVITEMW* pItem);
    CString GetItemText(HTREEITEM hItem) const;
    BOOL SetItemText(HTREEITEM hItem, LPCWSTR lpszItem);
    DWORD_PTR GetItemData(HTREEITEM hItem) const;
    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
    BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
    BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
    UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
    BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
    BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;

    // Operations
    BOOL Expand(HTREEITEM hItem, UINT nCode);
    BOOL Select(HTREEITEM hItem, UINT nCode);
    // The same as Select with TVGN_CARET, so a null hItem clears the selection.
    BOOL SelectItem(HTREEITEM hItem) { return Select(hItem, TVGN_CARET); }
    BOOL EnsureVisible(HTREEITEM hItem);
    BOOL SortChildren(HTREEITEM hItem);
    BOOL SortChildrenCB(LPTVSORTCB pSort);
    CEdit* EditLabel(HTREEITEM hItem);
    CEdit* GetEditControl() const;
    // pFlags may be null when only the item is wanted.
    HTREEITEM HitTest(CPoint pt, UINT* pFlags = nullptr) const;
    HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const;
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    HIMAGELIST GetImageListHandle(int nImageListType) const;

protected:
    // Reached through ON_WM_DESTROY in the message map. It must end in CWnd::OnDestroy so that
    // default processing still happens.
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
