// The options dialog opened in-process and driven as the user would: what it shows for the stored
// settings, what OK stores (with its limits), and that Cancel and a refused OK store nothing.
#include <gtest/gtest.h>

#include <shlobj.h>
#include <shlwapi.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "DialogScript.h"
#include "MainDlgTestSupport.h"
#include "Option.h"
#include "Settings.h"
#include "SettingsFile.h"
#include "TestAudio.h"

namespace {

using OptionDlg = ScriptedDialog<COption>;

struct SavedSettings {
    BOOL sameAsSrc = g_bSameAsSrc;
    short mode = g_nSplitMode;
    int length = g_nSplitLength;
    short count = g_nSplitCount;
    short tick = g_nTickFreq;
    short bits = g_nLameBits, channel = g_nLameChannel, freq = g_nFreq;
    CString desDir = g_strDesDir, desDir2 = g_strDesDir2, lastDir = g_strLastDir;
    double size = g_dSplitSize;
    short loc = g_nJoinLoc;
    CString name = g_strJoinName;
    CString settingsDir = g_strSettingsDir;

    ~SavedSettings()
    {
        g_bSameAsSrc = sameAsSrc;
        g_nSplitMode = mode;
        g_nSplitLength = length;
        g_nSplitCount = count;
        g_nTickFreq = tick;
        g_nLameBits = bits;
        g_nLameChannel = channel;
        g_nFreq = freq;
        g_strDesDir = desDir;
        g_strDesDir2 = desDir2;
        g_strLastDir = lastDir;
        g_dSplitSize = size;
        g_nJoinLoc = loc;
        g_strJoinName = name;
        g_strSettingsDir = settingsDir;
    }
};

struct Box {
    CString text, caption;
    UINT type;
};

class OptionDialog : public testing::Test {
protected:
    void SetUp() override
    {
        g_strSettingsDir = testaudio::TempDir(L"options").c_str();
        g_bSameAsSrc = FALSE;
        g_nSplitMode = 0;
        g_nSplitLength = 300;
        g_nSplitCount = 5;
        g_nTickFreq = 10;
        g_nLameBits = 11;
        g_nLameChannel = 2;
        g_nFreq = 8;
        g_strDesDir = L"C:\\Out\\";
        g_strDesDir2 = L"C:\\Joined\\";
        g_strLastDir = L"";
        g_dSplitSize = 2.5;
        g_nJoinLoc = 1;
        g_strJoinName = L"Untitled";
    }

    // Opens the dialog, runs the script in it and returns how it closed.
    INT_PTR Run(std::function<void(OptionDlg&)> script)
    {
        OptionDlg dlg;
        dlg.script = std::move(script);
        return dlg.DoModal();
    }

    static SYSTEMTIME Time(int h, int m, int s)
    {
        SYSTEMTIME t = {};
        t.wYear = 2000;
        t.wMonth = 1;
        t.wDay = 1;
        t.wDayOfWeek = 6;
        t.wHour = WORD(h);
        t.wMinute = WORD(m);
        t.wSecond = WORD(s);
        return t;
    }
    static CString Shown(OptionDlg& d)
    {
        SYSTEMTIME t = {};
        d.m_wndLength.GetTime(&t);
        CString s;
        s.Format(L"%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
        return s;
    }

    SavedSettings saved_;
    std::vector<Box> boxes_;
    CAfxMessageBoxHookScope hook_{[this](HWND, LPCTSTR text, LPCTSTR caption, UINT type) {
        boxes_.push_back({text, caption, type});
        return IDYES;
    }};
};

TEST_F(OptionDialog, ShowsTheStoredSettings)
{
    g_nSplitMode = 2;
    g_nSplitCount = 9999;
    g_bSameAsSrc = TRUE;
    g_nJoinLoc = 0;
    EXPECT_EQ(IDCANCEL, Run([](OptionDlg& d) {
        EXPECT_EQ(d.Title(), L"Options");
        EXPECT_TRUE(d.Checked(IDC_OPT_BY_COUNT));
        EXPECT_FALSE(d.Checked(IDC_OPT_BY_LENGTH));
        EXPECT_TRUE(d.Enabled(IDC_OPT_COUNT));
        EXPECT_TRUE(d.Enabled(IDC_OPT_COUNT_SPIN));
        EXPECT_FALSE(d.Enabled(IDC_OPT_LENGTH));
        EXPECT_FALSE(d.Enabled(IDC_OPT_SIZE));
        EXPECT_EQ(d.Text(IDC_OPT_COUNT), L"9999");  // no thousands separator
        EXPECT_EQ(Shown(d), L"00:05:00");
        EXPECT_EQ(d.Text(IDC_OPT_SIZE), L"2.500");

        EXPECT_TRUE(d.Checked(IDC_OPT_SAME_AS_SOURCE));
        EXPECT_FALSE(d.Enabled(IDC_OPT_BROWSE_SPLIT_DIR));
        EXPECT_FALSE(d.Enabled(IDC_OPT_SPLIT_DIR));
        EXPECT_EQ(d.Text(IDC_OPT_SPLIT_DIR), L"C:\\Out\\");
        EXPECT_TRUE(d.Checked(IDC_OPT_JOIN_ASK));
        EXPECT_FALSE(d.Enabled(IDC_OPT_BROWSE_JOIN_DIR));
        EXPECT_FALSE(d.Enabled(IDC_OPT_JOIN_NAME));
        EXPECT_EQ(d.Text(IDC_OPT_JOIN_DIR), L"C:\\Joined\\");
        EXPECT_EQ(d.Text(IDC_OPT_JOIN_NAME), L"Untitled");

        EXPECT_EQ(d.Text(IDC_OPT_RATE_LABEL), L"Sampling Frequency:");
        EXPECT_EQ(d.Text(IDC_OPT_CHANNEL_LABEL), L"Channel Mode:");
        EXPECT_EQ(d.Text(IDC_OPT_BITRATE_LABEL), L"Bits per Second:");
        EXPECT_EQ(d.Text(IDC_OPT_BITRATE_NOTE), L"NOTE: The Bitrate is Estimated  for Stereo 44100 Hz.");
        EXPECT_EQ(d.m_wndRate.GetCount(), 10);
        EXPECT_EQ(d.m_wndChannel.GetCount(), 5);
        EXPECT_EQ(d.m_wndBitrate.GetCount(), 17);
        CString item;
        d.m_wndRate.GetLBText(d.m_wndRate.GetCurSel(), item);
        EXPECT_EQ(item, L" 44100 Hertz");
        d.m_wndChannel.GetLBText(d.m_wndChannel.GetCurSel(), item);
        EXPECT_EQ(item, L" Stereo");
        d.m_wndBitrate.GetLBText(d.m_wndBitrate.GetCurSel(), item);
        EXPECT_EQ(item, L" 128 kbits per second");
        d.m_wndBitrate.GetLBText(0, item);
        EXPECT_EQ(item, L"   8 kbits per second");
        d.m_wndRate.GetLBText(1, item);
        EXPECT_EQ(item, L"   8000 Hertz");
        d.Click(IDCANCEL);
    }));
}

// A length outside what the picker holds shows at the nearest end of its range.
TEST_F(OptionDialog, StoredLengthOutsideThePickerShowsClamped)
{
    struct Case {
        int length;
        const wchar_t* shown;
    } cases[] = {{0, L"00:00:01"}, {-5, L"00:00:01"}, {86399, L"23:59:59"}, {86400, L"23:59:59"}, {200000, L"23:59:59"}};
    for (const Case& c : cases) {
        g_nSplitLength = c.length;
        Run([&](OptionDlg& d) { EXPECT_EQ(Shown(d), c.shown) << c.length; });
    }
}

// What OK stores from each field, with the limits applied.
TEST_F(OptionDialog, OkStoresTheFieldsWithinTheirLimits)
{
    struct Case {
        const char* what;
        std::function<void(OptionDlg&)> edit;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"size 0", [](OptionDlg& d) { d.SetText(IDC_OPT_SIZE, L"0"); }, [] { EXPECT_DOUBLE_EQ(g_dSplitSize, 0.001); }},
        {"size 5000", [](OptionDlg& d) { d.SetText(IDC_OPT_SIZE, L"5000"); }, [] { EXPECT_DOUBLE_EQ(g_dSplitSize, 4096.0); }},
        {"size 1.5MB", [](OptionDlg& d) { d.SetText(IDC_OPT_SIZE, L"1.5MB"); }, [] { EXPECT_DOUBLE_EQ(g_dSplitSize, 1.5); }},
        {"size text", [](OptionDlg& d) { d.SetText(IDC_OPT_SIZE, L"abc"); }, [] { EXPECT_DOUBLE_EQ(g_dSplitSize, 0.001); }},
        {"count 1", [](OptionDlg& d) { d.SetText(IDC_OPT_COUNT, L"1"); }, [] { EXPECT_EQ(g_nSplitCount, 2); }},
        {"count 99999", [](OptionDlg& d) { d.SetText(IDC_OPT_COUNT, L"99999"); }, [] { EXPECT_EQ(g_nSplitCount, 10000); }},
        {"count spin 1000",
         [](OptionDlg& d) {
             d.m_wndCountSpin.SetPos32(1000);
             EXPECT_EQ(d.Text(IDC_OPT_COUNT), L"1000");
         },
         [] { EXPECT_EQ(g_nSplitCount, 1000); }},
        {"length 00:00:00",
         [](OptionDlg& d) {
             SYSTEMTIME t = Time(0, 0, 0);
             d.m_wndLength.SetTime(&t);
         },
         [] { EXPECT_EQ(g_nSplitLength, 1); }},
        {"length 23:59:59",
         [](OptionDlg& d) {
             SYSTEMTIME t = Time(23, 59, 59);
             d.m_wndLength.SetTime(&t);
         },
         [] { EXPECT_EQ(g_nSplitLength, 86399); }},
        {"length 01:02:05",
         [](OptionDlg& d) {
             SYSTEMTIME t = Time(1, 2, 5);
             d.m_wndLength.SetTime(&t);
         },
         [] { EXPECT_EQ(g_nSplitLength, 3725); }},
        {"mode by size",
         [](OptionDlg& d) {
             d.Click(IDC_OPT_BY_SIZE);
             EXPECT_TRUE(d.Enabled(IDC_OPT_SIZE));
             EXPECT_FALSE(d.Enabled(IDC_OPT_LENGTH));
             EXPECT_FALSE(d.Enabled(IDC_OPT_COUNT));
             EXPECT_FALSE(d.Enabled(IDC_OPT_COUNT_SPIN));
         },
         [] { EXPECT_EQ(g_nSplitMode, 1); }},
        {"mode by count", [](OptionDlg& d) { d.Click(IDC_OPT_BY_COUNT); }, [] { EXPECT_EQ(g_nSplitMode, 2); }},
        {"encoder",
         [](OptionDlg& d) {
             d.m_wndRate.SetCurSel(0);
             d.m_wndChannel.SetCurSel(4);
             d.m_wndBitrate.SetCurSel(16);
         },
         [] {
             EXPECT_EQ(g_nFreq, 0);
             EXPECT_EQ(g_nLameChannel, 4);
             EXPECT_EQ(g_nLameBits, 16);
         }},
        {"name a/b:c?", [](OptionDlg& d) { d.SetText(IDC_OPT_JOIN_NAME, L"a/b:c?"); }, [] { EXPECT_EQ(g_strJoinName, L"a_b_c_"); }},
        // A name not in use is stored as it is (its backslash kept); Join asks for the file then.
        {"name x\\y not in use",
         [](OptionDlg& d) {
             d.Click(IDC_OPT_JOIN_ASK);
             d.SetText(IDC_OPT_JOIN_NAME, L"x\\y");
         },
         [] { EXPECT_EQ(g_strJoinName, L"x\\y"); }},
        {"folders get a backslash",
         [](OptionDlg& d) {
             d.SetText(IDC_OPT_SPLIT_DIR, L"D:\\Music");
             d.SetText(IDC_OPT_JOIN_DIR, L"E:\\Joined");
         },
         [] {
             EXPECT_EQ(g_strDesDir, L"D:\\Music\\");
             EXPECT_EQ(g_strDesDir2, L"E:\\Joined\\");
         }},
        {"folders not in use get a backslash too",
         [](OptionDlg& d) {
             d.Click(IDC_OPT_SAME_AS_SOURCE);
             d.Click(IDC_OPT_JOIN_ASK);
             d.SetText(IDC_OPT_SPLIT_DIR, L"D:\\Music");
             d.SetText(IDC_OPT_JOIN_DIR, L"E:\\Joined");
         },
         [] {
             EXPECT_EQ(g_strDesDir, L"D:\\Music\\");
             EXPECT_EQ(g_strDesDir2, L"E:\\Joined\\");
         }},
        {"same as source and ask",
         [](OptionDlg& d) {
             d.Click(IDC_OPT_SAME_AS_SOURCE);
             d.Click(IDC_OPT_JOIN_ASK);
             EXPECT_FALSE(d.Enabled(IDC_OPT_BROWSE_SPLIT_DIR));
             EXPECT_FALSE(d.Enabled(IDC_OPT_BROWSE_JOIN_DIR));
             EXPECT_FALSE(d.Enabled(IDC_OPT_JOIN_NAME));
             d.SetText(IDC_OPT_SPLIT_DIR, L"");  // an empty folder is fine when it is not used
         },
         [] {
             EXPECT_EQ(g_bSameAsSrc, TRUE);
             EXPECT_EQ(g_nJoinLoc, 0);
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IDOK, Run([&](OptionDlg& d) {
            c.edit(d);
            d.Click(IDOK);
            EXPECT_FALSE(d.Open());
        }));
        c.check();
    }
    EXPECT_TRUE(boxes_.empty());
}

// Answers the folder browser that each "..." click opens, once it is up: notes the folder the
// browser shows selected, selects the next folder of `choices` in it (as the user would click it)
// and presses OK.
class BrowserChooser {
public:
    BrowserChooser(HWND options, std::vector<CString> choices)
    {
        s_options = options;
        s_choices = std::move(choices);
        s_openedAt.clear();
        s_browser = nullptr;
        m_timer = ::SetTimer(nullptr, 0, 100, &Tick);
    }
    ~BrowserChooser() { ::KillTimer(nullptr, m_timer); }
    static inline std::vector<CString> s_openedAt;  // the browser's selected folder name, per browser

private:
    static BOOL CALLBACK FindTree(HWND child, LPARAM found)
    {
        wchar_t cls[32] = L"";
        ::GetClassNameW(child, cls, 32);
        if (wcscmp(cls, WC_TREEVIEWW) != 0) return TRUE;
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
    }
    static HWND Tree(HWND browser)
    {
        HWND tree = nullptr;
        ::EnumChildWindows(browser, FindTree, reinterpret_cast<LPARAM>(&tree));
        return tree;
    }
    static CString ItemName(HWND tree, HTREEITEM hItem)
    {
        wchar_t text[MAX_PATH] = L"";
        TVITEMW item = {};
        item.mask = TVIF_TEXT;
        item.hItem = hItem;
        item.pszText = text;
        item.cchTextMax = MAX_PATH;
        if (tree && hItem) TreeView_GetItem(tree, &item);
        return text;
    }
    static CString SelectedName(HWND browser)
    {
        const HWND tree = Tree(browser);
        return ItemName(tree, tree ? TreeView_GetSelection(tree) : nullptr);
    }
    // Selects the folder named `name` beside the selected one, as a click on it would; FALSE when
    // there is none.
    static BOOL SelectSibling(HWND browser, const CString& name)
    {
        const HWND tree = Tree(browser);
        const HTREEITEM selected = tree ? TreeView_GetSelection(tree) : nullptr;
        const HTREEITEM parent = selected ? TreeView_GetParent(tree, selected) : nullptr;
        for (HTREEITEM h = parent ? TreeView_GetChild(tree, parent) : nullptr; h; h = TreeView_GetNextSibling(tree, h))
            if (ItemName(tree, h).CompareNoCase(name) == 0) return TreeView_SelectItem(tree, h);
        return FALSE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND active = ::GetActiveWindow();
        if (!active || active == s_options || !::IsWindowEnabled(active)) return;
        if (active != s_browser) {
            // A browser just opened: where it opened, then the choice.
            s_browser = active;
            s_tries = 0;
            s_openedAt.push_back(SelectedName(active));
        }
        if (s_openedAt.size() <= s_choices.size()) {
            // The choice lies beside the folder the browser opened at: clicked there. Wine's
            // browser now and then ignores a BFFM_SETSELECTION (its path does not match the item
            // it enumerated), so that is only the way when no such item shows; either way the
            // next tick checks that the browser shows the choice.
            const CString& choice = s_choices[s_openedAt.size() - 1];
            if (SelectedName(active).CompareNoCase(::PathFindFileNameW(choice)) != 0 && s_tries++ < 30) {
                if (!SelectSibling(active, ::PathFindFileNameW(choice)))
                    ::SendMessageW(active, BFFM_SETSELECTIONW, TRUE, (LPARAM)(LPCWSTR)choice);
                return;
            }
        }
        ::PostMessageW(active, WM_COMMAND, IDOK, 0);
    }
    static inline HWND s_options = nullptr;
    static inline HWND s_browser = nullptr;
    static inline int s_tries = 0;
    static inline std::vector<CString> s_choices;
    UINT_PTR m_timer = 0;
};

// Each "..." opens the folder browser at the folder its edit shows, and the folder chosen there
// goes into that edit; OK then stores it with a trailing backslash.
TEST_F(OptionDialog, BrowseButtonsPutTheChosenFolderIntoTheirEdit)
{
    // Not under the temporary folder: its path runs through the hidden AppData folder, which
    // Wine's folder browser cannot always select its way through.
    const CString split = L"C:\\Sundral Options Split", join = L"C:\\Sundral Options Join";
    const CString chosenSplit = L"C:\\Sundral Options Split Chosen", chosenJoin = L"C:\\Sundral Options Join Chosen";
    for (const CString& folder : {split, join, chosenSplit, chosenJoin}) ::CreateDirectoryW(folder, nullptr);
    EXPECT_EQ(IDOK, Run([&](OptionDlg& d) {
        BrowserChooser chooser(d.m_hWnd, {chosenSplit, chosenJoin});
        d.SetText(IDC_OPT_SPLIT_DIR, split);
        d.SetText(IDC_OPT_JOIN_DIR, join);
        d.Click(IDC_OPT_BROWSE_SPLIT_DIR);
        EXPECT_EQ(d.Text(IDC_OPT_SPLIT_DIR).CompareNoCase(chosenSplit), 0) << testaudio::ToUtf8(d.Text(IDC_OPT_SPLIT_DIR).GetString());
        EXPECT_EQ(d.Text(IDC_OPT_JOIN_DIR), join) << "the other edit is left alone";
        d.Click(IDC_OPT_BROWSE_JOIN_DIR);
        EXPECT_EQ(d.Text(IDC_OPT_JOIN_DIR).CompareNoCase(chosenJoin), 0) << testaudio::ToUtf8(d.Text(IDC_OPT_JOIN_DIR).GetString());
        EXPECT_EQ(d.Text(IDC_OPT_SPLIT_DIR).CompareNoCase(chosenSplit), 0);
        d.Click(IDOK);
    }));
    ASSERT_EQ(BrowserChooser::s_openedAt.size(), 2u);
    EXPECT_EQ(BrowserChooser::s_openedAt[0].CompareNoCase(L"Sundral Options Split"), 0) << "opened at the split edit's folder";
    EXPECT_EQ(BrowserChooser::s_openedAt[1].CompareNoCase(L"Sundral Options Join"), 0) << "opened at the join edit's folder";
    EXPECT_EQ(g_strDesDir.CompareNoCase(chosenSplit + L"\\"), 0);
    EXPECT_EQ(g_strDesDir2.CompareNoCase(chosenJoin + L"\\"), 0);
    for (const CString& folder : {split, join, chosenSplit, chosenJoin}) ::RemoveDirectoryW(folder);
}

// A combo box without a selection (a value an edited settings file put outside its items) keeps
// the stored value instead of storing -1.
TEST_F(OptionDialog, ComboWithoutSelectionKeepsTheStoredValue)
{
    g_nLameBits = 40;
    g_nFreq = -3;
    EXPECT_EQ(IDOK, Run([](OptionDlg& d) {
        EXPECT_EQ(d.m_wndBitrate.GetCurSel(), CB_ERR);
        EXPECT_EQ(d.m_wndRate.GetCurSel(), CB_ERR);
        d.Click(IDOK);
    }));
    EXPECT_EQ(g_nLameBits, 40);
    EXPECT_EQ(g_nFreq, -3);
    EXPECT_EQ(g_nLameChannel, 2);
}

TEST_F(OptionDialog, SanitizeFileNameReplacesTheReservedCharacters)
{
    struct Case {
        const wchar_t* text;
        BOOL keepDrive;
        const wchar_t* want;
    } cases[] = {
        {L"a/b:c?", FALSE, L"a_b_c_"},     {L"x\\y", FALSE, L"x\\y"},
        {L"\"<>|*", FALSE, L"_____"},      {L"C:\\a:b", TRUE, L"C:\\a_b"},
        {L"C:\\a:b", FALSE, L"C_\\a_b"},   {L":", TRUE, L"_"},
        {L"", TRUE, L""},
    };
    for (const Case& c : cases) EXPECT_EQ(SanitizeFileName(c.text, c.keepDrive), c.want) << c.text;
}

// An empty output folder that is in use keeps the dialog open and stores nothing, not even the
// fields that were fine.
TEST_F(OptionDialog, EmptyFolderKeepsTheDialogOpenAndStoresNothing)
{
    struct Case {
        int edit;
    } cases[] = {{IDC_OPT_SPLIT_DIR}, {IDC_OPT_JOIN_DIR}};
    for (const Case& c : cases) {
        SetUp();
        boxes_.clear();
        EXPECT_EQ(IDCANCEL, Run([&](OptionDlg& d) {
            d.SetText(c.edit, L"");
            d.SetText(IDC_OPT_SIZE, L"7");
            d.SetText(IDC_OPT_JOIN_NAME, L"Other");
            d.Click(IDC_OPT_SAME_AS_SOURCE);
            d.Click(IDC_OPT_SPLIT_TO_FOLDER);
            d.Click(IDOK);
            EXPECT_TRUE(d.Open());
            d.Click(IDCANCEL);
        }));
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, L"Invalidate Output Folder!");
        EXPECT_EQ(boxes_[0].type, UINT(MB_ICONERROR));
        EXPECT_DOUBLE_EQ(g_dSplitSize, 2.5);
        EXPECT_EQ(g_strJoinName, L"Untitled");
        EXPECT_EQ(g_strDesDir, L"C:\\Out\\");
        EXPECT_EQ(g_strDesDir2, L"C:\\Joined\\");
        EXPECT_EQ(g_bSameAsSrc, FALSE);
    }
}

// A default join name that Join would refuse is refused by OK, in the words Join uses, while the
// name is in use: the dialog stays open on the name and nothing is stored.
TEST_F(OptionDialog, NameThatJoinRefusesKeepsTheDialogOpen)
{
    struct Case {
        const wchar_t* typed;
        const wchar_t* named;  // the name as it would be stored, which the message names
    } cases[] = {{L"x\\y", L"x\\y"}, {L"CON", L"CON"}, {L"nul.mp3", L"nul.mp3"}, {L"", L""}, {L"   ", L"   "},
                 {L"a\\b:c", L"a\\b_c"}};
    for (const Case& c : cases) {
        SetUp();
        boxes_.clear();
        SCOPED_TRACE(testaudio::ToUtf8(c.typed));
        HWND owner = nullptr, dialog = nullptr, focus = nullptr, nameEdit = nullptr;
        CAfxMessageBoxHookScope hook([&](HWND hwnd, LPCTSTR text, LPCTSTR caption, UINT type) {
            owner = hwnd;
            boxes_.push_back({text, caption, type});
            return IDOK;
        });
        EXPECT_EQ(IDCANCEL, Run([&](OptionDlg& d) {
            dialog = d.m_hWnd;
            nameEdit = ::GetDlgItem(d.m_hWnd, IDC_OPT_JOIN_NAME);
            d.SetText(IDC_OPT_JOIN_NAME, c.typed);
            d.SetText(IDC_OPT_SIZE, L"7");
            d.Click(IDOK);
            EXPECT_TRUE(d.Open());
            focus = ::GetFocus();
            d.Click(IDCANCEL);
        }));
        ASSERT_EQ(boxes_.size(), 1u);
        CString want;
        want.Format(L"\"%s\" cannot be used as a file name. Please choose another name for the joined file.",
                    c.named);
        EXPECT_EQ(boxes_[0].text, want);
        EXPECT_EQ(boxes_[0].caption, L"Error!");
        EXPECT_EQ(boxes_[0].type, UINT(MB_ICONERROR));
        EXPECT_EQ(owner, dialog);
        EXPECT_EQ(focus, nameEdit) << "the name is where the user goes on";
        EXPECT_EQ(g_strJoinName, L"Untitled");
        EXPECT_DOUBLE_EQ(g_dSplitSize, 2.5);
    }
}

TEST_F(OptionDialog, CancelStoresNothing)
{
    EXPECT_EQ(IDCANCEL, Run([](OptionDlg& d) {
        d.SetText(IDC_OPT_SIZE, L"9");
        d.SetText(IDC_OPT_COUNT, L"77");
        d.Click(IDC_OPT_BY_SIZE);
        d.m_wndBitrate.SetCurSel(0);
        d.Click(IDCANCEL);
    }));
    EXPECT_DOUBLE_EQ(g_dSplitSize, 2.5);
    EXPECT_EQ(g_nSplitCount, 5);
    EXPECT_EQ(g_nSplitMode, 0);
    EXPECT_EQ(g_nLameBits, 11);
}

// Reset deletes the settings file and shows the defaults at once; they stay after Cancel.
TEST_F(OptionDialog, ResetThenCancelKeepsTheDefaults)
{
    const CString file = g_strSettingsDir + L"\\Config.ini";
    ASSERT_TRUE(CreateEmptySettingsFile(file));
    ASSERT_TRUE(SaveSettingsFile(file));  // the values of SetUp
    const CString music = GetDefaultMusicFolder();

    std::vector<int> answers = {IDNO, IDYES};
    CAfxMessageBoxHookScope hook([&](HWND, LPCTSTR text, LPCTSTR caption, UINT type) {
        boxes_.push_back({text, caption, type});
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    // The count field and its arrows keep their places (the arrows beside the field, not
    // narrowing it again) through a Reset.
    auto countRects = [](HWND dlg) {
        std::pair<CRect, CRect> rects;
        ::GetWindowRect(::GetDlgItem(dlg, IDC_OPT_COUNT), &rects.first);
        ::GetWindowRect(::GetDlgItem(dlg, IDC_OPT_COUNT_SPIN), &rects.second);
        return rects;
    };
    EXPECT_EQ(IDCANCEL, Run([&](OptionDlg& d) {
        const auto countBefore = countRects(d.m_hWnd);
        d.Click(IDC_OPT_RESET);  // answered No: nothing changes
        EXPECT_TRUE(PathFileExistsW(file));
        EXPECT_EQ(g_nSplitLength, 300);

        d.Click(IDC_OPT_RESET);
        EXPECT_TRUE(d.Open());
        EXPECT_EQ(countRects(d.m_hWnd), countBefore);
        EXPECT_FALSE(PathFileExistsW(file));
        EXPECT_EQ(Shown(d), L"00:01:00");
        EXPECT_EQ(d.Text(IDC_OPT_COUNT), L"2");
        EXPECT_EQ(d.Text(IDC_OPT_SIZE), L"1.000");
        EXPECT_EQ(d.Text(IDC_OPT_SPLIT_DIR), music);
        EXPECT_EQ(d.m_wndRate.GetCount(), 10);  // filled again, not added to
        EXPECT_EQ(d.m_wndRate.GetCurSel(), 0);
        EXPECT_EQ(d.m_wndChannel.GetCurSel(), 0);
        EXPECT_EQ(d.m_wndBitrate.GetCurSel(), 11);
        EXPECT_TRUE(d.Checked(IDC_OPT_SPLIT_TO_FOLDER));
        EXPECT_TRUE(d.Checked(IDC_OPT_JOIN_TO_FOLDER));
        EXPECT_TRUE(d.Checked(IDC_OPT_BY_LENGTH));
        EXPECT_TRUE(d.Enabled(IDC_OPT_LENGTH));
        d.Click(IDCANCEL);
    }));
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, L"Reset ALL Options, Are You Sure?");
    EXPECT_EQ(boxes_[0].type, UINT(MB_YESNO | MB_ICONEXCLAMATION));

    EXPECT_EQ(g_nSplitLength, 60);
    EXPECT_EQ(g_nSplitCount, 2);
    EXPECT_DOUBLE_EQ(g_dSplitSize, 1.0);
    EXPECT_EQ(g_nLameBits, 11);
    EXPECT_EQ(g_nLameChannel, 0);
    EXPECT_EQ(g_nFreq, 0);
    EXPECT_EQ(g_nJoinLoc, 1);
    EXPECT_EQ(g_strJoinName, L"Untitled");
    EXPECT_EQ(g_strDesDir, music);
    EXPECT_EQ(g_strDesDir2, music);
    EXPECT_FALSE(PathFileExistsW(file));
}

} // namespace

namespace {

CString StatusPane(HWND bar, int pane)
{
    wchar_t text[256] = L"";
    ::SendMessageW(bar, SB_GETTEXTW, pane, reinterpret_cast<LPARAM>(text));
    return text;
}

} // namespace

// Reset shows the defaults in the main window's encoder summary at once, while the options
// dialog is still open.
TEST(OptionDialogInMainWindow, ResetRebuildsTheEncoderSummary)
{
    SavedSettings saved;
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    g_nLameBits = 0;
    g_nFreq = 8;
    g_nLameChannel = 2;
    s.Dlg().FormatEncoderSummary();
    EXPECT_EQ(StatusPane(s.StatusBar(), 2), L"  MP3:  CBR   8 kbps; 44100 Hz; Stereo;");

    CAfxMessageBoxHookScope yes([](HWND, LPCTSTR, LPCTSTR, UINT) { return IDYES; });
    ScriptedDialog<COption> dlg;
    dlg.m_pParentWnd = &s.Dlg();
    dlg.script = [&](ScriptedDialog<COption>& d) {
        d.Click(IDC_OPT_RESET);
        EXPECT_EQ(StatusPane(s.StatusBar(), 2), L"  MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;");
        d.Click(IDCANCEL);
    };
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    s.Close();
}
