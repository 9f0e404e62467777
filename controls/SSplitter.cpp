// Pane divider.
#include "SSplitter.h"

#include "ResizeDlg.h"

namespace {

const wchar_t kPositionEntry[] = L"VertSplitPos";

// The section name's fixed part, code unit by code unit: earlier runs stored the position
// under exactly this name, so it must not be "corrected".
const wchar_t kSectionPrefix[] = {0x7073, 0x746C, 0x695C, 0x696E, 0x5F74, 0x0076, 0x0048, 0x006F, 0x0072, 0x0069,
                                  0x007A, 0x0053, 0x0070, 0x006C, 0x0069, 0x0074, 0x0050, 0x006F, 0x0073, 0};

}  // namespace

BEGIN_MESSAGE_MAP(CSSplitter, CStatic)
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_CAPTURECHANGED()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
END_MESSAGE_MAP()

CSSplitter::CSSplitter() = default;

CString CSSplitter::GetSectionName() const
{
    CString s(kSectionPrefix);
    s.AppendFormat(L"%u", m_nID);
    return s;
}

BOOL CSSplitter::Create(DWORD dwStyle, CWnd* pParent, CWnd* pPane1, CWnd* pPane2, UINT nID, const RECT& rect,
                        int nMin1, int nMin2)
{
    m_nID = nID;
    // Without the divider's window the panes must stay where they are: given a null parent they
    // would become top-level windows.
    if (!CStatic::Create(L"", dwStyle, rect, pParent, nID) || !m_hWnd) return FALSE;
    if (pPane1 && pPane1->m_hWnd) {
        pPane1->SetParent(this);
        pPane1->SetOwner(pParent);
    }
    if (pPane2 && pPane2->m_hWnd) {
        pPane2->SetParent(this);
        pPane2->SetOwner(pParent);
        // Tab goes through the panes in z-order: the first pane before the second.
        if (pPane1 && pPane1->m_hWnd)
            pPane2->SetWindowPos(pPane1, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    m_nMinLeft = nMin1;
    m_nMinRight = nMin2;
    if (dwStyle & 1) InitVertical(pParent, pPane1, pPane2, nMin1, nMin2);
    return TRUE;
}

BOOL CSSplitter::PreCreateWindow(CREATESTRUCT& cs)
{
    // A static control sees the mouse only with SS_NOTIFY.
    cs.style |= SS_NOTIFY;
    // The dialog manager looks for tab stops (Tab, Shift+Tab, the first focus) only among the
    // dialog's own children and inside children that are control parents: without it the panes
    // could not be reached from the keyboard.
    cs.dwExStyle |= WS_EX_CONTROLPARENT;
    return CStatic::PreCreateWindow(cs);
}

void CSSplitter::InitVertical(CWnd*, CWnd* pLeft, CWnd* pRight, int nMinLeft, int nMinRight)
{
    m_pLeft = pLeft;
    m_pRight = pRight;
    m_nMinLeft = nMinLeft;
    m_nMinRight = nMinRight;
    m_bSplitActive = TRUE;
    CWinApp* app = AfxGetApp();
    int pos = app ? (int)app->GetProfileInt(GetSectionName(), kPositionEntry, 2 * m_nMinLeft) : 2 * m_nMinLeft;
    CRect client;
    GetClientRect(&client);
    m_rcLeft.SetRect(client.left, client.top, pos, client.bottom);
    if (!m_bLeftHidden) {
        SetVerticalPos(pos + m_nBarWidth / 2);
        m_nLeftWidth = m_rcLeft.Width();
    } else {
        if (m_pLeft->GetSafeHwnd()) m_pLeft->ShowWindow(SW_HIDE);
        FillWithRightPane();
    }
}

int CSSplitter::ClampPosition(int x) const
{
    CRect client;
    GetClientRect(&client);
    if (x > client.right - m_nMinRight) x = client.right - m_nMinRight;
    if (x < client.left + m_nMinLeft) x = client.left + m_nMinLeft;
    return x;
}

void CSSplitter::SetVerticalPos(int x) { Layout(x, TRUE); }

BOOL CSSplitter::MovePane(CWnd* pPane, const CRect& rect, BOOL bRedraw)
{
    if (!pPane->GetSafeHwnd()) return FALSE;
    CRect now;
    pPane->GetWindowRect(&now);
    ScreenToClient(&now);
    if (now == rect) return FALSE;
    pPane->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRedraw ? 0 : SWP_NOREDRAW));
    return TRUE;
}

void CSSplitter::Layout(int x, BOOL bRedrawNow)
{
    CRect client;
    GetClientRect(&client);
    m_rcBar.SetRect(x - m_nBarWidth, client.top, x + m_nBarWidth, client.bottom);
    m_rcLeft.SetRect(client.left, client.top, x - m_nBarWidth / 2, client.bottom);
    m_rcRight.SetRect(m_rcLeft.right + m_nBarWidth, client.top, client.right, client.bottom);
    // A pane already in its place is left alone: a click on the bar without a move, or a live
    // drag held at its limit, must not draw both panes again each time.
    const BOOL movedLeft = MovePane(m_pLeft, m_rcLeft, bRedrawNow);
    const BOOL movedRight = MovePane(m_pRight, m_rcRight, bRedrawNow);
    if ((movedLeft || movedRight) && bRedrawNow) RedrawPanes();
}

void CSSplitter::FillWithRightPane(BOOL bRedrawNow)
{
    CRect client;
    GetClientRect(&client);
    if (MovePane(m_pRight, client, bRedrawNow) && bRedrawNow) RedrawPanes();
}

void CSSplitter::RedrawPanes()
{
    // A moved pane keeps the pixels it was copied with (a list moved left shows its old columns
    // and scroll bar at the new place) and the divider's own erase paints over the panes. Draw
    // the divider and both panes with all their children again, the divider first.
    RedrawWindowAndChildren(m_hWnd);
}

void CSSplitter::OnSize(UINT nType, int cx, int cy)
{
    CStatic::OnSize(nType, cx, cy);
    if (!m_bSplitActive) return;
    // Sized by its parent: the panes follow without drawing anything, and whoever sized the
    // divider draws it again with its panes (the resizable dialog draws its whole client area
    // once per change of size). Drawing them here as well would paint the full list twice per
    // step of a sizing with the mouse.
    if (m_bLeftHidden) {
        FillWithRightPane(FALSE);
    } else {
        // The remembered width does not change here, so shrinking and growing the window
        // again brings the bar back where it was.
        Layout(ClampPosition(m_nBarWidth / 2 + m_nLeftWidth), FALSE);
    }
}

LRESULT CSSplitter::OnPrintClient(WPARAM wParam, LPARAM lParam)
{
    // A themed pane asks its parent for what lies behind it (DrawThemeParentBackground: the DC is
    // the pane's own, its origin moved to the divider's). Behind a pane lies only the pane, so it
    // gets its own background, not the divider's button face. Under Wine the folder tree in the
    // explorer style asks for its whole client area on every paint (its expand glyphs are partly
    // transparent) and then draws its labels on the window colour: without this the tree would
    // show grey with a white box round each label. Windows fills the tree with its own
    // background colour and never gets here for it.
    HDC dc = reinterpret_cast<HDC>(wParam);
    CRect box;
    if (!m_bPrintingPane && dc && ::GetClipBox(dc, &box) != ERROR && !box.IsRectEmpty()) {
        for (CWnd* pane : {m_pLeft, m_pRight}) {
            if (!pane || !pane->m_hWnd || !pane->IsWindowVisible()) continue;
            CRect client;
            pane->GetClientRect(&client);
            pane->MapWindowPoints(this, &client);
            CRect inside;
            if (!inside.IntersectRect(&box, &client) || inside != box) continue;
            // The pane's own coordinates, and its own erasing (its background colour, whatever
            // it was set to).
            POINT origin;
            ::OffsetViewportOrgEx(dc, client.left, client.top, &origin);
            m_bPrintingPane = TRUE;
            pane->SendMessage(WM_ERASEBKGND, wParam, 0);
            m_bPrintingPane = FALSE;
            ::SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
            return 0;
        }
    }
    return Default();
}

void CSSplitter::DrawOutline()
{
    CWnd* pParent = GetParent();
    if (!pParent) return;
    CRect rcParent;
    pParent->GetWindowRect(&rcParent);
    CWindowDC dc(pParent);
    CBrush brush(::GetSysColor(COLOR_BTNFACE));
    CBrush* pOld = dc.SelectObject(&brush);
    int x = m_rcBar.left + (m_rcDrag.left - rcParent.left) + m_nBarWidth;
    int y = m_rcDrag.top - rcParent.top;
    dc.PatBlt(x, y, m_nBarWidth, m_rcDrag.Height(), PATINVERT);
    dc.SelectObject(pOld);
}

void CSSplitter::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_bSplitActive && m_rcBar.PtInRect(point)) {
        GetWindowRect(&m_rcDrag);
        m_bDragging = TRUE;
        m_ptStart = m_ptLast = CPoint(point.x, 0);
        if (!m_bFullDrag) DrawOutline();
        SetCapture();
        m_hWndPrevFocus = ::SetFocus(m_hWnd);
        ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEWE));
        m_bButtonDown = TRUE;
    }
    CStatic::OnLButtonDown(nFlags, point);
}

void CSSplitter::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_rcBar.PtInRect(point)) ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEWE));
    if (m_bDragging) {
        int x = ClampPosition(point.x);
        if (!m_bFullDrag) {
            DrawOutline();  // erase at the old place
            m_rcDrag.OffsetRect(x - m_ptLast.x, 0);
            DrawOutline();
            m_ptLast = CPoint(x, 0);
        } else {
            SetVerticalPos(x);
            m_nLeftWidth = m_rcLeft.Width();
        }
    }
    CStatic::OnMouseMove(nFlags, point);
}

void CSSplitter::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_bDragging && m_bButtonDown) {
        int x = ClampPosition(point.x);
        if (!m_bFullDrag) DrawOutline();
        m_bDragging = FALSE;
        SetVerticalPos(x);
        m_nLeftWidth = m_rcLeft.Width();
        m_bButtonDown = FALSE;
        ::ReleaseCapture();
        // The bar held the focus only to see Esc during the drag.
        RestorePrevFocus();
    }
    CStatic::OnLButtonUp(nFlags, point);
}

void CSSplitter::CancelDrag()
{
    if (!m_bFullDrag) DrawOutline();
    // Cleared first: releasing the capture comes back here through WM_CAPTURECHANGED.
    m_bDragging = FALSE;
    m_bButtonDown = FALSE;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    RestorePrevFocus();
}

void CSSplitter::RestorePrevFocus()
{
    const HWND prev = m_hWndPrevFocus;
    m_hWndPrevFocus = nullptr;
    if (::GetFocus() != m_hWnd) return;
    if (prev && prev != m_hWnd && ::IsWindow(prev) && ::IsWindowVisible(prev))
        ::SetFocus(prev);
    else
        FocusVisiblePane();
}

void CSSplitter::FocusVisiblePane()
{
    for (CWnd* pane : {m_pLeft, m_pRight})
        if (pane->GetSafeHwnd() && pane->IsWindowVisible() && pane->IsWindowEnabled()) {
            pane->SetFocus();
            return;
        }
}

BOOL CSSplitter::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE && m_bDragging) CancelDrag();
    return CStatic::PreTranslateMessage(pMsg);
}

void CSSplitter::OnCaptureChanged(CWnd* pWnd)
{
    // Losing the mouse to another window in the middle of a drag ends it as Esc would,
    // rather than leaving a drag that no button-up will finish.
    if (m_bDragging && pWnd->GetSafeHwnd() != m_hWnd) CancelDrag();
    CStatic::OnCaptureChanged(pWnd);
}

void CSSplitter::HideLeftPane()
{
    if (!m_bSplitActive || m_bLeftHidden || !m_pRight->GetSafeHwnd()) return;
    m_bLeftHidden = TRUE;
    m_rcBar.SetRectEmpty();
    // A hidden pane that keeps the focus leaves it to its parent, this divider, where no key
    // does anything: the pane that stays takes it.
    const HWND focus = ::GetFocus();
    const BOOL hadFocus = m_pLeft->GetSafeHwnd() && focus && (focus == m_pLeft->m_hWnd || ::IsChild(m_pLeft->m_hWnd, focus));
    if (m_pLeft->GetSafeHwnd()) m_pLeft->ShowWindow(SW_HIDE);
    if (hadFocus) m_pRight->SetFocus();
    FillWithRightPane();
}

void CSSplitter::ShowLeftPane()
{
    if (!m_bSplitActive) return;
    m_bLeftHidden = FALSE;
    m_nLeftWidth = m_rcLeft.Width();
    if (m_pLeft->GetSafeHwnd()) m_pLeft->ShowWindow(SW_SHOW);
    SetVerticalPos(m_nBarWidth / 2 + m_rcLeft.right);
}

void CSSplitter::OnDestroy()
{
    CWnd::OnDestroy();
    if (!m_rcLeft.IsRectEmpty()) {
        if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(GetSectionName(), kPositionEntry, m_rcLeft.right);
    }
}
