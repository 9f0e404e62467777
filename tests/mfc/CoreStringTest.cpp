// CString: construction, conversion, searching, changing, formatting and buffer access.
#include "afx.h"
#include "CoreTestPrint.h"
#include <gtest/gtest.h>

TEST(CoreString, ConstructsFromWideAndNarrowText)
{
    EXPECT_EQ(CString(L"abc"), L"abc");
    EXPECT_EQ(CString("abc"), L"abc");
    EXPECT_EQ(CString(L"abcdef", 3), L"abc");
    EXPECT_EQ(CString(L'x', 3), L"xxx");
    // A null pointer of either width gives an empty string instead of being read.
    EXPECT_TRUE(CString((LPCWSTR)nullptr).IsEmpty());
    EXPECT_TRUE(CString((LPCSTR)nullptr).IsEmpty());
    // The text goes to CStringA and back, and the é must survive the round trip.
    CStringA narrow(CString(L"caf\u00e9"));
    EXPECT_EQ(CString(narrow), L"caf\u00e9");
}

TEST(CoreString, FormatTreatsPercentSAsWideText)
{
    CString s;
    // In a wide Format, %s takes wide text. %lu takes a 32-bit unsigned value, 4000000000, which
    // does not fit in a signed int, and %I64d takes a 64-bit value.
    s.Format(L"%s|%d|%02d|%.2f|%lu|%I64d|%%", L"w\u00e9de", -42, 7, 3.14159, 4000000000UL,
             (__int64)-1234567890123LL);
    EXPECT_EQ(s, L"w\u00e9de|-42|07|3.14|4000000000|-1234567890123|%");
}

TEST(CoreString, FormatCases)
{
    struct Case
    {
        CString expected;
        CString actual;
    };
    CString word(L"caf\u00e9");
    // Forwards any argument list to Format. Each case's actual value is therefore built while the
    // array is initialised, and the loop only compares.
    auto fmt = [](auto... args) {
        CString s;
        s.Format(args...);
        return s;
    };
    const Case cases[] = {
        {L"[caf\u00e9]", fmt(L"[%s]", word)},                     // a CString argument
        {L"[caf\u00e9]", fmt(L"[%s]", (LPCTSTR)word)},
        {L"[narrow]", fmt(L"[%S]", "narrow")},                    // %S: the other width
        {L"[  -5][-5  ][005]", fmt(L"[%4d][%-4d][%03d]", -5, -5, 5)},
        {L"[ 2.50%][100.00%]", fmt(L"[%5.2lf%%][%5.2lf%%]", 2.5, 100.0)},
        {L"[ 1.50x]", fmt(L"[%5.2fx]", 1.5f)},                    // a float goes in as a double
        {L"[00:01:05]", fmt(L"[%02d:%02d:%02d]", 0, 1, 5)},
        {L"[4294967295]", fmt(L"[%lu]", (DWORD)0xFFFFFFFF)},
        {L"[18446744073709551615]", fmt(L"[%I64u]", ~0ULL)},
        {L"[x][7f]", fmt(L"[%c][%x]", L'x', 127)},
        {L"no arguments 100%", fmt(L"no arguments 100%%")},
        {L"", fmt(L"")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.actual);
}

TEST(CoreString, FormatNeverTruncatesAndMayUseItsOwnText)
{
    CString big(L'a', 100000);
    CString s;
    s.Format(L"<%s>%d", big, 12345);
    // 100000 characters, plus the two angle brackets, plus the five digits of 12345, gives 100007.
    ASSERT_EQ(s.GetLength(), 100000 + 2 + 5);
    EXPECT_EQ(s.Right(7), L"a>12345");
    EXPECT_EQ(s.Left(2), L"<a");

    // The argument is the string being formatted, or the format is its own text.
    CString self(L"abc");
    // The string is both the target and the argument. The result "abc-abc" requires Format to read
    // its arguments before it replaces the text.
    self.Format(L"%s-%s", self, self);
    EXPECT_EQ(self, L"abc-abc");
    CString fmtSelf(L"%d!");
    fmtSelf.Format(fmtSelf, 3);
    EXPECT_EQ(fmtSelf, L"3!");

    CString appended(L"x=");
    // The argument is read as "x=" before anything is appended, so the tail is "x=" and not the
    // partly grown string.
    appended.AppendFormat(L"%d, %s", 5, appended);
    EXPECT_EQ(appended, L"x=5, x=");
}

TEST(CoreString, ExtractionClampsOutOfRangeArguments)
{
    CString s(L"abcdef");
    EXPECT_EQ(s.Left(2), L"ab");
    // Negative counts give an empty string, and counts past the end stop at the length.
    EXPECT_EQ(s.Left(-1), L"");
    EXPECT_EQ(s.Left(100), L"abcdef");
    EXPECT_EQ(s.Right(2), L"ef");
    EXPECT_EQ(s.Right(100), L"abcdef");
    EXPECT_EQ(s.Right(-3), L"");
    EXPECT_EQ(s.Mid(4), L"ef");
    EXPECT_EQ(s.Mid(10), L"");
    EXPECT_EQ(s.Mid(2, 2), L"cd");
    // A negative start is moved to 0, and the count of 2 is kept, giving "ab".
    EXPECT_EQ(s.Mid(-1, 2), L"ab");
    EXPECT_EQ(s.Mid(4, 100), L"ef");
    EXPECT_EQ(s.GetAt(1), L'b');
    EXPECT_EQ(s[5], L'f');
}

TEST(CoreString, Searching)
{
    CString s(L"D:\\M\\a.b.mp3");
    // The indexes are D=0, :=1, \=2, M=3, \=4, so searching from 3 skips the first backslash and
    // finds the one at 4.
    EXPECT_EQ(s.Find(L'\\'), 2);
    EXPECT_EQ(s.Find(L'\\', 3), 4);
    EXPECT_EQ(s.Find(L'z'), -1);
    EXPECT_EQ(s.Find(L".mp3"), 8);
    EXPECT_EQ(s.Find(L"M", 100), -1);
    EXPECT_EQ(s.Find(L"", 0), 0);
    // There are dots at 6 and 8. ReverseFind returns the last one, which is where the extension
    // starts.
    EXPECT_EQ(s.ReverseFind(L'.'), 8);
    EXPECT_EQ(s.ReverseFind(L'?'), -1);
    EXPECT_EQ(s.FindOneOf(L"/\\"), 2);
    EXPECT_EQ(s.FindOneOf(L"?*"), -1);

    CString list(L" a, b,,c ");
    CString tokens;
    int pos = 0;
    // Tokenize skips runs of delimiters, so ",," yields no empty token. After the last token it
    // sets pos to -1, and the loop checks pos before appending, so the final empty result is never
    // added.
    for (CString t = list.Tokenize(L", ", pos); pos >= 0; t = list.Tokenize(L", ", pos))
        tokens += t + L'|';
    EXPECT_EQ(tokens, L"a|b|c|");
}

TEST(CoreString, Changing)
{
    CString s(L"one two one");
    EXPECT_EQ(s.Replace(L"one", L"three"), 2);
    EXPECT_EQ(s, L"three two three");
    EXPECT_EQ(s.Replace(L"three", L""), 2);
    EXPECT_EQ(s, L" two ");
    // Empty search text matches nothing and leaves the string as it was.
    EXPECT_EQ(s.Replace(L"", L"x"), 0);
    // " two " has exactly two spaces, so the count is 2.
    EXPECT_EQ(s.Replace(L' ', L'_'), 2);
    EXPECT_EQ(s, L"_two_");
    CString aa(L"aaaa");
    EXPECT_EQ(aa.Replace(L"aa", L"a"), 2); // matches do not overlap and are not rescanned
    EXPECT_EQ(aa, L"aa");

    CString r(L"a-b-c");
    EXPECT_EQ(r.Remove(L'-'), 2);
    EXPECT_EQ(r, L"abc");
    r.Insert(1, L"XY");
    // An index past the end is clamped, so the character is appended.
    r.Insert(100, L'!');
    EXPECT_EQ(r, L"aXYbc!");
    // This removes "XY" at index 1. The next Delete starts at index 4, which is the length of
    // "abc!", so it removes nothing.
    r.Delete(1, 2);
    r.Delete(4, 100);
    EXPECT_EQ(r, L"abc!");

    CString m(L"Caf\u00e9 Mp3");
    // The case mapping covers é/É as well as ASCII letters.
    EXPECT_EQ(CString(m).MakeUpper(), L"CAF\u00c9 MP3");
    EXPECT_EQ(CString(m).MakeLower(), L"caf\u00e9 mp3");
    EXPECT_EQ(CString(L"abc").MakeReverse(), L"cba");

    EXPECT_EQ(CString(L" \t x y \r\n").Trim(), L"x y");
    EXPECT_EQ(CString(L"  x  ").TrimLeft(), L"x  ");
    EXPECT_EQ(CString(L"  x  ").TrimRight(), L"  x");
    // Only trailing backslashes go; the leading pair is kept.
    EXPECT_EQ(CString(L"\\\\x\\").TrimRight(L'\\'), L"\\\\x");
    EXPECT_EQ(CString(L"--x-+").Trim(L"-+"), L"x");
    EXPECT_EQ(CString(L"----").TrimLeft(L'-'), L"");

    CString e(L"text");
    e.Empty();
    EXPECT_TRUE(e.IsEmpty());
    EXPECT_EQ(e.GetLength(), 0);
}

TEST(CoreString, ComparingAndConcatenating)
{
    CString a(L"abc");
    EXPECT_EQ(a.Compare(L"abc"), 0);
    EXPECT_LT(a.Compare(L"abd"), 0);
    EXPECT_GT(a.Compare(L"ab"), 0);
    EXPECT_EQ(a.CompareNoCase(L"ABC"), 0);
    // Case-insensitive comparison treats accented capitals and small letters as equal.
    EXPECT_EQ(CString(L"\u00e9T\u00c9").CompareNoCase(L"\u00c9t\u00e9"), 0);
    EXPECT_LT(a.CompareNoCase(L"ABD"), 0);
    EXPECT_GT(a.CompareNoCase(L"AB"), 0);
    // '_' is 0x5F, which is above 'A' (0x41) and below 'a' (0x61). The negative result matches
    // folding to lower case before comparing.
    EXPECT_LT(CString(L"_x").CompareNoCase(L"AX"), 0); // "_" sorts before letters
    EXPECT_GT(CString(L"Zeta").CompareNoCase(L"alpha"), 0);
    EXPECT_TRUE(a == L"abc");
    EXPECT_TRUE(L"abc" == a);
    EXPECT_TRUE(a != CString(L"ABC"));
    EXPECT_TRUE(CString(L"a") < CString(L"b"));

    CString path = CString(L"C:\\") + L"dir" + L'\\' + a + L".mp3";
    EXPECT_EQ(path, L"C:\\dir\\abc.mp3");
    path += L"";
    // Appending a null pointer adds nothing.
    path += (LPCTSTR)nullptr;
    path += CString(L"!");
    EXPECT_EQ(path, L"C:\\dir\\abc.mp3!");
    LPCTSTR p = path; // the text pointer of the string, terminated
    // "C:\dir\abc.mp3!" is 15 characters.
    EXPECT_EQ(wcslen(p), 15u);
}

TEST(CoreString, BufferAccess)
{
    CString s(L"keep");
    // GetBuffer with a larger size keeps the existing text in the new buffer.
    wchar_t* buf = s.GetBuffer(MAX_PATH);
    EXPECT_EQ(wcscmp(buf, L"keep"), 0); // the text is kept
    DWORD n = GetWindowsDirectoryW(buf, MAX_PATH);
    // With no argument, ReleaseBuffer takes the length from the terminator written by
    // GetWindowsDirectoryW. That length is n, the count without the terminator.
    s.ReleaseBuffer();
    ASSERT_GT(n, 0u);
    EXPECT_EQ(s.GetLength(), (int)n);

    CString t;
    wchar_t* tb = t.GetBufferSetLength(3);
    tb[0] = L'x';
    tb[1] = L'y';
    tb[2] = L'z';
    // An explicit length of 2 drops the 'z' even though 3 characters were written.
    t.ReleaseBuffer(2);
    EXPECT_EQ(t, L"xy");

    // Without a terminator inside the buffer the length stops at the buffer's end.
    CString u;
    wchar_t* ub = u.GetBuffer(4);
    for (int i = 0; i < 4; ++i)
        ub[i] = L'q';
    // All 4 slots hold 'q' and none holds a terminator, so the length stops at 4.
    u.ReleaseBuffer();
    EXPECT_EQ(u, L"qqqq");
}

TEST(CoreString, NarrowStringsAndResources)
{
    CStringA a("abc");
    a += "def";
    EXPECT_EQ(a.GetLength(), 6);
    EXPECT_STREQ(a.GetString(), "abcdef");
    CStringA formatted;
    formatted.Format("%s=%d", "n", 3);
    EXPECT_STREQ(formatted, "n=3");
    EXPECT_EQ(CString(CStringA("x y")), L"x y");
    CString w;
    w = "from narrow";
    EXPECT_EQ(w, L"from narrow");

    CString missing(L"unchanged");
    // A missing resource id returns FALSE and leaves the old text.
    EXPECT_FALSE(missing.LoadString(54321));
    EXPECT_EQ(missing, L"unchanged");
}

TEST(CoreString, TemporaryAndTraceArguments)
{
    CString a(L"a"), b(L"b");
    CString s;
    s.Format(L"%s|%s", a + b, CString(L"t")); // temporaries live until the call returns
    EXPECT_EQ(s, L"ab|t");

    int evaluated = 0;
    // The expression must run even where the check itself is dropped. The ASSERT and TRACE after
    // it leave the count at 1.
    VERIFY(++evaluated == 1); // VERIFY always evaluates its expression
    ASSERT(evaluated == 1);
    TRACE(L"%s %d\n", s, evaluated);
    EXPECT_EQ(evaluated, 1);
}
