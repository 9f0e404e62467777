// CORVADlg set-up, layout and shut-down: the start-up of the whole program (decoder library,
// settings, rings, list layout), the layout of the bars on resizing, and the close that saves
// everything and ends the process.
#include "ORVADlg.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <mpg123.h>

#include <algorithm>
#include <vector>

#include "AppGlobals.h"
#include "ApplyWindowTheme.h"
#include "ConversionTask.h"
#include "ListRowHeight.h"
#include "Processing.h"
#include "RingBuffer.h"
#include "Settings.h"
#include "SettingsFile.h"

const int g_aDefaultColumnWidths[FILE_LIST_COLUMN_COUNT] = {150, 150, 65, 100, 110, 110, 110, 85, 150,
                                                             70,  65,  110, 85, 120, 88,  96,  88, 88};

namespace {

const wchar_t kPlacementEntry[] = L"{7D914A99-6667-48F2-B348-8E75719DF2EC}";
const wchar_t kPlacementSection[] = L"Position";
const int kStatusBarHeight = 25;
const UINT_PTR kRelayoutTimer = 1;
const UINT kRelayoutDelay = 3000;

BOOL g_bFirstPaint = TRUE;

struct ColumnSpec {
    const wchar_t* text;
    int format;
};
const ColumnSpec kColumns[FILE_LIST_COLUMN_COUNT] = {
    {L"Name", LVCFMT_LEFT},      {L"Path", LVCFMT_LEFT},          {L"Type", LVCFMT_RIGHT},
    {L"Tag", LVCFMT_RIGHT},      {L"Artist", LVCFMT_LEFT},        {L"Album Artist", LVCFMT_LEFT},
    {L"Album", LVCFMT_LEFT},     {L"Track", LVCFMT_RIGHT},        {L"Title", LVCFMT_LEFT},
    {L"Genre", LVCFMT_LEFT},     {L"Date", LVCFMT_RIGHT},         {L"Comment", LVCFMT_LEFT},
    {L"Size(MB)", LVCFMT_RIGHT}, {L"Last Modified", LVCFMT_RIGHT}, {L"Duration", LVCFMT_RIGHT},
    {L"Frequency", LVCFMT_RIGHT}, {L"Channel", LVCFMT_RIGHT},     {L"Bitrate", LVCFMT_RIGHT},
};

const UINT kToolbarCommands[] = {ID_ADD_FILES, ID_ADD_FOLDER_EXCLUDING, ID_ADD_FOLDER_INCLUDING,
                                 ID_SPLIT,     ID_JOIN,                 ID_OPTIONS,
                                 ID_DOWNLOAD,  ID_HELP_CONTENT,         ID_ABOUT};
const UINT kToolbarIcons[] = {IDI_TB_ADD_FILES, IDI_TB_ADD_FOLDER, IDI_TB_ADD_FOLDER_SUB,
                              IDR_MAINFRAME,    IDI_JOIN,          IDI_TB_OPTIONS,
                              IDI_TB_DOWNLOAD,  IDI_TB_HELP,       IDI_TB_ABOUT};

// A profile value read as bytes; `present` tells a stored empty value from a missing one.
struct ProfileBytes {
    bool present = false;
    std::vector<BYTE> bytes;
};

ProfileBytes ReadProfileBytes(LPCWSTR section, LPCWSTR entry)
{
    ProfileBytes result;
    CWinApp* app = AfxGetApp();
    if (!app) return result;
    LPBYTE data = nullptr;
    UINT size = 0;
    if (app->GetProfileBinary(section, entry, &data, &size)) {
        result.present = true;
        if (data && size) result.bytes.assign(data, data + size);
    }
    delete[] data;
    return result;
}

void WriteProfileBytes(LPCWSTR section, LPCWSTR entry, const std::vector<BYTE>& bytes)
{
    if (CWinApp* app = AfxGetApp()) {
        BYTE empty = 0;
        app->WriteProfileBinary(section, entry, bytes.empty() ? &empty : const_cast<BYTE*>(bytes.data()),
                                UINT(bytes.size()));
    }
}

INT32 ReadInt32(const BYTE* p)
{
    INT32 v;
    memcpy(&v, p, sizeof(v));
    return v;
}

void AppendInt32(std::vector<BYTE>& out, INT32 v)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&v);
    out.insert(out.end(), p, p + sizeof(v));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Stored list layout

BOOL ParseStoredColumns(const BYTE* data, size_t size, StoredColumn (&columns)[FILE_LIST_COLUMN_COUNT])
{
    // Only a value of exactly one record per column, with shown flags of 0 or 1, is ours. A width
    // is never a reason to drop the rest: the program itself stores wide columns (a long comment
    // or path auto-sized), so a width is only brought within what the list can take.
    if (!data || size != sizeof(INT32) * 2 * FILE_LIST_COLUMN_COUNT) return FALSE;
    StoredColumn parsed[FILE_LIST_COLUMN_COUNT];
    for (int i = 0; i < FILE_LIST_COLUMN_COUNT; ++i) {
        const INT32 shown = ReadInt32(data + 8 * i);
        const INT32 width = ReadInt32(data + 8 * i + 4);
        if (shown != 0 && shown != 1) return FALSE;
        parsed[i].bShown = shown != 0;
        parsed[i].nWidth = width < 0 ? g_aDefaultColumnWidths[i] : std::min<INT32>(width, kMaxStoredColumnWidth);
    }
    for (int i = 0; i < FILE_LIST_COLUMN_COUNT; ++i) columns[i] = parsed[i];
    return TRUE;
}

void ParseStoredSortKeys(const BYTE* data, size_t size, CSortKeyArray& keys)
{
    // Whole 8-byte records in stored order; keys naming a column the list does not have, and
    // repeats of a column already taken, are dropped. A shorter rest is ignored.
    keys.RemoveAll();
    for (size_t at = 0; data && at + 8 <= size && keys.GetSize() < MAX_SORT_KEYS; at += 8) {
        ColumnSortInfo key;
        key.column = ReadInt32(data + at);
        key.ascending = ReadInt32(data + at + 4) != 0;
        if (key.column < 0 || key.column >= FILE_LIST_COLUMN_COUNT) continue;
        bool repeat = false;
        for (INT_PTR i = 0; i < keys.GetSize(); ++i)
            if (keys[i].column == key.column) repeat = true;
        if (!repeat) keys.Add(key);
    }
}

// ---------------------------------------------------------------------------------------------
// Construction

CORVADlg::CORVADlg(CWnd* pParent) : CResizeDlg(IDD, pParent), m_dropTarget(&m_wndList)
{
    m_hIcon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
    m_hAccel = ::LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAIN_ACCEL));
    m_nCurItem = -1;
    // No debug record: a loader terminated inside this lock leaves it behind for a fresh one in
    // the same place (DropQueuedRows), and a record of the old one would outlive this window.
    ::InitializeCriticalSectionEx(&m_csRows, 0, CRITICAL_SECTION_NO_DEBUG_INFO);
}

CORVADlg::~CORVADlg()
{
    for (CFileRow* row : m_queuedRows) delete row;
    m_queuedRows.clear();
    ::DeleteCriticalSection(&m_csRows);
    // The small-icon list is the shell's: it must never be destroyed with this object.
    m_imgSystem.Detach();
    if (g_pMainWnd == this) {
        g_pMainWnd = nullptr;
        g_dlgProcessing.m_onCancel = nullptr;
    }
}

void CORVADlg::DoDataExchange(CDataExchange* pDX)
{
    CResizeDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FOLDER_TREE, m_wndTree);
    DDX_Control(pDX, IDC_FILE_LIST, m_wndList);
}

// ---------------------------------------------------------------------------------------------
// Start-up

namespace {
mpg123_handle_struct* NewDecoderHandle(int* err)
{
    return reinterpret_cast<mpg123_handle_struct*>(mpg123_new(nullptr, err));
}
}  // namespace

mpg123_handle_struct* (*CORVADlg::s_pfnNewDecoder)(int* err) = &NewDecoderHandle;

void CORVADlg::InitDecoder()
{
    int err = mpg123_init();
    if (err == MPG123_OK) {
        g_hProbe = s_pfnNewDecoder(&err);
        if (g_hProbe) g_hDecoder = s_pfnNewDecoder(&err);
    }
    if (err != MPG123_OK || !g_hProbe || !g_hDecoder) {
        // Told once here; without the handles files cannot be probed or converted.
        CString text;
        text.Format(L"Trouble with mpg123: %s", CString(mpg123_plain_strerror(err)).GetString());
        MessageBox(text, L"Fatal Error", MB_ICONERROR);
    }
}

void CORVADlg::ExitDecoder()
{
    if (g_hProbe) mpg123_delete(reinterpret_cast<mpg123_handle*>(g_hProbe));
    if (g_hDecoder) mpg123_delete(reinterpret_cast<mpg123_handle*>(g_hDecoder));
    g_hProbe = nullptr;
    g_hDecoder = nullptr;
    mpg123_exit();
}

void CORVADlg::CreateRings()
{
    if (!g_pDecoderRing) g_pDecoderRing = new CSampleRing;
    if (!g_pSoxRing) g_pSoxRing = new CSampleRing;
}

BOOL CORVADlg::CreateStatusBar()
{
    static const UINT indicators[] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};
    if (!m_wndStatusBar.CreateEx(this, SBARS_SIZEGRIP | SBT_TOOLTIPS,
                                 WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(indicators, 3))
        return FALSE;
    m_wndStatusBar.SetPaneInfo(0, ID_SEPARATOR, 0, 25);
    m_wndStatusBar.SetPaneInfo(1, ID_SEPARATOR, 0, 25);
    m_wndStatusBar.SetPaneInfo(2, ID_SEPARATOR, SBPS_STRETCH, 25);
    return TRUE;
}

BOOL CORVADlg::CreateToolBar()
{
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT,
                               WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS, CRect(0, 0, 0, 0),
                               AFX_IDW_TOOLBAR))
        return FALSE;
    // The toolbar keeps the image list for its whole life.
    CImageList images;
    images.Create(48, 48, ILC_COLOR32 | ILC_MASK, 10, 2);
    for (UINT icon : kToolbarIcons) {
        HICON h = static_cast<HICON>(
            ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(icon), IMAGE_ICON, 48, 48, LR_DEFAULTCOLOR));
        images.Add(h);
        if (h) ::DestroyIcon(h);
    }
    m_wndToolBar.SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images.Detach()));
    m_wndToolBar.ModifyStyle(0, 0x12);
    m_wndToolBar.SetButtons(nullptr, _countof(kToolbarCommands));
    for (int i = 0; i < int(_countof(kToolbarCommands)); ++i)
        m_wndToolBar.SetButtonInfo(i, kToolbarCommands[i], 0x104, i);
    CRect button;
    m_wndToolBar.GetItemRect(0, &button);
    m_wndToolBar.SetSizes(button.Size(), CSize(48, 48));
    RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);

    m_wndReBar.Create(WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | RBS_AUTOSIZE | RBS_BANDBORDERS | CCS_NODIVIDER,
                      CRect(0, 0, 0, 0), this, AFX_IDW_REBAR);
    SIZE max = {};
    m_wndToolBar.SendMessage(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&max));
    REBARBANDINFOW band = {};
    band.cbSize = REBARBANDINFOW_V6_SIZE;
    band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID | RBBIM_IDEALSIZE;
    band.fStyle = RBBS_BREAK | RBBS_NOGRIPPER | RBBS_USECHEVRON;
    band.hwndChild = m_wndToolBar.m_hWnd;
    band.cxMinChild = UINT(max.cy);
    band.cyMinChild = UINT(max.cy);
    band.cx = UINT(max.cx);
    band.cxIdeal = UINT(max.cx);
    band.wID = 0;
    m_wndReBar.InsertBand(UINT(-1), &band);
    return TRUE;
}

void CORVADlg::InitFileList()
{
    m_wndList.SetNotifyWnd(this);
    // The list shares the shell's small-icon list: it must not destroy it with itself.
    m_wndList.ModifyStyle(0, LVS_SHAREIMAGELISTS);
    if (g_bVistaOrLater) {
        m_wndList.SetExtendedStyle(LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
        m_wndList.UseExplorerTheme();
    } else {
        m_wndList.SetExtendedStyle(LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
    }

    StoredColumn stored[FILE_LIST_COLUMN_COUNT];
    const ProfileBytes column = ReadProfileBytes(kListSection, kColumnEntry);
    const BOOL haveColumns = column.present && ParseStoredColumns(column.bytes.data(), column.bytes.size(), stored);
    m_wndList.EnableToolTips(TRUE);
    for (int i = 0; i < FILE_LIST_COLUMN_COUNT; ++i)
        m_wndList.InsertColumnEx(i, kColumns[i].text, kColumns[i].format,
                                 haveColumns ? stored[i].nWidth : g_aDefaultColumnWidths[i]);
    if (haveColumns)
        for (int i = 0; i < FILE_LIST_COLUMN_COUNT; ++i)
            if (!stored[i].bShown) m_wndList.ShowColumn(i, FALSE);

    SHFILEINFOW info = {};
    HIMAGELIST system = reinterpret_cast<HIMAGELIST>(
        ::SHGetFileInfoW(L"C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (system) {
        m_imgSystem.Attach(system);
        m_wndList.SetImageList(&m_imgSystem);
    }

    m_imgHeader.Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 2);
    for (UINT icon : {IDI_HEADER_NONE, IDI_HEADER_ASC, IDI_HEADER_DESC}) {
        HICON h = static_cast<HICON>(
            ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(icon), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
        m_imgHeader.Add(h);
        if (h) ::DestroyIcon(h);
    }
    m_wndList.SetHeaderImageList(&m_imgHeader);
    m_wndList.SetSortable(TRUE);

    const ProfileBytes sort = ReadProfileBytes(kListSection, kSortEntry);
    CSortKeyArray keys;
    if (sort.present) {
        ParseStoredSortKeys(sort.bytes.data(), sort.bytes.size(), keys);
    } else {
        ColumnSortInfo first = {0, TRUE};
        keys.Add(first);
    }
    m_wndList.SetSortKeys(keys);

    const ProfileBytes tree = ReadProfileBytes(kListSection, kShowTreeEntry);
    if (tree.present && !tree.bytes.empty() && tree.bytes[0] == 0)
        m_wndDivider.HideLeftPane();
    else
        m_wndDivider.ShowLeftPane();

    // The header shows the stored order from the start, before the first sort.
    if (keys.GetSize() > 0) OnReportSorted(WPARAM(keys[0].column), keys[0].ascending ? 1 : 0);

    m_wndList.SetEditable(TRUE);
    m_wndList.AddEditableColumn(0);
    m_wndList.SetShowEmptyTips(TRUE);
}

BOOL CORVADlg::OnInitDialog()
{
    CResizeDlg::OnInitDialog();

    if (CMenu* sys = GetSystemMenu(FALSE)) {
        CString about;
        about.LoadString(IDS_ABOUTBOX);
        if (!about.IsEmpty()) {
            sys->AppendMenu(MF_SEPARATOR);
            sys->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    g_dlgProcessing.CreateIndicator(this);
    g_dlgProcessing.ShowWindow(SW_HIDE);
    // Cancel in the busy indicator stops a running scan at its next test of the flag.
    g_dlgProcessing.m_onCancel = [this] { m_bLoading = FALSE; };
    HideSizeGrip();
    g_pMainWnd = this;

    const DWORD version = g_pfnGetVersion();
    const DWORD major = LOBYTE(LOWORD(version));
    const DWORD minor = HIBYTE(LOWORD(version));
    g_bVistaOrLater = major >= 6;
    g_bWin7OrLater = major > 6 || (major == 6 && minor > 0);
    g_pTaskbarList = nullptr;
    if (g_bWin7OrLater) {
        m_bComForTaskbar = SUCCEEDED(::CoInitialize(nullptr));
        ITaskbarList3* taskbar = nullptr;
        if (SUCCEEDED(g_pfnCreateTaskbarList(&taskbar)) && taskbar) g_pTaskbarList = taskbar;
    }

    g_mapFileTypes[L"MP3"] = 2;
    m_bClosing = FALSE;

    const CString module = GetModulePath();
    const int slash = module.ReverseFind(L'\\');
    g_strExeDir = slash >= 0 ? module.Left(slash) : CString();

    // Output folders, settings folder (a failure is shown) and the settings file.
    InitSettings();
    InitDecoder();
    // The engine's rings come before anything that can fail, so that no later command meets
    // them missing.
    CreateRings();

    if (!CreateStatusBar()) AfxMessageBox(L"Failed to create status bar!");
    if (!CreateToolBar()) AfxMessageBox(L"Failed to create toolbar!");
    RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);
    m_bLoading = FALSE;

    CRect frame;
    if (CWnd* placeholder = GetDlgItem(IDC_DIVIDER_FRAME)) {
        placeholder->GetWindowRect(&frame);
        ScreenToClient(&frame);
        placeholder->DestroyWindow();
    }
    // Style bit 1 asks the divider for a vertical bar with the panes side by side.
    m_wndDivider.Create(WS_CHILD | WS_VISIBLE | 1, this, &m_wndTree, &m_wndList, IDC_DIVIDER, frame, 100, 150);
    m_wndDivider.SetFullDrag(FALSE);
    AddControl(IDC_DIVIDER, 1, 1, 1, 1, 0, -1.0, -1.0, -1.0, -1.0);
    AddControl(AFX_IDW_STATUS_BAR, 1, 1, 2, 2, 0, -1.0, -1.0, -1.0, -1.0);

    if (g_bVistaOrLater) {
        ApplyWindowTheme(m_wndTree.m_hWnd, L"TreeView", L"explorer", nullptr);
        // The styles go as the mask too: with an empty mask the message changes no style.
        // (Wine's tree view ignores the message.)
        const DWORD treeStyles = TVS_EX_DOUBLEBUFFER | TVS_EX_AUTOHSCROLL | TVS_EX_FADEINOUTEXPANDOS;
        m_wndTree.SendMessage(TVM_SETEXTENDEDSTYLE, treeStyles, treeStyles);
    }

    // The tree lists folders only, and no file attribute hides anything.
    static const DWORD kHideBits[] = {FILE_ATTRIBUTE_SYSTEM,    FILE_ATTRIBUTE_ARCHIVE,   FILE_ATTRIBUTE_COMPRESSED,
                                      FILE_ATTRIBUTE_HIDDEN,    FILE_ATTRIBUTE_TEMPORARY, FILE_ATTRIBUTE_ENCRYPTED,
                                      FILE_ATTRIBUTE_OFFLINE,   FILE_ATTRIBUTE_READONLY,  FILE_ATTRIBUTE_SPARSE_FILE,
                                      FILE_ATTRIBUTE_REPARSE_POINT};
    for (DWORD bit : kHideBits)
        if (m_wndTree.m_dwFileHideFlags & bit) m_wndTree.SetFileHideFlags(m_wndTree.m_dwFileHideFlags & ~bit);
    m_wndTree.SetShowFiles(FALSE);
    m_wndTree.m_bAllowRename = TRUE;
    m_wndTree.m_bAllowCreateFolder = TRUE;
    m_wndTree.m_bAllowDelete = TRUE;
    m_wndTree.InitializeTree();

    InitFileList();

    m_arrExtensions.RemoveAll();
    m_arrExtensions.Add(L"MP3");
    m_dTotalDuration = 0.0;
    m_dTotalSizeMB = 0.0;
    m_pLoaderThread = nullptr;
    m_nFileCount = 0;
    PlaceStatusBar();

    if (!g_strLastDir.IsEmpty() && ::PathFileExistsW(g_strLastDir))
        m_wndTree.SetSelectedPath(g_strLastDir, FALSE);
    else if (HTREEITEM computer = m_wndTree.GetMyComputerItem())
        m_wndTree.SelectItem(computer);

    SetMinimumTrackSize();
    m_strPlacementEntry = kPlacementEntry;
    if (!m_placement.RestorePlacement(m_hWnd, kPlacementEntry, kPlacementSection)) {
        ShowWindow(SW_SHOWMAXIMIZED);
        UpdateWindow();
    }

    if (g_bVistaOrLater) m_wndList.UseExplorerTheme();

    m_dropTarget.Register(&m_wndList);
    m_dropTarget.m_pOwnerWnd = this;
    m_dropTarget.m_bAccept = TRUE;

    FormatEncoderSummary();
    SetTimer(kRelayoutTimer, kRelayoutDelay, nullptr);

    // The keyboard starts in the tree (in the list when the tree is hidden), with its focus mark:
    // posted, so that it comes after the dialog manager has set up the window's focus cues (Windows
    // hides them after a start with the mouse until a key is pressed; Wine follows the system's
    // keyboard-cue setting, off by default), the same on both.
    CWnd* const startPane = m_wndDivider.IsLeftPaneShown() ? static_cast<CWnd*>(&m_wndTree) : static_cast<CWnd*>(&m_wndList);
    GotoDlgCtrl(startPane);
    // The last folder's load began before the focus was set (and its busy state may have
    // disabled the tree already): the keyboard goes to that pane when the load is over, as after
    // any load.
    if (IsLoaderRunning()) m_hLoadFocus = startPane->m_hWnd;
    PostMessage(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    return FALSE;
}

// ---------------------------------------------------------------------------------------------
// Layout and painting

void CORVADlg::PlaceStatusBar()
{
    if (!m_wndStatusBar.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    // Not drawn here: it is drawn once the whole layout is done (see LayOutUnanchored).
    m_wndStatusBar.SetWindowPos(nullptr, 0, client.Height() - kStatusBarHeight, client.Width(), kStatusBarHeight,
                                SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    CRect bar;
    m_wndStatusBar.GetClientRect(&bar);
    int edges[3] = {int(0.25 * bar.Width()), int(0.5 * bar.Width()), -1};
    m_wndStatusBar.SendMessage(SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
}

void CORVADlg::SetMinimumTrackSize()
{
    if (!m_wndDivider.GetSafeHwnd()) return;
    CRect client, divider;
    GetClientRect(&client);
    m_wndDivider.GetWindowRect(&divider);
    ScreenToClient(&divider);

    // Across: the divider keeps its margins to the dialog's edges (it stretches with it), and
    // inside them both panes need their minimum widths; the toolbar needs all of its buttons
    // (the rebar's chevron offers no menu of the hidden ones).
    CRect rebar(0, 0, 0, 0);
    if (m_wndReBar.GetSafeHwnd()) {
        m_wndReBar.GetWindowRect(&rebar);
        ScreenToClient(&rebar);
    }
    int width = divider.left + m_wndDivider.GetMinimumWidth() + (client.right - divider.right);
    if (m_wndReBar.GetSafeHwnd() && m_wndToolBar.GetSafeHwnd()) {
        SIZE buttons = {};
        m_wndToolBar.SendMessage(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&buttons));
        RECT borders = {};
        if (m_wndReBar.GetBandCount() > 0) m_wndReBar.SendMessage(RB_GETBANDBORDERS, 0, reinterpret_cast<LPARAM>(&borders));
        width = std::max<int>(width, rebar.left + borders.left + buttons.cx + borders.right);
    }

    // Down: above the panes the rebar (or the divider's own top margin), below them the status
    // bar (or the divider's bottom margin), and between them room for the list's header and one
    // row, and for one row of the tree, each with its horizontal scroll bar and border.
    const int top = std::max<int>(divider.top, rebar.bottom);
    const int bottom = std::max<int>(client.bottom - divider.bottom, kStatusBarHeight);
    const int treeRow = m_wndTree.GetSafeHwnd() ? int(m_wndTree.SendMessage(TVM_GETITEMHEIGHT)) : 0;
    const int height = top + ListMinimumHeight(m_wndList.m_hWnd, treeRow) + bottom;

    // The frame, caption and menu bar around that client area.
    CRect window(0, 0, width, height);
    ::AdjustWindowRectEx(&window, GetStyle(), ::GetMenu(m_hWnd) != nullptr, GetExStyle());
    m_nMinTrackWidth = window.Width();
    m_nMinTrackHeight = window.Height();
}

void CORVADlg::LayOutUnanchored()
{
    // The bars only move here; the caller draws them: CResizeDlg::OnSize (between moving the
    // anchored controls and drawing the whole client area once) and RepositionLayout.
    RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);
    PlaceStatusBar();
    if (m_wndReBar.GetSafeHwnd()) {
        CRect client, rebar;
        GetClientRect(&client);
        m_wndReBar.GetClientRect(&rebar);
        // Sized, the rebar lays its band out again and draws itself and the toolbar at once,
        // unless its drawing is off: off for the move, and drawn with everything else after.
        m_wndReBar.SetRedraw(FALSE);
        m_wndReBar.SetWindowPos(nullptr, rebar.left, rebar.top, client.Width() - rebar.left, rebar.Height(),
                                SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        m_wndReBar.SetRedraw(TRUE);
    }
}

void CORVADlg::RepositionLayout()
{
    if (!m_hWnd) return;
    LayOutUnanchored();
    // Each bar and the divider with its panes drawn again once, with all their children. Not the
    // dialog itself: this also runs inside its first WM_PAINT, and with WS_CLIPCHILDREN its own
    // painting does not reach its children.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::RedrawWindow(child, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CORVADlg::OnPaint()
{
    if (g_bFirstPaint) {
        g_bFirstPaint = FALSE;
        RepositionLayout();
    }
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        CRect client;
        GetClientRect(&client);
        const int x = (client.Width() - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.Height() - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CResizeDlg::OnPaint();
    }
}

HCURSOR CORVADlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

// ---------------------------------------------------------------------------------------------
// Settings and status pane 2

void CORVADlg::FormatEncoderSummary()
{
    if (m_wndStatusBar.GetSafeHwnd()) m_wndStatusBar.SetPaneText(2, ::FormatEncoderSummary());
}

BOOL CORVADlg::SaveSettings()
{
    // The tree's selection is the folder to come back to (none for My Computer and the like,
    // which then opens My Computer again).
    if (m_wndTree.GetSafeHwnd()) g_strLastDir = m_wndTree.GetSelectedPath();
    return SaveSettingsFile(GetSettingsFilePath());
}

void CORVADlg::SaveListLayout()
{
    if (!m_wndList.GetSafeHwnd()) return;
    std::vector<BYTE> columns;
    const int count = m_wndList.GetColumnCount();
    for (int i = 0; i < count; ++i) {
        const BOOL shown = m_wndList.IsColumnShown(i);
        AppendInt32(columns, shown ? 1 : 0);
        AppendInt32(columns, shown ? m_wndList.GetColumnWidth(i) : m_wndList.GetSavedColumnWidth(i));
    }
    WriteProfileBytes(kListSection, kColumnEntry, columns);

    CSortKeyArray sortKeys;
    m_wndList.GetSortKeys(sortKeys);
    std::vector<BYTE> keys;
    for (INT_PTR i = 0; i < sortKeys.GetSize(); ++i) {
        AppendInt32(keys, sortKeys[i].column);
        AppendInt32(keys, sortKeys[i].ascending ? 1 : 0);
    }
    WriteProfileBytes(kListSection, kSortEntry, keys);

    const std::vector<BYTE> tree(1, m_wndDivider.IsLeftPaneShown() ? 1 : 0);
    WriteProfileBytes(kListSection, kShowTreeEntry, tree);
}

// ---------------------------------------------------------------------------------------------
// Close

void CORVADlg::OnClose()
{
    if (m_bClosing) return;
    m_bLoading = TRUE;
    m_bClosing = TRUE;
    // The caption's Close is greyed during a loading run, but a WM_CLOSE can still come (File >
    // Exit, and Wine delivers the greyed Close too): the loader must be gone before the handles,
    // the records and the list it works on.
    StopLoader();
    if (m_bBusyActive) RestoreIdleState();

    delete g_pDecoderRing;
    g_pDecoderRing = nullptr;
    delete g_pSoxRing;
    g_pSoxRing = nullptr;

    SaveSettings();
    m_placement.SavePlacement(m_hWnd, kPlacementEntry, kPlacementSection);
    // Saved while the window still shows: the destruction (hidden by then) must not overwrite it.
    m_strPlacementEntry.Empty();
    SaveListLayout();

    if (g_pTaskbarList) {
        g_pTaskbarList->Release();
        g_pTaskbarList = nullptr;
    }
    if (m_bComForTaskbar) {
        ::CoUninitialize();
        m_bComForTaskbar = FALSE;
    }
    // The divider stores its position as it goes.
    if (m_wndDivider.GetSafeHwnd()) m_wndDivider.DestroyWindow();

    Default();
    ExitDecoder();
    EndDialog(1);
    g_pfnEndProcess(1);
}
