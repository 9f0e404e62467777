// CString: stand-in for MFC's CStringT strings (CString/CStringW over UTF-16, CStringA over the
// ANSI code page), kept on a std::basic_string.
#pragma once
#ifndef _AFXSTR_H_
#define _AFXSTR_H_

#include <windows.h>
#include <string>
#include <type_traits>
#include <utility>
#include <cstdarg>

template <typename Ch> class CStringT;

namespace afx_detail {
// An argument on its way to a printf-style format. A string object goes in as its text pointer
// (MFC code routinely passes CString to %s); anything else must be something varargs can carry.
template <typename T> inline T&& FormatArg(T&& v)
{
    static_assert(std::is_trivially_copyable<std::decay_t<T>>::value,
                  "only plain values, pointers and CString can be passed to a format");
    return std::forward<T>(v);
}
template <typename Ch> inline const Ch* FormatArg(const CStringT<Ch>& s) { return s.GetString(); }
template <typename Ch> inline const Ch* FormatArg(CStringT<Ch>& s) { return s.GetString(); }
template <typename Ch> inline const Ch* FormatArg(CStringT<Ch>&& s) { return s.GetString(); } // lives to the call's end
} // namespace afx_detail

template <typename Ch>
class CStringT
{
public:
    typedef Ch XCHAR;
    typedef const Ch* PCXSTR;
    typedef Ch* PXSTR;
    // The character type of the other width (narrow for CStringW, wide for CStringA).
    typedef typename std::conditional<std::is_same<Ch, wchar_t>::value, char, wchar_t>::type YCHAR;
    typedef const YCHAR* PCYSTR;

    CStringT() = default;
    CStringT(const CStringT&) = default;
    CStringT(CStringT&&) noexcept = default;
    CStringT(PCXSTR psz);                       // also a string resource id made by MAKEINTRESOURCE
    CStringT(PCYSTR psz);                       // converted through the ANSI code page
    CStringT(PCXSTR pch, int nLength);
    CStringT(PCYSTR pch, int nLength);
    explicit CStringT(Ch ch, int nRepeat = 1);
    explicit CStringT(const CStringT<YCHAR>& other);

    CStringT& operator=(const CStringT&) = default;
    CStringT& operator=(CStringT&&) noexcept = default;
    CStringT& operator=(PCXSTR psz);
    CStringT& operator=(PCYSTR psz);
    CStringT& operator=(Ch ch);
    CStringT& operator=(const CStringT<YCHAR>& other);

    CStringT& operator+=(const CStringT& s) { m_str += s.m_str; return *this; }
    CStringT& operator+=(PCXSTR psz) { if (psz) m_str += psz; return *this; }
    CStringT& operator+=(PCYSTR psz) { return *this += CStringT(psz); }
    CStringT& operator+=(Ch ch) { m_str += ch; return *this; }

    // Length and access
    int GetLength() const { return (int)m_str.size(); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    PCXSTR GetString() const { return m_str.c_str(); }
    operator PCXSTR() const { return m_str.c_str(); }
    Ch GetAt(int i) const { return m_str.at((size_t)i); }
    void SetAt(int i, Ch ch) { m_str.at((size_t)i) = ch; }
    Ch operator[](int i) const { return m_str.at((size_t)i); }

    // Comparison: ordinal; CompareNoCase folds case the way the system does for file names.
    int Compare(PCXSTR psz) const;
    int CompareNoCase(PCXSTR psz) const;

    // Extraction; counts and positions out of range are clamped as MFC does.
    CStringT Mid(int iFirst) const { return Mid(iFirst, GetLength()); }
    CStringT Mid(int iFirst, int nCount) const;
    CStringT Left(int nCount) const;
    CStringT Right(int nCount) const;
    CStringT SpanIncluding(PCXSTR pszCharSet) const;
    CStringT SpanExcluding(PCXSTR pszCharSet) const;
    CStringT Tokenize(PCXSTR pszTokens, int& iStart) const;

    // Searching: -1 when not found.
    int Find(Ch ch, int iStart = 0) const;
    int Find(PCXSTR pszSub, int iStart = 0) const;
    int ReverseFind(Ch ch) const;
    int FindOneOf(PCXSTR pszCharSet) const;

    // Changing
    int Replace(Ch chOld, Ch chNew);
    int Replace(PCXSTR pszOld, PCXSTR pszNew);
    int Remove(Ch ch);
    int Insert(int iIndex, Ch ch);
    int Insert(int iIndex, PCXSTR psz);
    int Delete(int iIndex, int nCount = 1);
    CStringT& MakeUpper();
    CStringT& MakeLower();
    CStringT& MakeReverse();
    CStringT& Trim();
    CStringT& Trim(Ch chTarget);
    CStringT& Trim(PCXSTR pszTargets);
    CStringT& TrimLeft();
    CStringT& TrimLeft(Ch chTarget);
    CStringT& TrimLeft(PCXSTR pszTargets);
    CStringT& TrimRight();
    CStringT& TrimRight(Ch chTarget);
    CStringT& TrimRight(PCXSTR pszTargets);

    // printf-style formatting with the Microsoft conventions: in a CString (wide) format %s is a
    // wide string and %S a narrow one; %I64d, %lu, %02d, %.2f as usual. Never truncates.
    template <typename... Args> void Format(PCXSTR pszFormat, Args&&... args)
    {
        FormatRaw(pszFormat, afx_detail::FormatArg(std::forward<Args>(args))...);
    }
    template <typename... Args> void Format(UINT nFormatID, Args&&... args)
    {
        CStringT fmt;
        fmt.LoadString(nFormatID);
        FormatRaw(fmt.GetString(), afx_detail::FormatArg(std::forward<Args>(args))...);
    }
    template <typename... Args> void AppendFormat(PCXSTR pszFormat, Args&&... args)
    {
        AppendFormatRaw(pszFormat, afx_detail::FormatArg(std::forward<Args>(args))...);
    }
    void FormatV(PCXSTR pszFormat, va_list args);
    void AppendFormatV(PCXSTR pszFormat, va_list args);

    // Direct buffer access: GetBuffer(n) gives room for n characters plus a terminator and keeps
    // the text; ReleaseBuffer(-1) takes the length up to the first zero.
    PXSTR GetBuffer();
    PXSTR GetBuffer(int nMinBufferLength);
    PXSTR GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);
    void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }

    // Loads a string resource of the module; FALSE (and the string unchanged) when there is none.
    BOOL LoadString(UINT nID);

    friend bool operator==(const CStringT& a, const CStringT& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CStringT& a, PCXSTR b) { return a.Compare(b) == 0; }
    friend bool operator==(PCXSTR a, const CStringT& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CStringT& a, const CStringT& b) { return a.m_str != b.m_str; }
    friend bool operator!=(const CStringT& a, PCXSTR b) { return a.Compare(b) != 0; }
    friend bool operator!=(PCXSTR a, const CStringT& b) { return b.Compare(a) != 0; }
    friend bool operator<(const CStringT& a, const CStringT& b) { return a.m_str < b.m_str; }
    friend bool operator<(const CStringT& a, PCXSTR b) { return a.Compare(b) < 0; }
    friend bool operator<(PCXSTR a, const CStringT& b) { return b.Compare(a) > 0; }
    friend bool operator>(const CStringT& a, const CStringT& b) { return a.m_str > b.m_str; }
    friend bool operator>(const CStringT& a, PCXSTR b) { return a.Compare(b) > 0; }
    friend bool operator>(PCXSTR a, const CStringT& b) { return b.Compare(a) < 0; }
    friend bool operator<=(const CStringT& a, const CStringT& b) { return !(b < a); }
    friend bool operator<=(const CStringT& a, PCXSTR b) { return a.Compare(b) <= 0; }
    friend bool operator<=(PCXSTR a, const CStringT& b) { return b.Compare(a) >= 0; }
    friend bool operator>=(const CStringT& a, const CStringT& b) { return !(a < b); }
    friend bool operator>=(const CStringT& a, PCXSTR b) { return a.Compare(b) >= 0; }
    friend bool operator>=(PCXSTR a, const CStringT& b) { return b.Compare(a) <= 0; }

    friend CStringT operator+(const CStringT& a, const CStringT& b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const CStringT& a, PCXSTR b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(PCXSTR a, const CStringT& b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const CStringT& a, Ch b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(Ch a, const CStringT& b) { CStringT r(a); r += b; return r; }

private:
    void FormatRaw(PCXSTR pszFormat, ...);
    void AppendFormatRaw(PCXSTR pszFormat, ...);

    std::basic_string<Ch> m_str;
};

extern template class CStringT<wchar_t>;
extern template class CStringT<char>;

typedef CStringT<wchar_t> CStringW;
typedef CStringT<char> CStringA;
typedef CStringW CString;

#endif // _AFXSTR_H_
