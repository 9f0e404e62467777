// Resizable dialog base, size grip and window placement store.
#include "ResizeDlg.h"

#include <algorithm>

namespace {

const wchar_t kPositionSection[] = L"Position";

// Size of the stored placement value; anything else counts as nothing stored.
const UINT kPlacementBytes = 44;
static_assert(sizeof(WINDOWPLACEMENT) == kPlacementBytes, "stored form is the 44-byte WINDOWPLACEMENT");

CRect ChildRectInClient(CWnd* pParent, HWND hChild)
{
    CRect r;
    ::GetWindowRect(hChild, &r);
    pParent->ScreenToClient(&r);
    return r;
}

}  // namespace

void RedrawWindowAndChildren(HWND hWnd)
{
    if (!::IsWindow(hWnd)) return;
    ::RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_NOCHILDREN);
    for (HWND child = ::GetWindow(hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::RedrawWindow(child, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// ---------------------------------------------------------------------------------------------
// CSizeGripExt

CSizeGripExt::~CSizeGripExt() { DeleteTransparentBitmaps(); }

BOOL CSizeGripExt::Create(CWnd* pParent, BOOL bVisible, BOOL bTriangular, BOOL bTransparent)
{
    BOOL ok = CScrollBar::Create(WS_CHILD | WS_CLIPSIBLINGS | SBS_SIZEGRIP, CRect(0, 0, 0, 0), pParent, 0);
    if (ok) {
        SetTriangular(bTriangular);
        SetTransparent(bTransparent);
        m_bVisible = bVisible;
        UpdatePosition(pParent);
    }
    return ok;
}

BOOL CSizeGripExt::PreCreateWindow(CREATESTRUCT& cs)
{
    m_cxGrip = ::GetSystemMetrics(SM_CXVSCROLL);
    m_cyGrip = ::GetSystemMetrics(SM_CYHSCROLL);
    cs.cx = m_cxGrip;
    cs.cy = m_cyGrip;
    return CScrollBar::PreCreateWindow(cs);
}

void CSizeGripExt::UpdatePosition(CWnd* pParent)
{
    if (!m_hWnd || !pParent) return;
    CRect rc;
    pParent->GetClientRect(&rc);
    SetWindowPos(&CWnd::wndBottom, rc.right - m_cxGrip, rc.bottom - m_cyGrip, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | (m_bVisible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void CSizeGripExt::ApplyRegion()
{
    if (!m_hWnd) return;
    if (m_bTriangular) {
        POINT pts[3] = {{0, m_cyGrip}, {m_cxGrip, m_cyGrip}, {m_cxGrip, 0}};
        CRgn rgn;
        rgn.CreatePolygonRgn(pts, 3, WINDING);
        // The window owns the region from here on.
        SetWindowRgn((HRGN)rgn.Detach(), IsWindowVisible());
    } else {
        SetWindowRgn(nullptr, IsWindowVisible());
    }
}

void CSizeGripExt::SetTriangular(BOOL bTriangular)
{
    m_bTriangular = bTriangular;
    ApplyRegion();
}

void CSizeGripExt::CreateTransparentBitmaps()
{
    CClientDC dc(this);
    m_dcMem.CreateCompatibleDC(&dc);
    m_dcMask.CreateCompatibleDC(&dc);
    m_bmColor.CreateCompatibleBitmap(&dc, m_cxGrip, m_cyGrip);
    m_bmMask.CreateBitmap(m_cxGrip, m_cyGrip, 1, 1, nullptr);
}

void CSizeGripExt::DeleteTransparentBitmaps()
{
    m_dcMem.DeleteDC();
    m_dcMask.DeleteDC();
    m_bmColor.DeleteObject();
    m_bmMask.DeleteObject();
}

void CSizeGripExt::SetTransparent(BOOL bTransparent)
{
    if (bTransparent && !m_bTransparent)
        CreateTransparentBitmaps();
    else if (!bTransparent && m_bTransparent)
        DeleteTransparentBitmaps();
    m_bTransparent = bTransparent;
}

LRESULT CSizeGripExt::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        if (m_bTransparent) {
            CPaintDC dc(this);
            CBitmap* pOldColor = m_dcMem.SelectObject(&m_bmColor);
            CBitmap* pOldMask = m_dcMask.SelectObject(&m_bmMask);
            // The grip paints itself into the memory DC; its background (the pixel at 0,0)
            // becomes the colour that the mask leaves out.
            CScrollBar::WindowProc(WM_PAINT, (WPARAM)m_dcMem.m_hDC, 0);
            m_dcMem.SetBkColor(m_dcMem.GetPixel(0, 0));
            m_dcMask.BitBlt(0, 0, m_cxGrip, m_cyGrip, &m_dcMem, 0, 0, SRCCOPY);
            m_dcMem.BitBlt(0, 0, m_cxGrip, m_cyGrip, &m_dcMask, 0, 0, 0x220326);
            dc.BitBlt(0, 0, m_cxGrip, m_cyGrip, &m_dcMask, 0, 0, SRCAND);
            dc.BitBlt(0, 0, m_cxGrip, m_cyGrip, &m_dcMem, 0, 0, SRCPAINT);
            m_dcMem.SelectObject(pOldColor);
            m_dcMask.SelectObject(pOldMask);
            return 0;
        }
        break;
    case WM_DESTROY:
        DeleteTransparentBitmaps();
        m_bTransparent = FALSE;
        break;
    case WM_SETTINGCHANGE: {
        CRect rc;
        GetWindowRect(&rc);
        if (CWnd* pParent = GetParent()) pParent->ScreenToClient(&rc);
        m_cxGrip = ::GetSystemMetrics(SM_CXVSCROLL);
        m_cyGrip = ::GetSystemMetrics(SM_CYHSCROLL);
        if (m_bTransparent) {
            DeleteTransparentBitmaps();
            CreateTransparentBitmaps();
        }
        if (m_bTriangular) ApplyRegion();
        // Keep the bottom-right corner where it was.
        SetWindowPos(nullptr, rc.right - m_cxGrip, rc.bottom - m_cyGrip, m_cxGrip, m_cyGrip,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    }
    // Answering HTBOTTOMRIGHT from the grip's own hit test lets Windows size the dialog, but
    // Wine sizes the grip itself. Starting the dialog's sizing loop from a click does the
    // same on both: the grip takes the click and asks its parent for a size from that corner.
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, (GetExStyle() & WS_EX_LAYOUTRTL) ? IDC_SIZENESW : IDC_SIZENWSE));
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (CWnd* pParent = GetParent()) {
            POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
            ClientToScreen(&pt);
            const WPARAM corner = (GetExStyle() & WS_EX_LAYOUTRTL) ? WMSZ_BOTTOMLEFT : WMSZ_BOTTOMRIGHT;
            pParent->SendMessage(WM_SYSCOMMAND, SC_SIZE | corner, MAKELPARAM(pt.x, pt.y));
        }
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    }
    return CScrollBar::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// WindowPlacementStore

BOOL WindowPlacementStore::SavePlacement(HWND hWnd, LPCTSTR entry, LPCTSTR section)
{
    m_saved.length = kPlacementBytes;
    if (!::GetWindowPlacement(hWnd, &m_saved)) return FALSE;
    CWinApp* app = AfxGetApp();
    if (!app) return FALSE;
    if (!app->WriteProfileBinary(section, entry, reinterpret_cast<LPBYTE>(&m_saved), kPlacementBytes)) return FALSE;
    return app->WriteProfileInt(section, L"", m_nShowMode);
}

BOOL WindowPlacementStore::RestorePlacement(HWND hWnd, LPCTSTR entry, LPCTSTR section)
{
    CWinApp* app = AfxGetApp();
    if (m_bFirstRestore) {
        m_bFirstRestore = FALSE;
        m_default.length = kPlacementBytes;
        if (!::GetWindowPlacement(hWnd, &m_default)) return FALSE;
        CenterOnScreen(&m_default);
        m_nShowMode = app ? (int)app->GetProfileInt(section, L"", 0) : 0;
    }
    LPBYTE data = nullptr;
    UINT bytes = 0;
    if (app && app->GetProfileBinary(section, entry, &data, &bytes) && bytes == kPlacementBytes) {
        memcpy(&m_saved, data, kPlacementBytes);
        delete[] data;
        m_saved.length = kPlacementBytes;
        AdjustShowCommand(&m_saved.showCmd, m_saved.flags);
        FitPlacement(hWnd, &m_saved);
        ::SetWindowPlacement(hWnd, &m_saved);
        m_bApplied = TRUE;
        return TRUE;
    }
    // A value of another size is not a placement this program wrote: treat it as absent.
    delete[] data;
    m_saved = m_default;
    return FALSE;
}

void WindowPlacementStore::ApplyDefault(HWND hWnd)
{
    ::SetWindowPlacement(hWnd, &m_default);
    m_bApplied = TRUE;
}

void WindowPlacementStore::AdjustShowCommand(UINT* showCmd, UINT flags) const
{
    switch (m_nShowMode) {
    case 1:
        break;
    case 2:
        *showCmd = SW_SHOWNORMAL;
        break;
    case 3:
        *showCmd = SW_SHOWMAXIMIZED;
        break;
    case 4:
        *showCmd = SW_SHOWMINIMIZED;
        break;
    default:
        // A window closed while minimised opens as it would have been restored: maximised when
        // it was maximised before, else normal. Only the restore-to-maximised flag counts, so
        // that other flag bits cannot turn the result into another show command.
        if (*showCmd == SW_SHOWMINIMIZED)
            *showCmd = (flags & WPF_RESTORETOMAXIMIZED) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        break;
    }
}

RECT WindowPlacementStore::FitToWorkArea(const RECT& stored, SIZE minSize, const RECT& work)
{
    const LONG workWidth = work.right - work.left;
    const LONG workHeight = work.bottom - work.top;
    // Below the smallest size (a reversed rectangle included) the window grows from its top-left
    // corner; beyond the work area it shrinks to it, but never below the smallest size.
    LONG width = std::max<LONG>(stored.right - stored.left, minSize.cx);
    LONG height = std::max<LONG>(stored.bottom - stored.top, minSize.cy);
    width = std::max<LONG>(std::min(width, workWidth), minSize.cx);
    height = std::max<LONG>(std::min(height, workHeight), minSize.cy);
    RECT r = {stored.left, stored.top, stored.left + width, stored.top + height};

    RECT shown = {};
    const LONGLONG area = LONGLONG(width) * height;
    const LONGLONG shownArea = ::IntersectRect(&shown, &r, &work)
                                   ? LONGLONG(shown.right - shown.left) * (shown.bottom - shown.top)
                                   : 0;
    // A window mostly off the work area, or with its caption above it, cannot be taken back with
    // the mouse: bring all of it on.
    if (2 * shownArea < area || r.top < work.top) {
        const LONG left = std::max(work.left, std::min(r.left, work.right - width));
        const LONG top = std::max(work.top, std::min(r.top, work.bottom - height));
        ::OffsetRect(&r, left - r.left, top - r.top);
    }
    return r;
}

void WindowPlacementStore::FitPlacement(HWND hWnd, WINDOWPLACEMENT* wp)
{
    // The normal rectangle is in workspace coordinates on Windows (relative to the primary
    // monitor's work area) and in screen coordinates under Wine. The window's own present normal
    // rectangle, read both ways, gives the offset between the two on either.
    POINT offset = {0, 0};
    WINDOWPLACEMENT now = {};
    now.length = kPlacementBytes;
    RECT screen = {};
    if (!::IsIconic(hWnd) && !::IsZoomed(hWnd) && ::GetWindowPlacement(hWnd, &now) &&
        ::GetWindowRect(hWnd, &screen)) {
        offset.x = screen.left - now.rcNormalPosition.left;
        offset.y = screen.top - now.rcNormalPosition.top;
    }

    // The smallest size the window allows, as the system asks for it when sizing.
    MINMAXINFO info = {};
    info.ptMinTrackSize = {::GetSystemMetrics(SM_CXMINTRACK), ::GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = {::GetSystemMetrics(SM_CXMAXTRACK), ::GetSystemMetrics(SM_CYMAXTRACK)};
    ::SendMessageW(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    const SIZE minSize = {std::max<LONG>(info.ptMinTrackSize.x, ::GetSystemMetrics(SM_CXMINTRACK)),
                          std::max<LONG>(info.ptMinTrackSize.y, ::GetSystemMetrics(SM_CYMINTRACK))};

    RECT stored = wp->rcNormalPosition;
    ::OffsetRect(&stored, offset.x, offset.y);
    // The nearest monitor to the rectangle as it will open (a reversed one counts from its
    // top-left corner).
    RECT probe = {stored.left, stored.top, stored.left + std::max<LONG>(stored.right - stored.left, minSize.cx),
                  stored.top + std::max<LONG>(stored.bottom - stored.top, minSize.cy)};
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (!::GetMonitorInfoW(::MonitorFromRect(&probe, MONITOR_DEFAULTTONEAREST), &monitor))
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &monitor.rcWork, 0);
    RECT fitted = FitToWorkArea(stored, minSize, monitor.rcWork);
    // Within the largest size the window allows too (a dialog fixed in height keeps it).
    fitted.right = fitted.left + std::min<LONG>(fitted.right - fitted.left, std::max(info.ptMaxTrackSize.x, minSize.cx));
    fitted.bottom = fitted.top + std::min<LONG>(fitted.bottom - fitted.top, std::max(info.ptMaxTrackSize.y, minSize.cy));
    ::OffsetRect(&fitted, -offset.x, -offset.y);
    wp->rcNormalPosition = fitted;
}

void WindowPlacementStore::CenterOnScreen(WINDOWPLACEMENT* wp)
{
    int cxScreen = ::GetSystemMetrics(SM_CXSCREEN);
    int cyScreen = ::GetSystemMetrics(SM_CYSCREEN);
    RECT& r = wp->rcNormalPosition;
    int w = r.right - r.left;
    int h = r.bottom - r.top;
    r.left = (cxScreen - w) / 2;
    r.right = (w + cxScreen) / 2;
    r.top = (cyScreen - h) / 2;
    r.bottom = (h + cyScreen) / 2;
}

// ---------------------------------------------------------------------------------------------
// CResizeDlg

BEGIN_MESSAGE_MAP(CResizeDlg, CDialog)
    ON_WM_SIZING()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CResizeDlg::CResizeDlg(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) {}

BOOL CResizeDlg::OnInitDialog()
{
    BOOL result = CDialog::OnInitDialog();
    GetClientRect(&m_rcInitialClient);
    ClientToScreen(&m_rcInitialClient);
    m_rcLastClient = m_rcInitialClient;
    m_grip.Create(this, TRUE, TRUE, FALSE);
    return result;
}

void CResizeDlg::AddControl(UINT id, int leftMode, int rightMode, int topMode, int bottomMode, int flags,
                            double horizontalRatio, double horizontalGrowth, double verticalRatio,
                            double verticalGrowth)
{
    AnchorInfo info;
    info.id = id;
    info.leftMode = (UINT)leftMode & 0xF;
    info.rightMode = (UINT)rightMode & 0xF;
    info.topMode = (UINT)topMode & 0xF;
    info.bottomMode = (UINT)bottomMode & 0xF;
    info.excludeFromErase = (UINT)flags & 1;
    info.repaintOnMove = ((UINT)flags >> 1) & 1;
    info.rect = ChildRectInClient(this, ::GetDlgItem(m_hWnd, (int)id));
    info.horizontalRatio = horizontalRatio;
    info.horizontalGrowth = horizontalGrowth;
    info.verticalRatio = verticalRatio;
    info.verticalGrowth = verticalGrowth;

    CRect client;
    GetClientRect(&client);
    // Centred and scaled controls keep their centre at the relative place where they stand now.
    if ((info.leftMode == AnchorInfo::Centre || info.leftMode == AnchorInfo::Scale ||
         info.rightMode == AnchorInfo::Centre || info.rightMode == AnchorInfo::Scale) &&
        client.Width() > 0)
        info.horizontalRatio = (info.rect.left + info.rect.right) * 0.5 / client.Width();
    if ((info.topMode == AnchorInfo::Centre || info.topMode == AnchorInfo::Scale ||
         info.bottomMode == AnchorInfo::Centre || info.bottomMode == AnchorInfo::Scale) &&
        client.Height() > 0)
        info.verticalRatio = (info.rect.top + info.rect.bottom) * 0.5 / client.Height();

    for (AnchorInfo& existing : m_anchors) {
        if (existing.id == id) {
            existing = info;
            return;
        }
    }
    m_anchors.push_back(info);
}

void CResizeDlg::HideSizeGrip()
{
    m_grip.SetVisible(FALSE);
    m_grip.UpdatePosition(this);
}

void CResizeDlg::OnSizing(UINT fwSide, LPRECT pRect)
{
    CDialog::OnSizing(fwSide, pRect);
    m_nLastSizingEdge = fwSide;
}

namespace {

// One axis of the repositioning. near/far are the stored coordinates (updated in place);
// returns whether the stored coordinates follow the result.
bool AnchorAxis(UINT mode, bool usesInitialLayout, LONG& nearC, LONG& farC, LONG presentNear, LONG presentFar,
                int delta, int deltaSinceInitial, int newExtent, int initialExtent, double ratio, double growth)
{
    switch (mode) {
    case AnchorInfo::Keep:
        if (usesInitialLayout) {
            // Another edge of this axis works from the initial layout: leave the control as it is.
            nearC = presentNear;
            farC = presentFar;
            return false;
        }
        return true;
    case AnchorInfo::Stretch:
        farC += delta;
        return true;
    case AnchorInfo::Follow:
        nearC += delta;
        farC += delta;
        return true;
    case AnchorInfo::Centre: {
        LONG extent = farC - nearC;
        nearC = (LONG)(newExtent * ratio - 0.5 * extent);
        farC = nearC + extent;
        return true;
    }
    case AnchorInfo::Scale:
        if (initialExtent != 0) {
            nearC = (LONG)((double)nearC * newExtent / initialExtent);
            farC = (LONG)((double)farC * newExtent / initialExtent);
        }
        return false;
    case AnchorInfo::Ratio: {
        LONG w = farC - nearC;
        farC = (LONG)(nearC + w + ratio * deltaSinceInitial + growth * deltaSinceInitial);
        nearC = nearC + (LONG)(ratio * deltaSinceInitial);
        return false;
    }
    default:  // unknown modes leave the axis alone
        nearC = presentNear;
        farC = presentFar;
        return false;
    }
}

}  // namespace

BOOL CResizeDlg::ComputeAnchoredRect(AnchorInfo& info, UINT edgeMask, const RECT& present, SIZE newClient,
                                     SIZE lastClient, SIZE initialClient, RECT* pNew)
{
    UINT hMode = 0;
    if ((edgeMask & 1) && info.leftMode != 0)
        hMode = info.leftMode;
    else if ((edgeMask & 4) && info.rightMode != 0)
        hMode = info.rightMode;
    UINT vMode = 0;
    if ((edgeMask & 2) && info.topMode != 0)
        vMode = info.topMode;
    else if ((edgeMask & 8) && info.bottomMode != 0)
        vMode = info.bottomMode;

    auto initialBased = [](UINT a, UINT b) {
        return a == AnchorInfo::Scale || a == AnchorInfo::Ratio || b == AnchorInfo::Scale || b == AnchorInfo::Ratio;
    };
    RECT r = info.rect;
    bool storeH = AnchorAxis(hMode, initialBased(info.leftMode, info.rightMode), r.left, r.right, present.left,
                             present.right, newClient.cx - lastClient.cx, newClient.cx - initialClient.cx,
                             newClient.cx, initialClient.cx, info.horizontalRatio, info.horizontalGrowth);
    // The vertical axis follows the same rule as the horizontal one.
    bool storeV = AnchorAxis(vMode, initialBased(info.topMode, info.bottomMode), r.top, r.bottom, present.top,
                             present.bottom, newClient.cy - lastClient.cy, newClient.cy - initialClient.cy,
                             newClient.cy, initialClient.cy, info.verticalRatio, info.verticalGrowth);

    RECT p = present;
    if (storeH) {
        p.left = info.rect.left;
        p.right = info.rect.right;
    }
    if (storeV) {
        p.top = info.rect.top;
        p.bottom = info.rect.bottom;
    }
    if (::EqualRect(&r, &p)) return FALSE;
    if (storeH) {
        info.rect.left = r.left;
        info.rect.right = r.right;
    }
    if (storeV) {
        info.rect.top = r.top;
        info.rect.bottom = r.bottom;
    }
    *pNew = r;
    return TRUE;
}

HDWP CResizeDlg::RepositionControl(HDWP hdwp, AnchorInfo& info, UINT edgeMask, const CRect& newClient)
{
    HWND hCtl = ::GetDlgItem(m_hWnd, (int)info.id);
    if (!hCtl) return hdwp;
    CRect present = ChildRectInClient(this, hCtl);
    RECT r;
    if (!ComputeAnchoredRect(info, edgeMask, present, newClient.Size(), m_rcLastClient.Size(),
                             m_rcInitialClient.Size(), &r))
        return hdwp;
    // Not drawn where it lands (OnSize, the only caller, has the dialog's drawing off as well),
    // whether or not the record asks for a repaint on a move: OnSize draws the whole client area
    // once the layout is done, every moved control and the place it left with it. Drawing here as
    // well would paint every moved control twice per step (and copy its old pixels to the new
    // place first).
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
    if (hdwp) hdwp = ::DeferWindowPos(hdwp, hCtl, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
    if (!hdwp) {
        // The batch failed (and is gone): move this control, and the rest, one by one.
        ::SetWindowPos(hCtl, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
    }
    return hdwp;
}

// The repaint after a change of size is done here and nowhere else: the controls are moved
// without drawing (the anchored ones by RepositionControl, the rest by LayOutUnanchored, the panes
// of a divider by the divider), then the whole client area is drawn once, each control exactly
// once.
void CResizeDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Minimised, nothing changes; a later restore works from the size before.
    if (nType == SIZE_MINIMIZED) return;
    // Drawing off while the controls move: some draw themselves at once when moved or sized (a
    // list view its scroll bars and header, a rebar its bands and their children, a bar its frame
    // and background), all of which is drawn over right after. WM_SETREDRAW only when the dialog
    // is shown: switching drawing on again would show a hidden window. (Switched off, the dialog
    // counts as not visible, so the answer is taken once, here.)
    const BOOL wasVisible = IsWindowVisible();
    if (wasVisible) SetRedraw(FALSE);
    if (m_anchors.empty()) {
        m_nLastSizingEdge = 0;
    } else {
        CRect rcNew;
        GetClientRect(&rcNew);
        ClientToScreen(&rcNew);
        UINT mask = 0;
        switch (nType) {
        case SIZE_RESTORED:
        case SIZE_MAXIMIZED:
            mask = 12;
            break;
        default: {
            static const UINT edgeMasks[] = {0, 1, 4, 2, 3, 6, 8, 9, 12};
            if (m_nLastSizingEdge < sizeof(edgeMasks) / sizeof(edgeMasks[0])) mask = edgeMasks[m_nLastSizingEdge];
            break;
        }
        }
        if (mask) {
            HDWP hdwp = ::BeginDeferWindowPos((int)m_anchors.size());
            for (AnchorInfo& info : m_anchors) hdwp = RepositionControl(hdwp, info, mask, rcNew);
            if (hdwp) ::EndDeferWindowPos(hdwp);
        }
        m_rcLastClient = rcNew;
        m_nLastSizingEdge = 0;
    }
    m_grip.SetVisible(!IsZoomed());
    m_grip.UpdatePosition(this);
    LayOutUnanchored();
    if (wasVisible) SetRedraw(TRUE);
    // Nothing above drew anything, and moved controls would otherwise keep the pixels they were
    // copied with; without WS_CLIPCHILDREN the dialog's erase would also paint over children that
    // never repaint (buttons and labels vanish, texts come out torn, group boxes keep stray
    // lines). Draw the whole client area again, the dialog first and then every child, at once;
    // this gives the same picture on Windows and under Wine.
    RedrawWindowAndChildren(m_hWnd);
}

void CResizeDlg::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    lpMMI->ptMinTrackSize.x = m_nMinTrackWidth;
    lpMMI->ptMinTrackSize.y = m_nMinTrackHeight;
    if (!m_bAllowHorizontal) {
        lpMMI->ptMaxSize.x = m_nMinTrackWidth;
        lpMMI->ptMaxTrackSize.x = m_nMinTrackWidth;
    }
    if (!m_bAllowVertical) {
        lpMMI->ptMaxSize.y = m_nMinTrackHeight;
        lpMMI->ptMaxTrackSize.y = m_nMinTrackHeight;
    }
}

BOOL CResizeDlg::OnEraseBkgnd(CDC* pDC)
{
    if (!(GetStyle() & WS_CLIPCHILDREN)) {
        for (const AnchorInfo& info : m_anchors) {
            if (!info.excludeFromErase) continue;
            HWND hCtl = ::GetDlgItem(m_hWnd, (int)info.id);
            if (hCtl && ::IsWindowVisible(hCtl)) pDC->ExcludeClipRect(&info.rect);
        }
    }
    Default();
    return FALSE;
}

void CResizeDlg::OnDestroy()
{
    CWnd::OnDestroy();
    if (!m_strPlacementEntry.IsEmpty()) {
        if (!m_placement.SavePlacement(m_hWnd, m_strPlacementEntry, kPositionSection)) AfxMessageBox(L"Fail to Save!");
    }
}
