// libmpg123 as the probe and the decoder use it: its 64-bit-offset calls and the text of its
// trouble.
#pragma once
#include <afx.h>
#include <mpg123.h>
#include <stdio.h>

#include <cstdint>
#include <string>

#include "TextConvert.h"

// Our libmpg123 is built with a 32-bit off_t: its plain open, length and seek cannot see past
// 2 GB or 2^31 sample frames (13.5 hours at 44100 Hz). The library also carries the 64-bit-offset
// forms; the header names them only when the caller switches the whole header to 64-bit offsets,
// so they are declared here.
extern "C" {
int mpg123_replace_reader_handle_64(mpg123_handle* mh, ssize_t (*r_read)(void*, void*, size_t),
                                    long long (*r_lseek)(void*, long long, int), void (*cleanup)(void*));
int mpg123_open_handle_64(mpg123_handle* mh, void* iohandle);
long long mpg123_length_64(mpg123_handle* mh);
int64_t mpg123_seek_64(mpg123_handle* mh, int64_t sampleoff, int whence);
int64_t mpg123_seek_frame_64(mpg123_handle* mh, int64_t frameoff, int whence);
int64_t mpg123_tellframe_64(mpg123_handle* mh);
int64_t mpg123_framepos_64(mpg123_handle* mh);
int64_t mpg123_framelength_64(mpg123_handle* mh);
int mpg123_index_64(mpg123_handle* mh, int64_t** offsets, int64_t* step, size_t* fill);
}

// How much damage the decoder passes over in one stretch before it gives up (libmpg123's own
// limit of 1024 bytes stops at the first few kilobytes of garbage).
const long kDamageLimit = 1024 * 1024;

// "Trouble with mpg123: " and the handle's last error, as the file list and the log show it.
inline CString Mpg123TroubleText(mpg123_handle* mh)
{
    CString reason, text;
    AnsiToCString(reason, mpg123_strerror(mh));
    text.Format(L"Trouble with mpg123: %s", (LPCWSTR)reason);
    return text;
}

// libmpg123's Windows build takes UTF-8 paths and opens them with the wide file functions.
inline std::string ToUtf8(const CString& text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    out.resize(size_t(n) - 1);
    return out;
}

// "File Error: " and the system's reason for an error code of a failed open.
inline CString FileOpenErrorText(DWORD error)
{
    CFileException exception(CFileException::OsErrorToException(LONG(error)), LONG(error));
    wchar_t reason[1024] = {0};
    exception.GetErrorMessage(reason, 1024);
    CString text;
    text.Format(L"File Error: %s", reason);
    return text;
}
