// The file-list commands and the status line in the real main window: what the list, the status
// panes, the message boxes and the files on disk show after each command.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <shlobj.h>
#include <shlwapi.h>

#include "AppGlobals.h"
#include "FailingMoves.h"
#include "MainDlgTestSupport.h"
#include "Processing.h"
#include "TestAudio.h"

namespace {

// Answers every message box (AfxMessageBox and the titled ones) and keeps "caption|text" of each.
// Yes/No boxes get `yesNo`, the others IDOK.
class BoxAnswers {
public:
    // The hook is a member, so every message box is answered from construction until this object
    // leaves scope; tests open a block around a BoxAnswers to limit which command's boxes it
    // answers. Yes/No boxes get IDYES unless told otherwise.
    explicit BoxAnswers(int yesNo = IDYES)
        : m_yesNo(yesNo), m_hook([this](HWND, LPCTSTR text, LPCTSTR caption, UINT type) { return Answer(caption, text, type); })
    {
    }
    // An AfxMessageBox saying "Fail to Rename File!" is kept as "|Fail to Rename File!", and a
    // titled box as "Confirmation|Please select ONE file First!".
    std::vector<std::wstring> shown;  // "caption|text"; AfxMessageBox's caption (the program's name) is left empty
    // The whole type word as passed, icon bits included, so a test can compare against MB_OK |
    // MB_ICONEXCLAMATION.
    std::vector<UINT> types;

private:
    // Records the box first, then picks the button, so a test sees every box even when it answers
    // No.
    int Answer(LPCWSTR caption, LPCWSTR text, UINT type)
    {
        // A caption equal to the one AfxGetMessageBoxCaption returns, or a null caption, is stored
        // as empty; only boxes with a caption of their own keep it.
        const std::wstring titled = caption && AfxGetMessageBoxCaption() != caption ? caption : L"";
        shown.push_back(titled + L"|" + (text ? text : L""));
        types.push_back(type);
        // MB_TYPEMASK keeps only the button set, so only a box whose buttons are exactly Yes and
        // No gets m_yesNo; Yes/No/Cancel or OK/Cancel boxes are answered IDOK.
        return (type & MB_TYPEMASK) == MB_YESNO ? m_yesNo : IDOK;
    }
    // Declared before m_hook, so it already holds its value when the hook is installed.
    int m_yesNo;
    // Installed in the constructor's initialiser and removed when this member is destroyed.
    CAfxMessageBoxHookScope m_hook;
};

// The Path column holds the folder with a trailing backslash, so Names() can join it with the
// name: Folder(L"C:\\T") + L"a.mp3" reads "C:\\T\\a.mp3".
std::wstring Folder(const std::wstring& dir) { return dir + L"\\"; }

// Any path with readable attributes counts, a folder as well as a file.
bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// How many files (not folders) stand in folder `dir`; -1 when it cannot be read.
int FilesIn(const std::wstring& dir)
{
    // Filled by FindFirstFileW and each FindNextFileW in turn.
    WIN32_FIND_DATAW fd;
    // The "*" pattern lists every entry, including the "." and ".." folders.
    HANDLE h = ::FindFirstFileW((dir + L"\\*").c_str(), &fd);
    // A folder that cannot be listed gives -1, so a test expecting a count fails rather than
    // reading 0.
    if (h == INVALID_HANDLE_VALUE) return -1;
    // The adding below counts 1 for each entry without the directory bit, so "." and ".." never
    // add to it.
    int files = 0;
    do
        files += !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    // For a folder holding "song.mp3" and "taken.mp3", this is 2.
    return files;
}

// Gives the file three bytes, enough for it to exist with content; the handle is closed at once so
// no test keeps it open.
void WriteFile(const std::wstring& path)
{
    // CREATE_ALWAYS overwrites a file left from an earlier run in the same temporary folder.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(h, "ID3", 3, &written, nullptr);
    ::CloseHandle(h);
}

// Each test gets a fresh main window: SetUp opens the session and stops the test if that fails,
// TearDown closes it.
class ListCommandsWindow : public testing::Test {
protected:
    // An ASSERT failing here skips the test body, though TearDown still runs.
    void SetUp() override { ASSERT_TRUE(s.Open()); }
    void TearDown() override { s.Close(); }

    // The dialog behind the session, for its counters and members.
    CORVADlg& Dlg() { return s.Dlg(); }
    // The file list control of that dialog.
    CReportCtrl& List() { return s.Dlg().m_wndList; }

    // A row as the loader leaves it: Name, Path, a record, and the totals raised.
    int AddRow(const std::wstring& folder, const std::wstring& name, double sizeMB = 1.0, double seconds = 60.0)
    {
        // Allocated here and handed to the list as the row's item data; the dialog's commands read
        // size and duration from it.
        auto* record = new CFileRecord;
        // The size in MB that the status panes sum.
        record->m_dSizeMB = sizeMB;
        // The duration in seconds that the status panes sum.
        record->m_dDuration = seconds;
        // Inserting at GetItemCount appends; the record pointer goes in as the row's user data.
        int row = List().InsertItemEx(LVIF_TEXT, List().GetItemCount(), name.c_str(), 0, 0, 0, (DWORD_PTR)record);
        // The folder goes in COL_PATH, the name in the first column.
        List().SetItemText(row, COL_PATH, folder.c_str());
        // The dialog's totals are raised here because no loader runs: three rows of 1.5, 1.0 and
        // 2.0 MB read as "4.50 MB" only after these three additions.
        Dlg().m_nFileCount += 1;
        Dlg().m_dTotalSizeMB += sizeMB;
        Dlg().m_dTotalDuration += seconds;
        // The new row's index, for tests that rename or select it.
        return row;
    }
    // Clears selection and focus on every row, then selects only `rows`; an empty list leaves
    // nothing selected and no row focused.
    void SelectOnly(std::initializer_list<int> rows)
    {
        // Without this, rows selected by an earlier step would stay selected.
        List().SetItemStatesByFilter(RC_ITEM_ALL, RC_ITEM_UNSELECTED | RC_ITEM_UNFOCUSED);
        for (int r : rows)
            List().SetItemStates(r, RC_ITEM_SELECTED);
    }
    // Rename File on `row` alone, `name` typed into the editor it opens and the edit ended.
    void Rename(int row, const wchar_t* name)
    {
        // Rename File acts on the selection, so the row is selected alone first.
        SelectOnly({row});
        // The command opens the list's label editor on the row.
        s.SendCommand(ID_RENAME_FILE);
        // A fatal check inside a helper only leaves the helper, so callers wrap Rename in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(List().IsEditing());
        // Types the new name into the editor the command opened.
        List().GetEditor()->SetWindowText(name);
        // TRUE ends the edit and keeps the typed text, which hands the rename to the dialog.
        List().EndEdit(TRUE);
        // Lets the messages the edit raised be handled before the test checks the row and the
        // disk.
        MainDlgSession::Pump(10);
    }
    // Each row as a full path, folder plus name, in row order: "D:\\A\\" and "x.mp3" give
    // "D:\\A\\x.mp3".
    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> names;
        for (int i = 0; i < List().GetItemCount(); ++i)
            names.push_back(std::wstring(List().GetItemText(i, COL_PATH)) + List().GetItemText(i, COL_NAME).GetString());
        return names;
    }
    // Indices of the selected rows, in ascending order.
    std::vector<int> Selected()
    {
        std::vector<int> rows;
        for (int i = 0; i < List().GetItemCount(); ++i)
            if (List().GetItemState(i, LVIS_SELECTED))
                rows.push_back(i);
        return rows;
    }
    // The status pane's text as SB_GETTEXTW gives it; the buffer starts empty, so a pane with no
    // text returns "".
    std::wstring Pane(int pane)
    {
        wchar_t text[256] = L"";
        ::SendMessageW(s.StatusBar(), SB_GETTEXTW, pane, (LPARAM)text);
        return text;
    }
    // MAKEWPARAM carries the pane index in the low word and the buffer size of 256 characters in
    // the high word.
    std::wstring PaneTip(int pane)
    {
        wchar_t text[256] = L"";
        ::SendMessageW(s.StatusBar(), SB_GETTIPTEXTW, MAKEWPARAM(pane, 256), (LPARAM)text);
        return text;
    }

    // The open main window each test drives.
    MainDlgSession s;
};

// Three rows of 1000, 725.9 and 2000 seconds sum to 3725.9 s, which reads 01:02:05; sizes 1.5 +
// 1.0 + 2.0 read 4.50 MB.
TEST_F(ListCommandsWindow, StatusPanesShowTotalsAndSelection)
{
    AddRow(L"C:\\M\\", L"a.mp3", 1.5, 1000.0);
    AddRow(L"C:\\M\\", L"b.mp3", 1.0, 725.9);
    AddRow(L"C:\\M\\", L"c.mp3", 2.0, 2000.0);
    Dlg().UpdateStatusText();
    EXPECT_EQ(Pane(0), L"3 file(s)   4.50 MB   01:02:05");
    // The first pane's tooltip carries the same text as the pane.
    EXPECT_EQ(PaneTip(0), L"3 file(s)   4.50 MB   01:02:05");
    EXPECT_EQ(Pane(1), L"No file selected");

    // Select All fills the selection summary with the totals of all three rows.
    s.SendCommand(ID_SELECT_ALL);
    EXPECT_EQ(Pane(1), L"3 file(s) selected, 4.50 MB   01:02:05");
    // Reverse Select on a full selection leaves nothing selected.
    s.SendCommand(ID_REVERSE_SELECT);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(Pane(1), L"No file selected");
    // A click-like change of selection reaches the summary through the list's notification.
    List().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    MainDlgSession::Pump(20);
    // Row 2 alone: 2.0 MB and 2000 s, which is 33 minutes 20 seconds.
    EXPECT_EQ(Pane(1), L"1 file(s) selected, 2.00 MB   00:33:20");
    s.SendCommand(ID_SELECT_NONE);
    EXPECT_EQ(Pane(1), L"No file selected");

    // Timer 2 writes the totals alone.
    Dlg().m_nFileCount = 1;
    ::SendMessageW(s.Hwnd(), WM_TIMER, 2, 0);
    // With the count set to 1 the pane shows 1 file but still 4.50 MB, so this timer writes the
    // dialog's counters and does not recount the rows.
    EXPECT_EQ(Pane(0), L"1 file(s)   4.50 MB   01:02:05");
    // Restores the count so the rows and counters agree again before the removals.
    Dlg().m_nFileCount = 3;

    // An empty list: the removals change nothing and read "No file".
    s.SendCommand(ID_REMOVE_ALL);
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_EQ(Pane(0), L"No file");
    EXPECT_EQ(PaneTip(0), L"No file");
    // Remove All also clears the size total, not only the rows.
    EXPECT_EQ(Dlg().m_dTotalSizeMB, 0.0);
    // Each of these on an empty list must leave "No file" and a count of 0.
    for (UINT id : {ID_REMOVE_DEAD, ID_REMOVE_DUPLICATES, ID_REMOVE_ALL, ID_SELECT_NEXT}) {
        s.SendCommand(id);
        EXPECT_EQ(Pane(0), L"No file") << id;
        EXPECT_EQ(Dlg().m_nFileCount, 0) << id;
    }
}

// Five rows; Select Next on the last one wraps to the first.
TEST_F(ListCommandsWindow, SelectNextWrapsAndCollapsesASelection)
{
    for (int i = 0; i < 5; ++i)
        AddRow(L"C:\\M\\", std::to_wstring(i) + L".mp3");
    // Row 4 is the last of five.
    SelectOnly({4});
    s.SendCommand(ID_SELECT_NEXT);
    EXPECT_EQ(Selected(), std::vector<int>{0});
    // The target row also takes the focus.
    EXPECT_TRUE(List().GetItemState(0, LVIS_FOCUSED));
    s.SendCommand(ID_SELECT_NEXT);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    // Focus moves with the selection, leaving row 0.
    EXPECT_FALSE(List().GetItemState(0, LVIS_FOCUSED));
    // Two rows selected: Select Next goes to the first row, not past either.
    SelectOnly({1, 3});
    s.SendCommand(ID_SELECT_NEXT);
    EXPECT_EQ(Selected(), std::vector<int>{0});
    // Nothing selected: Select Next also starts from the first row.
    SelectOnly({});
    s.SendCommand(ID_SELECT_NEXT);
    EXPECT_EQ(Selected(), std::vector<int>{0});
    // The selection summary follows Select Next: one row with AddRow's defaults of 1.0 MB and 60
    // s.
    EXPECT_EQ(Pane(1), L"1 file(s) selected, 1.00 MB   00:01:00");
}

// Rows 0, 2 and 4 share one path and rows 1 and 3 another, when case is ignored.
TEST_F(ListCommandsWindow, RemoveDuplicatesKeepsTheFirstIgnoringCase)
{
    AddRow(L"D:\\A\\", L"x.mp3", 1.0);
    AddRow(L"C:\\", L"y.mp3", 2.0);
    AddRow(L"d:\\a\\", L"X.MP3", 4.0);
    AddRow(L"C:\\", L"Y.mp3", 8.0);
    AddRow(L"D:\\A\\", L"x.mp3", 16.0);
    s.SendCommand(ID_REMOVE_DUPLICATES);
    // The first of each path stays, in its place.
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"D:\\A\\x.mp3", L"C:\\y.mp3"}));
    EXPECT_EQ(Dlg().m_nFileCount, 2);
    // The kept rows weigh 1.0 and 2.0 MB; the 4, 8 and 16 MB duplicates leave the total.
    EXPECT_DOUBLE_EQ(Dlg().m_dTotalSizeMB, 3.0);
    // Two rows of 60 s each make 00:02:00.
    EXPECT_EQ(Pane(0), L"2 file(s)   3.00 MB   00:02:00");
}

TEST_F(ListCommandsWindow, RenameRefusesBadNamesAndRestoresTheCell)
{
    // Two real files, so a refused rename can be checked on disk and "taken.mp3" can collide.
    const std::wstring dir = testaudio::TempDir(L"rename");
    WriteFile(dir + L"\\song.mp3");
    WriteFile(dir + L"\\taken.mp3");
    const int row = AddRow(Folder(dir), L"song.mp3");
    AddRow(Folder(dir), L"taken.mp3");
    BoxAnswers boxes;

    // Path separators, drive parts, reserved characters, trailing dots or blanks, device names,
    // the empty name and a name already taken in the folder.
    const wchar_t* bad[] = {L"..\\up.mp3", L"sub\\x.mp3", L"a/b.mp3", L"C:\\x.mp3", L"a:b.mp3", L"a*.mp3",
                            L"a?.mp3",     L"a\"b.mp3",   L"a<b.mp3", L"a>b.mp3",   L"a|b.mp3", L"tab\t.mp3",
                            L".",          L"..",         L"x.mp3.",  L"x.mp3 ",    L"CON",     L"nul.mp3",
                            L"COM1.mp3",   L"lpt9",       L"",        L"taken.mp3"};
    // Each bad name must bring one untitled box, keep the cell's text and leave both files as they
    // were.
    for (const wchar_t* name : bad) {
        // Cleared each time so the check sees only this name's boxes.
        boxes.shown.clear();
        ASSERT_NO_FATAL_FAILURE(Rename(row, name)) << name;
        EXPECT_EQ(boxes.shown, std::vector<std::wstring>{L"|Fail to Rename File!"}) << name;
        EXPECT_EQ(List().GetItemText(row, COL_NAME), L"song.mp3") << name;
        EXPECT_TRUE(Exists(dir + L"\\song.mp3")) << name;
        EXPECT_TRUE(Exists(dir + L"\\taken.mp3")) << name;
    }
    // Nothing new appeared anywhere near the folder.
    EXPECT_EQ(FilesIn(dir), 2);

    boxes.shown.clear();
    // A name with a blank inside is accepted: no box, the cell changes and the file on disk moves.
    ASSERT_NO_FATAL_FAILURE(Rename(row, L"new name.mp3"));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(List().GetItemText(row, COL_NAME), L"new name.mp3");
    EXPECT_TRUE(Exists(dir + L"\\new name.mp3"));
    EXPECT_FALSE(Exists(dir + L"\\song.mp3"));
}

// The name under which folder `dir` holds `name` (the lookup ignores case); empty when none.
std::wstring NameOnDisk(const std::wstring& dir, const std::wstring& name)
{
    // Filled by the single lookup below.
    WIN32_FIND_DATAW fd;
    // The name carries no wildcard, so at most one entry matches, found regardless of case.
    HANDLE h = ::FindFirstFileW((dir + L"\\" + name).c_str(), &fd);
    // Empty when the folder holds no file of that name in any case.
    if (h == INVALID_HANDLE_VALUE) return std::wstring();
    ::FindClose(h);
    // cFileName is the name as stored on disk, so comparing it with the typed name checks the
    // letter case too.
    return fd.cFileName;
}

// A rename that changes only the letter case renames the file on disk too (under Wine a plain
// move answers success and keeps the old name), one after another on the same row; also for a
// name of 250 characters, in a short folder and in one deeper than MAX_PATH.
TEST_F(ListCommandsWindow, RenameThatChangesOnlyTheCaseRenamesTheFile)
{
    // 246 letters plus ".mp3" make a name of 250 characters.
    const std::wstring longName = std::wstring(246, L'n') + L".mp3";
    const std::wstring longUpper = std::wstring(246, L'N') + L".MP3";
    std::wstring deep = testaudio::TempDir(L"rename-case-deep");
    // Folder segments are added until the path alone is longer than MAX_PATH; each is made in
    // turn, since CreateDirectoryW creates only the last part of a path.
    while (deep.size() <= MAX_PATH) {
        deep += L"\\a-rather-long-folder-name";
        ::CreateDirectoryW(deep.c_str(), nullptr);
    }
    struct Case {
        std::wstring dir;
        std::vector<std::wstring> names;  // the first is the file's; each next one is typed
    } cases[] = {
        {testaudio::TempDir(L"rename-case"), {L"t1.mp3", L"T1.mp3", L"T1.MP3", L"t1.Mp3", L"t1.Mp3"}},
        {testaudio::TempDir(L"rename-case-long"), {longName, longUpper, longName}},
        {deep, {longName, longUpper}},
    };
    BoxAnswers boxes;
    for (const Case& c : cases) {
        // The trace reads as folder length plus name length, telling the three cases apart.
        SCOPED_TRACE(testing::Message() << c.dir.size() << " + " << c.names[0].size() << " characters");
        WriteFile(c.dir + L"\\" + c.names[0]);
        // The file is first checked to carry the exact starting case.
        ASSERT_EQ(NameOnDisk(c.dir, c.names[0]), c.names[0]);
        const int row = AddRow(Folder(c.dir), c.names[0]);
        // Each rename starts from the name the row holds after the one before; the last step in
        // the first case types the name the file already has.
        for (size_t i = 1; i < c.names.size(); ++i) {
            const std::wstring& name = c.names[i];
            ASSERT_NO_FATAL_FAILURE(Rename(row, name.c_str())) << i;
            // Boxes are never cleared in this loop, so this demands that no case and no step shows
            // a box.
            EXPECT_TRUE(boxes.shown.empty()) << i;
            EXPECT_EQ(std::wstring(List().GetItemText(row, COL_NAME).GetString()), name) << i;
            EXPECT_EQ(NameOnDisk(c.dir, name), name) << i;
        }
        // One file, no temporary left behind.
        EXPECT_EQ(FilesIn(c.dir), 1);
    }
}

// A change of case whose step from the temporary name fails (another program holds the file open
// without delete sharing) moves the file back; when that fails too, the row names the file as it
// is called now, the box says so, and a rename from that row gives the file the name wanted.
TEST_F(ListCommandsWindow, RenameThatChangesOnlyTheCaseAndCannotFinishKeepsTheRowTrue)
{
    struct Case {
        const char* what;
        // FailingMoves counts moves from 1; move 1 goes to the temporary name.
        std::set<int> failing;  // the moves that fail, counted from 1
        // Where the file should end up, and what its row should read.
        const wchar_t* onDisk;
    } cases[] = {
        {"the step from the temporary name fails", {2}, L"t1.mp3"},
        {"the move back fails as well", {2, 3}, L"~rename-1.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One folder per case, named by the number of failing moves, so the cases do not share
        // files.
        const std::wstring dir = testaudio::TempDir(L"rename-case-held-" + std::to_wstring(c.failing.size()));
        WriteFile(dir + L"\\t1.mp3");
        const int row = AddRow(Folder(dir), L"t1.mp3");
        BoxAnswers boxes;
        {
            FailingMoves moves(c.failing);
            ASSERT_TRUE(moves.Hooked());
            ASSERT_NO_FATAL_FAILURE(Rename(row, L"T1.mp3"));
            // Even in the first case three moves are made: to the temporary name, the failed move
            // on, and the move back.
            EXPECT_EQ(moves.Calls(), 3) << "to the temporary name, on to the new one, and back";
        }
        EXPECT_EQ(NameOnDisk(dir, c.onDisk), std::wstring(c.onDisk));
        EXPECT_EQ(FilesIn(dir), 1);
        EXPECT_EQ(std::wstring(List().GetItemText(row, COL_NAME).GetString()), c.onDisk);
        ASSERT_EQ(boxes.shown.size(), 1u);
        const std::wstring& shown = boxes.shown[0];
        // When the move back succeeds, the file keeps its old name and the box is the plain one.
        if (c.failing.size() == 1) {
            EXPECT_EQ(shown, L"|Fail to Rename File!");
            continue;
        }
        // What happened, why, and where the file is.
        const std::wstring head = L"|Fail to Rename File!\n\n";
        const std::wstring tail = L"\n\nThe file is now named \"~rename-1.mp3\".";
        EXPECT_EQ(shown.substr(0, head.size()), head) << shown;
        // Requires text between the head and the tail, the part saying why the move failed.
        ASSERT_GT(shown.size(), head.size() + tail.size()) << shown;
        // The tail names the temporary name the file now has.
        EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail) << shown;

        // The row now reads "~rename-1.mp3", so a rename from it starts from the file's real name.
        boxes.shown.clear();
        ASSERT_NO_FATAL_FAILURE(Rename(row, L"T1.mp3"));
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(NameOnDisk(dir, L"T1.mp3"), L"T1.mp3");
        EXPECT_EQ(FilesIn(dir), 1);
    }
}

TEST_F(ListCommandsWindow, DeleteFilesKeepsTheRowOfAFileThatCouldNotBeDeleted)
{
    // Four rows: a file to delete, one held open, one left unselected, and one already gone from
    // disk.
    const std::wstring dir = testaudio::TempDir(L"delete");
    WriteFile(dir + L"\\free.mp3");
    WriteFile(dir + L"\\locked.mp3");
    WriteFile(dir + L"\\kept.mp3");
    AddRow(Folder(dir), L"free.mp3", 1.0);
    AddRow(Folder(dir), L"locked.mp3", 2.0);
    AddRow(Folder(dir), L"kept.mp3", 4.0);
    AddRow(Folder(dir), L"gone.mp3", 8.0); // listed, but no longer on disk
    // Share mode 0 holds the file open without delete sharing, so deleting it must fail.
    HANDLE lock = ::CreateFileW((dir + L"\\locked.mp3").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);

    {
        // No row selected: a titled warning and no question.
        BoxAnswers boxes;
        SelectOnly({});
        s.SendCommand(ID_DELETE_FILES);
        EXPECT_EQ(boxes.shown, std::vector<std::wstring>{L"Confirmation|Please select ONE file First!"});
        EXPECT_EQ(boxes.types, std::vector<UINT>{MB_OK | MB_ICONEXCLAMATION});
    }
    {
        // Answering No deletes nothing and keeps every row.
        BoxAnswers boxes(IDNO);
        SelectOnly({0, 1, 3});
        s.SendCommand(ID_DELETE_FILES);
        EXPECT_EQ(boxes.shown, std::vector<std::wstring>{L"Confirmation|Permanently Delete the File(s), Are You Sure?"});
        EXPECT_EQ(List().GetItemCount(), 4);
        EXPECT_TRUE(Exists(dir + L"\\free.mp3"));
    }
    // The selection {0, 1, 3} from the block above still stands; this time Yes is answered.
    BoxAnswers boxes(IDYES);
    s.SendCommand(ID_DELETE_FILES);
    ::CloseHandle(lock);
    // Two boxes: the confirmation, then the failure report.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_NE(boxes.shown[1].find(L"Fail to Delete File(s)!"), std::wstring::npos);
    // The report names the file it could not delete.
    EXPECT_NE(boxes.shown[1].find(dir + L"\\locked.mp3"), std::wstring::npos);
    // The rows of the deleted file and of the already missing one go; the held file's row stays,
    // as does the unselected one.
    EXPECT_EQ(Names(), (std::vector<std::wstring>{dir + L"\\locked.mp3", dir + L"\\kept.mp3"}));
    EXPECT_FALSE(Exists(dir + L"\\free.mp3"));
    EXPECT_TRUE(Exists(dir + L"\\locked.mp3"));
    EXPECT_TRUE(Exists(dir + L"\\kept.mp3"));
    // The kept rows weigh 2.0 and 4.0 MB.
    EXPECT_DOUBLE_EQ(Dlg().m_dTotalSizeMB, 6.0);
    EXPECT_EQ(Pane(0), L"2 file(s)   6.00 MB   00:02:00");
}

TEST_F(ListCommandsWindow, OpenRemovesAMissingFileOnYesAndRefreshesTheStatusLine)
{
    const std::wstring dir = testaudio::TempDir(L"open");
    WriteFile(dir + L"\\here.mp3");
    AddRow(Folder(dir), L"here.mp3", 1.0);
    AddRow(Folder(dir), L"missing.mp3", 2.0);
    Dlg().UpdateStatusText();

    SelectOnly({0});
    s.SendCommand(ID_OPEN);
    // The session records each shell open as "verb|file".
    EXPECT_EQ(s.shellOpened, std::vector<std::wstring>{L"open|" + dir + L"\\here.mp3"});
    s.SendCommand(ID_OPEN_CONTAINING_FOLDER);
    // The containing folder is opened with its trailing backslash.
    EXPECT_EQ(s.shellOpened.back(), L"open|" + Folder(dir));

    {
        // No application for the file: say so, then show its folder.
        static std::vector<std::wstring> opened;
        opened.clear();
        auto saved = g_pfnShellOpen;
        // Swaps the shell-open function for one that records the call instead of opening.
        g_pfnShellOpen = [](HWND, LPCWSTR verb, LPCWSTR file) {
            opened.push_back(std::wstring(verb) + L"|" + file);
            // The first call answers SE_ERR_NOASSOC; later ones answer 42, above 32, which
            // ShellExecute reads as success.
            return (HINSTANCE)(INT_PTR)(opened.size() == 1 ? SE_ERR_NOASSOC : 42);
        };
        BoxAnswers boxes;
        s.SendCommand(ID_OPEN);
        // Restored at once, before any check, so the later opens go through the session's recorder
        // again.
        g_pfnShellOpen = saved;
        EXPECT_EQ(boxes.shown,
                  std::vector<std::wstring>{L"|There is no application associated with the given file name extension."});
        // After the box the command opens the file's folder instead.
        EXPECT_EQ(opened, (std::vector<std::wstring>{L"open|" + dir + L"\\here.mp3", L"open|" + Folder(dir)}));
    }

    {
        // The missing file: No keeps its row.
        BoxAnswers boxes(IDNO);
        SelectOnly({1});
        s.SendCommand(ID_OPEN);
        EXPECT_EQ(boxes.shown, std::vector<std::wstring>{L"|File NOT Found!  Remove It from the List?"});
        EXPECT_EQ(List().GetItemCount(), 2);
    }
    // Yes removes the row and the totals are recomputed.
    BoxAnswers boxes(IDYES);
    s.SendCommand(ID_OPEN);
    EXPECT_EQ(Names(), std::vector<std::wstring>{dir + L"\\here.mp3"});
    EXPECT_EQ(Pane(0), L"1 file(s)   1.00 MB   00:01:00");
    // Still only the two opens from above: neither the hooked calls nor the missing file reached
    // the session's recorder.
    EXPECT_EQ(s.shellOpened.size(), 2u);
}

TEST_F(ListCommandsWindow, RemoveDeadGoesByTheFileOnDisk)
{
    const std::wstring dir = testaudio::TempDir(L"dead");
    WriteFile(dir + L"\\a.mp3");
    // Only a.mp3 exists on disk; x.mp3 and y.mp3 are listed without files.
    AddRow(Folder(dir), L"x.mp3");
    AddRow(Folder(dir), L"a.mp3");
    AddRow(Folder(dir), L"y.mp3");
    // The record's dead flag is set on the row whose file exists; the removal ignores it and keeps
    // the row.
    reinterpret_cast<CFileRecord*>(List().GetItemUserData(1))->m_bDead = TRUE; // no part in it
    // The selected rows are the missing files; the removal must not act on the selection, and the
    // summary ends empty.
    SelectOnly({0, 2});
    s.SendCommand(ID_REMOVE_DEAD);
    EXPECT_EQ(Names(), std::vector<std::wstring>{dir + L"\\a.mp3"});
    EXPECT_EQ(Pane(0), L"1 file(s)   1.00 MB   00:01:00");
    EXPECT_EQ(Pane(1), L"No file selected");

    // b.mp3 and c.mp3 join a.mp3, so the rows are a, b, c.
    AddRow(Folder(dir), L"b.mp3", 2.0);
    AddRow(Folder(dir), L"c.mp3", 4.0);
    SelectOnly({0, 2});
    // Removing rows 0 and 2 leaves b.mp3 alone, at 2.00 MB and 60 s.
    s.SendCommand(ID_REMOVE_SELECTED);
    EXPECT_EQ(Names(), std::vector<std::wstring>{dir + L"\\b.mp3"});
    EXPECT_EQ(Pane(0), L"1 file(s)   2.00 MB   00:01:00");
}

TEST_F(ListCommandsWindow, HelpContentOpensTheHelpFileOrSaysItIsMissing)
{
    const std::wstring dir = testaudio::TempDir(L"help");
    // The help file is looked up in g_strExeDir; the test points it at an empty temporary folder.
    const CString savedExeDir = g_strExeDir;
    g_strExeDir = dir.c_str();
    {
        BoxAnswers boxes;
        s.SendCommand(ID_HELP_CONTENT);
        ASSERT_EQ(boxes.shown.size(), 1u);
        // The box names the full path that was looked for.
        EXPECT_NE(boxes.shown[0].find(dir + L"\\Help.chm"), std::wstring::npos);
        // Without the file nothing is opened.
        EXPECT_TRUE(s.shellOpened.empty());
    }
    // Once the file exists the same command opens it through the shell with no box.
    WriteFile(dir + L"\\Help.chm");
    BoxAnswers boxes;
    s.SendCommand(ID_HELP_CONTENT);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(s.shellOpened, std::vector<std::wstring>{L"open|" + dir + L"\\Help.chm"});
    // Put back so later tests find the real folder.
    g_strExeDir = savedExeDir;
}

TEST_F(ListCommandsWindow, TooltipsShowTheCommandPromptsWhole)
{
    // The tooltip window is only the sender the notifications name.
    HWND tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, s.Hwnd(), nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    // A button window with a command id, as a tool given by its window.
    HWND button = ::CreateWindowExW(0, L"BUTTON", L"", WS_CHILD, 0, 0, 10, 10, s.Hwnd(), (HMENU)(UINT_PTR)ID_OPEN,
                                    nullptr, nullptr);
    // Each case sends one TTN_NEEDTEXTW for a command id, or a window with that id.
    struct Case {
        UINT_PTR idFrom;
        UINT flags;
        const wchar_t* text;  // nullptr: no text given
    } cases[] = {
        {ID_OPEN, 0, L"Open the selected file"},
        {(UINT_PTR)button, TTF_IDISHWND, L"Open the selected file"},
        {ID_SELECT_ALL, 0, L"Select all files in the current file list"},
        {0, 0, nullptr},
        {4321, 0, nullptr},  // no such string
    };
    for (const Case& c : cases) {
        // Zeroed, so lpszText stays null unless the dialog fills it in.
        NMTTDISPINFOW info = {};
        info.hdr.hwndFrom = tip;
        info.hdr.idFrom = c.idFrom;
        info.hdr.code = TTN_NEEDTEXTW;
        // Tells the dialog whether idFrom is an id or a window handle.
        info.uFlags = c.flags;
        ::SendMessageW(s.Hwnd(), WM_NOTIFY, 0, (LPARAM)&info);
        if (c.text)
            EXPECT_STREQ(info.lpszText, c.text) << c.idFrom;
        else
            EXPECT_EQ(info.lpszText, nullptr) << c.idFrom;
    }
    ::DestroyWindow(button);
    ::DestroyWindow(tip);
}

TEST_F(ListCommandsWindow, CreateFolderMakesANewFolderUnderTheTreeSelection)
{
    // A leftover "New Folder" from an earlier run is removed first, so the command's folder is the
    // one found.
    const std::wstring dir = testaudio::TempDir(L"mkdir");
    ::RemoveDirectoryW((dir + L"\\New Folder").c_str());
    // The command makes its folder under the tree's selected path.
    ASSERT_NE(Dlg().m_wndTree.SetSelectedPath(dir.c_str()), nullptr);
    s.SendCommand(ID_CREATE_FOLDER);
    const DWORD attributes = ::GetFileAttributesW((dir + L"\\New Folder").c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // Ends any label edit still open in the tree, dropping its text, before the folder is removed.
    TreeView_EndEditLabelNow(s.Tree(), TRUE);
    ::RemoveDirectoryW((dir + L"\\New Folder").c_str());
}

TEST_F(ListCommandsWindow, DestroyWithRowsTakesTheBusyIndicatorAlongAndTheWindowOpensAgain)
{
    // Rows that must go with the destroyed window.
    AddRow(L"C:\\M\\", L"a.mp3");
    AddRow(L"C:\\M\\", L"b.mp3");
    // The busy indicator window exists while the main window is open.
    ASSERT_NE(g_dlgProcessing.m_hWnd, nullptr);
    // WM_DESTROY without WM_CLOSE.
    s.Destroy();
    // Destroying the main window also destroys the busy indicator.
    EXPECT_EQ(g_dlgProcessing.m_hWnd, nullptr);
    // A second Open must succeed and create the busy indicator again, with an empty list and a
    // zero count.
    ASSERT_TRUE(s.Open());
    EXPECT_NE(g_dlgProcessing.m_hWnd, nullptr);
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_EQ(Dlg().m_nFileCount, 0);
}

// A drop target window beside the list, as Explorer's folder window would be. It takes the
// dragged file list; in `move` mode it moves the files away itself and answers "no effect", as the
// shell does for an optimised move on Windows of the NT family.
class FileDropWindow : public IDropTarget {
public:
    // Registers its class, shows a visible topmost window at (40, 420), 200 by 160 pixels, and
    // makes it a drop target.
    FileDropWindow(bool move, const std::wstring& moveTo) : m_move(move), m_moveTo(moveTo)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = (HBRUSH)::GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = L"SundralListDropTarget";
        ::RegisterClassW(&wc);
        // Topmost and visible, so the drag driven by real mouse input reaches it above the main
        // window.
        hwnd = ::CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"drop here", WS_POPUP | WS_VISIBLE, 40, 420, 200,
                                 160, nullptr, nullptr, wc.hInstance, nullptr);
        ::RegisterDragDrop(hwnd, this);
    }
    // Drops are revoked before the window they are registered on is destroyed.
    ~FileDropWindow()
    {
        ::RevokeDragDrop(hwnd);
        ::DestroyWindow(hwnd);
    }
    // The window's centre in screen coordinates, the point the drag lets go at.
    POINT Centre() const
    {
        RECT r;
        ::GetWindowRect(hwnd, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    HWND hwnd = nullptr;
    // Each dropped path, as DragQueryFileW reads it.
    std::vector<std::wstring> dropped;
    // Whether the data object also offered the program's own drag format.
    bool sawInternalFormat = false;
    // Whether the source ever allowed more than a copy.
    bool offeredMoveOrLink = false;
    // The CF_HDROP block's bytes, whole.
    std::vector<BYTE> rawBlock;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDropTarget) {
            *ppv = static_cast<IDropTarget*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the test's stack, so the counts are fixed and Release never frees it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Records what the source allows before narrowing it.
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override
    {
        // Stays true once any entry offers a move or a link.
        offeredMoveOrLink = offeredMoveOrLink || (*effect & (DROPEFFECT_MOVE | DROPEFFECT_LINK));
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override
    {
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    // Takes the file list, and in move mode moves the files away itself.
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        FORMATETC internal = {(CLIPFORMAT)g_cfInternalDrag, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        // Only checks the internal format is offered; its data is not read.
        sawInternalFormat = data->QueryGetData(&internal) == S_OK;
        FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium = {};
        if (data->GetData(&format, &medium) == S_OK) {
            const BYTE* bytes = static_cast<const BYTE*>(::GlobalLock(medium.hGlobal));
            // GlobalSize gives the whole block, trailing NULs included.
            rawBlock.assign(bytes, bytes + ::GlobalSize(medium.hGlobal));
            ::GlobalUnlock(medium.hGlobal);
            HDROP drop = static_cast<HDROP>(medium.hGlobal);
            wchar_t name[MAX_PATH];
            // 0xFFFFFFFF as index asks DragQueryFileW for the file count.
            for (UINT i = 0, n = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0); i < n; ++i) {
                ::DragQueryFileW(drop, i, name, MAX_PATH);
                dropped.push_back(name);
                // Each file moves into m_moveTo under its own name.
                if (m_move)
                    ::MoveFileW(name, (m_moveTo + L"\\" + ::PathFindFileNameW(name)).c_str());
            }
            ::ReleaseStgMedium(&medium);
        }
        *effect = m_move ? DROPEFFECT_NONE : DROPEFFECT_COPY;
        return S_OK;
    }

private:
    bool m_move;
    std::wstring m_moveTo;
};

// Presses the left button on `from`, drags to `to` in small steps and lets go, from another
// thread and through the real input queue, while this thread serves the window (the list's drag
// detection and the drag loop run inside its message handling).
void DragWithMouse(POINT from, POINT to)
{
    // Set by the mouse thread after the button is released.
    std::atomic<bool> done{false};
    // Input comes from a second thread because the drag loop runs inside this thread's message
    // handling and would block a sender here.
    std::thread mouse([&] {
        auto send = [](DWORD flags, POINT p) {
            INPUT in = {};
            in.type = INPUT_MOUSE;
            // Absolute input runs from 0 to 65535 across the primary screen: x = 960 on a
            // 1920-pixel screen gives 960 * 65535 / 1919 = 32784.
            in.mi.dx = p.x * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1);
            in.mi.dy = p.y * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1);
            // Each event also moves the pointer, so the button changes at point p.
            in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
            ::SendInput(1, &in, sizeof(in));
            ::Sleep(40);
        };
        // The pointer goes to the row first, then the button is pressed there.
        send(0, from);
        send(MOUSEEVENTF_LEFTDOWN, from);
        // Twelve steps from start to target, so the list's drag detection sees the pointer move
        // away while the button is down.
        const int steps = 12;
        for (int i = 1; i <= steps; ++i)
            send(0, POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        send(0, to);
        // Letting go at the target makes the drop.
        send(MOUSEEVENTF_LEFTUP, to);
        done = true;
    });
    // This thread serves the window until the mouse thread is done, for at most 10 seconds.
    MainDlgSession::PumpUntil([&] { return done.load(); }, 10000);
    mouse.join();
    // Lets the messages after the drop, such as the removal of moved rows, be handled.
    MainDlgSession::Pump(200);
}

TEST_F(ListCommandsWindow, DragOutCopiesTheSelectedFilesAndAMoveTakesTheirRows)
{
    const std::wstring dir = testaudio::TempDir(L"dragout");
    const std::wstring away = testaudio::TempDir(L"dragout-away");
    WriteFile(dir + L"\\one.mp3");
    WriteFile(dir + L"\\two.mp3");
    AddRow(Folder(dir), L"one.mp3", 1.0);
    AddRow(Folder(dir), L"two.mp3", 2.0);
    AddRow(Folder(dir), L"three.mp3", 4.0);
    Dlg().UpdateStatusText();
    RECT row;
    ListView_GetItemRect(s.List(), 0, &row, LVIR_LABEL);
    // 20 pixels into the first row's label, at its middle height, then turned to screen
    // coordinates for SendInput.
    POINT from = {row.left + 20, (row.top + row.bottom) / 2};
    ::ClientToScreen(s.List(), &from);

    {
        FileDropWindow copyTarget(false, L"");
        SelectOnly({0});
        DragWithMouse(from, copyTarget.Centre());
        // Only the selected row's file is dragged.
        ASSERT_EQ(copyTarget.dropped, std::vector<std::wstring>{dir + L"\\one.mp3"});
        EXPECT_TRUE(copyTarget.sawInternalFormat);
        EXPECT_FALSE(copyTarget.offeredMoveOrLink) << "only a copy is offered";
        // A copy leaves every row.
        EXPECT_EQ(List().GetItemCount(), 3);
    }
    {
        // The moving target takes both files away and answers "no effect": their rows go.
        FileDropWindow moveTarget(true, away);
        // Both files with an existing file on disk are dragged; the row of three.mp3 is left out.
        SelectOnly({0, 1});
        DragWithMouse(from, moveTarget.Centre());
        EXPECT_EQ(moveTarget.dropped, (std::vector<std::wstring>{dir + L"\\one.mp3", dir + L"\\two.mp3"}));
        EXPECT_FALSE(Exists(dir + L"\\one.mp3"));
        // Never dragged, never removed.
        EXPECT_EQ(Names(), std::vector<std::wstring>{dir + L"\\three.mp3"}); // never dragged, never removed
        EXPECT_EQ(Dlg().m_nFileCount, 1);
        // The one row left weighs 4.0 MB and 60 s.
        EXPECT_EQ(Pane(0), L"1 file(s)   4.00 MB   00:01:00");
    }
}

// A loader that runs until the test lets it end.
UINT WaitForRelease(LPVOID event)
{
    ::WaitForSingleObject((HANDLE)event, 10000);
    return 0;
}

TEST_F(ListCommandsWindow, CommandsLeaveARunningLoaderAndItsRowsAlone)
{
    const std::wstring dir = testaudio::TempDir(L"loading");
    WriteFile(dir + L"\\a.mp3");
    AddRow(Folder(dir), L"a.mp3");
    // The same path twice, so Remove Duplicates has something to do.
    AddRow(Folder(dir), L"a.mp3");
    // A file not on disk, so Remove Dead has something to do.
    AddRow(Folder(dir), L"dead.mp3");
    // Manual reset: once set, the event stays set.
    HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Started suspended so m_bAutoDelete can be cleared first; otherwise MFC could free the thread
    // object when the thread ends, before the test waits on its handle.
    CWinThread* loader = AfxBeginThread(WaitForRelease, release, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(loader, nullptr);
    loader->m_bAutoDelete = FALSE;
    loader->ResumeThread();
    // The dialog is made to see a load in progress.
    Dlg().m_pLoaderThread = loader;
    Dlg().m_bLoading = TRUE;

    // Ctrl+A selects and does not stop the load.
    ::SetFocus(s.List());
    // Ctrl+A on the focused list selects every row.
    s.PressKey('A', {VK_CONTROL});
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(Dlg().m_bLoading);
    s.SendCommand(ID_SELECT_NEXT);
    s.SendCommand(ID_SELECT_ALL);
    EXPECT_TRUE(Dlg().m_bLoading);

    {
        BoxAnswers boxes(IDYES);
        // Each of these must leave the rows, the count and the loading flag; Yes is answered to
        // any question.
        for (UINT id : {ID_REMOVE_SELECTED, ID_REMOVE_DEAD, ID_REMOVE_DUPLICATES, ID_REMOVE_ALL, ID_DELETE_FILES}) {
            s.SendCommand(id);
            EXPECT_EQ(List().GetItemCount(), 3) << id;
            EXPECT_EQ(Dlg().m_nFileCount, 3) << id;
            EXPECT_TRUE(Dlg().m_bLoading) << id;
        }
        // The delete command also left the file on disk.
        EXPECT_TRUE(Exists(dir + L"\\a.mp3"));
    }

    ::SetEvent(release);
    ::WaitForSingleObject(loader->m_hThread, 5000);
    // Once the loader has ended the same command works.
    s.SendCommand(ID_REMOVE_DUPLICATES);
    // One of the two a.mp3 rows goes.
    EXPECT_EQ(List().GetItemCount(), 2);
    Dlg().m_bLoading = FALSE;
    Dlg().m_pLoaderThread = nullptr;
    // The object is freed here, since auto-delete was turned off.
    delete loader;
    ::CloseHandle(release);
}

}  // namespace
