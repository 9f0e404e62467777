// Run by hand (--gtest_also_run_disabled_tests --gtest_filter=*Screenshot*): shows the tree with
// the Desktop, My Computer, the music folder and a fixture folder open, and saves the window as
// FileTreeScreenshot.bmp in the working folder.
#include "FileTreeTestSupport.h"

using namespace filetree_test;

namespace {

bool SaveWindowBitmap(HWND hwnd, const wchar_t* path)
{
    RECT r;
    ::GetWindowRect(hwnd, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    ::BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    ::SelectObject(mem, old);

    BITMAPINFOHEADER bih = {sizeof(bih), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    int stride = ((w * 3 + 3) / 4) * 4;
    std::vector<BYTE> pixels(static_cast<size_t>(stride) * h);
    ::GetDIBits(mem, bmp, 0, h, pixels.data(), reinterpret_cast<BITMAPINFO*>(&bih), DIB_RGB_COLORS);
    BITMAPFILEHEADER bfh = {0x4D42, static_cast<DWORD>(sizeof(bfh) + sizeof(bih) + pixels.size()), 0, 0,
                            sizeof(bfh) + sizeof(bih)};
    HANDLE f = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    bool ok = f != INVALID_HANDLE_VALUE;
    if (ok)
    {
        DWORD n;
        ok = ::WriteFile(f, &bfh, sizeof(bfh), &n, nullptr) && ::WriteFile(f, &bih, sizeof(bih), &n, nullptr) &&
             ::WriteFile(f, pixels.data(), static_cast<DWORD>(pixels.size()), &n, nullptr);
        ::CloseHandle(f);
    }
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return ok;
}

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
