// Control bars: status bar, toolbar and their layout along the parent's edges.
#include "afxext.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // The base size is the bar's current window size. With bStretch, the side along the edge takes
    // the parent's client width (horizontal) or height (vertical). For example, a 100×22
    // horizontal bar in an 800×600 client becomes 800×22.
    CRect rc;
    GetWindowRect(&rc);
    CSize size = rc.Size();
    if (bStretch) {
        CRect parent;
        if (CWnd* p = GetParent()) p->GetClientRect(&parent);
        if (bHorz)
            size.cx = parent.Width();
        else
            size.cy = parent.Height();
    }
    return size;
}

// Children are visited in Z order, and each visible control bar is carved off the remaining
// rectangle. The first bar reached therefore gets the outer edge, and later bars stack inside it.
void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag, LPRECT lpRectParam,
                          LPCRECT lpRectClient, BOOL bStretch)
{
    CRect rest;
    if (lpRectClient)
        rest = *lpRectClient;
    else
        GetClientRect(&rest);
    // With reposExtra, the area the bars share shrinks by the given borders before any bar is
    // placed.
    if (nFlag & reposExtra) {
        // lpRectParam holds borders to keep free around the leftover area.
        if (lpRectParam) rest.DeflateRect(lpRectParam->left, lpRectParam->top, lpRectParam->right, lpRectParam->bottom);
    }
    HWND hLeftOver = nullptr;
    for (HWND h = ::GetTopWindow(m_hWnd); h; h = ::GetNextWindow(h, GW_HWNDNEXT)) {
        UINT id = (UINT)::GetDlgCtrlID(h);
        // An nIDLeftOver of 0 means there is no leftover window to size.
        if (id == nIDLeftOver && nIDLeftOver != 0) hLeftOver = h;
        // The ID range is inclusive at both ends.
        if (id < nIDFirst || id > nIDLast) continue;
        CWnd* pWnd = FromHandlePermanent(h);
        // A bar that is hidden itself takes no room; its parent's visibility does not count (a
        // parent lays its bars out with its drawing off while it is sized).
        if (!pWnd || !pWnd->IsKindOf(RUNTIME_CLASS(CControlBar)) || !(::GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE))
            continue;
        CControlBar* pBar = static_cast<CControlBar*>(pWnd);
        DWORD align = pBar->m_dwStyle & CBRS_ALIGN_ANY;
        // A bar with no alignment bits counts as horizontal and falls through to the bottom branch
        // below.
        BOOL bHorz = (align & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0 || align == 0;
        CSize size = pBar->CalcFixedLayout(bStretch, bHorz);
        CRect r;
        // Example: client 0,0,800,600, a top bar 28 high, then a bottom bar 22 high, all
        // stretched. The top bar gets (0,0,800,28) and the bottom bar gets (0,578,800,600). The
        // rest is then (0,28,800,578).
        if (align & CBRS_ALIGN_TOP) {
            r.SetRect(rest.left, rest.top, rest.left + (bStretch ? rest.Width() : size.cx), rest.top + size.cy);
            rest.top += size.cy;
        } else if (align & CBRS_ALIGN_LEFT) {
            r.SetRect(rest.left, rest.top, rest.left + size.cx, rest.top + (bStretch ? rest.Height() : size.cy));
            rest.left += size.cx;
        } else if (align & CBRS_ALIGN_RIGHT) {
            r.SetRect(rest.right - size.cx, rest.top, rest.right, rest.top + (bStretch ? rest.Height() : size.cy));
            rest.right -= size.cx;
        } else {
            r.SetRect(rest.left, rest.bottom - size.cy, rest.left + (bStretch ? rest.Width() : size.cx), rest.bottom);
            rest.bottom -= size.cy;
        }
        // In query mode nothing moves; only the leftover rectangle is computed.
        if (!(nFlag & reposQuery)) pBar->SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(),
                                                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (nFlag & reposQuery) {
        // In query mode the caller receives the leftover rectangle through lpRectParam. Without
        // lpRectParam, the query result is lost.
        if (lpRectParam) *lpRectParam = rest;
        return;
    }
    // The leftover window, if found, fills exactly what the bars left over.
    if (hLeftOver)
        ::SetWindowPos(hLeftOver, nullptr, rest.left, rest.top, rest.Width(), rest.Height(),
                       SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------------------------
// CStatusBar

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
    ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID)
{
    // Only the CBRS_ bits are kept for layout. The other bits of dwStyle go to the window style.
    m_dwStyle = dwStyle & CBRS_ALL;
    // The bar is placed by RepositionBars, not by the control itself.
    DWORD wndStyle = (dwStyle & ~CBRS_ALL) | dwCtrlStyle | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER |
                     CCS_NORESIZE;
    // The control is created with no size. Its height is set below, once its font is known.
    CRect rc(0, 0, 0, 0);
    if (!CWnd::Create(STATUSCLASSNAMEW, nullptr, wndStyle, rc, pParentWnd, nID)) return FALSE;
    // The control's own height for its font.
    HDC hdc = ::GetDC(m_hWnd);
    // The bar's own font is selected so that the measured height matches the text it draws.
    HGDIOBJ old = ::SelectObject(hdc, (HGDIOBJ)SendMessage(WM_GETFONT));
    TEXTMETRICW tm = {};
    ::GetTextMetricsW(hdc, &tm);
    ::SelectObject(hdc, old);
    ::ReleaseDC(m_hWnd, hdc);
    // Height is the font height plus two borders plus 6 pixels: tmHeight 16 with 1-pixel borders
    // gives 24. CalcFixedLayout later reads this height from the window rect.
    int height = tm.tmHeight + 2 * ::GetSystemMetrics(SM_CYBORDER) + 6;
    SetWindowPos(nullptr, 0, 0, 100, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    return TRUE;
}

// Rebuilds all panes. A non-separator pane takes its string resource as text and that text's width
// in the bar's font. A separator keeps width 0 and empty text. A null lpIDArray gives panes with
// ID 0.
BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    m_panes.clear();
    for (int i = 0; i < nIDCount; ++i) {
        Pane pane = {lpIDArray ? lpIDArray[i] : 0, SBPS_NORMAL, 0, CString()};
        if (pane.id != ID_SEPARATOR) {
            wchar_t buf[256] = {};
            // Strings are read up to 255 characters. A missing resource leaves the text empty, so
            // the measured width is 0.
            if (::LoadStringW(AfxGetResourceHandle(), pane.id, buf, 256) > 0) pane.text = buf;
            CClientDC dc(this);
            HGDIOBJ old = ::SelectObject(dc.m_hDC, (HGDIOBJ)SendMessage(WM_GETFONT));
            pane.cx = dc.GetTextExtent(pane.text).cx;
            ::SelectObject(dc.m_hDC, old);
        }
        m_panes.push_back(pane);
    }
    // The parts must exist in the control before texts are sent to them by index.
    UpdateParts();
    // FALSE avoids a repaint for every pane.
    for (int i = 0; i < nIDCount; ++i) SetPaneText(i, m_panes[(size_t)i].text, FALSE);
    return TRUE;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    // An out-of-range index is silently ignored.
    if (nIndex < 0 || nIndex >= (int)m_panes.size()) return;
    Pane& pane = m_panes[(size_t)nIndex];
    pane.id = nID;
    pane.style = nStyle;
    pane.cx = cxWidth;
    UpdateParts();
    // The text is resent because SB_SETTEXT carries the drawing type, so the new style only shows
    // once the text goes again.
    SetPaneText(nIndex, pane.text, TRUE);
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    // No range check here: the caller must pass an index below the pane count.
    const Pane& pane = m_panes[(size_t)nIndex];
    nID = pane.id;
    nStyle = pane.style;
    cxWidth = pane.cx;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= (int)m_panes.size()) return;
    m_panes[(size_t)nIndex].style = nStyle;
    UpdateParts();
    SetPaneText(nIndex, m_panes[(size_t)nIndex].text, TRUE);
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate)
{
    if (nIndex < 0 || nIndex >= (int)m_panes.size()) return FALSE;
    Pane& pane = m_panes[(size_t)nIndex];
    pane.text = lpszNewText ? lpszNewText : L"";
    // Only the drawing-type bits travel, ORed into wParam beside the index. For example, pane 2
    // with SBT_POPOUT sends 0x0202.
    UINT type = pane.style & (SBT_NOBORDERS | SBT_POPOUT | SBT_OWNERDRAW);
    BOOL ok = (BOOL)SendMessage(SB_SETTEXTW, (WPARAM)(nIndex | type), (LPARAM)(LPCWSTR)pane.text);
    if (bUpdate) UpdateWindow();
    return ok;
}

// Returns the first pane with a matching ID, or -1 if none matches.
int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == nIDFind) return (int)i;
    return -1;
}

// Each fixed pane gets its text width plus an edge. Stretch panes share what the fixed panes and
// the size grip leave, but never less than their own width.
void CStatusBar::UpdateParts()
{
    // Nothing is done with no panes, or before the window exists.
    if (m_panes.empty() || !m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    const int edge = 2 * ::GetSystemMetrics(SM_CXEDGE) + 2;
    int fixed = 0;
    int stretchCount = 0;
    for (const Pane& pane : m_panes) {
        if (pane.style & SBPS_STRETCH)
            ++stretchCount;
        else
            fixed += pane.cx + edge;
    }
    int grip = (GetStyle() & SBARS_SIZEGRIP) ? ::GetSystemMetrics(SM_CXVSCROLL) : 0;
    // Example: client 500, edge 6, panes {stretch 0, fixed 60, fixed 40}, grip 17. Then fixed is
    // 112 and spare is 371, so the edges are 371, 437, 483, and the last becomes -1.
    int spare = client.Width() - grip - fixed;
    std::vector<int> edges;
    int x = 0;
    for (const Pane& pane : m_panes) {
        int w = pane.cx + edge;
        if ((pane.style & SBPS_STRETCH) && stretchCount > 0) w = std::max(pane.cx + edge, spare / stretchCount);
        x += w;
        edges.push_back(x);
    }
    // An edge of -1 makes the last part reach the control's right side, including any rounding
    // left over.
    edges.back() = -1;  // the last part runs to the end
    SendMessage(SB_SETPARTS, (WPARAM)edges.size(), (LPARAM)edges.data());
}

void CStatusBar::OnSize(UINT nType, int cx, int cy)
{
    CControlBar::OnSize(nType, cx, cy);
    // Recomputing on every resize keeps the stretch panes filling the new width.
    UpdateParts();
}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    CSize size = CControlBar::CalcFixedLayout(bStretch, bHorz);
    return size;
}

// ---------------------------------------------------------------------------------------------
// CToolBar

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID)
{
    // As with the status bar, only the CBRS_ bits stay in m_dwStyle.
    m_dwStyle = dwStyle & CBRS_ALL;
    // The borders are stored for CalcFixedLayout, which adds them around the buttons' extent.
    SetBorders(rcBorders.left, rcBorders.top, rcBorders.right, rcBorders.bottom);
    DWORD wndStyle = (dwStyle & ~CBRS_ALL) | dwCtrlStyle | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER |
                     CCS_NORESIZE;
    // CBRS_TOOLTIPS is turned into the toolbar control's own tooltip style.
    if (m_dwStyle & CBRS_TOOLTIPS) wndStyle |= TBSTYLE_TOOLTIPS;
    if (!CWnd::Create(TOOLBARCLASSNAMEW, nullptr, wndStyle, CRect(0, 0, 100, 30), pParentWnd, nID)) return FALSE;
    // Must be sent before any button is added, so the control knows the TBBUTTON layout it will
    // receive.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    return TRUE;
}

// Images are numbered in order among non-separator buttons only. For example, {A, separator, B}
// gives A image 0 and B image 1. A null array adds nIDCount buttons with no image and command 0.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    while (SendMessage(TB_BUTTONCOUNT) > 0) SendMessage(TB_DELETEBUTTON, 0);
    int image = 0;
    for (int i = 0; i < nIDCount; ++i) {
        TBBUTTON b = {};
        b.fsState = TBSTATE_ENABLED;
        if (!lpIDArray) {
            b.iBitmap = I_IMAGENONE;
            b.fsStyle = TBSTYLE_BUTTON;
        } else if (lpIDArray[i] == ID_SEPARATOR) {
            b.fsStyle = TBSTYLE_SEP;
        } else {
            b.idCommand = (int)lpIDArray[i];
            b.iBitmap = image++;
            b.fsStyle = TBSTYLE_BUTTON;
        }
        // Stops at the first button the control refuses; buttons already added stay.
        if (!SendMessage(TB_ADDBUTTONSW, 1, (LPARAM)&b)) return FALSE;
    }
    return TRUE;
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage)
{
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_BYINDEX | TBIF_COMMAND | TBIF_STYLE | TBIF_STATE | TBIF_IMAGE;
    info.idCommand = (int)nID;
    info.fsStyle = (BYTE)LOWORD(nStyle);
    // nStyle packs the toolbar style in its low word and the state in its high word, with
    // TBSTATE_ENABLED flipped, so a high word of 0 means enabled. The XOR here turns it back: 0
    // gives TBSTATE_ENABLED, and TBSTATE_ENABLED gives 0 (disabled).
    info.fsState = (BYTE)(HIWORD(nStyle) ^ TBSTATE_ENABLED);
    info.iImage = iImage;
    SendMessage(TB_SETBUTTONINFOW, nIndex, (LPARAM)&info);
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const
{
    TBBUTTON b = {};
    SendMessage(TB_GETBUTTON, nIndex, (LPARAM)&b);
    nID = (UINT)b.idCommand;
    // This is the inverse of the packing in SetButtonInfo, so values round-trip between the two.
    nStyle = MAKELONG(b.fsStyle, (BYTE)(b.fsState ^ TBSTATE_ENABLED));
    iImage = b.iBitmap;
}

UINT CToolBar::GetButtonStyle(int nIndex) const
{
    UINT id, style;
    int image;
    GetButtonInfo(nIndex, id, style, image);
    return style;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    UINT id, style;
    int image;
    GetButtonInfo(nIndex, id, style, image);
    // Resends the same ID and image with the new style, since SetButtonInfo always writes all
    // three.
    SetButtonInfo(nIndex, id, nStyle, image);
}

UINT CToolBar::GetItemID(int nIndex) const
{
    TBBUTTON b = {};
    SendMessage(TB_GETBUTTON, nIndex, (LPARAM)&b);
    return (UINT)b.idCommand;
}

BOOL CToolBar::SetButtonText(int nIndex, LPCTSTR lpszText)
{
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_BYINDEX | TBIF_TEXT;
    info.pszText = const_cast<LPWSTR>(lpszText);
    return (BOOL)SendMessage(TB_SETBUTTONINFOW, nIndex, (LPARAM)&info);
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage)
{
    // MAKELONG packs cx into the low word and cy into the high word; each must fit in 16 bits.
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(sizeImage.cx, sizeImage.cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(sizeButton.cx, sizeButton.cy));
}

CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    SIZE max = {0, 0};
    SendMessage(TB_GETMAXSIZE, 0, (LPARAM)&max);
    // The buttons' full extent plus the stored borders. Stretching then works as in the base
    // class.
    CSize size(max.cx + m_cxLeftBorder + m_cxRightBorder, max.cy + m_cyTopBorder + m_cyBottomBorder);
    if (bStretch) {
        CRect parent;
        if (CWnd* p = GetParent()) p->GetClientRect(&parent);
        if (bHorz)
            size.cx = parent.Width();
        else
            size.cy = parent.Height();
    }
    return size;
}
