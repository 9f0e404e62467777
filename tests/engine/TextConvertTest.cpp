#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ImportHook.h"
#include "TextConvert.h"

namespace {

struct Utf8Case {
    const char* bytes;
    std::wstring expected;
};

TEST(TextConvert, Utf8ToCString)
{
    const Utf8Case cases[] = {
        {"", L""},
        {"abc", L"abc"},
        {"\xC3\xA9", L"\u00E9"},
        {"\xE2\x82\xAC", L"\u20AC"},
        // A lone continuation byte is read as the lead of a two-byte form, as before.
        {"\xA9x", std::wstring(1, wchar_t(0x0A78))},
        // Four-byte forms become surrogate pairs, and the text after them stays intact.
        {"\xF0\x9F\x98\x80", L"\U0001F600"},
        {"a\xF0\x9F\x8E\xB5 b\xC3\xA9", L"a\U0001F3B5 b\u00E9"},
        // A sequence cut short by the end of the text ends it.
        {"ab\xE2\x82", L"ab"},
        {"ab\xF0\x9F\x98", L"ab"},
    };
    for (const auto& c : cases) {
        CString s = L"old";
        Utf8ToCString(s, c.bytes);
        EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(s)), c.expected) << "input: " << c.bytes;
    }
    CString s = L"old";
    EXPECT_TRUE(Utf8ToCString(s, nullptr).IsEmpty());
}

TEST(TextConvert, WideToAnsiDupAndBack)
{
    for (const wchar_t* text : {static_cast<const wchar_t*>(nullptr), L"", L"plain ASCII", L"caf\u00E9"}) {
        std::unique_ptr<char[]> ansi(WideToAnsiDup(text));
        ASSERT_NE(ansi, nullptr);
        CString back;
        AnsiToCString(back, ansi.get());
        const std::wstring expected = text ? text : L"";
        if (expected.find(L'\u00E9') == std::wstring::npos || GetACP() == 1252) {
            EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(back)), expected);
        }
    }
    CString empty = L"x";
    EXPECT_TRUE(AnsiToCString(empty, "").IsEmpty());
    EXPECT_TRUE(AnsiToCString(empty, nullptr).IsEmpty());
}

TEST(TextConvert, LongTextIsConvertedWhole)
{
    // Long enough that a buffer sized by a guess instead of the real length would cut it.
    std::wstring text;
    for (int i = 0; i < 5000; ++i) text += L"abc\u00E9";
    std::unique_ptr<char[]> ansi(WideToAnsiDup(text.c_str()));
    CString back;
    AnsiToCString(back, ansi.get());
    EXPECT_EQ(back.GetLength(), int(text.size()));
}

TEST(TextConvert, ExactAnsiRefusesBestFitLookAlikes)
{
    std::unique_ptr<char[]> plain(WideToAnsiExactDup(L"C:\\Music\\a.mp3"));
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain.get(), "C:\\Music\\a.mp3");
    // U+0101 (a with macron) best-fits to 'a' in code page 1252: that would name another file.
    std::unique_ptr<char[]> lookAlike(WideToAnsiExactDup(L"C:\\Music\\\u0101.mp3"));
    EXPECT_EQ(lookAlike, nullptr);
    std::unique_ptr<char[]> cjk(WideToAnsiExactDup(L"C:\\\u97F3\u697D.mp3"));
    EXPECT_EQ(cjk, nullptr);
}

// A system whose ANSI code page is UTF-8, as Windows answers there: GetACP gives 65001, and
// WideCharToMultiByte with UTF-8 refuses any flag but WC_ERR_INVALID_CHARS (ERROR_INVALID_FLAGS)
// and a default-character report (ERROR_INVALID_PARAMETER). Wine accepts both and cannot be given
// a UTF-8 ANSI code page from here, so the three calls of this program are pointed at these
// while a case runs.
decltype(&WideCharToMultiByte) g_realWideToMulti = nullptr;
decltype(&MultiByteToWideChar) g_realMultiToWide = nullptr;

UINT WINAPI Utf8SystemGetACP()
{
    return CP_UTF8;
}

int WINAPI Utf8SystemWideToMulti(UINT codePage, DWORD flags, LPCWCH text, int chars, LPSTR out, int bytes,
                                 LPCCH defaultChar, LPBOOL usedDefault)
{
    if (codePage == CP_ACP || codePage == CP_THREAD_ACP) codePage = CP_UTF8;
    if (codePage == CP_UTF8 && (flags & ~DWORD(WC_ERR_INVALID_CHARS))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (codePage == CP_UTF8 && (defaultChar || usedDefault)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return g_realWideToMulti(codePage, flags, text, chars, out, bytes, defaultChar, usedDefault);
}

int WINAPI Utf8SystemMultiToWide(UINT codePage, DWORD flags, LPCCH text, int bytes, LPWSTR out, int chars)
{
    if (codePage == CP_ACP || codePage == CP_THREAD_ACP) codePage = CP_UTF8;
    return g_realMultiToWide(codePage, flags, text, bytes, out, chars);
}

TEST(TextConvert, ExactFormInUtf8)
{
    ImportHook acp("kernel32.dll", "GetACP", (void*)&Utf8SystemGetACP);
    ImportHook toMulti("kernel32.dll", "WideCharToMultiByte", (void*)&Utf8SystemWideToMulti);
    ImportHook toWide("kernel32.dll", "MultiByteToWideChar", (void*)&Utf8SystemMultiToWide);
    ASSERT_TRUE(acp.Hooked() && toMulti.Hooked() && toWide.Hooked());
    g_realWideToMulti = reinterpret_cast<decltype(&WideCharToMultiByte)>(toMulti.Original());
    g_realMultiToWide = reinterpret_cast<decltype(&MultiByteToWideChar)>(toWide.Original());

    // Any name has its exact form, the UTF-8 text itself: asked for UTF-8 or for the ANSI code page.
    const wchar_t* name = L"C:\\\u041F\u0435\u0441\u043D\u044F \u6B4C \U0001F3B5.mp3";
    const char* expected = "C:\\\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F \xE6\xAD\x8C \xF0\x9F\x8E\xB5.mp3";
    std::unique_ptr<char[]> utf8(WideToExactDup(CP_UTF8, name));
    ASSERT_NE(utf8, nullptr);
    EXPECT_STREQ(utf8.get(), expected);
    std::unique_ptr<char[]> ansi(WideToAnsiExactDup(name));
    ASSERT_NE(ansi, nullptr);
    EXPECT_STREQ(ansi.get(), expected);
    // A lone surrogate has no UTF-8 form: it would come back as another character.
    std::unique_ptr<char[]> lone(WideToAnsiExactDup(L"a\xD800" L"b.mp3"));
    EXPECT_EQ(lone, nullptr);
    // Other code pages keep refusing look-alikes.
    std::unique_ptr<char[]> lookAlike(WideToExactDup(1252, L"\u0101"));
    EXPECT_EQ(lookAlike, nullptr);
}

}  // namespace
