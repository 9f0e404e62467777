// Pane divider: two child panes side by side with a draggable bar between them; the bar's
// position is kept in the application profile.
#pragma once

#include <afxwin.h>

class CSSplitter : public CStatic {
public:
    CSSplitter();
    ~CSSplitter() override = default;

    // style bit 0 asks for the left-right split at once. The panes become children of the
    // divider; their owner stays the parent.
    BOOL Create(DWORD dwStyle, CWnd* pParent, CWnd* pPane1, CWnd* pPane2, UINT nID, const RECT& rect, int nMin1,
                int nMin2);
    void InitVertical(CWnd* pOwner, CWnd* pLeft, CWnd* pRight, int nMinLeft, int nMinRight);
    void SetFullDrag(BOOL bFullDrag) { m_bFullDrag = bFullDrag; }
    void HideLeftPane();
    void ShowLeftPane();
    BOOL IsLeftPaneShown() const { return !m_bLeftHidden; }
    BOOL IsDragging() const { return m_bDragging; }

    // The profile section of this divider's position.
    CString GetSectionName() const;
    int ClampPosition(int x) const;
    // The narrowest client width at which both panes keep their minimum widths (the left pane
    // counts while hidden too: it can be shown again at any size).
    int GetMinimumWidth() const { return m_nMinLeft + m_nBarWidth + m_nMinRight; }
    int GetMinLeftWidth() const { return m_nMinLeft; }
    int GetMinRightWidth() const { return m_nMinRight; }
    const CRect& LeftRect() const { return m_rcLeft; }
    const CRect& RightRect() const { return m_rcRight; }
    const CRect& BarRect() const { return m_rcBar; }

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void SetVerticalPos(int x);
    // Lays the panes out with the bar at x. bRedrawNow: draw what moved at once (a drag, F9);
    // else draw nothing (the parent sized the divider and draws it, panes included, itself).
    void Layout(int x, BOOL bRedrawNow);
    void FillWithRightPane(BOOL bRedrawNow = TRUE);
    void RedrawPanes();
    // Moves a pane to rect (divider client coordinates), without any drawing unless bRedraw;
    // FALSE when it has no window or is there already.
    BOOL MovePane(CWnd* pPane, const CRect& rect, BOOL bRedraw);
    void DrawOutline();
    void CancelDrag();
    // Gives the focus the bar took for a drag back (to a pane when that window is gone).
    void RestorePrevFocus();
    void FocusVisiblePane();

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnPrintClient(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CWnd* m_pLeft = nullptr;
    CWnd* m_pRight = nullptr;
    BOOL m_bPrintingPane = FALSE;  // a pane is drawing its own background for a request
    int m_nMinLeft = 0;
    int m_nMinRight = 0;
    int m_nBarWidth = 3;
    UINT m_nID = 0;
    int m_nLeftWidth = 0;
    CRect m_rcLeft;
    CRect m_rcRight;
    CRect m_rcBar;
    CRect m_rcDrag;
    BOOL m_bSplitActive = FALSE;
    BOOL m_bButtonDown = FALSE;
    BOOL m_bDragging = FALSE;
    BOOL m_bLeftHidden = FALSE;
    BOOL m_bFullDrag = FALSE;
    CPoint m_ptStart;
    CPoint m_ptLast;
    HWND m_hWndPrevFocus = nullptr;
};
