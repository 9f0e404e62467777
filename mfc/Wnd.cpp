// CWnd: handle maps, the creation hook, the window procedure, message dispatch with
// reflection, and the PreTranslateMessage walk.
#include "afxwin.h"

#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

namespace {

// Windows owned by a CWnd object, across all threads (worker threads reach controls too).
std::mutex& PermanentLock()
{
    // Allocated on the heap and never destroyed, so the lock and the map are still usable from
    // CWnd destructors that run at process exit.
    static std::mutex* m = new std::mutex;
    return *m;
}
std::unordered_map<HWND, CWnd*>& PermanentMap()
{
    // Maps each window handle to the one object that owns it. Every read and write happens under
    // PermanentLock.
    static auto* m = new std::unordered_map<HWND, CWnd*>;
    return *m;
}

// Temporary wrappers of this thread, freed when the message loop runs idle.
thread_local std::unordered_map<HWND, CWnd*>* t_tempWnd;

// Name of the window property that holds the procedure replaced by subclassing. AfxWndProc and the
// WM_NCDESTROY cleanup read it back for windows that have no object.
const wchar_t kOldProcProp[] = L"SundralAfxOldProc";

// The object waiting for its handle between AfxHookWindowCreate and the next HCBT_CREATEWND on
// this thread.
thread_local CWnd* t_pWndInit;
thread_local HHOOK t_hHookCreate;
// The message being handled on this thread, which Default and GetCurrentMessage read.
thread_local MSG t_lastMsg;

LRESULT CALLBACK CbtFilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    // HCBT_CREATEWND arrives before WM_NCCREATE, so the object sees every creation message.
    // t_pWndInit is cleared first, so windows created later, such as children made during
    // creation, are not tied to the same object.
    if (code == HCBT_CREATEWND && t_pWndInit) {
        CWnd* pWnd = t_pWndInit;
        t_pWndInit = nullptr;
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        pWnd->Attach(hWnd);
        pWnd->PreSubclassWindow();
        WNDPROC old = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
        // When the window already used AfxWndProc, nothing is saved, so DefWindowProc falls
        // through to DefWindowProcW instead of calling back into AfxWndProc.
        if (old != &AfxWndProc) {
            pWnd->m_pfnSuper = old;
            ::SetPropW(hWnd, kOldProcProp, reinterpret_cast<HANDLE>(old));
        }
    }
    return ::CallNextHookEx(t_hHookCreate, code, wParam, lParam);
}

LRESULT CallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handler that sends another message re-enters here. The outer message is saved and
    // restored, so Default called after the inner one returns still sees the outer message.
    MSG saved = t_lastMsg;
    t_lastMsg.hwnd = hWnd;
    t_lastMsg.message = message;
    t_lastMsg.wParam = wParam;
    t_lastMsg.lParam = lParam;
    t_lastMsg.time = ::GetMessageTime();
    DWORD pos = ::GetMessagePos();
    // The short casts keep negative screen coordinates on other monitors: a low word of 0xFFF6
    // becomes -10.
    t_lastMsg.pt.x = (short)LOWORD(pos);
    t_lastMsg.pt.y = (short)HIWORD(pos);

    LRESULT result = pWnd->WindowProc(message, wParam, lParam);

    // Cleanup runs only while the object still owns the handle, because a handler may have
    // detached it during this message.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == pWnd) {
        pWnd->m_hWndToolTip = nullptr;  // destroyed with its owner
        // The window is gone: unhook it, forget the handle, let the object clean itself up.
        WNDPROC old = reinterpret_cast<WNDPROC>(::GetPropW(hWnd, kOldProcProp));
        if (old) {
            ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
            ::RemovePropW(hWnd, kOldProcProp);
        }
        // The original procedure is restored before Detach, and nothing uses pWnd after
        // PostNcDestroy.
        pWnd->Detach();
        pWnd->m_pfnSuper = nullptr;
        pWnd->PostNcDestroy();
    }
    t_lastMsg = saved;
    return result;
}

// Messages that a parent receives on behalf of a child control and that OnWndMsg first offers back
// to that child.
BOOL IsReflectedToChild(UINT message)
{
    switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        return TRUE;
    }
    return FALSE;
}

HWND ChildOfReflected(UINT message, WPARAM wParam, LPARAM lParam, HWND hWndSelf)
{
    switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        // For scroll messages, lParam is the scroll-bar control, which is null for a window's own
        // scroll bars. For the key and char messages, lParam is the list box.
        return reinterpret_cast<HWND>(lParam);
    case WM_DRAWITEM:
        // For the owner-draw messages, a wParam of 0 means a menu item, which has no child window.
        return wParam ? reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_DELETEITEM:
        return wParam ? reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_COMPAREITEM:
        return wParam ? reinterpret_cast<COMPAREITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_MEASUREITEM:
        // MEASUREITEMSTRUCT carries no window handle, so the child is found by its control id.
        return wParam ? ::GetDlgItem(hWndSelf, (int)wParam) : nullptr;
    }
    return nullptr;
}

}  // namespace

// CWnd wrappers of the special z-order values, for use as the insert-after argument.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd()
{
    // Only a window owned through the permanent map is destroyed. Temporary wrappers have m_hWnd
    // cleared before they are deleted, so their windows are left alone. Destroying on the owning
    // thread delivers WM_NCDESTROY, whose cleanup detaches the object and clears m_hWnd.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        ::DestroyWindow(m_hWnd);
        // A window of another thread cannot be destroyed from here; forget it at least.
        if (m_hWnd) Detach();
    }
}

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd)
{
    if (!hWnd) return nullptr;
    std::lock_guard<std::mutex> lock(PermanentLock());
    auto it = PermanentMap().find(hWnd);
    return it == PermanentMap().end() ? nullptr : it->second;
}

CWnd* PASCAL CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd) return nullptr;
    // A permanent object wins. Otherwise a temporary wrapper for this thread is made once per
    // handle and reused until AfxDeleteTempMap runs at idle.
    if (CWnd* p = FromHandlePermanent(hWnd)) return p;
    if (!t_tempWnd) t_tempWnd = new std::unordered_map<HWND, CWnd*>;
    CWnd*& slot = (*t_tempWnd)[hWnd];
    if (!slot) slot = new CWnd(hWnd);
    return slot;
}

void AFXAPI AfxDeleteTempMap()
{
    if (t_tempWnd) {
        for (auto& kv : *t_tempWnd) {
            // m_hWnd is cleared before the delete, so ~CWnd does not destroy the window the
            // wrapper only referred to.
            kv.second->m_hWnd = nullptr;
            delete kv.second;
        }
        t_tempWnd->clear();
    }
    extern void AfxDeleteTempGdiMaps();
    // Temporary GDI wrappers are freed at the same idle point.
    AfxDeleteTempGdiMaps();
}

BOOL CWnd::Attach(HWND hWndNew)
{
    if (!hWndNew || m_hWnd) return FALSE;
    std::lock_guard<std::mutex> lock(PermanentLock());
    auto& map = PermanentMap();
    // The check and the insert happen under one lock, so each handle gets at most one owner and
    // each object at most one handle.
    if (map.count(hWndNew)) return FALSE;
    map[hWndNew] = this;
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h) {
        std::lock_guard<std::mutex> lock(PermanentLock());
        auto it = PermanentMap().find(h);
        // The entry is erased only when this object owns it, but m_hWnd is cleared and the old
        // handle returned either way.
        if (it != PermanentMap().end() && it->second == this) PermanentMap().erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // The object is attached before the procedure swap, so messages that arrive right after the
    // swap find it.
    if (!Attach(hWnd)) return FALSE;
    PreSubclassWindow();
    WNDPROC old =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // The same rule as in CbtFilterHook: a window already on AfxWndProc keeps no saved procedure.
    if (old != &AfxWndProc) {
        m_pfnSuper = old;
        ::SetPropW(hWnd, kOldProcProp, reinterpret_cast<HANDLE>(old));
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND h = ::GetDlgItem(pParent->GetSafeHwnd(), nID);
    // A missing child control gives FALSE, and nothing is attached.
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    // The procedure is put back only when one was saved, and the handle is detached and returned
    // in every case.
    if (m_pfnSuper) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        ::RemovePropW(m_hWnd, kOldProcProp);
        m_pfnSuper = nullptr;
    }
    return Detach();
}

void AFXAPI AfxHookWindowCreate(CWnd* pWnd)
{
    // The hook is installed once per thread and stays until AfxUnhookWindowCreate. Each call only
    // sets the waiting object.
    if (!t_hHookCreate)
        t_hHookCreate = ::SetWindowsHookExW(WH_CBT, &CbtFilterHook, nullptr, ::GetCurrentThreadId());
    t_pWndInit = pWnd;
}

BOOL AFXAPI AfxUnhookWindowCreate()
{
    if (t_hHookCreate) {
        ::UnhookWindowsHookEx(t_hHookCreate);
        t_hHookCreate = nullptr;
    }
    // Returns TRUE when the hook took the object, meaning the window was attached, and FALSE when
    // the hook was never reached.
    BOOL pending = t_pWndInit != nullptr;
    t_pWndInit = nullptr;
    return !pending;
}

LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    static std::mutex lock;
    static auto* names = new std::set<std::wstring>;
    // The name encodes all four arguments, so the same arguments reuse the class already
    // registered. The set keeps each name alive, and its nodes never move, so the returned pointer
    // stays valid after the call.
    std::wstring name = L"SundralAfx:" + std::to_wstring(nClassStyle) + L":" +
                        std::to_wstring(reinterpret_cast<UINT_PTR>(hCursor)) + L":" +
                        std::to_wstring(reinterpret_cast<UINT_PTR>(hbrBackground)) + L":" +
                        std::to_wstring(reinterpret_cast<UINT_PTR>(hIcon));
    std::lock_guard<std::mutex> guard(lock);
    auto it = names->find(name);
    if (it != names->end()) return it->c_str();
    WNDCLASSW wc = {};
    wc.style = nClassStyle;
    // Windows of these classes start with DefWindowProcW, and the creation hook swaps in
    // AfxWndProc.
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = name.c_str();
    ::RegisterClassW(&wc);
    return names->insert(name).first->c_str();
}

HINSTANCE AFXAPI AfxGetInstanceHandle() { return ::GetModuleHandleW(nullptr); }
HINSTANCE AFXAPI AfxGetResourceHandle() { return ::GetModuleHandleW(nullptr); }

CWnd* AFXAPI AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // Default class: double-click messages, the arrow cursor, and the system window colour, given
    // as a colour index plus one.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    return TRUE;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void*)
{
    // Create always adds WS_CHILD, whatever style the caller passed.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // The rectangle becomes an origin and a size, and the control id travels in the HMENU
    // argument, which child windows use as their id.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd->GetSafeHwnd(),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    if (m_hWnd) return FALSE;
    CREATESTRUCTW cs = {};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    // A refused creation still calls PostNcDestroy, as if the window had been destroyed.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // The hook covers only this one CreateWindowExW call, and the object is attached inside it
    // before the first message.
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                  cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    AfxUnhookWindowCreate();
    return hWnd != nullptr;
}

BOOL CWnd::DestroyWindow()
{
    // Object cleanup happens through WM_NCDESTROY in CallWndProc, not here.
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    // A window without an object is one that was detached while still subclassed.
    if (!pWnd) {
        // Detached but still subclassed: hand over to the original procedure.
        WNDPROC old = reinterpret_cast<WNDPROC>(::GetPropW(hWnd, kOldProcProp));
        return old ? ::CallWindowProcW(old, hWnd, message, wParam, lParam)
                   : ::DefWindowProcW(hWnd, message, wParam, lParam);
    }
    return CallWndProc(pWnd, hWnd, message, wParam, lParam);
}

const MSG* PASCAL CWnd::GetCurrentMessage() { return &t_lastMsg; }

LRESULT CWnd::Default()
{
    // Default uses this thread's current message, so it means something only inside a handler.
    const MSG& m = t_lastMsg;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed window passes messages to its saved original procedure.
    if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lResult = 0;
    // A handled command returns 1, and an unhandled one goes to the default procedure.
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        const NMHDR* pNMHDR = reinterpret_cast<const NMHDR*>(lParam);
        // A notification with no sender is not routed.
        if (!pNMHDR || !pNMHDR->hwndFrom) return FALSE;
        if (!OnNotify(wParam, lParam, &lResult)) return FALSE;
        *pResult = lResult;
        return TRUE;
    }
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        // The control's own brush (reflected) wins when it gives one; then the parent's handler.
        HWND hCtl = reinterpret_cast<HWND>(lParam);
        CWnd* pChild = hCtl != m_hWnd ? FromHandlePermanent(hCtl) : nullptr;
        if (pChild && pChild->OnChildNotify(message, wParam, lParam, &lResult)) {
            *pResult = lResult;
            return TRUE;
        }
        // All seven colour messages go to the single WM_CTLCOLOR entry. The control type is the
        // offset from WM_CTLCOLORMSGBOX, so WM_CTLCOLOREDIT gives 1.
        const AFX_MSGMAP_ENTRY* e = FindEntry(GetMessageMap(), AfxKind_Message, WM_CTLCOLOR, 0, 0);
        if (!e) return FALSE;
        AFX_CTLCOLOR ctl = {hCtl, reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
        AFX_MSGARGS args = {WM_CTLCOLOR, wParam, reinterpret_cast<LPARAM>(&ctl), 0, 0, nullptr, &lResult};
        // The handler's return value is ignored here, and the result is whatever brush it stored.
        e->pfn(this, args);
        *pResult = lResult;
        return TRUE;
    }
    if (IsReflectedToChild(message)) {
        HWND hCtl = ChildOfReflected(message, wParam, lParam, m_hWnd);
        CWnd* pChild = hCtl && hCtl != m_hWnd ? FromHandlePermanent(hCtl) : nullptr;
        if (pChild && pChild->OnChildNotify(message, wParam, lParam, &lResult)) {
            *pResult = lResult;
            return TRUE;
        }
    }
    const AFX_MSGMAP_ENTRY* e = FindEntry(GetMessageMap(), AfxKind_Message, message, 0, 0);
    // Ordinary entries are searched before registered-message entries.
    if (!e) e = FindEntry(GetMessageMap(), AfxKind_Registered, message, 0, 0);
    if (!e) return FALSE;
    AFX_MSGARGS args = {message, wParam, lParam, 0, 0, nullptr, &lResult};
    // A handler can decline by returning FALSE, and the message then goes to the default
    // procedure.
    if (!e->pfn(this, args)) return FALSE;
    *pResult = lResult;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (!hWndCtrl) {
        // Menus and accelerators both count as plain commands.
        nCode = CN_COMMAND;
    } else {
        if (hWndCtrl != m_hWnd) {
            CWnd* pChild = FromHandlePermanent(hWndCtrl);
            // A child that handles its reflected command stops all further routing.
            if (pChild && pChild->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
        }
        // A control notification with id 0 is not routed.
        if (nID == 0) return FALSE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    // The sender is found by its handle, not by parenthood: a control moved under another
    // parent still gets its own notifications back.
    CWnd* pChild = pNMHDR->hwndFrom != m_hWnd ? FromHandlePermanent(pNMHDR->hwndFrom) : nullptr;
    if (pChild && pChild->OnChildNotify(WM_NOTIFY, pNMHDR->idFrom, lParam, pResult)) return TRUE;
    AFX_NOTIFY notify = {pResult, pNMHDR};
    UINT nID = (UINT)pNMHDR->idFrom;
    if (pNMHDR->code == TTN_NEEDTEXTW || pNMHDR->code == TTN_NEEDTEXTA) {
        // A tool given by its window carries the window handle as its id: match id ranges by
        // that window's control id (the handler still sees the notification as sent).
        const NMTTDISPINFOW* pTTT = reinterpret_cast<const NMTTDISPINFOW*>(pNMHDR);
        // EnableToolTips registers each child by its handle, so this is where such a tool id turns
        // back into a control id.
        if (pTTT->uFlags & TTF_IDISHWND) nID = (UINT)::GetDlgCtrlID(reinterpret_cast<HWND>(pNMHDR->idFrom));
    }
    // The notification code goes in the low word and WM_NOTIFY in the high word, which is how
    // notify entries are matched.
    return OnCmdMsg(nID, MAKELONG(pNMHDR->code, WM_NOTIFY), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_COMMAND:
        // The reflected command is routed through the child's own map with id 0 and the
        // notification code shifted by WM_REFLECT_BASE.
        return OnCmdMsg(0, MAKELONG(HIWORD(wParam), WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr);
    case WM_NOTIFY: {
        NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        LRESULT dummy = 0;
        // A local result stands in when the caller passes null.
        AFX_NOTIFY notify = {pResult ? pResult : &dummy, pNMHDR};
        return OnCmdMsg(0, MAKELONG(pNMHDR->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        AFX_CTLCOLOR ctl = {m_hWnd, reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
        LRESULT brush = 0;
        // CWnd::OnWndMsg is called directly, so a derived override of OnWndMsg is bypassed for the
        // reflected colour message.
        if (!CWnd::OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&ctl), &brush)) return FALSE;
        if (!brush) return FALSE;  // no brush of its own: the parent decides
        if (pResult) *pResult = brush;
        return TRUE;
    }
    default:
        if (IsReflectedToChild(message)) {
            LRESULT r = 0;
            // Other reflected messages reach the child shifted by WM_REFLECT_BASE, with the
            // parent's wParam and lParam.
            if (!CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, &r)) return FALSE;
            if (pResult) *pResult = r;
            return TRUE;
        }
        return FALSE;
    }
}

// The default brush comes from the default procedure for the current message.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }

void CWnd::OnNcDestroy() { Default(); }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    // Each window from the target window up through its parents is offered the message, and the
    // first one that returns TRUE wins. hWndStop, or the first window without WS_CHILD, is still
    // offered the message before the walk ends.
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        CWnd* pWnd = FromHandlePermanent(h);
        if (pWnd && pWnd->PreTranslateMessage(pMsg)) return TRUE;
        if (h == hWndStop) break;
        if (!(::GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) break;  // top-level window reached
    }
    return FALSE;
}

BOOL AFXAPI AfxPreTranslateMessage(MSG* pMsg)
{
    // Thread messages, which have no window, are never pre-translated.
    if (!pMsg->hwnd) return FALSE;
    return CWnd::WalkPreTranslateTree(nullptr, pMsg);
}

BOOL PASCAL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD style = (DWORD)::GetWindowLongPtrW(hWnd, GWL_STYLE);
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    // An unchanged style returns FALSE and makes no SetWindowPos call.
    if (style == newStyle) return FALSE;
    ::SetWindowLongPtrW(hWnd, GWL_STYLE, newStyle);
    // nFlags such as SWP_FRAMECHANGED make frame changes take effect, and 0 skips the call.
    if (nFlags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL PASCAL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD style = (DWORD)::GetWindowLongPtrW(hWnd, GWL_EXSTYLE);
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    if (style == newStyle) return FALSE;
    ::SetWindowLongPtrW(hWnd, GWL_EXSTYLE, newStyle);
    if (nFlags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

void CWnd::GetWindowText(CString& s) const
{
    int n = ::GetWindowTextLengthW(m_hWnd);
    ::GetWindowTextW(m_hWnd, s.GetBuffer(n + 1), n + 1);
    // The buffer has room for the terminator, and ReleaseBuffer takes the length up to it, so text
    // shorter than the reported length is handled.
    s.ReleaseBuffer();
}

int CWnd::GetDlgItemText(int nID, CString& s) const
{
    HWND h = ::GetDlgItem(m_hWnd, nID);
    // A missing control gives an empty string.
    int n = h ? ::GetWindowTextLengthW(h) : 0;
    ::GetDlgItemTextW(m_hWnd, nID, s.GetBuffer(n + 1), n + 1);
    s.ReleaseBuffer();
    return s.GetLength();
}

CWnd* CWnd::GetTopLevelParent() const
{
    HWND h = m_hWnd;
    while (h && (::GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    // The result may be a temporary wrapper.
    return FromHandle(h);
}

CWnd* CWnd::GetParentOwner() const { return GetTopLevelParent(); }

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep)
{
    for (HWND h = ::GetTopWindow(m_hWnd); h; h = ::GetNextWindow(h, GW_HWNDNEXT)) {
        ::SendMessageW(h, message, wParam, lParam);
        // Only children that have children of their own are recursed into, through temporary
        // wrappers.
        if (bDeep && ::GetTopWindow(h)) CWnd::FromHandle(h)->SendMessageToDescendants(message, wParam, lParam, TRUE);
    }
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    CRect rcWnd;
    GetWindowRect(&rcWnd);
    HWND hOwner = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    // A child is centred in its parent's client area, in the client coordinates that SetWindowPos
    // uses for children. A 400x300 client area and a 100x50 window give (150, 125).
    if (GetStyle() & WS_CHILD) {
        hOwner = ::GetParent(m_hWnd);
        CRect rcArea;
        ::GetClientRect(hOwner, &rcArea);
        ::MapWindowPoints(hOwner, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&rcArea), 2);
        ::SetWindowPos(m_hWnd, nullptr, rcArea.left + (rcArea.Width() - rcWnd.Width()) / 2,
                       rcArea.top + (rcArea.Height() - rcWnd.Height()) / 2, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // A top-level window goes over its owner, or over the work area when the owner is not to be
    // seen, and stays inside the work area of the owner's monitor either way.
    const bool overOwner = hOwner && ::IsWindowVisible(hOwner) && !::IsIconic(hOwner);
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    // The monitor is the visible owner's monitor, or otherwise the window's own.
    HMONITOR monitor = ::MonitorFromWindow(overOwner ? hOwner : m_hWnd, MONITOR_DEFAULTTONEAREST);
    CRect rcWork;
    if (monitor && ::GetMonitorInfoW(monitor, &mi))
        rcWork = mi.rcWork;
    else
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcWork, 0);
    CRect rcArea = rcWork;
    if (overOwner) ::GetWindowRect(hOwner, &rcArea);
    int x = rcArea.left + (rcArea.Width() - rcWnd.Width()) / 2;
    int y = rcArea.top + (rcArea.Height() - rcWnd.Height()) / 2;
    // The right and bottom edges are clamped first and the left and top edges last, so a window
    // larger than the work area sits at the top-left. For example, a window 800 wide centred over
    // an owner spanning 1500 to 1900 starts at x = 1300, which ends at 2100, past a right edge of
    // 1920, so x becomes 1120.
    if (x + rcWnd.Width() > rcWork.right) x = rcWork.right - rcWnd.Width();
    if (y + rcWnd.Height() > rcWork.bottom) y = rcWork.bottom - rcWnd.Height();
    if (x < rcWork.left) x = rcWork.left;
    if (y < rcWork.top) y = rcWork.top;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type)
{
    // Without a caption, the application name is used.
    return AfxMessageBoxWithCaption(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

BOOL CWnd::EnableToolTips(BOOL bEnable)
{
    if (!bEnable) {
        // Disabling destroys the tooltip window, and it is created again on the next enable.
        if (m_hWndToolTip) ::DestroyWindow(m_hWndToolTip);
        m_hWndToolTip = nullptr;
        return TRUE;
    }
    if (!m_hWndToolTip) {
        m_hWndToolTip = ::CreateWindowExW(WS_EX_TOOLWINDOW, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr,
                                          AfxGetInstanceHandle(), nullptr);
        if (!m_hWndToolTip) return FALSE;
    }
    // Only direct children become tools.
    for (HWND h = ::GetTopWindow(m_hWnd); h; h = ::GetNextWindow(h, GW_HWNDNEXT)) {
        // A child without a control id can have no text (the texts are found by id), and a tool
        // window is subclassed by the tooltip, which looks up a window property for every message
        // the window gets - a server round trip under Wine. A list's header is such a child: the
        // list sends it a message for every cell text it sets.
        if (::GetDlgCtrlID(h) == 0) continue;
        TTTOOLINFOW ti = {};
        ti.cbSize = sizeof(ti);
        // TTF_SUBCLASS lets the tooltip see the tool's mouse messages. The callback text makes the
        // tooltip send TTN_NEEDTEXT to this window, and OnNotify maps the handle id back to a
        // control id.
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = m_hWnd;
        ti.uId = reinterpret_cast<UINT_PTR>(h);
        ti.lpszText = LPSTR_TEXTCALLBACKW;
        ::SendMessageW(m_hWndToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    ::SendMessageW(m_hWndToolTip, TTM_ACTIVATE, TRUE, 0);
    return TRUE;
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    CCmdUI state;
    for (HWND h = ::GetTopWindow(m_hWnd); h; h = ::GetNextWindow(h, GW_HWNDNEXT)) {
        state.m_nID = (UINT)::GetDlgCtrlID(h);
        // Children with an id of 0 or 0xffff are skipped.
        if (state.m_nID == 0 || state.m_nID == 0xffff) continue;
        state.m_pOther = FromHandle(h);
        // Only push buttons are disabled for want of a handler; check boxes and the like
        // work on their own.
        BOOL bPush = FALSE;
        if (::SendMessageW(h, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) {
            // The low four bits of a button's style are its button type.
            UINT bs = (UINT)::GetWindowLongPtrW(h, GWL_STYLE) & 0x0f;
            bPush = bs == BS_PUSHBUTTON || bs == BS_DEFPUSHBUTTON;
        }
        // For want of a handler, only push buttons are disabled.
        state.DoUpdate(pTarget, bDisableIfNoHndler && bPush);
    }
}
