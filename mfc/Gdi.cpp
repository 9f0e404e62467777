// GDI wrappers: temporary objects for foreign handles, device contexts, fonts, menus.
#include "afxwin.h"

#include <unordered_map>

namespace {

// Hands out one wrapper per handle per thread. The first request for a handle allocates a wrapper
// and attaches the handle; later requests return that same wrapper. Clear detaches each wrapper
// before deleting it, so the underlying handles are never destroyed here.
template <typename Handle, typename Obj> struct TempMap {
    std::unordered_map<Handle, Obj*> map;
    Obj* Get(Handle h)
    {
        // operator[] inserts a null slot for a handle not yet seen, which the check below fills.
        Obj*& slot = map[h];
        if (!slot) {
            slot = new Obj;
            slot->Attach(h);
        }
        return slot;
    }
    void Clear()
    {
        for (auto& kv : map) {
            kv.second->Detach();
            delete kv.second;
        }
        map.clear();
    }
};

// Per-thread maps, created on first use by Ensure. A wrapper from FromHandle belongs to the thread
// that got it and lives until AfxDeleteTempGdiMaps runs on that thread.
thread_local TempMap<HGDIOBJ, CGdiObject>* t_tempGdi;
thread_local TempMap<HDC, CDC>* t_tempDC;
thread_local TempMap<HMENU, CMenu>* t_tempMenu;

template <typename T> T& Ensure(T*& p)
{
    if (!p) p = new T;
    return *p;
}

}  // namespace

// Frees the calling thread's temporary wrappers, so pointers that FromHandle returned on this
// thread must not be used afterwards. The map objects themselves are kept for reuse.
void AfxDeleteTempGdiMaps()
{
    if (t_tempGdi) t_tempGdi->Clear();
    if (t_tempDC) t_tempDC->Clear();
    if (t_tempMenu) t_tempMenu->Clear();
}

// A null handle gives a null pointer without creating a map.
CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ h) { return h ? Ensure(t_tempGdi).Get(h) : nullptr; }
CDC* PASCAL CDC::FromHandle(HDC h) { return h ? Ensure(t_tempDC).Get(h) : nullptr; }
CMenu* PASCAL CMenu::FromHandle(HMENU h) { return h ? Ensure(t_tempMenu).Get(h) : nullptr; }

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) { return Attach(::CreatePatternBrush((HBITMAP)pBitmap->m_hObject)); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC)
{
    LOGFONTW lf = {};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = nPointSize;
    if (lpszFaceName) lstrcpynW(lf.lfFaceName, lpszFaceName, LF_FACESIZE);
    return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC)
{
    // lfHeight is in tenths of a point: convert to logical units of the device.
    HDC hDC = pDC ? pDC->m_hAttribDC : ::GetDC(nullptr);
    LOGFONTW lf = *lpLogFont;
    // Tenths of a point at 72 points per inch give pixels = dpi * tenths / 720. Example: 120 (12
    // pt) at 96 dpi gives 16 device pixels.
    POINT pt = {0, ::MulDiv(::GetDeviceCaps(hDC, LOGPIXELSY), lf.lfHeight, 720)};
    ::DPtoLP(hDC, &pt, 1);
    POINT ptOrg = {0, 0};
    ::DPtoLP(hDC, &ptOrg, 1);
    // A negative height asks for the character height rather than the cell height.
    lf.lfHeight = -abs(pt.y - ptOrg.y);
    if (!pDC) ::ReleaseDC(nullptr, hDC);
    return CreateFontIndirect(&lf);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    // The top and left edges stop one pixel short of the far corners, leaving those corners to the
    // bottom-right colour.
    int x = r->left, y = r->top, cx = r->right - r->left, cy = r->bottom - r->top;
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
    FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}

// BeginPaint and EndPaint must pair on the same window and PAINTSTRUCT, so both are kept in the
// object.
CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) { Attach(::BeginPaint(m_hWnd, &m_ps)); }
CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    // The DC was handed back by EndPaint, so it is only detached here.
    Detach();
}

// A null window gives the DC of the screen. The destructor hands the same window back to ReleaseDC
// along with the detached DC.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWnd)); }
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    // The call with no buffer returns the length in characters, without the terminator. The second
    // call fills a buffer one character longer.
    int n = ::GetMenuStringW(m_hMenu, nIDItem, nullptr, 0, nFlags);
    ::GetMenuStringW(m_hMenu, nIDItem, rString.GetBuffer(n + 1), n + 1, nFlags);
    rString.ReleaseBuffer();
    return rString.GetLength();
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd->GetSafeHwnd(), lpRect);
}

void CComboBox::GetLBText(int i, CString& s) const
{
    int n = GetLBTextLen(i);
    // A negative length (CB_ERR) means the index is not valid.
    if (n < 0) {
        s.Empty();
        return;
    }
    SendMessage(CB_GETLBTEXT, i, (LPARAM)s.GetBuffer(n + 1));
    s.ReleaseBuffer();
}

void CListBox::GetText(int i, CString& s) const
{
    // LB_ERR, a negative value, marks an invalid index. Otherwise the buffer gets one extra
    // character for the terminator.
    int n = (int)SendMessage(LB_GETTEXTLEN, i);
    if (n < 0) {
        s.Empty();
        return;
    }
    SendMessage(LB_GETTEXT, i, (LPARAM)s.GetBuffer(n + 1));
    s.ReleaseBuffer();
}

HGDIOBJ AFXAPI AfxSafeHandle(const CGdiObject* p) { return p ? p->m_hObject : nullptr; }
HDC AFXAPI AfxSafeHdc(const CDC* p) { return p ? p->m_hDC : nullptr; }
HMENU AFXAPI AfxSafeHmenu(const CMenu* p) { return p ? p->m_hMenu : nullptr; }
HWND AFXAPI AfxSafeHwnd(const CWnd* p) { return p ? p->m_hWnd : nullptr; }
