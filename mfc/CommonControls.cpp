// Common-control wrappers: image lists and tooltips.
#include "afxcmn.h"

#include <unordered_map>

namespace {
thread_local std::unordered_map<HIMAGELIST, CImageList*>* t_tempImageLists;
}

// Lets callers pass a wrapper that may be null where a raw handle is wanted; a null wrapper gives
// a null handle.
HIMAGELIST AFXAPI CImageList::AfxSafeImageList(const CImageList* p) { return p ? p->m_hImageList : nullptr; }

CImageList* PASCAL CImageList::FromHandle(HIMAGELIST h)
{
    if (!h) return nullptr;
    // Temporary wrappers stay for the life of the thread: image lists are few.
    if (!t_tempImageLists) t_tempImageLists = new std::unordered_map<HIMAGELIST, CImageList*>;
    // operator[] inserts an empty slot for a handle not seen before. Entries are never erased, so
    // within one thread the same handle always maps back to the same wrapper.
    CImageList*& slot = (*t_tempImageLists)[h];
    if (!slot) {
        slot = new CImageList;
        slot->m_hImageList = h;
    }
    return slot;
}

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    return CreateEx(WS_EX_TOOLWINDOW, TOOLTIPS_CLASSW, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd->GetSafeHwnd(), nullptr, nullptr);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    ti.hwnd = pWnd->GetSafeHwnd();
    // With no rectangle and no ID, the whole window is the tool: TTF_IDISHWND makes uId carry the
    // window handle instead of an ID.
    ti.uFlags = (lpRectTool == nullptr && nIDTool == 0) ? TTF_IDISHWND : 0;
    ti.uId = (ti.uFlags & TTF_IDISHWND) ? (UINT_PTR)ti.hwnd : nIDTool;
    if (lpRectTool) ti.rect = *lpRectTool;
    // A null text becomes LPSTR_TEXTCALLBACKW, so the tooltip asks its owner for the text each
    // time it is shown.
    ti.lpszText = const_cast<LPWSTR>(lpszText ? lpszText : LPSTR_TEXTCALLBACKW);
    return (BOOL)SendMessage(TTM_ADDTOOLW, 0, (LPARAM)&ti);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool)
{
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    ti.hwnd = pWnd->GetSafeHwnd();
    // The tooltip matches a tool by hwnd plus uId. A tool added as a whole window is found only
    // when nIDTool equals that window's handle.
    ti.uId = nIDTool;
    SendMessage(TTM_DELTOOLW, 0, (LPARAM)&ti);
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool)
{
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    ti.hwnd = pWnd->GetSafeHwnd();
    ti.uId = nIDTool;
    ti.lpszText = const_cast<LPWSTR>(lpszText);
    SendMessage(TTM_UPDATETIPTEXTW, 0, (LPARAM)&ti);
}

BOOL CToolTipCtrl::GetToolInfo(TTTOOLINFOW* pInfo, CWnd* pWnd, UINT_PTR nIDTool) const
{
    pInfo->cbSize = sizeof(TTTOOLINFOW);
    pInfo->hwnd = pWnd->GetSafeHwnd();
    pInfo->uId = nIDTool;
    return (BOOL)SendMessage(TTM_GETTOOLINFOW, 0, (LPARAM)pInfo);
}

CString CStatusBarCtrl::GetText(int nPane, int* pType) const
{
    // The low word holds the text length and the high word holds the drawing type. For example,
    // 0x0200000A is 10 characters drawn with SBT_POPOUT.
    LRESULT r = SendMessage(SB_GETTEXTLENGTHW, nPane);
    int n = LOWORD(r);
    CString s;
    // One extra character leaves room for the terminating zero.
    SendMessage(SB_GETTEXTW, nPane, (LPARAM)s.GetBuffer(n + 1));
    s.ReleaseBuffer();
    if (pType) *pType = HIWORD(r);
    return s;
}
