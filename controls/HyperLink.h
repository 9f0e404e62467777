// Hyperlink label: a static text that shows and opens a web or mail address.
#pragma once

#include <afxcmn.h>

class CHyperLink : public CStatic {
public:
    CHyperLink();
    ~CHyperLink() override;

    void SetURL(CString strURL);
    CString GetURL() const { return m_strURL; }
    // Opens an address with the shell, or with the browser command registered for ".htm".
    // Returns a value above 32 on success.
    static HINSTANCE GotoURL(LPCWSTR url, int showCmd);
    void ReportError(int nError);
    void PositionWindow();
    void SetDefaultCursor();
    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Every click opens its target through this function; tests replace it so that no
    // browser starts.
    typedef HINSTANCE (*OpenLinkFn)(LPCWSTR url, int showCmd);
    static OpenLinkFn s_pfnOpenLink;

    COLORREF m_crLinkColour;
    COLORREF m_crVisitedColour;
    COLORREF m_crHoverColour;
    BOOL m_bOverControl;
    BOOL m_bVisited;
    int m_nUnderline;
    BOOL m_bAdjustToFit;
    CString m_strURL;
    CFont m_UnderlineFont;
    CFont m_StdFont;
    HCURSOR m_hLinkCursor;
    CToolTipCtrl m_ToolTip;
    UINT m_nTimerID;

protected:
    void PreSubclassWindow() override;

    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnClicked();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()
};
