// CDialog: modal runs with our own message loop, modeless creation, data exchange.
#include "afxwin.h"

#include <cwchar>

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {

// Depth of nested modal loops on this thread; only the outermost loop clears temporary wrappers.
thread_local int t_modalDepth;

// The dialog manager's own procedure; everything reaches the object through the subclassed
// window procedure first, so this one only answers "not handled".
INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

// A numeric template ID also serves as the help ID.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_pParentWnd(pParentWnd), m_nIDHelp(nIDTemplate), m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate))
{
}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_pParentWnd(pParentWnd), m_lpszTemplateName(lpszTemplateName)
{
}

CDialog::~CDialog()
{
    // The window is destroyed only while this object is still the one mapped to the handle.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

LPCDLGTEMPLATE CDialog::LoadTemplate() const
{
    // A template set by InitModalIndirect takes precedence over the resource name, including in
    // Create.
    if (m_lpDialogTemplate) return m_lpDialogTemplate;
    if (!m_lpszTemplateName) return nullptr;
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hRes = ::FindResourceW(hInst, m_lpszTemplateName, MAKEINTRESOURCEW(5) /* RT_DIALOG */);
    if (!hRes) return nullptr;
    HGLOBAL hGlobal = ::LoadResource(hInst, hRes);
    // A null at any step yields null, which makes DoModal return -1.
    return hGlobal ? static_cast<LPCDLGTEMPLATE>(::LockResource(hGlobal)) : nullptr;
}

BOOL CDialog::CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    if (!lpDialogTemplate || m_hWnd) return FALSE;
    // The hook sits around this one call so that the dialog being created is attached to this
    // object before it gets its first messages, and later windows are not caught.
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamW(AfxGetResourceHandle(), lpDialogTemplate, pParentWnd->GetSafeHwnd(),
                                             &AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    return hWnd != nullptr;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_lpszTemplateName = MAKEINTRESOURCEW(nIDTemplate);
    if (pParentWnd) m_pParentWnd = pParentWnd;
    return CreateDlgIndirect(LoadTemplate(), m_pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    if (pParentWnd) m_pParentWnd = pParentWnd;
    return CreateDlgIndirect(lpDialogTemplate, m_pParentWnd);
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    m_lpDialogTemplate = lpDialogTemplate;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    return lpDialogTemplate != nullptr;
}

HWND CDialog::PreModal()
{
    HWND hWnd = m_pParentWnd->GetSafeHwnd();
    if (!hWnd) {
        CWnd* pMain = AfxGetMainWnd();
        // With no parent, the main window is the owner unless it is this dialog; otherwise the
        // active window is used.
        hWnd = pMain && pMain != this ? pMain->GetSafeHwnd() : ::GetActiveWindow();
    }
    // The owner of a modal window is always a top-level window.
    while (hWnd && (::GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD)) hWnd = ::GetParent(hWnd);
    // The owner is kept only for the modal run; PostModal clears it.
    m_hWndModalOwner = hWnd;
    return hWnd;
}

void CDialog::PostModal()
{
    m_hWndModalOwner = nullptr;
}

INT_PTR CDialog::DoModal()
{
    LPCDLGTEMPLATE lpTemplate = LoadTemplate();
    if (!lpTemplate) return -1;

    HWND hWndParent = PreModal();
    BOOL bEnableParent = FALSE;
    // The owner is disabled only if it was enabled, so it is re-enabled only if this call disabled
    // it. This keeps nested dialogs correct.
    if (hWndParent && hWndParent != ::GetDesktopWindow() && ::IsWindowEnabled(hWndParent)) {
        ::EnableWindow(hWndParent, FALSE);
        bEnableParent = TRUE;
    }
    m_nModalResult = -1;
    // The flag is set before creation, so an EndDialog during OnInitDialog clears it and the loop
    // is skipped.
    m_nFlags |= WF_CONTINUEMODAL;
    if (CreateDlgIndirect(lpTemplate, CWnd::FromHandle(hWndParent))) {
        if (m_nFlags & WF_CONTINUEMODAL) RunModalLoop();
        // The dialog is hidden before the owner is re-enabled and reactivated, so it no longer
        // shows during the switch.
        if (m_hWnd)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    m_nFlags &= ~WF_CONTINUEMODAL;
    if (bEnableParent) ::EnableWindow(hWndParent, TRUE);
    // Activation goes back to the owner before destruction, so it does not pass to some other
    // window.
    if (hWndParent && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(hWndParent);
    DestroyWindow();
    PostModal();
    // Stays -1 unless EndDialog or EndModalLoop set a result.
    return m_nModalResult;
}

int CDialog::RunModalLoop(DWORD)
{
    BOOL bIdle = TRUE;
    // A dialog not yet visible is shown at the first idle moment, after the messages queued at
    // creation have run.
    BOOL bShowIdle = !(GetStyle() & WS_VISIBLE);
    LONG lIdleCount = 0;
    m_nFlags |= WF_MODALLOOP;
    ++t_modalDepth;
    MSG msg;
    while (ContinueModal()) {
        // Idle work runs once per burst of messages: when the queue is empty, WM_KICKIDLE is sent,
        // then the loop waits in GetMessage until the next message arrives.
        while (bIdle && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (bShowIdle) {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                bShowIdle = FALSE;
            }
            SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, lIdleCount++);
            // Only the outermost loop deletes temporary wrappers, since code below an outer loop
            // may still hold temporary pointers.
            if (t_modalDepth == 1) AfxDeleteTempMap();
            bIdle = FALSE;
        }
        // A dialog destroyed without EndDialog would otherwise leave the loop waiting forever.
        if (!ContinueModal() || !::IsWindow(m_hWnd)) break;
        if (!::GetMessageW(&msg, nullptr, 0, 0)) {
            // Leave every loop and let the outer one see the quit message.
            ::PostQuitMessage((int)msg.wParam);
            break;
        }
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        // Paint and system-timer messages do not re-arm idle work, so a blinking caret's timer
        // does not trigger it again and again.
        if (msg.message != WM_PAINT && msg.message != 0x0118 /* WM_SYSTIMER */) bIdle = TRUE;
    }
    --t_modalDepth;
    // Both flags are cleared, so a later EndDialog takes the modeless path.
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return m_nModalResult;
}

void CDialog::EndModalLoop(int nResult)
{
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL) {
        // The WM_NULL makes a waiting GetMessage return, so the loop sees ContinueModal turn
        // false.
        m_nFlags &= ~WF_CONTINUEMODAL;
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wake the loop
    }
}

void CDialog::EndDialog(int nResult)
{
    // Inside a modal run only the loop ends. Otherwise the system EndDialog hides the modeless
    // window.
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(nResult);
    else {
        m_nModalResult = nResult;
        ::EndDialog(m_hWnd, nResult);
    }
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    CRect before;
    GetWindowRect(&before);
    const LRESULT result = OnInitDialog();
    // As MFC does: a dialog that did not place itself while it initialised opens centred over its
    // owner (the template's own position is relative to a corner and lands it over the owner's
    // toolbar). Child dialogs, DS_CENTER templates (the dialog manager centred them) and
    // dialogs that moved, sized or restored a placement keep where they are.
    CRect after;
    GetWindowRect(&after);
    if (::IsWindow(m_hWnd) && !(GetStyle() & (WS_CHILD | DS_CENTER | DS_CENTERMOUSE)) && after == before &&
        !PlacedItself())
        CenterWindow();
    return result;
}

BOOL CDialog::OnInitDialog()
{
    // Controls are filled from the member variables before the dialog is shown.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // If saving or validation fails, the dialog stays open.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    // Keyboard and mouse input goes through the dialog manager (Tab, Enter, Esc, mnemonics).
    if ((pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
        (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST))
        return ::IsDialogMessageW(m_hWnd, pMsg);
    return FALSE;
}

// ---------------------------------------------------------------------------------------------
// Data exchange.

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // Subclasses only once, so repeated UpdateData calls leave an attached control as it is.
    if (!rControl.m_hWnd) rControl.SubclassWindow(pDX->PrepareCtrl(nIDC));
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h) return;
    if (pDX->m_bSaveAndValidate)
        CWnd::FromHandle(h)->GetWindowText(value);
    else
        ::SetWindowTextW(h, value);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    if (pDX->m_bSaveAndValidate) {
        BOOL ok = FALSE;
        // Text that is not a number makes ok FALSE and leaves value unchanged. Signed parsing
        // accepts a leading minus.
        int v = (int)::GetDlgItemInt(pDX->m_pDlgWnd->m_hWnd, nIDC, &ok, TRUE);
        if (ok) value = v;
    } else {
        ::SetDlgItemInt(pDX->m_pDlgWnd->m_hWnd, nIDC, (UINT)value, TRUE);
    }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    if (pDX->m_bSaveAndValidate) {
        BOOL ok = FALSE;
        UINT v = ::GetDlgItemInt(pDX->m_pDlgWnd->m_hWnd, nIDC, &ok, FALSE);
        // Unsigned parsing, so a minus sign makes ok FALSE and value stays unchanged.
        if (ok) value = v;
    } else {
        ::SetDlgItemInt(pDX->m_pDlgWnd->m_hWnd, nIDC, value, FALSE);
    }
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h) return;
    if (pDX->m_bSaveAndValidate) {
        wchar_t buf[64] = {};
        ::GetWindowTextW(h, buf, 64);
        wchar_t* end = nullptr;
        double v = wcstod(buf, &end);
        // end equal to buf means nothing was parsed, so value stays. A leading number is still
        // taken: "1.5abc" gives 1.5.
        if (end != buf) value = v;
    } else {
        wchar_t buf[64];
        // 15 significant digits show 0.1 as "0.1" rather than a long binary expansion. The
        // terminator is forced because _snwprintf leaves none when it truncates.
        _snwprintf(buf, 64, L"%.15g", value);
        buf[63] = 0;
        ::SetWindowTextW(h, buf);
    }
}

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h) return;
    if (pDX->m_bSaveAndValidate)
        value = (int)::SendMessageW(h, BM_GETCHECK, 0, 0);
    else
        ::SendMessageW(h, BM_SETCHECK, (WPARAM)value, 0);
}

void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h) return;
    // The value stays -1 when no button in the group is checked.
    if (pDX->m_bSaveAndValidate) value = -1;
    int index = 0;
    // The group runs from the first button to the next control with WS_GROUP.
    do {
        // Non-radio controls inside the group are skipped and take no index. For example, radio,
        // static, radio gives indexes 0 and 1.
        if (::SendMessageW(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (pDX->m_bSaveAndValidate) {
                if (::SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
            } else {
                ::SendMessageW(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            ++index;
        }
        // The WS_GROUP test runs only after moving on, so the first button's own WS_GROUP does not
        // end the group. The group ends at the next WS_GROUP control or at the last sibling.
        h = ::GetWindow(h, GW_HWNDNEXT);
    } while (h && !(::GetWindowLongPtrW(h, GWL_STYLE) & WS_GROUP));
}

void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h) return;
    // CB_GETCURSEL returns -1 when nothing is selected.
    if (pDX->m_bSaveAndValidate)
        index = (int)::SendMessageW(h, CB_GETCURSEL, 0, 0);
    else
        ::SendMessageW(h, CB_SETCURSEL, (WPARAM)index, 0);
}
