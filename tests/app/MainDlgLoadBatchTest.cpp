// A load at the program's full speed, where the window takes the loader's rows several at a time:
// every row still comes with its own record and colours, each unreadable file is reported once,
// and the closing steps count, sort and stripe every row.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MainDlgTestSupport.h"
#include "TestAudio.h"

namespace {

std::wstring S(const CString& s)
{
    return std::wstring((LPCWSTR)s);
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

    std::vector<std::wstring> names;
    double size = 0, duration = 0;
    for (int r = 0; r < count; ++r) {
        const std::wstring name = S(list.GetItemText(r, COL_NAME));
        SCOPED_TRACE(testaudio::ToUtf8(name));
        names.push_back(name);
        const CFileRecord* rec = reinterpret_cast<const CFileRecord*>(list.GetItemUserData(r));
        ASSERT_NE(rec, nullptr);
        const bool dead = name.rfind(L"broken", 0) == 0;
        EXPECT_EQ(rec->m_bDead != FALSE, dead) << "the record is the row's own";
        EXPECT_EQ(S(list.GetItemText(r, COL_TYPE)), dead ? L"Unknown" : L"MP3");
        CString sizeText;
        sizeText.Format(L"%.2f", rec->m_dSizeMB);
        EXPECT_EQ(S(list.GetItemText(r, COL_SIZE)), S(sizeText));
        EXPECT_EQ(list.GetCellTextColor(r, COL_TYPE), dead ? RGB(255, 0, 0) : ::GetSysColor(COLOR_WINDOWTEXT));
        // The closing sort's stripes, with the sorted column (Name) highlighted.
        const COLORREF name0 = dead ? 0xF1E1FF : (r % 2 ? 0xFAEEEB : 0xFDF8F7);
        const COLORREF other = dead ? 0xF1E1FF : (r % 2 ? 0xFCF5F3 : 0xFFFFFF);
        EXPECT_EQ(list.GetCellBackColor(r, COL_NAME), name0);
        EXPECT_EQ(list.GetCellBackColor(r, COL_TITLE), other);
        size += rec->m_dSizeMB;
        duration += rec->m_dDuration;
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "the closing sort by Name";
    EXPECT_NEAR(s.Dlg().m_dTotalSizeMB, size, 1e-6);
    EXPECT_NEAR(s.Dlg().m_dTotalDuration, duration, 1e-6);

    CString totals;
    const unsigned t = unsigned(s.Dlg().m_dTotalDuration);
    totals.Format(L"%d file(s)   %.2f MB   %02u:%02u:%02u", 302, size, t / 3600, (t % 3600) / 60, t % 60);
    EXPECT_EQ(S(s.Dlg().m_wndStatusBar.GetPaneText(0)), S(totals));
    EXPECT_EQ(S(s.Dlg().m_wndStatusBar.GetPaneText(1)), L" No file selected");
    EXPECT_TRUE(GetWindowLongW(s.List(), GWL_STYLE) & WS_VISIBLE);
    s.Close();
}

}  // namespace
