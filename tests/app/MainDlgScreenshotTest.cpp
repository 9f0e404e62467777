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

// Pixels of the rectangle (screen coordinates) that differ clearly from `background`.
int CountDrawn(const RECT& r, COLORREF background)
{
    return GrabScreen(r).Count([background](COLORREF p) {
        const int dr = int(GetRValue(p)) - int(GetRValue(background));
        const int dg = int(GetGValue(p)) - int(GetGValue(background));
        const int db = int(GetBValue(p)) - int(GetBValue(background));
        return abs(dr) + abs(dg) + abs(db) > 60;
    });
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
    const COLORREF background = GrabScreen(RECT{barRect.right - 3, barRect.bottom - 3, barRect.right - 2, barRect.bottom - 2}).At(0, 0);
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
        const COLORREF cellBackground = GrabScreen(RECT{cell.right - 2, cell.top + 1, cell.right - 1, cell.top + 2}).At(0, 0);
        EXPECT_GT(CountDrawn(cell, cellBackground), 20) << "row " << i << " shows no text";
    }
}

}  // namespace
