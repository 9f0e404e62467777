// Windows, dialogs, message maps, GDI wrappers, basic controls and the application object:
// our stand-in for the MFC header of that name, written over plain Win32.
#pragma once

#include "afx.h"
#include <commctrl.h>
#include <shellapi.h>
#include <utility>

#ifndef AFXAPI
#define AFXAPI
#endif

// Forward declarations let the macros and classes below use these types in pointers and thunk
// casts before their definitions appear further down.
class CCmdTarget;
class CWnd;
class CDC;
class CMenu;
class CCmdUI;
class CDataExchange;
class CScrollBar;
class CWinApp;

// ---------------------------------------------------------------------------------------------
// Geometry: CPoint, CSize, CRect stand in for MFC's value classes over POINT, SIZE, RECT.

class CSize : public SIZE {
public:
    // Adds no fields to SIZE, so a CSize can be passed wherever a SIZE is expected. The default
    // value is 0,0.
    CSize() { cx = cy = 0; }
    CSize(int x, int y) { cx = x; cy = y; }
    CSize(SIZE s) { cx = s.cx; cy = s.cy; }
    // Compares both extents. Any SIZE on the right converts without a temporary.
    bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(SIZE s) const { return !(*this == s); }
};

// Has POINT's exact layout and adds no fields. CRect's TopLeft and BottomRight depend on this to
// view RECT corners as CPoints.
class CPoint : public POINT {
public:
    CPoint() { x = y = 0; }
    CPoint(int ix, int iy) { x = ix; y = iy; }
    CPoint(POINT p) { x = p.x; y = p.y; }
    // The casts to short keep the sign of packed coordinates. lParam 0xFFFF0005 gives x 5 and y
    // -1, as happens with mouse positions above a window while the mouse is captured. explicit
    // keeps plain integers from turning into points by accident.
    explicit CPoint(LPARAM lParam) { x = (short)LOWORD(lParam); y = (short)HIWORD(lParam); }
    void Offset(int dx, int dy) { x += dx; y += dy; }
    bool operator==(POINT p) const { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const { return !(*this == p); }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    // Point minus point gives the offset between them as a CSize. Point minus size, just above,
    // gives a point.
    CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
};

// Keeps RECT's layout (left, top, right, bottom) and adds no fields, so it passes directly to
// Win32 calls through the conversion operators below.
class CRect : public RECT {
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT& r) { CopyRect(&r); }
    CRect(LPCRECT r) { CopyRect(r); }
    // right and bottom are origin plus size: point (10,20) with size (30,40) gives 10,20,40,60.
    CRect(POINT p, SIZE s) { left = p.x; top = p.y; right = p.x + s.cx; bottom = p.y + s.cy; }
    CRect(POINT tl, POINT br) { left = tl.x; top = tl.y; right = br.x; bottom = br.y; }
    // No normalizing happens here, so a rectangle with left greater than right has a negative
    // width.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // Views the first two LONGs of the RECT as a CPoint. BottomRight is the next POINT in memory.
    // The references let writes through them move the rectangle's corners.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(this); }
    CPoint& BottomRight() { return *(reinterpret_cast<CPoint*>(this) + 1); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(this); }
    const CPoint& BottomRight() const { return *(reinterpret_cast<const CPoint*>(this) + 1); }
    // Integer division rounds toward zero: for left 0 and right 5 the centre x is 2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // These conversions let a CRect go straight to any Win32 function taking LPRECT or LPCRECT.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
    // IsRectEmpty is true when the width or the height is zero or less. IsRectNull is true only
    // when all four are zero. CRect(5,5,5,10) is empty but not null.
    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
    BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
    void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
    void SetRectEmpty() { ::SetRectEmpty(this); }
    void CopyRect(LPCRECT r) { ::CopyRect(this, r); }
    BOOL EqualRect(LPCRECT r) const { return ::EqualRect(this, r); }
    // The two-value form moves both opposite sides, so InflateRect(2,3) widens by 4 and heightens
    // by 6. The four-value form moves each side by its own amount.
    void InflateRect(int x, int y) { ::InflateRect(this, x, y); }
    void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    void DeflateRect(int x, int y) { ::InflateRect(this, -x, -y); }
    void DeflateRect(int l, int t, int r, int b) { left += l; top += t; right -= r; bottom -= b; }
    void OffsetRect(int x, int y) { ::OffsetRect(this, x, y); }
    void OffsetRect(POINT p) { ::OffsetRect(this, p.x, p.y); }
    // Swaps so that left <= right and top <= bottom: 10,0,2,5 becomes 2,0,10,5.
    void NormalizeRect()
    {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    // The result is stored in this rectangle. When a and b don't overlap, it is set empty and
    // FALSE comes back.
    BOOL IntersectRect(LPCRECT a, LPCRECT b) { return ::IntersectRect(this, a, b); }
    BOOL UnionRect(LPCRECT a, LPCRECT b) { return ::UnionRect(this, a, b); }
    // Width() is read before left changes, so the width is kept. For 10,0,30,5, MoveToX(100) sets
    // right to 120 and left to 100. Swapping the two assignments would lose the width.
    void MoveToX(int x) { right = Width() + x; left = x; }
    void MoveToY(int y) { bottom = Height() + y; top = y; }
    void MoveToXY(int x, int y) { MoveToX(x); MoveToY(y); }
    bool operator==(const RECT& r) const { return ::EqualRect(this, &r) != FALSE; }
    bool operator!=(const RECT& r) const { return !(*this == r); }
    // Assigning any RECT copies all four sides through CopyRect.
    CRect& operator=(const RECT& r) { CopyRect(&r); return *this; }
};

// ---------------------------------------------------------------------------------------------
// Run-time class information: stands in for MFC's CRuntimeClass and DECLARE_DYNAMIC /
// IMPLEMENT_DYNAMIC, for classes derived from CCmdTarget.
struct CRuntimeClass {
    // There is one static record per class, linked to its base through m_pBaseClass. A null base
    // ends the chain.
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    CRuntimeClass* m_pBaseClass;
    // Walks the chain starting with this class itself, so every class counts as derived from
    // itself. Matching is by record address, not by name.
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const
    {
        for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass)
            if (p == pBaseClass) return TRUE;
        return FALSE;
    }
};
// Token pasting makes the address of the static record that DECLARE_DYNAMIC declares, for example
// classCWnd for CWnd.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)
// Leaves the class body in public access after it expands. The override requires a virtual
// GetRuntimeClass further up, which CCmdTarget supplies.
#define DECLARE_DYNAMIC(class_name) \
public: \
    static CRuntimeClass class##class_name; \
    CRuntimeClass* GetRuntimeClass() const override;
// Defines the record with the class name as a string, its size, and a link to the base's record,
// then a GetRuntimeClass that returns it, so IsKindOf sees the dynamic type.
#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class_name), \
                                                   RUNTIME_CLASS(base_class_name)}; \
    CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; }

// ---------------------------------------------------------------------------------------------
// Message maps: stands in for MFC's message-map tables. Each entry carries a small thunk that
// unpacks the message and calls the handler with MFC's signature, so no member-pointer casts.

// Reflected messages come back to the child as WM_REFLECT_BASE + message, as in MFC.
#define WM_REFLECT_BASE 0xBC00
// Sent by the modal loop when the queue runs empty.
#define WM_KICKIDLE 0x036A
// Notification code for command-state updates.
#define CN_COMMAND 0
// -1 cast to UINT, that is all bits set. It is placed in nCode of the update-UI entries.
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// Handed to notify thunks through AFX_MSGARGS::pExtra. The handler writes the notification's
// answer through pResult.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Carried in lParam of a reflected WM_CTLCOLOR.
struct AFX_CTLCOLOR {
    // hDC is the device context to set up and nCtlType the CTLCOLOR_ kind of control. Both the
    // direct and the reflected ctl-color thunks read this from lParam.
    HWND hWnd;
    HDC hDC;
    UINT nCtlType;
};

// What a thunk receives: the raw message, or the command routing values.
struct AFX_MSGARGS {
    // message, wParam and lParam serve window-message entries. nID, nCode and pExtra serve
    // command, notify and update-UI entries. Thunks store the message's return value through
    // pResult.
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT nID;       // command / notification source id
    UINT nCode;     // notification code
    void* pExtra;   // AFX_NOTIFY* for notifications, CCmdUI* for update handlers
    LRESULT* pResult;
};

// Returns TRUE when the message counts as handled (the _EX kinds return the handler's verdict).
typedef BOOL (*AFX_PTHUNK)(CCmdTarget* pTarget, AFX_MSGARGS& args);

// The value in an entry's nKind. AfxKind_End is 0 so that the sentinel END_MESSAGE_MAP appends
// marks the end of a table.
enum AfxEntryKind : UINT {
    AfxKind_End = 0,
    AfxKind_Message,     // window message, matched by nMessage
    // The id is read through a pointer at dispatch time because a registered message's number is
    // only known once the program runs, after the static table is built.
    AfxKind_Registered,  // registered message, nMessage read through pRegistered
    AfxKind_Command,     // WM_COMMAND from a menu, accelerator or control (nCode, nID range)
    AfxKind_UpdateUI,    // CN_UPDATE_COMMAND_UI for nID range
    AfxKind_Notify,      // WM_NOTIFY (nCode, nID range)
    AfxKind_ReflectCommand, AfxKind_ReflectNotify,  // reflected back to the control itself
};

// nID..nLastID is an inclusive range and a single id stores the same value twice. pRegistered is
// set only for registered entries, and pfn is null only in the sentinel.
struct AFX_MSGMAP_ENTRY {
    UINT nKind;
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    const UINT* pRegistered;
    AFX_PTHUNK pfn;
};

// pfnGetBaseMap links to the base class's table, the link FindEntry follows to walk the base maps.
// lpEntries points at the first row of the sentinel-terminated array.
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The static function gives the class's own table without a virtual call, which is how a derived
// table links to it. The virtual one gives the table of the object's dynamic type. It leaves
// access protected after it.
#define DECLARE_MESSAGE_MAP() \
protected: \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

// Defines both functions. The table lives in function-local statics and is built on the first
// call. ThisClass is the type AFX_THUNK casts to, and TheBaseClass names the base table for
// END_MESSAGE_MAP. Entries between BEGIN and END become array initializers, each ending in its own
// comma.
#define BEGIN_MESSAGE_MAP(theClass, baseClass) \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() \
    { \
        using ThisClass [[maybe_unused]] = theClass; \
        using TheBaseClass = baseClass; \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Closes the array with the sentinel, then links the base through its protected static
// GetThisMessageMap, which a derived class may reach.
#define END_MESSAGE_MAP() \
            {AfxKind_End, 0, 0, 0, 0, nullptr, nullptr}}; \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
        return &messageMap; \
    }

// A thunk body: p is the object as ThisClass, a the arguments; the body sets *a.pResult.
#define AFX_THUNK(body) \
    [](CCmdTarget* pT_, AFX_MSGARGS& a) -> BOOL { \
        ThisClass* p = static_cast<ThisClass*>(pT_); \
        (void)p; (void)a; \
        body; \
        return TRUE; \
    }
// AFX_THUNK appends return TRUE after its body, but this form appends nothing, so the body has to
// return the handler's BOOL itself. Both lambdas capture nothing, which lets them convert to the
// AFX_PTHUNK pointer stored in a static table.
#define AFX_THUNK_EX(body) \
    [](CCmdTarget* pT_, AFX_MSGARGS& a) -> BOOL { \
        ThisClass* p = static_cast<ThisClass*>(pT_); \
        (void)a; \
        body; \
    }
// An entry of kind Message with code and id zeroed. It is matched by nMessage alone.
#define AFX_MSG_ENTRY(msg, body) {AfxKind_Message, (UINT)(msg), 0, 0, 0, nullptr, AFX_THUNK(body)},

#define afx_msg

// Generic entries.
#define ON_MESSAGE(message, memberFxn) \
    AFX_MSG_ENTRY(message, *a.pResult = p->memberFxn(a.wParam, a.lParam))
// Takes the address of the argument, so the argument must name a UINT variable, not a value, and
// that variable must last as long as the table that points to it.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
    {AfxKind_Registered, 0, 0, 0, 0, &(nMessageVariable), \
     AFX_THUNK(*a.pResult = p->memberFxn(a.wParam, a.lParam))},
// A single id (nID equals nLastID) with code CN_COMMAND, so menu and accelerator commands match
// while control notifications carrying other codes do not.
#define ON_COMMAND(id, memberFxn) \
    {AfxKind_Command, WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), nullptr, AFX_THUNK(p->memberFxn())},
// Inclusive range. The handler gets the id that actually arrived, so one function can serve, for
// example, ids 100 to 109.
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
    {AfxKind_Command, WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), nullptr, \
     AFX_THUNK(p->memberFxn(a.nID))},
// The handler's BOOL becomes the thunk's result, so FALSE reports the command as not handled.
#define ON_COMMAND_EX(id, memberFxn) \
    {AfxKind_Command, WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), nullptr, \
     AFX_THUNK_EX(return p->memberFxn(a.nID))},
// pExtra carries the CCmdUI that the handler sets enable, check or text on.
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
    {AfxKind_UpdateUI, WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), nullptr, \
     AFX_THUNK(p->memberFxn(static_cast<CCmdUI*>(a.pExtra)))},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn) \
    {AfxKind_UpdateUI, WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast), nullptr, \
     AFX_THUNK(p->memberFxn(static_cast<CCmdUI*>(a.pExtra)))},
// The same Command kind as ON_COMMAND, but with the control's notification code in nCode, so a
// BN_CLICKED entry and a menu command with the same id stay apart.
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
    {AfxKind_Command, WM_COMMAND, (UINT)(wNotifyCode), (UINT)(id), (UINT)(id), nullptr, \
     AFX_THUNK(p->memberFxn())},
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn) \
    {AfxKind_Command, WM_COMMAND, (UINT)(wNotifyCode), (UINT)(id), (UINT)(idLast), nullptr, \
     AFX_THUNK(p->memberFxn(a.nID))},
// pExtra points at an AFX_NOTIFY. The handler gets the NMHDR and writes its answer through the
// result pointer.
#define ON_NOTIFY(wNotifyCode, id, memberFxn) \
    {AfxKind_Notify, WM_NOTIFY, (UINT)(wNotifyCode), (UINT)(id), (UINT)(id), nullptr, \
     AFX_THUNK(AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(a.pExtra); p->memberFxn(n->pNMHDR, n->pResult))},
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn) \
    {AfxKind_Notify, WM_NOTIFY, (UINT)(wNotifyCode), (UINT)(id), (UINT)(idLast), nullptr, \
     AFX_THUNK(AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(a.pExtra); \
               p->memberFxn(a.nID, n->pNMHDR, n->pResult))},
// Like ON_NOTIFY, but the handler also gets the id and returns whether it handled the
// notification.
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn) \
    {AfxKind_Notify, WM_NOTIFY, (UINT)(wNotifyCode), (UINT)(id), (UINT)(id), nullptr, \
     AFX_THUNK_EX(AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(a.pExtra); \
                  return p->memberFxn(a.nID, n->pNMHDR, n->pResult))},
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn) \
    {AfxKind_Notify, WM_NOTIFY, (UINT)(wNotifyCode), (UINT)(id), (UINT)(idLast), nullptr, \
     AFX_THUNK_EX(AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(a.pExtra); \
                  return p->memberFxn(a.nID, n->pNMHDR, n->pResult))},
// Each shorthand fixes one notification code for ON_CONTROL, so its handler takes no arguments.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)

// Reflected entries: the control handles its own notification. The plain kinds stop the
// parent's handler; the _EX kinds let it run too when the handler returns FALSE.
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn) \
    {AfxKind_ReflectNotify, WM_REFLECT_BASE + WM_NOTIFY, (UINT)(wNotifyCode), 0, 0, nullptr, \
     AFX_THUNK(AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(a.pExtra); p->memberFxn(n->pNMHDR, n->pResult))},
// Reflected entries store WM_REFLECT_BASE plus the original message and leave the id range at
// zero. This _EX form returns the handler's BOOL.
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn) \
    {AfxKind_ReflectNotify, WM_REFLECT_BASE + WM_NOTIFY, (UINT)(wNotifyCode), 0, 0, nullptr, \
     AFX_THUNK_EX(AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(a.pExtra); \
                  return p->memberFxn(n->pNMHDR, n->pResult))},
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
    {AfxKind_ReflectCommand, WM_REFLECT_BASE + WM_COMMAND, (UINT)(wNotifyCode), 0, 0, nullptr, \
     AFX_THUNK(p->memberFxn())},
// The no-argument handler returns a BOOL, and that value is the thunk's result.
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn) \
    {AfxKind_ReflectCommand, WM_REFLECT_BASE + WM_COMMAND, (UINT)(wNotifyCode), 0, 0, nullptr, \
     AFX_THUNK_EX(return p->memberFxn())},
// lParam points at an AFX_CTLCOLOR. CtlColor gets no window because the control is painting
// itself. The HBRUSH it returns is passed back as the result.
#define ON_WM_CTLCOLOR_REFLECT() \
    AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, \
                  AFX_CTLCOLOR* c = reinterpret_cast<AFX_CTLCOLOR*>(a.lParam); \
                  *a.pResult = (LRESULT)p->CtlColor(CDC::FromHandle(c->hDC), c->nCtlType))
// LOWORD of wParam is the scroll code and HIWORD the thumb position. The control gets no scroll
// bar pointer because it is the bar.
#define ON_WM_HSCROLL_REFLECT() \
    AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_HSCROLL, p->HScroll(LOWORD(a.wParam), HIWORD(a.wParam)))
#define ON_WM_VSCROLL_REFLECT() \
    AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_VSCROLL, p->VScroll(LOWORD(a.wParam), HIWORD(a.wParam)))
// lParam is the DRAWITEMSTRUCT the owner received, now handled by the control that is being drawn.
#define ON_WM_DRAWITEM_REFLECT() \
    AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, p->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(a.lParam)))

// Window messages with MFC's handler signatures.
#define AFX_PT_ CPoint((short)LOWORD(a.lParam), (short)HIWORD(a.lParam))
// OnCreate's int is the message result. Returning -1 makes Win32 abort the window's creation.
#define ON_WM_CREATE() AFX_MSG_ENTRY(WM_CREATE, *a.pResult = p->OnCreate(reinterpret_cast<LPCREATESTRUCT>(a.lParam)))
// CTreeCtrl's map uses this entry. The handler returns nothing, so the result stays whatever the
// dispatcher preset.
#define ON_WM_DESTROY() AFX_MSG_ENTRY(WM_DESTROY, p->OnDestroy())
#define ON_WM_NCDESTROY() AFX_MSG_ENTRY(WM_NCDESTROY, p->OnNcDestroy())
#define ON_WM_CLOSE() AFX_MSG_ENTRY(WM_CLOSE, p->OnClose())
// wParam is the SIZE_ kind, with the new client width in the low word and the height in the high
// word.
#define ON_WM_SIZE() AFX_MSG_ENTRY(WM_SIZE, p->OnSize((UINT)a.wParam, (short)LOWORD(a.lParam), (short)HIWORD(a.lParam)))
// The handler may change the RECT in place. TRUE is stored as the result after it returns, as
// Win32 expects when WM_SIZING is processed.
#define ON_WM_SIZING() AFX_MSG_ENTRY(WM_SIZING, p->OnSizing((UINT)a.wParam, reinterpret_cast<LPRECT>(a.lParam)); *a.pResult = TRUE)
#define ON_WM_MOVE() AFX_MSG_ENTRY(WM_MOVE, p->OnMove((short)LOWORD(a.lParam), (short)HIWORD(a.lParam)))
#define ON_WM_GETMINMAXINFO() AFX_MSG_ENTRY(WM_GETMINMAXINFO, p->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(a.lParam)))
// A nonzero result tells Windows the background is erased, so no default erase follows.
#define ON_WM_ERASEBKGND() AFX_MSG_ENTRY(WM_ERASEBKGND, *a.pResult = p->OnEraseBkgnd(CDC::FromHandle((HDC)a.wParam)))
#define ON_WM_PAINT() AFX_MSG_ENTRY(WM_PAINT, p->OnPaint())
#define ON_WM_TIMER() AFX_MSG_ENTRY(WM_TIMER, p->OnTimer((UINT_PTR)a.wParam))
// Every mouse thunk passes the signed client position from AFX_PT_. The sign matters when a
// captured mouse goes left of or above the window.
#define ON_WM_MOUSEMOVE() AFX_MSG_ENTRY(WM_MOUSEMOVE, p->OnMouseMove((UINT)a.wParam, AFX_PT_))
#define ON_WM_LBUTTONDOWN() AFX_MSG_ENTRY(WM_LBUTTONDOWN, p->OnLButtonDown((UINT)a.wParam, AFX_PT_))
#define ON_WM_LBUTTONUP() AFX_MSG_ENTRY(WM_LBUTTONUP, p->OnLButtonUp((UINT)a.wParam, AFX_PT_))
#define ON_WM_LBUTTONDBLCLK() AFX_MSG_ENTRY(WM_LBUTTONDBLCLK, p->OnLButtonDblClk((UINT)a.wParam, AFX_PT_))
#define ON_WM_RBUTTONDOWN() AFX_MSG_ENTRY(WM_RBUTTONDOWN, p->OnRButtonDown((UINT)a.wParam, AFX_PT_))
#define ON_WM_RBUTTONUP() AFX_MSG_ENTRY(WM_RBUTTONUP, p->OnRButtonUp((UINT)a.wParam, AFX_PT_))
#define ON_WM_RBUTTONDBLCLK() AFX_MSG_ENTRY(WM_RBUTTONDBLCLK, p->OnRButtonDblClk((UINT)a.wParam, AFX_PT_))
#define ON_WM_MBUTTONDOWN() AFX_MSG_ENTRY(WM_MBUTTONDOWN, p->OnMButtonDown((UINT)a.wParam, AFX_PT_))
#define ON_WM_MBUTTONDBLCLK() AFX_MSG_ENTRY(WM_MBUTTONDBLCLK, p->OnMButtonDblClk((UINT)a.wParam, AFX_PT_))
// LOWORD of wParam holds the key flags and the signed HIWORD holds the wheel delta, in multiples
// of WHEEL_DELTA. The point is in screen coordinates, not client ones.
#define ON_WM_MOUSEWHEEL() \
    AFX_MSG_ENTRY(WM_MOUSEWHEEL, *a.pResult = p->OnMouseWheel(LOWORD(a.wParam), (short)HIWORD(a.wParam), AFX_PT_))
// wParam is the window under the cursor, the low word of lParam the hit-test code and the high
// word the mouse message. TRUE stops further cursor processing.
#define ON_WM_SETCURSOR() \
    AFX_MSG_ENTRY(WM_SETCURSOR, *a.pResult = p->OnSetCursor(CWnd::FromHandle((HWND)a.wParam), LOWORD(a.lParam), HIWORD(a.lParam)))
// The key thunks split lParam: the low word is the repeat count and the high word the scan code
// and flags.
#define ON_WM_KEYDOWN() AFX_MSG_ENTRY(WM_KEYDOWN, p->OnKeyDown((UINT)a.wParam, LOWORD(a.lParam), HIWORD(a.lParam)))
#define ON_WM_KEYUP() AFX_MSG_ENTRY(WM_KEYUP, p->OnKeyUp((UINT)a.wParam, LOWORD(a.lParam), HIWORD(a.lParam)))
#define ON_WM_SYSKEYDOWN() AFX_MSG_ENTRY(WM_SYSKEYDOWN, p->OnSysKeyDown((UINT)a.wParam, LOWORD(a.lParam), HIWORD(a.lParam)))
#define ON_WM_CHAR() AFX_MSG_ENTRY(WM_CHAR, p->OnChar((UINT)a.wParam, LOWORD(a.lParam), HIWORD(a.lParam)))
// LOWORD of wParam is the SB_ code and HIWORD the position. lParam is the scroll-bar control's
// handle, converted through FromHandle.
#define ON_WM_HSCROLL() \
    AFX_MSG_ENTRY(WM_HSCROLL, p->OnHScroll(LOWORD(a.wParam), HIWORD(a.wParam), \
                                           reinterpret_cast<CScrollBar*>(CWnd::FromHandle((HWND)a.lParam))))
#define ON_WM_VSCROLL() \
    AFX_MSG_ENTRY(WM_VSCROLL, p->OnVScroll(LOWORD(a.wParam), HIWORD(a.wParam), \
                                           reinterpret_cast<CScrollBar*>(CWnd::FromHandle((HWND)a.lParam))))
// The point is in screen coordinates. A menu opened from the keyboard arrives with lParam -1,
// which AFX_PT_ turns into (-1,-1).
#define ON_WM_CONTEXTMENU() AFX_MSG_ENTRY(WM_CONTEXTMENU, p->OnContextMenu(CWnd::FromHandle((HWND)a.wParam), AFX_PT_))
#define ON_WM_SETFOCUS() AFX_MSG_ENTRY(WM_SETFOCUS, p->OnSetFocus(CWnd::FromHandle((HWND)a.wParam)))
#define ON_WM_KILLFOCUS() AFX_MSG_ENTRY(WM_KILLFOCUS, p->OnKillFocus(CWnd::FromHandle((HWND)a.wParam)))
// Expects lParam to point at an AFX_CTLCOLOR rather than the raw Win32 layout. The returned HBRUSH
// becomes the result.
#define ON_WM_CTLCOLOR() \
    AFX_MSG_ENTRY(WM_CTLCOLOR, AFX_CTLCOLOR* c = reinterpret_cast<AFX_CTLCOLOR*>(a.lParam); \
                  *a.pResult = (LRESULT)p->OnCtlColor(CDC::FromHandle(c->hDC), CWnd::FromHandle(c->hWnd), c->nCtlType))
#define ON_WM_SYSCOMMAND() AFX_MSG_ENTRY(WM_SYSCOMMAND, p->OnSysCommand((UINT)a.wParam, a.lParam))
#define ON_WM_DROPFILES() AFX_MSG_ENTRY(WM_DROPFILES, p->OnDropFiles((HDROP)a.wParam))
// The low word of lParam is the submenu's index and the high word is TRUE for the window menu.
#define ON_WM_INITMENUPOPUP() \
    AFX_MSG_ENTRY(WM_INITMENUPOPUP, p->OnInitMenuPopup(CMenu::FromHandle((HMENU)a.wParam), LOWORD(a.lParam), (BOOL)HIWORD(a.lParam)))
// The DLGC_ flags returned here decide which keys the dialog manager leaves to the control.
#define ON_WM_GETDLGCODE() AFX_MSG_ENTRY(WM_GETDLGCODE, *a.pResult = p->OnGetDlgCode())
// Receives a screen point and returns an HT code such as HTCLIENT.
#define ON_WM_NCHITTEST() AFX_MSG_ENTRY(WM_NCHITTEST, *a.pResult = p->OnNcHitTest(AFX_PT_))
#define ON_WM_SHOWWINDOW() AFX_MSG_ENTRY(WM_SHOWWINDOW, p->OnShowWindow((BOOL)a.wParam, (UINT)a.lParam))
#define ON_WM_CAPTURECHANGED() AFX_MSG_ENTRY(WM_CAPTURECHANGED, p->OnCaptureChanged(CWnd::FromHandle((HWND)a.lParam)))
#define ON_WM_SETTINGCHANGE() AFX_MSG_ENTRY(WM_SETTINGCHANGE, p->OnSettingChange((UINT)a.wParam, reinterpret_cast<LPCTSTR>(a.lParam)))
#define ON_WM_QUERYDRAGICON() AFX_MSG_ENTRY(WM_QUERYDRAGICON, *a.pResult = (LRESULT)p->OnQueryDragIcon())
#define ON_WM_HELPINFO() AFX_MSG_ENTRY(WM_HELPINFO, *a.pResult = p->OnHelpInfo(reinterpret_cast<HELPINFO*>(a.lParam)))
#define ON_WM_WINDOWPOSCHANGED() AFX_MSG_ENTRY(WM_WINDOWPOSCHANGED, p->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(a.lParam)))
// LOWORD of wParam is the WA_ state and HIWORD the minimized flag. lParam is the window losing or
// gaining activation.
#define ON_WM_ACTIVATE() \
    AFX_MSG_ENTRY(WM_ACTIVATE, p->OnActivate(LOWORD(a.wParam), CWnd::FromHandle((HWND)a.lParam), (BOOL)HIWORD(a.wParam)))
#define ON_WM_DRAWITEM() AFX_MSG_ENTRY(WM_DRAWITEM, p->OnDrawItem((int)a.wParam, reinterpret_cast<LPDRAWITEMSTRUCT>(a.lParam)))
#define ON_WM_MEASUREITEM() \
    AFX_MSG_ENTRY(WM_MEASUREITEM, p->OnMeasureItem((int)a.wParam, reinterpret_cast<LPMEASUREITEMSTRUCT>(a.lParam)))
// wParam is the sending window. Returning TRUE tells the sender the data was accepted.
#define ON_WM_COPYDATA() \
    AFX_MSG_ENTRY(WM_COPYDATA, *a.pResult = p->OnCopyData(CWnd::FromHandle((HWND)a.wParam), reinterpret_cast<COPYDATASTRUCT*>(a.lParam)))

// ---------------------------------------------------------------------------------------------
// CCmdTarget: stands in for MFC's base of everything that has a message map.
class CCmdTarget : public CObject {
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;
    // Lets RUNTIME_CLASS(CCmdTarget) work, since it sits at the root that the DECLARE_DYNAMIC
    // classes chain up to.
    static CRuntimeClass classCCmdTarget;
    // Declared by hand because DECLARE_DYNAMIC marks GetRuntimeClass override, which the root of
    // the hierarchy can't be.
    virtual CRuntimeClass* GetRuntimeClass() const;
    // Goes through the virtual GetRuntimeClass, so it tests the object's dynamic type, then walks
    // that type's base chain.
    BOOL IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }
    // Routes a command, control notification or update request through the message map.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

    // Finds the first entry for the given kind/message/code/id, walking base maps.
    static const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* pMap, UINT nKind, UINT nMessage, UINT nCode,
                                             UINT nID);

protected:
    // Declared by hand, like GetRuntimeClass: DECLARE_MESSAGE_MAP's override needs a virtual base,
    // and this class is where GetMessageMap starts.
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// ---------------------------------------------------------------------------------------------
// CCmdUI: stands in for MFC's command-state updater (menu items and dialog controls).
class CCmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr;
    UINT m_nIndexMax = 0;
    BOOL m_bEnableChanged = FALSE;
    // Set only through ContinueRouting. It starts FALSE for every update.
    BOOL m_bContinueRouting = FALSE;

    // Virtual because Enable, SetCheck, SetRadio and SetText can be overridden for other kinds of
    // user interface.
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }
    // Asks pTarget's map for a handler; without one the item is disabled when asked to.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// Null-tolerant handle getters (defined out of line on purpose).
class CGdiObject;
// Each of these returns a null handle when given a null pointer, so the Get*Safe* members can be
// called through a null object pointer.
HGDIOBJ AFXAPI AfxSafeHandle(const CGdiObject* p);
HDC AFXAPI AfxSafeHdc(const CDC* p);
HMENU AFXAPI AfxSafeHmenu(const CMenu* p);
HWND AFXAPI AfxSafeHwnd(const CWnd* p);

// Common window messages MFC knows by their old names.
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif

// ---------------------------------------------------------------------------------------------
// GDI objects: stand in for MFC's CGdiObject family.
class CGdiObject : public CObject {
public:
    // Owns the handle: the destructor passes it to DeleteObject.
    HGDIOBJ m_hObject = nullptr;
    CGdiObject() = default;
    ~CGdiObject() override { DeleteObject(); }
    // Copying is removed because two objects holding one handle would delete it twice.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    operator HGDIOBJ() const { return m_hObject; }
    // Callable on a null pointer, as in MFC (the test happens out of line, where the compiler
    // cannot assume 'this' is set).
    HGDIOBJ GetSafeHandle() const { return AfxSafeHandle(this); }
    // Only stores the handle and reports whether it is non-null. No handle held before is deleted
    // here.
    BOOL Attach(HGDIOBJ h) { m_hObject = h; return h != nullptr; }
    HGDIOBJ Detach() { HGDIOBJ h = m_hObject; m_hObject = nullptr; return h; }
    // Detach runs first, so m_hObject is null afterwards even if ::DeleteObject fails. An empty
    // object returns FALSE.
    BOOL DeleteObject()
    {
        if (!m_hObject) return FALSE;
        return ::DeleteObject(Detach());
    }
    BOOL CreateStockObject(int n) { return Attach(::GetStockObject(n)); }
    int GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectW(m_hObject, nCount, lpObject); }
    static CGdiObject* PASCAL FromHandle(HGDIOBJ h);
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // Any failure is silent: check m_hObject, or call CreatePen yourself to get the BOOL.
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
    {
        return Attach(::CreatePen(nPenStyle, nWidth, crColor));
    }
    operator HPEN() const { return (HPEN)m_hObject; }
    // Reuses the base lookup and downcasts its result, so the object is a CPen only in how it is
    // used.
    static CPen* PASCAL FromHandle(HPEN h) { return static_cast<CPen*>(CGdiObject::FromHandle(h)); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
    BOOL CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }
    BOOL CreatePatternBrush(class CBitmap* pBitmap);
    operator HBRUSH() const { return (HBRUSH)m_hObject; }
    static CBrush* PASCAL FromHandle(HBRUSH h) { return static_cast<CBrush*>(CGdiObject::FromHandle(h)); }
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirectW(lpLogFont)); }
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                    BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename)
    {
        return Attach(::CreateFontW(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline,
                                    cStrikeOut, nCharSet, nOutPrecision, nClipPrecision, nQuality,
                                    nPitchAndFamily, lpszFacename));
    }
    // nPointSize in tenths of a point, as in MFC.
    BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC = nullptr);
    BOOL CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC = nullptr);
    // Returns the number of bytes copied, and 0 when m_hObject isn't a valid font.
    int GetLogFont(LOGFONT* pLogFont) { return ::GetObjectW(m_hObject, sizeof(LOGFONT), pLogFont); }
    operator HFONT() const { return (HFONT)m_hObject; }
    static CFont* PASCAL FromHandle(HFONT h) { return static_cast<CFont*>(CGdiObject::FromHandle(h)); }
};

class CBitmap : public CGdiObject {
public:
    BOOL LoadBitmap(UINT nIDResource)
    {
        // Loads from the executable's module (GetModuleHandleW(nullptr)), not from a separate
        // resource module.
        return Attach(::LoadBitmapW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nIDResource)));
    }
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits)
    {
        return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
    }
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    int GetBitmap(BITMAP* pBitMap) { return ::GetObjectW(m_hObject, sizeof(BITMAP), pBitMap); }
    operator HBITMAP() const { return (HBITMAP)m_hObject; }
    static CBitmap* PASCAL FromHandle(HBITMAP h) { return static_cast<CBitmap*>(CGdiObject::FromHandle(h)); }
};

class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
    BOOL CreateRectRgnIndirect(LPCRECT r) { return Attach(::CreateRectRgnIndirect(r)); }
    BOOL CreatePolygonRgn(const POINT* lpPoints, int nCount, int nMode)
    {
        return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode));
    }
    int CombineRgn(CRgn* pRgn1, CRgn* pRgn2, int nCombineMode)
    {
        // Writes the combination into this region, which must already exist. pRgn2 may be null for
        // modes that read one source, such as RGN_COPY. The result is the region type, or ERROR.
        return ::CombineRgn((HRGN)m_hObject, (HRGN)pRgn1->m_hObject, pRgn2 ? (HRGN)pRgn2->m_hObject : nullptr,
                            nCombineMode);
    }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }
    operator HRGN() const { return (HRGN)m_hObject; }
    static CRgn* PASCAL FromHandle(HRGN h) { return static_cast<CRgn*>(CGdiObject::FromHandle(h)); }
};

// ---------------------------------------------------------------------------------------------
// CDC and its helpers: stand in for MFC's device-context classes.
class CDC : public CObject {
public:
    // Output DC and attribute DC. Attach and Detach always set both to the same handle.
    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;

    CDC() = default;
    // Any handle still attached here goes to DeleteDC, which suits DCs from CreateCompatibleDC. A
    // DC obtained another way must be detached before then.
    ~CDC() override
    {
        if (m_hDC) ::DeleteDC(Detach());
    }
    CDC(const CDC&) = delete;
    // Copying is removed so that one DC can't reach DeleteDC twice.
    CDC& operator=(const CDC&) = delete;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return AfxSafeHdc(this); }
    BOOL Attach(HDC hDC)
    {
        m_hDC = m_hAttribDC = hDC;
        return hDC != nullptr;
    }
    HDC Detach()
    {
        HDC h = m_hDC;
        m_hDC = m_hAttribDC = nullptr;
        return h;
    }
    static CDC* PASCAL FromHandle(HDC hDC);
    // A null pDC gives a memory DC compatible with the screen.
    BOOL CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr)); }
    BOOL DeleteDC()
    {
        if (!m_hDC) return FALSE;
        return ::DeleteDC(Detach());
    }
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int n) { return ::RestoreDC(m_hDC, n); }
    int GetDeviceCaps(int n) const { return ::GetDeviceCaps(m_hDC, n); }

    // Each overload returns the object that was selected before, so it can be selected back after
    // drawing to restore the DC. p must not be null.
    CGdiObject* SelectObject(CGdiObject* p) { return CGdiObject::FromHandle(::SelectObject(m_hDC, p->m_hObject)); }
    CPen* SelectObject(CPen* p) { return CPen::FromHandle((HPEN)::SelectObject(m_hDC, p->m_hObject)); }
    CBrush* SelectObject(CBrush* p) { return CBrush::FromHandle((HBRUSH)::SelectObject(m_hDC, p->m_hObject)); }
    CFont* SelectObject(CFont* p) { return CFont::FromHandle((HFONT)::SelectObject(m_hDC, p->m_hObject)); }
    CBitmap* SelectObject(CBitmap* p) { return CBitmap::FromHandle((HBITMAP)::SelectObject(m_hDC, p->m_hObject)); }
    HGDIOBJ SelectObject(HGDIOBJ h) { return ::SelectObject(m_hDC, h); }
    // Selects a GetStockObject handle, for example NULL_BRUSH, without making a wrapper to own it.
    CGdiObject* SelectStockObject(int n) { return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(n))); }
    CFont* GetCurrentFont() const { return CFont::FromHandle((HFONT)::GetCurrentObject(m_hDC, OBJ_FONT)); }

    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int n) { return ::SetBkMode(m_hDC, n); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }

    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
    BOOL BitBlt(int x, int y, int w, int h, CDC* pSrc, int xs, int ys, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, w, h, pSrc ? pSrc->m_hDC : nullptr, xs, ys, rop);
    }
    void FillRect(LPCRECT r, CBrush* pBrush) { ::FillRect(m_hDC, r, (HBRUSH)pBrush->m_hObject); }
    // Fills with the background colour through an opaque ExtTextOut of zero characters, so no
    // brush is created. The old background colour is put back afterwards.
    void FillSolidRect(LPCRECT r, COLORREF c)
    {
        COLORREF old = ::SetBkColor(m_hDC, c);
        ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
        ::SetBkColor(m_hDC, old);
    }
    // Width and height form: (10,10,5,3) fills the rectangle 10,10,15,13.
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c)
    {
        RECT r = {x, y, x + cx, y + cy};
        FillSolidRect(&r, c);
    }
    void FrameRect(LPCRECT r, CBrush* pBrush) { ::FrameRect(m_hDC, r, (HBRUSH)pBrush->m_hObject); }
    void Draw3dRect(LPCRECT r, COLORREF clrTopLeft, COLORREF clrBottomRight);
    BOOL Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
    // Returns the previous current position, which is handy for moving back afterwards.
    CPoint MoveTo(int x, int y)
    {
        POINT p;
        ::MoveToEx(m_hDC, x, y, &p);
        return CPoint(p);
    }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL DrawIcon(int x, int y, HICON h) { return ::DrawIcon(m_hDC, x, y, h); }

    BOOL TextOut(int x, int y, LPCTSTR s, int n) { return ::TextOutW(m_hDC, x, y, s, n); }
    // Passes the CString's length, so the text is not measured a second time.
    BOOL TextOut(int x, int y, const CString& s) { return ::TextOutW(m_hDC, x, y, s, s.GetLength()); }
    int DrawText(LPCTSTR s, int n, LPRECT r, UINT fmt) { return ::DrawTextW(m_hDC, s, n, r, fmt); }
    int DrawText(const CString& s, LPRECT r, UINT fmt) { return ::DrawTextW(m_hDC, s, s.GetLength(), r, fmt); }
    // sz starts at 0,0, so a failed measurement gives an empty size rather than garbage.
    CSize GetTextExtent(LPCTSTR s, int n) const
    {
        SIZE sz = {0, 0};
        ::GetTextExtentPoint32W(m_hDC, s, n, &sz);
        return CSize(sz);
    }
    CSize GetTextExtent(const CString& s) const { return GetTextExtent(s, s.GetLength()); }
    BOOL GetTextMetrics(LPTEXTMETRIC tm) const { return ::GetTextMetricsW(m_hDC, tm); }

    // Both clip calls pass the four sides separately, as the Win32 functions want.
    int ExcludeClipRect(LPCRECT r) { return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    int IntersectClipRect(LPCRECT r) { return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    int GetClipBox(LPRECT r) const { return ::GetClipBox(m_hDC, r); }
    // A null pRgn removes the clip region altogether.
    int SelectClipRgn(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, pRgn ? (HRGN)pRgn->m_hObject : nullptr); }
    // n counts POINTs, so a RECT converts as n = 2.
    BOOL LPtoDP(LPPOINT p, int n = 1) const { return ::LPtoDP(m_hDC, p, n); }
    BOOL DPtoLP(LPPOINT p, int n = 1) const { return ::DPtoLP(m_hDC, p, n); }
};

// Paints inside BeginPaint / EndPaint.
class CPaintDC : public CDC {
public:
    // m_ps is filled by BeginPaint. m_hWnd is kept for the matching EndPaint.
    PAINTSTRUCT m_ps;
    HWND m_hWnd;
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
};

// GetDC / ReleaseDC of the client area.
class CClientDC : public CDC {
public:
    // The window is kept so that the DC can be given back with ReleaseDC.
    HWND m_hWnd;
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;
};

// GetWindowDC / ReleaseDC of the whole window.
class CWindowDC : public CDC {
public:
    HWND m_hWnd;
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;
};

// ---------------------------------------------------------------------------------------------
// CMenu: stands in for MFC's menu wrapper.
class CMenu : public CObject {
public:
    // Owns the menu: the destructor calls DestroyMenu. A menu handed to a window with SetMenu
    // should be Detached first, or the window is left holding a destroyed menu.
    HMENU m_hMenu = nullptr;
    CMenu() = default;
    ~CMenu() override { DestroyMenu(); }
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return AfxSafeHmenu(this); }
    static CMenu* PASCAL FromHandle(HMENU h);
    BOOL Attach(HMENU h) { m_hMenu = h; return h != nullptr; }
    HMENU Detach() { HMENU h = m_hMenu; m_hMenu = nullptr; return h; }
    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    // Loads from the executable's module, like CBitmap::LoadBitmap.
    BOOL LoadMenu(UINT nID) { return Attach(::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nID))); }
    // Detach runs before DestroyMenu, so m_hMenu is null afterwards whatever the result. An empty
    // object returns FALSE.
    BOOL DestroyMenu()
    {
        if (!m_hMenu) return FALSE;
        return ::DestroyMenu(Detach());
    }
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr)
    {
        return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
    }
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr)
    {
        return ::InsertMenuW(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
    }
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr)
    {
        return ::ModifyMenuW(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
    }
    BOOL DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
    BOOL RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
    // Returns the item's previous check state, or -1 if there is no such item. nCheck combines
    // MF_CHECKED or MF_UNCHECKED with MF_BYCOMMAND or MF_BYPOSITION.
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck) { return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck); }
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
    {
        return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
    }
    BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags)
    {
        return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
    }
    UINT GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
    int GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const
    {
        return ::GetMenuStringW(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
    }
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    CMenu* GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
    // fByPos says whether uItem is a position rather than a command id.
    BOOL SetDefaultItem(UINT uItem, BOOL fByPos = FALSE) { return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos); }
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);
};

// ---------------------------------------------------------------------------------------------
// CWnd: stands in for MFC's window object. Windows created or subclassed through it are in a
// process-wide permanent map (handle -> object); FromHandle hands out temporary wrappers for
// other handles, valid until the message loop next runs idle.

// Flags of m_nFlags.
#define WF_CONTINUEMODAL 0x0004
// Bits of m_nFlags. ContinueModal tests WF_CONTINUEMODAL.
#define WF_MODALLOOP 0x0008

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    HWND m_hWnd = nullptr;
    // When set, GetOwner returns it in place of the parent. A null value falls back to GetParent.
    HWND m_hWndOwner = nullptr;
    UINT m_nFlags = 0;
    WNDPROC m_pfnSuper = nullptr;
    // The tooltip window of EnableToolTips, when on.
    HWND m_hWndToolTip = nullptr;

    // Passed as the insert-after window to SetWindowPos, which reads only their m_hWnd.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    CWnd() = default;
    // Only stores the handle. Nothing else is set up for it.
    explicit CWnd(HWND h) : m_hWnd(h) {}
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Null-safe, like GetSafeHwnd, so a null CWnd* converts to a null HWND.
    operator HWND() const { return AfxSafeHwnd(this); }
    // Callable on a null pointer, as in MFC.
    HWND GetSafeHwnd() const { return AfxSafeHwnd(this); }
    // Compares handles, so two wrappers of the same window are equal.
    bool operator==(const CWnd& w) const { return m_hWnd == w.m_hWnd; }
    bool operator!=(const CWnd& w) const { return m_hWnd != w.m_hWnd; }

    // Handle map.
    static CWnd* PASCAL FromHandle(HWND hWnd);
    static CWnd* PASCAL FromHandlePermanent(HWND hWnd);
    BOOL Attach(HWND hWndNew);
    HWND Detach();
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    // Creation.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
    // For a child window, nIDorHMenu carries the control id rather than a menu, as Win32 reads it.
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x,
                          int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                          LPVOID lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();
    // Gets the CREATESTRUCT before the window exists, so an override can change style or class.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void PreSubclassWindow() {}
    virtual void PostNcDestroy() {}
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // Message handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Default processing of the message being handled.
    LRESULT Default();
    // The message being handled on this thread (with its time and cursor position).
    static const MSG* PASCAL GetCurrentMessage();
    // Walks PreTranslateMessage from pMsg->hwnd up to (and including) hWndStop or the top level.
    static BOOL PASCAL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
    void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
    virtual void DoDataExchange(CDataExchange*) {}
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Inline wrappers over the Win32 window functions.
    LRESULT SendMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessageW(m_hWnd, m, w, l); }
    BOOL PostMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::PostMessageW(m_hWnd, m, w, l); }
    LRESULT SendDlgItemMessage(int nID, UINT m, WPARAM w = 0, LPARAM l = 0) const
    {
        return ::SendDlgItemMessageW(m_hWnd, nID, m, w, l);
    }
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE);
    // May return a temporary wrapper. Keep the id, or use the HWND overload, rather than storing
    // the pointer.
    CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
    void GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    // Returns the previous id, because SetWindowLongPtr gives back the old value.
    int SetDlgCtrlID(int nID) { return (int)::SetWindowLongPtrW(m_hWnd, GWLP_ID, nID); }
    // lpTrans, when given, is set FALSE if the text isn't a number in range, and 0 then comes
    // back. Signed parsing is the default.
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const
    {
        return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
    }
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
    void SetDlgItemText(int nID, LPCTSTR s) { ::SetDlgItemTextW(m_hWnd, nID, s); }
    int GetDlgItemText(int nID, CString& s) const;
    void CheckDlgButton(int nID, UINT nCheck) { ::CheckDlgButton(m_hWnd, nID, nCheck); }
    UINT IsDlgButtonChecked(int nID) const { return ::IsDlgButtonChecked(m_hWnd, nID); }
    void CheckRadioButton(int nFirst, int nLast, int nCheck) { ::CheckRadioButton(m_hWnd, nFirst, nLast, nCheck); }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    // A null new parent gives a null HWND through GetSafeHwnd, which makes the desktop the parent.
    CWnd* SetParent(CWnd* pWndNewParent) { return FromHandle(::SetParent(m_hWnd, pWndNewParent->GetSafeHwnd())); }
    // An owner set with SetOwner wins. Without one, this returns the parent window.
    CWnd* GetOwner() const { return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent(); }
    // Passing null clears the owner, so GetOwner falls back to the parent.
    void SetOwner(CWnd* pOwner) { m_hWndOwner = pOwner->GetSafeHwnd(); }
    CWnd* GetTopLevelParent() const;
    CWnd* GetParentOwner() const;
    CWnd* GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
    CWnd* GetNextDlgTabItem(CWnd* pCtl, BOOL bPrevious = FALSE) const
    {
        return FromHandle(::GetNextDlgTabItem(m_hWnd, pCtl->GetSafeHwnd(), bPrevious));
    }
    // The static getters wrap whatever window Win32 reports, often a temporary wrapper, so don't
    // keep them.
    static CWnd* PASCAL GetFocus() { return FromHandle(::GetFocus()); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* PASCAL GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
    static CWnd* PASCAL GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    static CWnd* PASCAL GetCapture() { return FromHandle(::GetCapture()); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* PASCAL GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
    static CWnd* PASCAL WindowFromPoint(POINT p) { return FromHandle(::WindowFromPoint(p)); }
    CWnd* ChildWindowFromPoint(POINT p) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, p)); }

    BOOL ShowWindow(int n) { return ::ShowWindow(m_hWnd, n); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL EnableWindow(BOOL b = TRUE) { return ::EnableWindow(m_hWnd, b); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    BOOL IsChild(const CWnd* p) const { return ::IsChild(m_hWnd, p->GetSafeHwnd()); }
    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    void SetWindowText(LPCTSTR s) { ::SetWindowTextW(m_hWnd, s); }
    int GetWindowText(LPTSTR s, int n) const { return ::GetWindowTextW(m_hWnd, s, n); }
    void GetWindowText(CString& s) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    // A null pFont sends a null font through GetSafeHandle, which tells the control to use the
    // system font. bRedraw asks for an immediate repaint.
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE)
    {
        SendMessage(WM_SETFONT, (WPARAM)pFont->GetSafeHandle(), bRedraw);
    }
    CFont* GetFont() const { return CFont::FromHandle((HFONT)SendMessage(WM_GETFONT)); }
    // bBig TRUE sets the large icon and FALSE the small one. The previous icon comes back.
    HICON SetIcon(HICON h, BOOL bBig) { return (HICON)SendMessage(WM_SETICON, bBig, (LPARAM)h); }
    HICON GetIcon(BOOL bBig) const { return (HICON)SendMessage(WM_GETICON, bBig); }
    CMenu* GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
    BOOL SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu->GetSafeHmenu()); }
    CMenu* GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }
    void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }

    // The style is fetched through GetWindowLongPtrW and cut down to a DWORD.
    DWORD GetStyle() const { return (DWORD)::GetWindowLongPtrW(m_hWnd, GWL_STYLE); }
    DWORD GetExStyle() const { return (DWORD)::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE); }
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0)
    {
        return ModifyStyle(m_hWnd, dwRemove, dwAdd, nFlags);
    }
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0)
    {
        return ModifyStyleEx(m_hWnd, dwRemove, dwAdd, nFlags);
    }
    static BOOL PASCAL ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
    static BOOL PASCAL ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);

    void GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
    void GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
    void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
    // Converts the two corners as two POINTs, relying on RECT's layout, so the rectangle's size is
    // kept.
    void ClientToScreen(LPRECT r) const
    {
        ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(r));
        ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(r) + 1);
    }
    void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
    void ScreenToClient(LPRECT r) const
    {
        ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(r));
        ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(r) + 1);
    }
    // A null pTo maps to screen coordinates. The count of 2 treats the RECT as two POINTs.
    void MapWindowPoints(CWnd* pTo, LPRECT r) const
    {
        ::MapWindowPoints(m_hWnd, pTo->GetSafeHwnd(), reinterpret_cast<LPPOINT>(r), 2);
    }
    void MapWindowPoints(CWnd* pTo, LPPOINT p, UINT n) const { ::MapWindowPoints(m_hWnd, pTo->GetSafeHwnd(), p, n); }
    void MoveWindow(int x, int y, int w, int h, BOOL bRepaint = TRUE) { ::MoveWindow(m_hWnd, x, y, w, h, bRepaint); }
    // Turns the RECT into a width and height: 10,10,110,60 moves to 10,10 with size 100 by 50.
    void MoveWindow(LPCRECT r, BOOL bRepaint = TRUE)
    {
        ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
    }
    // A null pWndInsertAfter sends a null handle, which is HWND_TOP. Add SWP_NOZORDER to leave the
    // z-order alone.
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
    {
        return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
    }
    BOOL GetWindowPlacement(WINDOWPLACEMENT* wp) const
    {
        // length is filled in here because Win32 requires it before the call.
        wp->length = sizeof(WINDOWPLACEMENT);
        return ::GetWindowPlacement(m_hWnd, wp);
    }
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* wp) { return ::SetWindowPlacement(m_hWnd, wp); }
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    int SetWindowRgn(HRGN h, BOOL bRedraw) { return ::SetWindowRgn(m_hWnd, h, bRedraw); }

    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
    void InvalidateRect(LPCRECT r, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, r, bErase); }
    void ValidateRect(LPCRECT r) { ::ValidateRect(m_hWnd, r); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    // The default flags invalidate, erase and repaint at once, rather than waiting for WM_PAINT.
    BOOL RedrawWindow(LPCRECT r = nullptr, CRgn* pRgn = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, r, pRgn ? (HRGN)pRgn->m_hObject : nullptr, flags);
    }
    // With FALSE the window stops redrawing until TRUE is sent. An Invalidate is usually needed
    // afterwards to show the changes.
    void SetRedraw(BOOL b = TRUE) { SendMessage(WM_SETREDRAW, b); }
    // Win32 allows only one locked window at a time. Unlocking passes null.
    BOOL LockWindowUpdate() { return ::LockWindowUpdate(m_hWnd); }
    void UnlockWindowUpdate() { ::LockWindowUpdate(nullptr); }
    // The DC comes through CDC::FromHandle and must go back through ReleaseDC on the same window.
    CDC* GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
    CDC* GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
    int ReleaseDC(CDC* pDC) { return ::ReleaseDC(m_hWnd, pDC->GetSafeHdc()); }
    // With a null lpfn, each tick arrives as WM_TIMER carrying nIDEvent.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfn = nullptr)
    {
        return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfn);
    }
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
    void DragAcceptFiles(BOOL b = TRUE) { ::DragAcceptFiles(m_hWnd, b); }
    int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);
    BOOL ShowScrollBar(UINT nBar, BOOL bShow = TRUE) { return ::ShowScrollBar(m_hWnd, nBar, bShow); }
    int GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
    // cbSize and fMask are filled in here. nMask picks which SCROLLINFO fields come back.
    BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpsi, UINT nMask = SIF_ALL)
    {
        lpsi->cbSize = sizeof(SCROLLINFO);
        lpsi->fMask = nMask;
        return ::GetScrollInfo(m_hWnd, nBar, lpsi);
    }
    // Tooltips for the child windows: each child with a control id is a tool given by its
    // window (TTF_IDISHWND), whose text this window supplies through TTN_NEEDTEXT.
    BOOL EnableToolTips(BOOL bEnable = TRUE);
    // Lays out the control bars among the children with ids nIDFirst..nIDLast along the
    // client edges (top-aligned ones from the top, the rest from the bottom) and gives the
    // child nIDLeftOver what is left. reposQuery only computes the leftover rectangle into
    // lpRectParam.
    enum RepositionFlags { reposDefault = 0, reposQuery = 1, reposExtra = 2 };
    void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag = reposDefault,
                        LPRECT lpRectParam = nullptr, LPCRECT lpRectClient = nullptr, BOOL bStretch = TRUE);

protected:
    // Default handlers that MFC's CWnd offers to derived classes.
    afx_msg int OnCreate(LPCREATESTRUCT) { return (int)Default(); }
    // Forwards to Default, so a derived OnDestroy such as CTreeCtrl's must end by calling this to
    // keep default processing.
    afx_msg void OnDestroy() { Default(); }
    afx_msg void OnNcDestroy();
    afx_msg void OnClose() { Default(); }
    afx_msg void OnSize(UINT, int, int) { Default(); }
    afx_msg void OnSizing(UINT, LPRECT) { Default(); }
    afx_msg void OnMove(int, int) { Default(); }
    afx_msg void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
    // Each default casts Default's LRESULT to the handler's type, so it behaves as if the message
    // weren't mapped.
    afx_msg BOOL OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
    afx_msg void OnPaint() { Default(); }
    afx_msg void OnTimer(UINT_PTR) { Default(); }
    afx_msg void OnMouseMove(UINT, CPoint) { Default(); }
    afx_msg void OnLButtonDown(UINT, CPoint) { Default(); }
    afx_msg void OnLButtonUp(UINT, CPoint) { Default(); }
    afx_msg void OnLButtonDblClk(UINT, CPoint) { Default(); }
    afx_msg void OnRButtonDown(UINT, CPoint) { Default(); }
    afx_msg void OnRButtonUp(UINT, CPoint) { Default(); }
    afx_msg void OnRButtonDblClk(UINT, CPoint) { Default(); }
    afx_msg void OnMButtonDown(UINT, CPoint) { Default(); }
    afx_msg void OnMButtonDblClk(UINT, CPoint) { Default(); }
    afx_msg BOOL OnMouseWheel(UINT, short, CPoint) { return (BOOL)Default(); }
    afx_msg BOOL OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
    afx_msg void OnKeyDown(UINT, UINT, UINT) { Default(); }
    afx_msg void OnKeyUp(UINT, UINT, UINT) { Default(); }
    afx_msg void OnSysKeyDown(UINT, UINT, UINT) { Default(); }
    afx_msg void OnChar(UINT, UINT, UINT) { Default(); }
    afx_msg void OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
    afx_msg void OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
    afx_msg void OnContextMenu(CWnd*, CPoint) { Default(); }
    afx_msg void OnSetFocus(CWnd*) { Default(); }
    afx_msg void OnKillFocus(CWnd*) { Default(); }
    afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT);
    afx_msg void OnSysCommand(UINT, LPARAM) { Default(); }
    afx_msg void OnDropFiles(HDROP) { Default(); }
    afx_msg void OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
    afx_msg UINT OnGetDlgCode() { return (UINT)Default(); }
    afx_msg LRESULT OnNcHitTest(CPoint) { return Default(); }
    afx_msg void OnShowWindow(BOOL, UINT) { Default(); }
    afx_msg void OnCaptureChanged(CWnd*) { Default(); }
    afx_msg void OnSettingChange(UINT, LPCTSTR) { Default(); }
    afx_msg BOOL OnHelpInfo(HELPINFO*) { return (BOOL)Default(); }
    afx_msg void OnWindowPosChanged(WINDOWPOS*) { Default(); }
    afx_msg void OnActivate(UINT, CWnd*, BOOL) { Default(); }
    afx_msg void OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
    afx_msg void OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
    afx_msg BOOL OnCopyData(CWnd*, COPYDATASTRUCT*) { return (BOOL)Default(); }

    DECLARE_MESSAGE_MAP()
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend class CCmdTarget;
};

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Makes the next window created on this thread belong to pWnd (attached before WM_NCCREATE).
void AFXAPI AfxHookWindowCreate(CWnd* pWnd);
BOOL AFXAPI AfxUnhookWindowCreate();
// Registers (once) a window class with the given traits and returns its name.
LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                                   HICON hIcon = nullptr);
// Runs the PreTranslateMessage walk for a message taken from the queue.
BOOL AFXAPI AfxPreTranslateMessage(MSG* pMsg);
// Frees the temporary wrappers of this thread.
void AFXAPI AfxDeleteTempMap();
HINSTANCE AFXAPI AfxGetInstanceHandle();
HINSTANCE AFXAPI AfxGetResourceHandle();
CWnd* AFXAPI AfxGetMainWnd();

// ---------------------------------------------------------------------------------------------
// Basic controls: stand in for MFC's thin control wrappers.

class CStatic : public CWnd {
public:
    BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff)
    {
        // Uses the system STATIC class with lpszText as its caption.
        return CWnd::Create(L"STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
    }
    HICON SetIcon(HICON h) { return (HICON)SendMessage(STM_SETICON, (WPARAM)h); }
    HICON GetIcon() const { return (HICON)SendMessage(STM_GETICON); }
    // Returns the bitmap that was shown before, which the caller is left holding.
    HBITMAP SetBitmap(HBITMAP h) { return (HBITMAP)SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)h); }
};

class CButton : public CWnd {
public:
    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(L"BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
    }
    // Returns a BST_ value: unchecked, checked or indeterminate.
    int GetCheck() const { return (int)SendMessage(BM_GETCHECK); }
    void SetCheck(int n) { SendMessage(BM_SETCHECK, n); }
    UINT GetState() const { return (UINT)SendMessage(BM_GETSTATE); }
    void SetState(BOOL b) { SendMessage(BM_SETSTATE, b); }
    UINT GetButtonStyle() const { return GetStyle() & 0xff; }
    void SetButtonStyle(UINT n, BOOL bRedraw = TRUE) { SendMessage(BM_SETSTYLE, n, bRedraw); }
    // The button shows the icon only with the BS_ICON style. The previous image comes back.
    HICON SetIcon(HICON h) { return (HICON)SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)h); }
    HBITMAP SetBitmap(HBITMAP h) { return (HBITMAP)SendMessage(BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)h); }
};

class CEdit : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(L"EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
    }
    // nEnd -1 selects to the end of the text, and nStart -1 removes the selection. Unless
    // bNoScroll is set, the caret is scrolled into view afterwards.
    void SetSel(int nStart, int nEnd, BOOL bNoScroll = FALSE)
    {
        SendMessage(EM_SETSEL, nStart, nEnd);
        if (!bNoScroll) SendMessage(EM_SCROLLCARET);
    }
    // EM_GETSEL writes the start and end through the two pointers.
    void GetSel(int& nStart, int& nEnd) const { SendMessage(EM_GETSEL, (WPARAM)&nStart, (LPARAM)&nEnd); }
    void ReplaceSel(LPCTSTR s, BOOL bCanUndo = FALSE) { SendMessage(EM_REPLACESEL, bCanUndo, (LPARAM)s); }
    // 0 lifts the limit to the largest the control allows.
    void LimitText(int n = 0) { SendMessage(EM_LIMITTEXT, n); }
    void SetLimitText(UINT n) { SendMessage(EM_SETLIMITTEXT, n); }
    BOOL SetReadOnly(BOOL b = TRUE) { return (BOOL)SendMessage(EM_SETREADONLY, b); }
    BOOL GetModify() const { return (BOOL)SendMessage(EM_GETMODIFY); }
    void SetModify(BOOL b = TRUE) { SendMessage(EM_SETMODIFY, b); }
    int GetLineCount() const { return (int)SendMessage(EM_GETLINECOUNT); }
    // Packs the left margin into the low word and the right margin into the high word, and sets
    // both.
    void SetMargins(UINT l, UINT r) { SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(l, r)); }
};

class CScrollBar : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(L"SCROLLBAR", nullptr, dwStyle, rect, pParentWnd, nID);
    }
    // SB_CTL addresses the control itself rather than a window's built-in scroll bar.
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
    void SetScrollRange(int nMin, int nMax, BOOL bRedraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, nMin, nMax, bRedraw); }
    void ShowScrollBar(BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, bShow); }
};

class CComboBox : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(L"COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
    }
    int GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
    // CB_ERR (-1) when nothing is selected.
    int GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
    int SetCurSel(int n) { return (int)SendMessage(CB_SETCURSEL, n); }
    // Returns the new item's index, which in a CBS_SORT combo box is its sorted position.
    int AddString(LPCTSTR s) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)s); }
    int InsertString(int i, LPCTSTR s) { return (int)SendMessage(CB_INSERTSTRING, i, (LPARAM)s); }
    int DeleteString(UINT i) { return (int)SendMessage(CB_DELETESTRING, i); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    // Finds the first item starting with s, ignoring case, after index nStart. -1 searches from
    // the top and wraps around.
    int FindString(int nStart, LPCTSTR s) const { return (int)SendMessage(CB_FINDSTRING, nStart, (LPARAM)s); }
    int FindStringExact(int nStart, LPCTSTR s) const
    {
        return (int)SendMessage(CB_FINDSTRINGEXACT, nStart, (LPARAM)s);
    }
    int SelectString(int nStart, LPCTSTR s) { return (int)SendMessage(CB_SELECTSTRING, nStart, (LPARAM)s); }
    DWORD_PTR GetItemData(int i) const { return (DWORD_PTR)SendMessage(CB_GETITEMDATA, i); }
    int SetItemData(int i, DWORD_PTR d) { return (int)SendMessage(CB_SETITEMDATA, i, (LPARAM)d); }
    // The length excludes the terminator, so buffers need one more character.
    int GetLBTextLen(int i) const { return (int)SendMessage(CB_GETLBTEXTLEN, i); }
    void GetLBText(int i, CString& s) const;
    int SetDroppedWidth(UINT n) { return (int)SendMessage(CB_SETDROPPEDWIDTH, n); }
    void ShowDropDown(BOOL b = TRUE) { SendMessage(CB_SHOWDROPDOWN, b); }
    BOOL LimitText(int n) { return (BOOL)SendMessage(CB_LIMITTEXT, n); }
};

class CListBox : public CWnd {
public:
    int GetCount() const { return (int)SendMessage(LB_GETCOUNT); }
    int GetCurSel() const { return (int)SendMessage(LB_GETCURSEL); }
    int SetCurSel(int n) { return (int)SendMessage(LB_SETCURSEL, n); }
    int AddString(LPCTSTR s) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)s); }
    int InsertString(int i, LPCTSTR s) { return (int)SendMessage(LB_INSERTSTRING, i, (LPARAM)s); }
    int DeleteString(UINT i) { return (int)SendMessage(LB_DELETESTRING, i); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    void GetText(int i, CString& s) const;
};

// ---------------------------------------------------------------------------------------------
// Dialog data exchange: stands in for MFC's DDX machinery.
class CDataExchange {
public:
    // TRUE copies control values into members (save and validate). FALSE fills the controls from
    // the members.
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    // Returns the control's raw handle, null when the dialog has no such id.
    HWND PrepareCtrl(int nIDC) { return ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC); }
    HWND PrepareEditCtrl(int nIDC) { return PrepareCtrl(nIDC); }
};

// Binds a dialog control to a wrapper object (subclasses it, so PreSubclassWindow runs).
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);

// ---------------------------------------------------------------------------------------------
// CDialog: stands in for MFC's dialog class, with our own modal loop.
class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    // Stores the template id for DoModal or Create to load later. No window is made yet.
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Modeless.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);
    // Modal.
    BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);
    int RunModalLoop(DWORD dwFlags = 0);
    // True while WF_CONTINUEMODAL is set in m_nFlags.
    BOOL ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }
    void EndModalLoop(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // wParam 0 moves focus to the next tab stop and 1 to the previous one. lParam 0 says wParam is
    // a direction, not a handle.
    void NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    // lParam 1 tells WM_NEXTDLGCTL that wParam is the control's handle.
    void GotoDlgCtrl(CWnd* pWndCtrl) { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, (WPARAM)pWndCtrl->GetSafeHwnd(), 1); }
    void SetDefID(UINT nID) { ::SendMessageW(m_hWnd, DM_SETDEFID, nID, 0); }
    // The high word is DC_HASDEFID when a default button is set, and the low word is its id.
    DWORD GetDefID() const { return (DWORD)::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0); }
    // Converts dialog units to pixels for this dialog's font, in place.
    void MapDialogRect(LPRECT r) const { ::MapDialogRect(m_hWnd, r); }

    CWnd* m_pParentWnd = nullptr;
    UINT m_nIDHelp = 0;
    LPCTSTR m_lpszTemplateName = nullptr;
    LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
    // Starts at -1 until a result is set.
    int m_nModalResult = -1;

protected:
    // Works out the owner of a modal run and disables it; PostModal undoes that.
    HWND PreModal();
    void PostModal();
    BOOL CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd);
    LPCDLGTEMPLATE LoadTemplate() const;
    afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
    afx_msg void OnPaint() { Default(); }
    // TRUE when OnInitDialog put the window in a place of its own (a restored placement), even
    // one equal to where it was created; such a dialog is not centred afterwards.
    virtual BOOL PlacedItself() const { return FALSE; }

    // The owner that PreModal disabled, and whether it was in fact disabled, so PostModal knows
    // what to re-enable.
    HWND m_hWndModalOwner = nullptr;
    BOOL m_bOwnerDisabled = FALSE;

    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------------------------
// CWinApp: stands in for MFC's application object, with the registry profile functions.
class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszExeName = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;
    LPCTSTR m_pszProfileName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPTSTR m_lpCmdLine = nullptr;
    // The show command for the main window, SW_SHOWNORMAL until the program sets another.
    int m_nCmdShow = SW_SHOWNORMAL;
    CWnd* m_pMainWnd = nullptr;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    virtual int Run();

    // Profile under HKCU\Software\<registry key>\<profile name>\<section>; the entry "" is
    // the section key's unnamed value.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    HKEY GetAppRegistryKey();
    HKEY GetSectionKey(LPCTSTR lpszSection, BOOL bCreate = TRUE);
    // The default is an int but the result a UINT, so a stored -1 reads back as the largest UINT.
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    // *ppData is allocated with new[] and freed by the caller with delete[].
    BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
    BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes);

    // A null instance loads system cursors such as IDC_ARROW.
    HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const { return ::LoadCursorW(nullptr, lpszCursorName); }
    // Loads from the application's instance handle, m_hInstance.
    HCURSOR LoadCursor(UINT nID) const { return ::LoadCursorW(m_hInstance, MAKEINTRESOURCEW(nID)); }
    HICON LoadIcon(UINT nID) const { return ::LoadIconW(m_hInstance, MAKEINTRESOURCEW(nID)); }
    HICON LoadStandardIcon(LPCTSTR lpszIconName) const { return ::LoadIconW(nullptr, lpszIconName); }
    void BeginWaitCursor();
    void EndWaitCursor();

private:
    CString m_strAppName, m_strExeName, m_strRegistryKey, m_strProfileName;
    int m_nWaitCursorCount = 0;
    HCURSOR m_hcurWaitCursorRestore = nullptr;
};

// Feature-pack application base; nothing more than CWinApp here.
class CWinAppEx : public CWinApp {
public:
    // The flag is ignored, and the application name is left null for CWinApp.
    explicit CWinAppEx(BOOL /*bResourceSmartUpdate*/ = FALSE) {}
};

CWinApp* AFXAPI AfxGetApp();
LPCTSTR AFXAPI AfxGetAppName();
// The runtime's program entry: runs theApp's InitInstance and Run.
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);

// Shows the wait cursor while in scope.
class CWaitCursor {
public:
    // Remembers the cursor that was showing, so the destructor can put it back when the scope
    // ends.
    CWaitCursor() { m_hOld = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT)); }
    ~CWaitCursor() { ::SetCursor(m_hOld); }
    // Shows the wait cursor again, for example after a message box changed the cursor.
    void Restore() { ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT)); }

private:
    HCURSOR m_hOld = nullptr;
};
