// A load at the program's full speed, where the window takes the loader's rows several at a time:
// every row still comes with its own record and colours, each unreadable file is reported once,
// and the closing steps count, sort and stripe every row. And a load at full speed stopped,
// replaced or closed while many rows wait to be listed.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AppGlobals.h"
#include "MainDlgTestSupport.h"
#include "Processing.h"
#include "TestAudio.h"

namespace {

std::wstring S(const CString& s)
{
    return std::wstring((LPCWSTR)s);
}

// The two files Folder() writes that the decoder cannot read.
bool IsUnreadable(const std::wstring& name)
{
    return name.rfind(L"broken", 0) == 0;
}

// 300 short MP3 files with their number as the title, and two files the decoder cannot read.
const std::wstring& Folder()
{
    static const std::wstring dir = [] {
        const std::wstring d = testaudio::TempDir(L"load-batch");
        const std::wstring src = d + L"\\src.tmp";
        testaudio::WriteMp3(src, testaudio::Sine(44100, 2, 44100 / 2), 128);
        for (int i = 0; i < 300; ++i)
            CopyFileW(src.c_str(), (d + L"\\t" + std::to_wstring(1000 + i) + L".mp3").c_str(), FALSE);
        DeleteFileW(src.c_str());
        for (const wchar_t* name : {L"\\broken1.mp3", L"\\broken2.mp3"}) {
            HANDLE h = CreateFileW((d + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            DWORD done = 0;
            WriteFile(h, "RIFF", 4, &done, nullptr);
            CloseHandle(h);
        }
        return d;
    }();
    return dir;
}

// The list's rows each with its own record, and the counts and totals (kept and shown) of
// exactly those rows.
void ExpectRowsMatchRecordsAndTotals(MainDlgSession& s)
{
    CReportCtrl& list = s.Dlg().m_wndList;
    const int count = list.GetItemCount();
    double size = 0, duration = 0;
    for (int r = 0; r < count; ++r) {
        const std::wstring name = S(list.GetItemText(r, COL_NAME));
        SCOPED_TRACE(testaudio::ToUtf8(name));
        const CFileRecord* rec = reinterpret_cast<const CFileRecord*>(list.GetItemUserData(r));
        ASSERT_NE(rec, nullptr);
        const bool dead = IsUnreadable(name);
        EXPECT_EQ(rec->m_bDead != FALSE, dead) << "the record is the row's own";
        EXPECT_EQ(S(list.GetItemText(r, COL_TYPE)), dead ? L"Unknown" : L"MP3");
        CString sizeText;
        sizeText.Format(L"%.2f", rec->m_dSizeMB);
        EXPECT_EQ(S(list.GetItemText(r, COL_SIZE)), S(sizeText));
        size += rec->m_dSizeMB;
        duration += rec->m_dDuration;
    }
    EXPECT_EQ(s.Dlg().m_nFileCount, count);
    EXPECT_NEAR(s.Dlg().m_dTotalSizeMB, size, 1e-6);
    EXPECT_NEAR(s.Dlg().m_dTotalDuration, duration, 1e-6);
    CString totals = L"No file";
    if (count) {
        const unsigned t = unsigned(duration);
        totals.Format(L"%d file(s)   %.2f MB   %02u:%02u:%02u", count, size, t / 3600, (t % 3600) / 60, t % 60);
    }
    EXPECT_EQ(S(s.Dlg().m_wndStatusBar.GetPaneText(0)), S(totals));
}

TEST(MainDlgLoadBatches, EveryRowKeepsItsRecordAndColoursAtFullSpeed)
{
    const std::wstring dir = Folder();
    MainDlgSession::Options options;
    options.loaderPauseMs = 0;
    MainDlgSession s(options);
    ASSERT_TRUE(s.Open());
    s.Dlg().m_wndTree.SetSelectedPath(dir.c_str());
    MainDlgSession::Pump(50);
    ASSERT_TRUE(MainDlgSession::PumpUntil([&] { return !s.Dlg().IsLoaderRunning(); }, 60000));
    MainDlgSession::Pump(200);

    CReportCtrl& list = s.Dlg().m_wndList;
    const int count = list.GetItemCount();
    ASSERT_EQ(count, 302);
    EXPECT_EQ(s.Dlg().m_nFileCount, 302);
    EXPECT_EQ(s.messageBoxes.size(), 2u) << "each unreadable file is reported once";

    ASSERT_NO_FATAL_FAILURE(ExpectRowsMatchRecordsAndTotals(s));

    std::vector<std::wstring> names;
    for (int r = 0; r < count; ++r) {
        const std::wstring name = S(list.GetItemText(r, COL_NAME));
        SCOPED_TRACE(testaudio::ToUtf8(name));
        names.push_back(name);
        const bool dead = IsUnreadable(name);
        EXPECT_EQ(list.GetCellTextColor(r, COL_TYPE), dead ? RGB(255, 0, 0) : ::GetSysColor(COLOR_WINDOWTEXT));
        // The closing sort's stripes, with the sorted column (Name) highlighted.
        const COLORREF name0 = dead ? 0xF1E1FF : (r % 2 ? 0xFAEEEB : 0xFDF8F7);
        const COLORREF other = dead ? 0xF1E1FF : (r % 2 ? 0xFCF5F3 : 0xFFFFFF);
        EXPECT_EQ(list.GetCellBackColor(r, COL_NAME), name0);
        EXPECT_EQ(list.GetCellBackColor(r, COL_TITLE), other);
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "the closing sort by Name";
    EXPECT_EQ(S(s.Dlg().m_wndStatusBar.GetPaneText(1)), L" No file selected");
    EXPECT_TRUE(GetWindowLongW(s.List(), GWL_STYLE) & WS_VISIBLE);
    s.Close();
}

// Three more MP3 files, for a load that replaces another.
const std::wstring& OtherFolder()
{
    static const std::wstring dir = [] {
        const std::wstring d = testaudio::TempDir(L"load-batch-other");
        for (const wchar_t* name : {L"\\o1.mp3", L"\\o2.mp3", L"\\o3.mp3"})
            testaudio::WriteMp3(d + name, testaudio::Sine(44100, 2, 44100 / 2), 128);
        return d;
    }();
    return dir;
}

// Rows the loader has queued and the window has not listed yet.
size_t QueuedRows(MainDlgSession& s)
{
    struct Peek : CORVADlg {
        using CORVADlg::QueuedRowCount;
    };
    return (s.Dlg().*(&Peek::QueuedRowCount))();
}

// A load at full speed stopped while many of its rows are queued: by the busy indicator's Cancel,
// by another folder selected in the tree, and by closing the window. The queued rows are dropped,
// never listed, and the list, its records and its totals agree.
TEST(MainDlgLoadBatches, StopReplaceAndCloseWithManyRowsQueued)
{
    const std::wstring dir = Folder();
    const std::wstring other = OtherFolder();
    struct Case {
        const char* name;
        std::function<void(MainDlgSession&)> stop;
        enum { KEEPS, REPLACED, CLOSED } after;  // the rows listed, the other folder's, none (gone)
    };
    const Case cases[] = {
        {"Cancel",
         [](MainDlgSession&) {
             const HWND indicator = g_dlgProcessing.GetSafeHwnd();
             ::SendMessageW(indicator, WM_COMMAND, MAKEWPARAM(IDC_BUSY_CANCEL, BN_CLICKED),
                            (LPARAM)::GetDlgItem(indicator, IDC_BUSY_CANCEL));
         },
         Case::KEEPS},
        {"another folder", [&](MainDlgSession& s) { s.Dlg().m_wndTree.SetSelectedPath(other.c_str()); },
         Case::REPLACED},
        {"close", [](MainDlgSession& s) { s.Dlg().SendMessage(WM_CLOSE); }, Case::CLOSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainDlgSession::Options options;
        options.loaderPauseMs = 0;
        MainDlgSession s(options);
        ASSERT_TRUE(s.Open());
        s.Dlg().m_wndTree.SetSelectedPath(dir.c_str());
        // Served a message at a time until the loader has queued its first row (past its start,
        // which waits for the window); then the window takes no rows for a while, as when it is
        // busy elsewhere.
        DWORD start = ::GetTickCount();
        while (QueuedRows(s) == 0 && s.Dlg().m_wndList.GetItemCount() == 0 && ::GetTickCount() - start < 20000) {
            MSG msg;
            if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            } else if (!AfxPreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        start = ::GetTickCount();
        while (QueuedRows(s) < 200 && ::GetTickCount() - start < 20000) ::Sleep(2);
        ASSERT_GE(QueuedRows(s), 200u);
        ASSERT_TRUE(s.Dlg().IsLoaderRunning());
        const int listed = s.Dlg().m_wndList.GetItemCount();
        const double listedSize = s.Dlg().m_dTotalSizeMB, listedDuration = s.Dlg().m_dTotalDuration;

        c.stop(s);
        ASSERT_TRUE(MainDlgSession::PumpUntil([&] { return !s.Dlg().IsLoaderRunning(); }, 30000));
        MainDlgSession::Pump(200);
        EXPECT_EQ(QueuedRows(s), 0u);
        if (c.after == Case::CLOSED) {
            // The list went with the window; what it held is counted in the totals, which no
            // queued row has added to.
            EXPECT_EQ(s.Dlg().m_nFileCount, listed) << "a queued row was listed after the stop";
            EXPECT_EQ(s.Dlg().m_dTotalSizeMB, listedSize);
            EXPECT_EQ(s.Dlg().m_dTotalDuration, listedDuration);
        } else if (c.after == Case::REPLACED) {
            std::vector<std::wstring> names;
            for (int r = 0; r < s.Dlg().m_wndList.GetItemCount(); ++r)
                names.push_back(S(s.Dlg().m_wndList.GetItemText(r, COL_NAME)));
            EXPECT_EQ(names, (std::vector<std::wstring>{L"o1.mp3", L"o2.mp3", L"o3.mp3"}));
            ExpectRowsMatchRecordsAndTotals(s);
        } else {
            EXPECT_EQ(s.Dlg().m_wndList.GetItemCount(), listed) << "a queued row was listed after the stop";
            ExpectRowsMatchRecordsAndTotals(s);
        }
        EXPECT_FALSE(g_bBusy);
        EXPECT_FALSE(g_dlgProcessing.IsWindowVisible());
        s.Close();
        EXPECT_EQ(s.endProcessCalls, 1);
    }
}

}  // namespace
