// Run by hand (--gtest_also_run_disabled_tests --gtest_filter=*Screenshot*): shows the tree with
// the Desktop, My Computer, the music folder and a fixture folder open, and saves the window as
// FileTreeScreenshot.bmp in the working folder.
#include "FileTreeTestSupport.h"
#include "Screenshot.h"

using namespace filetree_test;

namespace {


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
    tree.InitializeTree();
    tree.Expand(tree.GetDesktopItem(), TVE_EXPAND);
    tree.Expand(tree.GetMyComputerItem(), TVE_EXPAND);
    wchar_t music[MAX_PATH] = {};
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_MYMUSIC, nullptr, 0, music)))
        tree.SetSelectedPath(music, TRUE);
    tree.SetSelectedPath(fx.Path(), TRUE);
    tree.Expand(tree.FindChildByName(tree.GetSelectedItem(), L"Album two"), TVE_EXPAND);
    tree.EnsureVisible(tree.GetDesktopItem());
    PumpUntil(nullptr, 500);
    EXPECT_TRUE(SaveWindowBitmap(host.GetSafeHwnd(), L"FileTreeScreenshot.bmp"));
    tree.DestroyWindow();
    host.DestroyWindow();
}

}  // namespace
