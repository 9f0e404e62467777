// Start-up and close of the main window: what a first start shows, the layout that the profile
// keeps between runs, and a close that saves before it ends the process.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "AppGlobals.h"
#include "MainDlgTestSupport.h"
#include "RingBuffer.h"
#include "Settings.h"
#include "SettingsFile.h"

namespace {

int ColumnCount(HWND list)
{
    return int(::SendMessageW(ListView_GetHeader(list), HDM_GETITEMCOUNT, 0, 0));
}

TEST(MainDlgStartup, OpensWithTreeListToolbarAndStatusBarAndClosesWithExitCode1)
{
    MainDlgSession s;
    ASSERT_TRUE(s.Open());
    EXPECT_TRUE(::IsWindowVisible(s.Tree()));
    EXPECT_TRUE(::IsWindowVisible(s.List()));
    EXPECT_EQ(ColumnCount(s.List()), FILE_LIST_COLUMN_COUNT);
    EXPECT_EQ(::SendMessageW(s.ToolBar(), TB_BUTTONCOUNT, 0, 0), 9);
    EXPECT_EQ(::SendMessageW(s.StatusBar(), SB_GETPARTS, 0, 0), 3);
    EXPECT_EQ(g_pMainWnd, &s.Dlg());
    EXPECT_NE(g_pDecoderRing, nullptr);
    EXPECT_NE(g_pSoxRing, nullptr);
    EXPECT_NE(g_hProbe, nullptr);
    int type = 0;
    EXPECT_EQ(g_mapFileTypes.Lookup(L"MP3", type), TRUE);
    EXPECT_EQ(type, 2);
    EXPECT_TRUE(s.messageBoxes.empty()) << s.messageBoxes.front().c_str();

    s.Close();
    EXPECT_EQ(s.endProcessCalls, 1);
    EXPECT_EQ(s.exitCode, 1);
    EXPECT_EQ(g_pDecoderRing, nullptr);
    EXPECT_EQ(g_hProbe, nullptr);
}

}  // namespace
