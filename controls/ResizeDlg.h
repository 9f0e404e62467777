// Resizable dialog base: anchored child controls, a size grip in the corner and the window
// placement kept in the application profile.
#pragma once

#include <afxwin.h>

#include <vector>

// Draws a window again at once, frame included: the window itself first, then each child with
// all of its own children. A parent without WS_CLIPCHILDREN erases over its children, so they
// must come after it; one RedrawWindow with RDW_ALLCHILDREN leaves that order to the system, and
// under Wine a child painted before its parent is erased again (a button vanishes).
void RedrawWindowAndChildren(HWND hWnd);

// How one registered control follows the dialog's client area.
struct AnchorInfo {
    // Modes per axis (the same numbers on both): 0 keep, 1 stretch (far edge follows), 2 follow
    // (both edges follow), 3 centre at a fixed relative position, 4 scale with the client
    // area, 5 move and grow by given fractions of the change since the initial layout.
    enum { Keep = 0, Stretch = 1, Follow = 2, Centre = 3, Scale = 4, Ratio = 5 };

    UINT id = 0;
    UINT leftMode : 4;
    UINT rightMode : 4;
    UINT topMode : 4;
    UINT bottomMode : 4;
    UINT excludeFromErase : 1;
    // Kept as registered; the control and the place it left are drawn again after a move in any
    // case, as CResizeDlg::OnSize draws its whole client area after every layout.
    UINT repaintOnMove : 1;
    RECT rect = {};  // stored position in the dialog's client coordinates
    double horizontalRatio = 0;
    double horizontalGrowth = 0;
    double verticalRatio = 0;
    double verticalGrowth = 0;

    AnchorInfo()
        : leftMode(0), rightMode(0), topMode(0), bottomMode(0), excludeFromErase(0), repaintOnMove(0)
    {
    }
};

// The size grip: a scroll bar with the size-grip style that keeps to the parent's corner.
class CSizeGripExt : public CScrollBar {
public:
    CSizeGripExt() = default;
    ~CSizeGripExt() override;

    BOOL Create(CWnd* pParent, BOOL bVisible, BOOL bTriangular, BOOL bTransparent);
    void SetVisible(BOOL bVisible) { m_bVisible = bVisible; }
    BOOL IsVisibleFlag() const { return m_bVisible; }
    void UpdatePosition(CWnd* pParent);
    void SetTriangular(BOOL bTriangular);
    void SetTransparent(BOOL bTransparent);
    int GripWidth() const { return m_cxGrip; }
    int GripHeight() const { return m_cyGrip; }

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ApplyRegion();
    void CreateTransparentBitmaps();
    void DeleteTransparentBitmaps();

    BOOL m_bVisible = FALSE;
    int m_cxGrip = 0;
    int m_cyGrip = 0;
    BOOL m_bTriangular = FALSE;
    BOOL m_bTransparent = FALSE;
    CDC m_dcMem;
    CDC m_dcMask;
    CBitmap m_bmColor;
    CBitmap m_bmMask;
};

// Keeps a window's placement in the application profile (binary WINDOWPLACEMENT per entry,
// plus the show mode as the section's unnamed value).
class WindowPlacementStore {
public:
    BOOL SavePlacement(HWND hWnd, LPCTSTR entry, LPCTSTR section);
    BOOL RestorePlacement(HWND hWnd, LPCTSTR entry, LPCTSTR section);
    void ApplyDefault(HWND hWnd);
    void AdjustShowCommand(UINT* showCmd, UINT flags) const;
    static void CenterOnScreen(WINDOWPLACEMENT* wp);
    // A stored normal rectangle made fit to show: at least minSize (a reversed rectangle counts
    // as empty), no larger than the work area unless minSize is, and moved wholly onto the work
    // area when less than half of it lies there or its caption is above it. Screen coordinates.
    static RECT FitToWorkArea(const RECT& stored, SIZE minSize, const RECT& work);
    // Fits a placement read from the profile to the window's smallest tracking size and to the
    // work area of the monitor nearest to it, so that a value written on another desktop (a
    // monitor unplugged since) or a window sized down to nothing cannot open lost.
    static void FitPlacement(HWND hWnd, WINDOWPLACEMENT* wp);

    int m_nShowMode = 0;
    WINDOWPLACEMENT m_saved = {};
    WINDOWPLACEMENT m_default = {};
    BOOL m_bFirstRestore = TRUE;
    BOOL m_bApplied = FALSE;  // a stored or the default placement was applied to the window
};

class CResizeDlg : public CDialog {
public:
    CResizeDlg(UINT nIDTemplate, CWnd* pParent);
    ~CResizeDlg() override = default;

    // Registers a control; modes as in AnchorInfo, flags bit 0 exclude from erase, bit 1
    // repaint on move. Call after CResizeDlg::OnInitDialog.
    void AddControl(UINT id, int leftMode, int rightMode, int topMode, int bottomMode, int flags,
                    double horizontalRatio, double horizontalGrowth, double verticalRatio, double verticalGrowth);
    void HideSizeGrip();

    // Where one control goes for a client area change. edgeMask: bit 0 left, 1 top, 2 right,
    // 3 bottom. present is the control's current rectangle in client coordinates. Returns
    // FALSE when the control stays where it is; otherwise *pNew is its new rectangle and the
    // record's stored coordinates follow on the axes whose modes work from the last layout.
    static BOOL ComputeAnchoredRect(AnchorInfo& info, UINT edgeMask, const RECT& present, SIZE newClient,
                                    SIZE lastClient, SIZE initialClient, RECT* pNew);

    WindowPlacementStore m_placement;
    CString m_strPlacementEntry;
    std::vector<AnchorInfo> m_anchors;
    CRect m_rcLastClient;
    CRect m_rcInitialClient;
    int m_nMinTrackWidth = 0;
    int m_nMinTrackHeight = 0;
    BOOL m_bAllowHorizontal = TRUE;
    BOOL m_bAllowVertical = TRUE;
    UINT m_nLastSizingEdge = 0;
    CSizeGripExt m_grip;

protected:
    BOOL OnInitDialog() override;
    BOOL PlacedItself() const override { return m_placement.m_bApplied; }
    // Moves one anchored control (deferred into hdwp) without drawing it; OnSize draws after.
    HDWP RepositionControl(HDWP hdwp, AnchorInfo& info, UINT edgeMask, const CRect& newClient);
    // Places the children that no anchor moves, on every change of size but minimising, after
    // the anchored ones and before the one repaint of the client area: move them without drawing
    // (SWP_NOREDRAW), OnSize draws everything right after.
    virtual void LayOutUnanchored() {}

    afx_msg void OnSizing(UINT fwSide, LPRECT pRect);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
