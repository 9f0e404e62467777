// Loading files into the real main window: a folder selected in the tree (with and without Ctrl
// and Shift), Add Files, Add Folder, drops, the busy indicator's Cancel, and a slow load that is
// replaced, sorted, selected, and closed while it runs.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <winioctl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AppGlobals.h"
#include "FileProbe.h"
#include "MainDlgTestSupport.h"
#include "Processing.h"
#include "Settings.h"
#include "TestAudio.h"
#include "TestTags.h"
#include "FolderLink.h"

namespace {

std::wstring S(const CString& s)
{
    return std::wstring((LPCWSTR)s);
}

// A one-second MP3 with an ID3v2 title, made once.
const std::wstring& Mp3()
{
    static const std::wstring path = [] {
        std::wstring p = testaudio::TempDir(L"load-src") + L"\\src.mp3";
        testaudio::WriteMp3(p, testaudio::Sine(44100, 2, 44100), 128);
        return p;
    }();
    return path;
}

void Copy(const std::wstring& to)
{
    ASSERT_TRUE(CopyFileW(Mp3().c_str(), to.c_str(), FALSE)) << testaudio::ToUtf8(to);
}

void Touch(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    WriteFile(h, "RIFF", 4, &done, nullptr);
    CloseHandle(h);
}

void SetYear(const std::wstring& path, WORD year)
{
    SYSTEMTIME st = {};
    st.wYear = year;
    st.wMonth = 6;
    st.wDay = 15;
    st.wHour = 12;
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);
}

// A folder with .mp3 and .MP3 files, a hidden one, one dated 1969, a .wav, a name whose
// extension only starts like ".mp3", and a sub-folder with one more MP3.
struct Library {
    std::wstring dir, sub;
    Library()
    {
        dir = testaudio::TempDir(L"load-lib");
        sub = dir + L"\\sub";
        CreateDirectoryW(sub.c_str(), nullptr);
        Copy(dir + L"\\a.mp3");
        Copy(dir + L"\\B.MP3");
        Copy(dir + L"\\hidden.mp3");
        SetFileAttributesW((dir + L"\\hidden.mp3").c_str(), FILE_ATTRIBUTE_HIDDEN);
        Copy(dir + L"\\old.mp3");
        SetYear(dir + L"\\old.mp3", 1969);
        Touch(dir + L"\\c.wav");
        Copy(dir + L"\\x.mp3x");
        Copy(sub + L"\\d.mp3");
    }
};

const Library& Lib()
{
    static Library lib;
    return lib;
}

// Many files, so that a load lasts long enough to act during it.
const std::wstring& BigFolder()
{
    static const std::wstring dir = [] {
        std::wstring d = testaudio::TempDir(L"load-big");
        for (int i = 0; i < 400; ++i) CopyFileW(Mp3().c_str(), (d + L"\\f" + std::to_wstring(1000 + i) + L".mp3").c_str(), FALSE);
        return d;
    }();
    return dir;
}

struct Row {
    std::wstring cells[FILE_LIST_COLUMN_COUNT];
    const CFileRecord* rec;
};

std::vector<Row> Rows(MainDlgSession& s)
{
    CReportCtrl& list = s.Dlg().m_wndList;
    std::vector<Row> rows(size_t(list.GetItemCount()));
    for (int i = 0; i < int(rows.size()); ++i) {
        for (int c = 0; c < FILE_LIST_COLUMN_COUNT; ++c) rows[size_t(i)].cells[c] = S(list.GetItemText(i, c));
        rows[size_t(i)].rec = reinterpret_cast<const CFileRecord*>(list.GetItemUserData(i));
    }
    return rows;
}

std::vector<std::wstring> Names(MainDlgSession& s)
{
    std::vector<std::wstring> names;
    for (const Row& r : Rows(s)) names.push_back(r.cells[COL_NAME]);
    return names;
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Every row carries its own record: the tag cells are its texts, a usable row its duration.
void ExpectCellsMatchRecords(MainDlgSession& s)
{
    double size = 0;
    for (const Row& r : Rows(s)) {
        ASSERT_NE(r.rec, nullptr) << testaudio::ToUtf8(r.cells[COL_NAME]);
        EXPECT_EQ(r.cells[COL_TITLE], S(r.rec->m_strTitle));
        EXPECT_EQ(r.cells[COL_ARTIST], S(r.rec->m_strArtist));
        EXPECT_EQ(r.cells[COL_TYPE] == L"Unknown", r.rec->m_bDead != FALSE);
        CString sizeText;
        sizeText.Format(L"%.2f", r.rec->m_dSizeMB);
        EXPECT_EQ(r.cells[COL_SIZE], S(sizeText));
        size += r.rec->m_dSizeMB;
    }
    EXPECT_EQ(s.Dlg().m_nFileCount, int(Rows(s).size()));
    EXPECT_NEAR(s.Dlg().m_dTotalSizeMB, size, 1e-6);
}

// Serves the loop until no loader runs, waking for every message as the program's own loop does
// (the loader waits on this thread for each row).
bool WaitIdle(MainDlgSession& s, DWORD ms = 30000)
{
    const DWORD start = GetTickCount();
    while (s.Dlg().IsLoaderRunning()) {
        if (GetTickCount() - start > ms) return false;
        MainDlgSession::Pump(0);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    MainDlgSession::Pump(0);
    return true;
}

// The busy state is over: tree usable, Close available, list drawing, normal title.
void ExpectIdle(MainDlgSession& s)
{
    EXPECT_FALSE(s.Dlg().IsLoaderRunning());
    EXPECT_TRUE(IsWindowEnabled(s.Tree()));
    HMENU sys = GetSystemMenu(s.Hwnd(), FALSE);
    EXPECT_EQ(GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_TRUE(GetWindowLongW(s.List(), GWL_STYLE) & WS_VISIBLE);  // drawing on
    wchar_t title[256] = L"";
    GetWindowTextW(s.Hwnd(), title, 256);
    EXPECT_STREQ(title, L"Sundral");
    EXPECT_FALSE(s.Dlg().m_bLoading);
}

void SelectFolder(MainDlgSession& s, const std::wstring& dir)
{
    s.Dlg().m_wndTree.SetSelectedPath(dir.c_str());
    MainDlgSession::Pump(50);
}

void HoldKeys(std::initializer_list<WORD> keys, bool down)
{
    for (WORD k : keys) {
        INPUT in = {};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = k;
        in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        SendInput(1, &in, sizeof(in));
    }
    MainDlgSession::Pump(100);
}

std::wstring StatusPane(MainDlgSession& s, int pane)
{
    return S(s.Dlg().m_wndStatusBar.GetPaneText(pane));
}

TEST(MainDlgLoad, TreeSelectionWithoutAndWithCtrlAndShift)
{
    const Library& lib = Lib();
    MainDlgSession s;
    ASSERT_TRUE(s.Open());

    SelectFolder(s, lib.dir);
    ASSERT_TRUE(WaitIdle(s));
    MainDlgSession::Pump(100);
    // Both spellings of the extension and the hidden file; not the .wav, the ".mp3x" or the
    // sub-folder's file.
    EXPECT_EQ(Sorted(Names(s)), Sorted({L"a.mp3", L"B.MP3", L"hidden.mp3", L"old.mp3"}));
    for (const Row& r : Rows(s)) {
        EXPECT_EQ(r.cells[COL_PATH], lib.dir + L"\\");
        EXPECT_EQ(r.cells[COL_DURATION], L"00:00:01");
        if (r.cells[COL_NAME] == L"old.mp3") { EXPECT_EQ(r.cells[COL_MODIFIED].substr(0, 5), L"1969/"); }
    }
    ExpectCellsMatchRecords(s);
    ExpectIdle(s);
    EXPECT_EQ(StatusPane(s, 0).substr(0, 10), L"4 file(s) ");
    EXPECT_TRUE(s.messageBoxes.empty()) << testaudio::ToUtf8(s.messageBoxes.front());

    // Ctrl: the sub-folders too, in a fresh list.
    SelectFolder(s, lib.sub);
    ASSERT_TRUE(WaitIdle(s));
    EXPECT_EQ(Names(s), std::vector<std::wstring>{L"d.mp3"});
    HoldKeys({VK_CONTROL}, true);
    SelectFolder(s, lib.dir);
    HoldKeys({VK_CONTROL}, false);
    ASSERT_TRUE(WaitIdle(s));
    EXPECT_EQ(Sorted(Names(s)), Sorted({L"a.mp3", L"B.MP3", L"hidden.mp3", L"old.mp3", L"d.mp3"}));
    ExpectCellsMatchRecords(s);

    // Shift: the selected folder's files are added to the list.
    HoldKeys({VK_SHIFT}, true);
    SelectFolder(s, lib.sub);
    HoldKeys({VK_SHIFT}, false);
    ASSERT_TRUE(WaitIdle(s));
    EXPECT_EQ(Rows(s).size(), 6u);
    ExpectCellsMatchRecords(s);
    ExpectIdle(s);
    s.Close();
}

// The last folder comes back at start-up, selected and listed, whatever letters its name has.
TEST(MainDlgLoad, StartUpSelectsAndListsTheLastFolderWhateverItsLetters)
{
    const std::wstring base = testaudio::TempDir(L"load-names");
    const wchar_t* const names[] = {
        L"\u0421\u0430\u0443\u043d\u0434\u0442\u0440\u0435\u043a \u97f3\u697d",  // Саундтрек 音楽
        L"M\u00fasica",                                                      // Música
        L"\u00dcbungen",                                                     // Übungen
        L"\u039c\u03bf\u03c5\u03c3\u03b9\u03ba\u03ae",                       // Μουσική
        L"\u97f3\u697d",                                                     // 音楽
        L"MiXeD \u00c4\u00f6\u00dc \u0416\u0436",                            // mixed case
    };
    for (const wchar_t* name : names) {
        SCOPED_TRACE(testaudio::ToUtf8(name));
        const std::wstring folder = base + L"\\" + name;
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        Copy(folder + L"\\song.mp3");
        MainDlgSession s;
        g_strLastDir = folder.c_str();
        ASSERT_TRUE(s.Open());
        ASSERT_TRUE(MainDlgSession::PumpUntil([&] { return s.Dlg().m_wndList.GetItemCount() > 0; }, 10000));
        ASSERT_TRUE(WaitIdle(s));
        EXPECT_EQ(S(s.Dlg().m_wndTree.GetSelectedPath()), folder);
        EXPECT_EQ(Names(s), std::vector<std::wstring>{L"song.mp3"});
        EXPECT_EQ(StatusPane(s, 0).substr(0, 10), L"1 file(s) ");
        s.Close();
        EXPECT_EQ(S(g_strLastDir), folder) << "kept for the next start";
    }
}

// Clicks the expand button (+/-) of a tree item with the real mouse, and waits until the item has
// turned (or the time is up: the caller's checks then tell).
void ClickExpandButton(HWND tree, HTREEITEM item)
{
    // TVM_ENSUREVISIBLE also scrolls the tree sideways to show the whole label and some room after
    // it, and leaves less than the icon's width on the label's left when the label is nearly as
    // wide as the pane: the button is then out of view. The label is the temporary folder's name,
    // which carries the process id, and the pane loses the vertical scroll bar's width when other
    // tests' folders fill the temporary folder. Scroll back to the left edge, as the user would
    // with the scroll bar; the tree takes a thumb position (Wine's ignores SB_LEFT).
    TreeView_EnsureVisible(tree, item);
    SendMessageW(tree, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    RECT text = {}, client = {};
    GetClientRect(tree, &client);
    ASSERT_TRUE(TreeView_GetItemRect(tree, item, &text, TRUE));
    POINT at = {-1, (text.top + text.bottom) / 2};
    std::wstring flagsSeen;
    for (int x = text.left - 1; x >= 0 && at.x < 0; --x) {
        TVHITTESTINFO hit = {};
        hit.pt = POINT{x, at.y};
        const HTREEITEM found = TreeView_HitTest(tree, &hit);
        if (found == item && (hit.flags & TVHT_ONITEMBUTTON)) at.x = x;
        if (x % 8 == 0) flagsSeen += std::to_wstring(x) + L":" + (found == item ? L"" : L"other ") + std::to_wstring(hit.flags) + L" ";
    }
    ASSERT_GE(at.x, 0) << "the item shows no expand button; client " << client.right << "x" << client.bottom
                       << ", text " << text.left << "," << text.top << "-" << text.right << "," << text.bottom
                       << ", hits " << std::string(flagsSeen.begin(), flagsSeen.end());
    const auto expanded = [&] { return (TreeView_GetItemState(tree, item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; };
    const bool wasExpanded = expanded();
    ClientToScreen(tree, &at);
    INPUT in[3] = {};
    const DWORD flags[3] = {MOUSEEVENTF_MOVE, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    for (int i = 0; i < 3; ++i) {
        in[i].type = INPUT_MOUSE;
        in[i].mi.dx = at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
        in[i].mi.dy = at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
        in[i].mi.dwFlags = flags[i] | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    }
    SendInput(3, in, sizeof(INPUT));
    MainDlgSession::PumpUntil([&] { return expanded() != wasExpanded; });
    MainDlgSession::Pump(100);
}

// Collapsing a folder above the selected one moves the tree's selection to it; the list and the
// status line follow, as for any other selection.
TEST(MainDlgLoad, CollapsingAboveTheSelectionListsTheCollapsedFolder)
{
    const Library& lib = Lib();
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    SelectFolder(s, lib.sub);
    ASSERT_TRUE(WaitIdle(s));
    ASSERT_EQ(Names(s), std::vector<std::wstring>{L"d.mp3"});
    const HTREEITEM parent = TreeView_GetParent(s.Tree(), TreeView_GetSelection(s.Tree()));
    ASSERT_NE(parent, nullptr);
    ASSERT_TRUE(s.Dlg().m_wndTree.IsItemExpanded(parent));

    ClickExpandButton(s.Tree(), parent);
    ASSERT_TRUE(WaitIdle(s));
    EXPECT_FALSE(s.Dlg().m_wndTree.IsItemExpanded(parent));
    EXPECT_EQ(TreeView_GetSelection(s.Tree()), parent);
    EXPECT_EQ(S(s.Dlg().m_wndTree.GetSelectedPath()), lib.dir);
    EXPECT_EQ(Sorted(Names(s)), Sorted({L"a.mp3", L"B.MP3", L"hidden.mp3", L"old.mp3"}));
    EXPECT_EQ(StatusPane(s, 0).substr(0, 10), L"4 file(s) ");
    ExpectIdle(s);
    s.Close();
}

// Presses Enter on the box that is up when the timer fires (the box's own loop runs the timer).
void CALLBACK PressEnterOnTheBox(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    INPUT in[2] = {};
    for (int i = 0; i < 2; ++i) {
        in[i].type = INPUT_KEYBOARD;
        in[i].ki.wVk = VK_RETURN;
        in[i].ki.dwFlags = i ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(2, in, sizeof(INPUT));
}

// A load that shows a box (a file the decoder cannot read) gives the keyboard back to the tree
// that started it: the arrow keys and Alt+Left work on the tree again afterwards.
TEST(MainDlgLoad, FocusReturnsToTheTreeAfterALoadThatShowedABox)
{
    const Library& lib = Lib();
    const std::wstring dir = testaudio::TempDir(L"load-focus");
    Copy(dir + L"\\good.mp3");
    Touch(dir + L"\\broken.mp3");
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    int boxes = 0;
    AfxSetMessageBoxHook([&](HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
        ++boxes;
        SetTimer(nullptr, 0, 200, &PressEnterOnTheBox);
        return MessageBoxW(owner, text, caption, type);
    });

    SelectFolder(s, lib.sub);
    ASSERT_TRUE(WaitIdle(s));
    SetFocus(s.Tree());
    ASSERT_EQ(GetFocus(), s.Tree());
    SelectFolder(s, dir);
    ASSERT_TRUE(WaitIdle(s));
    MainDlgSession::Pump(200);
    ASSERT_EQ(boxes, 1) << "the broken file was reported";
    EXPECT_EQ(Sorted(Names(s)), Sorted({L"broken.mp3", L"good.mp3"}));
    EXPECT_EQ(GetFocus(), s.Tree());

    // Alt+Left reaches the tree: back to the folder before.
    s.PressKey(VK_LEFT, {VK_MENU});
    ASSERT_TRUE(WaitIdle(s));
    EXPECT_EQ(S(s.Dlg().m_wndTree.GetSelectedPath()), lib.sub);
    EXPECT_EQ(Names(s), std::vector<std::wstring>{L"d.mp3"});
    s.Close();
}

std::vector<std::wstring> g_pickedFiles;
BOOL PickInjectedFiles(CWnd*, CStringArray& paths)
{
    for (const auto& p : g_pickedFiles) paths.Add(p.c_str());
    return !g_pickedFiles.empty();
}
std::wstring g_pickedFolder;
BOOL g_pickedSubfolders = -1;
BOOL PickInjectedFolder(CWnd*, BOOL sub, CString& folder)
{
    g_pickedSubfolders = sub;
    folder = g_pickedFolder.c_str();
    return !g_pickedFolder.empty();
}

struct InjectedPickers {
    InjectedPickers()
    {
        files = CORVADlg::s_pfnPickFiles;
        folder = CORVADlg::s_pfnPickFolder;
        CORVADlg::s_pfnPickFiles = PickInjectedFiles;
        CORVADlg::s_pfnPickFolder = PickInjectedFolder;
    }
    ~InjectedPickers()
    {
        CORVADlg::s_pfnPickFiles = files;
        CORVADlg::s_pfnPickFolder = folder;
    }
    decltype(CORVADlg::s_pfnPickFiles) files;
    decltype(CORVADlg::s_pfnPickFolder) folder;
};

TEST(MainDlgLoad, AddFilesAndAddFolder)
{
    const Library& lib = Lib();
    InjectedPickers pickers;
    MainDlgSession s;
    ASSERT_TRUE(s.Open());

    // Cancelled pickers change nothing.
    g_pickedFiles.clear();
    g_pickedFolder.clear();
    s.SendCommand(ID_ADD_FILES);
    s.SendCommand(ID_ADD_FOLDER_INCLUDING);
    EXPECT_FALSE(s.Dlg().IsLoaderRunning());
    EXPECT_EQ(Rows(s).size(), 0u);
    EXPECT_EQ(g_pickedSubfolders, TRUE);

    // A file chosen twice gets two rows; a file without a '.' shows its name as its type.
    const std::wstring bare = lib.dir + L"\\README";
    Touch(bare);
    g_pickedFiles = {lib.dir + L"\\a.mp3", lib.dir + L"\\a.mp3", bare};
    s.SendCommand(ID_ADD_FILES);
    ASSERT_TRUE(WaitIdle(s));
    EXPECT_EQ(Sorted(Names(s)), Sorted({L"a.mp3", L"a.mp3", L"README"}));
    for (const Row& r : Rows(s))
        if (r.cells[COL_NAME] == L"README") { EXPECT_TRUE(r.rec->m_bDead); }
    // The unreadable file's decoder error reached the user once, from the main window.
    ASSERT_EQ(s.messageBoxes.size(), 1u);
    EXPECT_NE(s.messageBoxes[0].find(L"Trouble with mpg123: "), std::wstring::npos);
    ExpectCellsMatchRecords(s);

    // Add Folder without sub-folders adds to the list.
    g_pickedFolder = lib.dir + L"\\";
    s.SendCommand(ID_ADD_FOLDER_EXCLUDING);
    EXPECT_EQ(g_pickedSubfolders, FALSE);
    ASSERT_TRUE(WaitIdle(s));
    EXPECT_EQ(Rows(s).size(), 3u + 4u);
    // ... and with them.
    g_pickedFolder = lib.sub;
    s.SendCommand(ID_ADD_FOLDER_INCLUDING);
    ASSERT_TRUE(WaitIdle(s));
    EXPECT_EQ(Rows(s).size(), 3u + 4u + 1u);
    ExpectCellsMatchRecords(s);
    ExpectIdle(s);
    DeleteFileW(bare.c_str());
    s.Close();
}

// Files whose first frame does not tell their length list in the Duration column what the decoder
// decodes of them: parts joined behind a tag that leaves padding or junk before the info frame,
// parts of two bit rates joined without info frames, VBR without one; and a plain CBR file without
// an info frame, whose length its size gives, tags left out.
TEST(MainDlgLoad, DurationIsWhatTheStreamDecodesTo)
{
    const std::wstring dir = testaudio::TempDir(L"load-lengths");
    const std::wstring part = dir + L"\\part.tmp";
    const auto encode = [&](const testaudio::Pcm& pcm, const testaudio::Mp3Options& options) {
        EXPECT_TRUE(testaudio::WriteMp3(part, pcm, options));
        return testaudio::ReadFileBytes(part);
    };
    testaudio::Mp3Options withInfo, plain;
    plain.infoFrame = false;
    const testaudio::Bytes first = encode(testaudio::Sine(44100, 2, 44100 * 4), withInfo);
    const testaudio::Bytes second = encode(testaudio::Sine(44100, 2, 44100 * 3, 660.0), withInfo);
    const testaudio::Bytes plain128 = encode(testaudio::Sine(44100, 2, 44100 * 6), plain);
    plain.kbps = 64;
    const testaudio::Bytes plain64 = encode(testaudio::Sine(44100, 2, 44100 * 4, 660.0), plain);
    plain.vbr = true;
    const testaudio::Bytes vbr = encode(testaudio::Sine(44100, 2, 44100 * 6, 330.0, 0.8), plain);
    DeleteFileW(part.c_str());
    testaudio::Bytes junk(3000);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = (unsigned char)(i * 7919 % 251);
    const testaudio::Bytes tag = testaudio::Id3v2(3, 1), paddedTag = testaudio::Id3v2(3, 1, 16 * 1024);
    using testaudio::Concat;
    const std::vector<std::pair<std::wstring, testaudio::Bytes>> files = {
        {L"zeros after the tag.mp3", Concat(Concat(tag, testaudio::Bytes(3000, 0)), Concat(first, second))},
        {L"junk after the tag.mp3", Concat(Concat(tag, junk), Concat(first, second))},
        {L"two bit rates.mp3", Concat(plain128, plain64)},
        {L"vbr.mp3", vbr},
        {L"plain cbr.mp3", Concat(paddedTag, plain128)},
    };
    for (const auto& file : files) testaudio::WriteFileBytes(dir + L"\\" + file.first, file.second);

    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    SelectFolder(s, dir);
    ASSERT_TRUE(WaitIdle(s));
    ASSERT_EQ(Rows(s).size(), files.size());
    for (const Row& r : Rows(s)) {
        SCOPED_TRACE(testaudio::ToUtf8(r.cells[COL_NAME]));
        testaudio::Decoded decoded;
        ASSERT_TRUE(testaudio::DecodeMp3As(dir + L"\\" + r.cells[COL_NAME], 44100, 2, &decoded));
        EXPECT_EQ(r.cells[COL_DURATION], S(FormatDuration(double(decoded.samples.size()) / (2 * 44100.0))));
        // The plain file's size over its bit rate is a byte or two off its frames.
        EXPECT_NEAR(double(r.rec->m_nTotalSamples), double(decoded.samples.size()), 16);
    }
    EXPECT_TRUE(s.messageBoxes.empty());
    s.Close();
}

void Drop(MainDlgSession& s, std::vector<std::wstring> paths)
{
    auto* arr = new CStringArray;
    for (const auto& p : paths) arr->Add(p.c_str());
    PostMessageW(s.Hwnd(), WM_FILES_DROPPED, reinterpret_cast<WPARAM>(arr), 0);
    MainDlgSession::Pump(50);
}

TEST(MainDlgLoad, DropsKeepOrderIgnoreOtherTypesAndWaitForIdle)
{
    const Library& lib = Lib();
    BigFolder();
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    SelectFolder(s, lib.sub);
    ASSERT_TRUE(WaitIdle(s));
    ASSERT_EQ(Names(s), std::vector<std::wstring>{L"d.mp3"});

    Drop(s, {lib.dir + L"\\old.mp3", lib.dir + L"\\c.wav", lib.dir + L"\\a.mp3", lib.sub + L"\\d.mp3"});
    ASSERT_TRUE(WaitIdle(s));
    // Appended in drop order, not sorted; the .wav ignored; the listed file not listed twice.
    EXPECT_EQ(Names(s), (std::vector<std::wstring>{L"d.mp3", L"old.mp3", L"a.mp3"}));
    ExpectCellsMatchRecords(s);
    ExpectIdle(s);

    // A dropped folder is scanned with its sub-folders.
    const std::wstring dropDir = testaudio::TempDir(L"load-drop");
    CreateDirectoryW((dropDir + L"\\inner").c_str(), nullptr);
    Copy(dropDir + L"\\inner\\e.mp3");
    Drop(s, {dropDir});
    ASSERT_TRUE(WaitIdle(s));
    EXPECT_EQ(Names(s).back(), L"e.mp3");

    // Refused while busy: nothing starts, and nothing is added once the busy state is over.
    const std::vector<std::wstring> before = Names(s);
    g_bBusy = TRUE;
    Drop(s, {lib.dir + L"\\B.MP3"});
    EXPECT_FALSE(s.Dlg().IsLoaderRunning());
    g_bBusy = FALSE;
    ASSERT_TRUE(WaitIdle(s));
    MainDlgSession::Pump(100);
    EXPECT_EQ(Names(s), before);
    // ... and while a load runs.
    SelectFolder(s, BigFolder());
    ASSERT_TRUE(s.Dlg().IsLoaderRunning());
    Drop(s, {lib.dir + L"\\B.MP3"});
    ASSERT_TRUE(WaitIdle(s));
    EXPECT_EQ(Rows(s).size(), 400u);  // the tree selection cleared the list; the drop added nothing
    for (const auto& n : Names(s)) EXPECT_NE(n, L"B.MP3");
    s.Close();
}

// Waits until a load of many files has some rows (and many to go). The wait sleeps between its
// turns, which keeps the loader waiting for its rows: a slow load.
void StartSlowLoad(MainDlgSession& s)
{
    SelectFolder(s, BigFolder());
    ASSERT_TRUE(MainDlgSession::PumpUntil([&] { return s.Dlg().m_wndList.GetItemCount() >= 5; }, 20000));
    ASSERT_TRUE(s.Dlg().IsLoaderRunning());
}

TEST(MainDlgLoad, CancelFromTheBusyIndicatorKeepsTheRowsAndEndsTheBusyState)
{
    BigFolder();
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    StartSlowLoad(s);
    // Shown during the load, the indicator names the file being read in its title.
    ASSERT_TRUE(MainDlgSession::PumpUntil(
        [&] {
            CString title;
            g_dlgProcessing.GetWindowText(title);
            return g_dlgProcessing.IsWindowVisible() && title.Left(9) == L"Reading  " &&
                   title.Find((BigFolder() + L"\\f1").c_str()) == 9;
        },
        10000));
    ::SendMessageW(g_dlgProcessing.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_BUSY_CANCEL, BN_CLICKED),
                   (LPARAM)::GetDlgItem(g_dlgProcessing.GetSafeHwnd(), IDC_BUSY_CANCEL));
    ASSERT_TRUE(WaitIdle(s, 5000));
    MainDlgSession::Pump(100);
    const size_t rows = Rows(s).size();
    EXPECT_GT(rows, 0u);
    EXPECT_LT(rows, 400u);
    ExpectCellsMatchRecords(s);
    ExpectIdle(s);
    EXPECT_FALSE(g_dlgProcessing.IsWindowVisible());
    EXPECT_FALSE(g_bBusy);
    s.Close();
}

TEST(MainDlgLoad, SlowLoadReplacedByAnotherEndsCooperatively)
{
    const Library& lib = Lib();
    InjectedPickers pickers;
    BigFolder();
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    StartSlowLoad(s);
    g_pickedFolder = lib.sub;
    const DWORD start = GetTickCount();
    s.SendCommand(ID_ADD_FOLDER_EXCLUDING);  // stops the running load, then starts its own
    EXPECT_LT(GetTickCount() - start, 3000u) << "the old loader was not stopped cooperatively";
    ASSERT_TRUE(WaitIdle(s));
    MainDlgSession::Pump(100);
    const std::vector<std::wstring> names = Names(s);
    EXPECT_LT(names.size(), 400u);
    EXPECT_NE(std::find(names.begin(), names.end(), L"d.mp3"), names.end());
    ExpectCellsMatchRecords(s);
    ExpectIdle(s);

    // A tree selection replaces a running load as well, and clears the list.
    StartSlowLoad(s);
    SelectFolder(s, lib.sub);
    ASSERT_TRUE(WaitIdle(s));
    EXPECT_EQ(Names(s), std::vector<std::wstring>{L"d.mp3"});
    ExpectIdle(s);
    s.Close();
}

// A loader that stalls while it holds the row lock, once armed: it says so and then waits for
// good, until it is terminated.
struct StallInsideRowLock {
    static HANDLE entered, never;
    static volatile LONG armed;
    StallInsideRowLock()
    {
        entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        savedWait = CORVADlg::s_dwStopWaitMs;
        CORVADlg::s_dwStopWaitMs = 300;
        CORVADlg::s_pfnInsideRowLock = [] {
            if (!InterlockedExchange(&armed, 0)) return;
            SetEvent(entered);
            WaitForSingleObject(never, INFINITE);
        };
    }
    ~StallInsideRowLock()
    {
        CORVADlg::s_pfnInsideRowLock = nullptr;
        CORVADlg::s_dwStopWaitMs = savedWait;
        CloseHandle(entered);
        CloseHandle(never);
    }
    DWORD savedWait;
};
HANDLE StallInsideRowLock::entered = nullptr;
HANDLE StallInsideRowLock::never = nullptr;
volatile LONG StallInsideRowLock::armed = 0;

// Ends the whole test program, saying why, unless disarmed within `ms`: for a call that would
// otherwise never return and leave the suite hanging.
class Watchdog {
public:
    Watchdog(DWORD ms, const char* what) : ms_(ms), what_(what)
    {
        done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, &Watch, this, 0, nullptr);
    }
    ~Watchdog()
    {
        SetEvent(done_);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        CloseHandle(done_);
    }

private:
    static DWORD WINAPI Watch(LPVOID p)
    {
        auto* self = static_cast<Watchdog*>(p);
        if (WaitForSingleObject(self->done_, self->ms_) == WAIT_OBJECT_0) return 0;
        fprintf(stderr, "FAILED: %s did not return within %lu ms\n", self->what_, (unsigned long)self->ms_);
        fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
        return 0;
    }
    DWORD ms_;
    const char* what_;
    HANDLE done_, thread_;
};

// A loader that does not stop in time is terminated; when that happens while it holds the lock
// of the rows it queues, the window neither waits for that lock nor loses the next loads.
TEST(MainDlgLoad, LoaderTerminatedInsideTheRowLockLeavesTheWindowUsable)
{
    const Library& lib = Lib();
    BigFolder();
    StallInsideRowLock stall;
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    StartSlowLoad(s);
    InterlockedExchange(&StallInsideRowLock::armed, 1);
    ASSERT_EQ(WaitForSingleObject(StallInsideRowLock::entered, 10000), WAIT_OBJECT_0);

    // Another folder selected in the tree stops (terminates) the stalled loader and loads it.
    const DWORD start = GetTickCount();
    {
        Watchdog watchdog(20000, "the stop of a loader stalled inside the row lock");
        SelectFolder(s, lib.sub);
    }
    EXPECT_LT(GetTickCount() - start, 5000u);
    ASSERT_TRUE(WaitIdle(s));
    MainDlgSession::Pump(100);
    EXPECT_EQ(Names(s), std::vector<std::wstring>{L"d.mp3"});
    ExpectCellsMatchRecords(s);
    ExpectIdle(s);
    EXPECT_EQ(StatusPane(s, 0).substr(0, 10), L"1 file(s) ");
    EXPECT_FALSE(g_dlgProcessing.IsWindowVisible());

    // And a whole load after it, through the same queue.
    SelectFolder(s, BigFolder());
    ASSERT_TRUE(WaitIdle(s));
    MainDlgSession::Pump(100);
    EXPECT_EQ(Rows(s).size(), 400u);
    ExpectCellsMatchRecords(s);
    ExpectIdle(s);
    EXPECT_EQ(StatusPane(s, 0).substr(0, 12), L"400 file(s) ");
    s.Close();
    EXPECT_EQ(s.endProcessCalls, 1);
}

TEST(MainDlgLoad, SortSelectAllDeleteAndCloseDuringASlowLoad)
{
    BigFolder();
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    StartSlowLoad(s);
    // A sort on the user-interface thread while rows keep coming, and Select All, which does not
    // cancel the load.
    s.Dlg().m_wndList.SortByColumn(0, s.Dlg().m_wndList.GetItemCount() - 1, TRUE);
    SetFocus(s.List());
    s.PressKey('A', {VK_CONTROL});
    EXPECT_TRUE(s.Dlg().IsLoaderRunning());
    ASSERT_TRUE(WaitIdle(s));
    MainDlgSession::Pump(100);
    EXPECT_EQ(Rows(s).size(), 400u);
    ExpectCellsMatchRecords(s);
    ExpectIdle(s);

    // Del during a load: whatever the list keeps, every row still has its own record.
    StartSlowLoad(s);
    SetFocus(s.List());
    s.PressKey('A', {VK_CONTROL});
    s.PressKey(VK_DELETE);
    ASSERT_TRUE(WaitIdle(s));
    MainDlgSession::Pump(100);
    ExpectCellsMatchRecords(s);
    ExpectIdle(s);

    // Close while loading: the loader stops first, nothing crashes.
    StartSlowLoad(s);
    s.Close();
    EXPECT_EQ(s.endProcessCalls, 1);
}

}  // namespace

namespace {

// A folder that links back to itself further down, and a folder path far longer than 256
// characters: the scan ends, lists each file once, and keeps the whole path.
TEST(MainDlgLoad, ScanSkipsLinksAndKeepsLongPaths)
{
    const std::wstring root = testaudio::TempDir(L"load-scan");
    const std::wstring inner = root + L"\\inner";
    CreateDirectoryW(inner.c_str(), nullptr);
    Copy(root + L"\\top.mp3");
    Copy(inner + L"\\in.mp3");
    const std::wstring back = inner + L"\\back";
    ASSERT_TRUE(MakeFolderLink(back, root)) << "no link to scan through";
    ASSERT_NE(GetFileAttributesW((back + L"\\inner\\in.mp3").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the link leads back to the root";

    std::wstring deep = root;
    while (deep.size() < 300) {
        deep += L"\\a-rather-long-folder-name-" + std::to_wstring(deep.size());
        CreateDirectoryW(deep.c_str(), nullptr);
    }
    Copy(deep + L"\\deep.mp3");
    ASSERT_NE(GetFileAttributesW((deep + L"\\deep.mp3").c_str()), INVALID_FILE_ATTRIBUTES);

    InjectedPickers pickers;
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    g_pickedFolder = root;
    s.SendCommand(ID_ADD_FOLDER_INCLUDING);
    ASSERT_TRUE(WaitIdle(s, 20000));
    EXPECT_EQ(Sorted(Names(s)), Sorted({L"top.mp3", L"in.mp3", L"deep.mp3"}));
    for (const Row& r : Rows(s)) {
        if (r.cells[COL_NAME] == L"in.mp3") { EXPECT_EQ(r.cells[COL_PATH], inner + L"\\"); }
        if (r.cells[COL_NAME] == L"deep.mp3") {
            EXPECT_EQ(r.cells[COL_PATH], deep + L"\\");
            EXPECT_FALSE(r.rec->m_bDead);
        }
    }
    ExpectIdle(s);
    s.Close();
    // A junction goes with RemoveDirectoryW; a Unix link under Wine with DeleteFileW.
    if (!RemoveDirectoryW(back.c_str())) DeleteFileW(back.c_str());
}

}  // namespace

namespace {

std::wstring EditorText(CReportCtrl& list)
{
    CString text;
    if (list.GetEditor()->GetSafeHwnd()) list.GetEditor()->GetWindowText(text);
    return S(text);
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// F2 on a row, part of a new name typed, and a load started as the user would (Add Folder): the
// load's new rows and its closing sort never rename the file. The editor stays on its row, the
// keys typed during the load (with the busy indicator up) reach it, and the user's Enter renames
// the file. A tree selection, which clears the list, cancels the edit without renaming.
TEST(MainDlgLoad, ALoadNeverCommitsTheRenameEditor)
{
    InjectedPickers pickers;
    BigFolder();
    const std::wstring dir = testaudio::TempDir(L"load-edit");
    for (const wchar_t* name : {L"song.mp3", L"song2.mp3", L"so.mp3", L"so", L"zeta.mp3"})
        DeleteFileW((dir + L"\\" + name).c_str());
    Copy(dir + L"\\song.mp3");
    Copy(dir + L"\\zeta.mp3");
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    SelectFolder(s, dir);
    ASSERT_TRUE(WaitIdle(s));
    ASSERT_EQ(Names(s), (std::vector<std::wstring>{L"song.mp3", L"zeta.mp3"}));
    CReportCtrl& list = s.Dlg().m_wndList;
    HWND editor = nullptr;

    for (bool clearingLoad : {false, true}) {
        SCOPED_TRACE(clearingLoad ? "tree selection" : "Add Folder");
        SetForegroundWindow(s.Hwnd());
        SetFocus(s.List());
        const std::vector<std::wstring> names = Names(s);
        const int row = int(std::find(names.begin(), names.end(), L"song.mp3") - names.begin());
        list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        s.PressKey(VK_F2);
        ASSERT_TRUE(list.IsEditing());
        editor = list.GetEditor()->GetSafeHwnd();
        s.PressKey('S');  // over the selected "song"
        s.PressKey('O');
        ASSERT_EQ(EditorText(list), L"so.mp3");

        if (clearingLoad) {
            SelectFolder(s, Lib().sub);
            ASSERT_TRUE(WaitIdle(s));
            EXPECT_FALSE(list.IsEditing()) << "the edited row is gone: the edit is cancelled";
            EXPECT_FALSE(IsWindowVisible(editor));
            break;
        }

        g_pickedFolder = BigFolder();
        s.SendCommand(ID_ADD_FOLDER_EXCLUDING);
        ASSERT_TRUE(MainDlgSession::PumpUntil([&] { return g_dlgProcessing.IsWindowVisible() != FALSE; }, 20000));
        ASSERT_TRUE(s.Dlg().IsLoaderRunning()) << "typing while the load runs";
        EXPECT_TRUE(list.IsEditing());
        EXPECT_EQ(GetFocus(), editor) << "the indicator leaves the keyboard to the editor";
        s.PressKey('N');
        s.PressKey('G');
        s.PressKey('2');
        EXPECT_EQ(EditorText(list), L"song2.mp3");
        ASSERT_TRUE(WaitIdle(s));
        MainDlgSession::Pump(100);

        EXPECT_TRUE(Exists(dir + L"\\song.mp3")) << "the load renamed nothing";
        EXPECT_FALSE(Exists(dir + L"\\so.mp3"));
        EXPECT_EQ(list.GetItemCount(), 402);
        ASSERT_TRUE(list.IsEditing());
        const int edited = list.GetEditRow();
        EXPECT_EQ(S(list.GetItemText(edited, COL_NAME)), L"song.mp3") << "the editor followed its row";
        EXPECT_EQ(edited, 400) << "sorted after the f*.mp3 rows";
        CRect cell, shown;
        list.GetSubItemRect(edited, COL_NAME, LVIR_LABEL, cell);
        GetWindowRect(editor, &shown);
        MapWindowPoints(nullptr, s.List(), reinterpret_cast<POINT*>(&shown), 2);
        EXPECT_EQ(shown, cell) << "over its row's name";
        CRect client;
        GetClientRect(s.List(), &client);
        EXPECT_TRUE(IsWindowVisible(editor));
        EXPECT_TRUE(CRect().IntersectRect(client, cell)) << "the row in view";
        EXPECT_EQ(GetFocus(), editor);

        // The user commits.
        s.PressKey(VK_RETURN);
        EXPECT_FALSE(list.IsEditing());
        EXPECT_TRUE(Exists(dir + L"\\song2.mp3"));
        EXPECT_FALSE(Exists(dir + L"\\song.mp3"));
        EXPECT_EQ(S(list.GetItemText(edited, COL_NAME)), L"song2.mp3");
        EXPECT_TRUE(s.messageBoxes.empty());
        MoveFileW((dir + L"\\song2.mp3").c_str(), (dir + L"\\song.mp3").c_str());
    }
    EXPECT_TRUE(Exists(dir + L"\\song.mp3"));
    EXPECT_FALSE(Exists(dir + L"\\so.mp3"));
    s.Close();
}

}  // namespace
