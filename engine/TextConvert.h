// Conversions between the program's wide (UTF-16) text and the 8-bit text that libraries take
// or give: the system's ANSI code page and UTF-8.
#pragma once
#include <afx.h>

// A new copy of `text` in the ANSI code page; the caller frees it with delete[]. Never null.
char* WideToAnsiDup(const wchar_t* text);
// Like WideToAnsiDup, but null when some character has no exact ANSI form (no best-fit
// look-alikes): for paths, where a look-alike could name another file.
char* WideToAnsiExactDup(const wchar_t* text);
// The same for any code page (CP_ACP for the ANSI one).
char* WideToExactDup(UINT codePage, const wchar_t* text);
// `str` = the ANSI text as wide text; returns `str`.
CString& AnsiToCString(CString& str, const char* text);
// `str` = the UTF-8 text as wide text; returns `str`.
CString& Utf8ToCString(CString& str, const char* text);
