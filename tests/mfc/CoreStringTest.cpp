// CString: construction, conversion, searching, changing, formatting and buffer access.
#include "afx.h"
#include <gtest/gtest.h>

TEST(CoreString, ConstructsFromWideAndNarrowText)
{
    EXPECT_EQ(CString(L"abc"), L"abc");
    EXPECT_EQ(CString("abc"), L"abc");
    EXPECT_EQ(CString(L"abcdef", 3), L"abc");
    EXPECT_EQ(CString(L'x', 3), L"xxx");
    EXPECT_TRUE(CString((LPCWSTR)nullptr).IsEmpty());
    EXPECT_TRUE(CString((LPCSTR)nullptr).IsEmpty());
    CStringA narrow(CString(L"caf\u00e9"));
    EXPECT_EQ(CString(narrow), L"caf\u00e9");
}

TEST(CoreString, FormatTreatsPercentSAsWideText)
{
    CString s;
    s.Format(L"%s|%d|%02d|%.2f|%lu|%I64d|%%", L"w\u00e9de", -42, 7, 3.14159, 4000000000UL,
             (__int64)-1234567890123LL);
    EXPECT_EQ(s, L"w\u00e9de|-42|07|3.14|4000000000|-1234567890123|%");
}
