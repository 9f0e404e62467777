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

}  // namespace
