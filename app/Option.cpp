// The options dialog.
#include "Option.h"

#include <shlobj.h>

#include "FolderDialog.h"
#include "ORVADlg.h"
#include "AppGlobals.h"
#include "Settings.h"
#include "SettingsFile.h"

namespace {

const wchar_t* const kSampleRateItems[] = {
    L" Automatic (Fastest & Optimal Way, Recommended)",
    L"   8000 Hertz", L" 11025 Hertz", L" 12000 Hertz", L" 16000 Hertz", L" 22050 Hertz",
    L" 24000 Hertz", L" 32000 Hertz", L" 44100 Hertz", L" 48000 Hertz",
};

const wchar_t* const kChannelItems[] = {
    L" Automatic (Fastest & Optimal Way, Recommended)", L" Mono", L" Stereo", L" Joint Stereo",
    L" Dual Channel",
};

const wchar_t kInvalidFolder[] = L"Invalidate Output Folder!";

// The length picker holds a time of day: 00:00:01 .. 23:59:59.
const int kMinLength = 1;
const int kMaxShownLength = 86399;
const int kMaxLength = 86400;

const int kMinCount = 2;
const int kMaxCount = 10000;

template <class T>
T Clamp(T value, T low, T high)
{
    return value < low ? low : (value > high ? high : value);
}

// A chosen folder always ends with a backslash, so that file names can be appended to it.
void EndWithBackslash(CString& folder)
{
    if (!folder.IsEmpty() && folder.Right(1) != L"\\") folder += L"\\";
}

} // namespace

CString SanitizeFileName(const CString& text, BOOL keepDriveColon)
{
    CString result = text;
    for (wchar_t c : {L'/', L'"', L'<', L'>', L'|', L'*', L'?', L':'})
        result.Replace(c, L'_');
    if (keepDriveColon && result.GetLength() >= 2) result.SetAt(1, L':');
    return result;
}

BEGIN_MESSAGE_MAP(COption, CDialog)
    ON_BN_CLICKED(IDC_OPT_SAME_AS_SOURCE, OnBnClickedSplitSameAsSource)
    ON_BN_CLICKED(IDC_OPT_SPLIT_TO_FOLDER, OnBnClickedSplitToFolder)
    ON_BN_CLICKED(IDC_OPT_JOIN_ASK, OnBnClickedJoinAsk)
    ON_BN_CLICKED(IDC_OPT_JOIN_TO_FOLDER, OnBnClickedJoinToFolder)
    ON_BN_CLICKED(IDC_OPT_BROWSE_SPLIT_DIR, OnBnClickedBrowseSplitDir)
    ON_BN_CLICKED(IDC_OPT_BROWSE_JOIN_DIR, OnBnClickedBrowseJoinDir)
    ON_BN_CLICKED(IDC_OPT_BY_LENGTH, OnBnClickedSplitMode)
    ON_BN_CLICKED(IDC_OPT_BY_SIZE, OnBnClickedSplitMode)
    ON_BN_CLICKED(IDC_OPT_BY_COUNT, OnBnClickedSplitMode)
    ON_BN_CLICKED(IDC_OPT_RESET, OnBnClickedReset)
END_MESSAGE_MAP()

COption::COption(CWnd* pParent) : CDialog(IDD, pParent) {}

void COption::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_OPT_CHANNEL_LABEL, m_wndChannelLabel);
    DDX_Control(pDX, IDC_OPT_BITRATE_LABEL, m_wndBitrateLabel);
    DDX_Control(pDX, IDC_OPT_RATE, m_wndRate);
    DDX_Control(pDX, IDC_OPT_CHANNEL, m_wndChannel);
    DDX_Control(pDX, IDC_OPT_BITRATE, m_wndBitrate);
    DDX_Control(pDX, IDC_OPT_LENGTH, m_wndLength);
    DDX_Control(pDX, IDC_OPT_COUNT_SPIN, m_wndCountSpin);
}

BOOL COption::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The count's arrows are tied to their field once: tying them again (Reset shows the settings
    // anew) narrows the field a second time and leaves the arrows drawn nowhere until the field
    // is enabled again.
    m_wndCountSpin.SetBuddy(GetDlgItem(IDC_OPT_COUNT));
    m_wndCountSpin.SetRange32(kMinCount, kMaxCount);
    ShowSettings();
    return TRUE;
}

void COption::ShowSettings()
{
    CheckDlgButton(IDC_OPT_SAME_AS_SOURCE, g_bSameAsSrc ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_OPT_SPLIT_TO_FOLDER, g_bSameAsSrc ? BST_UNCHECKED : BST_CHECKED);
    GetDlgItem(IDC_OPT_BROWSE_SPLIT_DIR)->EnableWindow(!g_bSameAsSrc);
    SetDlgItemText(IDC_OPT_SPLIT_DIR, g_strDesDir);

    const BOOL joinToFolder = g_nJoinLoc != 0;
    CheckDlgButton(IDC_OPT_JOIN_ASK, joinToFolder ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(IDC_OPT_JOIN_TO_FOLDER, joinToFolder ? BST_CHECKED : BST_UNCHECKED);
    GetDlgItem(IDC_OPT_BROWSE_JOIN_DIR)->EnableWindow(joinToFolder);
    SetDlgItemText(IDC_OPT_JOIN_DIR, g_strDesDir2);
    SetDlgItemText(IDC_OPT_JOIN_NAME, g_strJoinName);
    GetDlgItem(IDC_OPT_JOIN_NAME)->EnableWindow(joinToFolder);

    FillEncoderCombos();

    // A length that an edited settings file put outside what the picker can hold shows at the
    // nearest end of its range (an invalid time would leave the picker at the time of day).
    const int length = Clamp(g_nSplitLength, kMinLength, kMaxShownLength);
    SYSTEMTIME time = {};
    time.wYear = 2000;
    time.wMonth = 1;
    time.wDayOfWeek = 6;  // 2000-01-01 was a Saturday
    time.wDay = 1;
    time.wHour = WORD(length / 3600);
    time.wMinute = WORD(length % 3600 / 60);
    time.wSecond = WORD(length % 60);
    m_wndLength.SetFormat(L"HH:mm:ss");
    m_wndLength.SetTime(&time);

    m_wndCountSpin.SetPos32(Clamp<int>(g_nSplitCount, kMinCount, kMaxCount));

    const int mode = g_nSplitMode >= 0 && g_nSplitMode <= 2 ? g_nSplitMode : 0;
    CheckDlgButton(IDC_OPT_BY_LENGTH, mode == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_OPT_BY_SIZE, mode == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_OPT_BY_COUNT, mode == 2 ? BST_CHECKED : BST_UNCHECKED);
    EnableSplitModeInputs();

    CString size;
    size.Format(L"%.3f", g_dSplitSize);
    SetDlgItemText(IDC_OPT_SIZE, size);
}

void COption::FillEncoderCombos()
{
    m_wndRate.ResetContent();
    m_wndChannel.ResetContent();
    m_wndBitrate.ResetContent();
    m_wndRate.SetDroppedWidth(256);
    SetDlgItemText(IDC_OPT_RATE_LABEL, L"Sampling Frequency:");
    m_wndBitrateLabel.SetWindowText(L"Bits per Second:");

    for (const wchar_t* item : kSampleRateItems) m_wndRate.AddString(item);
    for (const wchar_t* item : kChannelItems) m_wndChannel.AddString(item);
    for (short rate : g_aBitrates) {
        CString item;
        item.Format(L"%4d kbits per second", int(rate));
        m_wndBitrate.AddString(item);
    }

    // An index outside a box's items leaves it without a selection.
    m_wndRate.SetCurSel(g_nFreq);
    m_wndChannel.SetCurSel(g_nLameChannel);
    m_wndBitrate.SetCurSel(g_nLameBits);
}

void COption::EnableSplitModeInputs()
{
    const BOOL byCount = IsDlgButtonChecked(IDC_OPT_BY_COUNT) == BST_CHECKED;
    m_wndLength.EnableWindow(IsDlgButtonChecked(IDC_OPT_BY_LENGTH) == BST_CHECKED);
    GetDlgItem(IDC_OPT_SIZE)->EnableWindow(IsDlgButtonChecked(IDC_OPT_BY_SIZE) == BST_CHECKED);
    GetDlgItem(IDC_OPT_COUNT)->EnableWindow(byCount);
    m_wndCountSpin.EnableWindow(byCount);
}

void COption::OnBnClickedSplitMode()
{
    EnableSplitModeInputs();
}

void COption::OnBnClickedSplitSameAsSource()
{
    GetDlgItem(IDC_OPT_BROWSE_SPLIT_DIR)->EnableWindow(FALSE);
}

void COption::OnBnClickedSplitToFolder()
{
    GetDlgItem(IDC_OPT_BROWSE_SPLIT_DIR)->EnableWindow(TRUE);
}

void COption::OnBnClickedJoinAsk()
{
    GetDlgItem(IDC_OPT_BROWSE_JOIN_DIR)->EnableWindow(FALSE);
    GetDlgItem(IDC_OPT_JOIN_NAME)->EnableWindow(FALSE);
}

void COption::OnBnClickedJoinToFolder()
{
    GetDlgItem(IDC_OPT_BROWSE_JOIN_DIR)->EnableWindow(TRUE);
    GetDlgItem(IDC_OPT_JOIN_NAME)->EnableWindow(TRUE);
}

void COption::OnBnClickedBrowseSplitDir()
{
    BrowseInto(IDC_OPT_SPLIT_DIR);
}

void COption::OnBnClickedBrowseJoinDir()
{
    BrowseInto(IDC_OPT_JOIN_DIR);
}

// The picker starts at the folder that the edit shows, so each button opens where its own output
// goes now.
void COption::BrowseInto(int editId)
{
    CString start;
    GetDlgItemText(editId, start);
    CFolderDialog dlg(L"Specify the Output Folder", start.IsEmpty() ? nullptr : start.GetString(), this,
                      BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE);
    if (dlg.DoModal() == IDOK) SetDlgItemText(editId, dlg.m_strPath);
}

// Everything is read and checked first; only a dialog that closes stores its values.
void COption::OnOK()
{
    const BOOL sameAsSrc = IsDlgButtonChecked(IDC_OPT_SAME_AS_SOURCE) == BST_CHECKED;
    const BOOL joinToFolder = IsDlgButtonChecked(IDC_OPT_JOIN_TO_FOLDER) == BST_CHECKED;
    CString desDir, desDir2, name;
    GetDlgItemText(IDC_OPT_SPLIT_DIR, desDir);
    GetDlgItemText(IDC_OPT_JOIN_DIR, desDir2);
    GetDlgItemText(IDC_OPT_JOIN_NAME, name);
    name = SanitizeFileName(name, FALSE);

    if ((!sameAsSrc && desDir.IsEmpty()) || (joinToFolder && desDir2.IsEmpty())) {
        AfxMessageBox(kInvalidFolder, MB_ICONERROR);
        return;
    }
    // The name in use must be one that Join accepts; a name not in use now is checked once its
    // radio button is chosen again (its edit is disabled until then).
    if (joinToFolder && !CheckJoinFileName(this, name)) {
        GotoDlgCtrl(GetDlgItem(IDC_OPT_JOIN_NAME));
        return;
    }
    // Also a folder not in use now: it is the one used once its radio button is chosen again.
    EndWithBackslash(desDir);
    EndWithBackslash(desDir2);

    short mode = 0;
    if (IsDlgButtonChecked(IDC_OPT_BY_SIZE) == BST_CHECKED)
        mode = 1;
    else if (IsDlgButtonChecked(IDC_OPT_BY_COUNT) == BST_CHECKED)
        mode = 2;

    SYSTEMTIME time = {};
    m_wndLength.GetTime(&time);
    const int length = Clamp(time.wHour * 3600 + time.wMinute * 60 + time.wSecond, kMinLength, kMaxLength);

    CString text;
    GetDlgItemText(IDC_OPT_SIZE, text);
    double size = _wtof(text);
    if (!(size >= 0.001)) size = 0.001;  // also a text that converts to no number at all
    if (size > 4096.0) size = 4096.0;

    // Read in 64 bits and clamped before it is narrowed: 99999 pieces means the most there can be.
    GetDlgItemText(IDC_OPT_COUNT, text);
    const short count = short(Clamp<long long>(_wtoi64(text), kMinCount, kMaxCount));

    g_bSameAsSrc = sameAsSrc;
    g_strDesDir = desDir;
    g_nJoinLoc = joinToFolder ? 1 : 0;
    g_strDesDir2 = desDir2;
    g_strJoinName = name;
    // A box without a selection keeps what was stored.
    if (m_wndRate.GetCurSel() >= 0) g_nFreq = short(m_wndRate.GetCurSel());
    if (m_wndChannel.GetCurSel() >= 0) g_nLameChannel = short(m_wndChannel.GetCurSel());
    if (m_wndBitrate.GetCurSel() >= 0) g_nLameBits = short(m_wndBitrate.GetCurSel());
    g_nSplitMode = mode;
    g_nSplitLength = length;
    g_dSplitSize = size;
    g_nSplitCount = count;

    EndDialog(IDOK);
}

void COption::OnBnClickedReset()
{
    if (AfxMessageBox(L"Reset ALL Options, Are You Sure?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
    // Without a settings folder there is no file to delete (and never one at the drive's root).
    if (!g_strSettingsDir.IsEmpty()) ::DeleteFileW(g_strSettingsDir + L"\\config.ini");
    LoadSettings();
    ShowSettings();
    if (auto* dlg = dynamic_cast<CORVADlg*>(g_pMainWnd)) dlg->FormatEncoderSummary();
}
