// Application profile in the registry, and point-size fonts.
#include "afxwin.h"

#include <gtest/gtest.h>

namespace {

// The test key is deleted before and after each test, so every test starts with no stored values
// and leaves none behind.
class WinAppProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\SundralMfcTests");
        // After SetRegistryKey, profile values go to HKCU\Software\<key>\<profile name>\<section>,
        // the layout read back below.
        app.SetRegistryKey(L"SundralMfcTests");
    }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\SundralMfcTests"); }
    CWinApp app;
};

TEST_F(WinAppProfile, ValuesLiveUnderKeyExeNameAndSection)
{
    // Constructing the CWinApp member makes it the application object that AfxGetApp returns.
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_STREQ(app.m_pszProfileName, L"mfc_tests");
    ASSERT_TRUE(app.WriteProfileInt(L"FileList", L"ShowLeftTree", 1));
    // An empty entry name writes the section key's unnamed value. It is read below by passing
    // nullptr as the value name.
    ASSERT_TRUE(app.WriteProfileInt(L"FileList", L"", 7));  // the section key's unnamed value
    ASSERT_TRUE(app.WriteProfileString(L"FileList", L"Name", L"Sundral"));

    HKEY hKey = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\SundralMfcTests\\mfc_tests\\FileList", 0, KEY_READ,
                              &hKey),
              ERROR_SUCCESS);
    // size must hold the buffer size on input, and the query writes back the byte count.
    DWORD value = 0, size = sizeof(value), type = 0;
    EXPECT_EQ(::RegQueryValueExW(hKey, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    EXPECT_EQ(value, 7u);
    ::RegCloseKey(hKey);

    EXPECT_EQ(app.GetProfileInt(L"FileList", L"ShowLeftTree", 0), 1u);
    EXPECT_EQ(app.GetProfileInt(L"FileList", L"", 0), 7u);
    EXPECT_STREQ(app.GetProfileString(L"FileList", L"Name"), L"Sundral");
    // Missing values, sections and values of another type give the default.
    EXPECT_EQ(app.GetProfileInt(L"FileList", L"Missing", -5), (UINT)-5);
    EXPECT_EQ(app.GetProfileInt(L"Nowhere", L"ShowLeftTree", 3), 3u);
    // "Name" holds a string, so reading it as an int gives the default 4.
    EXPECT_EQ(app.GetProfileInt(L"FileList", L"Name", 4), 4u);
    EXPECT_STREQ(app.GetProfileString(L"FileList", L"Missing", L"dflt"), L"dflt");

    BYTE data[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(app.WriteProfileBinary(L"FileList", L"Column", data, sizeof(data)));
    LPBYTE got = nullptr;
    UINT bytes = 0;
    ASSERT_TRUE(app.GetProfileBinary(L"FileList", L"Column", &got, &bytes));
    ASSERT_EQ(bytes, 5u);
    EXPECT_EQ(memcmp(got, data, 5), 0);
    // GetProfileBinary allocates the buffer with new[], and the caller frees it.
    delete[] got;
    EXPECT_FALSE(app.GetProfileBinary(L"FileList", L"Missing", &got, &bytes));
    // On failure the output pointer is set to null.
    EXPECT_EQ(got, nullptr);

    EXPECT_TRUE(app.WriteProfileString(L"FileList", L"Name", nullptr));  // deletes the value
    EXPECT_STREQ(app.GetProfileString(L"FileList", L"Name", L"gone"), L"gone");
}

TEST_F(WinAppProfile, StoredEmptyBinaryValueIsPresentButMissingOneIsNot)
{
    // An empty list of sort keys is stored as a 0-byte value; reading it must not look like a
    // first start.
    BYTE unused = 0;
    ASSERT_TRUE(app.WriteProfileBinary(L"FileList", L"SortEx", &unused, 0));
    // Both outputs are preset to non-null and 99 to show that the calls overwrite them.
    LPBYTE got = reinterpret_cast<LPBYTE>(&unused);
    UINT bytes = 99;
    // A stored zero-byte value still counts as found, with 0 bytes.
    EXPECT_TRUE(app.GetProfileBinary(L"FileList", L"SortEx", &got, &bytes));
    EXPECT_EQ(bytes, 0u);
    delete[] got;

    got = reinterpret_cast<LPBYTE>(&unused);
    bytes = 99;
    EXPECT_FALSE(app.GetProfileBinary(L"FileList", L"Missing", &got, &bytes));
    EXPECT_EQ(got, nullptr);
    // A missing value sets both outputs, null and 0.
    EXPECT_EQ(bytes, 0u);
    // A value of another type is not binary data.
    ASSERT_TRUE(app.WriteProfileInt(L"FileList", L"Number", 3));
    EXPECT_FALSE(app.GetProfileBinary(L"FileList", L"Number", &got, &bytes));
}

TEST(WinGdi, PointFontTakesTenthsOfAPoint)
{
    CFont font;
    // The size is in tenths of a point, so 156 means 15.6 points.
    ASSERT_TRUE(font.CreatePointFont(156, L"Trebuchet MS"));
    LOGFONTW lf = {};
    ASSERT_TRUE(font.GetLogFont(&lf));
    HDC hdc = ::GetDC(nullptr);
    int dpi = ::GetDeviceCaps(hdc, LOGPIXELSY);
    ::ReleaseDC(nullptr, hdc);
    // 720 is 72 points per inch times 10. At 96 dpi, 96 × 156 / 720 = 20.8, and MulDiv rounds that
    // to 21, giving -21. The negative sign asks for character height rather than cell height.
    EXPECT_EQ(lf.lfHeight, -::MulDiv(dpi, 156, 720));
    EXPECT_STREQ(lf.lfFaceName, L"Trebuchet MS");
}

}  // namespace
