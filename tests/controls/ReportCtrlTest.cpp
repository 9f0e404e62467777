// The report list as a real window: sorting by header clicks, moving rows, states, colours,
// hidden columns, the in-place editor, the empty-list tip and calls from another thread.
#include <gtest/gtest.h>
#include <afxwin.h>
#include <afxcmn.h>
#include <atomic>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <thread>
#include <vector>
#include "ReportCtrl.h"
#include "ControlsTestSupport.h"
#include "Screenshot.h"

namespace
{
// Column indices the tests use: 0 is the name, 8 the title, 12 the size, 15 the frequency that
// AddRow writes the rate to, and 17 the last. Only column 2 is created right-aligned.
const int COLUMN_COUNT = 18;
const wchar_t* const COLUMN_NAMES[COLUMN_COUNT] = {
    L"Name",   L"Path",    L"Type",     L"Tag",           L"Artist",   L"Album Artist",
    L"Album",  L"Track",   L"Title",    L"Genre",         L"Date",     L"Comment",
    L"Size(MB)", L"Last Modified", L"Duration", L"Frequency", L"Channel", L"Bitrate",
};
// Width every column is created with, and the width ShowColumn brings a hidden column back to. 18
// columns of 60 pixels make 1080, wider than the 600-pixel list, so the horizontal scroll bar
// shows.
const int COLUMN_WIDTH = 60;

// In-memory template of an empty popup dialog.
std::vector<WORD> EmptyDialogTemplate()
{
    // DLGTEMPLATE is 18 bytes, nine WORDs, zeroed first so the item count and the extended style
    // are 0. The variable-length parts follow as WORDs, in the order the dialog manager reads
    // them.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    DLGTEMPLATE* t = reinterpret_cast<DLGTEMPLATE*>(words.data());
    t->style = WS_POPUP | DS_SETFONT;  // shown only where pixels are looked at
    t->x = 0;
    t->y = 0;
    t->cx = 420;
    t->cy = 260;
    // A 0 word for the menu, the class and the title each means none.
    words.push_back(0);  // menu
    words.push_back(0);  // class
    words.push_back(0);  // title
    // DS_SETFONT requires the point size and then the face name, ended by a 0 word, after the
    // title.
    words.push_back(8);  // font size
    for (const wchar_t* c = L"MS Shell Dlg"; *c; ++c)
        words.push_back(*c);
    words.push_back(0);
    return words;
}

// The dialog that owns the list: it records what the list tells it.
class ReportHost : public CDialog
{
public:
    // Snapshot taken inside the WM_REPORT_ITEM_EDITED handler. It holds the cell text as the list
    // has it at that moment, whether the list still reported an open edit then, and the thread the
    // message came on.
    struct Edited
    {
        int row, column;
        CString cellText;
        BOOL listStillEditing;
        DWORD threadId;
    };
    // (column, ascending) of each WM_REPORT_SORTED; a descending sort by frequency appears as (15,
    // 0).
    std::vector<std::pair<WPARAM, LPARAM>> sorted;
    std::vector<Edited> edited;
    // (row, mouse message) of each WM_REPORT_CHECK_CHANGED, such as (2, WM_LBUTTONDOWN) for a
    // click on the check box of row 2.
    std::vector<std::pair<WPARAM, LPARAM>> checks;
    int drags = 0;
    // Set by the fixture before any message can arrive; OnEdited reads the edited cell through it.
    CReportCtrl* list = nullptr;
    bool revertEdits = false;
    // Runs after an edit was recorded, as an owner that changes the list on an edit would.
    std::function<void()> afterEdit;

protected:
    afx_msg LRESULT OnSorted(WPARAM wParam, LPARAM lParam)
    {
        sorted.push_back({wParam, lParam});
        return 0;
    }
    afx_msg LRESULT OnEdited(WPARAM wParam, LPARAM lParam)
    {
        // wParam points to two ints, the row and then the column. They are read at once and not
        // kept.
        const int* cell = reinterpret_cast<const int*>(wParam);
        EXPECT_EQ((HWND)lParam, list->m_hWnd);
        // The text is read here, before the owner's reactions (revertEdits, afterEdit) can change
        // the cell or the row.
        edited.push_back({cell[0], cell[1], list->GetItemText(cell[0], cell[1]), list->IsEditing(), ::GetCurrentThreadId()});
        if (revertEdits)  // as a failed rename puts the old name back
            list->SetItemText(cell[0], cell[1], L"reverted");
        if (afterEdit)
            afterEdit();
        return 0;
    }
    afx_msg LRESULT OnCheckChanged(WPARAM wParam, LPARAM lParam)
    {
        checks.push_back({wParam, lParam});
        return 0;
    }
    // Counts LVN_BEGINDRAG from the list with id 1001, the id SetUp creates it with.
    afx_msg void OnBeginDrag(NMHDR*, LRESULT*) { ++drags; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReportHost, CDialog)
    ON_MESSAGE(WM_REPORT_SORTED, OnSorted)
    ON_MESSAGE(WM_REPORT_ITEM_EDITED, OnEdited)
    ON_MESSAGE(WM_REPORT_CHECK_CHANGED, OnCheckChanged)
    ON_NOTIFY(LVN_BEGINDRAG, 1001, OnBeginDrag)
END_MESSAGE_MAP()

// The list's sort keys as (column, ascending) pairs, and a way to store some.
typedef std::vector<std::pair<int, BOOL>> KeyList;
// Also called from the loading thread in SortKeysAreReadAndReplacedOnTheListsThread, so it touches
// the list only through GetSortKeys.
KeyList KeysOf(const CReportCtrl& list)
{
    CSortKeyArray keys;
    list.GetSortKeys(keys);
    KeyList out;
    for (INT_PTR i = 0; i < keys.GetSize(); ++i)
        out.push_back({keys[i].column, keys[i].ascending});
    return out;
}
// Replaces the stored keys with these, in the given order, through one SetSortKeys call.
void StoreKeys(CReportCtrl& list, const KeyList& keys)
{
    CSortKeyArray stored;
    for (const auto& key : keys)
        stored.Add(ColumnSortInfo{key.first, key.second});
    list.SetSortKeys(stored);
}

// Serves every message already queued and returns as soon as the queue is empty; it never waits.
void Pump()
{
    MSG msg;
    while (::PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Serves this thread's messages until `done` or the time is up; true when `done`.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = ::GetTickCount();
    // done is checked before each round, so a condition that already holds returns at once.
    // Between rounds the thread waits at most 10 ms and wakes early for any input or sent message.
    while (!done())
    {
        if (::GetTickCount() - start >= timeoutMs)
            return false;
        Pump();
        ::MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

class ReportCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset before each test, since several tests end by expecting it to be FALSE after the
        // list's work.
        g_bBusy = FALSE;
        dialogTemplate = EmptyDialogTemplate();
        ASSERT_TRUE(host.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(dialogTemplate.data()), nullptr));
        host.list = &list;
        CRect rect(0, 0, 600, 380);
        // Only WS_BORDER is asked for. ReportStyleIsForcedWhateverTheCreatorAsks shows that the
        // list itself adds child, visible, report view and both scroll bars.
        ASSERT_TRUE(list.Create(WS_BORDER, &rect, &host, 1001));
        for (int c = 0; c < COLUMN_COUNT; ++c)
            ASSERT_EQ(list.InsertColumnEx(c, COLUMN_NAMES[c], c == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT, COLUMN_WIDTH), c);
        // From here on the host receives the WM_REPORT_* messages its map records.
        list.SetNotifyWnd(&host);
        Pump();
    }

    void TearDown() override
    {
        // The list goes first, while its parent still exists; Pump then serves whatever the
        // destruction posted.
        list.DestroyWindow();
        host.DestroyWindow();
        Pump();
    }

    // Appends a row whose record and cells carry these values.
    int AddRow(const wchar_t* name, UINT32 rate = 0, BOOL dead = FALSE)
    {
        // A deque keeps every earlier record at its address when a new one is added at the back.
        // The list holds these addresses as user data, and byName and the tests compare against
        // them.
        records.emplace_back();
        CFileRecord& record = records.back();
        record.m_nRate = rate;
        record.m_bDead = dead;
        int row = list.InsertItemEx(LVIF_TEXT, list.GetItemCount(), name, 0, 0, 0, (DWORD_PTR)&record);
        CString rateText;
        rateText.Format(L"%u", rate);
        // The rate is written into column 15 as text. As numbers, 8000 < 22050 < 44100 < 48000,
        // but as text 8000 would sort last; the frequency sort in the first test tells the two
        // apart.
        list.SetItemText(row, 15, rateText);
        // Names are matched exactly, so B.mp3 and b.mp3 keep separate entries.
        byName[name] = &record;
        return row;
    }

    std::vector<CString> Names()
    {
        std::vector<CString> names;
        for (int i = 0; i < list.GetItemCount(); ++i)
            names.push_back(list.GetItemText(i, 0));
        return names;
    }

    int RowOf(const wchar_t* name)
    {
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemText(i, 0) == name)
                return i;
        return -1;
    }

    void ClickHeader(int column)
    {
        // Built in the form the list view sends LVN_COLUMNCLICK to its parent, and sent to the
        // host. Pump then serves whatever the handling posted.
        NMLISTVIEW nm = {};
        nm.hdr.hwndFrom = list.m_hWnd;
        nm.hdr.idFrom = 1001;
        nm.hdr.code = LVN_COLUMNCLICK;
        nm.iItem = -1;
        nm.iSubItem = column;
        host.SendMessage(WM_NOTIFY, 1001, (LPARAM)&nm);
        Pump();
    }

    // Sends a header notification about one column to the list, as the header does.
    LRESULT HeaderNotify(UINT code, int column, HDITEMW* pItem = nullptr)
    {
        // The header is the list's child and notifies the list, so this goes to the list, not to
        // the host. The item is copied in and back out, so an HDN_ENDDRAG caller sees what the
        // handler left in it.
        HWND header = (HWND)list.SendMessage(LVM_GETHEADER);
        HDITEMW item = {};
        if (pItem)
            item = *pItem;
        NMHEADERW nm = {};
        nm.hdr.hwndFrom = header;
        nm.hdr.idFrom = ::GetDlgCtrlID(header);
        nm.hdr.code = code;
        nm.iItem = column;
        nm.pitem = &item;
        LRESULT result = list.SendMessage(WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
        if (pItem)
            *pItem = item;
        return result;
    }

    BOOL Key(UINT key)
    {
        MSG msg = {};
        // The editor when it has a window, else the list; AfxPreTranslateMessage walks from that
        // window up through its parents. A key nothing handles is not dispatched here, so only
        // handling done in PreTranslateMessage counts.
        msg.hwnd = list.GetEditor()->m_hWnd ? list.GetEditor()->m_hWnd : list.m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        BOOL handled = ::AfxPreTranslateMessage(&msg);  // the walk from the focus window up
        Pump();
        return handled;
    }

    std::vector<int> ColumnOrder()
    {
        std::vector<int> order(COLUMN_COUNT);
        // Visual order of the 18 columns: entry 0 is the index of the leftmost column.
        list.GetColumnOrderArray(order.data(), COLUMN_COUNT);
        return order;
    }

    std::vector<WORD> dialogTemplate;
    ReportHost host;
    CReportCtrl list;
    std::deque<CFileRecord> records;
    std::map<CString, CFileRecord*> byName;
};
}

TEST_F(ReportCtrlTest, HeaderClicksSortAndRecordsColoursAndChecksMoveWithTheirRows)
{
    // Rows in insertion order are c (8000), a (44100), B (22050) and b (48000, dead). Row 1,
    // a.mp3, gets a red text colour across its whole row (column -1) and a check mark; both must
    // follow it wherever the sort puts it.
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    AddRow(L"c.mp3", 8000);
    AddRow(L"a.mp3", 44100);
    AddRow(L"B.mp3", 22050);
    AddRow(L"b.mp3", 48000, TRUE);
    list.SetCellTextColor(1, -1, RGB(200, 0, 0), FALSE);
    list.SetItemStates(1, RC_ITEM_CHECKED);
    ASSERT_TRUE(list.SetSortable(TRUE));

    ClickHeader(0);
    EXPECT_EQ(Names(), (std::vector<CString>{L"B.mp3", L"a.mp3", L"b.mp3", L"c.mp3"})) << "bytes: upper case first";
    for (int row = 0; row < 4; ++row)
    {
        const CString name = list.GetItemText(row, 0);
        // After sorting by name, a.mp3 stands at row 1. The check, the text colour and the record
        // must all have moved with it.
        EXPECT_EQ(list.GetItemUserData(row), (DWORD_PTR)byName[name]) << "record of " << (LPCSTR)CStringA(name);
        EXPECT_EQ(list.GetCellTextColor(row, 3), name == L"a.mp3" ? RGB(200, 0, 0) : ::GetSysColor(COLOR_WINDOWTEXT));
        EXPECT_EQ((list.GetItemStates(row) & RC_ITEM_CHECKED) != 0, name == L"a.mp3");
    }
    ASSERT_EQ(host.sorted.size(), 1u);
    EXPECT_EQ(host.sorted[0], (std::pair<WPARAM, LPARAM>(0, 1)));
    EXPECT_FALSE(g_bBusy);
    // Stripes: the sorted column is highlighted, the dead row marked.
    EXPECT_EQ(list.GetCellBackColor(0, 0), 0xFDF8F7u);
    // Rows 0 and 1 of column 0, the sorted column, give its colour on an even and on an odd row.
    // Row 0 of column 1 and row 1 of column 5 show the plain stripes. b.mp3, the dead row, has one
    // colour in its first column and in its last.
    EXPECT_EQ(list.GetCellBackColor(0, 1), 0xFFFFFFu);
    EXPECT_EQ(list.GetCellBackColor(1, 0), 0xFAEEEBu);
    EXPECT_EQ(list.GetCellBackColor(1, 5), 0xFCF5F3u);
    EXPECT_EQ(list.GetCellBackColor(RowOf(L"b.mp3"), 0), 0xF1E1FFu);
    EXPECT_EQ(list.GetCellBackColor(RowOf(L"b.mp3"), 17), 0xF1E1FFu);

    // Sorted by column 15 as numbers: 8000 c, 22050 B, 44100 a, 48000 b. The second click on the
    // same column turns the order around.
    ClickHeader(15);
    EXPECT_EQ(Names(), (std::vector<CString>{L"c.mp3", L"B.mp3", L"a.mp3", L"b.mp3"})) << "frequency by number";
    ClickHeader(15);
    EXPECT_EQ(Names(), (std::vector<CString>{L"b.mp3", L"a.mp3", L"B.mp3", L"c.mp3"}));
    ASSERT_EQ(host.sorted.size(), 3u);
    EXPECT_EQ(host.sorted[1], (std::pair<WPARAM, LPARAM>(15, 1)));
    EXPECT_EQ(host.sorted[2], (std::pair<WPARAM, LPARAM>(15, 0)));
    // Two keys remain after the clicks, with column 15 descending first.
    const KeyList keys = KeysOf(list);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].first, 15);
    EXPECT_FALSE(keys[0].second);
    EXPECT_EQ(list.GetItemUserData(0), (DWORD_PTR)byName[L"b.mp3"]);
}

TEST_F(ReportCtrlTest, HeaderWithoutButtonsKeepsTheOrderButNotesTheKey)
{
    AddRow(L"b.mp3");
    AddRow(L"a.mp3");
    // Without sortable header buttons, a click leaves the rows in place and sends no
    // WM_REPORT_SORTED, but still stores the column as the only key, ascending.
    list.SetSortable(FALSE);
    ClickHeader(4);
    EXPECT_EQ(Names(), (std::vector<CString>{L"b.mp3", L"a.mp3"}));
    EXPECT_EQ(KeysOf(list), (KeyList{{4, TRUE}}));
    EXPECT_TRUE(host.sorted.empty());
}

TEST_F(ReportCtrlTest, StoredKeysNamingAbsentColumnsAndEmptyKeysStillSort)
{
    AddRow(L"b.mp3");
    AddRow(L"c.mp3");
    AddRow(L"a.mp3");
    // With an empty key list, SortByColumn still orders the rows by name, and the message names
    // column 0 ascending.
    StoreKeys(list, {});
    list.SortByColumn(0, list.GetItemCount() - 1, TRUE);
    Pump();
    EXPECT_EQ(Names(), (std::vector<CString>{L"a.mp3", L"b.mp3", L"c.mp3"})) << "empty keys sort by column 0";
    ASSERT_EQ(host.sorted.size(), 1u);
    EXPECT_EQ(host.sorted[0], (std::pair<WPARAM, LPARAM>(0, 1)));

    // Column 40 is not among the 18 columns. The key on column 0, descending, decides the order c,
    // b, a, and both keys stay stored as given.
    StoreKeys(list, {{40, TRUE}, {0, FALSE}});
    list.SortByColumn(0, list.GetItemCount() - 1, TRUE);
    Pump();
    EXPECT_EQ(Names(), (std::vector<CString>{L"c.mp3", L"b.mp3", L"a.mp3"}));
    EXPECT_EQ(KeysOf(list), (KeyList{{40, TRUE}, {0, FALSE}})) << "the owner's keys are kept as they were";
    EXPECT_EQ(list.GetCellBackColor(0, 0), 0xFDF8F7u) << "the column sorted by is highlighted";
}

TEST_F(ReportCtrlTest, StoredKeysSurviveASortBeforeTheHeaderExists)
{
    // As a restored layout arrives before the columns do.
    CReportCtrl other;
    CRect rect(0, 0, 200, 100);
    // A list with no columns: the calls below must not fail, and keys stored before any header
    // exists must come back unchanged.
    ASSERT_TRUE(other.Create(0, &rect, &host, 1002));
    StoreKeys(other, {{15, FALSE}, {4, TRUE}});
    other.SortByColumn(0, -1, TRUE);
    other.ApplyStripeColors(TRUE);
    EXPECT_EQ(other.CompareItems(0, 0, 0, 0), 0);
    EXPECT_EQ(KeysOf(other), (KeyList{{15, FALSE}, {4, TRUE}}));
    other.DestroyWindow();
}

TEST_F(ReportCtrlTest, SortingPartOfTheRowsMovesWholeRowsAndLeavesTheOthers)
{
    // Rows 0 to 5 are z, e, c, d, a, b. Inserting bare at index 5 pushes b to row 6, so rows 1 to
    // 5 hold e, c, d, a, bare, and they sort to a, bare, c, d, e.
    for (const wchar_t* name : {L"z", L"e", L"c", L"d", L"a", L"b"})
        AddRow(name);
    // A row that came in without a record (straight through the list view) sorts as zeros and
    // stays without one.
    const int bare = list.CListCtrl::InsertItem(LVIF_TEXT, 5, L"bare", 0, 0, 0, 0);
    ASSERT_EQ(bare, 5);
    list.SetItemText(5, 8, L"title bare");
    // Row 2 (c) gets a title, an image in column 3, a cell colour, the selection and the focus;
    // row 4 (a) gets only the selection. All of it must travel with its row.
    list.SetItemText(2, 8, L"title c");
    list.SetItemImage(2, 3, 7);
    list.SetCellBackColor(2, 4, RGB(4, 5, 6), FALSE);
    list.SetItemStates(2, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    list.SetItemStates(4, RC_ITEM_SELECTED);

    EXPECT_TRUE(list.SortRange(1, 5, 0, TRUE));
    EXPECT_EQ(Names(), (std::vector<CString>{L"z", L"a", L"bare", L"c", L"d", L"e", L"b"}))
        << "rows 1 to 5 by name; the rows before and after the range stay";
    const int c = RowOf(L"c");
    EXPECT_EQ(list.GetItemText(c, 8), CString(L"title c"));
    LVITEMW image = {};
    image.mask = LVIF_IMAGE;
    image.iItem = c;
    image.iSubItem = 3;
    ASSERT_TRUE(list.GetItem(&image));
    EXPECT_EQ(image.iImage, 7);
    EXPECT_EQ(list.GetCellBackColor(c, 4), RGB(4, 5, 6));
    EXPECT_EQ(list.GetItemStates(c) & (RC_ITEM_SELECTED | RC_ITEM_FOCUSED), RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    EXPECT_EQ(list.GetItemStates(RowOf(L"a")) & RC_ITEM_SELECTED, RC_ITEM_SELECTED);
    // Still two selected rows and one focused row: the sort moves states and adds none.
    EXPECT_EQ(list.CountItems(RC_ITEM_SELECTED), 2);
    EXPECT_EQ(list.CountItems(RC_ITEM_FOCUSED), 1);
    for (int row = 0; row < list.GetItemCount(); ++row)
    {
        const CString name = list.GetItemText(row, 0);
        EXPECT_EQ(list.GetItemUserData(row), name == L"bare" ? (DWORD_PTR)0 : (DWORD_PTR)byName[name])
            << (LPCSTR)CStringA(name);
    }
    EXPECT_EQ(list.GetItemText(RowOf(L"bare"), 8), CString(L"title bare"));
    EXPECT_EQ(list.CListCtrl::GetItemData(RowOf(L"bare")), (DWORD_PTR)0);

    EXPECT_FALSE(list.SortRange(3, 3, 0, TRUE)) << "a range of one row";
    // With seven rows the last index is 6, so an end of 7 lies outside.
    EXPECT_FALSE(list.SortRange(2, 7, 0, TRUE)) << "a range past the end";
}

TEST_F(ReportCtrlTest, MovingRowsTakesTextsRecordsColoursAndStates)
{
    for (const wchar_t* name : {L"a", L"b", L"c", L"d"})
        AddRow(name);
    list.SetItemText(1, 8, L"title b");
    list.SetCellBackColor(1, 2, RGB(1, 2, 3), FALSE);
    list.SetItemStates(1, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);

    // MoveItem returns the row the item lands on. Moving b from 1 to 3 gives a, c, d, b, and b
    // carries its title, user data, colour and states along; row 1 loses the selection.
    EXPECT_EQ(list.MoveItem(1, 3), 3);
    EXPECT_EQ(Names(), (std::vector<CString>{L"a", L"c", L"d", L"b"}));
    EXPECT_EQ(list.GetItemText(3, 8), CString(L"title b"));
    EXPECT_EQ(list.GetItemUserData(3), (DWORD_PTR)byName[L"b"]);
    EXPECT_EQ(list.GetCellBackColor(3, 2), RGB(1, 2, 3));
    EXPECT_EQ(list.GetItemStates(3) & (RC_ITEM_SELECTED | RC_ITEM_FOCUSED), RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    EXPECT_EQ(list.GetItemStates(1) & RC_ITEM_SELECTED, 0);

    // b moves up by one from 3 to 2 (a, c, b, d); d is already last and stays; b to the top gives
    // b, a, c, d. A move past the top stops at row 0, and a row that does not exist gives -1.
    EXPECT_EQ(list.MoveItemBy(3, -1), 2);
    EXPECT_EQ(list.MoveItemToBottom(3), 3) << "the last row stays";
    EXPECT_EQ(list.MoveItemToTop(2), 0);
    EXPECT_EQ(Names(), (std::vector<CString>{L"b", L"a", L"c", L"d"}));
    EXPECT_EQ(list.MoveItemBy(0, -5), 0);
    EXPECT_EQ(list.MoveItem(9, 0), -1);
    EXPECT_EQ(list.GetItemUserData(0), (DWORD_PTR)byName[L"b"]);
}

TEST_F(ReportCtrlTest, StartEditLooksAtTheRowThatIsThereAfterTheOwnerHandledACommittedEdit)
{
    for (const wchar_t* name : {L"a", L"b", L"c"})
        AddRow(name);
    list.SetEditable(TRUE);
    list.AddEditableColumn(0);
    // The owner drops the last row when it hears of an edit.
    host.afterEdit = [&]() { list.DeleteItemEx(list.GetItemCount() - 1, FALSE); };

    ASSERT_TRUE(list.StartEdit(0, 0));
    list.GetEditor()->SetWindowText(L"a2");
    // StartEdit on another row commits the open edit first, and the commit runs afterEdit.
    // Deleting c leaves only rows 0 and 1, so row 2 no longer exists when the new edit is looked
    // up.
    EXPECT_FALSE(list.StartEdit(2, 0)) << "row c is gone once the edit is committed";
    EXPECT_FALSE(list.IsEditing());
    EXPECT_EQ(Names(), (std::vector<CString>{L"a2", L"b"}));

    // The owner drops the first row: the editor opens on b, wherever it is now.
    host.afterEdit = [&]() { list.DeleteItemEx(0, FALSE); };
    ASSERT_TRUE(list.StartEdit(0, 0));
    list.GetEditor()->SetWindowText(L"a3");
    // This commit deletes a3 at row 0, so b moves from row 1 to row 0. The editor still opens on
    // b, the row that stood at 1 when StartEdit was called.
    ASSERT_TRUE(list.StartEdit(1, 0));
    EXPECT_EQ(Names(), (std::vector<CString>{L"b"}));
    EXPECT_EQ(list.GetEditRow(), 0);
    EXPECT_EQ(list.GetItemUserData(0), (DWORD_PTR)byName[L"b"]);
}

// What the program does to the rows while the user types a new name (a load adds rows and sorts
// them, a command removes or moves others) never commits the edit: only Enter or a click does.
// The editor stays on its row, over the row's cell, with what was typed; it is cancelled, writing
// nothing, only when its own row or its own cell text goes.
TEST_F(ReportCtrlTest, ProgramChangesToTheRowsNeverCommitAnOpenEdit)
{
    list.SetEditable(TRUE);
    list.AddEditableColumn(0);
    struct Case
    {
        const char* name;
        std::function<void()> change;
        const wchar_t* editedRow;  // the row the editor is on afterwards; nullptr: edit cancelled
    };
    // Each case starts from rows b, m, x, c, with the editor on m (row 1) holding half-typed text.
    // StartEdit selects its row, so removing the unselected rows leaves only m. Sorting by name
    // gives b, c, m, x, which moves m to row 2. Writing row 0's name or row 1's artist touches
    // other cells. Writing the edited cell cancels the edit, even when the text written equals the
    // row's current text. records.emplace_back() returns the new record, whose address becomes the
    // inserted row's user data.
    const Case cases[] = {
        {"row appended", [&] { AddRow(L"z"); }, L"m"},
        {"row inserted above",
         [&] { list.InsertItemEx(LVIF_TEXT, 0, L"new", 0, 0, 0, (DWORD_PTR)&records.emplace_back()); }, L"m"},
        {"row above removed", [&] { list.DeleteItemEx(0, FALSE); }, L"m"},
        {"rows removed by state", [&] { list.DeleteItemsByState(RC_ITEM_UNSELECTED); }, L"m"},
        {"row moved", [&] { list.MoveItemToTop(2); }, L"m"},
        {"edited row moved", [&] { list.MoveItemToBottom(1); }, L"m"},
        {"rows sorted", [&] {
             CSortKeyArray keys;
             keys.Add(ColumnSortInfo{0, TRUE});
             list.SetSortKeys(keys);
             list.SortByColumn(0, list.GetItemCount() - 1, TRUE);
         }, L"m"},
        {"another cell written", [&] { list.SetItemText(1, 4, L"artist"); list.SetItemText(0, 0, L"b2"); }, L"m"},
        {"edited row removed", [&] { list.DeleteItemEx(1, FALSE); }, nullptr},
        {"every row removed", [&] { list.DeleteItemsByState(RC_ITEM_ALL); }, nullptr},
        {"edited cell written", [&] { list.SetItemText(1, 0, L"m"); }, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Emptying the list at the start of each case also ends any edit a previous case left
        // open.
        list.DeleteItemsByState(RC_ITEM_ALL);
        host.edited.clear();
        for (const wchar_t* name : {L"b", L"m", L"x", L"c"})
            AddRow(name);
        ASSERT_TRUE(list.StartEdit(1, 0));
        list.GetEditor()->SetWindowText(L"half");
        c.change();
        Pump();
        EXPECT_TRUE(host.edited.empty()) << "nothing was committed";
        const std::vector<CString> names = Names();
        // The typed text must not reach any row before Enter.
        EXPECT_EQ(std::count(names.begin(), names.end(), CString(L"half")), 0);
        if (!c.editedRow)
        {
            EXPECT_FALSE(list.IsEditing());
            EXPECT_FALSE(list.GetEditor()->GetStyle() & WS_VISIBLE);
            continue;
        }
        ASSERT_TRUE(list.IsEditing());
        const int row = list.GetEditRow();
        EXPECT_EQ(list.GetItemText(row, 0), CString(c.editedRow));
        EXPECT_EQ(list.GetEditColumn(), 0);
        CString text;
        list.GetEditor()->GetWindowText(text);
        EXPECT_EQ(text, CString(L"half"));
        EXPECT_TRUE(list.GetEditor()->GetStyle() & WS_VISIBLE);
        CRect cell, editor;
        // The editor's screen rectangle, taken into the list's client coordinates, must equal the
        // cell's label rectangle on the row the editor is on now.
        list.GetSubItemRect(row, 0, LVIR_LABEL, cell);
        list.GetEditor()->GetWindowRect(editor);
        list.ScreenToClient(editor);
        EXPECT_EQ(editor, cell) << "the editor sits on its row's cell";
        // The user's Enter commits to that row.
        EXPECT_TRUE(Key(VK_RETURN));
        ASSERT_EQ(host.edited.size(), 1u);
        // The commit names the row the edit sits on now, not row 1 where it began.
        EXPECT_EQ(host.edited[0].row, row);
        EXPECT_EQ(list.GetItemText(row, 0), CString(L"half"));
    }
}

TEST_F(ReportCtrlTest, StateFlagsCountFindApplyAndDelete)
{
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    for (const wchar_t* name : {L"0", L"1", L"2", L"3", L"4"})
        AddRow(name);
    // Rows 0 to 4. Row 1 gets the selection and a check mark, row 3 only the check mark. A state
    // of 0, or a row beyond the five, makes SetItemStates answer FALSE.
    EXPECT_TRUE(list.SetItemStates(1, RC_ITEM_SELECTED | RC_ITEM_CHECKED));
    EXPECT_TRUE(list.SetItemStates(3, RC_ITEM_CHECKED));
    EXPECT_FALSE(list.SetItemStates(3, 0));
    EXPECT_FALSE(list.SetItemStates(7, RC_ITEM_CHECKED));
    // The answer also names the opposite of each flag that is not set, here RC_ITEM_UNFOCUSED. A
    // row that does not exist answers 0.
    EXPECT_EQ(list.GetItemStates(1), RC_ITEM_SELECTED | RC_ITEM_CHECKED | RC_ITEM_UNFOCUSED);
    EXPECT_EQ(list.GetItemStates(9), 0);

    // CountItems with several flags counts the rows that have all of them, so only row 1 is both
    // checked and selected; a filter of 0 matches no row.
    EXPECT_EQ(list.CountItems(RC_ITEM_ALL), 5);
    EXPECT_EQ(list.CountItems(0), 0);
    EXPECT_EQ(list.CountItems(RC_ITEM_CHECKED), 2);
    EXPECT_EQ(list.CountItems(RC_ITEM_CHECKED | RC_ITEM_SELECTED), 1);
    // FindNextItem searches after the start row: -1 and -7 both start before row 0, from 1 it
    // finds 3, and from 3 it finds nothing.
    EXPECT_EQ(list.FindNextItem(RC_ITEM_CHECKED, -1), 1);
    EXPECT_EQ(list.FindNextItem(RC_ITEM_CHECKED, 1), 3);
    EXPECT_EQ(list.FindNextItem(RC_ITEM_CHECKED, -7), 1);
    EXPECT_EQ(list.FindNextItem(RC_ITEM_CHECKED, 3), -1);
    EXPECT_EQ(list.FindNextItem(0, -1), -1);

    // Rows 0, 2 and 4 were unchecked, so three rows change and all five end up checked.
    EXPECT_EQ(list.SetItemStatesByFilter(RC_ITEM_UNCHECKED, RC_ITEM_CHECKED), 3);
    EXPECT_EQ(list.CountItems(RC_ITEM_CHECKED), 5);
    // As the counts show, 1 flips every check mark and 0 flips every selection. Only row 1 was
    // selected, so four rows are selected afterwards, and row 1 is the single unselected row
    // deleted next.
    list.InvertItems(1);
    EXPECT_EQ(list.CountItems(RC_ITEM_CHECKED), 0);
    list.InvertItems(0);
    EXPECT_EQ(list.CountItems(RC_ITEM_SELECTED), 4);

    EXPECT_EQ(list.DeleteItemsByState(RC_ITEM_UNSELECTED), 1);
    EXPECT_EQ(Names(), (std::vector<CString>{L"0", L"2", L"3", L"4"}));
    // Deletes row 1, which holds 2, leaving 0, 3 and 4.
    EXPECT_TRUE(list.DeleteItemEx(1, TRUE));
    EXPECT_EQ(Names(), (std::vector<CString>{L"0", L"3", L"4"}));
    EXPECT_EQ(list.DeleteItemsByState(RC_ITEM_ALL), 3);
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(ReportCtrlTest, CellColoursByCellRowColumnOrAllAndNumbers)
{
    for (const wchar_t* name : {L"a", L"b", L"c"})
        AddRow(name);
    const COLORREF window = ::GetSysColor(COLOR_WINDOW);
    // Column 2 is coloured for every row, row 1 across every column, and cell (2, 4) alone.
    // Reading back, the row colour wins over the column colour at (1, 2) and the cell colour wins
    // at (2, 4). Where neither a row colour nor a cell colour is set, the column colour shows.
    list.SetCellBackColor(-1, 2, RGB(9, 9, 9), FALSE);
    list.SetCellBackColor(1, -1, RGB(7, 7, 7), FALSE);
    list.SetCellBackColor(2, 4, RGB(5, 5, 5), FALSE);
    EXPECT_EQ(list.GetCellBackColor(0, 2), RGB(9, 9, 9));
    EXPECT_EQ(list.GetCellBackColor(0, 3), window);
    EXPECT_EQ(list.GetCellBackColor(1, 2), RGB(7, 7, 7));
    EXPECT_EQ(list.GetCellBackColor(1, 17), RGB(7, 7, 7));
    EXPECT_EQ(list.GetCellBackColor(2, 4), RGB(5, 5, 5));
    EXPECT_EQ(list.GetCellBackColor(2, 2), RGB(9, 9, 9));
    EXPECT_EQ(list.GetCellBackColor(2, 99), window) << "beyond the columns: the default";
    EXPECT_EQ(list.GetCellBackColor(9, 0), window) << "beyond the rows: the default";
    // -1 for both row and column, with (COLORREF)-1, takes every colour back to the window colour.
    list.SetCellBackColor(-1, -1, (COLORREF)-1, TRUE);
    EXPECT_EQ(list.GetCellBackColor(1, 2), window);

    // Rows without a record of their own are not dead in the stripes.
    list.InsertItemEx(LVIF_TEXT, 3, L"bare", 0, 0, 0, 0);
    // Row 3 has user data 0. It gets the plain odd-row stripe that row 1, column 5 shows in the
    // first test, not the dead row's colour.
    list.ApplyStripeColors(FALSE);
    EXPECT_EQ(list.GetCellBackColor(3, 0), 0xFCF5F3u);

    // -1 digits drops trailing zeros (2.50 gives 2.5, 3.0 gives 3); 2 digits keeps exactly two.
    list.SetItemNumber(0, 12, 2.50, -1);
    list.SetItemNumber(1, 12, 3.0, -1);
    list.SetItemNumber(2, 12, 2.5, 2);
    EXPECT_EQ(list.GetItemText(0, 12), CString(L"2.5"));
    EXPECT_EQ(list.GetItemText(1, 12), CString(L"3"));
    EXPECT_EQ(list.GetItemText(2, 12), CString(L"2.50"));
}

TEST_F(ReportCtrlTest, HiddenColumnsGoFirstWithNoWidthAndComeBackLast)
{
    AddRow(L"a");
    // Hiding moves the column to the front of the visual order with a width of 0.
    list.ShowColumn(5, FALSE);
    EXPECT_FALSE(list.IsColumnShown(5));
    EXPECT_EQ(ColumnOrder()[0], 5);
    EXPECT_EQ(list.GetColumnWidth(5), 0);

    // Every way to widen a hidden column is refused: setting a width, auto-sizing it alone or with
    // all columns, dragging its divider (TRUE from HDN_BEGINTRACK refuses) and double-clicking the
    // divider. Column 4 is shown and may be dragged.
    EXPECT_FALSE(list.SetColumnWidth(5, 80)) << "LVM_SETCOLUMNWIDTH";
    list.AutoSizeColumns(5, TRUE);
    list.AutoSizeColumns(-1, FALSE);
    EXPECT_EQ(list.GetColumnWidth(5), 0);
    EXPECT_EQ(HeaderNotify(HDN_BEGINTRACKW, 5), TRUE) << "dragging its divider is refused";
    EXPECT_EQ(HeaderNotify(HDN_BEGINTRACKW, 4), FALSE);
    HeaderNotify(HDN_DIVIDERDBLCLICKW, 5);
    EXPECT_EQ(list.GetColumnWidth(5), 0);

    list.ShowColumn(5, FALSE);  // hiding again keeps the width to come back to
    list.ShowColumn(5, TRUE);
    EXPECT_TRUE(list.IsColumnShown(5));
    // Shown again, the column goes to the right end of the order with the width it was created
    // with.
    EXPECT_EQ(ColumnOrder()[COLUMN_COUNT - 1], 5);
    EXPECT_EQ(list.GetColumnWidth(5), COLUMN_WIDTH);
}

TEST_F(ReportCtrlTest, HeaderMenuCommandsToggleOnlyHideableColumns)
{
    CMenu menu;
    list.ShowColumn(6, FALSE);
    list.BuildHeaderMenu(menu);
    // One command per column, with the column index as its id, plus two separators. One sits at
    // position 3, before column 3; the other at position 13, before column 12, since positions
    // count the separator before them.
    ASSERT_EQ(menu.GetMenuItemCount(), COLUMN_COUNT + 2);
    // Columns 0 and 1 are grayed because they cannot be hidden. Shown column 2 is checked; hidden
    // column 6 is not.
    EXPECT_EQ(menu.GetMenuState(0, MF_BYCOMMAND) & MF_GRAYED, (UINT)MF_GRAYED);
    EXPECT_EQ(menu.GetMenuState(1, MF_BYCOMMAND) & MF_GRAYED, (UINT)MF_GRAYED);
    EXPECT_EQ(menu.GetMenuState(2, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), (UINT)MF_CHECKED);
    EXPECT_EQ(menu.GetMenuState(6, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(menu.GetMenuState(3, MF_BYPOSITION) & MF_SEPARATOR, (UINT)MF_SEPARATOR) << "before column 3";
    EXPECT_EQ(menu.GetMenuState(13, MF_BYPOSITION) & MF_SEPARATOR, (UINT)MF_SEPARATOR) << "before column 12";
    WCHAR text[64] = {};
    menu.GetMenuString(12, text, 64, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"Size(MB)");
    menu.DestroyMenu();

    // None of these changes anything: 0 and 1 are the fixed columns, 18 and 999 name no column,
    // and EN_CHANGE in the high word marks a control notification, not a menu command.
    for (WPARAM command : {(WPARAM)0, (WPARAM)1, (WPARAM)18, (WPARAM)999, MAKEWPARAM(7, EN_CHANGE)})
        list.SendMessage(WM_COMMAND, command, 0);
    for (int c = 0; c < COLUMN_COUNT; ++c)
        EXPECT_EQ(list.IsColumnShown(c), c != 6) << c;
    // 7 hides a shown column, and 6 shows the hidden one.
    list.SendMessage(WM_COMMAND, 7, 0);
    list.SendMessage(WM_COMMAND, 6, 0);
    EXPECT_FALSE(list.IsColumnShown(7));
    EXPECT_TRUE(list.IsColumnShown(6));
}

TEST_F(ReportCtrlTest, EnterCommitsChangedTextOnlyAndEscapeNeverWrites)
{
    AddRow(L"First.Song.mp3");
    AddRow(L"NoDot");
    list.SetEditable(TRUE);
    // A second add of column 0 is refused, as are indices 18 and -1. StartEdit refuses row 5 of
    // two rows, and column 18.
    EXPECT_TRUE(list.AddEditableColumn(0));
    EXPECT_FALSE(list.AddEditableColumn(0));
    EXPECT_FALSE(list.AddEditableColumn(COLUMN_COUNT));
    EXPECT_FALSE(list.AddEditableColumn(-1));
    EXPECT_FALSE(list.StartEdit(5, 0));
    EXPECT_FALSE(list.StartEdit(0, COLUMN_COUNT));

    ASSERT_TRUE(list.StartEdit(0, 0));
    CEdit* editor = list.GetEditor();
    EXPECT_TRUE(list.IsEditing());
    EXPECT_TRUE(editor->GetStyle() & WS_VISIBLE) << "the editor is shown";
    // For First.Song.mp3 the selection runs from 0 to 10, the length of First.Song.
    int start = -1, end = -1;
    editor->GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 10) << "the name up to the last dot is selected";
    EXPECT_EQ(list.GetEditStartText(), CString(L"First.Song.mp3"));
    EXPECT_EQ(list.GetItemStates(0) & (RC_ITEM_SELECTED | RC_ITEM_FOCUSED), RC_ITEM_SELECTED | RC_ITEM_FOCUSED);

    EXPECT_TRUE(Key(VK_RETURN));
    EXPECT_TRUE(host.edited.empty()) << "unchanged text tells nothing";
    EXPECT_FALSE(list.IsEditing());
    EXPECT_FALSE(editor->GetStyle() & WS_VISIBLE);

    // Escape closes the editor without writing the typed text and without telling the owner.
    ASSERT_TRUE(list.StartEdit(0, 0));
    editor->SetWindowText(L"Renamed.mp3");
    EXPECT_TRUE(Key(VK_ESCAPE));
    EXPECT_EQ(list.GetItemText(0, 0), CString(L"First.Song.mp3"));
    EXPECT_TRUE(host.edited.empty());

    ASSERT_TRUE(list.StartEdit(0, 0));
    editor->SetWindowText(L"Renamed.mp3");
    EXPECT_TRUE(Key(VK_RETURN));
    EXPECT_EQ(list.GetItemText(0, 0), CString(L"Renamed.mp3"));
    ASSERT_EQ(host.edited.size(), 1u);
    EXPECT_EQ(host.edited[0].row, 0);
    EXPECT_EQ(host.edited[0].column, 0);
    EXPECT_EQ(host.edited[0].cellText, CString(L"Renamed.mp3"));
    // The start text stays the one the edit opened with, not the committed one.
    EXPECT_EQ(list.GetEditStartText(), CString(L"First.Song.mp3"));

    ASSERT_TRUE(list.StartEdit(1, 0));
    editor->GetSel(start, end);
    EXPECT_EQ(end, 5) << "a text without a dot is selected whole";
    EXPECT_EQ(list.GetEditStartText(), CString(L"NoDot"));
}

TEST_F(ReportCtrlTest, OwnerPuttingTheOldTextBackGetsOneMessage)
{
    AddRow(L"old.mp3");
    host.revertEdits = true;
    list.SetEditable(TRUE);
    list.AddEditableColumn(0);
    // The owner writes reverted into the cell from inside the edited message. That write brings no
    // second message, and the list already reports no open edit while the owner runs.
    ASSERT_TRUE(list.StartEdit(0, 0));
    list.GetEditor()->SetWindowText(L"new.mp3");
    EXPECT_TRUE(list.EndEdit(TRUE));
    ASSERT_EQ(host.edited.size(), 1u);
    EXPECT_FALSE(host.edited[0].listStillEditing);
    EXPECT_EQ(list.GetItemText(0, 0), CString(L"reverted"));
}

TEST_F(ReportCtrlTest, NavigationKeysMoveTheEditorAndScrollingCancels)
{
    for (const wchar_t* name : {L"a", L"b", L"c"})
        AddRow(name);
    list.SetEditable(TRUE);
    list.AddEditableColumn(0);
    // Columns 0 and 8 are editable, so Tab moves between those two and wraps.
    list.AddEditableColumn(8);

    ASSERT_TRUE(list.StartEdit(2, 0));
    // Down and Up wrap. From row 2, the last of three, Down goes to row 0 and Up goes back to row
    // 2.
    EXPECT_TRUE(Key(VK_DOWN));
    EXPECT_EQ(list.GetEditRow(), 0) << "down on the last row goes to the first";
    EXPECT_TRUE(Key(VK_UP));
    EXPECT_EQ(list.GetEditRow(), 2) << "up on the first row goes to the last";
    EXPECT_TRUE(Key(VK_TAB));
    EXPECT_EQ(list.GetEditColumn(), 8);
    EXPECT_EQ(list.GetEditRow(), 2);
    EXPECT_TRUE(Key(VK_TAB));
    EXPECT_EQ(list.GetEditColumn(), 0);

    // The thread's key state is faked with Shift down, so a GetKeyState check during the Tab sees
    // Shift+Tab. It is put back right after, so later steps see Shift up.
    BYTE keys[256];
    ::GetKeyboardState(keys);
    BYTE shifted[256];
    memcpy(shifted, keys, sizeof(keys));
    shifted[VK_SHIFT] = 0x80;
    ::SetKeyboardState(shifted);
    EXPECT_TRUE(Key(VK_TAB));
    ::SetKeyboardState(keys);
    EXPECT_EQ(list.GetEditColumn(), 8) << "shift+tab from the first editable column goes to the last";

    list.GetEditor()->SetWindowText(L"changed");
    // A wheel turn ends the edit without writing: column 8 of row 2 stays empty although changed
    // was typed. Scrolling by a line does the same, and no edit reaches the owner.
    list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_FALSE(list.IsEditing()) << "the wheel cancels";
    EXPECT_EQ(list.GetItemText(2, 8), CString(L""));
    ASSERT_TRUE(list.StartEdit(1, 0));
    list.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_FALSE(list.IsEditing());
    EXPECT_TRUE(host.edited.empty());

    EXPECT_TRUE(Key(VK_SPACE)) << "space without an edit is swallowed";
    MSG letter = {list.m_hWnd, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    // Sent to the list's own PreTranslateMessage, not through the walk up the parents.
    EXPECT_FALSE(list.PreTranslateMessage(&letter)) << "other keys go on";
}

TEST_F(ReportCtrlTest, TipIsDrawnOnAnEmptyListOnly)
{
    // Counts pixels of the tip's colour across the whole window, header and frame included,
    // sampling every second pixel in each direction.
    auto tipPixels = [&]() {
        list.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_FRAME);
        Pump();
        HDC dc = ::GetWindowDC(list.m_hWnd);
        RECT r;
        ::GetWindowRect(list.m_hWnd, &r);
        int count = 0;
        for (int y = 0; y < r.bottom - r.top; y += 2)
            for (int x = 0; x < r.right - r.left; x += 2)
                if (::GetPixel(dc, x, y) == 0xFF6A6Au)
                    ++count;
        ::ReleaseDC(list.m_hWnd, dc);
        return count;
    };
    host.ShowWindow(SW_SHOWNOACTIVATE);
    EXPECT_EQ(tipPixels(), 0) << "tips are off at first";
    list.SetShowEmptyTips(TRUE);
    EXPECT_GT(tipPixels(), 20);
    // One row is enough for the tip to go away.
    AddRow(L"a");
    EXPECT_EQ(tipPixels(), 0);
}

// However short the list, the tip keeps to the rows' area: the header, the border and the scroll
// bar look the same with tips on as with tips off, and wherever the rows' area has room the tip shows.
TEST_F(ReportCtrlTest, TipKeepsOffTheHeaderBorderAndScrollBar)
{
    host.ShowWindow(SW_SHOWNOACTIVATE);
    CRect header;
    list.GetHeaderCtrl()->GetWindowRect(&header);
    CRect window, client;
    list.GetWindowRect(&window);
    list.GetClientRect(&client);
    // Height of the border and scroll bar together, the part of the window outside the client
    // area. The list is then sized to this frame plus the header plus each case's rows' height.
    const int frameHeight = window.Height() - client.Height();
    ASSERT_GT(header.Height(), 0);

    struct Case
    {
        const char* name;
        int rowsHeight;  // room below the header
        bool tipShown;
    };
    const Case cases[] = {
        {"header only", 0, false},
        {"header and about one row", 20, true},
        {"header and a few rows", 60, true},
        {"tall", 300, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        list.SetWindowPos(NULL, 0, 0, window.Width(), frameHeight + header.Height() + c.rowsHeight,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
        SCROLLBARINFO bar = {sizeof(bar)};
        ASSERT_TRUE(::GetScrollBarInfo(list.m_hWnd, OBJID_HSCROLL, &bar));
        // 18 columns of 60 pixels make 1080, against a list 600 wide.
        EXPECT_FALSE(bar.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN))
            << "the columns are wider than the list";

        // Each picture is taken after a full redraw with tips switched as asked, so the two
        // pictures differ only by the tip.
        auto grab = [&](BOOL tips) {
            list.SetShowEmptyTips(tips);
            list.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_FRAME);
            Pump();
            CRect now;
            list.GetWindowRect(&now);
            return SettledGrab(now);
        };
        const WindowPicture without = grab(FALSE);
        const WindowPicture with = grab(TRUE);
        ASSERT_EQ(with.width, without.width);
        ASSERT_EQ(with.height, without.height);

        // The rows' area in window coordinates: the client area below the header.
        CRect rows;
        list.GetClientRect(&rows);
        list.ClientToScreen(&rows);
        CRect now;
        list.GetWindowRect(&now);
        // Moved to the window's own origin, where the grab's pixel (0, 0) lies.
        rows.OffsetRect(-now.left, -now.top);
        // The header covers the top of the client area, so the rows' area begins below it.
        rows.top += header.Height();
        int outside = 0;
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x)
                if (!rows.PtInRect(CPoint(x, y)) && with.At(x, y) != without.At(x, y))
                    ++outside;
        EXPECT_EQ(outside, 0) << "pixels of the header, border or scroll bars changed by the tip";

        // With no room below the header, the tip must not show at all.
        const int tipPixels = with.Count(rows, [](COLORREF pixel) { return pixel == 0xFF6A6Au; });
        if (c.tipShown)
            EXPECT_GT(tipPixels, 20);
        else
            EXPECT_EQ(tipPixels, 0);
    }
}

TEST_F(ReportCtrlTest, CallsFromALoadingThreadRunOnTheListsThread)
{
    list.SetEditable(TRUE);
    list.AddEditableColumn(0);
    AddRow(L"edited");
    ASSERT_TRUE(list.StartEdit(0, 0));
    list.GetEditor()->SetWindowText(L"edited by hand");

    // Record 0 belongs to the edited row. The 40 more are made here, before the thread starts, so
    // no record moves while the loader holds their addresses.
    records.resize(1 + 40);
    std::atomic<bool> done(false);
    std::thread loader([&]() {
        for (int i = 0; i < 40; ++i)
        {
            CFileRecord* record = &records[1 + i];
            // 37 and 40 share no factor, so i from 0 to 39 gives every rate from 1 to 40 exactly
            // once: i = 0 gives 1, i = 1 gives 38, i = 2 gives 35.
            record->m_nRate = (UINT32)((i * 37) % 40 + 1);
            int row = list.InsertItemEx(LVIF_TEXT, list.GetItemCount(), L"", 0, 0, 0, (DWORD_PTR)record);
            CString name;
            name.Format(L"row %02u", record->m_nRate);
            list.SetItemText(row, 0, name);
            list.SetItemNumber(row, 15, record->m_nRate, 0);
        }
        // Sorted by column 15 ascending, the edited row comes first, since AddRow wrote its rate
        // cell as 0. Rows 1 to 40 then carry rates 1 to 40.
        StoreKeys(list, {{15, TRUE}});
        list.SortByColumn(0, list.GetItemCount() - 1, TRUE);
        done = true;
    });
    // This thread keeps serving messages while the loader runs, because the loader's calls are
    // carried out here and the loader cannot get on otherwise.
    while (!done)
    {
        Pump();
        ::MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
    loader.join();
    Pump();

    // The loader's rows and its sort left the user's edit open on its row; Enter commits it here.
    EXPECT_TRUE(host.edited.empty());
    ASSERT_TRUE(list.IsEditing());
    EXPECT_EQ(list.GetItemText(list.GetEditRow(), 0), CString(L"edited"));
    EXPECT_TRUE(list.EndEdit(TRUE));
    ASSERT_EQ(host.edited.size(), 1u);
    // The edited message is delivered on the list's thread, this one.
    EXPECT_EQ(host.edited[0].threadId, ::GetCurrentThreadId());
    EXPECT_EQ(host.edited[0].cellText, CString(L"edited by hand"));
    ASSERT_EQ(list.GetItemCount(), 41);
    for (int row = 1; row < 41; ++row)
    {
        const CFileRecord* record = reinterpret_cast<const CFileRecord*>(list.GetItemUserData(row));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_nRate, (UINT32)row);
        CString name;
        name.Format(L"row %02u", record->m_nRate);
        EXPECT_EQ(list.GetItemText(row, 0), name);
    }
    EXPECT_FALSE(g_bBusy);
    ASSERT_FALSE(host.sorted.empty());
    EXPECT_EQ(host.sorted.back(), (std::pair<WPARAM, LPARAM>(15, 1)));
}

namespace
{
// Watches the list's window procedure for messages that another thread sends it outside a call
// the list runs on its own thread: each one is a read or write of the list done piecemeal.
class BareCrossThreadWatch
{
public:
    // Subclasses the list's window procedure. The counters are static because the procedure gets
    // no object, so only one watch may live at a time, and the destructor must run while the
    // list's window still exists.
    explicit BareCrossThreadWatch(HWND list) : m_list(list)
    {
        s_bare = 0;
        s_invokeDepth = 0;
        s_old = (WNDPROC)::SetWindowLongPtrW(list, GWLP_WNDPROC, (LONG_PTR)&Proc);
    }
    ~BareCrossThreadWatch() { ::SetWindowLongPtrW(m_list, GWLP_WNDPROC, (LONG_PTR)s_old); }
    BareCrossThreadWatch(const BareCrossThreadWatch&) = delete;
    BareCrossThreadWatch& operator=(const BareCrossThreadWatch&) = delete;
    int Bare() const { return s_bare; }

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Inside a WM_REPORT_INVOKE the depth is above zero and nothing is counted; counting depth
        // also covers nested invokes.
        if (message == WM_REPORT_INVOKE)
        {
            ++s_invokeDepth;
            LRESULT result = ::CallWindowProcW(s_old, hWnd, message, wParam, lParam);
            --s_invokeDepth;
            return result;
        }
        // InSendMessage is TRUE only while a message sent from another thread is being served, so
        // the list's sends to itself on its own thread are not counted.
        if (s_invokeDepth == 0 && ::InSendMessage())
            ++s_bare;
        return ::CallWindowProcW(s_old, hWnd, message, wParam, lParam);
    }
    HWND m_list;
    static WNDPROC s_old;
    static int s_invokeDepth;
    static int s_bare;
};
WNDPROC BareCrossThreadWatch::s_old = nullptr;
int BareCrossThreadWatch::s_invokeDepth = 0;
int BareCrossThreadWatch::s_bare = 0;

// Runs work on a thread of its own while this thread serves the messages it sends.
void RunOnAnotherThread(const std::function<void()>& work)
{
    // The worker sets done after work returns. This thread pumps until then so the worker's sends
    // are served, then pumps once more for whatever is left.
    std::atomic<bool> done(false);
    std::thread worker([&]() {
        work();
        done = true;
    });
    while (!done)
    {
        Pump();
        ::MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
    worker.join();
    Pump();
}
}

namespace
{
// Waits, without serving any message, until another thread's call either has returned or waits
// for this thread to serve the message it sent. True when it waits.
bool CallWaitsForThisThread(const std::atomic<bool>& returned)
{
    const DWORD start = ::GetTickCount();
    // At most five seconds. The loop only looks and sleeps, so a sender stays blocked until this
    // thread pumps.
    while (::GetTickCount() - start < 5000)
    {
        if (returned)
            return false;
        // The high word of GetQueueStatus holds the kinds of message queued now. QS_SENDMESSAGE
        // there means another thread's sent message is waiting, and its sender is blocked on this
        // thread.
        if (HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)
            return true;
        ::Sleep(1);
    }
    return false;
}
}

// A loading thread that reads or replaces the sort keys has it done on the list's own thread, in
// between that thread's own steps: while the list's thread is busy (here it serves no messages)
// the call waits, so a header click or a sort there never sees the keys change under it.
TEST_F(ReportCtrlTest, SortKeysAreReadAndReplacedOnTheListsThread)
{
    StoreKeys(list, {{0, TRUE}});
    std::atomic<bool> replaced(false), read(false), goOn(false);
    KeyList seen;
    std::thread loader([&]() {
        // The loader's first call is sent to this thread, which does not pump yet, so the call
        // blocks and replaced stays false.
        StoreKeys(list, {{15, FALSE}, {4, TRUE}});
        replaced = true;
        while (!goOn)
            ::Sleep(1);
        seen = KeysOf(list);
        read = true;
    });
    const bool replaceWaited = CallWaitsForThisThread(replaced);
    EXPECT_TRUE(replaceWaited) << "the keys were replaced from the loading thread itself";
    // Read here while the loader's replacement is still waiting unserved.
    EXPECT_EQ(KeysOf(list), (KeyList{{0, TRUE}})) << "nothing changes while the list's thread is busy";
    ASSERT_TRUE(PumpUntil([&]() { return replaced.load(); }, 5000));
    EXPECT_EQ(KeysOf(list), (KeyList{{15, FALSE}, {4, TRUE}}));

    goOn = true;
    const bool readWaited = CallWaitsForThisThread(read);
    EXPECT_TRUE(readWaited) << "the keys were read from the loading thread itself";
    // Stored on this thread while the loader's read waits, so the read must see this key, not the
    // two keys the loader stored.
    StoreKeys(list, {{7, TRUE}});  // a header click on the list's thread before it serves the read
    ASSERT_TRUE(PumpUntil([&]() { return read.load(); }, 5000));
    loader.join();
    EXPECT_EQ(seen, (KeyList{{7, TRUE}})) << "the read sees the keys as the list's thread left them";
}

TEST_F(ReportCtrlTest, EveryCallFromAnotherThreadRunsWholeOnTheListsThread)
{
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 2));
    records.resize(6);
    // Installed before the other thread starts, and removed at the end of the test, before
    // TearDown destroys the list.
    BareCrossThreadWatch watch(list.m_hWnd);
    struct Seen
    {
        int rows[6], count, next, states, shown, keys, columns;
        DWORD_PTR data;
        COLORREF text;
        BOOL editing, moved;
    } seen = {};
    RunOnAnotherThread([&]() {
        list.SetImageList(&images);
        const wchar_t* names[] = {L"f", L"d", L"b", L"e", L"c", L"a"};
        for (int i = 0; i < 6; ++i)
        {
            CStringArray cells;
            cells.Add(names[i]);
            cells.Add(L"path");
            cells.Add(L"MP3");
            // Rows f, d, b, e, c, a land at rows 0 to 5, with images 0, 1, 0, 1, 0, 1 from i % 2
            // and records 0 to 5. Rows 1 and 4 (d and c) are checked next.
            seen.rows[i] = list.AppendRow(cells, i % 2, (DWORD_PTR)&records[i]);
        }
        list.SetItemStates(1, RC_ITEM_CHECKED);
        list.SetItemStates(4, RC_ITEM_CHECKED);
        list.SetSortKeys(CSortKeyArray());
        // By name the rows become a, b, c, d, e, f. Moving a to the bottom later gives b, c, d, e,
        // f, a.
        list.SortByColumn(0, 5, TRUE);
        CSortKeyArray keys;
        list.GetSortKeys(keys);
        seen.keys = (int)keys.GetSize();
        seen.columns = list.GetColumnCount();
        seen.count = list.CountItems(RC_ITEM_CHECKED);
        seen.next = list.FindNextItem(RC_ITEM_CHECKED, 1);
        seen.states = list.GetItemStates(3);
        seen.data = list.GetItemUserData(0);
        seen.text = list.GetCellTextColor(0, 1);
        seen.shown = list.IsColumnShown(4);
        seen.editing = list.IsEditing();
        seen.moved = list.MoveItemToBottom(0) == 5;
        list.ShowColumn(4, FALSE);
        list.SetShowEmptyTips(TRUE);
    });
    EXPECT_EQ(watch.Bare(), 0) << "messages sent straight from the other thread";

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(seen.rows[i], i);
    EXPECT_EQ(seen.keys, 0) << "an empty key list sorts by names but is not stored";
    EXPECT_EQ(seen.columns, COLUMN_COUNT);
    EXPECT_EQ(seen.count, 2);
    EXPECT_EQ(seen.next, 2) << "c sorts to row 2";
    EXPECT_EQ(seen.states & RC_ITEM_CHECKED, RC_ITEM_CHECKED) << "d";
    EXPECT_EQ(seen.data, (DWORD_PTR)&records[5]) << "a sorts first";
    EXPECT_EQ(seen.text, ::GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_TRUE(seen.shown);
    EXPECT_FALSE(seen.editing);
    EXPECT_TRUE(seen.moved);
    EXPECT_FALSE(list.IsColumnShown(4));
    EXPECT_EQ(Names(), (std::vector<CString>{L"b", L"c", L"d", L"e", L"f", L"a"}));
    const int rowOfB = 0;
    EXPECT_EQ(list.GetItemText(rowOfB, 1), CString(L"path"));
    EXPECT_EQ(list.GetItemText(rowOfB, 2), CString(L"MP3"));
    // b was names[2], so its record is records[2].
    EXPECT_EQ(list.GetItemUserData(rowOfB), (DWORD_PTR)&records[2]);
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = rowOfB;
    ASSERT_TRUE(list.GetItem(&item));
    EXPECT_EQ(item.iImage, 0) << "b came third, with image 0";
    item.iItem = 4;  // f came first
    ASSERT_TRUE(list.GetItem(&item));
    EXPECT_EQ(item.iImage, 0);
    item.iItem = 3;  // e came fourth
    ASSERT_TRUE(list.GetItem(&item));
    EXPECT_EQ(item.iImage, 1);
    list.SetImageList(nullptr);
}

namespace
{
// Closes a popup menu that opens while it lives and remembers that it did: such a menu runs its
// own loop that waits for a user, so a click that opens one by mistake would never come back.
class MenuWatchdog
{
public:
    // A thread timer with no window, firing every 500 ms. s_closedAMenu is static because the
    // callback gets no object, so only one watchdog may live at a time.
    MenuWatchdog()
    {
        s_closedAMenu = false;
        m_timer = ::SetTimer(nullptr, 0, 500, &MenuWatchdog::OnTimer);
    }
    ~MenuWatchdog() { ::KillTimer(nullptr, m_timer); }
    MenuWatchdog(const MenuWatchdog&) = delete;
    MenuWatchdog& operator=(const MenuWatchdog&) = delete;
    bool ClosedAMenu() const { return s_closedAMenu; }

private:
    // The menu loop dispatches thread timers, so this runs inside it.
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        GUITHREADINFO info = {};
        info.cbSize = sizeof(info);
        // GUI_INMENUMODE in this thread's own GUI info means a menu loop is running here.
        if (::GetGUIThreadInfo(::GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE))
        {
            s_closedAMenu = true;
            ::EndMenu();
        }
    }
    static bool s_closedAMenu;
    UINT_PTR m_timer;
};
bool MenuWatchdog::s_closedAMenu = false;

// Clicks the list at a client point as the mouse would: the pointer is there and the button comes
// up right after. The pointer matters: the list view places a right click's WM_CONTEXTMENU where
// the pointer is, not where the click message says, and a pointer left over the header by an
// earlier test would open the header's column menu.
void Click(CReportCtrl& list, CPoint point, UINT down = WM_LBUTTONDOWN)
{
    CPoint screen = point;
    list.ClientToScreen(&screen);
    ASSERT_TRUE(::SetCursorPos(screen.x, screen.y));
    // The up message that matches the down; any button other than left or right is taken as the
    // middle one.
    const UINT up = down == WM_LBUTTONDOWN ? WM_LBUTTONUP : (down == WM_RBUTTONDOWN ? WM_RBUTTONUP : WM_MBUTTONUP);
    MenuWatchdog watchdog;
    // The up is posted before the down is sent. If the down's handling watches the queue for the
    // button to come up, as drag detection does, it finds the up already there.
    list.PostMessage(up, 0, MAKELPARAM(point.x, point.y));
    list.SendMessage(down, down == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(point.x, point.y));
    Pump();
    EXPECT_FALSE(watchdog.ClosedAMenu()) << "the click at (" << point.x << ", " << point.y << ") opened a popup menu";
}

// A client point on the check box of a row, found by hit-testing along the row.
CPoint CheckBoxPoint(CReportCtrl& list, int row)
{
    CRect bounds;
    list.GetItemRect(row, &bounds, LVIR_BOUNDS);
    // Only the first 40 pixels of the row, at its vertical centre, are tried; (-1, -1) means no
    // check box was hit there.
    for (int x = bounds.left; x < bounds.left + 40; ++x)
    {
        LVHITTESTINFO hit = {};
        hit.pt = CPoint(x, bounds.CenterPoint().y);
        if (list.SubItemHitTest(&hit) == row && (hit.flags & LVHT_ONITEMSTATEICON))
            return hit.pt;
    }
    return CPoint(-1, -1);
}
}

TEST_F(ReportCtrlTest, ClickOnACheckBoxSelectsOnlyThatRowAndTellsTheParent)
{
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    for (const wchar_t* name : {L"a", L"b", L"c"})
        AddRow(name);
    list.SetEditable(TRUE);
    list.AddEditableColumn(0);
    list.SetItemStates(0, RC_ITEM_SELECTED);
    list.SetItemStates(1, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);

    CPoint box = CheckBoxPoint(list, 2);
    ASSERT_NE(box.x, -1) << "no check box found";
    Click(list, box);
    EXPECT_TRUE(list.GetItemStates(2) & RC_ITEM_CHECKED);
    ASSERT_EQ(host.checks.size(), 1u);
    // The parent hears (row, message) as (2, WM_LBUTTONDOWN), and the click leaves row 2 as the
    // only selected row.
    EXPECT_EQ(host.checks[0], (std::pair<WPARAM, LPARAM>(2, WM_LBUTTONDOWN)));
    EXPECT_EQ(list.CountItems(RC_ITEM_SELECTED), 1);
    EXPECT_TRUE(list.GetItemStates(2) & RC_ITEM_SELECTED);
    EXPECT_FALSE(list.IsEditing());

    // Clicking the box of the selected, focused row again changes the mark but opens no editor.
    Click(list, box);
    EXPECT_FALSE(list.GetItemStates(2) & RC_ITEM_CHECKED);
    EXPECT_EQ(host.checks.size(), 2u);
    EXPECT_FALSE(list.IsEditing());
}

TEST_F(ReportCtrlTest, ClickThatCommitsAnEditLooksAtTheRowThatIsThereAfterwards)
{
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    for (const wchar_t* name : {L"a", L"b", L"c", L"d"})
        AddRow(name);
    // c at row 2 is checked. The click commits the edit of row 0, and the owner's deletion moves d
    // up to row 2, under the box point. d, unchecked before, becomes checked, and c's mark brings
    // no message.
    list.SetItemStates(2, RC_ITEM_CHECKED);
    list.SetEditable(TRUE);
    list.AddEditableColumn(0);
    const CPoint box = CheckBoxPoint(list, 2);
    ASSERT_NE(box.x, -1) << "no check box found";
    // The owner removes the edited row: "d" moves up under the pointer.
    host.afterEdit = [&]() { list.DeleteItemEx(0, FALSE); };
    ASSERT_TRUE(list.StartEdit(0, 0));
    list.GetEditor()->SetWindowText(L"a2");

    Click(list, box);
    EXPECT_EQ(Names(), (std::vector<CString>{L"b", L"c", L"d"}));
    EXPECT_TRUE(list.GetItemStates(2) & RC_ITEM_CHECKED) << "the click checked d";
    ASSERT_EQ(host.checks.size(), 1u) << "the parent hears of d's new mark";
    EXPECT_EQ(host.checks[0], (std::pair<WPARAM, LPARAM>(2, WM_LBUTTONDOWN)));
}

TEST_F(ReportCtrlTest, SecondClickOnTheSelectedRowsEditableCellOpensTheEditor)
{
    for (const wchar_t* name : {L"a.mp3", L"b.mp3"})
        AddRow(name);
    list.SetEditable(TRUE);
    list.AddEditableColumn(0);
    CRect cell;
    list.GetSubItemRect(1, 0, LVIR_LABEL, cell);
    const CPoint point = cell.CenterPoint();

    // The first click only selects row 1. The second, on the row already selected, opens the
    // editor only once the double-click time has passed without another click.
    Click(list, point);
    EXPECT_FALSE(list.IsEditing()) << "the first click selects";
    EXPECT_TRUE(list.GetItemStates(1) & RC_ITEM_SELECTED);
    Click(list, point);
    EXPECT_FALSE(list.IsEditing()) << "not before the double-click time has passed";
    const DWORD clicked = ::GetTickCount();
    // Pumps for up to five seconds while waiting for the editor; the 20 ms in the check below
    // allow for the tick counter's coarse steps.
    while (!list.IsEditing() && ::GetTickCount() - clicked < 5000)
        PumpFor(10);
    ASSERT_TRUE(list.IsEditing()) << "once no second click came";
    EXPECT_GE(::GetTickCount() - clicked + 20, ::GetDoubleClickTime());
    EXPECT_EQ(list.GetEditRow(), 1);

    // A click elsewhere commits and closes; the right button never opens the editor.
    list.GetEditor()->SetWindowText(L"c.mp3");
    CRect other;
    list.GetSubItemRect(0, 4, LVIR_LABEL, other);
    // A click on column 4 of row 0 commits c.mp3 into row 1 and sends exactly one edited message.
    Click(list, other.CenterPoint());
    EXPECT_FALSE(list.IsEditing());
    EXPECT_EQ(list.GetItemText(1, 0), CString(L"c.mp3"));
    EXPECT_EQ(host.edited.size(), 1u);
    // Two right clicks on the selected row's cell must not open the editor either.
    Click(list, point, WM_RBUTTONDOWN);
    Click(list, point, WM_RBUTTONDOWN);
    EXPECT_FALSE(list.IsEditing());
}

TEST_F(ReportCtrlTest, DraggingTheSelectedRowOpensNoEditor)
{
    // Brought to the top and shown, since MouseDrag moves the real mouse and the list must be the
    // window under it.
    host.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    for (const wchar_t* name : {L"a.mp3", L"b.mp3", L"c.mp3"})
        AddRow(name);
    list.SetEditable(TRUE);
    list.AddEditableColumn(0);
    CRect cell;
    list.GetSubItemRect(1, 0, LVIR_LABEL, cell);
    Click(list, cell.CenterPoint());
    ASSERT_TRUE(list.GetItemStates(1) & RC_ITEM_SELECTED);

    // The selected row dragged away with the real mouse, as to another program.
    CPoint from = cell.CenterPoint(), to(cell.CenterPoint().x + 60, cell.CenterPoint().y + 80);
    list.ClientToScreen(&from);
    list.ClientToScreen(&to);
    MouseDrag(from, to);
    EXPECT_EQ(host.drags, 1) << "the owner hears of the drag";
    const DWORD dropped = ::GetTickCount();
    // Waits past the double-click time plus 300 ms, longer than a second click's editor would take
    // to open.
    while (::GetTickCount() - dropped < ::GetDoubleClickTime() + 300)
        PumpFor(10);
    EXPECT_FALSE(list.IsEditing()) << "a drag is no click on the selected row";
}

// Whatever order the header settles on after a drag (here one that put a hidden column among the
// shown ones), the hidden columns go back to the left and the shown ones keep the dragged order.
// Dropping with the mouse is the test below.
TEST_F(ReportCtrlTest, HiddenColumnsGoBackLeftWhateverOrderADragLeaves)
{
    list.ShowColumn(3, FALSE);
    list.ShowColumn(9, FALSE);
    std::vector<int> order = ColumnOrder();
    // Each hidden column goes to the very front, so 9, hidden last, stands before 3.
    ASSERT_EQ(order[0], 9);
    ASSERT_EQ(order[1], 3);
    // The order now starts 4, 3, 0, 1, 2, 9, 5 and so on, with hidden 9 among the shown columns.
    std::swap(order[0], order[5]);  // 9 and 4 change places
    list.SetColumnOrderArray(COLUMN_COUNT, order.data());
    HDITEMW item = {};
    item.mask = HDI_ORDER;
    item.iOrder = 5;
    EXPECT_EQ(HeaderNotify(HDN_ENDDRAG, 9, &item), FALSE) << "the drag is allowed";
    Pump();
    // Expected: the hidden columns in the order they stood (3 at position 1, 9 at position 5),
    // then the shown ones in the dragged order, 4, 0, 1, 2, 5 and on.
    std::vector<int> expected = {3, 9, 4};
    for (int c : order)
        if (c != 3 && c != 9 && c != 4)
            expected.push_back(c);
    EXPECT_EQ(ColumnOrder(), expected);
}

TEST_F(ReportCtrlTest, HeaderItemsDraggedWithTheMouseLandRightOfHiddenColumns)
{
    host.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    list.SetExtendedStyle(LVS_EX_HEADERDRAGDROP);
    list.ShowColumn(3, FALSE);
    list.ShowColumn(9, FALSE);
    Pump();
    HWND header = (HWND)list.SendMessage(LVM_GETHEADER);
    auto onScreen = [&](int column) {
        RECT r = {};
        ::SendMessageW(header, HDM_GETITEMRECT, column, (LPARAM)&r);
        ::MapWindowPoints(header, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return CRect(r);
    };
    auto hiddenFirst = [](const std::vector<int>& order) {
        // Either order of the two hidden columns is accepted, as long as both come first.
        return (order[0] == 3 && order[1] == 9) || (order[0] == 9 && order[1] == 3);
    };
    ASSERT_TRUE(hiddenFirst(ColumnOrder()));

    // Column 5 dropped on the far left, where the hidden columns are.
    const CRect five = onScreen(5), zero = onScreen(0);
    ASSERT_GT(five.Width(), 0);
    // Dropped 2 pixels inside column 0's left edge, left of every shown column; the hidden columns
    // have no width there.
    MouseDrag(five.CenterPoint(), CPoint(zero.left + 2, zero.CenterPoint().y));
    Pump();
    std::vector<int> order = ColumnOrder();
    EXPECT_TRUE(hiddenFirst(order));
    EXPECT_EQ(order[2], 5) << "the dragged column comes first among the shown ones";
    EXPECT_EQ(order[3], 0);
    EXPECT_EQ(list.GetColumnWidth(3), 0);
    EXPECT_EQ(list.GetColumnWidth(9), 0);

    // Column 0 dropped on column 7: it moves there, the hidden columns stay put.
    const CRect first = onScreen(0), seven = onScreen(7);
    // Dropped just right of column 7's centre. The test only asks that 0 ends up right of 6 and
    // that 5 keeps position 2.
    MouseDrag(first.CenterPoint(), CPoint(seven.CenterPoint().x + 2, seven.CenterPoint().y));
    Pump();
    order = ColumnOrder();
    EXPECT_TRUE(hiddenFirst(order));
    const auto at = [&](int column) { return std::find(order.begin(), order.end(), column) - order.begin(); };
    EXPECT_GT(at(0), at(6)) << "column 0 now stands right of column 6";
    EXPECT_EQ(order[2], 5);
}

TEST_F(ReportCtrlTest, HeaderSortImagesUseTheSmallImageListWhenTheHeaderHasNone)
{
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 2));
    list.SetImageList(&images);
    // The header has no image list of its own yet, so it gets the list's small image list. With
    // FALSE the item shows the image on the right; with TRUE below it does not.
    ASSERT_TRUE(list.SetHeaderSortImage(3, 1, FALSE));
    HWND header = (HWND)list.SendMessage(LVM_GETHEADER);
    EXPECT_EQ((HIMAGELIST)::SendMessageW(header, HDM_GETIMAGELIST, 0, 0), images.m_hImageList);
    HDITEMW item = {};
    item.mask = HDI_FORMAT | HDI_IMAGE;
    ::SendMessageW(header, HDM_GETITEMW, 3, (LPARAM)&item);
    EXPECT_EQ(item.fmt & (HDF_IMAGE | HDF_BITMAP_ON_RIGHT), HDF_IMAGE | HDF_BITMAP_ON_RIGHT);
    EXPECT_EQ(item.iImage, 1);
    ASSERT_TRUE(list.SetHeaderSortImage(3, 0, TRUE));
    ::SendMessageW(header, HDM_GETITEMW, 3, (LPARAM)&item);
    EXPECT_EQ(item.fmt & HDF_BITMAP_ON_RIGHT, 0);
    EXPECT_FALSE(list.SetHeaderSortImage(COLUMN_COUNT, 0, TRUE));
    // Both image lists are taken off before images is destroyed at the end of the test, since
    // CImageList's destructor deletes the list the controls would still be using.
    list.SetHeaderImageList(nullptr);
    list.SetImageList(nullptr);
}

TEST_F(ReportCtrlTest, ReportStyleIsForcedWhateverTheCreatorAsks)
{
    CReportCtrl other;
    CRect rect(0, 0, 200, 100);
    ASSERT_TRUE(other.Create(LVS_SMALLICON | LVS_EDITLABELS | LVS_NOSCROLL | LVS_SHOWSELALWAYS, &rect, &host, 1002));
    const DWORD style = other.GetStyle();
    // Whatever was asked for, the view is report, label editing and no-scroll are off, child,
    // visible and both scroll bars are on, and LVS_SHOWSELALWAYS stays.
    EXPECT_EQ(style & (LVS_TYPEMASK | LVS_EDITLABELS | LVS_NOSCROLL), (DWORD)LVS_REPORT);
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL), (DWORD)(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL));
    EXPECT_TRUE(style & LVS_SHOWSELALWAYS);
    EXPECT_EQ(other.GetExtendedStyle() & 0x22u, 0x22u);
    // SetExtendedStyle replaces the extended styles, yet 0x22 comes back with them here.
    other.SetExtendedStyle(LVS_EX_GRIDLINES);
    EXPECT_EQ(other.GetExtendedStyle(), (DWORD)(LVS_EX_GRIDLINES | 0x22));
    EXPECT_EQ(other.GetColumnCount(), 0) << "no header yet is no column";
    EXPECT_FALSE(other.IsEditing());
    // Without a header there is no column to edit. The stripe and sort calls on the empty list
    // leave g_bBusy FALSE.
    EXPECT_FALSE(other.StartEdit(0, 0));
    other.ApplyStripeColors(TRUE);
    other.SortByColumn(0, -1, TRUE);
    EXPECT_FALSE(g_bBusy);
    other.DestroyWindow();
}

TEST_F(ReportCtrlTest, CellColoursAreWhatIsDrawn)
{
    host.ShowWindow(SW_SHOWNOACTIVATE);
    AddRow(L"a");
    AddRow(L"b");
    list.SetCellBackColor(1, 2, RGB(10, 200, 30), FALSE);
    // The stripes replace the colour at (1, 2) that was set before them; the colour at (0, 3), set
    // after them, stays.
    list.ApplyStripeColors(TRUE);  // stripes replace back colours
    list.SetCellBackColor(0, 3, RGB(10, 200, 30), TRUE);
    Pump();
    auto pixelIn = [&](int row, int column) {
        CRect cell;
        list.GetSubItemRect(row, column, LVIR_BOUNDS, cell);
        HDC dc = ::GetDC(list.m_hWnd);
        // Read 3 pixels in from the cell's right edge and 2 below its top, away from any text.
        COLORREF color = ::GetPixel(dc, cell.right - 3, cell.top + 2);
        ::ReleaseDC(list.m_hWnd, dc);
        return color;
    };
    EXPECT_EQ(pixelIn(0, 3), RGB(10, 200, 30));
    EXPECT_EQ(pixelIn(1, 2), 0xFCF5F3u) << "odd row stripe";
    EXPECT_EQ(pixelIn(0, 5), 0xFFFFFFu) << "even row stripe";
}

// The list and its header are painted off screen and copied: a part painted alone must show what
// the same part shows when everything is painted (it lands where it belongs, nothing else moves),
// and the list's empty area below the rows shows the list's background.
TEST_F(ReportCtrlTest, APartPaintedAloneLooksAsInAWholePaint)
{
    host.ShowWindow(SW_SHOWNOACTIVATE);
    for (const wchar_t* name : {L"alpha.mp3", L"bravo.mp3", L"charlie.mp3", L"delta.mp3", L"echo.mp3"})
        AddRow(name, 44100);
    list.ApplyStripeColors(TRUE);
    list.SetCellBackColor(1, 2, RGB(10, 200, 30), TRUE);
    Pump();
    const HWND header = (HWND)list.SendMessage(LVM_GETHEADER);
    CRect shown;
    list.GetWindowRect(&shown);
    auto grab = [&] {
        Pump();
        return SettledGrab(shown);
    };
    list.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const WindowPicture whole = grab();

    // Below the last row, inside the list's client area.
    CRect lastRow, client;
    list.GetItemRect(list.GetItemCount() - 1, &lastRow, LVIR_BOUNDS);
    list.GetClientRect(&client);
    // From 2 pixels below the last row down to the bottom of the client area, in the grab's
    // coordinates.
    CRect below(client.left, lastRow.bottom + 2, client.right, client.bottom);
    list.MapWindowPoints(nullptr, &below);
    below.OffsetRect(-shown.left, -shown.top);
    const COLORREF back = (COLORREF)list.SendMessage(LVM_GETBKCOLOR);
    EXPECT_GT(below.Height(), 40);
    EXPECT_EQ(whole.Count(below, [&](COLORREF c) { return c != back; }), 0) << "the list's background below the rows";

    CRect headerRect;
    ::GetClientRect(header, &headerRect);
    const int headerHeight = headerRect.Height();
    CRect row1;
    list.GetItemRect(1, &row1, LVIR_BOUNDS);
    struct Part
    {
        const char* what;
        HWND window;
        RECT rect;  // client coordinates of window
    };
    // Each rectangle crosses edges: of cells and rows, of the last row and the empty area below
    // it, and of header items.
    const Part parts[] = {
        {"rows across cells", list.m_hWnd, {37, row1.top - 3, 211, row1.bottom + 9}},
        {"below the rows", list.m_hWnd, {150, lastRow.bottom - 4, 420, lastRow.bottom + 30}},
        {"header items", header, {45, 1, 170, headerHeight - 1}},
    };
    for (const Part& part : parts)
    {
        SCOPED_TRACE(part.what);
        // Something else on the screen there first, then only that part painted again.
        HDC dc = ::GetDC(part.window);
        // Magenta goes on first, so any pixel the partial repaint misses differs from the whole
        // picture.
        HBRUSH magenta = ::CreateSolidBrush(RGB(255, 0, 255));
        ::FillRect(dc, &part.rect, magenta);
        ::DeleteObject(magenta);
        ::ReleaseDC(part.window, dc);
        ::RedrawWindow(part.window, &part.rect, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        const WindowPicture again = grab();
        ASSERT_EQ(again.pixels.size(), whole.pixels.size());
        EXPECT_EQ(whole.CountDifferences(again), 0);
    }
    // The header was drawn at all: its text is darker than its face.
    CRect headerOnScreen = headerRect;
    ::MapWindowPoints(header, nullptr, reinterpret_cast<POINT*>(&headerOnScreen), 2);
    headerOnScreen.OffsetRect(-shown.left, -shown.top);
    EXPECT_GT(whole.Count(headerOnScreen, [](COLORREF c) { return GetRValue(c) < 100 && GetGValue(c) < 100; }), 20);
    // Fewer than a quarter of the header's pixels may be pure black.
    EXPECT_LT(whole.Count(headerOnScreen, [](COLORREF c) { return c == 0; }), headerOnScreen.Width() * headerHeight / 4)
        << "not a black block";
}

// Drawing has one owner: a sort that leaves drawing off (as a load's closing sort does) shows
// nothing of its change until the owner calls SwitchDrawingOnInSteps, whose steps then draw the
// whole list; steps still owed when drawing goes off again are dropped.
TEST_F(ReportCtrlTest, DrawingLeftOffComesBackOnlyWhenSwitchedOnInSteps)
{
    host.ShowWindow(SW_SHOWNOACTIVATE);
    for (const wchar_t* name : {L"charlie.mp3", L"alpha.mp3", L"bravo.mp3"})
        AddRow(name, 44100);
    CRect shown;
    list.GetWindowRect(&shown);
    auto grab = [&] {
        Pump();
        return SettledGrab(shown);
    };
    const WindowPicture before = grab();

    // With LeaveOff the rows are reordered and alpha comes first, yet the screen must still match
    // the picture taken before.
    list.SortByColumn(0, list.GetItemCount() - 1, TRUE, CReportCtrl::Drawing::LeaveOff);
    ASSERT_EQ(list.GetItemText(0, 0), L"alpha.mp3");
    EXPECT_EQ(before.CountDifferences(grab()), 0) << "drawn while drawing was left off";

    list.SwitchDrawingOnInSteps();
    // Drawing goes off right after steps were asked for. The steps not yet drawn are dropped, so
    // the screen still matches the picture from before.
    list.SetRedraw(FALSE);
    EXPECT_EQ(before.CountDifferences(grab()), 0) << "steps drawn after drawing went off again";

    list.SwitchDrawingOnInSteps();
    const WindowPicture stepped = grab();
    EXPECT_GT(before.CountDifferences(stepped), 0) << "the sorted rows are shown";
    // A full redraw afterwards must match the stepped picture pixel for pixel.
    list.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const WindowPicture full = grab();
    EXPECT_EQ(stepped.CountDifferences(full), 0) << "the steps drew the whole list";
}

// A 16x16 icon with an alpha channel, as the header's arrows and the shell's icons are: a dark
// triangle on a transparent ground.
HICON MakeArrowIcon()
{
    BITMAPV5HEADER h = {};
    h.bV5Size = sizeof(h);
    h.bV5Width = 16;
    // A negative height makes the DIB top-down, so row y of p is row y of the image.
    h.bV5Height = -16;
    h.bV5Planes = 1;
    h.bV5BitCount = 32;
    h.bV5Compression = BI_BITFIELDS;
    h.bV5RedMask = 0x00FF0000;
    h.bV5GreenMask = 0x0000FF00;
    h.bV5BlueMask = 0x000000FF;
    h.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HBITMAP color = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    DWORD* p = static_cast<DWORD*>(bits);
    // The triangle covers rows 4 to 11 and widens by one pixel on each side per row: row 4 is the
    // single pixel at x = 8, and row 11 runs from x = 1 to 15. Every other pixel is 0, fully
    // transparent.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            p[y * 16 + x] = (y >= 4 && y < 12 && x >= 8 - (y - 4) && x <= 8 + (y - 4)) ? 0xFF202080u : 0u;
    HBITMAP mask = ::CreateBitmap(16, 16, 1, 1, nullptr);
    // TRUE makes an icon, not a cursor.
    ICONINFO info = {TRUE, 0, 0, mask, color};
    // CreateIconIndirect copies both bitmaps, so they can be deleted right after.
    HICON icon = ::CreateIconIndirect(&info);
    ::DeleteObject(color);
    ::DeleteObject(mask);
    return icon;
}

// The list painted off screen looks exactly as the list view painting straight onto the screen
// does, the rows' icons (images with an alpha channel) included; and the header, which Wine's
// header control draws its images for through a DC of its own, shows its sort arrows.
TEST_F(ReportCtrlTest, BufferedPaintLooksAsPaintingStraightOnTheScreen)
{
    host.ShowWindow(SW_SHOWNOACTIVATE);
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2));
    HICON arrow = MakeArrowIcon();
    // Adding copies the icon into the list, which is why it can be destroyed afterwards.
    images.Add(arrow);
    images.Add(arrow);
    ::DestroyIcon(arrow);
    list.SetImageList(&images);
    list.SetHeaderImageList(&images);
    // Column 0 shows image 1 and columns 1 to 3 show image 0; both images are the arrow.
    for (int c = 0; c < 4; ++c)
        ASSERT_TRUE(list.SetHeaderSortImage(c, c == 0 ? 1 : 0, FALSE));
    for (const wchar_t* name : {L"alpha.mp3", L"bravo.mp3", L"charlie.mp3"})
    {
        const int row = AddRow(name, 44100);
        // LVM_SETITEMW sets the image in column 0 directly through the list view.
        LVITEMW item = {};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        item.iImage = 1;
        list.SendMessage(LVM_SETITEMW, 0, (LPARAM)&item);
    }
    // Four columns of 150 pixels fill the 600-pixel width.
    for (int c = 0; c < 4; ++c)
        list.SetColumnWidth(c, 150);
    list.ApplyStripeColors(TRUE);
    Pump();
    const HWND header = (HWND)list.SendMessage(LVM_GETHEADER);
    struct Control
    {
        const char* what;
        HWND window;
        UINT straight;  // the message that paints it straight into a DC
        LPARAM flags;
    };
    // The header is painted directly by WM_PAINT with a DC in wParam, the list by WM_PRINTCLIENT
    // with erase and client. The buffered picture comes from the normal redraw just before.
    for (const Control& c : {Control{"header", header, WM_PAINT, 0},
                             Control{"list", list.m_hWnd, WM_PRINTCLIENT, PRF_ERASEBKGND | PRF_CLIENT}})
    {
        SCOPED_TRACE(c.what);
        CRect shown;
        ::GetClientRect(c.window, &shown);
        ::MapWindowPoints(c.window, nullptr, reinterpret_cast<POINT*>(&shown), 2);
        if (c.window == list.m_hWnd)
        {
            // Below the header: the list does not paint its children.
            CRect headerRect;
            ::GetWindowRect(header, &headerRect);
            shown.top = headerRect.bottom;
        }
        ::RedrawWindow(c.window, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        Pump();
        const WindowPicture buffered = SettledGrab(shown);
        // The direct paint goes into the window's own DC on screen, over the buffered result.
        HDC dc = ::GetDC(c.window);
        ::SendMessageW(c.window, c.straight, (WPARAM)dc, c.flags);
        ::ReleaseDC(c.window, dc);
        const WindowPicture straight = SettledGrab(shown);
        ASSERT_EQ(buffered.pixels.size(), straight.pixels.size());
        const int differ = buffered.CountDifferences(straight);
        EXPECT_EQ(differ, 0);
        EXPECT_GT(straight.Count([](COLORREF p) { return p == RGB(0x20, 0x20, 0x80); }), 20) << "the arrows are drawn";
        // When the pictures differ, both are saved as bitmaps for inspection.
        if (differ)
        {
            SavePicture(buffered, (std::wstring(L"Buffered-") + (c.window == header ? L"header" : L"list") + L".bmp").c_str());
            SavePicture(straight, (std::wstring(L"Straight-") + (c.window == header ? L"header" : L"list") + L".bmp").c_str());
        }
    }
    // Taken off before images goes out of scope and deletes its list.
    list.SetHeaderImageList(nullptr);
    list.SetImageList(nullptr);
}
