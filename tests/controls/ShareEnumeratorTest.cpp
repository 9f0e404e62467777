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

// Shows which functions an enumerator took from the platform.
class PeekingEnumerator : public CShareEnumerator
{
public:
    PFN_NETSHAREENUM Enum() const { return m_pNTShareEnum; }
    PFN_NETAPIBUFFERFREE Free() const { return m_pNTBufferFree; }
};

TEST_F(ShareEnumeratorTest, ThePlatformsListIsAskedAndAnsweredFrom)
{
    // The enumerator uses the share functions of NETAPI32.dll, whatever they answer.
    PeekingEnumerator shares;
    HMODULE netapi = ::GetModuleHandleW(L"NETAPI32.dll");
    ASSERT_NE(netapi, nullptr) << "the enumerator loads the share library";
    EXPECT_EQ(reinterpret_cast<void*>(shares.Enum()), reinterpret_cast<void*>(::GetProcAddress(netapi, "NetShareEnum")));
    EXPECT_EQ(reinterpret_cast<void*>(shares.Free()),
              reinterpret_cast<void*>(::GetProcAddress(netapi, "NetApiBufferFree")));
    ASSERT_NE(shares.Enum(), nullptr);

    // Its answers are the platform's list (empty where Wine does not support it).
    LPBYTE list = nullptr;
    DWORD read = 0, total = 0;
    const NET_API_STATUS status = shares.Enum()(nullptr, 502, &list, MAX_PREFERRED_LENGTH, &read, &total, nullptr);
    const DWORD expected = status == NERR_Success && list ? read : 0;
    EXPECT_EQ(shares.GetShareCount(), expected);
    EXPECT_EQ(g_ShareEnumerator.GetShareCount(), expected);
    const SHARE_INFO_502* info = reinterpret_cast<const SHARE_INFO_502*>(list);
    for (DWORD i = 0; i < expected; i++)
    {
        const DWORD type = info[i].shi502_type;
        if (info[i].shi502_path && (type == STYPE_DISKTREE || type == STYPE_PRINTQ)) {
            EXPECT_TRUE(shares.IsShared(info[i].shi502_path)) << CStringA(info[i].shi502_path).GetString();
        }
    }
    if (list)
        shares.Free()(list);
    EXPECT_FALSE(g_ShareEnumerator.IsShared(L"Q:\\not shared at all"));
}

}  // namespace
