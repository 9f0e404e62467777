// Start-up and close of the main window: what a first start shows, the layout that the profile
// keeps between runs, and a close that saves before it ends the process.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>

#include <thread>
#include <vector>

#include <mpg123.h>

#include "AppGlobals.h"
#include "FakeTaskbar.h"
#include "MainDlgTestSupport.h"
#include "RingBuffer.h"
#include "Settings.h"
#include "SettingsFile.h"
#include "TestAudio.h"

namespace {

int ColumnCount(HWND list)
{
    // Counts the header control's items rather than asking the list, so the number is what the
    // header actually shows.
    return int(::SendMessageW(ListView_GetHeader(list), HDM_GETITEMCOUNT, 0, 0));
}

// Opening must build every part of the window and set the shared globals, and closing must clear
// them again and end the process exactly once with code 1. The streamed front() runs only when the
// expectation fails, which is exactly when the list holds at least one entry.
TEST(MainDlgStartup, OpensWithTreeListToolbarAndStatusBarAndClosesWithExitCode1)
{
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    EXPECT_TRUE(::IsWindowVisible(s.Tree()));
    EXPECT_TRUE(::IsWindowVisible(s.List()));
    EXPECT_EQ(ColumnCount(s.List()), FILE_LIST_COLUMN_COUNT);
    EXPECT_EQ(::SendMessageW(s.ToolBar(), TB_BUTTONCOUNT, 0, 0), 9);
    EXPECT_EQ(::SendMessageW(s.StatusBar(), SB_GETPARTS, 0, 0), 3);
    EXPECT_EQ(g_pMainWnd, &s.Dlg());
    EXPECT_NE(g_pDecoderRing, nullptr);
    EXPECT_NE(g_pSoxRing, nullptr);
    EXPECT_NE(g_hProbe, nullptr);
    int type = 0;
    // Lookup fills type through its reference argument and returns TRUE only when the key is
    // present; the MP3 entry must map to 2.
    EXPECT_EQ(g_mapFileTypes.Lookup(L"MP3", type), TRUE);
    EXPECT_EQ(type, 2);
    EXPECT_TRUE(s.messageBoxes.empty()) << s.messageBoxes.front().c_str();

    s.Close();
    EXPECT_EQ(s.endProcessCalls, 1);
    EXPECT_EQ(s.exitCode, 1);
    EXPECT_EQ(g_pDecoderRing, nullptr);
    EXPECT_EQ(g_hProbe, nullptr);
}

}  // namespace

namespace {

using Keys = std::vector<std::pair<int, int>>;

// Turns the list's sort keys into (column, 1 for ascending or 0) pairs, so whole key lists can be
// compared and printed by EXPECT_EQ.
Keys SortKeys(CORVADlg& dlg)
{
    CSortKeyArray stored;
    dlg.m_wndList.GetSortKeys(stored);
    Keys keys;
    for (INT_PTR i = 0; i < stored.GetSize(); ++i) keys.push_back({stored[i].column, stored[i].ascending ? 1 : 0});
    return keys;
}

// (shown, width) of every column as the list has them now.
Keys Columns(CORVADlg& dlg)
{
    Keys columns;
    for (int i = 0; i < dlg.m_wndList.GetColumnCount(); ++i) {
        const BOOL shown = dlg.m_wndList.IsColumnShown(i);
        // A hidden column reports its saved width instead of its current one, which lets the tests
        // check that hiding a column keeps the width it will come back with.
        columns.push_back({shown ? 1 : 0, shown ? dlg.m_wndList.GetColumnWidth(i) : dlg.m_wndList.GetSavedColumnWidth(i)});
    }
    return columns;
}

// Every column shown at its width from g_aDefaultColumnWidths; this is the layout expected
// whenever a stored layout is rejected.
Keys DefaultColumns()
{
    Keys columns;
    for (int i = 0; i < FILE_LIST_COLUMN_COUNT; ++i) columns.push_back({1, g_aDefaultColumnWidths[i]});
    return columns;
}

TEST(MainDlgStartup, FirstStartWithNothingStored)
{
    MainDlgSession s;  // no profile, no Config.ini
    const CString config = GetSettingsFolder() + L"\\Config.ini";
    // The file must not exist yet, so the check after Open proves that opening is what creates it.
    ASSERT_FALSE(::PathFileExistsW(config));
    ASSERT_TRUE(s.Open());
    EXPECT_TRUE(::PathFileExistsW(config)) << "an empty settings file is made";
    EXPECT_TRUE(::IsZoomed(s.Hwnd())) << "no stored placement: maximised";
    CFileTreeCtrl& tree = s.Dlg().m_wndTree;
    ASSERT_NE(tree.GetMyComputerItem(), nullptr);
    EXPECT_EQ(TreeView_GetSelection(s.Tree()), tree.GetMyComputerItem());
    EXPECT_EQ(Columns(s.Dlg()), DefaultColumns());
    // With nothing stored, sorting is by column 0, ascending.
    EXPECT_EQ(SortKeys(s.Dlg()), (Keys{{0, 1}}));
    EXPECT_TRUE(s.Dlg().m_wndDivider.IsLeftPaneShown());
    const CString music = GetDefaultMusicFolder();
    EXPECT_EQ(g_strDesDir, music);
    EXPECT_EQ(g_strDesDir2, music);
    EXPECT_EQ(music.Right(1), L"\\");
    EXPECT_FALSE(s.Dlg().m_bLoading);
    EXPECT_TRUE(s.messageBoxes.empty());
    // Status pane 2 shows the encoder settings.
    wchar_t pane[128] = {};
    ::SendMessageW(s.StatusBar(), SB_GETTEXTW, 2, reinterpret_cast<LPARAM>(pane));
    // Pane 2 is the last of the three parts; the zeroed 128-character buffer must hold the whole
    // text for the comparison to pass.
    EXPECT_STREQ(pane, FormatEncoderSummary());
}

// A false write flag means the value is absent from the profile, which differs from writing empty
// bytes: absent SortEx gives {{0, 1}}, while an empty one gives no keys at all, so an empty
// wantKeys means "no keys", not "defaults".
struct StoredLayoutCase {
    const char* name;
    bool writeColumn;
    std::vector<BYTE> column;
    bool writeSort;
    std::vector<BYTE> sort;
    Keys wantColumns;  // empty: the defaults
    Keys wantKeys;
};

// The default columns with some records replaced: {index, {shown, width}}.
Keys DefaultsWith(std::initializer_list<std::pair<int, std::pair<int, int>>> changes)
{
    Keys columns = DefaultColumns();
    // operator[] is unchecked, so each index in changes must be below FILE_LIST_COLUMN_COUNT.
    for (const auto& c : changes) columns[size_t(c.first)] = c.second;
    return columns;
}

std::vector<BYTE> ColumnsWith(int index, int shown, int width)
{
    // The encoded default layout with a single column's record replaced, ready to be written as
    // the Column value.
    return MainDlgState::Records(DefaultsWith({{index, {shown, width}}}));
}

TEST(MainDlgStartup, StoredLayoutIsUsedOnlyWhenItIsSound)
{
    using MainDlgState::Records;
    Keys hidden3 = DefaultColumns();
    hidden3[3] = {0, 77};
    Keys wide0 = DefaultColumns();
    wide0[0] = {1, 300};
    std::vector<BYTE> shortColumn = Records(DefaultColumns());
    // The two resizes give encodings of a length other than a full record set (resize pads with
    // zero bytes); both cases expect the whole Column value to be rejected, leaving the defaults.
    shortColumn.resize(100);
    std::vector<BYTE> longColumn = Records(DefaultColumns());
    longColumn.resize(152);
    std::vector<BYTE> oddSort = Records({{2, 0}});
    // One whole key followed by a stray byte: the "short Column" case expects {{2, 0}}, so the
    // partial tail is ignored, the whole key is kept, and a rejected Column does not discard
    // SortEx.
    oddSort.push_back(7);  // a rest shorter than a key

    // The width cases show that rejection works per field: a huge width is cut to
    // kMaxStoredColumnWidth, and a negative one reverts only that column (5) to its default while
    // column 0 keeps 300. A shown flag of 7 drops the whole layout. In the last case, 18, -1 and
    // 100000 are dropped as bad columns and the second key for column 3 as a repeat, leaving {{3,
    // 0}, {7, 1}}.
    const StoredLayoutCase cases[] = {
        {"nothing stored", false, {}, false, {}, {}, {{0, 1}}},
        {"hidden column keeps its width", true, ColumnsWith(3, 0, 77), true, Records({{4, 0}}), hidden3, {{4, 0}}},
        {"wider column", true, ColumnsWith(0, 1, 300), true, Records({{1, 1}, {0, 0}}), wide0, {{1, 1}, {0, 0}}},
        {"empty Column, empty SortEx", true, {}, true, {}, {}, {}},
        {"short Column", true, shortColumn, true, oddSort, {}, {{2, 0}}},
        {"long Column", true, longColumn, false, {}, {}, {{0, 1}}},
        // Wide columns are the program's own (a long comment or path auto-sized): kept whole, and
        // a width the list cannot take is brought down to the widest it can, the rest kept.
        {"wide comment and a hidden column", true, Records(DefaultsWith({{11, {1, 4500}}, {4, {0, 90}}})), false, {},
         DefaultsWith({{11, {1, 4500}}, {4, {0, 90}}}), {{0, 1}}},
        {"hidden column kept wide", true, Records(DefaultsWith({{11, {0, 6000}}, {1, {1, 9000}}})), false, {},
         DefaultsWith({{11, {0, 6000}}, {1, {1, 9000}}}), {{0, 1}}},
        {"huge width", true, Records(DefaultsWith({{5, {1, 1000000}}, {3, {0, 77}}})), false, {},
         DefaultsWith({{5, {1, kMaxStoredColumnWidth}}, {3, {0, 77}}}), {{0, 1}}},
        {"negative width", true, Records(DefaultsWith({{5, {1, -20}}, {0, {1, 300}}})), false, {},
         DefaultsWith({{0, {1, 300}}}), {{0, 1}}},
        {"shown flag not 0 or 1", true, ColumnsWith(5, 7, 50), false, {}, {}, {{0, 1}}},
        {"keys naming bad columns and repeats", false, {}, true,
         Records({{18, 1}, {3, 0}, {-1, 1}, {3, 1}, {100000, 0}, {7, 1}}), {}, {{3, 0}, {7, 1}}},
    };
    for (const auto& c : cases) {
        // Tags any failure inside this iteration with the case name.
        SCOPED_TRACE(c.name);
        // Each case starts from an empty profile holding only what it writes next.
        MainDlgState::WipeProfile();
        if (c.writeColumn) MainDlgState::WriteBinary(L"FileList", L"Column", c.column);
        if (c.writeSort) MainDlgState::WriteBinary(L"FileList", L"SortEx", c.sort);
        MainDlgSession::Options options;
        // Keeps the values just written instead of starting the session from an empty profile.
        options.freshProfile = false;
        MainDlgSession s(options);
        ASSERT_TRUE(s.Open());
        EXPECT_EQ(Columns(s.Dlg()), c.wantColumns.empty() ? DefaultColumns() : c.wantColumns);
        EXPECT_EQ(SortKeys(s.Dlg()), c.wantKeys);
        // No stored value changes how many columns the list has.
        EXPECT_EQ(s.Dlg().m_wndList.GetColumnCount(), FILE_LIST_COLUMN_COUNT);
    }
}

// The first session changes every kept setting and closes; the second opens with both the profile
// and the settings file left in place and must find the same state.
TEST(MainDlgStartup, CloseAndReopenKeepsPlacementColumnsSortKeysTreePaneAndLastFolder)
{
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    // GetTempPathW returns a path ending in a backslash, so the name is appended directly. The
    // result of CreateDirectoryW is not checked, so a folder left from an earlier run is reused.
    const CString folder = CString(temp) + L"SundralRoundTrip";
    ::CreateDirectoryW(folder, nullptr);

    WINDOWPLACEMENT placed = {};
    Keys columns;
    {
        // A stored normal placement makes the first session open unmaximised; with nothing stored
        // it would open maximised.
        MainDlgState::WipeProfile();
        WINDOWPLACEMENT normal = {};
        normal.length = sizeof(normal);
        normal.showCmd = SW_SHOWNORMAL;
        normal.rcNormalPosition = RECT{20, 20, 620, 420};
        const BYTE* raw = reinterpret_cast<const BYTE*>(&normal);
        MainDlgState::WriteBinary(L"Position", L"{7D914A99-6667-48F2-B348-8E75719DF2EC}",
                                  std::vector<BYTE>(raw, raw + sizeof(normal)));
        MainDlgSession::Options first;
        first.freshProfile = false;
        MainDlgSession s(first);
        ASSERT_TRUE(s.Open());
        CORVADlg& dlg = s.Dlg();
        dlg.m_wndList.SetColumnWidth(0, 222);
        // As an auto-size of a long comment leaves it.
        dlg.m_wndList.SetColumnWidth(11, 4500);
        dlg.m_wndList.ShowColumn(5, FALSE);
        CSortKeyArray keys;
        keys.Add(ColumnSortInfo{3, FALSE});
        keys.Add(ColumnSortInfo{1, TRUE});
        dlg.m_wndList.SetSortKeys(keys);
        // Hides the tree through its command, the path the user takes.
        s.SendCommand(ID_SHOW_HIDE_TREE);
        ASSERT_FALSE(dlg.m_wndDivider.IsLeftPaneShown());
        ASSERT_NE(dlg.m_wndTree.SetSelectedPath(folder, FALSE), nullptr);
        // Lets queued messages be handled before the window is moved.
        MainDlgSession::Pump(50);
        // Opened normal (stored below), then moved and sized by the user.
        ::SetWindowPos(s.Hwnd(), nullptr, 60, 40, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
        MainDlgSession::Pump(50);
        ASSERT_FALSE(::IsZoomed(s.Hwnd()));
        // The placement after the move is what the reopened window must restore.
        placed.length = sizeof(placed);
        ::GetWindowPlacement(s.Hwnd(), &placed);
        // Snapshot taken before Close, while the list still holds the changed layout.
        columns = Columns(dlg);
        s.Close();
        EXPECT_EQ(s.exitCode, 1);
    }
    // Closing left the selected folder in g_strLastDir.
    EXPECT_EQ(g_strLastDir, folder);
    g_strLastDir.Empty();  // it must come back from the settings file

    MainDlgSession::Options options;
    options.freshProfile = false;
    // Keeps the Config.ini written by the first session's close.
    options.freshSettings = false;
    MainDlgSession s(options);
    ASSERT_TRUE(s.Open());
    CORVADlg& dlg = s.Dlg();
    EXPECT_EQ(Columns(dlg), columns);
    // These checks confirm the snapshot itself holds the changes, so the equality above cannot
    // pass by comparing two default layouts.
    EXPECT_EQ(columns[0], (std::pair<int, int>{1, 222}));
    EXPECT_EQ(columns[11], (std::pair<int, int>{1, 4500}));
    EXPECT_EQ(columns[5].first, 0);
    EXPECT_EQ(SortKeys(dlg), (Keys{{3, 0}, {1, 1}}));
    EXPECT_FALSE(dlg.m_wndDivider.IsLeftPaneShown());
    EXPECT_FALSE(::IsWindowVisible(s.Tree()));
    // TrimRight is used because the selected path may end in a backslash while folder does not.
    EXPECT_EQ(dlg.m_wndTree.GetSelectedPath().TrimRight(L'\\'), folder);
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    ::GetWindowPlacement(s.Hwnd(), &wp);
    EXPECT_FALSE(::IsZoomed(s.Hwnd()));
    // The normal rectangle is compared field by field, so a restored position or size that is off
    // in any edge fails.
    EXPECT_EQ(wp.rcNormalPosition.left, placed.rcNormalPosition.left);
    EXPECT_EQ(wp.rcNormalPosition.top, placed.rcNormalPosition.top);
    EXPECT_EQ(wp.rcNormalPosition.right, placed.rcNormalPosition.right);
    EXPECT_EQ(wp.rcNormalPosition.bottom, placed.rcNormalPosition.bottom);
    s.Close();
    ::RemoveDirectoryW(folder);
}

TEST(MainDlgStartup, UnusableSettingsFolderDoesNotStopStartUpOrClose)
{
    // A file where the settings folder should be: neither the folder nor Config.ini can be made.
    MainDlgSession s;
    const CString folder = GetSettingsFolder();
    // The real folder is moved aside and moved back at the end; the MoveFileW result is not
    // checked, so a folder that does not exist yet is simply not moved.
    const CString moved = folder + L".kept-by-test";
    ::MoveFileW(folder, moved);
    // CREATE_ALWAYS makes a plain file at the folder's path, so neither the folder nor any file
    // inside it can be created.
    HANDLE blocker = ::CreateFileW(folder, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(blocker, INVALID_HANDLE_VALUE);
    ::CloseHandle(blocker);

    ASSERT_TRUE(s.Open());
    EXPECT_EQ(::SendMessageW(ListView_GetHeader(s.List()), HDM_GETITEMCOUNT, 0, 0), FILE_LIST_COLUMN_COUNT);
    EXPECT_NE(g_pDecoderRing, nullptr);
    EXPECT_NE(g_pSoxRing, nullptr);
    s.Close();
    EXPECT_EQ(s.exitCode, 1) << "the close goes on to its end";

    ::DeleteFileW(folder);
    ::MoveFileW(moved, folder);
}

TEST(MainDlgStartup, DecoderThatFailsIsReportedOnceByTheMainWindowAndStartUpGoesOn)
{
    struct Failing {
        // Has the signature of s_pfnNewDecoder, sets the error to MPG123_OUT_OF_MEM and returns no
        // handle.
        static mpg123_handle_struct* New(int* err)
        {
            *err = MPG123_OUT_OF_MEM;
            return nullptr;
        }
    };
    // The hook is restored only after the inner scope, so the session is destroyed while the
    // failing factory is still in place.
    auto saved = CORVADlg::s_pfnNewDecoder;
    CORVADlg::s_pfnNewDecoder = &Failing::New;
    {
        MainDlgSession s;
        ASSERT_TRUE(s.Open());
        ASSERT_EQ(s.messageBoxes.size(), 1u);
        // Recorded boxes are caption and text joined by '|'; the text ends with mpg123's own
        // wording for the error code.
        EXPECT_EQ(s.messageBoxes[0],
                  L"Fatal Error|Trouble with mpg123: " + std::wstring(CString(mpg123_plain_strerror(MPG123_OUT_OF_MEM))));
        // The box is owned by the main window.
        EXPECT_EQ(s.messageBoxOwners[0], s.Hwnd());
        EXPECT_EQ(g_hProbe, nullptr);
        EXPECT_NE(g_pDecoderRing, nullptr) << "the rings come regardless";
        EXPECT_NE(g_pSoxRing, nullptr);
        EXPECT_EQ(s.Dlg().m_wndList.GetColumnCount(), FILE_LIST_COLUMN_COUNT);
        s.Close();
        EXPECT_EQ(s.exitCode, 1);
        // Closing shows no second box.
        EXPECT_EQ(s.messageBoxes.size(), 1u) << "told once";
    }
    CORVADlg::s_pfnNewDecoder = saved;
}

TEST(MainDlgStartup, LastFolderThatNoLongerExistsSelectsMyComputer)
{
    MainDlgSession s;
    // Set before Open so that start-up tries to select this missing folder.
    g_strLastDir = L"C:\\No\\Such\\Folder\\Anywhere";
    ASSERT_TRUE(s.Open());
    EXPECT_EQ(TreeView_GetSelection(s.Tree()), s.Dlg().m_wndTree.GetMyComputerItem());
}

TEST(MainDlgStartup, OlderWindowsTakesTheClassicListAndNoTaskbar)
{
    MainDlgSession::Options options;
    // The version value is read as 5.1; below 6.0, neither version flag is set, no taskbar object
    // is taken, and the list uses gridlines.
    options.version = 0x0105;  // 5.1
    MainDlgSession s(options);
    ASSERT_TRUE(s.Open());
    EXPECT_FALSE(g_bVistaOrLater);
    EXPECT_FALSE(g_bWin7OrLater);
    EXPECT_EQ(g_pTaskbarList, nullptr);
    EXPECT_TRUE(ListView_GetExtendedListViewStyle(s.List()) & LVS_EX_GRIDLINES);
    s.Close();
    EXPECT_EQ(s.exitCode, 1);
}

TEST(MainDlgStartup, NewerWindowsTakesTheTaskbarAndReleasesItOnClose)
{
    FakeTaskbar taskbar;
    MainDlgSession::Options options;
    options.version = 0x0106;  // 6.1
    options.taskbar = &taskbar;
    MainDlgSession s(options);
    ASSERT_TRUE(s.Open());
    EXPECT_TRUE(g_bVistaOrLater);
    EXPECT_TRUE(g_bWin7OrLater);
    EXPECT_EQ(g_pTaskbarList, &taskbar);
    EXPECT_FALSE(ListView_GetExtendedListViewStyle(s.List()) & LVS_EX_GRIDLINES);
    CORVADlg& dlg = s.Dlg();
    // Each call runs on a thread other than the window's and must produce one state call on the
    // taskbar: indeterminate, then no progress, in that order.
    MainDlgSession::RunOnOtherThread([&] { dlg.BeginBusy(); });
    MainDlgSession::RunOnOtherThread([&] { dlg.EndBusy(); });
    EXPECT_EQ(taskbar.calls, (std::vector<std::wstring>{L"state " + std::to_wstring(int(TBPF_INDETERMINATE)),
                                                        L"state " + std::to_wstring(int(TBPF_NOPROGRESS))}));
    s.Close();
    // Closing releases the taskbar exactly once and clears the global.
    EXPECT_EQ(taskbar.releases, 1);
    EXPECT_EQ(g_pTaskbarList, nullptr);
}

TEST(MainDlgStartup, ModulePathIsNotCutAtTheOldLimit)
{
    const CString path = GetModulePath();
    // Right(4) returns a copy, so MakeLower changes only that copy.
    EXPECT_EQ(path.Right(4).MakeLower(), L".exe");
    const CString folder = path.Left(path.ReverseFind(L'\\'));
    EXPECT_EQ(GetHelpFilePath(), folder + L"\\Help.chm");
    EXPECT_EQ(AfxGetExeBaseName(), L"app_tests");

    // A module in a folder deeper than the old 260-character limit. Wine refuses to start a
    // program from such a folder (CreateProcessW fails with ERROR_INVALID_NAME), so a library
    // loaded from there stands in for the program: the system reads both paths the same way.
    CString deep = testaudio::TempDir(L"deep-module").c_str();
    // Appends one level at a time, creating each in turn, until the path is at least 300
    // characters long.
    while (deep.GetLength() < 300) {
        deep += L"\\a-rather-long-folder-name";
        ::CreateDirectoryW(deep, nullptr);
    }
    const CString library = deep + L"\\lame_enc.dll";
    // FALSE lets CopyFileW overwrite a copy left from an earlier run.
    ASSERT_TRUE(::CopyFileW(folder + L"\\lame_enc.dll", library, FALSE));
    HMODULE module = ::LoadLibraryW(library);
    ASSERT_NE(module, nullptr);
    // Both functions must return the full path of the loaded module, uncut.
    EXPECT_EQ(std::wstring(GetModulePath(module)), std::wstring(library));
    EXPECT_EQ(std::wstring(AfxGetModulePath(module)), std::wstring(library));
    ::FreeLibrary(module);
}

TEST(MainDlgStartup, SingleInstanceGuardLetsOnlyTheFirstClaimRun)
{
    const wchar_t* name = L"SundralGuardTest";
    // The second claim under the same name fails while the first is held; a different name is
    // independent. The names differ from anything the program itself claims.
    EXPECT_TRUE(ClaimSingleInstance(name));
    EXPECT_FALSE(ClaimSingleInstance(name)) << "a second start under the same name";
    EXPECT_TRUE(ClaimSingleInstance(L"SundralGuardTestOther")) << "another name runs side by side";
}

}  // namespace
