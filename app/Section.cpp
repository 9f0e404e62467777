// The cut-section dialog.
#include "Section.h"

#include <shellapi.h>

#include <climits>
#include <cwctype>

#include "AppGlobals.h"
#include "ConvFormat.h"
#include "Settings.h"

namespace {

const wchar_t kPlacementEntry[] = L"{DF40821B-C375-4512-B6F6-280CD34D3781}";
const wchar_t kPlacementSection[] = L"Position";

const int kMinTick = 1;
const int kMaxTick = 120;

// Every time of the dialog (title, labels, both tips) in the one hh:mm:ss form.
CString Hms(UINT32 seconds)
{
    return FormatHms(seconds > UINT32(INT_MAX) ? INT_MAX : int(seconds));
}

// Whether a tip's text is a plain number of seconds (not a text callback or a resource id).
bool IsSecondsText(LPCWSTR text, UINT32* seconds)
{
    if (!text || text == LPSTR_TEXTCALLBACKW || IS_INTRESOURCE(text) || !*text) return false;
    unsigned long long value = 0;
    for (LPCWSTR c = text; *c; ++c) {
        if (!iswdigit(*c)) return false;
        value = value * 10 + unsigned(*c - L'0');
        if (value > UINT32(INT_MAX)) return false;
    }
    *seconds = UINT32(value);
    return true;
}

// Both tips of the slider are subclassed by this procedure.
//
// The slider's own tip, shown while the thumb is dragged, gets its text from the slider as a plain
// number of seconds (TTM_UPDATETIPTEXT, on Windows and under Wine alike; neither asks the parent).
// The number is turned into hh:mm:ss on its way in, whatever message carries it, and the tip then
// sizes itself for the longer text.
//
// A tip makes itself exactly as wide as its text measures, but Wine draws Tahoma's colons a pixel
// wider than it measures them, which cut off the last digit of a time ("00:00:0"). Each size the
// tip gives itself (always worked out afresh from its text) is widened by two blanks, so the text
// is whole on Windows and under Wine alike.
LRESULT CALLBACK TimeTipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR)
{
    if (msg == WM_WINDOWPOSCHANGING) {
        WINDOWPOS* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        if (pos && !(pos->flags & SWP_NOSIZE) && pos->cx > 0) {
            HDC dc = ::GetDC(hwnd);
            HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0)));
            SIZE blanks = {};
            ::GetTextExtentPoint32W(dc, L"  ", 2, &blanks);
            ::SelectObject(dc, old);
            ::ReleaseDC(hwnd, dc);
            pos->cx += blanks.cx;
        }
    }
    if (msg == TTM_UPDATETIPTEXTW || msg == TTM_SETTOOLINFOW || msg == TTM_ADDTOOLW) {
        const TTTOOLINFOW* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
        UINT32 seconds = 0;
        if (info && info->cbSize >= TTTOOLINFOW_V1_SIZE && info->cbSize <= sizeof(TTTOOLINFOW) &&
            IsSecondsText(info->lpszText, &seconds)) {
            TTTOOLINFOW copy = {};
            memcpy(&copy, info, info->cbSize);
            const CString text = Hms(seconds);
            copy.lpszText = const_cast<LPWSTR>(text.GetString());
            return ::DefSubclassProc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(&copy));
        }
    }
    if (msg == WM_NCDESTROY) ::RemoveWindowSubclass(hwnd, TimeTipProc, id);
    return ::DefSubclassProc(hwnd, msg, wParam, lParam);
}

int ClampTick(int value)
{
    return value < kMinTick ? kMinTick : (value > kMaxTick ? kMaxTick : value);
}

} // namespace

BEGIN_MESSAGE_MAP(CSection, CResizeDlg)
    ON_BN_CLICKED(IDC_SEC_MINUS_MIN, OnBnClickedMinusMinute)
    ON_BN_CLICKED(IDC_SEC_MINUS_SEC, OnBnClickedMinusSecond)
    ON_BN_CLICKED(IDC_SEC_PLUS_SEC, OnBnClickedPlusSecond)
    ON_BN_CLICKED(IDC_SEC_PLUS_MIN, OnBnClickedPlusMinute)
    ON_BN_CLICKED(IDC_SEC_SET_START, OnBnClickedSetStart)
    ON_BN_CLICKED(IDC_SEC_SET_END, OnBnClickedSetEnd)
    ON_BN_CLICKED(IDC_SEC_PLAY, OnBnClickedPlay)
    ON_WM_HSCROLL()
    ON_EN_CHANGE(IDC_SEC_TICK, OnEnChangeTick)
    ON_WM_DESTROY()
    ON_NOTIFY_EX_RANGE(TTN_GETDISPINFOW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CSection::CSection(CWnd* pParent) : CResizeDlg(IDD, pParent) {}

CSection::~CSection()
{
    delete m_pPositionTip;
}

void CSection::DoDataExchange(CDataExchange* pDX)
{
    CResizeDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SEC_SLIDER, m_wndSlider);
    DDX_Control(pDX, IDC_SEC_TICK_SPIN, m_wndTickSpin);
}

BOOL CSection::OnInitDialog()
{
    CResizeDlg::OnInitDialog();

    // The dialog can grow wider (the slider stretches) but never smaller than it opens; nothing
    // follows a change of height, so the height stays.
    CRect window;
    GetWindowRect(&window);
    m_nMinTrackWidth = window.Width();
    m_nMinTrackHeight = window.Height();
    m_bAllowVertical = FALSE;

    HICON icon = static_cast<HICON>(::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                 LR_SHARED));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));

    AddControl(IDC_SEC_SLIDER, 1, 1, 0, 0, 0, -1, -1, -1, -1);
    static const UINT kCentred[] = {IDC_SEC_PLAY,       IDOK,
                                    IDCANCEL,           IDC_SEC_MINUS_MIN,
                                    IDC_SEC_MINUS_SEC,  IDC_SEC_PLUS_SEC,
                                    IDC_SEC_PLUS_MIN,   IDC_SEC_SET_START,
                                    IDC_SEC_SET_END,    IDC_SEC_START_TEXT,
                                    IDC_SEC_END_TEXT,   IDC_SEC_POSITION_TEXT,
                                    IDC_SEC_LENGTH_TEXT};
    for (UINT id : kCentred) AddControl(id, 3, 3, 0, 0, 0, 1.0, -1, -1, -1);

    m_strPlacementEntry = kPlacementEntry;
    try {
        m_placement.RestorePlacement(m_hWnd, kPlacementEntry, kPlacementSection);
    } catch (...) {
        m_placement.ApplyDefault(m_hWnd);
    }

    EnableToolTips(TRUE);
    m_pPositionTip = new CToolTipCtrl;
    if (m_pPositionTip->Create(&m_wndSlider)) m_pPositionTip->Activate(TRUE);
    for (HWND tip : {m_hWndToolTip, reinterpret_cast<HWND>(m_wndSlider.SendMessage(TBM_GETTOOLTIPS))})
        if (tip) ::SetWindowSubclass(tip, TimeTipProc, 0, 0);

    // A tick frequency from an edited settings file is kept to what the spin offers.
    m_wndTickSpin.SetBuddy(GetDlgItem(IDC_SEC_TICK));
    m_wndTickSpin.SetRange32(kMinTick, kMaxTick);
    m_wndTickSpin.SetPos32(ClampTick(g_nTickFreq));

    CString title;
    title.Format(L"Select Cutting Section:  %s    Length: %s", m_strFilePath.GetString(), Hms(m_nCutLength).GetString());
    SetWindowText(title);

    // The 32-bit range messages: a file may be longer than 65,535 seconds.
    m_wndSlider.SetRange(0, int(m_nCutLength), FALSE);
    m_wndSlider.SetSelection(0, int(m_nCutLength));
    m_wndSlider.SetTicFreq(TickFrequency());

    m_nStart = 0;
    m_nEnd = m_nCutLength;
    UpdatePositionLabels();
    return TRUE;
}

// A number typed outside the spin's range counts as its nearest end (the spin itself would keep
// its last position); a text that is no number leaves the spin's position.
int CSection::TickFrequency() const
{
    BOOL error = FALSE;
    int value = m_wndTickSpin.GetPos32(&error);
    if (error) {
        CString text;
        GetDlgItemText(IDC_SEC_TICK, text);
        wchar_t* end = nullptr;
        const long typed = wcstol(text, &end, 10);
        if (end != text.GetString()) value = typed < kMinTick ? kMinTick : (typed > kMaxTick ? kMaxTick : int(typed));
    }
    return ClampTick(value);
}

void CSection::UpdatePositionLabels()
{
    const UINT32 position = UINT32(m_wndSlider.GetPos());
    m_wndSlider.SetSelection(int(m_nStart), int(m_nEnd));
    m_wndSlider.RedrawWindow();
    SetDlgItemText(IDC_SEC_START_TEXT, L"Starting Position: " + Hms(m_nStart));
    SetDlgItemText(IDC_SEC_END_TEXT, L"End Position: " + Hms(m_nEnd));
    SetDlgItemText(IDC_SEC_LENGTH_TEXT, L"Cutting Length: " + Hms(m_nCutLength));
    SetDlgItemText(IDC_SEC_POSITION_TEXT, L"Current Position: " + Hms(position));
}

// The slider keeps the new position inside its range.
void CSection::StepBy(int seconds)
{
    m_wndSlider.SetPos(m_wndSlider.GetPos() + seconds);
    UpdatePositionLabels();
}

void CSection::OnBnClickedMinusMinute() { StepBy(-60); }
void CSection::OnBnClickedMinusSecond() { StepBy(-1); }
void CSection::OnBnClickedPlusSecond() { StepBy(1); }
void CSection::OnBnClickedPlusMinute() { StepBy(60); }

void CSection::OnBnClickedSetStart()
{
    const UINT32 position = UINT32(m_wndSlider.GetPos());
    if (position > m_nEnd) {
        m_nStart = m_nEnd;
        m_nEnd = position;
    } else {
        m_nStart = position;
    }
    m_nCutLength = m_nEnd - m_nStart;
    UpdatePositionLabels();
}

void CSection::OnBnClickedSetEnd()
{
    const UINT32 position = UINT32(m_wndSlider.GetPos());
    if (position < m_nStart) {
        m_nEnd = m_nStart;
        m_nStart = position;
    } else {
        m_nEnd = position;
    }
    m_nCutLength = m_nEnd - m_nStart;
    UpdatePositionLabels();
}

// The position comes from the slider itself: the scroll message carries only 16 bits of it,
// which is wrong past 18 hours.
void CSection::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (pScrollBar && pScrollBar->GetSafeHwnd() == m_wndSlider.GetSafeHwnd()) {
        SetDlgItemText(IDC_SEC_POSITION_TEXT, L"Current Position: " + Hms(UINT32(m_wndSlider.GetPos())));
        if (m_pPositionTip && m_pPositionTip->GetSafeHwnd()) m_pPositionTip->SendMessage(TTM_UPDATE);
    }
    CResizeDlg::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CSection::OnEnChangeTick()
{
    if (!m_wndSlider.GetSafeHwnd() || !m_wndTickSpin.GetSafeHwnd()) return;
    m_wndSlider.ClearTics(FALSE);
    m_wndSlider.SetTicFreq(TickFrequency());
    m_wndSlider.Invalidate();
}

void CSection::OnBnClickedPlay()
{
    // Through the program's one replaceable shell call, so that tests never start a program.
    const HINSTANCE result = g_pfnShellOpen(m_hWnd, L"open", m_strFilePath);
    if (reinterpret_cast<INT_PTR>(result) == SE_ERR_NOASSOC)
        AfxMessageBox(L"There is no application associated with the given file name extension.", MB_ICONEXCLAMATION);
}

void CSection::OnOK()
{
    if (m_nStart < m_nEnd) {
        g_nTickFreq = short(TickFrequency());
        EndDialog(IDOK);
        return;
    }
    MessageBox(L"Invalid Cutting Section!", L"Error!", MB_ICONERROR);
}

// The resizable base saves the placement under m_strPlacementEntry.
void CSection::OnDestroy()
{
    CResizeDlg::OnDestroy();
    delete m_pPositionTip;
    m_pPositionTip = nullptr;
}

BOOL CSection::OnToolTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult)
{
    NMTTDISPINFOW* pTTT = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
    if (id == IDC_SEC_SLIDER) {
        wcsncpy(pTTT->szText, Hms(UINT32(m_wndSlider.GetPos())), _countof(pTTT->szText) - 1);
        pTTT->szText[_countof(pTTT->szText) - 1] = L'\0';
        pTTT->lpszText = pTTT->szText;
        return TRUE;
    }
    if (id == 0 || !m_strTip.LoadString(id) || m_strTip.IsEmpty()) return FALSE;
    if (m_strTip.GetLength() > 255) m_strTip = m_strTip.Left(255);
    pTTT->lpszText = const_cast<LPWSTR>(m_strTip.GetString());
    ::SetWindowPos(pNMHDR->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE);
    *pResult = 0;
    return TRUE;
}
