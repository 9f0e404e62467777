// Common-control wrappers: our stand-in for the MFC header of that name. The list and tree
// controls live in their own headers and are included from here when present.
#pragma once

#include "afxwin.h"
#include <commctrl.h>

// Image list: stands in for MFC's CImageList.
class CImageList : public CObject {
public:
    // The image list handle this object owns; null while it holds none. The destructor destroys
    // whatever handle is still here, so use Detach to hand a list to code that must outlive this
    // object.
    HIMAGELIST m_hImageList = nullptr;
    CImageList() = default;
    ~CImageList() override { DeleteImageList(); }
    operator HIMAGELIST() const { return m_hImageList; }
    // Goes through the static AfxSafeImageList, which is given this object rather than the member.
    HIMAGELIST GetSafeHandle() const { return AfxSafeImageList(this); }
    static HIMAGELIST AFXAPI AfxSafeImageList(const CImageList* p);
    static CImageList* PASCAL FromHandle(HIMAGELIST h);
    // Refuses, returning FALSE, when this object already holds a list or h is null. It never
    // replaces a held handle, so call DeleteImageList or Detach first to reuse the object.
    BOOL Attach(HIMAGELIST h)
    {
        if (m_hImageList || !h) return FALSE;
        m_hImageList = h;
        return TRUE;
    }
    // Gives up ownership without destroying the list; afterwards the destructor and
    // DeleteImageList leave that handle alone.
    HIMAGELIST Detach()
    {
        HIMAGELIST h = m_hImageList;
        m_hImageList = nullptr;
        return h;
    }
    // Returns FALSE when ImageList_Create yields null, or when this object already holds a list,
    // because Attach refuses in both cases.
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
    {
        return Attach(ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
    }
    // Loads the bitmap resource from the executable's own module (GetModuleHandleW(nullptr)), not
    // from a DLL. The image width cx also sets how the strip is cut, so a strip 64 pixels wide
    // with cx 16 gives four images. crMask is the colour made transparent.
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
    {
        return Attach(ImageList_LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nBitmapID), cx, nGrow,
                                           crMask, IMAGE_BITMAP, LR_CREATEDIBSECTION));
    }
    // Detach clears the member before the handle is destroyed, so a later destructor call finds
    // null and does nothing. Returns FALSE when no list is held.
    BOOL DeleteImageList()
    {
        if (!m_hImageList) return FALSE;
        return ImageList_Destroy(Detach());
    }
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    int Add(CBitmap* pbmImage, CBitmap* pbmMask)
    {
        return ImageList_Add(m_hImageList, (HBITMAP)pbmImage->GetSafeHandle(), (HBITMAP)pbmMask->GetSafeHandle());
    }
    int Add(CBitmap* pbmImage, COLORREF crMask)
    {
        return ImageList_AddMasked(m_hImageList, (HBITMAP)pbmImage->GetSafeHandle(), crMask);
    }
    // An index of -1 makes ImageList_ReplaceIcon append the icon; the result is the new image's
    // index, or -1 on failure.
    int Add(HICON hIcon) { return ImageList_ReplaceIcon(m_hImageList, -1, hIcon); }
    BOOL Remove(int nImage) { return ImageList_Remove(m_hImageList, nImage); }
    BOOL SetImageCount(UINT n) { return ImageList_SetImageCount(m_hImageList, n); }
    COLORREF SetBkColor(COLORREF c) { return ImageList_SetBkColor(m_hImageList, c); }
    COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
    HICON ExtractIcon(int nImage) { return ImageList_GetIcon(m_hImageList, nImage, ILD_NORMAL); }
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle)
    {
        return ImageList_Draw(m_hImageList, nImage, pDC->GetSafeHdc(), pt.x, pt.y, nStyle);
    }
    BOOL GetImageInfo(int nImage, IMAGEINFO* pInfo) const { return ImageList_GetImageInfo(m_hImageList, nImage, pInfo); }
    BOOL SetOverlayImage(int nImage, int nOverlay) { return ImageList_SetOverlayImage(m_hImageList, nImage, nOverlay); }
};

// Header control: stands in for MFC's CHeaderCtrl.
class CHeaderCtrl : public CWnd {
public:
    // Each member sends the matching HDM_ message to this window and casts the result; item
    // indexes are the header's own order, not the on-screen order.
    int GetItemCount() const { return (int)SendMessage(HDM_GETITEMCOUNT); }
    BOOL GetItem(int n, HDITEM* p) const { return (BOOL)SendMessage(HDM_GETITEMW, n, (LPARAM)p); }
    BOOL SetItem(int n, HDITEM* p) { return (BOOL)SendMessage(HDM_SETITEMW, n, (LPARAM)p); }
    int InsertItem(int n, HDITEM* p) { return (int)SendMessage(HDM_INSERTITEMW, n, (LPARAM)p); }
    BOOL DeleteItem(int n) { return (BOOL)SendMessage(HDM_DELETEITEM, n); }
    BOOL GetItemRect(int n, LPRECT r) const { return (BOOL)SendMessage(HDM_GETITEMRECT, n, (LPARAM)r); }
    CImageList* GetImageList() const { return CImageList::FromHandle((HIMAGELIST)SendMessage(HDM_GETIMAGELIST)); }
    CImageList* SetImageList(CImageList* p)
    {
        return CImageList::FromHandle((HIMAGELIST)SendMessage(HDM_SETIMAGELIST, 0, (LPARAM)p->GetSafeHandle()));
    }
    // Maps an on-screen position to the item index; after columns are dragged, OrderToIndex(0)
    // gives the index of the leftmost column.
    int OrderToIndex(int nOrder) const { return (int)SendMessage(HDM_ORDERTOINDEX, nOrder); }
    // The buffer p must hold n ints; n normally equals GetItemCount. Note that SetOrderArray takes
    // its arguments in the opposite order.
    BOOL GetOrderArray(LPINT p, int n) const { return (BOOL)SendMessage(HDM_GETORDERARRAY, n, (LPARAM)p); }
    BOOL SetOrderArray(int n, LPINT p) { return (BOOL)SendMessage(HDM_SETORDERARRAY, n, (LPARAM)p); }
};

// Tooltip control: stands in for MFC's CToolTipCtrl.
class CToolTipCtrl : public CWnd {
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
    BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    BOOL GetToolInfo(TTTOOLINFOW* pInfo, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    // Hands a mouse message to the tooltip so it can track hover and show or hide its tip; the
    // owner calls this from its message loop or PreTranslateMessage.
    void RelayEvent(LPMSG lpMsg) { SendMessage(TTM_RELAYEVENT, 0, (LPARAM)lpMsg); }
    void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, bActivate); }
    int SetMaxTipWidth(int n) { return (int)SendMessage(TTM_SETMAXTIPWIDTH, 0, n); }
    // TTDT_AUTOMATIC sets the initial delay to nDelay milliseconds and lets the control derive its
    // other delays from it.
    void SetDelayTime(UINT nDelay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, nDelay); }
    int GetToolCount() const { return (int)SendMessage(TTM_GETTOOLCOUNT); }
    void Pop() { SendMessage(TTM_POP); }
};

// Progress bar: stands in for MFC's CProgressCtrl.
class CProgressCtrl : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(PROGRESS_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
    }
    // The 16-bit form packs the minimum into the low word and the maximum into the high word, so
    // limits outside the short range need SetRange32.
    void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
    void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, nLower, nUpper); }
    // Reads both limits in one PBM_GETRANGE call that fills the PBRANGE; the message's own return
    // value is not used.
    void GetRange(int& nLower, int& nUpper) const
    {
        PBRANGE r = {};
        SendMessage(PBM_GETRANGE, 0, (LPARAM)&r);
        nLower = r.iLow;
        nUpper = r.iHigh;
    }
    int GetPos() const { return (int)SendMessage(PBM_GETPOS); }
    // SetPos, OffsetPos, SetStep and StepIt return the control's previous value; OffsetPos adds
    // nPos to the current position.
    int SetPos(int nPos) { return (int)SendMessage(PBM_SETPOS, nPos); }
    int OffsetPos(int nPos) { return (int)SendMessage(PBM_DELTAPOS, nPos); }
    int SetStep(int nStep) { return (int)SendMessage(PBM_SETSTEP, nStep); }
    int StepIt() { return (int)SendMessage(PBM_STEPIT); }
    COLORREF SetBarColor(COLORREF c) { return (COLORREF)SendMessage(PBM_SETBARCOLOR, 0, c); }
    COLORREF SetBkColor(COLORREF c) { return (COLORREF)SendMessage(PBM_SETBKCOLOR, 0, c); }
    // nInterval is the animation period in milliseconds, with 0 taking the control's default;
    // marquee mode needs the PBS_MARQUEE style.
    BOOL SetMarquee(BOOL fMarqueeMode, int nInterval) { return (BOOL)SendMessage(PBM_SETMARQUEE, fMarqueeMode, nInterval); }
    // iState is one of PBST_NORMAL, PBST_ERROR or PBST_PAUSED; the previous state is returned.
    int SetState(int iState) { return (int)SendMessage(PBM_SETSTATE, iState); }
    int GetState() const { return (int)SendMessage(PBM_GETSTATE); }
};

// Trackbar: stands in for MFC's CSliderCtrl.
class CSliderCtrl : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(TRACKBAR_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
    }
    int GetPos() const { return (int)SendMessage(TBM_GETPOS); }
    // wParam TRUE asks the trackbar to redraw at the new position.
    void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
    // The minimum is set without a redraw, so the control repaints at most once, on the maximum,
    // and only when bRedraw is TRUE.
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE)
    {
        SendMessage(TBM_SETRANGEMIN, FALSE, nMin);
        SendMessage(TBM_SETRANGEMAX, bRedraw, nMax);
    }
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMIN, bRedraw, nMin); }
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMAX, bRedraw, nMax); }
    int GetRangeMin() const { return (int)SendMessage(TBM_GETRANGEMIN); }
    int GetRangeMax() const { return (int)SendMessage(TBM_GETRANGEMAX); }
    void GetRange(int& nMin, int& nMax) const
    {
        nMin = GetRangeMin();
        nMax = GetRangeMax();
    }
    // Tick spacing in positions; it takes effect only with the TBS_AUTOTICKS style.
    void SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, nFreq); }
    BOOL SetTic(int nTic) { return (BOOL)SendMessage(TBM_SETTIC, 0, nTic); }
    void ClearTics(BOOL bRedraw = FALSE) { SendMessage(TBM_CLEARTICS, bRedraw); }
    int SetPageSize(int n) { return (int)SendMessage(TBM_SETPAGESIZE, 0, n); }
    int SetLineSize(int n) { return (int)SendMessage(TBM_SETLINESIZE, 0, n); }
    // The start is set without a redraw and the end always with one, so the whole change is shown
    // in a single repaint. The selection shows only with TBS_ENABLESELRANGE.
    void SetSelection(int nMin, int nMax)
    {
        SendMessage(TBM_SETSELSTART, FALSE, nMin);
        SendMessage(TBM_SETSELEND, TRUE, nMax);
    }
    void GetSelection(int& nMin, int& nMax) const
    {
        nMin = (int)SendMessage(TBM_GETSELSTART);
        nMax = (int)SendMessage(TBM_GETSELEND);
    }
    void ClearSel(BOOL bRedraw = FALSE) { SendMessage(TBM_CLEARSEL, bRedraw); }
    // fLocation TRUE puts the buddy left of or above the trackbar, FALSE right of or below it.
    // Returns the previous buddy wrapped by CWnd::FromHandle.
    CWnd* SetBuddy(CWnd* pWndBuddy, BOOL fLocation = TRUE)
    {
        return CWnd::FromHandle((HWND)SendMessage(TBM_SETBUDDY, fLocation, (LPARAM)pWndBuddy->GetSafeHwnd()));
    }
    void GetChannelRect(LPRECT r) const { SendMessage(TBM_GETCHANNELRECT, 0, (LPARAM)r); }
    void GetThumbRect(LPRECT r) const { SendMessage(TBM_GETTHUMBRECT, 0, (LPARAM)r); }
};

// Up-down control: stands in for MFC's CSpinButtonCtrl.
class CSpinButtonCtrl : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(UPDOWN_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
    }
    CWnd* SetBuddy(CWnd* pWndBuddy)
    {
        return CWnd::FromHandle((HWND)SendMessage(UDM_SETBUDDY, (WPARAM)pWndBuddy->GetSafeHwnd()));
    }
    CWnd* GetBuddy() const { return CWnd::FromHandle((HWND)SendMessage(UDM_GETBUDDY)); }
    // UDM_SETRANGE expects the maximum in the low word and the minimum in the high word, the
    // reverse of the progress bar; SetRange(0, 100) sends MAKELPARAM(100, 0).
    void SetRange(short nLower, short nUpper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower)); }
    void SetRange32(int nLower, int nUpper) { SendMessage(UDM_SETRANGE32, nLower, nUpper); }
    void GetRange32(int& nLower, int& nUpper) const { SendMessage(UDM_GETRANGE32, (WPARAM)&nLower, (LPARAM)&nUpper); }
    // The 16-bit message returns the previous position in its low word; the short cast
    // sign-extends it, so a previous position of -5 comes back as -5 rather than 65531.
    int SetPos(int nPos) { return (int)(short)SendMessage(UDM_SETPOS, 0, MAKELPARAM(nPos, 0)); }
    // Returns the raw result: the low word holds the position and the high word is nonzero when
    // the buddy's text could not be read.
    int GetPos() const { return (int)SendMessage(UDM_GETPOS); }
    int SetPos32(int nPos) { return (int)SendMessage(UDM_SETPOS32, 0, nPos); }
    // When lpbError is given it receives nonzero if the position could not be read.
    int GetPos32(LPBOOL lpbError = nullptr) const { return (int)SendMessage(UDM_GETPOS32, 0, (LPARAM)lpbError); }
    // Accepts 10 or 16; returns the previous base, or 0 when nBase is rejected.
    int SetBase(int nBase) { return (int)SendMessage(UDM_SETBASE, nBase); }
    // pAccel points to nAccel entries, each giving the seconds after which an increment applies.
    BOOL SetAccel(int nAccel, UDACCEL* pAccel) { return (BOOL)SendMessage(UDM_SETACCEL, nAccel, (LPARAM)pAccel); }
};

// Status bar control: stands in for MFC's CStatusBarCtrl.
class CStatusBarCtrl : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(STATUSCLASSNAMEW, nullptr, dwStyle, rect, pParentWnd, nID);
    }
    // pWidths holds nParts right edges in client coordinates, and -1 stretches the last part to
    // the window's edge; for example {100, 250, -1} gives three parts.
    BOOL SetParts(int nParts, int* pWidths) { return (BOOL)SendMessage(SB_SETPARTS, nParts, (LPARAM)pWidths); }
    int GetParts(int nParts, int* pParts) const { return (int)SendMessage(SB_GETPARTS, nParts, (LPARAM)pParts); }
    // The pane index and the drawing type, such as SBT_NOBORDERS, are combined into wParam, so
    // nType must not overlap the bits used by the index.
    BOOL SetText(LPCTSTR lpszText, int nPane, int nType)
    {
        return (BOOL)SendMessage(SB_SETTEXTW, (WPARAM)(nPane | nType), (LPARAM)lpszText);
    }
    CString GetText(int nPane, int* pType = nullptr) const;
    BOOL SetIcon(int nPane, HICON hIcon) { return (BOOL)SendMessage(SB_SETICON, nPane, (LPARAM)hIcon); }
    BOOL GetRect(int nPane, LPRECT lpRect) const { return (BOOL)SendMessage(SB_GETRECT, nPane, (LPARAM)lpRect); }
    // The tip needs the SBARS_TOOLTIPS style and shows only when the pane's text is cut off or the
    // pane shows just an icon.
    void SetTipText(int nPane, LPCTSTR pszTipText) { SendMessage(SB_SETTIPTEXTW, nPane, (LPARAM)pszTipText); }
    // Switches between one undivided part and the parts set by SetParts; the texts of the parts
    // are kept while in simple mode.
    void SetSimple(BOOL bSimple = TRUE) { SendMessage(SB_SIMPLE, bSimple); }
    void SetMinHeight(int nMin) { SendMessage(SB_SETMINHEIGHT, nMin); }
};

// Toolbar control: stands in for MFC's CToolBarCtrl.
class CToolBarCtrl : public CWnd {
public:
    // The toolbar must be told the TBBUTTON size before any button is added, so it is sent right
    // after creation; callers that add buttons rely on this step.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        if (!CWnd::Create(TOOLBARCLASSNAMEW, nullptr, dwStyle, rect, pParentWnd, nID)) return FALSE;
        SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
        return TRUE;
    }
    BOOL AddButtons(int nNumButtons, LPTBBUTTON lpButtons)
    {
        return (BOOL)SendMessage(TB_ADDBUTTONSW, nNumButtons, (LPARAM)lpButtons);
    }
    // InsertButton, DeleteButton, GetButton and GetItemRect take zero-based indexes, while
    // EnableButton, CheckButton, HideButton and the state members take command IDs; CommandToIndex
    // converts an ID to an index.
    BOOL InsertButton(int nIndex, LPTBBUTTON lpButton) { return (BOOL)SendMessage(TB_INSERTBUTTONW, nIndex, (LPARAM)lpButton); }
    BOOL DeleteButton(int nIndex) { return (BOOL)SendMessage(TB_DELETEBUTTON, nIndex); }
    int GetButtonCount() const { return (int)SendMessage(TB_BUTTONCOUNT); }
    BOOL GetButton(int nIndex, LPTBBUTTON lpButton) const { return (BOOL)SendMessage(TB_GETBUTTON, nIndex, (LPARAM)lpButton); }
    BOOL EnableButton(int nID, BOOL bEnable = TRUE) { return (BOOL)SendMessage(TB_ENABLEBUTTON, nID, MAKELPARAM(bEnable, 0)); }
    BOOL CheckButton(int nID, BOOL bCheck = TRUE) { return (BOOL)SendMessage(TB_CHECKBUTTON, nID, MAKELPARAM(bCheck, 0)); }
    BOOL HideButton(int nID, BOOL bHide = TRUE) { return (BOOL)SendMessage(TB_HIDEBUTTON, nID, MAKELPARAM(bHide, 0)); }
    BOOL IsButtonEnabled(int nID) const { return (BOOL)SendMessage(TB_ISBUTTONENABLED, nID); }
    BOOL IsButtonChecked(int nID) const { return (BOOL)SendMessage(TB_ISBUTTONCHECKED, nID); }
    int GetState(int nID) const { return (int)SendMessage(TB_GETSTATE, nID); }
    // Replaces the button's whole state (enabled, checked, hidden and so on) with nState rather
    // than setting single flags.
    BOOL SetState(int nID, UINT nState) { return (BOOL)SendMessage(TB_SETSTATE, nID, MAKELPARAM(nState, 0)); }
    // cx and cy are packed as 16-bit words into the LPARAM.
    BOOL SetButtonSize(CSize size) { return (BOOL)SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(size.cx, size.cy)); }
    BOOL SetBitmapSize(CSize size) { return (BOOL)SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(size.cx, size.cy)); }
    CImageList* SetImageList(CImageList* p)
    {
        return CImageList::FromHandle((HIMAGELIST)SendMessage(TB_SETIMAGELIST, 0, (LPARAM)p->GetSafeHandle()));
    }
    CImageList* SetDisabledImageList(CImageList* p)
    {
        return CImageList::FromHandle((HIMAGELIST)SendMessage(TB_SETDISABLEDIMAGELIST, 0, (LPARAM)p->GetSafeHandle()));
    }
    CImageList* SetHotImageList(CImageList* p)
    {
        return CImageList::FromHandle((HIMAGELIST)SendMessage(TB_SETHOTIMAGELIST, 0, (LPARAM)p->GetSafeHandle()));
    }
    // Returns the previous extended styles; the new value replaces all of them.
    DWORD SetExtendedStyle(DWORD dw) { return (DWORD)SendMessage(TB_SETEXTENDEDSTYLE, 0, dw); }
    DWORD GetExtendedStyle() const { return (DWORD)SendMessage(TB_GETEXTENDEDSTYLE); }
    BOOL SetButtonInfo(int nID, TBBUTTONINFOW* ptbbi) { return (BOOL)SendMessage(TB_SETBUTTONINFOW, nID, (LPARAM)ptbbi); }
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const { return (BOOL)SendMessage(TB_GETITEMRECT, nIndex, (LPARAM)lpRect); }
    BOOL GetMaxSize(LPSIZE pSize) const { return (BOOL)SendMessage(TB_GETMAXSIZE, 0, (LPARAM)pSize); }
    void AutoSize() { SendMessage(TB_AUTOSIZE); }
    int CommandToIndex(UINT nID) const { return (int)SendMessage(TB_COMMANDTOINDEX, nID); }
    // A value of 0 stops button text from showing, so the text then appears only in tooltips.
    void SetMaxTextRows(int iMaxRows) { SendMessage(TB_SETMAXTEXTROWS, iMaxRows); }
    // Width in the low word and height in the high word.
    DWORD GetButtonSize() const { return (DWORD)SendMessage(TB_GETBUTTONSIZE); }
    // Wraps the toolbar's own tooltip window, which CWnd::FromHandle returns as a CWnd, under the
    // tooltip class.
    CToolTipCtrl* GetToolTips() const
    {
        return reinterpret_cast<CToolTipCtrl*>(CWnd::FromHandle((HWND)SendMessage(TB_GETTOOLTIPS)));
    }
};

// Rebar control: stands in for MFC's CReBarCtrl.
class CReBarCtrl : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(REBARCLASSNAMEW, nullptr, dwStyle, rect, pParentWnd, nID);
    }
    // The caller fills cbSize and fMask in prbbi; an index of (UINT)-1 appends the band at the
    // end.
    BOOL InsertBand(UINT uIndex, REBARBANDINFOW* prbbi)
    {
        return (BOOL)SendMessage(RB_INSERTBANDW, uIndex, (LPARAM)prbbi);
    }
    BOOL SetBandInfo(UINT uBand, REBARBANDINFOW* prbbi) { return (BOOL)SendMessage(RB_SETBANDINFOW, uBand, (LPARAM)prbbi); }
    BOOL GetBandInfo(UINT uBand, REBARBANDINFOW* prbbi) const
    {
        return (BOOL)SendMessage(RB_GETBANDINFOW, uBand, (LPARAM)prbbi);
    }
    UINT GetBandCount() const { return (UINT)SendMessage(RB_GETBANDCOUNT); }
    UINT GetBarHeight() const { return (UINT)SendMessage(RB_GETBARHEIGHT); }
    void MinimizeBand(UINT uBand) { SendMessage(RB_MINIMIZEBAND, uBand); }
    // lParam FALSE grows the band to the largest size it can take rather than to its ideal width.
    void MaximizeBand(UINT uBand) { SendMessage(RB_MAXIMIZEBAND, uBand, FALSE); }
};

// Date and time picker: stands in for MFC's CDateTimeCtrl.
class CDateTimeCtrl : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(DATETIMEPICK_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
    }
    // Returns GDT_VALID when pTimeDest was filled, GDT_NONE when a DTS_SHOWNONE control is
    // unchecked, and GDT_ERROR on failure.
    DWORD GetTime(LPSYSTEMTIME pTimeDest) const { return (DWORD)SendMessage(DTM_GETSYSTEMTIME, 0, (LPARAM)pTimeDest); }
    // Always passes GDT_VALID, so this member can set a time but cannot clear a DTS_SHOWNONE
    // control to no date.
    BOOL SetTime(const SYSTEMTIME* pTimeNew) { return (BOOL)SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)pTimeNew); }
    // Passing null puts back the control's default format for its style.
    BOOL SetFormat(LPCTSTR pstrFormat) { return (BOOL)SendMessage(DTM_SETFORMATW, 0, (LPARAM)pstrFormat); }
    // Builds the two-entry array DTM_SETRANGE expects, minimum first, and sets a flag only for
    // each bound given. The control ignores an entry whose flag is missing, so SetRange(nullptr,
    // &t) sends only GDTR_MAX, and the zeroed r[0] leaves the control with no lower limit.
    BOOL SetRange(const SYSTEMTIME* pMinRange, const SYSTEMTIME* pMaxRange)
    {
        SYSTEMTIME r[2] = {};
        WPARAM flags = 0;
        if (pMinRange) {
            r[0] = *pMinRange;
            flags |= GDTR_MIN;
        }
        if (pMaxRange) {
            r[1] = *pMaxRange;
            flags |= GDTR_MAX;
        }
        return (BOOL)SendMessage(DTM_SETRANGE, flags, (LPARAM)r);
    }
};

#if __has_include("afxlistctrl.h")
#include "afxlistctrl.h"
#endif
#if __has_include("afxtreectrl.h")
#include "afxtreectrl.h"
#endif
