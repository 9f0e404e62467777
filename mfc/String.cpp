// CString and CStringA: conversions, searching, changing, formatting and buffer access.
#include "afxstr.h"
#include <cwctype>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>
#include <algorithm>

namespace {

// A null pointer counts as empty text.
size_t Len(const wchar_t* p) { return p ? wcslen(p) : 0; }
size_t Len(const char* p) { return p ? strlen(p) : 0; }

// Text of the other width, through the ANSI code page.
std::wstring Convert(const char* p, int n, wchar_t*)
{
    if (!p || n <= 0)
        return std::wstring();
    // The first call measures and the second converts into a buffer of that size. The length n is
    // explicit, so no terminator is converted. A failed measurement (0) gives an empty result.
    int w = MultiByteToWideChar(CP_ACP, 0, p, n, nullptr, 0);
    std::wstring r((size_t)w, L'\0');
    if (w > 0)
        MultiByteToWideChar(CP_ACP, 0, p, n, &r[0], w);
    return r;
}
std::string Convert(const wchar_t* p, int n, char*)
{
    if (!p || n <= 0)
        return std::string();
    int a = WideCharToMultiByte(CP_ACP, 0, p, n, nullptr, 0, nullptr, nullptr);
    std::string r((size_t)a, '\0');
    if (a > 0)
        WideCharToMultiByte(CP_ACP, 0, p, n, &r[0], a, nullptr, nullptr);
    return r;
}

bool IsSpace(wchar_t c) { return iswspace(c) != 0; }
// isspace gets the byte as unsigned char, since a negative char is outside the values it accepts.
bool IsSpace(char c) { return isspace((unsigned char)c) != 0; }

// These convert the first n characters in place, and empty text is left untouched.
void Upper(wchar_t* p, size_t n) { if (n) CharUpperBuffW(p, (DWORD)n); }
void Upper(char* p, size_t n) { if (n) CharUpperBuffA(p, (DWORD)n); }
void Lower(wchar_t* p, size_t n) { if (n) CharLowerBuffW(p, (DWORD)n); }
void Lower(char* p, size_t n) { if (n) CharLowerBuffA(p, (DWORD)n); }

// Folds comparison results to -1, 0 or 1, the range the CString compare functions return.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Equal exactly when the file system takes the two texts for one name: CompareStringOrdinal folds
// every character of Unicode through the system's own upper-case table, as NTFS does (not only
// ASCII, and not by the user's language). Unequal texts are ordered as both folded to lower case,
// which keeps MFC's order of "_" before letters.
int CompareCaseless(const std::wstring& a, const wchar_t* b)
{
    const std::wstring other(b ? b : L"");
    const int same = CompareStringOrdinal(a.c_str(), (int)a.size(), other.c_str(), (int)other.size(), TRUE);
    if (same == CSTR_EQUAL)
        return 0;
    std::wstring la(a), lb(other);
    Lower(&la[0], la.size());
    Lower(&lb[0], lb.size());
    const int order = la.compare(lb);
    // When lower-casing ties but the ordinal test did not report equal, same - CSTR_EQUAL yields
    // -1 for CSTR_LESS_THAN or 1 for CSTR_GREATER_THAN.
    return order != 0 ? order : same - CSTR_EQUAL;
}
int CompareCaseless(const std::string& a, const char* b)
{
    // Narrow texts are widened through the ANSI code page and compared as wide text.
    std::wstring wa = Convert(a.c_str(), (int)a.size(), (wchar_t*)nullptr);
    std::wstring wb = Convert(b, (int)Len(b), (wchar_t*)nullptr);
    return CompareCaseless(wa, wb.c_str());
}

// The C runtime's Microsoft-convention formatters (msvcrt: in a wide format %s is wide).
int CountFormatted(const wchar_t* f, va_list a) { return _vscwprintf(f, a); }
int CountFormatted(const char* f, va_list a) { return _vscprintf(f, a); }
int PrintFormatted(wchar_t* d, size_t n, const wchar_t* f, va_list a) { return _vsnwprintf(d, n, f, a); }
int PrintFormatted(char* d, size_t n, const char* f, va_list a) { return _vsnprintf(d, n, f, a); }

// Appends the formatted text to out. Measuring uses a copy of args, because consuming a va_list
// leaves it unusable. The print gets room for one extra character, the terminator the runtime
// writes, which the last resize drops. Example: "%d" with 42 gives n = 2, so out grows by 3 and
// then settles at 2 new characters.
template <typename Ch> void AppendV(std::basic_string<Ch>& out, const Ch* fmt, va_list args)
{
    if (!fmt)
        return;
    va_list count;
    va_copy(count, args);
    int n = CountFormatted(fmt, count);
    va_end(count);
    if (n <= 0)
        return; // nothing to add, or a format the runtime rejects
    size_t old = out.size();
    out.resize(old + (size_t)n + 1);
    PrintFormatted(&out[old], (size_t)n + 1, fmt, args);
    out.resize(old + (size_t)n);
}

// Returns 1 and fills out, or returns 0 and leaves out unchanged. Resource text is not
// zero-terminated, so exactly n characters are copied.
int LoadResourceString(UINT id, std::wstring& out)
{
    const wchar_t* p = nullptr;
    // With a zero buffer size LoadStringW hands back a pointer to the resource text itself.
    int n = LoadStringW(GetModuleHandleW(nullptr), id, (LPWSTR)&p, 0);
    if (n <= 0 || !p)
        return 0;
    out.assign(p, (size_t)n);
    return 1;
}

} // namespace

template <typename Ch> CStringT<Ch>::CStringT(PCXSTR psz)
{
    *this = psz;
}

template <typename Ch> CStringT<Ch>::CStringT(PCYSTR psz)
{
    *this = psz;
}

template <typename Ch> CStringT<Ch>::CStringT(PCXSTR pch, int nLength)
{
    // A null pointer or a non-positive length gives an empty string.
    if (pch && nLength > 0)
        m_str.assign(pch, (size_t)nLength);
}

template <typename Ch> CStringT<Ch>::CStringT(PCYSTR pch, int nLength)
    : m_str(Convert(pch, nLength, (Ch*)nullptr))
{
}

template <typename Ch> CStringT<Ch>::CStringT(Ch ch, int nRepeat)
{
    if (nRepeat > 0)
        m_str.assign((size_t)nRepeat, ch);
}

template <typename Ch> CStringT<Ch>::CStringT(const CStringT<YCHAR>& other)
    : m_str(Convert(other.GetString(), other.GetLength(), (Ch*)nullptr))
{
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::operator=(PCXSTR psz)
{
    // A pointer for which IS_INTRESOURCE holds carries a string resource id instead of text, and
    // its low word is loaded.
    if (psz && IS_INTRESOURCE(psz))
        LoadString(LOWORD((ULONG_PTR)psz));
    else if (psz)
        m_str.assign(psz); // assign copes with a pointer into this string
    else
        m_str.clear();
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::operator=(PCYSTR psz)
{
    if (psz && IS_INTRESOURCE(psz))
        LoadString(LOWORD((ULONG_PTR)psz));
    else
        m_str = Convert(psz, (int)Len(psz), (Ch*)nullptr);
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::operator=(Ch ch)
{
    m_str.assign(1, ch);
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::operator=(const CStringT<YCHAR>& other)
{
    m_str = Convert(other.GetString(), other.GetLength(), (Ch*)nullptr);
    return *this;
}

template <typename Ch> int CStringT<Ch>::Compare(PCXSTR psz) const
{
    // A null argument compares as empty text.
    return Sign(m_str.compare(psz ? psz : std::basic_string<Ch>().c_str()));
}

template <typename Ch> int CStringT<Ch>::CompareNoCase(PCXSTR psz) const
{
    return Sign(CompareCaseless(m_str, psz));
}

// Both bounds are clamped instead of failing. Example: "abcdef".Mid(4, 10) cuts nCount to 2 and
// gives "ef". Mid(9, 1) moves iFirst to 6, cuts nCount to 0 and gives "".
template <typename Ch> CStringT<Ch> CStringT<Ch>::Mid(int iFirst, int nCount) const
{
    int len = GetLength();
    if (iFirst < 0)
        iFirst = 0;
    if (nCount < 0)
        nCount = 0;
    if (iFirst > len)
        iFirst = len;
    if (nCount > len - iFirst)
        nCount = len - iFirst;
    return CStringT(m_str.c_str() + iFirst, nCount);
}

template <typename Ch> CStringT<Ch> CStringT<Ch>::Left(int nCount) const
{
    return Mid(0, nCount);
}

template <typename Ch> CStringT<Ch> CStringT<Ch>::Right(int nCount) const
{
    if (nCount < 0)
        nCount = 0;
    int len = GetLength();
    // Asking for at least the whole length returns a copy of the whole string.
    return nCount >= len ? *this : Mid(len - nCount, nCount);
}

template <typename Ch> CStringT<Ch> CStringT<Ch>::SpanIncluding(PCXSTR pszCharSet) const
{
    // A null set spans nothing and gives "". An npos result means every character is in the set.
    size_t n = pszCharSet ? m_str.find_first_not_of(pszCharSet) : 0;
    return Left(n == std::basic_string<Ch>::npos ? GetLength() : (int)n);
}

template <typename Ch> CStringT<Ch> CStringT<Ch>::SpanExcluding(PCXSTR pszCharSet) const
{
    size_t n = pszCharSet ? m_str.find_first_of(pszCharSet) : std::basic_string<Ch>::npos;
    return Left(n == std::basic_string<Ch>::npos ? GetLength() : (int)n);
}

// Skips delimiters from iStart, returns the text up to the next delimiter and sets iStart one past
// that delimiter. When no token remains, iStart becomes -1 and the result is empty. Example:
// "a,,b" with "," from 0 gives "a" and iStart 2; the next call gives "b" and iStart 5.
template <typename Ch> CStringT<Ch> CStringT<Ch>::Tokenize(PCXSTR pszTokens, int& iStart) const
{
    typedef std::basic_string<Ch> S;
    if (iStart < 0 || iStart >= GetLength()) {
        iStart = -1;
        return CStringT();
    }
    // With no delimiters, the rest of the string is a single token.
    if (!pszTokens || !*pszTokens) {
        CStringT r = Mid(iStart);
        iStart = GetLength();
        return r;
    }
    size_t from = m_str.find_first_not_of(pszTokens, (size_t)iStart);
    if (from == S::npos) {
        iStart = -1;
        return CStringT();
    }
    size_t to = m_str.find_first_of(pszTokens, from);
    if (to == S::npos)
        to = m_str.size();
    iStart = (int)to + 1;
    return Mid((int)from, (int)(to - from));
}

template <typename Ch> int CStringT<Ch>::Find(Ch ch, int iStart) const
{
    // iStart equal to the length is accepted and simply finds nothing.
    if (iStart < 0 || iStart > GetLength())
        return -1;
    size_t i = m_str.find(ch, (size_t)iStart);
    return i == std::basic_string<Ch>::npos ? -1 : (int)i;
}

template <typename Ch> int CStringT<Ch>::Find(PCXSTR pszSub, int iStart) const
{
    if (!pszSub || iStart < 0 || iStart > GetLength())
        return -1;
    size_t i = m_str.find(pszSub, (size_t)iStart);
    return i == std::basic_string<Ch>::npos ? -1 : (int)i;
}

template <typename Ch> int CStringT<Ch>::ReverseFind(Ch ch) const
{
    size_t i = m_str.rfind(ch);
    return i == std::basic_string<Ch>::npos ? -1 : (int)i;
}

template <typename Ch> int CStringT<Ch>::FindOneOf(PCXSTR pszCharSet) const
{
    if (!pszCharSet)
        return -1;
    size_t i = m_str.find_first_of(pszCharSet);
    return i == std::basic_string<Ch>::npos ? -1 : (int)i;
}

template <typename Ch> int CStringT<Ch>::Replace(Ch chOld, Ch chNew)
{
    int n = 0;
    for (Ch& c : m_str)
        if (c == chOld) {
            c = chNew;
            ++n;
        }
    return n;
}

// Replaces non-overlapping matches from left to right and returns their count. An empty or null
// old text replaces nothing. A null new text points to at the terminator of from, so matches are
// deleted. Example: "aaa" with "aa" replaced by "b" gives "ba", since the search resumes past the
// first hit.
template <typename Ch> int CStringT<Ch>::Replace(PCXSTR pszOld, PCXSTR pszNew)
{
    size_t oldLen = Len(pszOld);
    if (oldLen == 0)
        return 0;
    // Copies first: either text may point into this string.
    std::basic_string<Ch> from(pszOld, oldLen), to(pszNew ? pszNew : from.c_str() + oldLen);
    std::basic_string<Ch> out;
    int n = 0;
    size_t pos = 0;
    for (size_t hit; (hit = m_str.find(from, pos)) != std::basic_string<Ch>::npos; pos = hit + oldLen) {
        out.append(m_str, pos, hit - pos);
        out += to;
        ++n;
    }
    // The string is rebuilt only when something matched.
    if (n) {
        out.append(m_str, pos, std::basic_string<Ch>::npos);
        m_str.swap(out);
    }
    return n;
}

template <typename Ch> int CStringT<Ch>::Remove(Ch ch)
{
    size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return (int)(before - m_str.size());
}

template <typename Ch> int CStringT<Ch>::Insert(int iIndex, Ch ch)
{
    // The index is clamped to 0..length, so an out-of-range index inserts at one end. The new
    // length is returned.
    iIndex = std::max(0, std::min(iIndex, GetLength()));
    m_str.insert((size_t)iIndex, 1, ch);
    return GetLength();
}

template <typename Ch> int CStringT<Ch>::Insert(int iIndex, PCXSTR psz)
{
    iIndex = std::max(0, std::min(iIndex, GetLength()));
    if (psz)
        m_str.insert((size_t)iIndex, std::basic_string<Ch>(psz));
    return GetLength();
}

template <typename Ch> int CStringT<Ch>::Delete(int iIndex, int nCount)
{
    if (iIndex < 0)
        iIndex = 0;
    // erase stops at the end of the text, so a large nCount deletes only what remains. An index at
    // or past the end deletes nothing.
    if (iIndex < GetLength() && nCount > 0)
        m_str.erase((size_t)iIndex, (size_t)nCount);
    return GetLength();
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::MakeUpper()
{
    Upper(&m_str[0], m_str.size());
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::MakeLower()
{
    Lower(&m_str[0], m_str.size());
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::Trim()
{
    // The forms without an argument trim whatever iswspace or isspace treats as white space.
    return TrimRight().TrimLeft();
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::Trim(Ch chTarget)
{
    return TrimRight(chTarget).TrimLeft(chTarget);
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::Trim(PCXSTR pszTargets)
{
    return TrimRight(pszTargets).TrimLeft(pszTargets);
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::TrimLeft()
{
    size_t i = 0;
    while (i < m_str.size() && IsSpace(m_str[i]))
        ++i;
    m_str.erase(0, i);
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::TrimLeft(Ch chTarget)
{
    // npos means every character is chTarget, so everything is removed.
    size_t i = m_str.find_first_not_of(chTarget);
    m_str.erase(0, i == std::basic_string<Ch>::npos ? m_str.size() : i);
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::TrimLeft(PCXSTR pszTargets)
{
    // A null or empty target set leaves the string unchanged.
    if (pszTargets && *pszTargets) {
        size_t i = m_str.find_first_not_of(pszTargets);
        m_str.erase(0, i == std::basic_string<Ch>::npos ? m_str.size() : i);
    }
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::TrimRight()
{
    size_t n = m_str.size();
    while (n > 0 && IsSpace(m_str[n - 1]))
        --n;
    m_str.resize(n);
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::TrimRight(Ch chTarget)
{
    size_t i = m_str.find_last_not_of(chTarget);
    // i + 1 keeps the last character that is not a target, and npos empties the string.
    m_str.resize(i == std::basic_string<Ch>::npos ? 0 : i + 1);
    return *this;
}

template <typename Ch> CStringT<Ch>& CStringT<Ch>::TrimRight(PCXSTR pszTargets)
{
    if (pszTargets && *pszTargets) {
        size_t i = m_str.find_last_not_of(pszTargets);
        m_str.resize(i == std::basic_string<Ch>::npos ? 0 : i + 1);
    }
    return *this;
}

template <typename Ch> void CStringT<Ch>::FormatV(PCXSTR pszFormat, va_list args)
{
    std::basic_string<Ch> out;
    AppendV(out, pszFormat, args); // the format may be this very string's text
    m_str.swap(out);
}

template <typename Ch> void CStringT<Ch>::AppendFormatV(PCXSTR pszFormat, va_list args)
{
    std::basic_string<Ch> out;
    AppendV(out, pszFormat, args); // an argument may point into this string
    m_str += out;
}

template <typename Ch> void CStringT<Ch>::FormatRaw(PCXSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

template <typename Ch> void CStringT<Ch>::AppendFormatRaw(PCXSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

// The pointer stays valid only until the string changes. After writing through it, ReleaseBuffer
// fixes the length.
template <typename Ch> typename CStringT<Ch>::PXSTR CStringT<Ch>::GetBuffer()
{
    return &m_str[0];
}

template <typename Ch> typename CStringT<Ch>::PXSTR CStringT<Ch>::GetBuffer(int nMinBufferLength)
{
    // Never shrinks: a smaller request leaves the text as it is.
    if (nMinBufferLength > GetLength())
        m_str.resize((size_t)nMinBufferLength); // the new room is zero-filled
    return &m_str[0];
}

template <typename Ch> typename CStringT<Ch>::PXSTR CStringT<Ch>::GetBufferSetLength(int nLength)
{
    // A negative length is treated as 0.
    m_str.resize((size_t)std::max(0, nLength));
    return &m_str[0];
}

// Sets the length after direct writes through a buffer. A negative nNewLength measures up to the
// first zero, and a length no greater than the current size cuts to it. A larger length is
// ignored. Example: GetBuffer(10), write "hi" and a zero, then ReleaseBuffer(-1) leaves length 2.
template <typename Ch> void CStringT<Ch>::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0) {
        // Up to the first zero, never past the buffer that was handed out.
        size_t n = 0;
        while (n < m_str.size() && m_str[n] != Ch(0))
            ++n;
        m_str.resize(n);
    } else if ((size_t)nNewLength <= m_str.size()) {
        m_str.resize((size_t)nNewLength);
    }
}

// Resource text is wide, so for CStringA the assignment converts it through the ANSI code page. On
// failure the string is unchanged and the result is FALSE.
template <typename Ch> BOOL CStringT<Ch>::LoadString(UINT nID)
{
    std::wstring text;
    if (!LoadResourceString(nID, text))
        return FALSE;
    *this = CStringW(text.c_str(), (int)text.size());
    return TRUE;
}

// The member templates are defined only in this file, so both character widths are instantiated
// here.
template class CStringT<wchar_t>;
template class CStringT<char>;
