// The folder tree's pure rules: item order, drive hiding, path prefixes, typed names, drive
// letters and the item record's deep copy.
#include <gtest/gtest.h>
#include "FileTreeCtrl.h"

namespace {

using Info = CFileTreeCtrlItemInfo;

// Compare fills two item records, passes their addresses as the LPARAM values CompareItems takes
// (with 0 as the third argument), and folds its result to -1, 0 or 1 so each case only has to
// state the sign.
int Compare(BYTE type1, const wchar_t* name1, BYTE type2, const wchar_t* name2)
{
    Info a, b;
    a.NodeType = type1;
    a.ItemName = name1;
    b.NodeType = type2;
    b.ItemName = name2;
    int r = CFileTreeCtrl::CompareItems(reinterpret_cast<LPARAM>(&a), reinterpret_cast<LPARAM>(&b), 0);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Each of the first six rows gives the earlier-ranked item the name "zz" and the later one "aa",
// so only the type rank can produce the expected sign: Profile, My Documents, My Computer,
// Network, Folder, File.
TEST(FileTreeRules, SpecialItemsComeFirstThenFoldersThenFiles)
{
    struct Case
    {
        BYTE type1;
        const wchar_t* name1;
        BYTE type2;
        const wchar_t* name2;
        int expected;
    } cases[] = {
        {Info::Profile, L"zz", Info::MyDocuments, L"aa", -1},
        {Info::MyDocuments, L"zz", Info::MyComputer, L"aa", -1},
        {Info::MyComputer, L"zz", Info::Network, L"aa", -1},
        {Info::Network, L"zz", Info::Folder, L"aa", -1},
        {Info::Folder, L"zz", Info::File, L"aa", -1},
        {Info::File, L"aa", Info::Folder, L"zz", 1},
        // Folders, drives, the Desktop and unset records share one rank and go by name.
        {Info::Drive, L"C:\\", Info::Folder, L"Bar", 1},
        {Info::Folder, L"apple", Info::Drive, L"C:\\", -1},
        {Info::Unknown, L"b", Info::Desktop, L"a", 1},
        // Names compare without regard to case.
        {Info::Folder, L"music", Info::Folder, L"MUSIC", 0},
        {Info::File, L"a.mp3", Info::File, L"B.mp3", -1},
        {Info::Network, L"HOST", Info::Network, L"host", 0},
    };
    // The message prints both types as numbers and both names, so a failing row can be found in
    // the table.
    for (const Case& c : cases)
        EXPECT_EQ(Compare(c.type1, c.name1, c.type2, c.name2), c.expected)
            << int(c.type1) << " " << CStringA(c.name1).GetString() << " vs " << int(c.type2) << " "
            << CStringA(c.name2).GetString();
}

// As the rows show, bit 1 hides removable drives, 2 fixed, 4 remote, 16 CD-ROM and 32 RAM disks,
// and bit 8 does not hide a CD-ROM. Unknown drives and those without a root stay visible even with
// every bit set, and a zero mask leaves a fixed drive shown.
TEST(FileTreeRules, DriveHideMask)
{
    struct Case
    {
        UINT type;
        DWORD mask;
        BOOL hidden;
    } cases[] = {
        {DRIVE_REMOVABLE, 1, TRUE},  {DRIVE_REMOVABLE, 2, FALSE}, {DRIVE_FIXED, 2, TRUE},
        {DRIVE_FIXED, 1 | 4 | 16 | 32, FALSE}, {DRIVE_REMOTE, 4, TRUE}, {DRIVE_CDROM, 16, TRUE},
        {DRIVE_CDROM, 8, FALSE},     {DRIVE_RAMDISK, 32, TRUE},   {DRIVE_UNKNOWN, 0xFFFFFFFF, FALSE},
        {DRIVE_NO_ROOT_DIR, 0xFFFFFFFF, FALSE}, {DRIVE_FIXED, 0, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileTreeCtrl::IsDriveTypeHidden(c.type, c.mask), c.hidden) << c.type << " " << c.mask;
}

// A folder contains a path only when the path equals it or goes on with a separator, so "bobby"
// and "bob2\x" are outside "bob". Case is ignored in the match, but rest keeps the path's own
// case, as "A\B" shows. An empty folder contains nothing.
TEST(FileTreeRules, PathInsideFolderNeedsASeparatorBoundary)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* folder;
        BOOL inside;
        const wchar_t* rest;
    } cases[] = {
        {L"C:\\users\\bob\\Desktop\\a", L"C:\\users\\bob\\Desktop", TRUE, L"a"},
        {L"C:\\USERS\\BOB\\DESKTOP\\A\\B", L"C:\\users\\bob\\desktop", TRUE, L"A\\B"},
        {L"C:\\users\\bob\\Desktop", L"C:\\users\\bob\\Desktop", TRUE, L""},
        {L"C:\\users\\bobby", L"C:\\users\\bob", FALSE, L""},
        {L"C:\\users\\bob2\\x", L"C:\\users\\bob", FALSE, L""},
        {L"C:\\users", L"C:\\users\\bob", FALSE, L""},
        {L"D:\\users\\bob", L"C:\\users\\bob", FALSE, L""},
        // A folder given with its trailing separator (a drive root, say).
        {L"C:\\music", L"C:\\", TRUE, L"music"},
        {L"C:\\", L"C:\\", TRUE, L""},
        {L"C:\\x", L"", FALSE, L""},
    };
    for (const Case& c : cases)
    {
        // Rest starts as a marker and is checked only when the path is inside, so the value
        // SplitPathPrefix leaves in it on a miss is not checked.
        CString rest = L"unchanged";
        BOOL inside = CFileTreeCtrl::SplitPathPrefix(c.path, c.folder, rest);
        EXPECT_EQ(inside, c.inside) << CStringA(c.path).GetString() << " in " << CStringA(c.folder).GetString();
        if (c.inside)
        {
            EXPECT_STREQ(rest.GetString(), c.rest);
        }
    }
}

// A valid name is one non-empty component other than "." or "..". It holds no separator of either
// slash, no colon, and none of * ? " < > |. A leading dot and several dots are allowed.
TEST(FileTreeRules, TypedNamesMustBeOneComponent)
{
    struct Case
    {
        const wchar_t* name;
        BOOL valid;
    } cases[] = {
        {L"tune", TRUE}, {L"New Folder (2)", TRUE}, {L"a.b.mp3", TRUE}, {L".hidden", TRUE},
        {L"", FALSE},    {L".", FALSE},             {L"..", FALSE},     {L"..\\x", FALSE},
        {L"a\\b", FALSE}, {L"a/b", FALSE},          {L"c:x", FALSE},    {L"*.mp3", FALSE},
        {L"what?", FALSE}, {L"say \"hi\"", FALSE},  {L"<a>", FALSE},    {L"a|b", FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileTreeCtrl::IsValidItemName(c.name), c.valid) << CStringA(c.name).GetString();
}

// A letter maps to its 0-based place in A to Z in either case, so C gives 2. The colon is required
// and the trailing backslash is not. Digits, '[' (the character after 'Z'), UNC paths, a bare
// letter, an empty string and a non-ASCII letter all give -1.
TEST(FileTreeRules, DriveIndexOnlyForLetters)
{
    struct Case
    {
        const wchar_t* path;
        int index;
    } cases[] = {
        {L"A:\\", 0}, {L"C:\\", 2}, {L"Z:\\", 25}, {L"z:\\", 25}, {L"c:", 2},
        {L"1:\\", -1}, {L"[:\\", -1}, {L"\\\\host\\share", -1}, {L"C", -1}, {L"", -1}, {L"\u00c4:\\", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileTreeCtrl::DriveIndex(c.path), c.index) << CStringA(c.path).GetString();
}

TEST(FileTreeRules, ItemRecordCopiesItsNetworkResourceDeeply)
{
    // The strings sit in writable arrays because the NETRESOURCEW string fields are non-const
    // pointers.
    wchar_t remote[] = L"\\\\HOST\\music";
    wchar_t provider[] = L"Microsoft Windows Network";
    NETRESOURCEW resource = {RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE,
                             RESOURCEUSAGE_CONNECTABLE, nullptr, remote, nullptr, provider};
    Info original;
    original.FullPath = remote;
    original.ItemName = L"music";
    original.NodeType = Info::Network;
    original.ExtensionHidden = 1;
    original.NetResource = Info::CopyNetResource(&resource);

    Info copy(original);
    EXPECT_EQ(copy.FullPath, original.FullPath);
    EXPECT_EQ(copy.ItemName, original.ItemName);
    EXPECT_EQ(copy.NodeType, Info::Network);
    EXPECT_EQ(copy.ExtensionHidden, 1);
    ASSERT_NE(copy.NetResource, nullptr);
    // The copy must own a separate resource and separate strings: pointers differ while values
    // match, and null string fields stay null.
    EXPECT_NE(copy.NetResource, original.NetResource);
    EXPECT_EQ(copy.NetResource->dwDisplayType, DWORD(RESOURCEDISPLAYTYPE_SHARE));
    EXPECT_EQ(copy.NetResource->dwUsage, DWORD(RESOURCEUSAGE_CONNECTABLE));
    EXPECT_EQ(copy.NetResource->lpLocalName, nullptr);
    EXPECT_EQ(copy.NetResource->lpComment, nullptr);
    EXPECT_NE(copy.NetResource->lpRemoteName, original.NetResource->lpRemoteName);
    EXPECT_STREQ(copy.NetResource->lpRemoteName, remote);
    EXPECT_STREQ(copy.NetResource->lpProvider, provider);

    // A default record has no resource and Unknown type, and copying it must keep the pointer
    // null.
    Info plain;
    Info plainCopy(plain);
    EXPECT_EQ(plainCopy.NetResource, nullptr);
    EXPECT_EQ(plainCopy.NodeType, Info::Unknown);
}

}  // namespace
