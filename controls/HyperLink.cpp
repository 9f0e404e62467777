// Hyperlink label.
#include "HyperLink.h"

#include <vector>

// Every click goes through this pointer, which starts as GotoURL.
CHyperLink::OpenLinkFn CHyperLink::s_pfnOpenLink = &CHyperLink::GotoURL;

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CHyperLink::CHyperLink()
    : m_crLinkColour(RGB(0, 0, 238)),
      m_crVisitedColour(RGB(85, 26, 139)),
      m_crHoverColour(RGB(255, 0, 0)),
      m_bOverControl(FALSE),
      m_bVisited(FALSE),
      m_nUnderline(-1),
      m_bAdjustToFit(TRUE),
      m_hLinkCursor(nullptr),
      m_nTimerID(100)
{
}

// The cursor is a copy made by SetDefaultCursor, so it is owned here and destroyed with the
// control.
CHyperLink::~CHyperLink()
{
    if (m_hLinkCursor) ::DestroyCursor(m_hLinkCursor);
}

void CHyperLink::PreSubclassWindow()
{
    // A static control sends STN_CLICKED only with SS_NOTIFY; without it OnClicked is never
    // reached.
    ModifyStyle(0, SS_NOTIFY);

    CString text;
    GetWindowText(text);
    // Text and address fill each other: an empty address takes the text, and empty text shows the
    // address.
    if (m_strURL.IsEmpty()) m_strURL = text;
    if (text.IsEmpty()) SetWindowText(m_strURL);

    HFONT hFont = (HFONT)SendMessage(WM_GETFONT);
    // With no font set on the control, the stock GUI font and then the system font stand in.
    if (!hFont) hFont = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
    if (!hFont) hFont = (HFONT)::GetStockObject(SYSTEM_FONT);
    LOGFONTW lf = {};
    ::GetObjectW(hFont, sizeof(lf), &lf);
    m_StdFont.DeleteObject();
    // Both fonts come from the same LOGFONT and differ only in the underline, so swapping them on
    // hover keeps the text size.
    m_StdFont.CreateFontIndirect(&lf);
    lf.lfUnderline = TRUE;
    m_UnderlineFont.DeleteObject();
    m_UnderlineFont.CreateFontIndirect(&lf);

    PositionWindow();
    SetDefaultCursor();

    // A set m_nUnderline puts the plain font in place and is then reset to -1, the value
    // OnMouseMove reads as hover underlining allowed.
    if (m_nUnderline != -1) {
        SendMessage(WM_SETFONT, (WPARAM)(HFONT)m_StdFont, TRUE);
        if (m_hWnd) Invalidate();
        m_nUnderline = -1;
    }

    m_ToolTip.Create(this);
    CRect rc;
    GetClientRect(&rc);
    // Tool id 1 covers the client area as it is after PositionWindow; SetURL updates the text of
    // the same id.
    m_ToolTip.AddTool(this, m_strURL, &rc, 1);

    CStatic::PreSubclassWindow();
}

void CHyperLink::SetURL(CString strURL)
{
    m_strURL = strURL;
    if (::IsWindow(m_hWnd)) {
        PositionWindow();
        m_ToolTip.UpdateTipText(m_strURL, this, 1);
    }
}

BOOL CHyperLink::DestroyWindow()
{
    // Stops the hover timer before the window goes.
    KillTimer(m_nTimerID);
    return CStatic::DestroyWindow();
}

BOOL CHyperLink::PreTranslateMessage(MSG* pMsg)
{
    // The tooltip sees mouse messages only when they are relayed to it.
    if (m_ToolTip.m_hWnd) m_ToolTip.RelayEvent(pMsg);
    return CStatic::PreTranslateMessage(pMsg);
}

HBRUSH CHyperLink::CtlColor(CDC* pDC, UINT)
{
    // Hover takes precedence over visited, and visited over the plain link colour.
    if (m_bOverControl)
        pDC->SetTextColor(m_crHoverColour);
    else if (m_bVisited)
        pDC->SetTextColor(m_crVisitedColour);
    else
        pDC->SetTextColor(m_crLinkColour);
    pDC->SetBkMode(TRANSPARENT);
    // A null brush with transparent text leaves showing the background that OnEraseBkgnd filled.
    return (HBRUSH)::GetStockObject(NULL_BRUSH);
}

BOOL CHyperLink::OnSetCursor(CWnd*, UINT, UINT)
{
    // Returning FALSE leaves the cursor to default handling when no link cursor could be loaded.
    if (!m_hLinkCursor) return FALSE;
    ::SetCursor(m_hLinkCursor);
    return TRUE;
}

void CHyperLink::OnMouseMove(UINT nFlags, CPoint point)
{
    // Only the first move over the control starts the hover; leaving is noticed by the timer
    // polling every 100 ms, since no leave message is asked for.
    if (!m_bOverControl) {
        m_bOverControl = TRUE;
        if (m_nUnderline == -1) SendMessage(WM_SETFONT, (WPARAM)(HFONT)m_UnderlineFont, TRUE);
        Invalidate();
        SetTimer(m_nTimerID, 100);
    }
    CStatic::OnMouseMove(nFlags, point);
}

void CHyperLink::OnTimer(UINT_PTR nIDEvent)
{
    DWORD pos = ::GetMessagePos();
    // GetMessagePos packs screen coordinates; the short casts keep negative values on monitors
    // left of or above the primary one.
    CPoint pt((short)LOWORD(pos), (short)HIWORD(pos));
    ScreenToClient(&pt);
    CRect rc;
    GetClientRect(&rc);
    // While the pointer is still inside, the hover and the timer go on.
    if (!rc.PtInRect(pt)) {
        m_bOverControl = FALSE;
        KillTimer(m_nTimerID);
        if (m_nUnderline != 1) SendMessage(WM_SETFONT, (WPARAM)(HFONT)m_StdFont, TRUE);
        rc.bottom += 10;
        InvalidateRect(&rc, TRUE);
    }
    CStatic::OnTimer(nIDEvent);
}

void CHyperLink::OnClicked()
{
    m_bOverControl = FALSE;
    // A result above 32 is success, as with ShellExecute; 0 to 32 is an error code for
    // ReportError.
    int result = (int)(INT_PTR)s_pfnOpenLink(m_strURL, SW_SHOW);
    m_bVisited = result >= 33;
    if (result < 33) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        ReportError(result);
    } else {
        m_bVisited = TRUE;
        if (m_hWnd) Invalidate();
    }
}

BOOL CHyperLink::OnEraseBkgnd(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    // Fills with the dialog face colour, which CtlColor's null brush leaves showing.
    pDC->FillSolidRect(&rc, ::GetSysColor(COLOR_3DFACE));
    return TRUE;
}

void CHyperLink::PositionWindow()
{
    // Does nothing before the window exists or when m_bAdjustToFit is off.
    if (!::IsWindow(m_hWnd) || !m_bAdjustToFit) return;

    CRect rcWnd, rcClient;
    GetWindowRect(&rcWnd);
    GetClientRect(&rcClient);
    // Both rectangles are put in parent client coordinates, the ones SetWindowPos takes for a
    // child window.
    ClientToScreen(&rcClient);
    if (CWnd* pParent = GetParent()) {
        pParent->ScreenToClient(&rcWnd);
        pParent->ScreenToClient(&rcClient);
    }

    CString text;
    GetWindowText(text);
    CDC* pDC = GetDC();
    if (!pDC) return;
    // Measured in the underlined font, the one drawn on hover.
    HGDIOBJ hOld = pDC->SelectObject(m_UnderlineFont.m_hObject);
    SIZE extent = {0, 0};
    BOOL measured = ::GetTextExtentPoint32W(pDC->m_hDC, text, text.GetLength(), &extent);
    pDC->SelectObject(hOld);
    ReleaseDC(pDC);
    if (!measured) return;

    // The border is the window size less the client size: text 80 wide in a window 104 wide with a
    // client 100 wide gives a width of 84.
    int width = extent.cx + (rcWnd.Width() - rcClient.Width());
    int height = extent.cy + (rcWnd.Height() - rcClient.Height());
    DWORD style = GetStyle();

    // SS_CENTERIMAGE shrinks the window equally from top and bottom; otherwise the top stays put.
    if (style & SS_CENTERIMAGE)
        rcWnd.InflateRect(0, -(rcWnd.Height() - height) / 2);
    else
        rcWnd.bottom = rcWnd.top + height;

    // SS_CENTER shrinks from both sides (200 wide to 84 takes 58 from each), SS_RIGHT keeps the
    // right edge, and any other style keeps the left.
    if (style & SS_CENTER)
        rcWnd.InflateRect(-(rcWnd.Width() - width) / 2, 0);
    else if (style & SS_RIGHT)
        rcWnd.left = rcWnd.right - width;
    else
        rcWnd.right = rcWnd.left + width;

    SetWindowPos(nullptr, rcWnd.left, rcWnd.top, rcWnd.Width(), rcWnd.Height(), SWP_NOZORDER);
}

void CHyperLink::SetDefaultCursor()
{
    // Loaded once; later calls keep the cursor already held.
    if (m_hLinkCursor) return;
    wchar_t dir[MAX_PATH] = {};
    ::GetWindowsDirectoryW(dir, MAX_PATH);
    CString path(dir);
    path += L"\\winhlp32.exe";
    if (HMODULE hModule = ::LoadLibraryW(path)) {
        // Copied so that the cursor outlives the module freed just below.
        if (HCURSOR hCursor = ::LoadCursorW(hModule, MAKEINTRESOURCEW(106))) m_hLinkCursor = CopyCursor(hCursor);
        ::FreeLibrary(hModule);
    }
    // Without that old cursor (Wine has none), the system's own hand.
    if (!m_hLinkCursor) {
        if (HCURSOR hHand = ::LoadCursorW(nullptr, IDC_HAND)) m_hLinkCursor = CopyCursor(hHand);
    }
}

void CHyperLink::ReportError(int nError)
{
    CString text;
    // The codes are those ShellExecute returns; any other value is shown by its number.
    switch (nError) {
    case 0: text = L"The operating system is out\nof memory or resources."; break;
    case SE_ERR_FNF: text = L"The specified file was not found."; break;
    case SE_ERR_PNF: text = L"The specified path was not found."; break;
    case SE_ERR_ACCESSDENIED: text = L"The operating system denied\naccess to the specified file."; break;
    case SE_ERR_OOM: text = L"There was not enough memory to complete the operation."; break;
    case ERROR_BAD_FORMAT: text = L"The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."; break;
    case SE_ERR_SHARE: text = L"A sharing violation occurred. "; break;
    case SE_ERR_ASSOCINCOMPLETE: text = L"The filename association is\nincomplete or invalid."; break;
    case SE_ERR_DDETIMEOUT:
        text = L"The DDE transaction could not\nbe completed because the request timed out.";
        break;
    case SE_ERR_DDEFAIL: text = L"The DDE transaction failed."; break;
    case SE_ERR_DDEBUSY:
        text = L"The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
        break;
    case SE_ERR_NOASSOC: text = L"There is no application associated\nwith the given filename extension."; break;
    case SE_ERR_DLLNOTFOUND: text = L"The specified dynamic-link library was not found."; break;
    default: text.Format(L"Unknown Error (%d) occurred.", nError); break;
    }
    CString message = CString(L"Unable to open hyperlink:\n\n") + text;
    AfxMessageBox(message, MB_ICONEXCLAMATION);
}

namespace {

// Reads a key's default value with the 260-byte buffer the lookup has always used; a value
// that does not fit counts as unreadable.
bool ReadDefaultValue(HKEY root, const CString& subKey, CString& value)
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS) return false;
    // 130 wide characters make the 260 bytes; the size is passed in bytes, and a longer value
    // fails the query.
    wchar_t buf[130] = {};
    LONG size = sizeof(buf);
    LONG rc = ::RegQueryValueW(hKey, nullptr, buf, &size);
    ::RegCloseKey(hKey);
    if (rc != ERROR_SUCCESS) return false;
    // The last character is forced to null so the copy always ends inside the buffer.
    buf[129] = 0;
    value = buf;
    return true;
}

}  // namespace

HINSTANCE CHyperLink::GotoURL(LPCWSTR url, int showCmd)
{
    HINSTANCE result = ::ShellExecuteW(nullptr, L"open", url, nullptr, nullptr, showCmd);
    // Above 32 is ShellExecute's success; only a failure falls back to the command registered for
    // ".htm".
    if ((UINT_PTR)result > 32) return result;

    CString fileClass;
    if (!ReadDefaultValue(HKEY_CLASSES_ROOT, L".htm", fileClass)) return result;
    CString command;
    if (!ReadDefaultValue(HKEY_CLASSES_ROOT, fileClass + L"\\shell\\open\\command", command)) return result;

    // The command is cut where its %1 placeholder starts, quoted form first, and the address
    // appended: b.exe "%1" gives "b.exe " followed by a space and the address.
    int pos = command.Find(L"\"%1\"");
    if (pos < 0) pos = command.Find(L"%1");
    if (pos >= 0) command = command.Left(pos);
    command += L" ";
    command += url;

    // The first call gives the size in bytes including the terminator; at least one byte is
    // allocated even if it fails.
    int bytes = ::WideCharToMultiByte(CP_THREAD_ACP, 0, command, -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> ansi((size_t)std::max(bytes, 1));
    ::WideCharToMultiByte(CP_THREAD_ACP, 0, command, -1, ansi.data(), bytes, nullptr, nullptr);
    // WinExec's result is handed back as the HINSTANCE for the caller to test.
    return (HINSTANCE)(UINT_PTR)::WinExec(ansi.data(), (UINT)showCmd);
}
