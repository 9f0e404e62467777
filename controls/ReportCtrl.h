// CReportCtrl: the report-style file list. Adds to the list view per-cell colours, hiding and
// showing columns from a header menu, item state flags, row stripes, tips on an empty list,
// moving items, multi-key sorting and in-place editing.
#pragma once
#include <afxwin.h>
#include <afxcmn.h>
#include <functional>
#include <type_traits>
#include <vector>
#include "AppShared.h"
#include "ApplyWindowTheme.h"
#include "ColumnSortInfo.h"
#include "ColumnState.h"
#include "ListDrawSwitch.h"
#include "ReportItemData.h"

// Sent to the list's parent after a mouse click changed an item's check mark:
// wParam the item, lParam the mouse message of the click.
#define WM_REPORT_CHECK_CHANGED 0xA710
// Posted to the notify target after every sort: wParam the primary column, lParam 1 ascending.
#define WM_REPORT_SORTED 0xA711
// Sent to the notify target after an in-place edit changed a cell: wParam points to two ints
// (row, column), valid during the call; lParam the list's window handle.
#define WM_REPORT_ITEM_EDITED 0xA712
// Internal: runs a call that another thread made on the list's own thread.
#define WM_REPORT_INVOKE 0xA713
// Internal: posted to itself after a header drag, to put the column order right.
#define WM_REPORT_NORMALIZE_ORDER (WM_REPORT_INVOKE + 1)
// Internal: posted to itself when a header drag starts, to draw again what its drag image spoiled.
#define WM_REPORT_REPAIR_HEADER_DRAG (WM_REPORT_INVOKE + 2)
// Internal: posted to itself when an open edit's row moved, to bring the row into view once the
// change is over and drawing is on again.
#define WM_REPORT_SHOW_EDIT (WM_REPORT_INVOKE + 3)
// Internal: posted to itself, one step of drawing the list in steps (see CListDrawSwitch).
#define WM_REPORT_DRAW_STEP (WM_REPORT_INVOKE + 4)

class CReportCtrl : public CListCtrl
{
public:
    CReportCtrl();
    virtual ~CReportCtrl();

    // Where WM_REPORT_SORTED and WM_REPORT_ITEM_EDITED go; the owner sets it before use.
    CWnd* m_pNotifyWnd;

    void SetNotifyWnd(CWnd* pWnd) { m_pNotifyWnd = pWnd; }

    virtual BOOL Create(DWORD dwStyle, const RECT* pRect, CWnd* pParentWnd, UINT nID);

    // Items
    int InsertItemEx(UINT nMask, int nItem, LPCWSTR lpszText, UINT nState, UINT nStateMask, int nImage,
                     DWORD_PTR dwData);
    // Appends a row in one step: cells[0] is its name, cells[c] the text of column c; nImage is the
    // row's image (-1 for none), dwData its user data. Returns the new row's index, or -1.
    int AppendRow(const CStringArray& cells, int nImage, DWORD_PTR dwData);
    BOOL DeleteItemEx(int nItem, BOOL bSelectNext);
    int DeleteItemsByState(int nFlags);
    DWORD_PTR GetItemUserData(int nItem) const;
    BOOL SetItemUserData(int nItem, DWORD_PTR dwData);
    BOOL SetItemText(int nItem, int nColumn, LPCWSTR lpszText);
    BOOL SetItemNumber(int nItem, int nColumn, double dValue, int nPrecision);
    BOOL SetItemImage(int nItem, int nColumn, int nImage);
    int MoveItem(int nItem, int nNewIndex);
    int MoveItemBy(int nItem, int nOffset);
    int MoveItemToTop(int nItem);
    int MoveItemToBottom(int nItem);

    // States (RC_ITEM_* flags)
    int GetItemStates(int nItem) const;
    BOOL SetItemStates(int nItem, int nFlags);
    BOOL ApplyItemStates(int nItem, int nFlags) { return SetItemStates(nItem, nFlags); }
    int SetItemStatesByFilter(int nFilter, int nFlags);
    int CountItems(int nFlags) const;
    int FindNextItem(int nFlags, int nAfter = -1) const;
    void InvertItems(int nMode);
    // The row that shows where the keys go. When the list has rows and none is the focused row,
    // the first selected row in view, else the top row in view, becomes it (the selection is
    // left as it is). Returns the focused row, -1 for an empty list. Also done whenever the list
    // gets the keyboard focus, so that the focus is never in the list without a mark.
    int EnsureFocusedRow();

    // Columns
    int InsertColumnEx(int nCol, LPCWSTR lpszHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                       int nSubItem = -1);
    int GetColumnCount() const;
    BOOL IsColumnShown(int nColumn) const;
    void ShowColumn(int nColumn, BOOL bShow);
    // The width a hidden column gets back when it is shown again.
    int GetSavedColumnWidth(int nColumn) const;
    void AutoSizeColumns(int nColumn = -1, BOOL bUseHeader = FALSE);
    CImageList* SetHeaderImageList(CImageList* pImageList);
    CImageList* SetImageList(CImageList* pImageList);
    BOOL SetHeaderSortImage(int nColumn, int nImage, BOOL bOnLeft = FALSE);
    BOOL SetSortable(BOOL bSortable);
    // Fills menu with the header menu's entries (one per column).
    void BuildHeaderMenu(CMenu& menu);

    // Colours and look
    void SetCellTextColor(int nRow, int nColumn, COLORREF color, BOOL bRedraw = TRUE);
    void SetCellBackColor(int nRow, int nColumn, COLORREF color, BOOL bRedraw = TRUE);
    COLORREF GetCellTextColor(int nRow, int nColumn) const;
    COLORREF GetCellBackColor(int nRow, int nColumn) const;
    // What a re-striping (and a sort, which ends with one) does with the list's drawing, which it
    // switches off for its work: RepaintNow switches it on and draws the list at once; LeaveOff
    // leaves it off for a caller that switches it on later with SwitchDrawingOnInSteps (a load's
    // end: its message must not keep the window busy for a whole repaint more).
    enum class Drawing { RepaintNow, LeaveOff };
    void ApplyStripeColors(BOOL bHighlight, Drawing drawing = Drawing::RepaintNow);
    // Drawing off and on: WM_SETREDRAW (SetRedraw) switches it off, or on for a caller that
    // repaints; after a change of many rows with drawing off, this switches it on and the list is
    // drawn in steps, each a message of its own. Nothing when drawing is on. See CListDrawSwitch.
    void SwitchDrawingOnInSteps();
    // With drawing off: draws the list as it is now (the frame, the header, the rows in bands),
    // and drawing stays off. Called from another thread, each step is a message of its own on
    // the list's thread, which answers other messages between them.
    void DrawInStepsWhileOff();
    void SetShowEmptyTips(BOOL bShow);
    void UseExplorerTheme();
    DWORD SetExtendedStyle(DWORD dwStyle);

    // Sorting. The sort keys, primary first: the owner reads and replaces them to keep its
    // layout, from any thread (the list's own thread does the work).
    void GetSortKeys(CSortKeyArray& keys) const;
    void SetSortKeys(const CSortKeyArray& keys);
    void SortByColumn(int nFirst, int nLast, BOOL bHighlight, Drawing drawing = Drawing::RepaintNow);
    BOOL SortRange(int nFirst, int nLast, int nColumn, BOOL bAscending);
    int CompareItems(int nRow1, int nRow2, int nColumn, int nKeyIndex) const;

    // In-place editing
    void SetEditable(BOOL bEditable);
    BOOL AddEditableColumn(int nColumn);
    BOOL IsColumnEditable(int nColumn) const;
    BOOL IsEditing() const;
    BOOL StartEdit(int nRow, int nColumn);
    BOOL EndEdit(BOOL bCommit);
    BOOL EnsureColumnVisible(int nColumn, BOOL bPartialOK);
    // Column-0 text of the row whose column-0 edit was started last.
    const CString& GetEditStartText() const { return m_strEditStartText; }
    int GetEditRow() const { return m_nEditRow; }
    int GetEditColumn() const { return m_nEditColumn; }
    CEdit* GetEditor() const { return m_pEditor; }

    virtual BOOL PreTranslateMessage(MSG* pMsg);

protected:
    virtual void PreSubclassWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual LRESULT OnDeleteColumn(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnInsertColumn(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnSetColumnWidth(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnBeginTrack(NMHDR* pNMHDR, LRESULT* pResult);
    virtual BOOL OnTrack(NMHDR* pNMHDR, LRESULT* pResult);
    virtual BOOL OnEndDrag(NMHDR* pNMHDR, LRESULT* pResult);
    virtual BOOL OnDividerDblClick(NMHDR* pNMHDR, LRESULT* pResult);
    virtual void OnContextMenu(CWnd* pWnd, CPoint point);

    BOOL HandleMouseClick(UINT nMessage, UINT nFlags, CPoint point, BOOL bAllowEdit);
    // Drops the edit that a click on the selected row planned.
    void CancelPendingEdit();
    BOOL HandleCheckClick(int nItem, int nCheckBefore, int nCheckAfter, UINT nMessage);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDeleteAllItems(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnInvoke(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNormalizeColumnOrder(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRepairHeaderDrag(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowEdit(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDrawStep(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetRedraw(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // Moves every row r to index target[r] (a permutation of all rows) in one step.
    BOOL PutRowsInOrder(const std::vector<int>& target);

    // Runs call on the list's own thread: directly when already there, else through a sent
    // message, so that calls from a loading thread never interleave with the user's. Every public
    // call goes through here: a read that walks the rows or the stored keys would otherwise see
    // them change under it.
    template <class F> auto OnOwnThread(F call) const -> decltype(call())
    {
        typedef decltype(call()) R;
        if (!m_hWnd || ::GetWindowThreadProcessId(m_hWnd, NULL) == ::GetCurrentThreadId())
            return call();
        if constexpr (std::is_void<R>::value)
        {
            std::function<void()> run = call;
            ::SendMessageW(m_hWnd, WM_REPORT_INVOKE, 0, (LPARAM)&run);
        }
        else
        {
            R result{};
            std::function<void()> run = [&]() { result = call(); };
            ::SendMessageW(m_hWnd, WM_REPORT_INVOKE, 0, (LPARAM)&run);
            return result;
        }
    }

    // The in-place editor: hidden, no edit open (nothing written, nothing told).
    void CloseEditor();
    CRect EditCellRect(int nRow, int nColumn) const;
    int FindItemByRecord(const ReportItemData* pItem) const;
    // After the program changed the rows: the open edit follows its row, or is cancelled when the
    // row is gone.
    void KeepEditOnItsRow();

    ReportItemData* GetItemRecord(int nItem) const;
    void FreeItemRecord(int nItem);
    void DeleteAllItemsAndRecords();
    void SyncColumnStates();
    void ResizeColorSlots(ReportItemData* pData, int nColumns) const;
    void SetCellColor(bool bText, int nRow, int nColumn, COLORREF color, BOOL bRedraw);
    void ApplyItemStatesNow(int nItem, int nFlags, BOOL& bAllOk);
    int GetCellImage(int nItem, int nColumn) const;
    void SetRedrawFlag(BOOL bRedraw);
    void RepaintEmptyListIfOld();
    // Drawing came on: the edited row that could not be brought into view meanwhile is now.
    void ShowEditIfOwed();
    void PaintEmptyTip();
    BOOL IsValidItem(int nItem) const { return nItem >= 0 && nItem < GetItemCount(); }
    BOOL IsValidColumn(int nColumn) const { return nColumn >= 0 && nColumn < GetColumnCount(); }

    // Touched on the list's own thread only: header clicks change them there, and a loading
    // thread reaches them through GetSortKeys and SetSortKeys.
    CSortKeyArray m_arrSortKeys;
    BOOL m_bShowEmptyTips;
    CArray<ColumnState, const ColumnState&> m_arrColumnStates;
    CUIntArray m_arrEditableColumns;
    CString m_strEditStartText;
    CEdit* m_pEditor;
    BOOL m_bEditable;
    int m_nEditRow;
    int m_nEditColumn;
    ReportItemData* m_pEditItem;  // the record of the edited row, which the edit follows
    // The edit a click on the selected row planned: the row's record and the column (-1: none).
    ReportItemData* m_pPendingEditItem;
    int m_nPendingEditColumn;
    BOOL m_bDragBegan;  // a drag began since the last button press
    int m_nEditAlign;
    // Whether the list draws, and how drawing comes back on.
    CListDrawSwitch m_drawing;
    // The edited row is brought into view when drawing is on again (a list that does not draw
    // does not scroll either).
    BOOL m_bShowEditPending;
};
