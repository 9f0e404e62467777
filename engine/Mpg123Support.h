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
int64_t mpg123_framepos_64(mpg123_handle* mh);
int64_t mpg123_tellframe_64(mpg123_handle* mh);
}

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

// An MP3 file opened on a handle through our own 64-bit reader. The library's own open goes
// through its 32-bit off_t and damages its heap on paths longer than MAX_PATH, so it is never
// used: a file that the system refuses to open fails here with the system's reason.
// Closing (or the destructor) closes the stream, and the file when it opened it itself.
class CMpg123File {
public:
    CMpg123File() = default;
    CMpg123File(const CMpg123File&) = delete;
    CMpg123File& operator=(const CMpg123File&) = delete;
    ~CMpg123File() { Close(); }

    bool Open(mpg123_handle* mh, const CString& path)
    {
        Close();
        m_mh = mh;
        m_dwOpenError = ERROR_SUCCESS;
        m_file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (m_file == INVALID_HANDLE_VALUE) {
            m_dwOpenError = ::GetLastError();
            if (m_dwOpenError == ERROR_SUCCESS) m_dwOpenError = ERROR_OPEN_FAILED;
            return false;
        }
        m_bOwnsFile = true;
        return OpenStream();
    }

    // The stream of a file the caller has opened for reading and closes itself, read from its
    // start.
    bool Open(mpg123_handle* mh, HANDLE file)
    {
        Close();
        m_mh = mh;
        m_dwOpenError = ERROR_SUCCESS;
        m_file = file;
        m_bOwnsFile = false;
        LARGE_INTEGER start = {};
        return ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && OpenStream();
    }

    // Why the last Open (or a call on the stream after it) failed: "File Error: " and the
    // system's reason when the file could not be opened, else the library's trouble text.
    CString ErrorText() const
    {
        if (m_dwOpenError == ERROR_SUCCESS) return Mpg123TroubleText(m_mh);
        return FileOpenErrorText(m_dwOpenError);
    }

    void Close()
    {
        if (m_mh) mpg123_close(m_mh);
        m_mh = nullptr;
        if (m_file != INVALID_HANDLE_VALUE && m_bOwnsFile) ::CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }

private:
    bool OpenStream()
    {
        return mpg123_replace_reader_handle_64(m_mh, &Read, &Seek, nullptr) == MPG123_OK &&
               mpg123_open_handle_64(m_mh, m_file) == MPG123_OK;
    }

    static ssize_t Read(void* handle, void* buffer, size_t count)
    {
        DWORD done = 0;
        const DWORD want = count > 0x40000000 ? 0x40000000 : DWORD(count);
        if (!::ReadFile(static_cast<HANDLE>(handle), buffer, want, &done, nullptr)) return -1;
        return ssize_t(done);
    }
    static long long Seek(void* handle, long long offset, int whence)
    {
        LARGE_INTEGER distance, position;
        distance.QuadPart = offset;
        const DWORD method = whence == SEEK_SET ? FILE_BEGIN : whence == SEEK_CUR ? FILE_CURRENT : FILE_END;
        if (!::SetFilePointerEx(static_cast<HANDLE>(handle), distance, &position, method)) return -1;
        return position.QuadPart;
    }

    mpg123_handle* m_mh = nullptr;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    bool m_bOwnsFile = true;
    DWORD m_dwOpenError = ERROR_SUCCESS;
};
