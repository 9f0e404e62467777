// Lets GoogleTest print our strings as text in failure messages.
#pragma once
#include "afx.h"
#include <ostream>

inline void PrintTo(const CStringW& s, std::ostream* os)
{
    CStringA utf8;
    int n = WideCharToMultiByte(CP_UTF8, 0, s, s.GetLength(), nullptr, 0, nullptr, nullptr);
    if (n > 0) {
        WideCharToMultiByte(CP_UTF8, 0, s, s.GetLength(), utf8.GetBufferSetLength(n), n, nullptr, nullptr);
        utf8.ReleaseBuffer(n);
    }
    *os << '"' << utf8.GetString() << '"';
}
