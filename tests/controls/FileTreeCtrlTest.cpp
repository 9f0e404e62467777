// The folder tree in a real window under Xvfb, on fixture folders on drive C:.
#include "KeyInput.h"
#include "FileTreeTestSupport.h"
#include "FailingMoves.h"
#include "FolderLink.h"
#include <algorithm>
#include <iterator>
#include <set>

using namespace filetree_test;

namespace {

const DWORD kTreeStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES |
                         TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS;

class FileTreeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateHost());
    }
    void TearDown() override
    {
        if (::IsWindow(tree.GetSafeHwnd()))
            tree.DestroyWindow();
        if (::IsWindow(host.GetSafeHwnd()))
            host.DestroyWindow();
    }

    bool CreateHost()
    {
        return host.CreateEx(0, AfxRegisterWndClass(0), L"FileTreeHost", WS_POPUP | WS_VISIBLE,
                             CRect(0, 0, 500, 700), nullptr, 0) != FALSE;
    }

    void Build()
    {
        ASSERT_TRUE(tree.Create(kTreeStyle, CRect(0, 0, 480, 680), &host, 100));
        tree.InitializeTree();
    }

    HTREEITEM Item(const CString& path) { return tree.PathToItem(path); }

    bool SamePath(const CString& a, const CString& b) { return a.CompareNoCase(b) == 0; }

    // Ends the running label edit with the given text, as the user pressing Enter would.
    void TypeLabel(const wchar_t* text)
    {
        HWND edit = reinterpret_cast<HWND>(::SendMessageW(tree.GetSafeHwnd(), TVM_GETEDITCONTROL, 0, 0));
        ASSERT_NE(edit, nullptr);
        ::SetWindowTextW(edit, text);
        ::SendMessageW(tree.GetSafeHwnd(), TVM_ENDEDITLABELNOW, FALSE, 0);
        // What the tree posts after the edit (a refused name's box) comes before the next step.
        PumpUntil(nullptr, 20);
    }

    void Key(UINT message, WPARAM key)
    {
        MSG msg = {tree.GetSafeHwnd(), message, key, 0, 0, {0, 0}};
        EXPECT_TRUE(tree.PreTranslateMessage(&msg)) << message << " " << key;
    }

    // Expand Folder on an item, run to its end while the window's messages are served.
    void ExpandBranchToTheEnd(HTREEITEM item)
    {
        tree.ExpandBranch(item, TVE_EXPAND);
        ASSERT_TRUE(PumpUntil([this] { return !tree.IsExpandingBranch(); }, 120000));
    }

    bool InBackHistory(HTREEITEM item)
    {
        const auto& back = tree.GetBackHistory();
        for (INT_PTR i = 0; i < back.GetSize(); i++)
            if (back[i] == item)
                return true;
        return false;
    }

    CWnd host;
    TestTree tree;
    FixtureFolder fx;
};

// The points of the WM_CONTEXTMENU messages that reach a window of this thread while it lives.
class ContextMenuRecorder
{
public:
    explicit ContextMenuRecorder(HWND hwnd) : m_hwnd(hwnd)
    {
        s_self = this;
        m_hook = ::SetWindowsHookExW(WH_CALLWNDPROC, &Hook, nullptr, ::GetCurrentThreadId());
    }
    ~ContextMenuRecorder()
    {
        ::UnhookWindowsHookEx(m_hook);
        s_self = nullptr;
    }
    std::vector<LPARAM> points;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPSTRUCT* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && s_self && msg->hwnd == s_self->m_hwnd && msg->message == WM_CONTEXTMENU)
            s_self->points.push_back(LPARAM(DWORD(msg->lParam)));
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static ContextMenuRecorder* s_self;
    HWND m_hwnd;
    HHOOK m_hook;
};
ContextMenuRecorder* ContextMenuRecorder::s_self = nullptr;

std::vector<CString> Names(std::initializer_list<const wchar_t*> names)
{
    return std::vector<CString>(names.begin(), names.end());
}

TEST_F(FileTreeTest, TopLevelShowsDesktopWithSpecialItemsFirst)
{
    Build();
    ASSERT_NE(tree.GetDesktopItem(), nullptr);
    EXPECT_EQ(tree.GetRootTreeItem(), tree.GetDesktopItem());
    EXPECT_EQ(tree.GetRootItem(), tree.GetDesktopItem());
    // Windows 6 and later: the profile folder instead of My Documents.
    ASSERT_NE(tree.GetProfileItem(), nullptr);
    EXPECT_EQ(tree.GetMyDocumentsItem(), nullptr);
    HTREEITEM first = tree.GetChildItem(tree.GetDesktopItem());
    EXPECT_EQ(first, tree.GetProfileItem());
    EXPECT_EQ(tree.GetNextSiblingItem(first), tree.GetMyComputerItem());
    EXPECT_EQ(tree.GetNextSiblingItem(tree.GetMyComputerItem()), tree.GetNetworkItem());
    EXPECT_FALSE(tree.GetItemInfo(tree.GetMyComputerItem())->ItemName.IsEmpty());

    // My Computer lists C: and Z: by their shell names, in letter order.
    tree.Expand(tree.GetMyComputerItem(), TVE_EXPAND);
    HTREEITEM c = tree.FindChildByName(tree.GetMyComputerItem(), L"C:\\");
    HTREEITEM z = tree.FindChildByName(tree.GetMyComputerItem(), L"Z:\\");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(tree.IsDriveItem(c));
    EXPECT_NE(tree.Text(c).Find(L"C:"), -1) << CStringA(tree.Text(c)).GetString();
    EXPECT_TRUE(tree.HasChildrenFlag(c));
    EXPECT_GE(tree.GetIconIndex(c), 0);
}

TEST_F(FileTreeTest, ExpandButtonsFollowWhatAFolderHolds)
{
    fx.Folder(L"full");
    fx.Folder(L"full\\sub");
    fx.Folder(L"empty");
    fx.Folder(L"filesonly");
    fx.File(L"filesonly\\a.txt");
    fx.Folder(L"onlyhidden");
    fx.Folder(L"onlyhidden\\.h");  // dot names are hidden under Wine
    fx.Folder(L".hid");
    fx.File(L"b.txt");
    fx.File(L"A.txt");
    fx.File(L".secret.txt");
    Build();

    HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(tree.IsItemExpanded(root));
    EXPECT_EQ(tree.ChildNames(root), Names({L"empty", L"filesonly", L"full", L"onlyhidden", L"A.txt", L"b.txt"}));
    struct Case
    {
        const wchar_t* name;
        BOOL button;
    } withFiles[] = {{L"full", TRUE}, {L"empty", FALSE}, {L"filesonly", TRUE}, {L"onlyhidden", FALSE}};
    for (const Case& c : withFiles)
        EXPECT_EQ(tree.HasChildrenFlag(tree.FindChildByName(root, c.name)), c.button) << CStringA(c.name).GetString();

    // Without files, a folder holding only files has no button.
    tree.SetShowFiles(FALSE);
    root = Item(fx.Path());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree.GetSelectedItem(), root);
    EXPECT_TRUE(tree.IsItemExpanded(root));
    EXPECT_EQ(tree.ChildNames(root), Names({L"empty", L"filesonly", L"full", L"onlyhidden"}));
    EXPECT_FALSE(tree.HasChildrenFlag(tree.FindChildByName(root, L"filesonly")));

    // With the hide masks cleared, hidden folders and files are listed.
    tree.m_dwFolderHideFlags = 0;
    tree.SetFileHideFlags(0);
    tree.SetShowFiles(TRUE);
    root = Item(fx.Path());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree.ChildNames(root),
              Names({L".hid", L"empty", L"filesonly", L"full", L"onlyhidden", L".secret.txt", L"A.txt", L"b.txt"}));
    EXPECT_TRUE(tree.HasChildrenFlag(tree.FindChildByName(root, L"onlyhidden")));
}

TEST_F(FileTreeTest, ExtensionModesShapeFileTexts)
{
    fx.File(L"a.b.mp3");
    fx.File(L"song.mp3");
    fx.File(L"song.mp3.txt");
    struct Case
    {
        int mode;
        const wchar_t* text;
        BYTE hidden;
    } cases[] = {{0, L"a.b", 1}, {1, L"a.b.mp3", 0}};
    for (const Case& c : cases)
    {
        tree.m_nExtensionMode = c.mode;
        tree.m_FileMasks.RemoveAll();
        tree.m_FileMasks.Add(L"*.mp3");
        tree.m_FileMasks.Add(L"a.*");
        if (!::IsWindow(tree.GetSafeHwnd()))
            Build();
        else
            tree.Refresh();
        HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
        ASSERT_NE(root, nullptr);
        HTREEITEM item = tree.FindChildByName(root, L"a.b.mp3");
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(tree.Text(item).GetString(), c.text);
        EXPECT_EQ(tree.GetItemInfo(item)->ExtensionHidden, c.hidden);
        // A file that two masks match is listed twice; one no mask matches is not listed.
        auto names = tree.ChildNames(root);
        EXPECT_EQ(std::count(names.begin(), names.end(), CString(L"a.b.mp3")), 2);
        EXPECT_EQ(std::count(names.begin(), names.end(), CString(L"song.mp3.txt")), 0);
    }
    // The system's own choice: the text is the title, and the flag says whether it differs.
    tree.m_nExtensionMode = 2;
    tree.Refresh();
    HTREEITEM item = tree.FindChildByName(Item(fx.Path()), L"song.mp3");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(tree.GetItemInfo(item)->ExtensionHidden != 0, tree.Text(item) != L"song.mp3");
}

TEST_F(FileTreeTest, SelectedPathRoundTrips)
{
    CString deep = fx.Folder(L"d1");
    deep = fx.Folder(L"d1\\d2");
    deep = fx.Folder(L"d1\\d2\\d3");
    deep = fx.Folder(L"d1\\d2\\d3\\Deepest Folder");
    fx.Folder(L"e1");
    fx.Folder(L"e1\\e2");
    fx.Folder(L"e1\\e2\\e3");
    Build();

    // A drive root selects the drive item, expanded only when asked.
    HTREEITEM c = tree.SetSelectedPath(L"c:\\", FALSE);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(tree.IsDriveItem(c));
    EXPECT_FALSE(tree.IsItemExpanded(c));
    EXPECT_EQ(tree.SetSelectedPath(L"C:\\", TRUE), c);
    EXPECT_TRUE(tree.IsItemExpanded(c));
    EXPECT_EQ(tree.GetStoredVolumeSerial(2) == 0xFFFFFFFF, FALSE);

    HTREEITEM item = tree.SetSelectedPath(deep, FALSE);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(SamePath(tree.GetSelectedPath(), deep)) << CStringA(tree.GetSelectedPath()).GetString();
    EXPECT_EQ(Item(deep), item);
    // Found below My Computer and the drive item.
    HTREEITEM up = item;
    while (tree.GetParentItem(up) && tree.GetParentItem(up) != tree.GetDesktopItem())
        up = tree.GetParentItem(up);
    EXPECT_EQ(up, tree.GetMyComputerItem());

    CString lower = deep;
    lower.MakeLower();
    struct Case
    {
        CString path;
        HTREEITEM expected;
    } cases[] = {
        {lower, item},
        {deep + L"\\", item},
        {fx(L"d1\\d2"), tree.GetParentItem(tree.GetParentItem(item))},
        {L"C:", nullptr},
        {fx(L"nothere\\x"), nullptr},
        {L"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Item(c.path), c.expected) << CStringA(c.path).GetString();

    // A missing intermediate folder: nothing is returned.
    EXPECT_EQ(tree.SetSelectedPath(fx(L"nothere\\x"), TRUE), nullptr);
    // A missing last folder: its parent is selected and not expanded.
    HTREEITEM e2 = tree.SetSelectedPath(fx(L"e1\\e2\\gone"), TRUE);
    ASSERT_NE(e2, nullptr);
    EXPECT_TRUE(SamePath(tree.GetSelectedPath(), fx(L"e1\\e2")));
    EXPECT_FALSE(tree.IsItemExpanded(e2));
    EXPECT_NE(tree.FindChildByName(e2, L"e3"), nullptr);

    // Refresh selects the same folder again, expanded as it was.
    tree.SetSelectedPath(deep, TRUE);
    tree.Refresh();
    EXPECT_TRUE(SamePath(tree.GetSelectedPath(), deep));
    EXPECT_TRUE(tree.IsItemExpanded(tree.GetSelectedItem()) || !tree.HasChildrenFlag(tree.GetSelectedItem()));
    tree.SetSelectedPath(fx(L"e1"), TRUE);
    ASSERT_TRUE(tree.IsItemExpanded(tree.GetSelectedItem()));
    tree.Refresh();
    EXPECT_TRUE(SamePath(tree.GetSelectedPath(), fx(L"e1")));
    EXPECT_TRUE(tree.IsItemExpanded(tree.GetSelectedItem()));
    tree.SetSelectedPath(fx(L"e1\\e2"), FALSE);
    tree.Refresh();
    EXPECT_FALSE(tree.IsItemExpanded(tree.GetSelectedItem()));

    // A folder that vanished is dropped when it is reached.
    CString vanishing = fx.Folder(L"vanishing");
    tree.SetSelectedPath(fx.Path(), TRUE);
    tree.Refresh();
    ASSERT_NE(Item(vanishing), nullptr);
    ::RemoveDirectoryW(vanishing);
    EXPECT_EQ(tree.SetSelectedPath(vanishing, FALSE), nullptr);
    EXPECT_EQ(Item(vanishing), nullptr);
    EXPECT_NE(tree.GetSelectedItem(), nullptr);
}

// Folder names with letters outside ASCII are found by their path in any case, as the file
// system finds them, also below one another and again after a refresh (which rebuilds the
// selection and the history from paths).
TEST_F(FileTreeTest, NamesBeyondAsciiAreFoundByPathInAnyCase)
{
    const wchar_t* const names[] = {
        L"\u0421\u0430\u0443\u043d\u0434\u0442\u0440\u0435\u043a \u97f3\u697d",  // Саундтрек 音楽
        L"M\u00fasica",                                                      // Música
        L"\u00dcbungen",                                                     // Übungen
        L"\u039c\u03bf\u03c5\u03c3\u03b9\u03ba\u03ae",                       // Μουσική (Greek)
        L"\u97f3\u697d",                                                     // 音楽 (no case at all)
        L"MiXeD \u00c4\u00f6\u00dc \u0416\u0436",                            // mixed case, ÄöÜ Жж
    };
    for (const wchar_t* name : names)
    {
        fx.Folder(name);
        fx.Folder((CString(name) + L"\\\u0401\u043b\u043a\u0430").GetString());  // Ёлка below it
    }
    Build();
    for (size_t i = 0; i < std::size(names); i++)
    {
        SCOPED_TRACE(testing::Message() << "name " << i);
        const CString path = fx(names[i]);
        HTREEITEM item = tree.SetSelectedPath(path, FALSE);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(tree.GetSelectedItem(), item);
        EXPECT_EQ(tree.GetSelectedPath(), path);
        CString upper = path, lower = path;
        upper.MakeUpper();
        lower.MakeLower();
        EXPECT_EQ(Item(upper), item);
        EXPECT_EQ(Item(lower), item);
        HTREEITEM below = tree.SetSelectedPath(upper + L"\\\u0401\u041b\u041a\u0410", FALSE);  // ЁЛКА
        ASSERT_NE(below, nullptr);
        EXPECT_EQ(tree.GetParentItem(below), item);
    }

    // After a refresh the selection and Back still find them.
    const CString first = fx(names[0]);
    tree.SetSelectedPath(first, FALSE);
    tree.SetSelectedPath(fx(names[1]), FALSE);
    tree.Refresh();
    EXPECT_EQ(tree.GetSelectedPath(), fx(names[1]));
    ASSERT_TRUE(tree.Back());
    EXPECT_EQ(tree.GetSelectedPath(), first);
}

TEST_F(FileTreeTest, OnlyPathsInsideTheProfileAreFoundBelowIt)
{
    Build();
    ASSERT_FALSE(tree.GetProfilePath().IsEmpty());
    // A sibling of the profile folder whose name begins with the profile's name.
    FixtureFolder::RemoveTree(tree.GetProfilePath() + L"zz");
    CString sibling = tree.GetProfilePath() + L"zz";
    ASSERT_TRUE(::CreateDirectoryW(sibling, nullptr));
    ::CreateDirectoryW(sibling + L"\\inner", nullptr);
    tree.Refresh();

    // A folder inside the profile is found below the profile item.
    CString inside;
    inside.Format(L"%s\\TreeProfile%lu", tree.GetProfilePath().GetString(), ::GetCurrentProcessId());
    ::CreateDirectoryW(inside, nullptr);
    tree.Refresh();
    HTREEITEM insideItem = tree.SetSelectedPath(inside, FALSE);
    FixtureFolder::RemoveTree(inside);
    ASSERT_NE(insideItem, nullptr);
    EXPECT_EQ(tree.GetParentItem(insideItem), tree.GetProfileItem());

    HTREEITEM item = tree.SetSelectedPath(sibling + L"\\inner", FALSE);
    FixtureFolder::RemoveTree(sibling);
    ASSERT_NE(item, nullptr);
    HTREEITEM up = item;
    bool belowProfile = false, belowComputer = false;
    while ((up = tree.GetParentItem(up)) != nullptr)
    {
        belowProfile |= up == tree.GetProfileItem();
        belowComputer |= up == tree.GetMyComputerItem();
    }
    EXPECT_FALSE(belowProfile);
    EXPECT_TRUE(belowComputer);
}

TEST_F(FileTreeTest, PathOnTheDesktopIsFoundBelowTheDesktopItem)
{
    Build();
    ASSERT_FALSE(tree.GetDesktopPath().IsEmpty());
    ::CreateDirectoryW(tree.GetDesktopPath(), nullptr);
    CString onDesktop;
    onDesktop.Format(L"%s\\TreeDesk%lu", tree.GetDesktopPath().GetString(), ::GetCurrentProcessId());
    ASSERT_TRUE(::CreateDirectoryW(onDesktop, nullptr));
    tree.Refresh();
    HTREEITEM item = tree.SetSelectedPath(onDesktop, FALSE);
    FixtureFolder::RemoveTree(onDesktop);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(tree.GetParentItem(item), tree.GetDesktopItem());
    EXPECT_EQ(Item(tree.GetDesktopPath()), tree.GetDesktopItem());
}

TEST_F(FileTreeTest, CollapseAndExpandAgainReadsTheFolderAgain)
{
    fx.Folder(L"early");
    Build();
    HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(tree.FindChildByName(root, L"early"), nullptr);
    fx.Folder(L"late");
    EXPECT_EQ(tree.FindChildByName(root, L"late"), nullptr);

    // The user collapses (Left) and expands (Right) the selected folder.
    ::SendMessageW(tree.GetSafeHwnd(), WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_FALSE(tree.IsItemExpanded(root));
    EXPECT_EQ(tree.GetChildItem(root), nullptr);
    EXPECT_TRUE(tree.HasChildrenFlag(root));
    ::SendMessageW(tree.GetSafeHwnd(), WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_TRUE(tree.IsItemExpanded(root));
    EXPECT_NE(tree.FindChildByName(root, L"late"), nullptr);

    // A folder that became empty loses its button when expanded.
    fx.Folder(L"early\\x");
    tree.Refresh();
    root = tree.SetSelectedPath(fx.Path(), TRUE);
    HTREEITEM early = tree.FindChildByName(root, L"early");
    ASSERT_TRUE(tree.HasChildrenFlag(early));
    ::RemoveDirectoryW(fx(L"early\\x"));
    tree.Expand(early, TVE_EXPAND);
    EXPECT_FALSE(tree.HasChildrenFlag(early));
}

// A click on the expand button (+/-) of an item.
void ClickExpandButton(CFileTreeCtrl& tree, HTREEITEM item)
{
    tree.EnsureVisible(item);
    CRect text;
    ASSERT_TRUE(tree.GetItemRect(item, &text, TRUE));
    POINT at = {-1, text.CenterPoint().y};
    for (int x = text.left - 1; x >= 0 && at.x < 0; --x)
    {
        UINT flags = 0;
        if (tree.HitTest(CPoint(x, at.y), &flags) == item && (flags & TVHT_ONITEMBUTTON))
            at.x = x;
    }
    ASSERT_GE(at.x, 0) << "the item shows no expand button";
    ::PostMessageW(tree.GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    ::SendMessageW(tree.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PumpUntil(nullptr, 50);
}

// Collapsing a folder above the selection selects the collapsed folder through a real selection
// change (the history records the step), on Wine as on Windows. A collapsed folder that vanished
// from disk leaves the tree instead.
TEST_F(FileTreeTest, CollapsingAboveTheSelectionSelectsTheCollapsedFolder)
{
    fx.Folder(L"a");
    fx.Folder(L"a\\b");
    fx.Folder(L"c");
    fx.Folder(L"c\\d");
    Build();
    HTREEITEM b = tree.SetSelectedPath(fx(L"a\\b"), FALSE);
    ASSERT_NE(b, nullptr);
    HTREEITEM a = tree.GetParentItem(b);
    tree.selectedPaths.clear();
    ClickExpandButton(tree, a);
    EXPECT_FALSE(tree.IsItemExpanded(a));
    EXPECT_EQ(tree.GetChildItem(a), nullptr);
    EXPECT_EQ(tree.GetSelectedItem(), a);
    EXPECT_EQ(tree.selectedPaths, std::vector<CString>{fx(L"a")});

    HTREEITEM d = tree.SetSelectedPath(fx(L"c\\d"), FALSE);
    ASSERT_NE(d, nullptr);
    HTREEITEM c = tree.GetParentItem(d);
    ASSERT_TRUE(::RemoveDirectoryW(fx(L"c\\d")));
    ASSERT_TRUE(::RemoveDirectoryW(fx(L"c")));
    ClickExpandButton(tree, c);
    EXPECT_EQ(Item(fx(L"c")), nullptr);
    EXPECT_EQ(tree.GetSelectedPath(), fx.Path());
    EXPECT_EQ(Item(fx(L"a")), a);
}

TEST_F(FileTreeTest, RemovableAndCdDrivesThroughTheirDriveTypes)
{
    tree.driveTypes[L'Z'] = DRIVE_CDROM;
    tree.volumeSerials[L'Z'] = 0xFFFFFFFF;  // no disc
    Build();
    tree.Expand(tree.GetMyComputerItem(), TVE_EXPAND);
    HTREEITEM z = tree.FindChildByName(tree.GetMyComputerItem(), L"Z:\\");
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(tree.HasChildrenFlag(z));  // never read for the button
    tree.Expand(z, TVE_EXPAND);
    EXPECT_FALSE(tree.IsItemExpanded(z));
    EXPECT_FALSE(tree.HasChildrenFlag(z));
    EXPECT_EQ(tree.GetChildItem(z), nullptr);
    EXPECT_EQ(tree.GetStoredVolumeSerial(25), 0xFFFFFFFFu);
    EXPECT_FALSE(tree.CanMonitor(L"Z:\\tmp"));

    // A removable disk with a medium is read and its serial kept.
    tree.driveTypes[L'Z'] = DRIVE_REMOVABLE;
    tree.volumeSerials[L'Z'] = 0x1234;
    tree.Refresh();
    tree.Expand(tree.GetMyComputerItem(), TVE_EXPAND);
    z = tree.FindChildByName(tree.GetMyComputerItem(), L"Z:\\");
    ASSERT_NE(z, nullptr);
    tree.Expand(z, TVE_EXPAND);
    EXPECT_TRUE(tree.IsItemExpanded(z));
    EXPECT_NE(tree.FindChildByName(z, L"tmp"), nullptr);
    EXPECT_EQ(tree.GetStoredVolumeSerial(25), 0x1234u);
    EXPECT_FALSE(tree.CanMonitor(L"Z:\\tmp"));
    EXPECT_TRUE(tree.CanMonitor(fx.Path()));

    // The hide mask drops removable drives, then fixed ones.
    struct Case
    {
        DWORD mask;
        bool c, z;
    } cases[] = {{1, true, false}, {2, false, true}, {16, true, true}, {0, true, true}};
    for (const Case& c : cases)
    {
        tree.m_dwDriveHideFlags = c.mask;
        tree.Refresh();
        tree.Expand(tree.GetMyComputerItem(), TVE_EXPAND);
        EXPECT_EQ(tree.FindChildByName(tree.GetMyComputerItem(), L"C:\\") != nullptr, c.c) << c.mask;
        EXPECT_EQ(tree.FindChildByName(tree.GetMyComputerItem(), L"Z:\\") != nullptr, c.z) << c.mask;
    }
}

TEST_F(FileTreeTest, WithoutMyComputerDrivesStandUnderTheDesktop)
{
    tree.m_bShowMyComputer = FALSE;
    tree.m_bShowNetwork = FALSE;
    tree.m_bShellDriveNames = FALSE;
    Build();
    EXPECT_EQ(tree.GetMyComputerItem(), nullptr);
    EXPECT_EQ(tree.GetNetworkItem(), nullptr);
    HTREEITEM c = tree.FindChildByName(tree.GetDesktopItem(), L"C:\\");
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(tree.Text(c).GetString(), L"C:\\");
    EXPECT_EQ(tree.SetSelectedPath(L"C:\\", FALSE), c);
}

TEST_F(FileTreeTest, OperationsAreOffByDefault)
{
    fx.Folder(L"keep");
    Build();
    HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
    HTREEITEM keep = tree.FindChildByName(root, L"keep");
    ASSERT_NE(keep, nullptr);
    tree.Select(keep, TVGN_CARET);
    EXPECT_FALSE(tree.Rename(keep));
    EXPECT_FALSE(tree.Delete(keep));
    CString none;
    EXPECT_EQ(tree.CreateFolder(root, none), nullptr);
    Key(WM_KEYDOWN, VK_F2);
    Key(WM_KEYDOWN, VK_DELETE);
    EXPECT_EQ(::SendMessageW(tree.GetSafeHwnd(), TVM_GETEDITCONTROL, 0, 0), 0);
    EXPECT_TRUE(Exists(fx(L"keep")));
    EXPECT_FALSE(Exists(fx(L"New Folder")));

    // Open and properties go to the shell, on any item; switched off they do nothing.
    Key(WM_KEYDOWN, VK_RETURN);
    Key(WM_SYSKEYDOWN, VK_RETURN);
    EXPECT_TRUE(tree.ShowProperties(tree.SetSelectedPath(L"C:\\", FALSE)));
    EXPECT_EQ(tree.shellVerbs, Names({L"open", L"properties", L"properties"}));
    tree.m_bAllowOpen = FALSE;
    tree.m_bAllowProperties = FALSE;
    EXPECT_FALSE(tree.Open(keep));
    EXPECT_FALSE(tree.ShowProperties(keep));
    EXPECT_EQ(tree.shellVerbs.size(), 3u);
}

TEST_F(FileTreeTest, NoFolderIsCreatedUnderItemsWithoutAFolderPath)
{
    Build();
    tree.m_bAllowRename = tree.m_bAllowCreateFolder = TRUE;
    wchar_t current[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, current);
    const CString strayFolder = CString(current).Left(2) + L"\\New Folder";
    const bool strayBefore = Exists(strayFolder);
    for (HTREEITEM parent : {tree.GetMyComputerItem(), tree.GetNetworkItem()})
    {
        ASSERT_NE(parent, nullptr);
        tree.Expand(parent, TVE_EXPAND);
        const std::vector<CString> before = tree.ChildNames(parent);
        CString name;
        EXPECT_EQ(tree.CreateFolder(parent, name), nullptr) << CStringA(tree.Text(parent)).GetString();
        EXPECT_EQ(tree.ChildNames(parent), before) << "no item made up in the tree";
    }
    const bool strayMade = !strayBefore && Exists(strayFolder);
    if (strayMade)
        ::RemoveDirectoryW(strayFolder);
    EXPECT_FALSE(strayMade) << "nothing made at the root of the current drive";
}

TEST_F(FileTreeTest, CreateAndRenameFolders)
{
    fx.Folder(L"existing");
    tree.m_bAllowRename = tree.m_bAllowCreateFolder = TRUE;
    Build();
    HTREEITEM root = tree.SetSelectedPath(fx.Path(), FALSE);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(SamePath(tree.GetNewFolderName(fx.Path() + L"\\"), fx(L"New Folder")));

    // The parent is expanded for the first time by the creation: one item, not two.
    CString path;
    HTREEITEM created = tree.CreateFolder(root, path);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(Exists(fx(L"New Folder")));
    auto names = tree.ChildNames(root);
    EXPECT_EQ(std::count(names.begin(), names.end(), CString(L"New Folder")), 1);
    EXPECT_EQ(tree.GetSelectedItem(), created);
    EXPECT_TRUE(SamePath(tree.GetNewFolderName(fx.Path()), fx(L"New Folder (2)")));

    // The user types the name at once.
    TypeLabel(L"Made");
    EXPECT_TRUE(Exists(fx(L"Made")));
    EXPECT_FALSE(Exists(fx(L"New Folder")));
    EXPECT_STREQ(tree.Text(created).GetString(), L"Made");
    EXPECT_TRUE(SamePath(tree.ItemToPath(created), fx(L"Made")));

    // Typed names that are not a plain name are refused; the folder and its label stay.
    BoxAnswerer answerer;
    for (const wchar_t* bad : {L"..\\escaped", L"", L"..", L"a:b", L"x/y", L"*"})
    {
        ASSERT_TRUE(tree.Rename(created)) << CStringA(bad).GetString();
        TypeLabel(bad);
        EXPECT_TRUE(Exists(fx(L"Made"))) << CStringA(bad).GetString();
        EXPECT_STREQ(tree.Text(created).GetString(), L"Made");
    }
    EXPECT_FALSE(Exists(fx.Path() + L"\\..\\escaped"));

    // A second creation in an already expanded parent, then a renamed expanded folder.
    HTREEITEM second = tree.CreateFolder(root, path = L"");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(SamePath(tree.ItemToPath(second), fx(L"New Folder")));
    TypeLabel(L"Outer");
    fx.Folder(L"Outer\\inner");
    HTREEITEM outer = Item(fx(L"Outer"));
    ASSERT_EQ(outer, second);
    tree.SetChildrenFlag(outer, 1);
    tree.Expand(outer, TVE_EXPAND);
    ASSERT_NE(tree.FindChildByName(outer, L"inner"), nullptr);
    ASSERT_TRUE(tree.Rename(outer));
    TypeLabel(L"Moved");
    EXPECT_TRUE(Exists(fx(L"Moved\\inner")));
    HTREEITEM inner = tree.FindChildByName(outer, L"inner");
    if (!inner)
    {
        tree.Expand(outer, TVE_EXPAND);
        inner = tree.FindChildByName(outer, L"inner");
    }
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(SamePath(tree.ItemToPath(inner), fx(L"Moved\\inner")));
    EXPECT_EQ(Item(fx(L"Moved\\inner")), inner);

    // Creation under a given path, and refusal on a drive's label.
    path = fx(L"Named");
    HTREEITEM named = tree.CreateFolder(root, path);
    ASSERT_NE(named, nullptr);
    ::SendMessageW(tree.GetSafeHwnd(), TVM_ENDEDITLABELNOW, TRUE, 0);
    EXPECT_TRUE(Exists(fx(L"Named")));
    HTREEITEM c = tree.SetSelectedPath(L"C:\\", FALSE);
    EXPECT_FALSE(tree.Rename(c));
    EXPECT_EQ(tree.EditLabel(c), nullptr);
    EXPECT_FALSE(tree.Rename(tree.GetDesktopItem()));
}

// A refused rename says why (under Wine the shell shows no window of its own), and a folder that
// Create Folder made for a name that cannot be had does not stay behind as "New Folder".
TEST_F(FileTreeTest, RefusedRenamesSayWhy)
{
    fx.Folder(L"keep");
    fx.Folder(L"other");
    tree.m_bAllowRename = tree.m_bAllowCreateFolder = TRUE;
    Build();
    HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
    HTREEITEM keep = tree.FindChildByName(root, L"keep");
    ASSERT_NE(keep, nullptr);
    const CString exists = L"\"keep\" cannot be renamed to \"other\".";
    struct Case
    {
        const wchar_t* name;
        bool newFolder;       // typed right after Create Folder
    } cases[] = {{L"other", false}, {L"Bad:Name?", false}, {L"..\\Escaped", false}, {L"other", true},
                 {L"Bad:Name?", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << CStringA(c.name).GetString() << (c.newFolder ? " new" : ""));
        BoxAnswerer answerer;
        HTREEITEM item = keep;
        if (c.newFolder)
        {
            CString path;
            item = tree.CreateFolder(root, path);
            ASSERT_NE(item, nullptr);
            ASSERT_TRUE(Exists(fx(L"New Folder")));
        }
        else
            ASSERT_TRUE(tree.Rename(keep));
        const CString before = tree.Text(item);
        TypeLabel(c.name);
        const std::vector<CString> texts = answerer.Texts();
        ASSERT_EQ(texts.size(), 1u);
        CString said;
        said.Format(L"\"%s\" cannot be renamed to \"%s\".", before.GetString(), c.name);
        EXPECT_EQ(texts[0].Find(said), 0) << CStringA(texts[0]).GetString();
        EXPECT_GT(texts[0].GetLength(), said.GetLength() + 4) << "a reason follows";
        if (c.newFolder)
        {
            EXPECT_NE(texts[0].Find(L"not kept"), -1) << CStringA(texts[0]).GetString();
        }
        EXPECT_TRUE(Exists(fx(L"keep")));
        EXPECT_TRUE(Exists(fx(L"other")));
        EXPECT_FALSE(Exists(fx.Path() + L"\\..\\Escaped"));
        if (c.newFolder)
        {
            EXPECT_FALSE(Exists(fx(L"New Folder")));
            EXPECT_EQ(tree.FindChildByName(root, L"New Folder"), nullptr);
            EXPECT_EQ(tree.GetSelectedItem(), root);
        }
        else
            EXPECT_STREQ(tree.Text(keep).GetString(), L"keep");
    }
    // The name it had, or none typed: nothing to say, and a new folder keeps its name.
    BoxAnswerer answerer;
    ASSERT_TRUE(tree.Rename(keep));
    TypeLabel(L"keep");
    CString path;
    HTREEITEM made = tree.CreateFolder(root, path);
    ASSERT_NE(made, nullptr);
    TypeLabel(L"");
    EXPECT_TRUE(answerer.Texts().empty());
    EXPECT_TRUE(Exists(fx(L"New Folder")));
}

// The names a folder holds, as the file system keeps them (case and all), sorted ignoring case
// and joined by "|" so that a failure shows them.
std::string NamesOnDisk(const CString& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE h = ::FindFirstFileW(folder + L"\\*", &found);
    if (h != INVALID_HANDLE_VALUE)
    {
        do
            if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0)
                names.push_back(CStringA(found.cFileName).GetString());
        while (::FindNextFileW(h, &found));
        ::FindClose(h);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) < 0; });
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : "|") + name;
    return joined;
}

// A rename the file system takes, a change of letter case only among them (the shell refuses
// that one under Wine, the name "already existing"; a name of 250 characters too), renames the
// item on disk and leaves the label, the paths of the item and its children, and the watcher of
// the selected folder right.
TEST_F(FileTreeTest, AcceptedRenamesLeaveTheItemItsChildrenAndTheWatcherRight)
{
    const CString sLong(L'n', 250), sLongUpper(L'N', 250);
    for (const CString& folder : {CString(L"abc"), CString(L"abc\\inner"), sLong, sLong + L"\\inner", CString(L"plain"),
                                  CString(L"plain\\inner")})
        fx.Folder(folder);
    fx.File(L"song.mp3");
    tree.m_bAllowRename = TRUE;
    tree.m_bAutoRefresh = TRUE;
    tree.m_nExtensionMode = 0;  // file labels without their extension
    Build();
    struct Case
    {
        const wchar_t* oldName;
        const wchar_t* typed;
        const wchar_t* newName;  // on disk
        bool folder;
    } cases[] = {{L"abc", L"ABC", L"ABC", true},
                 {L"song.mp3", L"SONG", L"SONG.mp3", false},
                 {sLong, sLongUpper, sLongUpper, true},
                 {L"plain", L"Renamed", L"Renamed", true}};
    std::string expected = "abc|" + std::string(250, 'n') + "|plain|song.mp3";
    ASSERT_EQ(NamesOnDisk(fx.Path()), expected);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CStringA(c.typed).GetString());
        HTREEITEM item = tree.SetSelectedPath(fx(c.oldName), TRUE);
        ASSERT_NE(item, nullptr);
        if (c.folder)
        {
            ASSERT_NE(tree.FindChildByName(item, L"inner"), nullptr);
            ASSERT_TRUE(tree.IsMonitoring());
        }
        BoxAnswerer answerer;
        Key(WM_KEYDOWN, VK_F2);
        TypeLabel(c.typed);
        PumpUntil(nullptr, 200);
        EXPECT_TRUE(answerer.Texts().empty()) << CStringA(answerer.Texts().empty() ? L"" : answerer.Texts()[0]);

        EXPECT_STREQ(tree.Text(item).GetString(), c.typed);
        expected.replace(expected.find(CStringA(c.oldName).GetString()), wcslen(c.oldName), CStringA(c.newName).GetString());
        EXPECT_EQ(NamesOnDisk(fx.Path()), expected) << "the new name on disk, no temporary one left";
        EXPECT_STREQ(tree.ItemToPath(item).GetString(), fx(c.newName).GetString());
        if (!c.folder)
            continue;

        HTREEITEM inner = tree.FindChildByName(item, L"inner");
        ASSERT_NE(inner, nullptr);
        EXPECT_STREQ(tree.ItemToPath(inner).GetString(), (fx(c.newName) + L"\\inner").GetString());
        // The selected folder is watched under its new name, and the watch works.
        ASSERT_TRUE(tree.IsMonitoring());
        EXPECT_STREQ(tree.GetMonitoringPath().GetString(), (fx(c.newName) + L"\\").GetString());
        ASSERT_TRUE(PumpUntil([&] { return tree.IsWatchInPlace() != FALSE; }, 5000));
        // The watcher's refresh builds the tree anew: the folder is looked up again.
        fx.Folder(CString(c.newName) + L"\\appeared");
        EXPECT_TRUE(PumpUntil([&] { return tree.FindChildByName(Item(fx(c.newName)), L"appeared") != nullptr; }, 2000));
    }
}

TEST_F(FileTreeTest, RenamingAFileWithAHiddenExtensionKeepsTheExtension)
{
    fx.File(L"song.mp3");
    tree.m_bAllowRename = TRUE;
    tree.m_nExtensionMode = 0;
    Build();
    HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
    HTREEITEM song = tree.FindChildByName(root, L"song.mp3");
    ASSERT_NE(song, nullptr);
    EXPECT_STREQ(tree.Text(song).GetString(), L"song");
    tree.Select(song, TVGN_CARET);
    Key(WM_KEYDOWN, VK_F2);
    TypeLabel(L"tune");
    EXPECT_TRUE(Exists(fx(L"tune.mp3")));
    EXPECT_FALSE(Exists(fx(L"song.mp3")));
    EXPECT_STREQ(tree.Text(song).GetString(), L"tune");
    EXPECT_STREQ(tree.GetItemInfo(song)->ItemName.GetString(), L"tune.mp3");
}

// A change of case whose step from the temporary name fails (another program holds the item open
// without delete sharing) moves the item back and says why; when the move back fails too, the
// item shows the name it has on disk, its path and its children's follow, and the message says
// where it is. A rename from there gives it the name wanted.
TEST_F(FileTreeTest, ACaseOnlyRenameThatCannotFinishLeavesTheItemTrue)
{
    fx.Folder(L"abc");
    fx.Folder(L"abc\\inner");
    fx.File(L"song.mp3");
    tree.m_bAllowRename = TRUE;
    tree.m_nExtensionMode = 0;  // file labels without their extension
    Build();
    HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
    struct Case
    {
        const wchar_t* name;      // on disk
        const wchar_t* label;
        const wchar_t* typed;
        std::set<int> failing;    // the moves that fail, counted from 1
        const wchar_t* nameNow;   // on disk afterwards
        const wchar_t* labelNow;
        const wchar_t* typedAfter;  // renamed from there
        const wchar_t* nameAfter;
    } cases[] = {{L"song.mp3", L"song", L"SONG", {2}, L"song.mp3", L"song", nullptr, nullptr},
                 {L"song.mp3", L"song", L"SONG", {2, 3}, L"~rename-1.mp3", L"~rename-1", L"SONG", L"SONG.mp3"},
                 {L"abc", L"abc", L"ABC", {2, 3}, L"~rename-1", L"~rename-1", L"ABC", L"ABC"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << CStringA(c.name).GetString() << " " << c.failing.size());
        HTREEITEM item = tree.FindChildByName(root, c.name);
        ASSERT_NE(item, nullptr);
        ASSERT_STREQ(tree.Text(item).GetString(), c.label);
        const std::string before = "|" + NamesOnDisk(fx.Path()) + "|";
        BoxAnswerer answerer;
        {
            FailingMoves moves(c.failing);
            ASSERT_TRUE(moves.Hooked());
            ASSERT_TRUE(tree.Rename(item));
            TypeLabel(c.typed);
            PumpUntil([&] { return !answerer.Texts().empty(); }, 2000);
            EXPECT_EQ(moves.Calls(), 3) << "to the temporary name, on to the new one, and back";
        }
        // The item under its name now, and no other item came or went.
        const std::string now = "|" + NamesOnDisk(fx.Path()) + "|";
        auto listed = [&](const wchar_t* name) {
            return now.find("|" + std::string(CStringA(name).GetString()) + "|") != std::string::npos;
        };
        EXPECT_TRUE(listed(c.nameNow)) << now;
        EXPECT_EQ(listed(c.name), wcscmp(c.name, c.nameNow) == 0) << now;
        EXPECT_EQ(std::count(now.begin(), now.end(), '|'), std::count(before.begin(), before.end(), '|')) << now;
        EXPECT_STREQ(tree.Text(item).GetString(), c.labelNow);
        EXPECT_STREQ(tree.ItemToPath(item).GetString(), fx(c.nameNow).GetString());

        const std::vector<CString> texts = answerer.Texts();
        ASSERT_EQ(texts.size(), 1u);
        CString said;
        said.Format(L"\"%s\" cannot be renamed to \"%s\".\n\n", c.label, c.typed);
        EXPECT_EQ(texts[0].Find(said), 0) << CStringA(texts[0]).GetString();
        EXPECT_GT(texts[0].GetLength(), said.GetLength() + 4) << "a reason follows";
        CString where;
        where.Format(L"\n\nIt is now named \"%s\".", c.nameNow);
        EXPECT_EQ(texts[0].Right(where.GetLength()) == where, c.failing.size() == 2) << CStringA(texts[0]).GetString();
        if (!c.typedAfter)
            continue;

        if (wcscmp(c.name, L"abc") == 0)
        {
            tree.Expand(item, TVE_EXPAND);
            HTREEITEM inner = tree.FindChildByName(item, L"inner");
            ASSERT_NE(inner, nullptr);
            EXPECT_STREQ(tree.ItemToPath(inner).GetString(), (fx(c.nameNow) + L"\\inner").GetString());
        }
        BoxAnswerer none;
        ASSERT_TRUE(tree.Rename(item));
        TypeLabel(c.typedAfter);
        PumpUntil(nullptr, 200);
        EXPECT_TRUE(none.Texts().empty());
        EXPECT_STREQ(tree.ItemToPath(item).GetString(), fx(c.nameAfter).GetString());
        EXPECT_NE(NamesOnDisk(fx.Path()).find(CStringA(c.nameAfter).GetString()), std::string::npos);
    }
}

CString TrashFolder()
{
    wchar_t data[MAX_PATH] = {};
    if (!::GetEnvironmentVariableW(L"XDG_DATA_HOME", data, MAX_PATH))
        return CString();
    CString unix = data;
    unix.Replace(L'/', L'\\');
    return L"Z:" + unix + L"\\Trash\\files";
}

TEST_F(FileTreeTest, DeleteMovesToTheTrashAndForgetsTheItem)
{
    fx.Folder(L"aaa");
    fx.Folder(L"doomed");
    fx.Folder(L"doomed\\child");
    fx.Folder(L"gone for good");
    tree.m_bAllowDelete = TRUE;
    Build();
    HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
    HTREEITEM doomed = tree.FindChildByName(root, L"doomed");
    HTREEITEM aaa = tree.FindChildByName(root, L"aaa");
    ASSERT_NE(doomed, nullptr);
    tree.Select(aaa, TVGN_CARET);
    tree.Select(doomed, TVGN_CARET);
    tree.Select(aaa, TVGN_CARET);
    tree.Select(doomed, TVGN_CARET);
    ASSERT_TRUE(InBackHistory(doomed));
    tree.Back();
    ASSERT_TRUE(tree.CanForward());

    tree.Select(doomed, TVGN_CARET);
    {
        BoxAnswerer answerer;
        Key(WM_KEYDOWN, VK_DELETE);
    }
    EXPECT_FALSE(Exists(fx(L"doomed")));
    EXPECT_EQ(tree.FindChildByName(root, L"doomed"), nullptr);
    EXPECT_EQ(tree.GetSelectedItem(), aaa);  // the previous sibling
    EXPECT_FALSE(InBackHistory(doomed));
    const auto& forward = tree.GetForwardHistory();
    for (INT_PTR i = 0; i < forward.GetSize(); i++)
        EXPECT_NE(forward[i], doomed);
    CString trash = TrashFolder();
    if (!trash.IsEmpty())
    {
        EXPECT_TRUE(Exists(trash + L"\\doomed")) << CStringA(trash).GetString();
    }

    // With Shift held the folder is deleted for good.
    HTREEITEM forGood = tree.FindChildByName(root, L"gone for good");
    ASSERT_NE(forGood, nullptr);
    BYTE keys[256];
    ::GetKeyboardState(keys);
    BYTE saved = keys[VK_SHIFT];
    keys[VK_SHIFT] = 0x80;
    ::SetKeyboardState(keys);
    BOOL deleted;
    {
        BoxAnswerer answerer;
        deleted = tree.Delete(forGood);
    }
    keys[VK_SHIFT] = saved;
    ::SetKeyboardState(keys);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(Exists(fx(L"gone for good")));
    if (!trash.IsEmpty())
    {
        EXPECT_FALSE(Exists(trash + L"\\gone for good"));
    }

    // The last child gone, the parent is selected and loses its button.
    HTREEITEM onlyParent = tree.SetSelectedPath(fx(L"aaa"), FALSE);
    fx.Folder(L"aaa\\last");
    tree.Refresh();
    onlyParent = tree.SetSelectedPath(fx(L"aaa"), TRUE);
    HTREEITEM last = tree.FindChildByName(onlyParent, L"last");
    ASSERT_NE(last, nullptr);
    {
        BoxAnswerer answerer;
        EXPECT_TRUE(tree.Delete(last));
    }
    EXPECT_EQ(tree.GetSelectedItem(), onlyParent);
    EXPECT_FALSE(tree.HasChildrenFlag(onlyParent));

    // Drives and special items are never deleted.
    EXPECT_FALSE(tree.Delete(tree.SetSelectedPath(L"C:\\", FALSE)));
    EXPECT_FALSE(tree.Delete(tree.GetProfileItem()));
}

TEST_F(FileTreeTest, HistoryKeepsTwentyAndMovesBackAndForth)
{
    std::vector<CString> folders;
    for (int i = 1; i <= 25; i++)
    {
        CString name;
        name.Format(L"h%02d", i);
        folders.push_back(fx.Folder(name));
    }
    Build();
    HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
    ASSERT_NE(root, nullptr);
    std::vector<HTREEITEM> items;
    for (const CString& f : folders)
        items.push_back(Item(f));
    for (HTREEITEM item : items)
        tree.Select(item, TVGN_CARET);

    const auto& back = tree.GetBackHistory();
    ASSERT_EQ(back.GetSize(), 20);
    EXPECT_EQ(back[19], items[23]);
    EXPECT_EQ(back[0], items[4]);
    EXPECT_FALSE(tree.CanForward());

    EXPECT_TRUE(tree.Back());
    EXPECT_EQ(tree.GetSelectedItem(), items[23]);
    Key(WM_SYSKEYDOWN, VK_LEFT);
    EXPECT_EQ(tree.GetSelectedItem(), items[22]);
    EXPECT_EQ(tree.GetForwardHistory().GetSize(), 2);
    Key(WM_SYSKEYDOWN, VK_RIGHT);
    EXPECT_EQ(tree.GetSelectedItem(), items[23]);
    EXPECT_TRUE(tree.Forward());
    EXPECT_EQ(tree.GetSelectedItem(), items[24]);
    EXPECT_FALSE(tree.Forward());

    // A new selection after Back keeps the forward history.
    tree.Back();
    tree.Select(items[0], TVGN_CARET);
    EXPECT_EQ(tree.GetForwardHistory().GetSize(), 1);

    // Up one level selects the parent (Backspace).
    Key(WM_KEYDOWN, VK_BACK);
    EXPECT_EQ(tree.GetSelectedItem(), root);

    // A folder that vanished is dropped when selected, and leaves no trace in the history.
    ::RemoveDirectoryW(folders[10]);
    tree.Select(items[10], TVGN_CARET);
    EXPECT_EQ(Item(folders[10]), nullptr);
    EXPECT_NE(tree.GetSelectedItem(), nullptr);
    EXPECT_FALSE(InBackHistory(items[10]));
    // An item removed from the tree is dropped from the history too.
    ASSERT_TRUE(InBackHistory(items[22]));
    tree.DeleteItem(items[22]);
    EXPECT_FALSE(InBackHistory(items[22]));

    // Shrinking the limit trims both lists; with nothing to go back to, Alt+Left is still eaten.
    tree.SetMaxHistory(0);
    EXPECT_EQ(tree.GetMaxHistory(), 0);
    EXPECT_FALSE(tree.CanBack());
    EXPECT_FALSE(tree.CanForward());
    HTREEITEM selected = tree.GetSelectedItem();
    Key(WM_SYSKEYDOWN, VK_LEFT);
    EXPECT_EQ(tree.GetSelectedItem(), selected);
    MSG f10 = {tree.GetSafeHwnd(), WM_KEYDOWN, VK_F10, 0, 0, {0, 0}};
    EXPECT_FALSE(tree.PreTranslateMessage(&f10));  // without Shift it goes to the base class
}

TEST_F(FileTreeTest, HistoryKeepsWhatTheUserChoseThroughLookupsDeletesAndRefresh)
{
    for (const wchar_t* name : {L"a", L"a\\deep", L"b", L"c", L"d"})
        fx.Folder(name);
    tree.m_bAllowDelete = TRUE;
    Build();
    auto paths = [&](const CArray<HTREEITEM, HTREEITEM>& list) {
        std::vector<CString> out;
        for (INT_PTR i = 0; i < list.GetSize(); i++)
        {
            CString path = tree.ItemToPath(list[i]);
            out.push_back(path.IsEmpty() ? tree.Text(list[i]) : path);
        }
        return out;
    };
    HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
    ASSERT_NE(root, nullptr);
    const std::vector<CString> start = paths(tree.GetBackHistory());

    // A lookup is one step: from where the selection was to where it ends, not the folders on
    // the way.
    tree.SetSelectedPath(fx(L"a\\deep"), FALSE);
    std::vector<CString> expected = start;
    expected.push_back(fx.Path());
    EXPECT_EQ(paths(tree.GetBackHistory()), expected);

    // The user walks b, c, d, goes back once, and deletes c, where Back took them.
    for (const wchar_t* name : {L"b", L"c", L"d"})
        tree.Select(Item(fx(name)), TVGN_CARET);
    ASSERT_TRUE(tree.Back());
    ASSERT_EQ(tree.GetSelectedItem(), Item(fx(L"c")));
    expected.push_back(fx(L"a\\deep"));
    expected.push_back(fx(L"b"));
    EXPECT_EQ(paths(tree.GetBackHistory()), expected);
    {
        BoxAnswerer answerer;
        Key(WM_KEYDOWN, VK_DELETE);
    }
    ASSERT_FALSE(Exists(fx(L"c")));
    EXPECT_EQ(tree.GetSelectedItem(), Item(fx(L"b"))) << "the previous sibling";
    EXPECT_EQ(paths(tree.GetBackHistory()), expected) << "d, which the tree passed through, is not recorded";
    EXPECT_EQ(paths(tree.GetForwardHistory()), std::vector<CString>{fx(L"d")});

    // F5 rebuilds the tree: both lists keep their places, found again by path.
    const int refreshes = tree.refreshCount;
    Key(WM_KEYDOWN, VK_F5);
    EXPECT_EQ(tree.refreshCount, refreshes + 1);
    EXPECT_EQ(tree.GetSelectedItem(), Item(fx(L"b")));
    EXPECT_EQ(paths(tree.GetBackHistory()), expected);
    EXPECT_EQ(paths(tree.GetForwardHistory()), std::vector<CString>{fx(L"d")});
    ASSERT_TRUE(tree.Back());
    EXPECT_EQ(tree.GetSelectedItem(), Item(fx(L"b")));
    ASSERT_TRUE(tree.Back());
    EXPECT_EQ(tree.ItemToPath(tree.GetSelectedItem()), fx(L"a\\deep"));
}

TEST_F(FileTreeTest, LookupAfterCollapsingTheDesktopExpandsWhatItNeeds)
{
    fx.Folder(L"inner");
    Build();
    HTREEITEM desktop = tree.GetDesktopItem();
    ASSERT_NE(desktop, nullptr);
    tree.Select(desktop, TVGN_CARET);
    ::SendMessageW(tree.GetSafeHwnd(), WM_KEYDOWN, VK_RIGHT, 0);
    ASSERT_TRUE(tree.IsItemExpanded(desktop));
    ::SendMessageW(tree.GetSafeHwnd(), WM_KEYDOWN, VK_LEFT, 0);  // the user collapses it
    ASSERT_EQ(tree.GetChildItem(desktop), nullptr);
    ASSERT_EQ(tree.GetMyComputerItem(), nullptr);

    HTREEITEM inner = tree.SetSelectedPath(fx(L"inner"), FALSE);
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(SamePath(tree.ItemToPath(inner), fx(L"inner")));
    EXPECT_EQ(tree.GetSelectedItem(), inner);
    EXPECT_NE(tree.GetMyComputerItem(), nullptr);
    EXPECT_NE(tree.GetProfileItem(), nullptr);
    EXPECT_EQ(tree.GetNextSiblingItem(tree.GetProfileItem()), tree.GetMyComputerItem());
}

TEST_F(FileTreeTest, ALowerHistoryLimitTrimsTheNewestEndOfBothLists)
{
    std::vector<HTREEITEM> items;
    for (const wchar_t* name : {L"f0", L"f1", L"f2", L"f3", L"f4", L"f5"})
        fx.Folder(name);
    Build();
    HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
    ASSERT_NE(root, nullptr);
    for (const wchar_t* name : {L"f0", L"f1", L"f2", L"f3", L"f4", L"f5"})
    {
        items.push_back(Item(fx(name)));
        tree.Select(items.back(), TVGN_CARET);
    }
    tree.Back();
    tree.Back();
    ASSERT_EQ(tree.GetSelectedItem(), items[3]);
    ASSERT_EQ(tree.GetForwardHistory().GetSize(), 2);
    const INT_PTR backBefore = tree.GetBackHistory().GetSize();
    ASSERT_GE(backBefore, 4);

    tree.SetMaxHistory(2);
    EXPECT_EQ(tree.GetMaxHistory(), 2);
    const auto& back = tree.GetBackHistory();
    const auto& forward = tree.GetForwardHistory();
    ASSERT_EQ(back.GetSize(), 2);
    ASSERT_EQ(forward.GetSize(), 2) << "a list within the limit is left alone";
    EXPECT_EQ(forward[0], items[5]);
    EXPECT_EQ(forward[1], items[4]);
    tree.SetMaxHistory(1);
    ASSERT_EQ(forward.GetSize(), 1);
    EXPECT_EQ(forward[0], items[5]) << "the newest entry goes first";
    ASSERT_EQ(back.GetSize(), 1);
    EXPECT_NE(back[0], items[2]);

    // A new selection now drops the oldest entry to stay within the limit.
    tree.Select(items[0], TVGN_CARET);
    ASSERT_EQ(back.GetSize(), 1);
    EXPECT_EQ(back[0], items[3]);
    EXPECT_TRUE(tree.Back());
    EXPECT_EQ(tree.GetSelectedItem(), items[3]);
    EXPECT_TRUE(tree.Forward());
    EXPECT_EQ(tree.GetSelectedItem(), items[0]);
}

TEST_F(FileTreeTest, NetworkItemsAreNamedFromTheEnumeration)
{
    tree.networkBatches[L""] = {
        {{RESOURCEDISPLAYTYPE_DOMAIN, L"WORKGROUP", nullptr}, {RESOURCEDISPLAYTYPE_SERVER, L"\\\\HOST", nullptr}},
        {{RESOURCEDISPLAYTYPE_SERVER, nullptr, L"Printer box"}},
    };
    tree.networkBatches[L"\\\\HOST"] = {{{RESOURCEDISPLAYTYPE_SHARE, L"\\\\HOST\\music", L"Music"}}};
    tree.smallestBuffer = 40000;  // more than the first 16 KB
    Build();
    HTREEITEM network = tree.GetNetworkItem();
    ASSERT_NE(network, nullptr);
    tree.Expand(network, TVE_EXPAND);
    EXPECT_EQ(tree.ChildNames(network), Names({L"WORKGROUP", L"HOST", L"Printer box"}));
    EXPECT_EQ(tree.moreDataAnswers, 1);
    ASSERT_FALSE(tree.openScopes.empty());
    EXPECT_EQ(tree.openScopes[0], DWORD(RESOURCE_CONTEXT));

    HTREEITEM host = tree.FindChildByName(network, L"host");
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(tree.ItemToPath(host).GetString(), L"\\\\HOST");
    EXPECT_TRUE(tree.ItemToPath(tree.FindChildByName(network, L"WORKGROUP")).IsEmpty());
    EXPECT_EQ(tree.GetItemInfo(host)->NodeType, CFileTreeCtrlItemInfo::Network);

    tree.Expand(host, TVE_EXPAND);
    EXPECT_EQ(tree.openScopes.back(), DWORD(RESOURCE_GLOBALNET));
    HTREEITEM music = tree.FindChildByName(host, L"music");
    ASSERT_NE(music, nullptr);
    EXPECT_STREQ(tree.ItemToPath(music).GetString(), L"\\\\HOST\\music");
    EXPECT_EQ(tree.PathToItem(L"\\\\host\\MUSIC"), music);
    EXPECT_EQ(tree.PathToItem(L"\\\\HOST"), host);

    // The network answers nothing more: the server collapses to an empty item next time.
    tree.networkBatches.erase(L"\\\\HOST");
    tree.Select(host, TVGN_CARET);
    ::SendMessageW(tree.GetSafeHwnd(), WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(tree.GetChildItem(host), nullptr);
}

TEST_F(FileTreeTest, CompressedAndEncryptedItemsAreColoured)
{
    CString packed = fx.Folder(L"packed");
    CString secret = fx.File(L"secret.txt");
    fx.File(L"plain.txt");
    CString upperPacked = packed, upperSecret = secret;
    upperPacked.MakeUpper();
    upperSecret.MakeUpper();
    tree.extraAttributes[upperPacked.GetString()] = FILE_ATTRIBUTE_COMPRESSED;
    tree.extraAttributes[upperSecret.GetString()] = FILE_ATTRIBUTE_ENCRYPTED;
    Build();
    HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
    ASSERT_NE(root, nullptr);
    COLORREF text = RGB(1, 2, 3);
    EXPECT_EQ(tree.CustomDraw(nullptr, CDDS_PREPAINT, 0, &text), LRESULT(CDRF_NOTIFYITEMDRAW));
    struct Case
    {
        const wchar_t* name;
        UINT state;
        COLORREF expected;
    } cases[] = {
        {L"packed", 0, RGB(0, 0, 255)},
        {L"secret.txt", 0, RGB(255, 0, 0)},
        {L"plain.txt", 0, RGB(1, 2, 3)},
        {L"packed", CDIS_SELECTED, RGB(1, 2, 3)},
        {L"secret.txt", CDIS_SELECTED, RGB(1, 2, 3)},
    };
    for (const Case& c : cases)
    {
        text = RGB(1, 2, 3);
        EXPECT_EQ(tree.CustomDraw(tree.FindChildByName(root, c.name), CDDS_ITEMPREPAINT, c.state, &text),
                  LRESULT(CDRF_DODEFAULT));
        EXPECT_EQ(text, c.expected) << CStringA(c.name).GetString() << " " << c.state;
    }
    // A drive root is never coloured.
    EXPECT_FALSE(tree.IsCompressed(CString(L"C:\\")));
}

TEST_F(FileTreeTest, ChangeWatcherRefreshesWhenOnAndStartsNothingWhenOff)
{
    fx.Folder(L"sub");
    Build();
    tree.SetSelectedPath(fx.Path(), TRUE);
    tree.SetSelectedPath(fx(L"sub"), FALSE);
    EXPECT_FALSE(tree.IsMonitoring());

    tree.m_bAutoRefresh = TRUE;
    HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(tree.IsMonitoring());
    EXPECT_TRUE(SamePath(tree.GetMonitoringPath(), fx.Path() + L"\\"));

    // The watcher runs at idle priority: changes count from when its watch is in place.
    ASSERT_TRUE(PumpUntil([&] { return tree.IsWatchInPlace() != FALSE; }, 5000));
    int before = tree.refreshCount;
    fx.Folder(L"appeared");
    EXPECT_TRUE(PumpUntil([&] { return tree.FindChildByName(Item(fx.Path()), L"appeared") != nullptr; }, 2000));
    EXPECT_GT(tree.refreshCount, before);
    EXPECT_TRUE(SamePath(tree.GetSelectedPath(), fx.Path()));

    // With files hidden a new file is not watched for; a new folder is.
    tree.SetShowFiles(FALSE);
    ASSERT_TRUE(tree.IsMonitoring());
    ASSERT_TRUE(PumpUntil([&] { return tree.IsWatchInPlace() != FALSE; }, 5000));
    before = tree.refreshCount;
    fx.File(L"note.txt");
    PumpUntil(nullptr, 700);
    EXPECT_EQ(tree.refreshCount, before);
    fx.Folder(L"another");
    EXPECT_TRUE(PumpUntil([&] { return tree.refreshCount > before; }, 2000));

    // A watcher that ended by itself (its folder is gone) never took the stop signal that the
    // next start sends it: that signal must not end the next watcher.
    tree.StartMonitoring(fx(L"does not exist"));
    EXPECT_FALSE(tree.IsWatchInPlace());
    tree.StartMonitoring(fx.Path());
    ASSERT_TRUE(PumpUntil([&] { return tree.IsWatchInPlace() != FALSE; }, 5000));
    before = tree.refreshCount;
    fx.Folder(L"third");
    EXPECT_TRUE(PumpUntil([&] { return tree.refreshCount > before; }, 2000));

    // Switched off again, the next selection stops the watcher.
    tree.m_bAutoRefresh = FALSE;
    tree.SetSelectedPath(fx(L"sub"), FALSE);
    EXPECT_FALSE(tree.IsMonitoring());
}

}  // namespace

namespace {

// Screen point in the middle of an item's text.
POINT ItemPoint(CTreeCtrl& tree, HTREEITEM item)
{
    RECT r = {};
    tree.GetItemRect(item, &r, TRUE);
    POINT pt = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    return pt;
}

TEST_F(FileTreeTest, MouseClicksSelectOpenAndExpand)
{
    fx.Folder(L"withsub");
    fx.Folder(L"withsub\\inner");
    fx.File(L"song.mp3");
    Build();
    HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
    HTREEITEM folder = tree.FindChildByName(root, L"withsub");
    HTREEITEM file = tree.FindChildByName(root, L"song.mp3");
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(file, nullptr);
    tree.EnsureVisible(file);
    tree.EnsureVisible(folder);
    HWND hwnd = tree.GetSafeHwnd();

    // A right click selects the item under the cursor; on an empty area it removes the selection.
    auto rightClick = [&](POINT client) {
        POINT screen = client;
        ::ClientToScreen(hwnd, &screen);
        ::SetCursorPos(screen.x, screen.y);
        ::PostMessageW(hwnd, WM_RBUTTONUP, 0, MAKELPARAM(client.x, client.y));
        ::SendMessageW(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(client.x, client.y));
        PumpUntil(nullptr, 50);
    };
    rightClick(ItemPoint(tree, file));
    EXPECT_EQ(tree.GetSelectedItem(), file);
    // An empty area: below the last row. Where the folders beside the test's path fill the tree
    // (a full desktop), those rows are taken out to make room.
    RECT client;
    ::GetClientRect(hwnd, &client);
    auto emptyPoint = [&]() {
        for (LONG y = client.bottom - 5; y > 0; y -= 4) {
            TVHITTESTINFO hit = {};
            hit.pt = POINT{client.right - 5, y};
            if (!TreeView_HitTest(hwnd, &hit) && (hit.flags & TVHT_NOWHERE)) return hit.pt;
        }
        return POINT{-1, -1};
    };
    if (emptyPoint().x < 0) {
        auto leadsTo = [&](HTREEITEM a, HTREEITEM b) {
            for (HTREEITEM p = b; p; p = tree.GetParentItem(p))
                if (p == a) return true;
            return false;
        };
        std::vector<HTREEITEM> aside;
        for (HTREEITEM a = tree.GetParentItem(folder); a; a = tree.GetParentItem(a))
            for (HTREEITEM c = tree.GetChildItem(a); c; c = tree.GetNextSiblingItem(c))
                if (c != file && !leadsTo(c, folder)) aside.push_back(c);
        for (HTREEITEM c : aside) tree.DeleteItem(c);
        ::SendMessageW(hwnd, WM_VSCROLL, SB_TOP, 0);
        PumpUntil(nullptr, 50);
    }
    const POINT empty = emptyPoint();
    ASSERT_GE(empty.x, 0) << "no empty area in the tree";
    rightClick(empty);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);

    // A double click on a file opens it; on a folder with subfolders it only expands it.
    auto doubleClick = [&](HTREEITEM item) {
        tree.Select(item, TVGN_CARET);
        POINT pt = ItemPoint(tree, item), screen = pt;
        ::ClientToScreen(hwnd, &screen);
        ::SetCursorPos(screen.x, screen.y);
        ::PostMessageW(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        ::PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        PumpUntil(nullptr, 100);
    };
    doubleClick(file);
    EXPECT_EQ(tree.shellVerbs, Names({L"open"}));
    doubleClick(folder);
    EXPECT_EQ(tree.shellVerbs.size(), 1u);
}

TEST_F(FileTreeTest, KeysWhileEditingGoToTheEditBox)
{
    fx.Folder(L"name");
    tree.m_bAllowRename = TRUE;
    Build();
    HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
    HTREEITEM item = tree.FindChildByName(root, L"name");
    ASSERT_TRUE(tree.Rename(item));
    HWND edit = reinterpret_cast<HWND>(::SendMessageW(tree.GetSafeHwnd(), TVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    // Even Delete and F5 are the edit box's while editing; Esc ends the edit unchanged.
    MSG del = {edit, WM_KEYDOWN, VK_DELETE, 0, 0, {0, 0}};
    EXPECT_TRUE(tree.PreTranslateMessage(&del));
    MSG esc = {edit, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    EXPECT_TRUE(tree.PreTranslateMessage(&esc));
    PumpUntil(nullptr, 50);
    EXPECT_EQ(::SendMessageW(tree.GetSafeHwnd(), TVM_GETEDITCONTROL, 0, 0), 0);
    EXPECT_TRUE(Exists(fx(L"name")));
    EXPECT_EQ(tree.refreshCount, 1);

    // Shift+F10 is consumed and asks the owner for the keyboard's context menu, as the default
    // handling of the key does elsewhere: WM_CONTEXTMENU with the point (-1, -1) reaches the
    // host; the tree shows no menu of its own. The Menu key's WM_CONTEXTMENU goes its usual way.
    ContextMenuRecorder recorder(host.GetSafeHwnd());
    BYTE keys[256];
    ::GetKeyboardState(keys);
    BYTE saved = keys[VK_SHIFT];
    keys[VK_SHIFT] = 0x80;
    ::SetKeyboardState(keys);
    Key(WM_SYSKEYDOWN, VK_F10);
    keys[VK_SHIFT] = saved;
    ::SetKeyboardState(keys);
    EXPECT_EQ(recorder.points, std::vector<LPARAM>{LPARAM(0xFFFFFFFF)});
    MSG menuKey = {tree.GetSafeHwnd(), WM_CONTEXTMENU, WPARAM(tree.GetSafeHwnd()), LPARAM(0xFFFFFFFF), 0, {0, 0}};
    EXPECT_FALSE(tree.PreTranslateMessage(&menuKey));
    Key(WM_KEYDOWN, VK_F5);
    EXPECT_EQ(tree.refreshCount, 2);
    EXPECT_TRUE(SamePath(tree.GetSelectedPath(), fx.Path()));
}

// Expand Folder does not go through a link (a junction, or a Unix link under Wine) that leads
// back up: it expands what lies below and leaves the link as it is.
TEST_F(FileTreeTest, ExpandingABranchDoesNotFollowLinks)
{
    fx.Folder(L"top");
    fx.Folder(L"top\\inner");
    fx.Folder(L"top\\inner\\deep");
    ASSERT_TRUE(MakeFolderLink(std::wstring(fx(L"top\\inner\\up")), std::wstring(fx(L"top"))));
    ASSERT_TRUE(Exists(fx(L"top\\inner\\up\\inner\\deep"))) << "the link leads back up";
    Build();
    HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
    HTREEITEM top = tree.FindChildByName(root, L"top");
    ASSERT_NE(top, nullptr);
    const DWORD start = ::GetTickCount();
    ExpandBranchToTheEnd(top);
    EXPECT_LT(::GetTickCount() - start, 5000u);
    HTREEITEM inner = tree.FindChildByName(top, L"inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(tree.IsItemExpanded(inner));
    EXPECT_EQ(tree.ChildNames(inner), Names({L"deep", L"up"}));
    HTREEITEM up = tree.FindChildByName(inner, L"up");
    EXPECT_FALSE(tree.IsItemExpanded(up));
    // Nothing below the link was read: the branch holds the three items of the disk.
    int count = 0;
    std::vector<HTREEITEM> walk{top};
    while (!walk.empty())
    {
        HTREEITEM h = walk.back();
        walk.pop_back();
        for (HTREEITEM c = tree.GetChildItem(h); c; c = tree.GetNextSiblingItem(c), ++count)
            walk.push_back(c);
    }
    EXPECT_EQ(count, 3);
    RemoveFolderLink(std::wstring(fx(L"top\\inner\\up")));
}

// A folder with `levels` levels of folders below it, `width` in each, named 0, 1, ...
void MakeBranch(const FixtureFolder& fx, const CString& relative, int levels, int width)
{
    std::vector<std::pair<CString, int>> todo{{relative, levels}};
    while (!todo.empty())
    {
        const auto [path, left] = todo.back();
        todo.pop_back();
        fx.Folder(path);
        for (int i = 0; left > 0 && i < width; i++)
        {
            CString child;
            child.Format(L"%s\\%d", path.GetString(), i);
            todo.push_back({child, left - 1});
        }
    }
}

// Every folder below a folder on the disk, sorted.
std::vector<CString> FoldersOnDisk(const CString& folder)
{
    std::vector<CString> found;
    std::vector<CString> todo{folder};
    while (!todo.empty())
    {
        CString path = todo.back();
        todo.pop_back();
        WIN32_FIND_DATAW data;
        HANDLE h = ::FindFirstFileW(path + L"\\*", &data);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        do
        {
            CString name = data.cFileName;
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            {
                found.push_back(path + L"\\" + name);
                todo.push_back(path + L"\\" + name);
            }
        } while (::FindNextFileW(h, &data));
        ::FindClose(h);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Expand Folder on a large branch of a slow disk goes a bounded step at a time: the window takes
// real input while the rest waits, shows that it is busy, and the input that moves away stops
// it. Left alone it builds the whole branch.
TEST_F(FileTreeTest, ExpandingALargeBranchLeavesTheWindowToTheUser)
{
    MakeBranch(fx, L"top", 3, 5);
    const std::vector<CString> all = FoldersOnDisk(fx(L"top"));
    ASSERT_EQ(all.size(), 5u + 25 + 125);
    // Each folder costs at least this much: the branch outlasts many steps on any machine.
    tree.lookInsideDelayMs = 5;
    Build();
    // The folders of the branch as the tree shows them, and how many of them that have folders
    // below are not expanded.
    struct Shown
    {
        std::vector<CString> folders;
        int closed = 0;
    };
    auto shown = [this] {
        Shown result;
        HTREEITEM root = tree.PathToItem(fx.Path());
        HTREEITEM top = root ? tree.FindChildByName(root, L"top") : nullptr;
        std::vector<HTREEITEM> todo;
        if (top)
            todo.push_back(top);
        while (!todo.empty())
        {
            HTREEITEM item = todo.back();
            todo.pop_back();
            if (tree.ItemHasChildren(item) && !tree.IsItemExpanded(item))
                result.closed++;
            for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
            {
                result.folders.push_back(tree.ItemToPath(child));
                todo.push_back(child);
            }
        }
        std::sort(result.folders.begin(), result.folders.end());
        return result;
    };
    auto expandTop = [&] {
        tree.Refresh();
        HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
        HTREEITEM top = tree.FindChildByName(root, L"top");
        EXPECT_NE(top, nullptr);
        tree.ExpandBranch(top, TVE_EXPAND);
        return top;
    };
    auto toTheEnd = [this] { return PumpUntil([this] { return !tree.IsExpandingBranch(); }, 120000, Serve::AsTheProgram); };

    ::SetForegroundWindow(host.GetSafeHwnd());
    tree.SetFocus();
    CRect rc;
    tree.GetWindowRect(&rc);
    ::SetCursorPos(rc.CenterPoint().x, rc.CenterPoint().y);
    const HCURSOR busy = ::LoadCursorW(nullptr, IDC_APPSTARTING);

    struct Case
    {
        const wchar_t* what;
        WORD key;
    };
    const Case stops[] = {
        {L"Esc", VK_ESCAPE},
        {L"Down: another item is selected", VK_DOWN},
        {L"Left: the folder above collapses", VK_LEFT},
        {L"F5: the tree is read again", VK_F5},
    };
    for (const Case& c : stops)
    {
        SCOPED_TRACE(c.what);
        expandTop();
        EXPECT_LT(shown().folders.size(), all.size()) << "the rest waits for later steps";
        PumpUntil(nullptr, 20, Serve::AsTheProgram);
        EXPECT_EQ(::GetCursor(), busy);
        PressKey(c.key);
        // The key is served while folders are still waiting, and no step follows it.
        ASSERT_TRUE(toTheEnd());
        const Shown atKey = shown();
        EXPECT_LT(atKey.folders.size(), all.size());
        PumpUntil(nullptr, 300, Serve::AsTheProgram);
        EXPECT_EQ(shown().folders.size(), atKey.folders.size());
        EXPECT_NE(::GetCursor(), busy);
    }

    // Left alone it builds exactly the branch on the disk, every folder expanded.
    HTREEITEM top = expandTop();
    ASSERT_TRUE(toTheEnd());
    const Shown end = shown();
    EXPECT_EQ(end.folders, all);
    EXPECT_EQ(end.closed, 0);
    EXPECT_NE(::GetCursor(), busy);

    // A folder that goes from the tree while it waits for its turn is not visited: the rest of
    // the branch is built without it.
    top = expandTop();
    HTREEITEM last = tree.FindChildByName(top, L"4");
    ASSERT_NE(last, nullptr);
    ASSERT_FALSE(tree.IsItemExpanded(last));
    tree.DeleteItem(last);
    ASSERT_TRUE(toTheEnd());
    std::vector<CString> rest;
    std::copy_if(all.begin(), all.end(), std::back_inserter(rest), [this](const CString& path) {
        CString tail;
        return !CFileTreeCtrl::SplitPathPrefix(path, fx(L"top\\4"), tail);
    });
    EXPECT_EQ(shown().folders, rest);
    EXPECT_EQ(shown().closed, 0);
}

TEST_F(FileTreeTest, BranchesCopyAndExpandWithTheirRecords)
{
    fx.Folder(L"a");
    fx.Folder(L"a\\b");
    fx.Folder(L"a\\b\\c");
    Build();
    HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
    HTREEITEM a = tree.FindChildByName(root, L"a");
    ExpandBranchToTheEnd(a);
    HTREEITEM b = tree.FindChildByName(a, L"b");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(tree.IsItemExpanded(a));
    EXPECT_TRUE(tree.IsItemExpanded(b));
    ASSERT_NE(tree.FindChildByName(b, L"c"), nullptr);

    HTREEITEM copy = tree.CopyBranch(a, root, TVI_LAST);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(tree.Text(copy).GetString(), L"a");
    EXPECT_NE(tree.GetItemInfo(copy), tree.GetItemInfo(a));
    EXPECT_TRUE(SamePath(tree.ItemToPath(copy), fx(L"a")));
    HTREEITEM copyB = tree.FindChildByName(copy, L"b");
    ASSERT_NE(copyB, nullptr);
    EXPECT_NE(tree.FindChildByName(copyB, L"c"), nullptr);
    EXPECT_EQ(tree.GetIconIndex(copyB), tree.GetIconIndex(b));
    // Both copies own their records: deleting them frees each once.
    tree.DeleteItem(copy);
    EXPECT_TRUE(SamePath(tree.ItemToPath(b), fx(L"a\\b")));
}

}  // namespace

namespace {

TEST_F(FileTreeTest, PopupMenuItemsWithoutHandlerAreDisabled)
{
    Build();
    HMENU popup = ::CreatePopupMenu();
    HMENU sub = ::CreatePopupMenu();
    ::AppendMenuW(sub, MF_STRING, 201, L"inner");
    ::AppendMenuW(popup, MF_STRING, 101, L"command");
    ::AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"submenu");
    ::AppendMenuW(popup, MF_STRING, SC_CLOSE, L"system");
    ::SendMessageW(tree.GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(0, FALSE));
    EXPECT_TRUE(::GetMenuState(popup, 101, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(::GetMenuState(popup, 2, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_FALSE(::GetMenuState(popup, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);

    // The system menu is left alone.
    HMENU system = ::CreatePopupMenu();
    ::AppendMenuW(system, MF_STRING, 102, L"other");
    ::SendMessageW(tree.GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(system), MAKELPARAM(0, TRUE));
    EXPECT_FALSE(::GetMenuState(system, 102, MF_BYCOMMAND) & MF_GRAYED);
    ::DestroyMenu(popup);
    ::DestroyMenu(system);
}

TEST(FileTreeFileFind, WalksEntriesWithTheirFullPaths)
{
    FixtureFolder fx;
    fx.Folder(L"sub");
    fx.File(L"one.txt");
    CFileFind find;
    std::vector<CString> paths;
    bool sawDots = false;
    BOOL more = find.FindFile(fx.Path() + L"\\*.*");
    ASSERT_TRUE(more);
    while (more)
    {
        more = find.FindNextFile();
        if (find.IsDots())
        {
            sawDots = true;
            continue;
        }
        paths.push_back(find.GetFilePath());
        EXPECT_EQ(find.IsDirectory() != 0, find.GetFileName() == L"sub");
    }
    std::sort(paths.begin(), paths.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
    EXPECT_EQ(paths, std::vector<CString>({fx(L"one.txt"), fx(L"sub")}));
    EXPECT_TRUE(sawDots);
    EXPECT_FALSE(find.FindFile(fx.Path() + L"\\nothing*"));
    EXPECT_FALSE(find.FindNextFile());
}

}  // namespace

namespace {

struct CountedInfo : CFileTreeCtrlItemInfo
{
    explicit CountedInfo(int* deleted) : m_deleted(deleted) {}
    ~CountedInfo() override { ++*m_deleted; }
    int* m_deleted;
};

TEST_F(FileTreeTest, ARecordIsFreedWhenItsItemCannotBeInserted)
{
    Build();
    int deleted = 0;
    auto* kept = new CountedInfo(&deleted);
    kept->ItemName = L"kept";
    HTREEITEM parent = tree.InsertFileItem(TVI_ROOT, kept, FALSE, 0, 0, FALSE);
    ASSERT_NE(parent, nullptr);
    tree.DeleteItem(parent);
    EXPECT_EQ(deleted, 1);  // freed with its item

    // The parent is gone: the insertion fails and the record does not leak.
    auto* orphan = new CountedInfo(&deleted);
    EXPECT_EQ(tree.InsertFileItem(parent, orphan, FALSE, 0, 0, FALSE), nullptr);
    EXPECT_EQ(deleted, 2);
}

}  // namespace

namespace {

TEST_F(FileTreeTest, RenamingOntoAnExistingNameLosesNothing)
{
    CString a = fx.File(L"a.txt");
    CString b = fx.File(L"b.txt");
    HANDLE h = ::CreateFileW(b, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    ::WriteFile(h, "bbbb", 4, &n, nullptr);
    ::CloseHandle(h);
    tree.m_bAllowRename = TRUE;
    tree.m_nExtensionMode = 1;
    Build();
    HTREEITEM root = tree.SetSelectedPath(fx.Path(), TRUE);
    HTREEITEM item = tree.FindChildByName(root, L"a.txt");
    ASSERT_TRUE(tree.Rename(item));
    {
        BoxAnswerer answerer;
        TypeLabel(L"b.txt");
        PumpUntil(nullptr, 200);
    }
    EXPECT_TRUE(Exists(a));
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(::GetFileAttributesExW(b, GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 4u);
    EXPECT_STREQ(tree.Text(item).GetString(), L"a.txt");
}

}  // namespace

namespace {

TEST_F(FileTreeTest, SpecialItemsDrawTheirOwnIconsNotTheShortcutArrow)
{
    Build();
    HTREEITEM unselected = tree.GetMyComputerItem();
    tree.Expand(unselected, TVE_EXPAND);
    tree.SelectItem(tree.FindChildByName(unselected, L"C:\\"));
    tree.EnsureVisible(tree.GetDesktopItem());
    PumpUntil(nullptr, 200);
    tree.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);

    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(tree.SendMessage(TVM_GETIMAGELIST, TVSIL_NORMAL));
    ASSERT_NE(images, nullptr);
    const COLORREF background = TreeBackground(tree);
    HDC dc = ::GetDC(tree.m_hWnd);
    const auto onScreen = [dc](int x, int y) { return ::GetPixel(dc, x, y); };
    const struct
    {
        const char* name;
        HTREEITEM item;
        int folder;
    } items[] = {
        {"Desktop", tree.GetDesktopItem(), CSIDL_DESKTOP},
        {"profile", tree.GetProfileItem(), CSIDL_PROFILE},
        {"My Computer", tree.GetMyComputerItem(), CSIDL_DRIVES},
        {"network", tree.GetNetworkItem(), CSIDL_NETWORK},
    };
    for (const auto& it : items)
    {
        ASSERT_NE(it.item, nullptr) << it.name;
        LPITEMIDLIST pidl = nullptr;
        ASSERT_TRUE(SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, it.folder, &pidl))) << it.name;
        SHFILEINFOW own = {}, arrow = {};
        ::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &own, sizeof(own),
                         SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
        ::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &arrow, sizeof(arrow),
                         SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_LINKOVERLAY);
        ::CoTaskMemFree(pidl);
        EXPECT_EQ(tree.GetIconIndex(it.item), own.iIcon) << it.name;
        const std::vector<COLORREF> ownPicture = IconPicture(images, own.iIcon, background);
        EXPECT_TRUE(RowShowsPicture(tree, it.item, ownPicture, background, onScreen)) << it.name << " shows its own icon";
        const std::vector<COLORREF> arrowPicture = IconPicture(images, arrow.iIcon, background);
        if (arrowPicture != ownPicture) {
            EXPECT_FALSE(RowShowsPicture(tree, it.item, arrowPicture, background, onScreen))
                << it.name << " shows the shortcut arrow";
        }
    }
    ::ReleaseDC(tree.m_hWnd, dc);
}

}  // namespace
