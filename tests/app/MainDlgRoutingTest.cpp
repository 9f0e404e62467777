// How the main window turns input into commands: its menus, accelerators and prompts as the
// resources carry them, the keyboard filter, the tree-pane toggle, context menus, header arrows,
// row moves, the help links and the busy state of a loading run.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "AppGlobals.h"
#include "MainDlgTestSupport.h"
#include "Processing.h"
#include "TestAudio.h"

namespace {

// Resources are loaded from the running executable, so these tests read the menus, accelerators
// and strings linked into it.
HINSTANCE Module() { return ::GetModuleHandleW(nullptr); }

// A menu flattened: one line per item, "id text", sub-menus as "> text" followed by their items
// indented, separators as "-".
void Flatten(HMENU menu, const std::wstring& indent, std::vector<std::wstring>& out)
{
    // The text buffer holds 255 characters; a longer item text would be cut off and fail the
    // comparison.
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        ::GetMenuStringW(menu, UINT(i), text, 256, MF_BYPOSITION);
        HMENU sub = ::GetSubMenu(menu, i);
        // Sub-menus are checked first, because GetMenuItemID gives no command id for a popup item.
        if (sub) {
            out.push_back(indent + L"> " + text);
            Flatten(sub, indent + L"  ", out);
        } else if (::GetMenuItemID(menu, i) == 0) {
            out.push_back(indent + L"-");
        } else {
            out.push_back(indent + std::to_wstring(::GetMenuItemID(menu, i)) + L" " + text);
        }
    }
}

std::vector<std::wstring> MenuLines(UINT id)
{
    // A menu that fails to load gives an empty list, so the comparison fails instead of the test
    // crashing. A loaded menu belongs to no window, so it is destroyed here.
    HMENU menu = ::LoadMenuW(Module(), MAKEINTRESOURCEW(id));
    std::vector<std::wstring> lines;
    if (menu) {
        Flatten(menu, L"", lines);
        ::DestroyMenu(menu);
    }
    return lines;
}

// The Edit popup's items, shared by the menu bar and the list's context menu.
const std::vector<std::wstring> kEditItems = {
    L"32780 Open", L"32782 Open Containing Folder", L"32853 Rename File\tF2", L"-",
    L"32823 Select All\tCtrl+A", L"32833 Select None", L"32835 Reverse Select", L"32837 Select Next", L"-",
    L"32791 Move Up\tCtrl+Up", L"32792 Move Down\tCtrl+Down", L"32790 Move to Top\tCtrl+Shift+Up",
    L"32789 Move to Bottom\tCtrl+Shift+Down", L"-",
    L"32788 Remove Selected\tDel", L"32831 Remove Dead", L"32829 Remove Duplicates", L"32795 Remove All",
    L"32817 Delete Files\tShift+Del", L"-",
    L"32855 Properties"};

// Two blanks are one level of Flatten's indent, so a popup's items can be listed under its ">
// text" line.
std::vector<std::wstring> Indented(const std::vector<std::wstring>& lines)
{
    std::vector<std::wstring> out;
    for (const auto& l : lines) out.push_back(L"  " + l);
    return out;
}

TEST(MainDlgResources, MenuBarAndContextMenus)
{
    std::vector<std::wstring> bar = {L"> &File",
                                     L"  32861 Add File(s)\tF6",
                                     L"  32862 Add Folder excluding Subfolders\tF7",
                                     L"  32890 Add Folder including Subfolders\tF8",
                                     L"  -",
                                     L"  32869 Exit",
                                     L"> &Edit"};
    // The Edit popup's items are nested one level under its "> &Edit" line.
    for (const auto& l : Indented(kEditItems)) bar.push_back(l);
    for (const wchar_t* l : {L"> &View", L"  32891 Show/Hide Folder Tree\tF9", L"> &Operation", L"  32874 Split\tF3",
                             L"  32904 Join\tF4", L"  -", L"  32875 Options\tCtrl+O", L"> &Help",
                             L"  32884 Help Content\tF1", L"  -", L"  32886 Download", L"  > Support",
                             L"    32887 Email Support", L"    32888 Online Support", L"  -", L"  32889 About"})
        bar.push_back(l);
    EXPECT_EQ(MenuLines(IDR_MAIN_MENU), bar);

    // The list's menu resource is a single "List" popup: three list commands and a separator, then
    // the shared Edit items. That makes 25 entries, the count the context-menu tests expect.
    std::vector<std::wstring> list = {L"> List", L"  32873 Split Selected\tShift+F3", L"  32902 Cut Section\tCtrl+F3",
                                      L"  32906 Join Selected\tShift+F4", L"  -"};
    for (const auto& l : Indented(kEditItems)) list.push_back(l);
    EXPECT_EQ(MenuLines(IDR_LIST_MENU), list);

    const std::vector<std::wstring> tree = {
        L"> Tree", L"  32891 Show/Hide Folder Tree\tF9", L"  -", L"  32772 Refresh\tF5", L"  32774 Go Up",
        L"  32778 Go Back", L"  32777 Go Forward", L"  32900 Expand Folder", L"  -", L"  32807 Open",
        L"  32811 Create Folder", L"  32814 Rename", L"  32815 Delete", L"  32809 Properties"};
    EXPECT_EQ(MenuLines(IDR_TREE_MENU), tree);
}

TEST(MainDlgResources, AcceleratorTable)
{
    HACCEL table = ::LoadAcceleratorsW(Module(), MAKEINTRESOURCEW(IDR_MAIN_ACCEL));
    ASSERT_NE(table, nullptr);
    ACCEL entries[64];
    // Copies at most 64 entries and returns how many were copied.
    const int n = ::CopyAcceleratorTableW(table, entries, 64);
    std::vector<std::wstring> got;
    for (int i = 0; i < n; ++i) {
        std::wstring keys;
        if (entries[i].fVirt & FCONTROL) keys += L"Ctrl+";
        if (entries[i].fVirt & FSHIFT) keys += L"Shift+";
        if (entries[i].fVirt & FALT) keys += L"Alt+";
        keys += std::to_wstring(entries[i].key);
        // Every entry must be a virtual-key entry; only then is the number in `key` a key code and
        // not a character.
        EXPECT_TRUE(entries[i].fVirt & FVIRTKEY) << i;
        got.push_back(keys + L" " + std::to_wstring(entries[i].cmd));
    }
    // Both sides are sorted, so the order of the table does not matter, only its contents.
    std::sort(got.begin(), got.end());
    std::vector<std::wstring> want;
    auto add = [&](const std::wstring& mods, int vk, UINT cmd) {
        want.push_back(mods + std::to_wstring(vk) + L" " + std::to_wstring(cmd));
    };
    add(L"", VK_F1, 32884);
    add(L"", VK_F2, 32853);
    add(L"", VK_F3, 32874);
    add(L"Shift+", VK_F3, 32873);
    add(L"Ctrl+", VK_F3, 32902);
    add(L"", VK_F4, 32904);
    add(L"Shift+", VK_F4, 32906);
    add(L"", VK_F5, 32772);
    add(L"", VK_F6, 32861);
    add(L"", VK_F7, 32862);
    add(L"", VK_F8, 32890);
    add(L"", VK_F9, 32891);
    add(L"", VK_DELETE, 32788);
    add(L"Shift+", VK_DELETE, 32817);
    // For letter keys the virtual-key code equals the upper-case character, so 'A' is VK 0x41.
    add(L"Ctrl+", 'A', 32823);
    add(L"Ctrl+", 'O', 32875);
    add(L"Ctrl+", VK_UP, 32791);
    add(L"Ctrl+", VK_DOWN, 32792);
    add(L"Ctrl+Shift+", VK_UP, 32790);
    add(L"Ctrl+Shift+", VK_DOWN, 32789);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST(MainDlgResources, PromptsAreExactWithTheirBlanks)
{
    const std::pair<UINT, const wchar_t*> prompts[] = {
        {101, L"&About KELM..."},
        {32772, L"Refresh file tree and file list"},
        {32774, L"Go to parent folder"},
        {32777, L"Go to next folder"},
        {32778, L"Go to previous folder"},
        {32780, L"Open the selected file"},
        {32782, L"Open the folder containing the selected file"},
        {32788, L"Remove selected files from the current file list"},
        {32789, L"Move the selected file to the  bottom of  the current file list"},
        {32790, L"Move the selected file to the  top of  the current file list"},
        {32791, L"Move the selected file up in the current file list"},
        {32792, L"Move the selected file down in the current file list"},
        {32795, L"Remove all files "},
        {32807, L"Open the selected folder"},
        {32809, L"Show the properties dialog of the selected folder"},
        {32811, L"Create a new folder"},
        {32814, L"Rename the selected folder"},
        {32815, L"Permanently delete the selected folder"},
        {32817, L"Permanently delete the selected files and remove them from the current file list"},
        {32823, L"Select all files in the current file list"},
        {32829, L"Remove duplicate files from the current file list"},
        {32831, L"Remove files which no longer exist  from the current file list"},
        {32833, L"Select no file"},
        {32835, L"Reverse select files"},
        {32837, L"Select next file"},
        {32853, L"Rename the selected file"},
        {32855, L"Show the selected file properties"},
        {32861, L"Add audio files to the current file list"},
        {32862, L"Add folder excluding subfolders to current file list"},
        {32869, L"Exit Sundral"},
        {32873, L"Cut the selected files"},
        {32874, L"Split the files in the list"},
        {32875, L"Open the option dialog"},
        {32884, L"Launch the help of Sundral"},
        {32886, L"Want to cut and join mp3 WITHOUT QUALITY LOSS? Download now!"},
        {32887, L"Mail to support@dulvane.com to ask questions, give advices & comments or report bugs"},
        {32888, L"Online technical support of Sundral"},
        {32889, L"About Sundral"},
        {32890, L"Add folder including subfolders to current file list"},
        {32891, L"Show/Hide the left folder tree"},
        {32900, L"Expand the selected folder and show all of its subfolders"},
        {32902, L"Cut a user-defined section"},
        {32904, L"Join the files in the list"},
        {32906, L"Join the selected files"},
    };
    // A missing string leaves the buffer empty and fails the check. The comparison is exact, so
    // the doubled and trailing blanks in the expected texts are part of what is tested.
    for (const auto& p : prompts) {
        wchar_t text[512] = {};
        ::LoadStringW(Module(), p.first, text, 512);
        EXPECT_STREQ(text, p.second) << p.first;
    }
}

// ---------------------------------------------------------------------------------------------

class MainDlgRouting : public ::testing::Test {
protected:
    // An ASSERT failing in SetUp stops the test before its body runs.
    void SetUp() override { ASSERT_TRUE(s.Open()); }

    // Puts the keyboard focus in the list (where the user is when using the accelerators).
    void FocusList()
    {
        ::SetForegroundWindow(s.Hwnd());
        ::SetFocus(s.List());
        // The pump lets the activation and focus messages be handled before a key is sent.
        MainDlgSession::Pump(20);
    }
    int AddRow(const wchar_t* name)
    {
        CReportCtrl& list = s.Dlg().m_wndList;
        // Appends at the end, with index equal to the current row count, sets only the first
        // column's text and returns the new row's index.
        return list.InsertItemEx(LVIF_TEXT, list.GetItemCount(), name, 0, 0, 0, 0);
    }
    std::vector<std::wstring> RowNames()
    {
        std::vector<std::wstring> names;
        CReportCtrl& list = s.Dlg().m_wndList;
        for (int i = 0; i < list.GetItemCount(); ++i) names.push_back(list.GetItemText(i, 0).GetString());
        return names;
    }
    void SelectOnly(int row)
    {
        // Row -1 applies the change to every row, so all selection and focus is cleared before the
        // one row is selected and focused.
        ListView_SetItemState(s.List(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetItemState(s.List(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // The window at a size of its own, so that what is in view does not hang on the screen's.
    void SetFixedSize()
    {
        ::ShowWindow(s.Hwnd(), SW_RESTORE);
        ::SetWindowPos(s.Hwnd(), nullptr, 0, 0, 900, 600, SWP_NOZORDER);
        // The pump lets the resize and the re-layout of the panes finish.
        MainDlgSession::Pump(200);
    }
    // The View popup of the menu bar after the window updated it for showing.
    UINT ViewItemState()
    {
        // Position 2 of the menu bar is View, after File and Edit.
        HMENU view = ::GetSubMenu(::GetMenu(s.Hwnd()), 2);
        // Sends what the system sends before showing a popup, so the window's own update code sets
        // the item's check and grey state. The low word is the popup's position; FALSE in the high
        // word says it is not the system menu.
        s.Dlg().SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), MAKELPARAM(2, FALSE));
        return ::GetMenuState(view, ID_SHOW_HIDE_TREE, MF_BYCOMMAND);
    }

    // One session per test, opened in SetUp.
    MainDlgSession s;
};

TEST_F(MainDlgRouting, F9TogglesTheTreePaneAndTheViewMenuCheck)
{
    FocusList();
    ASSERT_TRUE(s.Dlg().m_wndDivider.IsLeftPaneShown());
    EXPECT_TRUE(ViewItemState() & MF_CHECKED);

    s.PressKey(VK_F9);
    EXPECT_FALSE(s.Dlg().m_wndDivider.IsLeftPaneShown());
    EXPECT_FALSE(::IsWindowVisible(s.Tree()));
    EXPECT_FALSE(ViewItemState() & MF_CHECKED);

    // The focus goes back to the list before the second press, so the key reaches the window the
    // same way the first press did.
    FocusList();
    s.PressKey(VK_F9);
    EXPECT_TRUE(s.Dlg().m_wndDivider.IsLeftPaneShown());
    EXPECT_TRUE(::IsWindowVisible(s.Tree()));
    const UINT state = ViewItemState();
    EXPECT_TRUE(state & MF_CHECKED);
    // The item must be enabled as well as checked once the pane shows again.
    EXPECT_FALSE(state & MF_GRAYED);
}

TEST_F(MainDlgRouting, EscAndEnterDoNotCloseButFileExitDoes)
{
    FocusList();
    // In a dialog, Esc and Enter would normally end it as Cancel and OK; here neither may close
    // the window.
    s.PressKey(VK_ESCAPE);
    s.PressKey(VK_RETURN);
    // (Enter in the tree opens the folder with the shell: the tree's own key.)
    ::SetFocus(s.Tree());
    s.PressKey(VK_ESCAPE);
    EXPECT_TRUE(::IsWindowVisible(s.Hwnd()));
    // The session counts its end-of-process calls, so zero means nothing began to close.
    EXPECT_EQ(s.endProcessCalls, 0);

    s.SendCommand(ID_EXIT);
    // Waits up to 2 s for the exit path to run.
    MainDlgSession::PumpUntil([&] { return s.endProcessCalls > 0; }, 2000);
    EXPECT_EQ(s.endProcessCalls, 1);
    // Exit code 1 is the same code the real process returns when its window is closed.
    EXPECT_EQ(s.exitCode, 1);
    EXPECT_FALSE(::IsWindowVisible(s.Hwnd()));
    // A second close while the first is done changes nothing.
    s.Dlg().SendMessage(WM_CLOSE);
    // The count stays at 1, so closing does not run a second time.
    EXPECT_EQ(s.endProcessCalls, 1);
}

TEST_F(MainDlgRouting, KeysTypedIntoTheRenameEditorStayInTheEditor)
{
    AddRow(L"Song.mp3");
    AddRow(L"Other.mp3");
    SelectOnly(0);
    FocusList();
    CReportCtrl& list = s.Dlg().m_wndList;
    // Starts editing the name in row 0, column 0.
    ASSERT_TRUE(list.StartEdit(0, 0));
    MainDlgSession::Pump(50);
    CEdit* editor = list.GetEditor();
    ASSERT_TRUE(editor && editor->GetSafeHwnd());
    ASSERT_EQ(::GetFocus(), editor->GetSafeHwnd());
    // Puts the caret at the start, so Del removes the first character, "S".
    editor->SendMessage(EM_SETSEL, 0, 0);

    // Records the WM_COMMANDs the main window receives from here on; it keeps recording for the
    // checks outside the editor too.
    CommandRecorder commands(s.Hwnd());
    s.PressKey(VK_DELETE);
    CString text;
    editor->GetWindowText(text);
    EXPECT_STREQ(text, L"ong.mp3") << "Del deletes the character after the caret";
    s.PressKey('A', {VK_CONTROL});
    DWORD from = 0, to = 0;
    editor->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    s.PressKey(VK_DELETE, {VK_SHIFT});
    s.PressKey(VK_F2);
    // gtest builds the message only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(commands.commands.empty()) << "first command: " << commands.commands.front();
    EXPECT_TRUE(list.IsEditing());
    // The row count staying at 2 shows that Del and Shift+Del did not remove a row while the
    // editor had the keys.
    EXPECT_EQ(list.GetItemCount(), 2);
    list.EndEdit(FALSE);
    MainDlgSession::Pump(20);

    // Outside the editor the same keys are the list's commands.
    FocusList();
    s.PressKey(VK_DELETE);
    s.PressKey('A', {VK_CONTROL});
    // The recorder is the same one as above, so these commands come from the presses made after
    // editing ended.
    EXPECT_TRUE(commands.Saw(ID_REMOVE_SELECTED));
    EXPECT_TRUE(commands.Saw(ID_SELECT_ALL));
}

TEST_F(MainDlgRouting, RightClickOnARowShowsTheListMenuAndOnEmptySpaceNothing)
{
    AddRow(L"a.mp3");
    AddRow(L"b.mp3");
    FocusList();
    // The cursor is moved to the point as well, since a real right click puts it there.
    auto rightClick = [&](POINT client) {
        POINT screen = client;
        ::ClientToScreen(s.List(), &screen);
        ::SetCursorPos(screen.x, screen.y);
        // Catches the popup menus opened while it exists; the lambda returns what it saw.
        PopupMenuCatcher catcher;
        ::PostMessageW(s.List(), WM_RBUTTONUP, 0, MAKELPARAM(client.x, client.y));
        ::SendMessageW(s.List(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(client.x, client.y));
        MainDlgSession::Pump(400);
        return catcher.menus;
    };
    RECT row;
    // The label rectangle of row 1; the click lands 5 pixels inside its left edge, halfway down.
    ListView_GetItemRect(s.List(), 1, &row, LVIR_LABEL);
    auto menus = rightClick(POINT{row.left + 5, (row.top + row.bottom) / 2});
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_FALSE(menus[0].ids.empty());
    EXPECT_EQ(menus[0].ids[0], UINT(ID_SPLIT_SELECTED));
    EXPECT_EQ(menus[0].defaultItem, 0) << "Split Selected is the default (bold) item";
    // 25 entries: Split Selected, Cut Section, Join Selected, a separator and the 21 shared Edit
    // items.
    EXPECT_EQ(menus[0].ids.size(), 25u);

    RECT client;
    ::GetClientRect(s.List(), &client);
    // A point 30 pixels above the bottom of the list, below its two rows.
    menus = rightClick(POINT{client.right / 2, client.bottom - 30});
    EXPECT_TRUE(menus.empty()) << "a right click on empty space shows no menu";
}

TEST_F(MainDlgRouting, RightClickOnAFolderSelectsItThenShowsTheTreeMenu)
{
    HWND tree = s.Tree();
    // The root is picked because it is not the selection on a fresh start, so the test can see the
    // right click select it.
    HTREEITEM target = TreeView_GetRoot(tree);  // the desktop, not selected at a first start
    ASSERT_NE(target, nullptr);
    ASSERT_NE(TreeView_GetSelection(tree), target);
    RECT item;
    ASSERT_TRUE(TreeView_GetItemRect(tree, target, &item, TRUE));
    // The centre of the item's text rectangle; TRUE asks for the text only, not the whole row.
    POINT client = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    POINT screen = client;
    ::ClientToScreen(tree, &screen);
    ::SetCursorPos(screen.x, screen.y);
    PopupMenuCatcher catcher;
    ::PostMessageW(tree, WM_RBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    ::SendMessageW(tree, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(client.x, client.y));
    MainDlgSession::Pump(400);
    EXPECT_EQ(TreeView_GetSelection(tree), target);
    ASSERT_EQ(catcher.menus.size(), 1u);
    ASSERT_FALSE(catcher.menus[0].ids.empty());
    EXPECT_EQ(catcher.menus[0].ids[0], UINT(ID_SHOW_HIDE_TREE));
    // -1: the tree's menu has no default item, unlike the list's.
    EXPECT_EQ(catcher.menus[0].defaultItem, -1);
    // Only the start is compared, since the accelerator text follows a tab.
    EXPECT_TRUE(catcher.menus[0].texts[0].find(L"Show/Hide Folder Tree") == 0);
}

// A menu opened at a point inside `target` (screen coordinates): its top-left corner lies in
// `target`, unless the menu does not fit there on the monitor: then the system has flipped it (its
// far edge in `target`) or moved it just far enough to fit (its far edge on the work area's).
void ExpectMenuAt(const RECT& menu, const RECT& target, const std::string& what)
{
    // An empty rectangle means the catcher never saw the menu window on the screen.
    ASSERT_FALSE(::IsRectEmpty(&menu)) << what << ": the menu was not seen on the screen";
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromRect(&target, MONITOR_DEFAULTTONEAREST), &monitor);
    // One axis passes if the near edge lies in [targetLow, targetHigh), if the far edge lies in
    // (targetLow, targetHigh] (a flipped menu), or if the far edge sits on the work area's far
    // edge with the near edge before the target's end (a moved menu). With a target of 1800-1820
    // and a work area ending at 1920, a menu at 1700-1920 passes by the third rule.
    auto placed = [](LONG low, LONG high, LONG targetLow, LONG targetHigh, LONG workHigh) {
        return (low >= targetLow && low < targetHigh) || (high > targetLow && high <= targetHigh) ||
               (high == workHigh && low < targetHigh);
    };
    const std::string where = what + ": menu " + std::to_string(menu.left) + "," + std::to_string(menu.top) + "-" +
                              std::to_string(menu.right) + "," + std::to_string(menu.bottom) + ", target " +
                              std::to_string(target.left) + "," + std::to_string(target.top) + "-" +
                              std::to_string(target.right) + "," + std::to_string(target.bottom);
    // Left and right are checked against the work area's right edge, top and bottom against its
    // bottom edge.
    EXPECT_TRUE(placed(menu.left, menu.right, target.left, target.right, monitor.rcWork.right)) << where;
    EXPECT_TRUE(placed(menu.top, menu.bottom, target.top, target.bottom, monitor.rcWork.bottom)) << where;
}

// Takes the rectangle by value and maps both corners from the window's client coordinates to the
// screen (a null target is the desktop).
RECT OnScreen(HWND hwnd, RECT r)
{
    ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The part of the list's client area where rows show (below the header), in list coordinates.
RECT RowArea(HWND list)
{
    RECT area, header;
    ::GetClientRect(list, &area);
    ::GetWindowRect(ListView_GetHeader(list), &header);
    ::MapWindowPoints(nullptr, list, reinterpret_cast<POINT*>(&header), 2);
    area.top = header.bottom;
    return area;
}

std::vector<INPUT> KeyPress(WORD vk)
{
    // A press as two events, key down and then key up; the fields not set stay zero from the
    // vector's value-initialisation.
    std::vector<INPUT> in(2);
    for (int i = 0; i < 2; ++i) {
        in[i].type = INPUT_KEYBOARD;
        in[i].ki.wVk = vk;
        in[i].ki.dwFlags = i ? KEYEVENTF_KEYUP : 0;
    }
    return in;
}

// The keyboard's way to a context menu: Shift+F10 or the Menu key.
struct MenuKey {
    const char* name;
    WORD key;
    bool shift;
};
// The two keyboard ways are each tried in the same cases.
const MenuKey kMenuKeys[] = {{"Shift+F10", VK_F10, true}, {"Menu key", VK_APPS, false}};

void PressMenuKey(const MenuKey& key)
{
    // Shift is passed as a modifier only for the entry that needs it.
    if (key.shift)
        MainDlgSession::SendWithModifiers(KeyPress(key.key), {VK_SHIFT});
    else
        MainDlgSession::SendWithModifiers(KeyPress(key.key), {});
}

// Keys that choose the n-th item of a menu opened without a highlighted item.
std::vector<WORD> ChooseItem(int n)
{
    // Down presses skip separators and the first one highlights the first item, so n presses reach
    // the n-th item counted from 1 without separators. In the list menu, 5 gives Split Selected,
    // Cut Section, Join Selected, Open and then Open Containing Folder.
    std::vector<WORD> keys(size_t(n), VK_DOWN);
    keys.push_back(VK_RETURN);
    return keys;
}

// Shift+F10 and the Menu key open the list's menu at the focused row, as a right click on that row
// does: the row scrolled into view first and made the only selected row when it was not selected;
// an item chosen in the menu with the keys acts on the same rows as after a right click. With no
// row at all the menu opens at the top left of the rows' area, and Esc closes it.
TEST_F(MainDlgRouting, ShiftF10AndTheMenuKeyOpenTheListMenuAtTheFocusedRow)
{
    // A fixed 900x600 window, so which rows are in view does not depend on the screen.
    SetFixedSize();
    CReportCtrl& list = s.Dlg().m_wndList;
    for (const MenuKey& key : kMenuKeys) {
        SCOPED_TRACE(std::string("empty list, ") + key.name);
        FocusList();
        CommandRecorder commands(s.Hwnd());
        // Esc closes the menu, so nothing is chosen.
        PopupMenuCatcher catcher({VK_ESCAPE});
        PressMenuKey(key);
        ASSERT_TRUE(catcher.WaitUntilClosed());
        ASSERT_EQ(catcher.menus.size(), 1u);
        EXPECT_EQ(catcher.menus[0].ids.size(), 25u);
        const RECT area = RowArea(s.List());
        // A 20x20 square at the top-left corner of the rows' area, in screen coordinates, which
        // the menu's corner must fall in.
        const RECT corner = OnScreen(s.List(), RECT{area.left, area.top, area.left + 20, area.top + 20});
        ExpectMenuAt(catcher.menus[0].window, corner, "at the top left of the rows");
        // No command may come from a menu closed with Esc.
        EXPECT_TRUE(commands.commands.empty()) << "Esc chose " << commands.commands.front();
    }

    // Enough rows that showing the last one scrolls the first out of view, which the check before
    // each menu asserts.
    const int rows = 40;
    for (int i = 0; i < rows; ++i) {
        const int row = AddRow((L"song " + std::to_wstring(i) + L".mp3").c_str());
        // Each row gets its own folder, so the single path opened tells which row the command
        // acted on.
        list.SetItemText(row, COL_PATH, (L"C:\\Music\\" + std::to_wstring(i) + L"\\").c_str());
    }
    struct Case {
        const char* what;
        std::vector<int> selected;
        int focused;
        bool scrolledAway;
        std::vector<int> selectedAfter;
        // Open Containing Folder acts on the first selected row, so this is the lowest index in
        // `selectedAfter`.
        int actedOn;  // the row whose folder Open Containing Folder opens: the first selected
    };
    // A focused row that is not selected becomes the only selection, as after a right click on it;
    // a focused row that is already selected leaves the selection as it was.
    const Case cases[] = {
        {"the selected row", {3}, 3, false, {3}, 3},
        {"scrolled out of view", {0}, 0, true, {0}, 0},
        {"one of several selected rows", {2, 3, 4}, 3, false, {2, 3, 4}, 2},
        {"not selected, others are", {1, 2}, 6, false, {6}, 6},
        {"not selected, nothing is", {}, 8, false, {8}, 8},
    };
    for (const MenuKey& key : kMenuKeys)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + key.name);
            // Clears selection and focus on every row, so each case starts only from its own
            // state.
            ListView_SetItemState(s.List(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
            for (int row : c.selected) ListView_SetItemState(s.List(), row, LVIS_SELECTED, LVIS_SELECTED);
            ListView_SetItemState(s.List(), c.focused, LVIS_FOCUSED, LVIS_FOCUSED);
            // Shows either the focused row or the last row; the last pushes row 0 above the rows'
            // area.
            ListView_EnsureVisible(s.List(), c.scrolledAway ? rows - 1 : c.focused, FALSE);
            FocusList();
            RECT row;
            ListView_GetItemRect(s.List(), c.focused, &row, LVIR_BOUNDS);
            const RECT area = RowArea(s.List());
            // A bottom at or above the top of the rows' area means the row is scrolled off the
            // top.
            ASSERT_EQ(c.scrolledAway, row.bottom <= area.top) << "the focused row is in view before";

            // Cleared so that only this case's open is seen.
            s.shellOpened.clear();
            PopupMenuCatcher catcher(ChooseItem(5));  // Open Containing Folder
            PressMenuKey(key);
            ASSERT_TRUE(catcher.WaitUntilClosed());
            ASSERT_EQ(catcher.menus.size(), 1u);
            EXPECT_EQ(catcher.menus[0].ids[0], UINT(ID_SPLIT_SELECTED));
            EXPECT_EQ(catcher.menus[0].defaultItem, 0);
            // Read again after the menu, which has scrolled the row into view.
            ListView_GetItemRect(s.List(), c.focused, &row, LVIR_BOUNDS);
            EXPECT_TRUE(row.top >= area.top && row.bottom <= area.bottom) << "the focused row is in view";
            ExpectMenuAt(catcher.menus[0].window, OnScreen(s.List(), row), "at the focused row");

            std::vector<int> selected;
            // Lists the selected rows in index order, starting from -1.
            for (int i = ListView_GetNextItem(s.List(), -1, LVNI_SELECTED); i >= 0;
                 i = ListView_GetNextItem(s.List(), i, LVNI_SELECTED))
                selected.push_back(i);
            EXPECT_EQ(selected, c.selectedAfter);
            EXPECT_EQ(ListView_GetNextItem(s.List(), -1, LVNI_FOCUSED), c.focused);
            // The shell call is recorded as "verb|target", and the target is the folder of the
            // acted-on row.
            EXPECT_EQ(s.shellOpened, std::vector<std::wstring>{L"open|C:\\Music\\" + std::to_wstring(c.actedOn) + L"\\"});
        }
}

// Shift+F10 and the Menu key open the tree's menu at the selected folder, scrolled into view
// first; Rename chosen in it with the keys edits that folder's name, and Esc leaves it as it was.
TEST_F(MainDlgRouting, ShiftF10AndTheMenuKeyOpenTheTreeMenuAtTheSelectedFolder)
{
    SetFixedSize();
    const std::wstring dir = testaudio::TempDir(L"keys-tree");
    // 60 subfolders give the tree enough rows for scrolling to the bottom to move the selected
    // folder out of view.
    for (int i = 0; i < 60; ++i) ::CreateDirectoryW((dir + L"\\sub " + std::to_wstring(100 + i)).c_str(), nullptr);
    s.Dlg().m_wndTree.SetSelectedPath(dir.c_str(), TRUE);
    // Waits until the folder's loading has finished and the tree, disabled while busy, is enabled
    // again.
    ASSERT_TRUE(MainDlgSession::PumpUntil([&] { return !s.Dlg().IsLoaderRunning() && ::IsWindowEnabled(s.Tree()); }));
    const HWND tree = s.Tree();
    const HTREEITEM folder = TreeView_GetSelection(tree);
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(std::wstring(s.Dlg().m_wndTree.GetSelectedPath()), dir);
    // The folder's own name, the part after the last backslash, is what the rename editor must
    // show.
    const std::wstring name = dir.substr(dir.rfind(L'\\') + 1);

    for (const MenuKey& key : kMenuKeys)
        for (const bool scrolledAway : {false, true}) {
            SCOPED_TRACE(std::string(key.name) + (scrolledAway ? ", scrolled out of view" : ""));
            ::SetFocus(tree);
            // Scrolls the tree to its end, which puts the selected folder above the view.
            if (scrolledAway) ::SendMessageW(tree, WM_VSCROLL, SB_BOTTOM, 0);
            MainDlgSession::Pump(50);
            RECT item, client;
            ::GetClientRect(tree, &client);
            ASSERT_TRUE(TreeView_GetItemRect(tree, folder, &item, TRUE));
            // A bottom at or above the client top means the folder is out of view above.
            ASSERT_EQ(scrolledAway, item.bottom <= client.top) << "the folder is in view before";

            // With separators skipped, the ninth item of the tree menu is Rename.
            PopupMenuCatcher catcher(ChooseItem(9));  // Rename
            PressMenuKey(key);
            ASSERT_TRUE(catcher.WaitUntilClosed());
            ASSERT_EQ(catcher.menus.size(), 1u);
            EXPECT_EQ(catcher.menus[0].ids[0], UINT(ID_SHOW_HIDE_TREE));
            ASSERT_TRUE(TreeView_GetItemRect(tree, folder, &item, TRUE));
            EXPECT_TRUE(item.top >= client.top && item.bottom <= client.bottom) << "the folder is in view";
            ExpectMenuAt(catcher.menus[0].window, OnScreen(tree, item), "at the selected folder");

            // The menu must not have changed the selection.
            EXPECT_EQ(TreeView_GetSelection(tree), folder);
            const HWND editor = TreeView_GetEditControl(tree);
            ASSERT_NE(editor, nullptr) << "Rename edits the selected folder's name";
            wchar_t text[MAX_PATH] = {};
            ::GetWindowTextW(editor, text, MAX_PATH);
            EXPECT_EQ(std::wstring(text), name);
            // Esc ends the label edit without renaming, so the folder stays where it was.
            s.PressKey(VK_ESCAPE);
            EXPECT_EQ(TreeView_GetEditControl(tree), nullptr);
            EXPECT_TRUE(::PathIsDirectoryW(dir.c_str()));
        }
}

TEST_F(MainDlgRouting, HeaderShowsTheSortArrowOnTheSortedColumnOnly)
{
    // Reads each header item's image index, in column order.
    auto images = [&] {
        std::vector<int> out;
        HWND header = ListView_GetHeader(s.List());
        const int n = int(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            HDITEMW item = {};
            item.mask = HDI_IMAGE | HDI_FORMAT;
            ::SendMessageW(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
            out.push_back(item.iImage);
        }
        return out;
    };
    // 0 means no arrow. On a first start column 0 shows image 1, its ascending arrow.
    std::vector<int> want(FILE_LIST_COLUMN_COUNT, 0);
    want[0] = 1;  // first start: column 0 ascending
    EXPECT_EQ(images(), want);

    // The wParam is the sorted column. Here 0 in the lParam gives image 2 on column 3 and clears
    // column 0; below, 1 gives image 1 on column 5. Only one column shows an arrow at a time.
    s.Dlg().SendMessage(WM_REPORT_SORTED, 3, 0);
    want[0] = 0;
    want[3] = 2;
    EXPECT_EQ(images(), want);
    s.Dlg().SendMessage(WM_REPORT_SORTED, 5, 1);
    want[3] = 0;
    want[5] = 1;
    EXPECT_EQ(images(), want);
}

TEST_F(MainDlgRouting, RowMovesTakeTheFirstSelectedRowAndStopAtTheEnds)
{
    for (const wchar_t* name : {L"a", L"b", L"c", L"d"}) AddRow(name);
    using Names = std::vector<std::wstring>;
    SelectOnly(0);
    FocusList();
    // Row 0 is already the top, so Ctrl+Up leaves the order as it is.
    s.PressKey(VK_UP, {VK_CONTROL});
    EXPECT_EQ(RowNames(), (Names{L"a", L"b", L"c", L"d"}));
    s.PressKey(VK_DOWN, {VK_CONTROL});
    // a moves one place down: a b c d becomes b a c d.
    EXPECT_EQ(RowNames(), (Names{L"b", L"a", L"c", L"d"}));
    SelectOnly(1);
    s.PressKey(VK_DOWN, {VK_CONTROL, VK_SHIFT});
    // a, now at row 1, goes to the bottom: b c d a.
    EXPECT_EQ(RowNames(), (Names{L"b", L"c", L"d", L"a"}));
    s.SendCommand(ID_MOVE_DOWN);  // already last
    EXPECT_EQ(RowNames(), (Names{L"b", L"c", L"d", L"a"}));
    SelectOnly(2);
    s.SendCommand(ID_MOVE_TO_TOP);
    // d, at row 2, goes to the top: d b c a.
    EXPECT_EQ(RowNames(), (Names{L"d", L"b", L"c", L"a"}));
    ListView_SetItemState(s.List(), -1, 0, LVIS_SELECTED);
    // With no row selected the command does nothing.
    s.SendCommand(ID_MOVE_UP);  // nothing selected
    EXPECT_EQ(RowNames(), (Names{L"d", L"b", L"c", L"a"}));
}

TEST_F(MainDlgRouting, HelpLinksGoThroughTheShellInOrder)
{
    s.SendCommand(ID_DOWNLOAD);
    s.SendCommand(ID_EMAIL_SUPPORT);
    s.SendCommand(ID_ONLINE_SUPPORT);
    // The three calls must reach the shell in the order they were sent.
    ASSERT_EQ(s.shellOpened.size(), 3u);
    EXPECT_EQ(s.shellOpened[0], std::wstring(L"open|") + g_pszDownloadUrl);
    EXPECT_EQ(s.shellOpened[1], L"open|mailto:support@dulvane.com");
    EXPECT_EQ(s.shellOpened[2], std::wstring(L"open|") + g_pszSupportPageUrl);
    // The download link must use https.
    EXPECT_TRUE(std::wstring(g_pszDownloadUrl).rfind(L"https://", 0) == 0);
}

TEST_F(MainDlgRouting, SystemMenuCarriesTheAboutItem)
{
    // FALSE returns the window's own system menu, which holds the item the window added.
    HMENU sys = ::GetSystemMenu(s.Hwnd(), FALSE);
    wchar_t text[64] = {};
    ::GetMenuStringW(sys, IDM_ABOUTBOX, text, 64, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"&About KELM...");
}

TEST_F(MainDlgRouting, ABusyRunGreysCloseAndDisablesTheTreeAndEndsCompletely)
{
    HMENU sys = ::GetSystemMenu(s.Hwnd(), FALSE);
    CORVADlg& dlg = s.Dlg();
    // Begun from another thread, as a loader thread would begin it.
    MainDlgSession::RunOnOtherThread([&] { dlg.BeginBusy(); });
    MainDlgSession::Pump(20);
    EXPECT_TRUE(dlg.m_bLoading);
    EXPECT_FALSE(::IsWindowEnabled(s.Tree()));
    // While busy, Close in the system menu is greyed.
    EXPECT_TRUE(::GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);

    // Cancel in the busy indicator stops the scan at its next look at the flag.
    ASSERT_TRUE(bool(g_dlgProcessing.m_onCancel));
    // Called directly, as the indicator's Cancel does; the loading flag drops at once, before the
    // busy state has ended.
    g_dlgProcessing.m_onCancel();
    EXPECT_FALSE(dlg.m_bLoading);

    // Turning drawing off takes away the list's visible bit, so seeing the list visible at the end
    // proves EndBusy turned drawing back on.
    dlg.m_wndList.SetRedraw(FALSE);  // as a loader does while it fills the list
    MainDlgSession::RunOnOtherThread([&] { dlg.EndBusy(); });
    // The longer pump lets the work EndBusy hands to the window's thread run.
    MainDlgSession::Pump(300);
    EXPECT_FALSE(dlg.m_bLoading);
    EXPECT_TRUE(::IsWindowEnabled(s.Tree()));
    EXPECT_FALSE(::GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(::IsWindowVisible(g_dlgProcessing.GetSafeHwnd()));
    // Drawing is back on (turning it off takes the window's visible bit away).
    EXPECT_TRUE(::IsWindowVisible(s.List()));
}

TEST_F(MainDlgRouting, CloseDuringALoadingRunStopsTheBusyStateFirst)
{
    // Under Wine a greyed Close still sends WM_CLOSE.
    CORVADlg& dlg = s.Dlg();
    MainDlgSession::RunOnOtherThread([&] { dlg.BeginBusy(); });
    MainDlgSession::Pump(20);
    // A close that arrives while the run is still busy.
    s.Dlg().SendMessage(WM_CLOSE);
    EXPECT_EQ(s.endProcessCalls, 1);
    EXPECT_EQ(s.exitCode, 1);
    // Closing ends the busy state itself before the exit.
    EXPECT_FALSE(dlg.m_bBusyActive);
    // The loading flag stays set, so no command starts once closing has begun.
    EXPECT_TRUE(dlg.m_bLoading) << "once closing has begun no command starts";
}

}  // namespace
