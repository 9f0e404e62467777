#include "TextConvert.h"

#include <cstring>
#include <cstdint>
#include <cwchar>

char* WideToAnsiDup(const wchar_t* text)
{
    if (!text || !*text) {
        char* empty = new char[1];
        empty[0] = 0;
        return empty;
    }
    // Ask for the length: a character of a multi-byte code page may take more than two bytes.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        char* empty = new char[1];
        empty[0] = 0;
        return empty;
    }
    char* out = new char[size_t(bytes) + 1];
    std::memset(out, 0, size_t(bytes) + 1);
    WideCharToMultiByte(CP_ACP, 0, text, -1, out, bytes, nullptr, nullptr);
    return out;
}

char* WideToAnsiExactDup(const wchar_t* text)
{
    return WideToExactDup(CP_ACP, text);
}

char* WideToExactDup(UINT codePage, const wchar_t* text)
{
    if (!text) text = L"";
    // A UTF-8 code page (also as the ANSI code page) has no best fit, and the call refuses both
    // the flag and the default-character report (ERROR_INVALID_FLAGS, ERROR_INVALID_PARAMETER);
    // the round trip below still catches what UTF-8 can't carry (a lone surrogate).
    const bool utf8 = codePage == CP_UTF8 || (codePage == CP_ACP && GetACP() == CP_UTF8);
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* report = utf8 ? nullptr : &usedDefault;
    const int bytes = WideCharToMultiByte(codePage, flags, text, -1, nullptr, 0, nullptr, report);
    if (bytes <= 0 || usedDefault) return nullptr;
    char* out = new char[size_t(bytes)];
    WideCharToMultiByte(codePage, flags, text, -1, out, bytes, nullptr, report);
    // Check the round trip too: some code pages map without reporting a default character.
    const int wide = MultiByteToWideChar(codePage, 0, out, -1, nullptr, 0);
    bool same = wide > 0 && size_t(wide) == std::wcslen(text) + 1;
    if (same) {
        wchar_t* back = new wchar_t[size_t(wide)];
        MultiByteToWideChar(codePage, 0, out, -1, back, wide);
        same = std::wcscmp(back, text) == 0;
        delete[] back;
    }
    if (!same || usedDefault) {
        delete[] out;
        return nullptr;
    }
    return out;
}

CString& AnsiToCString(CString& str, const char* text)
{
    if (!text || !*text) {
        str.Empty();
        return str;
    }
    const int chars = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (chars <= 0) {
        str.Empty();
        return str;
    }
    wchar_t* buf = new wchar_t[size_t(chars) + 1];
    std::memset(buf, 0, (size_t(chars) + 1) * sizeof(wchar_t));
    MultiByteToWideChar(CP_ACP, 0, text, -1, buf, chars);
    str = buf;
    delete[] buf;
    return str;
}

namespace {

// Length of the sequence that lead byte `b` starts: 1 (ASCII), 2, 3 or 4 (0xF0 and above).
inline int SequenceLength(unsigned char b)
{
    if (b < 0x80) return 1;
    if ((b & 0xF8) == 0xF0) return 4;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF0) == 0xF0) return 3;  // 0xF8..0xFF: no valid form; read as three bytes
    return 2;
}

// True when the `len` bytes at `p` are all there (no terminator inside).
inline bool Complete(const unsigned char* p, int len)
{
    for (int i = 1; i < len; ++i)
        if (!p[i]) return false;
    return true;
}

}  // namespace

CString& Utf8ToCString(CString& str, const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    // Count UTF-16 units first: a four-byte form becomes a surrogate pair.
    size_t units = 0;
    for (const unsigned char* q = p; *q;) {
        const int len = SequenceLength(*q);
        if (!Complete(q, len)) break;
        units += len == 4 ? 2 : 1;
        q += len;
    }
    wchar_t* buf = new wchar_t[units + 1];
    size_t o = 0;
    for (const unsigned char* q = p; *q;) {
        const unsigned b = *q;
        const int len = SequenceLength(*q);
        if (!Complete(q, len)) break;
        if (len == 1) {
            buf[o++] = wchar_t(b);
        } else if (len == 2) {
            buf[o++] = wchar_t(((b & 0x3F) << 6) | (q[1] & 0x3F));
        } else if (len == 3) {
            buf[o++] = wchar_t(((b & 0x0F) << 12) | ((q[1] & 0x3F) << 6) | (q[2] & 0x3F));
        } else {
            uint32_t cp = ((b & 0x07) << 18) | ((q[1] & 0x3F) << 12) | ((q[2] & 0x3F) << 6) | (q[3] & 0x3F);
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                cp -= 0x10000;
                buf[o++] = wchar_t(0xD800 | (cp >> 10));
                buf[o++] = wchar_t(0xDC00 | (cp & 0x3FF));
            } else {
                buf[o++] = wchar_t(0xFFFD);  // no code point a surrogate pair can carry
            }
        }
        q += len;
    }
    buf[o] = 0;
    str = buf;
    delete[] buf;
    return str;
}
