// The share lookup answers from a share table that a fake enumeration function hands out.
#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>
#include "ShareEnumerator.h"

namespace {

wchar_t kNameMusic[] = L"music";
wchar_t kNameAdmin[] = L"C$";
wchar_t kNameData[] = L"data";
wchar_t kNamePrinter[] = L"lp";
wchar_t kNameIpc[] = L"IPC$";
wchar_t kPathMusic[] = L"C:\\Users\\Bob\\Music";
wchar_t kPathAdminC[] = L"C:\\";
wchar_t kPathDataD[] = L"D:\\";
wchar_t kPathSpool[] = L"C:\\Spool";
wchar_t kPathEmpty[] = L"";

SHARE_INFO_502 g_shares[] = {
    {kNameMusic, STYPE_DISKTREE, nullptr, 0, 0, 0, kPathMusic, nullptr, 0, nullptr},
    {kNameAdmin, STYPE_DISKTREE | STYPE_SPECIAL, nullptr, 0, 0, 0, kPathAdminC, nullptr, 0, nullptr},
    {kNameData, STYPE_DISKTREE, nullptr, 0, 0, 0, kPathDataD, nullptr, 0, nullptr},
    {kNamePrinter, STYPE_PRINTQ, nullptr, 0, 0, 0, kPathSpool, nullptr, 0, nullptr},
    {kNameIpc, STYPE_IPC | STYPE_SPECIAL, nullptr, 0, 0, 0, kPathEmpty, nullptr, 0, nullptr},
    {kNameData, STYPE_DISKTREE, nullptr, 0, 0, 0, nullptr, nullptr, 0, nullptr},
};

NET_API_STATUS g_status = NERR_Success;
int g_enumCalls = 0;
int g_freeCalls = 0;
DWORD g_lastLevel = 0;

NET_API_STATUS WINAPI FakeShareEnum(LMSTR server, DWORD level, LPBYTE* buffer, DWORD, LPDWORD read,
                                    LPDWORD total, LPDWORD)
{
    g_enumCalls++;
    g_lastLevel = level;
    EXPECT_EQ(server, nullptr);
    if (g_status != NERR_Success)
    {
        *buffer = nullptr;
        *read = *total = 0;
        return g_status;
    }
    // A fresh copy each time, as the platform allocates a new list on every call.
    auto* copy = new SHARE_INFO_502[std::size(g_shares)];
    std::copy(std::begin(g_shares), std::end(g_shares), copy);
    *buffer = reinterpret_cast<LPBYTE>(copy);
    *read = *total = static_cast<DWORD>(std::size(g_shares));
    return NERR_Success;
}

NET_API_STATUS WINAPI FakeBufferFree(LPVOID buffer)
{
    g_freeCalls++;
    delete[] static_cast<SHARE_INFO_502*>(buffer);
    return NERR_Success;
}

class ShareEnumeratorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_status = NERR_Success;
        g_enumCalls = g_freeCalls = 0;
    }
};

TEST_F(ShareEnumeratorTest, AnswersFromTheShareTable)
{
    CShareEnumerator shares;
    shares.SetEnumFunctions(FakeShareEnum, FakeBufferFree);
    EXPECT_EQ(g_lastLevel, 502u);
    EXPECT_EQ(shares.GetShareCount(), std::size(g_shares));

    struct Case
    {
        const wchar_t* path;
        BOOL shared;
    } cases[] = {
        {L"C:\\Users\\Bob\\Music", TRUE},   // exact path
        {L"c:\\users\\bob\\music", TRUE},   // without regard to case
        {L"C:\\USERS\\BOB\\MUSIC", TRUE},
        {L"C:\\Users\\Bob\\Music\\", FALSE}, // the path must match as it stands
        {L"C:\\Users\\Bob", FALSE},
        {L"C:\\", FALSE},                    // only the administrative share
        {L"D:\\", TRUE},                     // shared under a normal name
        {L"C:\\Spool", TRUE},                // a printer share counts
        {L"", FALSE},                        // the IPC share has an empty path but is no disk share
    };
    for (const Case& c : cases)
        EXPECT_EQ(shares.IsShared(c.path), c.shared) << CStringA(c.path).GetString();
}

TEST_F(ShareEnumeratorTest, RefreshReadsAgainAndReleasesTheOldList)
{
    {
        CShareEnumerator shares;
        shares.SetEnumFunctions(FakeShareEnum, FakeBufferFree);
        shares.Refresh();
        shares.Refresh();
        EXPECT_EQ(g_enumCalls, 3);
        EXPECT_EQ(g_freeCalls, 2);
    }
    // The destructor releases the last list.
    EXPECT_EQ(g_freeCalls, 3);
}

TEST_F(ShareEnumeratorTest, FailingEnumerationLeavesNothingShared)
{
    g_status = ERROR_NOT_SUPPORTED;
    CShareEnumerator shares;
    shares.SetEnumFunctions(FakeShareEnum, FakeBufferFree);
    EXPECT_EQ(shares.GetShareCount(), 0u);
    EXPECT_FALSE(shares.IsShared(L"D:\\"));

    // Without any enumeration function the answer is always no.
    shares.SetEnumFunctions(nullptr, nullptr);
    EXPECT_FALSE(shares.IsShared(L"C:\\Users\\Bob\\Music"));
}

TEST_F(ShareEnumeratorTest, ThePlatformAnswersWithoutFailing)
{
    // Wine says "not supported": the global list is empty, and nothing is shared.
    g_ShareEnumerator.Refresh();
    EXPECT_FALSE(g_ShareEnumerator.IsShared(L"C:\\"));
}

}  // namespace
