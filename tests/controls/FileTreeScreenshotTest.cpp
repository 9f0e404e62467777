// Run by hand (--gtest_also_run_disabled_tests --gtest_filter=*Screenshot*): shows the tree with
// the Desktop, My Computer, the music folder and a fixture folder open, saves the window as
// FileTreeScreenshot.bmp in the working folder, and checks the saved pixels.
#include "FileTreeTestSupport.h"
#include "Screenshot.h"

using namespace filetree_test;

namespace {

// The nested "Disc 1" folder gives "Album two" a child, so expanding it adds a row whose label is
// checked below.
TEST(FileTreeScreenshot, DISABLED_ShowsTheShellNamespace)
{
    FixtureFolder fx;
    fx.Folder(L"Album one");
    fx.Folder(L"Album two");
    fx.Folder(L"Album two\\Disc 1");
    fx.File(L"track.mp3");
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"FileTreeHost", WS_POPUP | WS_VISIBLE,
                              CRect(0, 0, 420, 760), nullptr, 0));
    TestTree tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                TVS_SHOWSELALWAYS,
                            CRect(0, 0, 420, 760), &host, 100));
    // InitializeTree creates the root items that GetDesktopItem and GetMyComputerItem return for
    // the expansions that follow.
    tree.InitializeTree();
    tree.Expand(tree.GetDesktopItem(), TVE_EXPAND);
    tree.Expand(tree.GetMyComputerItem(), TVE_EXPAND);
    wchar_t music[MAX_PATH] = {};
    // The music folder is opened only when the shell reports its path. If it does not, that step
    // is skipped.
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_MYMUSIC, nullptr, 0, music)))
        tree.SetSelectedPath(music, TRUE);
    // Selecting the fixture last makes it the selected item, so the child lookups below search
    // inside the fixture folder.
    tree.SetSelectedPath(fx.Path(), TRUE);
    tree.Expand(tree.FindChildByName(tree.GetSelectedItem(), L"Album two"), TVE_EXPAND);
    // Scrolling back to the Desktop puts the special rows in the captured picture.
    tree.EnsureVisible(tree.GetDesktopItem());
    PumpUntil(nullptr, 500);
    WindowPicture picture;
    EXPECT_TRUE(SaveWindowBitmap(host.GetSafeHwnd(), L"FileTreeScreenshot.bmp", &picture));

    // What was saved shows the special items with their own icons and the folders' names.
    ASSERT_EQ(picture.width, 420);
    // Origin is the tree's client corner in host coordinates, so saved(x, y) reads the captured
    // pixel under tree point (x, y).
    POINT origin = {0, 0};
    ::MapWindowPoints(tree.m_hWnd, host.m_hWnd, &origin, 1);  // the host has no frame
    const auto saved = [&](int x, int y) { return picture.At(origin.x + x, origin.y + y); };
    // The expected icons are drawn from the tree's own image list on its background, so they can
    // match the rows pixel for pixel.
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(tree.SendMessage(TVM_GETIMAGELIST, TVSIL_NORMAL));
    const COLORREF background = TreeBackground(tree);
    const std::pair<HTREEITEM, int> specials[] = {{tree.GetDesktopItem(), CSIDL_DESKTOP},
                                                  {tree.GetMyComputerItem(), CSIDL_DRIVES}};
    for (const auto& special : specials) {
        ASSERT_NE(special.first, nullptr);
        LPITEMIDLIST pidl = nullptr;
        ASSERT_TRUE(SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, special.second, &pidl)));
        // The shell gives the folder's small system icon index. The PIDL is freed at once because
        // only that index is used.
        SHFILEINFOW own = {};
        ::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &own, sizeof(own),
                         SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
        ::CoTaskMemFree(pidl);
        EXPECT_TRUE(RowShowsPicture(tree, special.first, IconPicture(images, own.iIcon, background), background, saved))
            << CStringA(tree.Text(special.first)).GetString() << " with its own icon";
    }
    HTREEITEM albumTwo = tree.FindChildByName(tree.GetSelectedItem(), L"Album two");
    ASSERT_NE(albumTwo, nullptr);
    HTREEITEM disc = tree.FindChildByName(albumTwo, L"Disc 1");
    ASSERT_NE(disc, nullptr) << "Album two is open";
    for (HTREEITEM item : {albumTwo, disc}) {
        CRect label;
        ASSERT_TRUE(tree.GetItemRect(item, &label, TRUE));
        label.OffsetRect(origin);
        // Pixels with all three channels below 0x60 count as text. More than 10 of them inside the
        // label rectangle means the name was drawn.
        const int dark = picture.Count(label, [](COLORREF c) {
            return GetRValue(c) < 0x60 && GetGValue(c) < 0x60 && GetBValue(c) < 0x60;
        });
        EXPECT_GT(dark, 10) << CStringA(tree.Text(item)).GetString() << " has its name drawn";
    }
    // The child tree is destroyed before its host window.
    tree.DestroyWindow();
    host.DestroyWindow();
}

}  // namespace
