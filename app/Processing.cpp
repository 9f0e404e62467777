#include "Processing.h"

#include "AppGlobals.h"

CProcessing g_dlgProcessing;

const wchar_t* const g_pszHomepage = L"https://www.dulvane.com/sundral/";
const wchar_t* const g_pszSupportMail = L"support@dulvane.com";

namespace {
const UINT_PTR kShowTimer = 1;
const UINT kShowDelay = 500;
}  // namespace

BEGIN_MESSAGE_MAP(CProcessing, CDialog)
    ON_BN_CLICKED(IDC_BUSY_CANCEL, OnBnClickedCancel)
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_BUSY_BEGIN, OnBusyBegin)
    ON_MESSAGE(WM_BUSY_END, OnBusyEnd)
END_MESSAGE_MAP()

CProcessing::CProcessing() : CDialog(IDD, nullptr) {}

BOOL CProcessing::CreateIndicator(CWnd* pParent)
{
    if (GetSafeHwnd()) return TRUE;
    return Create(IDD, pParent);
}

void CProcessing::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BUSY_PROGRESS, m_progress);
}

BOOL CProcessing::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_progress.ModifyStyle(0, PBS_MARQUEE);
    m_progress.SetMarquee(TRUE, 0);
    return TRUE;
}

void CProcessing::BeginBusy(CWnd* pCenterOver)
{
    g_bBusy = TRUE;
    m_bBusyOpen = true;
    if (GetSafeHwnd()) PostMessage(WM_BUSY_BEGIN, reinterpret_cast<WPARAM>(pCenterOver ? pCenterOver->GetSafeHwnd() : nullptr), 0);
}

void CProcessing::EndBusy()
{
    m_bBusyOpen = false;
    if (GetSafeHwnd()) PostMessage(WM_BUSY_END, 0, 0);
    g_bBusy = FALSE;
}

LRESULT CProcessing::OnBusyBegin(WPARAM wParam, LPARAM)
{
    HWND over = reinterpret_cast<HWND>(wParam);
    if (over && ::IsWindow(over)) {
        CRect outer, mine;
        ::GetWindowRect(over, &outer);
        GetWindowRect(&mine);
        SetWindowPos(nullptr, outer.left + (outer.Width() - mine.Width()) / 2,
                     outer.top + (outer.Height() - mine.Height()) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowText(L"");
    SetTimer(kShowTimer, kShowDelay, nullptr);
    return 0;
}

LRESULT CProcessing::OnBusyEnd(WPARAM, LPARAM)
{
    KillTimer(kShowTimer);
    ShowWindow(SW_HIDE);
    return 0;
}

void CProcessing::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kShowTimer) {
        // A box or dialog that runs modally over the main window (the decoder's error box for a
        // broken file, which the load waits for) disables it. Popping up now would cover that
        // box and take its keyboard focus: try again once it is gone.
        HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
        if (owner && !::IsWindowEnabled(owner)) return;
        KillTimer(kShowTimer);
        // While the user types (a file being renamed in the list) the indicator shows without
        // taking the keyboard: the keys typed during the load stay in the editor.
        if (!IsWindowVisible()) ShowWindow(FocusIsInEditor() ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL);
    }
    CDialog::OnTimer(nIDEvent);
}

void CProcessing::CancelWork()
{
    // Only a busy period that is still open has work to stop. g_bBusy is left alone: BeginBusy set
    // it for the period and EndBusy clears it, so a click that arrives just after the end cannot
    // leave the program busy for good.
    if (m_bBusyOpen && m_onCancel) m_onCancel();
}

void CProcessing::OnBnClickedCancel()
{
    CancelWork();
}

void CProcessing::OnCancel()
{
    // Esc: stop the work and put the indicator away; the window stays for the next busy period.
    CancelWork();
    KillTimer(kShowTimer);
    ShowWindow(SW_HIDE);
}

void CProcessing::OnClose()
{
    // Closing hides the indicator rather than destroying the one window the program reuses.
    OnCancel();
}

CAboutDlg::CAboutDlg() : CDialog(IDD, nullptr) {}

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_HOMEPAGE_LINK, m_linkHomepage);
    DDX_Control(pDX, IDC_SUPPORT_LINK, m_linkSupport);
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_linkHomepage.SetURL(g_pszHomepage);
    m_linkSupport.SetURL(CString(L"mailto:") + g_pszSupportMail);
    return TRUE;
}
