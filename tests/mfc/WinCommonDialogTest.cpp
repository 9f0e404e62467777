// File dialog: how a chosen single file or multiple selection is read back.
#include "afxdlgs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<CString> AllPaths(const CFileDialog& dlg)
{
    std::vector<CString> paths;
    for (POSITION pos = dlg.GetStartPosition(); pos;) paths.push_back(dlg.GetNextPathName(pos));
    return paths;
}

TEST(WinCommonDialog, FileDialogReadsSingleAndMultipleSelections)
{
    CFileDialog dlg(TRUE, L".mp3", nullptr, OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR, L"Mp3 File ( *.mp3)| *.mp3||");
    EXPECT_STREQ(dlg.m_ofn.lpstrDefExt, L"mp3");
    EXPECT_EQ(memcmp(dlg.m_ofn.lpstrFilter, L"Mp3 File ( *.mp3)\0 *.mp3\0\0", 26 * sizeof(wchar_t)), 0);
    EXPECT_EQ(dlg.GetStartPosition(), nullptr) << "nothing chosen yet";

    static wchar_t multi[] = L"C:\\music\0a.mp3\0b.mp3\0";
    dlg.m_ofn.lpstrFile = multi;
    dlg.m_ofn.nFileOffset = 9;
    EXPECT_EQ(AllPaths(dlg), (std::vector<CString>{L"C:\\music\\a.mp3", L"C:\\music\\b.mp3"}));
    EXPECT_STREQ(dlg.GetPathName(), L"C:\\music\\a.mp3");

    static wchar_t single[] = L"C:\\music\\one.mp3\0";
    dlg.m_ofn.lpstrFile = single;
    dlg.m_ofn.nFileOffset = 9;
    EXPECT_EQ(AllPaths(dlg), std::vector<CString>{L"C:\\music\\one.mp3"});
    EXPECT_STREQ(dlg.GetFileName(), L"one.mp3");
    EXPECT_STREQ(dlg.GetFileExt(), L"mp3");
    EXPECT_STREQ(dlg.GetFolderPath(), L"C:\\music");
}

// The dialog's buffers hold any path the system can name: a file name longer than MAX_PATH given
// to start with is kept whole, and the system may return one up to 32,767 characters.
TEST(WinCommonDialog, FileDialogBuffersHoldLongPaths)
{
    const CString longName = L"C:\\" + CString(L'd', 400) + L"\\joined.mp3";
    CFileDialog dlg(FALSE, L"mp3", longName, OFN_NOCHANGEDIR, L"MP3 Files (*.mp3)|*.mp3||");
    EXPECT_STREQ(dlg.GetPathName(), longName);
    EXPECT_GE(dlg.m_ofn.nMaxFile, 32768u);
    EXPECT_GE(dlg.m_ofn.nMaxFileTitle, 256u);
    // The system writes up to nMaxFile characters into the buffer.
    const CString longest(L'x', int(dlg.m_ofn.nMaxFile) - 1);
    wmemcpy(dlg.m_ofn.lpstrFile, longest, dlg.m_ofn.nMaxFile);
    EXPECT_EQ(dlg.GetPathName().GetLength(), int(dlg.m_ofn.nMaxFile) - 1);
}

}  // namespace
