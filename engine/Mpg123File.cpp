#include "Mpg123File.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The most a frame and the start of what follows it take: the longest frame (Layer II at
// 160 kbit/s and 8 kHz), a header or a tag's first bytes after it, and a little more.
const size_t kFrameRoom = 2 * 2881 + 64;
// How much of the file the damage check reads at a time.
const size_t kWindow = 64 * 1024;

// Whether `h` begins a frame that libmpg123 decodes as part of a stream of `kind`.
bool FrameOfKind(const CMpegFrameHeader& h, const CStreamKind& kind)
{
    return (h.Valid() || h.FreeFormat()) && CStreamKind::Of(h) == kind;
}

// A frame the stream confirms: a valid one whose end is the end of the file (give or take bytes
// too few to be anything), or where a frame of its kind or a tag begins. A free-format frame ends
// where libmpg123 takes it to end: where the next header of its stream begins.
bool ConfirmedFrame(const unsigned char* p, size_t room, bool atEnd)
{
    if (room < 4) return false;
    const CMpegFrameHeader h = CMpegFrameHeader::From(p);
    if (h.FreeFormat()) return FreeFormatFrameSize(p, room) > 0;
    if (!h.Valid()) return false;
    const size_t size = size_t(h.Size());
    if (size > room) return false;
    const size_t rest = room - size;
    if (rest < 4) return atEnd;
    return FrameOfKind(CMpegFrameHeader::From(p + size), CStreamKind::Of(h)) || TagBeginsAt(p + size, rest);
}

}  // namespace

bool CMpg123File::Open(mpg123_handle* mh, const CString& path)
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

bool CMpg123File::Open(mpg123_handle* mh, HANDLE file)
{
    Close();
    m_mh = mh;
    m_dwOpenError = ERROR_SUCCESS;
    m_file = file;
    m_bOwnsFile = false;
    return OpenStream();
}

CString CMpg123File::ErrorText() const
{
    if (m_dwOpenError == ERROR_SUCCESS) return Mpg123TroubleText(m_mh);
    return FileOpenErrorText(m_dwOpenError);
}

void CMpg123File::Close()
{
    if (m_mh) mpg123_close(m_mh);
    m_mh = nullptr;
    if (m_file != INVALID_HANDLE_VALUE && m_bOwnsFile) ::CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    m_size = m_pos = 0;
    m_osPos = -1;
    m_frameAt = m_expectedAt = m_failAt = -1;
    m_bAfterTag = false;
    m_damaged = 0;
    m_blanks.clear();
    m_riffTail = {0, 0};
}

long long CMpg123File::ReadAt(long long offset, void* buffer, size_t count)
{
    LARGE_INTEGER there;
    there.QuadPart = offset;
    m_osPos = -1;
    DWORD n = 0;
    if (!::SetFilePointerEx(m_file, there, nullptr, FILE_BEGIN) || !::ReadFile(m_file, buffer, DWORD(count), &n, nullptr))
        return -1;
    m_osPos = offset + n;
    return n;
}

ReadAtFn CMpg123File::Reader()
{
    return [this](long long offset, void* buffer, size_t count) { return ReadAt(offset, buffer, count); };
}

void CMpg123File::ExpectNextFrame()
{
    const long long at = mpg123_framepos_64(m_mh);
    mpg123_frameinfo info;
    m_bAfterTag = false;
    m_expectedAt = -1;
    m_frameAt = at;
    // The frame's size as libmpg123 took it, also in free format, where the header gives none.
    if (at >= 0 && mpg123_info(m_mh, &info) == MPG123_OK && info.framesize > 4) {
        m_expectedAt = at + info.framesize;
        m_kind = CStreamKind{info.layer, info.rate, info.mode == MPG123_M_MONO};
    }
}

namespace {

// The samples that libmpg123's own decoding delays the audio by, trimmed at the start together
// with the encoder's delay when it decodes gaplessly.
const long kDecoderDelay = 529;

// Samples per channel in a frame of the kind `info` describes.
long SamplesPerFrame(const mpg123_frameinfo& info)
{
    if (info.layer == 1) return 384;
    return info.layer == 3 && info.version != MPG123_1_0 ? 576 : 1152;
}

// Samples per channel that libmpg123 decodes from frame `number` of the kind `info` into `rate`:
// the frame's own at its rate, a half or a quarter of them through its 2:1 and 4:1 down-samplers,
// else through its N-to-M resampler. That one steps in fixed point with 15 fraction bits, and at
// each change of rate sets its phase as if every frame before had had the new rate, so what a
// frame gives follows from its number alone.
long long DecodedSamplesOf(const mpg123_frameinfo& info, long long number, long rate)
{
    const long long frame = SamplesPerFrame(info);
    if (info.rate == rate) return frame;
    if (info.rate >> 1 == rate) return frame / 2;
    if (info.rate >> 2 == rate) return frame / 4;
    const long long one = 32768;
    const long long step = (long long)rate * one / info.rate;
    const long long phase = (one / 2 + (number * frame % one) * step) % one;
    return (phase + frame * step) / one;
}

// libmpg123 resynchronises only through what the reader blanks, as when decoding, while one of
// these lives.
class CResyncThroughBlanksOnly {
public:
    explicit CResyncThroughBlanksOnly(mpg123_handle* mh) : m_mh(mh)
    {
        double unused = 0;
        mpg123_getparam(m_mh, MPG123_RESYNC_LIMIT, &m_limit, &unused);
        mpg123_param(m_mh, MPG123_RESYNC_LIMIT, -1, 0.0);
    }
    ~CResyncThroughBlanksOnly() { mpg123_param(m_mh, MPG123_RESYNC_LIMIT, m_limit, 0.0); }

private:
    mpg123_handle* m_mh;
    long m_limit = 0;
};

}  // namespace

bool CDecodedLength::Begin(mpg123_handle* mh, bool infoFrame)
{
    // Without an info frame libmpg123 only estimates the frames, and trims none of them.
    m_announcedFrames = infoFrame ? mpg123_framelength_64(mh) : 0;
    const long long gaplessLength = mpg123_length_64(mh);
    mpg123_frameinfo info;
    if ((infoFrame && m_announcedFrames <= 0) || gaplessLength < 0 || mpg123_info(mh, &info) != MPG123_OK ||
        info.rate <= 0)
        return false;
    m_rate = info.rate;
    const long long announcedSamples = m_announcedFrames * SamplesPerFrame(info);
    long delay = -1;
    double unused = 0;
    mpg123_getstate(mh, MPG123_ENC_DELAY, &delay, &unused);
    m_begin = delay >= 0 && gaplessLength < announcedSamples ? delay + kDecoderDelay : 0;
    m_end = std::min(m_begin + gaplessLength, announcedSamples);
    m_within = m_after = 0;
    m_bUniform = true;
    // Where the trimmed delay is longer than a frame (MPEG-2 and 2.5 frames are half as long),
    // libmpg123 holds a later frame than the first when it gives the format: it has passed over
    // those before, which lie wholly in the delay.
    const long long held = mpg123_tellframe_64(mh);
    for (long long number = 0; number < held; ++number) Add(info, number);
    return true;
}

void CDecodedLength::Add(const mpg123_frameinfo& info, long long number)
{
    const long long samples = DecodedSamplesOf(info, number, m_rate);
    const bool announced = number < m_announcedFrames;
    (announced ? m_within : m_after) += samples;
    m_bUniform = m_bUniform && (announced || m_announcedFrames == 0) && info.rate == m_rate;
}

long long CDecodedLength::Samples() const
{
    return std::max(0LL, std::min(m_within, m_end) - m_begin) + m_after;
}

long long CMpg123File::WalkFrames(CDecodedLength& length, long long sample, long long* before)
{
    long long found = -1;
    mpg123_frameinfo info;
    for (int rc = MPG123_OK; rc == MPG123_OK || rc == MPG123_NEW_FORMAT; rc = mpg123_framebyframe_next(m_mh)) {
        if (mpg123_info(m_mh, &info) != MPG123_OK || info.rate <= 0) break;
        ExpectNextFrame();
        *before = length.Samples();
        const long long number = mpg123_tellframe_64(m_mh);
        length.Add(info, number);
        if (length.Samples() > sample) {
            found = number;
            break;
        }
    }
    m_expectedAt = -1;
    return found;
}

long long CMpg123File::CountedLength()
{
    CDecodedLength length;
    if (!length.Begin(m_mh, HasInfoFrame())) return mpg123_length_64(m_mh);
    const CResyncThroughBlanksOnly resync(m_mh);
    long long before = 0;
    WalkFrames(length, LLONG_MAX, &before);
    return length.Samples();
}

long long CMpg123File::SeekToSample(long long sample)
{
    CDecodedLength length;
    if (!length.Begin(m_mh, HasInfoFrame())) return mpg123_seek_64(m_mh, sample, SEEK_SET) < 0 ? -1 : 0;
    // libmpg123 seeks back to a frame it has indexed and reads on from there: through the same
    // blanks as on the way forward, however far behind, so that it finds the same frames.
    const CResyncThroughBlanksOnly resync(m_mh);
    m_bKeepBlanks = true;
    long long before = 0;
    const long long frame = WalkFrames(length, sample, &before);
    long long drop = 0;
    bool sought = true;
    if (frame >= 0 && length.Uniform()) {
        sought = mpg123_seek_64(m_mh, sample, SEEK_SET) >= 0;
    } else if (frame >= 0) {
        sought = mpg123_seek_frame_64(m_mh, frame, SEEK_SET) >= 0;
        drop = sample - before;
    }
    m_bKeepBlanks = false;
    m_damaged = 0;  // damage before the sample is not what the decoder passes over
    return sought ? drop : -1;
}

long long CMpg123File::FirstAudioFrameAt() const
{
    int64_t* offsets = nullptr;
    int64_t step = 0;
    size_t fill = 0;
    if (mpg123_index_64(m_mh, &offsets, &step, &fill) != MPG123_OK || !offsets || fill == 0) return -1;
    return offsets[0];
}

long long CMpg123File::AnnouncedStreamBytes(long long* frameAt)
{
    const long long audioAt = FirstAudioFrameAt();
    *frameAt = -1;
    return audioAt >= 0 ? ::AnnouncedStreamBytes(Reader(), audioAt, frameAt) : -1;
}

bool CMpg123File::HasInfoFrame()
{
    // Without libmpg123's index (none is kept) it is taken to have one, as libmpg123 counts it.
    long long frameAt = -1;
    AnnouncedStreamBytes(&frameAt);
    return frameAt >= 0 || FirstAudioFrameAt() < 0;
}

long long CMpg123File::TakeDamagedBytes()
{
    const long long damaged = m_damaged;
    m_damaged = 0;
    return damaged;
}

bool CMpg123File::OpenStream()
{
    LARGE_INTEGER size = {}, start = {};
    if (!::GetFileSizeEx(m_file, &size) || !::SetFilePointerEx(m_file, start, nullptr, FILE_BEGIN)) {
        m_dwOpenError = ::GetLastError();
        return false;
    }
    m_size = size.QuadPart;
    m_pos = m_osPos = 0;
    m_headerlessApeTags.Reset(Reader(), m_size);
    m_riffTail = {-1, -1};  // not looked for yet: only where the stream does not go on
    return mpg123_replace_reader_handle_64(m_mh, &Read, &Seek, nullptr) == MPG123_OK &&
           mpg123_open_handle_64(m_mh, this) == MPG123_OK;
}

bool CMpg123File::InBlank(long long from, long long to) const
{
    for (const auto& blank : m_blanks)
        if (blank.first <= from && to <= blank.second) return true;
    return false;
}

ssize_t CMpg123File::Read(void* handle, void* buffer, size_t count)
{
    CMpg123File* self = static_cast<CMpg123File*>(handle);
    const long long at = self->m_pos;
    long long want = (long long)std::min<size_t>(count, 0x40000000);
    if (self->m_failAt >= 0) {
        if (at >= self->m_failAt) return 0;
        want = std::min(want, self->m_failAt - at);
    }
    long long done = 0;
    if (self->InBlank(at, at + want)) {
        // libmpg123 passes through a blanked stretch a byte at a time: nothing to read there.
        done = std::max(0LL, std::min(want, self->m_size - at));
        memset(buffer, 0, size_t(done));
    } else {
        LARGE_INTEGER there;
        there.QuadPart = at;
        DWORD n = 0;
        if (self->m_osPos != at && !::SetFilePointerEx(self->m_file, there, nullptr, FILE_BEGIN)) return -1;
        self->m_osPos = -1;
        if (!::ReadFile(self->m_file, buffer, DWORD(want), &n, nullptr)) return -1;
        self->m_osPos = at + n;
        done = n;
    }
    if (self->m_expectedAt >= at && self->m_expectedAt < at + done) {
        // Nearly always the bytes just read begin the next frame: nothing more to do then.
        const size_t off = size_t(self->m_expectedAt - at);
        const unsigned char* p = static_cast<const unsigned char*>(buffer) + off;
        const CMpegFrameHeader h = off + 4 <= size_t(done) ? CMpegFrameHeader::From(p) : CMpegFrameHeader();
        if (FrameOfKind(h, self->m_kind))
            self->m_expectedAt = -1;
        else
            self->Inspect();
    }
    for (const auto& blank : self->m_blanks) {
        const long long from = std::max(blank.first, at), to = std::min(blank.second, at + done);
        if (from < to) memset(static_cast<char*>(buffer) + (from - at), 0, size_t(to - from));
    }
    self->m_pos = at + done;
    return ssize_t(done);
}

long long CMpg123File::Seek(void* handle, long long offset, int whence)
{
    CMpg123File* self = static_cast<CMpg123File*>(handle);
    LARGE_INTEGER distance, position;
    distance.QuadPart = whence == SEEK_CUR ? self->m_pos + offset : offset;
    const DWORD method = whence == SEEK_END ? FILE_END : FILE_BEGIN;
    self->m_osPos = -1;
    if (!::SetFilePointerEx(self->m_file, distance, &position, method)) return -1;
    self->m_pos = self->m_osPos = position.QuadPart;
    return position.QuadPart;
}

void CMpg123File::Inspect()
{
    const long long from = m_expectedAt;
    m_expectedAt = -1;
    unsigned char head[32];
    const long long got = ReadAt(from, head, sizeof(head));
    if (got <= 0) return;  // the end of the file
    // A tag that libmpg123 passes over by itself: look again where it reads on.
    if (const long long tag = TagLibmpg123Passes(head, size_t(got))) {
        m_expectedAt = from + tag;
        m_bAfterTag = true;
        return;
    }
    // A frame cut short before the next part's tags: libmpg123 has read their first bytes as the
    // frame's, and looks for the next frame inside them.
    const long long tagsEnd = !m_bAfterTag && m_frameAt >= 0 ? EndOfTagsAcross(Reader(), m_frameAt, from) : 0;
    long long damage = 0;
    bool gaveUp = false;
    const long long resume = Resume(std::max(from, tagsEnd), m_bAfterTag || tagsEnd > 0, &damage, &gaveUp);
    m_bAfterTag = false;
    // libmpg123 never reads far behind where it is: stretches well behind need no more checking.
    m_blanks.erase(std::remove_if(m_blanks.begin(), m_blanks.end(),
                                  [&](const std::pair<long long, long long>& b) {
                                      return !m_bKeepBlanks && b.second + (long long)kWindow < from;
                                  }),
                   m_blanks.end());
    if (resume > from) m_blanks.emplace_back(from, resume);
    m_damaged += damage;
    if (gaveUp) m_failAt = resume;
}

long long CMpg123File::Resume(long long from, bool afterTag, long long* damage, bool* gaveUp)
{
    std::vector<unsigned char> bytes(kWindow + kFrameRoom);
    long long base = 0;
    size_t n = 0;
    bool atEnd = false;
    const auto fill = [&](long long at) {
        base = at;
        const long long got = ReadAt(at, bytes.data(), bytes.size());
        n = got > 0 ? size_t(got) : 0;
        atEnd = n < bytes.size();
    };

    if (m_riffTail.first < 0) m_riffTail = RiffBytesAfterData(Reader(), m_size);
    long long q = from;
    fill(q);
    for (;;) {
        if (q - base + (long long)kFrameRoom > (long long)n && !atEnd) fill(q);
        if (q - base >= (long long)n) return base + (long long)n;  // the end of the file
        const unsigned char* p = &bytes[size_t(q - base)];
        const size_t room = n - size_t(q - base);
        if (q == from && room >= 4 && FrameOfKind(CMpegFrameHeader::From(p), m_kind)) return q;
        if (ConfirmedFrame(p, room, atEnd)) return q;
        long long tag = TagAt(p, room);
        if (!tag && q >= m_riffTail.first && q < m_riffTail.second) tag = m_riffTail.second - q;
        if (!tag && CHeaderlessApeTags::ItemMayBeginAt(p, room)) {
            const long long end = m_headerlessApeTags.EndOfTagAt(q);
            if (end > q) tag = end - q;
        }
        if (tag > 0) {
            q += tag;
            afterTag = true;
            if (atEnd && q >= base + (long long)n) return base + (long long)n;
            continue;
        }
        // Zeros after a tag pad it; they are no damage.
        afterTag = afterTag && *p == 0;
        ++q;
        if (afterTag) continue;
        if (++*damage >= kDamageLimit) {
            *gaveUp = true;
            return q;
        }
    }
}
