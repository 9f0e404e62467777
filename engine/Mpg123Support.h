// libmpg123 as the probe and the decoder use it: its 64-bit-offset calls and the text of its
// trouble.
#pragma once
#include <afx.h>
#include <mpg123.h>
#include <stdio.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
}

// The four bytes of an MPEG audio frame header, as far as the decoder needs them to tell a frame
// of the stream from bytes that only look like one.
struct CMpegFrameHeader {
    uint32_t bits = 0;

    static CMpegFrameHeader From(const unsigned char* p)
    {
        CMpegFrameHeader h;
        h.bits = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
        return h;
    }
    int Version() const { return int(bits >> 19 & 3); }  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    int Layer() const { return 4 - int(bits >> 17 & 3); }
    int BitrateIndex() const { return int(bits >> 12 & 15); }
    int RateIndex() const { return int(bits >> 10 & 3); }
    bool Padded() const { return (bits >> 9 & 1) != 0; }
    bool Mono() const { return (bits >> 6 & 3) == 3; }
    bool Lsf() const { return Version() != 3; }

    // A header with a known size: sync, no reserved version, layer or rate, not free format.
    bool Valid() const
    {
        return (bits & 0xFFE00000u) == 0xFFE00000u && Version() != 1 && (bits >> 17 & 3) != 0 &&
               BitrateIndex() != 15 && BitrateIndex() != 0 && RateIndex() != 3;
    }
    // Frames of one stream: the same version, layer, sampling rate and number of channels.
    bool SameStream(const CMpegFrameHeader& o) const
    {
        return (bits & 0x001E0C00u) == (o.bits & 0x001E0C00u) && Mono() == o.Mono();
    }
    int Rate() const
    {
        static const int base[3] = {44100, 48000, 32000};
        const int v = Version();
        return base[RateIndex()] >> (v == 3 ? 0 : v == 2 ? 1 : 2);
    }
    // The whole frame, header included, in bytes; only for a Valid() header.
    int Size() const
    {
        static const short kbps[2][3][15] = {
            {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
             {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
             {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
            {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
             {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
             {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
        const long bitrate = long(kbps[Lsf() ? 1 : 0][Layer() - 1][BitrateIndex()]) * 1000;
        const int pad = Padded() ? 1 : 0;
        if (Layer() == 1) return int((12 * bitrate / Rate() + pad) * 4);
        if (Layer() == 3 && Lsf()) return int(72 * bitrate / Rate() + pad);
        return int(144 * bitrate / Rate() + pad);
    }
};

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
//
// The decoder also uses the reader to keep damage away from libmpg123. After a damaged stretch
// libmpg123 resynchronises on the first four bytes that pass for a frame header and decodes
// what follows as audio; it checks that such a header is followed by another one only at the
// very start of a stream. When told where the next frame should begin (ExpectFrameAt), the
// reader looks there as libmpg123 comes to read it: if no frame begins there, the bytes up to
// the next frame that the stream confirms (one of the same stream beginning where it ends) read
// as zeros, in which libmpg123 finds nothing to decode and resynchronises on that frame. The
// file's length and every offset stay as they are.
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
        m_expectedAt = -1;
        m_blanks.clear();
    }

    // Reads `count` bytes at `offset` of the file as they are, leaving the stream where it was.
    // Fewer bytes at the end of the file; -1 when the file cannot be read.
    long long ReadAt(long long offset, void* buffer, size_t count) const
    {
        LARGE_INTEGER zero = {}, here, there;
        if (!::SetFilePointerEx(m_file, zero, &here, FILE_CURRENT)) return -1;
        there.QuadPart = offset;
        long long done = -1;
        DWORD n = 0;
        if (::SetFilePointerEx(m_file, there, nullptr, FILE_BEGIN) &&
            ::ReadFile(m_file, buffer, DWORD(count), &n, nullptr))
            done = n;
        ::SetFilePointerEx(m_file, here, nullptr, FILE_BEGIN);
        return done;
    }

    // The next frame of the stream should begin at `offset`, after a frame with `header` and its
    // decoder finds nothing to resynchronise over in fewer than `limit` bytes.
    void ExpectFrameAt(long long offset, CMpegFrameHeader header, long limit)
    {
        m_expectedAt = header.Valid() ? offset : -1;
        m_expected = header;
        m_limit = limit;
    }

private:
    bool OpenStream()
    {
        return mpg123_replace_reader_handle_64(m_mh, &Read, &Seek, nullptr) == MPG123_OK &&
               mpg123_open_handle_64(m_mh, this) == MPG123_OK;
    }

    static ssize_t Read(void* handle, void* buffer, size_t count)
    {
        CMpg123File* self = static_cast<CMpg123File*>(handle);
        LARGE_INTEGER zero = {}, here;
        if (!::SetFilePointerEx(self->m_file, zero, &here, FILE_CURRENT)) return -1;
        const long long at = here.QuadPart;
        DWORD done = 0;
        const DWORD want = count > 0x40000000 ? 0x40000000 : DWORD(count);
        if (!::ReadFile(self->m_file, buffer, want, &done, nullptr)) return -1;
        if (self->m_expectedAt >= at && self->m_expectedAt < at + (long long)count) {
            // Nearly always the bytes just read begin the next frame: no more to read then.
            const size_t off = size_t(self->m_expectedAt - at);
            if (off + 4 <= done && self->GoesOn(static_cast<const unsigned char*>(buffer) + off))
                self->m_expectedAt = -1;
            else
                self->CheckExpectedFrame();
        }
        for (const auto& blank : self->m_blanks) {
            const long long from = blank.first > at ? blank.first : at;
            const long long to = blank.second < at + done ? blank.second : at + done;
            if (from < to) memset(static_cast<char*>(buffer) + (from - at), 0, size_t(to - from));
        }
        return ssize_t(done);
    }
    static long long Seek(void* handle, long long offset, int whence)
    {
        LARGE_INTEGER distance, position;
        distance.QuadPart = offset;
        const DWORD method = whence == SEEK_SET ? FILE_BEGIN : whence == SEEK_CUR ? FILE_CURRENT : FILE_END;
        if (!::SetFilePointerEx(static_cast<CMpg123File*>(handle)->m_file, distance, &position, method)) return -1;
        return position.QuadPart;
    }

    // A frame of the expected stream at `p` whose end the stream confirms: the file ends there,
    // or a tag or another frame of the stream begins there.
    bool ConfirmedFrame(const unsigned char* p, size_t room, bool atEnd) const
    {
        if (room < 4) return false;
        const CMpegFrameHeader h = CMpegFrameHeader::From(p);
        if (!h.Valid() || !h.SameStream(m_expected)) return false;
        const size_t size = size_t(h.Size());
        if (size == room && atEnd) return true;
        if (size + 4 > room) return false;
        const CMpegFrameHeader next = CMpegFrameHeader::From(p + size);
        return (next.Valid() && next.SameStream(m_expected)) || TagAt(p + size, room - size, atEnd);
    }
    // What libmpg123 reads as a tag rather than as damage: ID3v2, APE, or ID3v1 at the very end.
    static bool TagAt(const unsigned char* p, size_t room, bool atEnd)
    {
        if (room >= 10 && memcmp(p, "ID3", 3) == 0 && p[3] != 0xFF && p[4] != 0xFF &&
            ((p[6] | p[7] | p[8] | p[9]) & 0x80) == 0)
            return true;
        if (room >= 8 && memcmp(p, "APETAGEX", 8) == 0) return true;
        return atEnd && room == 128 && memcmp(p, "TAG", 3) == 0;
    }

    // A frame where the one before says it ends is the stream going on.
    bool GoesOn(const unsigned char* p) const
    {
        const CMpegFrameHeader h = CMpegFrameHeader::From(p);
        return h.Valid() && h.SameStream(m_expected);
    }
    // libmpg123 is about to read where the next frame should begin. Without a frame (or a tag)
    // there, the bytes up to the next confirmed frame read as zeros; with none within the
    // decoder's limit, all of the limit does, and libmpg123 gives up there as it would have.
    void CheckExpectedFrame()
    {
        const long long from = m_expectedAt;
        m_expectedAt = -1;
        const size_t kLongestFrame = 2 * 1441 + 4;
        std::vector<unsigned char> bytes(size_t(m_limit) + kLongestFrame);
        const long long got = ReadAt(from, bytes.data(), bytes.size());
        if (got <= 0) return;
        const size_t n = size_t(got);
        const bool atEnd = n < bytes.size();
        if (n >= 4 && GoesOn(bytes.data())) return;
        if (TagAt(bytes.data(), n, atEnd)) return;
        size_t skip = 1;
        for (; skip < n && skip < size_t(m_limit); ++skip) {
            if (ConfirmedFrame(&bytes[skip], n - skip, atEnd) || TagAt(&bytes[skip], n - skip, atEnd)) break;
        }
        m_blanks.emplace_back(from, from + (long long)skip);
    }

    mpg123_handle* m_mh = nullptr;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    bool m_bOwnsFile = true;
    DWORD m_dwOpenError = ERROR_SUCCESS;
    long long m_expectedAt = -1;  // where the next frame should begin; -1: nothing expected
    CMpegFrameHeader m_expected;   // the frame before it
    long m_limit = 0;
    std::vector<std::pair<long long, long long>> m_blanks;  // stretches that read as zeros
};
