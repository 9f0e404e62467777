// CProcessing: the busy indicator, one modeless window for the whole program, shown over the
// main window while the file list fills and the busy period lasts longer than half a second. Its
// Cancel stops the loading. CAboutDlg: the about box.
#pragma once
#include <afxwin.h>
#include <afxcmn.h>

#include <atomic>
#include <functional>

#include "HyperLink.h"
#include "resource.h"

#define WM_BUSY_BEGIN (WM_USER + 120)  // wParam: the window to centre over (or 0)
#define WM_BUSY_END (WM_USER + 121)

class CProcessing : public CDialog {
public:
    enum { IDD = IDD_PROCESSING };

    CProcessing();

    // Creates the (hidden) window; the main window does so once during its initialisation.
    BOOL CreateIndicator(CWnd* pParent);

    // The busy period. Both may be called from any thread (the loading thread runs them): the
    // window's own thread centres it, starts and stops its timer and hides it. BeginBusy sets
    // g_bBusy and EndBusy clears it, also after a cancel; a cancel handled after EndBusy (the
    // click was still queued) does nothing.
    void BeginBusy(CWnd* pCenterOver);
    void EndBusy();

    // What Cancel (or closing the indicator) does to the running work: the main window clears
    // its loading flag here, which makes a running folder scan stop.
    std::function<void()> m_onCancel;

    CProgressCtrl m_progress;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;  // Esc

    afx_msg void OnBnClickedCancel();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnClose();
    afx_msg LRESULT OnBusyBegin(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBusyEnd(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void CancelWork();

    std::atomic<bool> m_bBusyOpen{false};  // between BeginBusy and EndBusy
};

extern CProcessing g_dlgProcessing;

class CAboutDlg : public CDialog {
public:
    enum { IDD = IDD_ABOUTBOX };
    CAboutDlg();

    CHyperLink m_linkHomepage;
    CHyperLink m_linkSupport;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

// The maker's web page and contact address shown in the about box.
extern const wchar_t* const g_pszHomepage;
extern const wchar_t* const g_pszSupportMail;
