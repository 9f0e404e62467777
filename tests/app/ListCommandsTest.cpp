// The window-free parts of the file-list commands: status texts, new-name checks, duplicate
// paths, Select Next and the drag-out file-drop block.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "ListCommands.h"

namespace {

// A CStringArray that can be built in place (CStringArray cannot be copied).
struct Paths : CStringArray
{
    Paths(std::initializer_list<const wchar_t*> list)
    {
        for (const wchar_t* p : list)
            Add(p);
    }
};

} // namespace

TEST(ListStatusText, PanesReadAsTheUserSeesThem)
{
    struct Case
    {
        int count;
        double mb;
        double seconds;
        const wchar_t* totals;
        const wchar_t* selection;
    } cases[] = {
        {0, 0.0, 0.0, L"No file", L"No file selected"},
        {0, 1e-9, 12.0, L"No file", L"No file selected"}, // the count decides, not the rest
        {3, 4.5, 3725.9, L"3 file(s)   4.50 MB   01:02:05", L"3 file(s) selected, 4.50 MB   01:02:05"},
        {1, 0.004, 59.999, L"1 file(s)   0.00 MB   00:00:59", L"1 file(s) selected, 0.00 MB   00:00:59"},
        {2, 1234.567, 360000.0, L"2 file(s)   1234.57 MB   100:00:00", L"2 file(s) selected, 1234.57 MB   100:00:00"},
        {1, 2.0, -0.5, L"1 file(s)   2.00 MB   00:00:00", L"1 file(s) selected, 2.00 MB   00:00:00"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.totals);
        EXPECT_EQ(FormatFileTotals(c.count, c.mb, c.seconds), CString(c.totals));
        EXPECT_EQ(FormatSelectionSummary(c.count, c.mb, c.seconds), CString(c.selection));
    }
    EXPECT_EQ(FormatPlayingTime(1e12), L"1193046:28:15"); // clamped to the 32-bit range
}

TEST(ListSelectNext, MovesOneSelectionDownAndWraps)
{
    struct Case
    {
        int selected, row, rows, target;
    } cases[] = {
        {1, 0, 5, 1}, {1, 3, 5, 4}, {1, 4, 5, 0}, // the last of five wraps to the first
        {1, 0, 1, 0},                             // a single row stays selected
        {0, -1, 5, 0}, {2, 1, 5, 0}, {5, 0, 5, 0}, // none or several: the first row
        {0, -1, 0, -1}, {1, 0, 0, -1},            // an empty list selects nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectNextTarget(c.selected, c.row, c.rows), c.target)
            << c.selected << " selected, row " << c.row << " of " << c.rows;
}

TEST(ListRemoveDuplicates, KeepsTheFirstOfEachPathIgnoringCase)
{
    Paths paths({L"D:\\A\\x.mp3", L"C:\\b.mp3", L"d:\\a\\X.MP3", L"C:\\B.mp3", L"C:\\c.mp3",
                                L"D:\\A\\X.mp3", L"C:\\\u00C9t\u00E9.mp3", L"c:\\\u00E9T\u00C9.MP3"});
    EXPECT_EQ(FindRepeatedPaths(paths), (std::vector<int>{2, 3, 5, 7}));
    EXPECT_TRUE(FindRepeatedPaths(CStringArray()).empty());
    EXPECT_TRUE(FindRepeatedPaths(Paths({L"C:\\a.mp3", L"C:\\a.mp3 "})).empty());
}

TEST(ListRenameCheck, RefusesNamesTheFileSystemCannotHoldOrThatLeaveTheFolder)
{
    const wchar_t* good[] = {L"Song.mp3", L"a", L" leading blank.mp3", L"concert.mp3", L"CONSOLE.mp3",
                             L"COM10.mp3", L"Nul-live.mp3", L"..a.mp3", L"\u00E9t\u00E9 \u266B.mp3"};
    for (const wchar_t* n : good)
        EXPECT_TRUE(IsValidNewFileName(n)) << n;

    const wchar_t* bad[] = {L"",          L".",         L"..",        L"a\\b.mp3",  L"..\\up.mp3", L"C:\\x.mp3",
                            L"a/b.mp3",   L"a:b.mp3",   L"a*.mp3",    L"a?.mp3",    L"a\"b.mp3",   L"a<b.mp3",
                            L"a>b.mp3",   L"a|b.mp3",   L"tab\t.mp3", L"nl\n.mp3",  L"x.mp3.",     L"x.mp3 ",
                            L"name...",   L"CON",       L"con.mp3",   L"NUL",       L"nul .mp3",   L"Prn.txt",
                            L"AUX",       L"COM1",      L"com9.mp3",  L"LPT1.mp3",  L"lpt0",       L"CONIN$",
                            L"conout$.x", L"con.cert.mp3", L"COM\u00B9.mp3"};
    for (const wchar_t* n : bad)
        EXPECT_FALSE(IsValidNewFileName(n)) << n;
}

TEST(ListDragOut, DropFilesBlockIsByteExact)
{
    Paths paths({L"C:\\M\\a.mp3", L"D:\\\u00E9.mp3"});
    HGLOBAL block = BuildDropFilesBlock(paths);
    ASSERT_NE(block, nullptr);
    // 20 bytes of DROPFILES, then 10 + 1 and 8 + 1 characters, then the closing NUL.
    const SIZE_T expectedSize = 20 + 2 * (11 + 9) + 2;
    ASSERT_EQ(GlobalSize(block), expectedSize);

    std::vector<BYTE> expected(expectedSize, 0);
    expected[0] = 20;  // pFiles
    expected[16] = 1;  // fWide (pt and fNC stay 0)
    const wchar_t text[] = L"C:\\M\\a.mp3\0D:\\\u00E9.mp3\0";
    memcpy(&expected[20], text, sizeof(text)); // both NULs and the closing one
    const BYTE* got = static_cast<const BYTE*>(GlobalLock(block));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::vector<BYTE>(got, got + expectedSize), expected);
    GlobalUnlock(block);

    // The shell reads the same files back from it.
    wchar_t name[MAX_PATH];
    HDROP drop = static_cast<HDROP>(block);
    ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    DragQueryFileW(drop, 1, name, MAX_PATH);
    EXPECT_STREQ(name, L"D:\\\u00E9.mp3");
    GlobalFree(block);
}
