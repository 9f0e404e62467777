// A picture of the main window with a few rows in its list, taken by hand:
//   app_tests.exe --gtest_also_run_disabled_tests --gtest_filter=*MainDlgScreenshot*
// It saves MainWindow.bmp in the working folder and checks that the toolbar's icons were drawn and
// that the list shows its rows.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "MainDlgTestSupport.h"
#include "Screenshot.h"

namespace {

// What the screen shows of a rectangle (screen coordinates), as 0x00RRGGBB values row by row.
std::vector<DWORD> Grab(const RECT& r)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<DWORD> px(size_t(w) * h);
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    ::BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    ::GdiFlush();
    memcpy(px.data(), bits, px.size() * 4);
    ::SelectObject(mem, old);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    for (DWORD& p : px) p &= 0xFFFFFF;
    return px;
}

// Pixels of the rectangle that differ clearly from `background`.
int CountDrawn(const RECT& r, DWORD background)
{
    int n = 0;
    for (DWORD p : Grab(r)) {
        const int dr = int((p >> 16) & 0xFF) - int((background >> 16) & 0xFF);
        const int dg = int((p >> 8) & 0xFF) - int((background >> 8) & 0xFF);
        const int db = int(p & 0xFF) - int(background & 0xFF);
        if (abs(dr) + abs(dg) + abs(db) > 60) ++n;
    }
    return n;
}

TEST(MainDlgScreenshot, DISABLED_MainWindowWithToolbarIconsAndRows)
{
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    CReportCtrl& list = s.Dlg().m_wndList;
    const wchar_t* rows[][3] = {{L"First Song.mp3", L"C:\\Music\\", L"MP3"},
                                {L"Second Song.mp3", L"C:\\Music\\", L"MP3"},
                                {L"Third Song.mp3", L"C:\\Music\\Live\\", L"MP3"}};
    for (auto& row : rows) {
        const int i = list.InsertItemEx(LVIF_TEXT, list.GetItemCount(), row[0], 0, 0, 0, 0);
        list.SetItemText(i, 1, row[1]);
        list.SetItemText(i, 2, row[2]);
    }
    list.ApplyStripeColors(TRUE);
    ::RedrawWindow(s.Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    MainDlgSession::Pump(500);
    ASSERT_TRUE(SaveWindowBitmap(s.Hwnd(), L"MainWindow.bmp"));

    // Every toolbar button shows its picture: many pixels unlike the bar's own background.
    HWND bar = s.ToolBar();
    RECT barRect;
    ::GetWindowRect(bar, &barRect);
    const DWORD background = Grab(RECT{barRect.right - 3, barRect.bottom - 3, barRect.right - 2, barRect.bottom - 2})[0];
    const int buttons = int(::SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    ASSERT_EQ(buttons, 9);
    for (int i = 0; i < buttons; ++i) {
        RECT r;
        ::SendMessageW(bar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
        ::MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_GT(CountDrawn(r, background), 300) << "button " << i << " shows no picture";
    }

    // The rows are drawn: text in each row's name cell.
    for (int i = 0; i < 3; ++i) {
        RECT cell;
        ListView_GetSubItemRect(s.List(), i, 0, LVIR_LABEL, &cell);
        ::MapWindowPoints(s.List(), nullptr, reinterpret_cast<POINT*>(&cell), 2);
        const DWORD cellBackground = Grab(RECT{cell.right - 2, cell.top + 1, cell.right - 1, cell.top + 2})[0];
        EXPECT_GT(CountDrawn(cell, cellBackground), 20) << "row " << i << " shows no text";
    }
}

}  // namespace
