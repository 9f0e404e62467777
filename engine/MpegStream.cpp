#include "MpegStream.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t BigEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint32_t LittleEndian32(const unsigned char* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
}

// The longest frame whose size its header gives, header included: Layer II at 160 kbit/s and 8 kHz.
const size_t kLongestFrame = 2881;
// How far libmpg123 looks for the next header of a free-format frame: its largest frame.
const size_t kFreeFormatReach = 3456;
// The largest APE tag without a header that is searched for by its footer.
const long long kLargestHeaderlessApeTag = 16 * 1024 * 1024;

bool Begins(const unsigned char* p, size_t room, const char* text)
{
    const size_t n = strlen(text);
    return room >= n && memcmp(p, text, n) == 0;
}

// An ID3v2 header (or footer, "3DI") that libmpg123 and tag readers take as one: no 0xFF version
// or revision, a size of four 7-bit bytes. Its whole size, header and footer included; 0 if none.
long long Id3v2Size(const unsigned char* p, size_t room, const char* id)
{
    if (!Begins(p, room, id) || room < 10 || p[3] == 0xFF || p[4] == 0xFF || ((p[6] | p[7] | p[8] | p[9]) & 0x80))
        return 0;
    const long long size = int64_t(p[6]) << 21 | int64_t(p[7]) << 14 | int64_t(p[8]) << 7 | p[9];
    return 10 + size + ((p[5] & 0x10) ? 10 : 0);
}

// An APE tag's 32-byte header or footer: its version (1000 or 2000), else 0.
bool ApeBlock(const unsigned char* p, size_t room)
{
    if (!Begins(p, room, "APETAGEX") || room < 32) return false;
    const uint32_t version = LittleEndian32(p + 8);
    return version == 1000 || version == 2000;
}
bool ApeIsHeader(const unsigned char* p) { return (p[23] & 0x20) != 0; }
bool ApeHasHeader(const unsigned char* p) { return (p[23] & 0x80) != 0; }

// Lyrics3 from its "LYRICSBEGIN": version 2 ends in six digits giving the size from "LYRICSBEGIN"
// up to them and "LYRICS200"; version 1 ends in "LYRICSEND" within 5100 bytes of lyrics.
long long Lyrics3Size(const unsigned char* p, size_t room)
{
    if (!Begins(p, room, "LYRICSBEGIN")) return 0;
    for (size_t k = 11 + 6; k + 9 <= room && k <= 11 + 999999 + 6; ++k) {
        if (memcmp(p + k, "LYRICS200", 9) != 0) continue;
        long long size = 0;
        bool digits = true;
        for (size_t i = k - 6; i < k; ++i) {
            digits = digits && p[i] >= '0' && p[i] <= '9';
            size = size * 10 + (p[i] - '0');
        }
        if (digits && size == int64_t(k - 6)) return size + 15;
    }
    for (size_t k = 11; k + 9 <= room && k <= 11 + 5100; ++k)
        if (memcmp(p + k, "LYRICSEND", 9) == 0) return int64_t(k + 9);
    return 0;
}

}  // namespace

bool CMpegFrameHeader::Valid() const
{
    // What libmpg123 checks (sync, no reserved layer, rate or bit rate), and a known bit rate.
    return (bits & 0xFFE00000u) == 0xFFE00000u && (bits >> 17 & 3) != 0 && BitrateIndex() != 15 &&
           BitrateIndex() != 0 && RateIndex() != 3;
}

bool CMpegFrameHeader::FreeFormat() const
{
    return (bits & 0xFFE00000u) == 0xFFE00000u && (bits >> 17 & 3) != 0 && BitrateIndex() == 0 && RateIndex() != 3;
}

long CMpegFrameHeader::Rate() const
{
    static const long base[3] = {44100, 48000, 32000};
    const int v = Version();
    return base[RateIndex()] >> (v == 3 ? 0 : v == 2 ? 1 : 2);
}

int CMpegFrameHeader::Size() const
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

int FreeFormatFrameSize(const unsigned char* p, size_t room)
{
    // What libmpg123 compares: sync, version, layer, bit rate (none), rate and channel mode. It
    // looks from the fifth byte after the header on.
    const uint32_t same = 0xFFE00000u | 0x00180000u | 0x00060000u | 0x0000F000u | 0x00000C00u | 0x000000C0u;
    const uint32_t bits = BigEndian32(p);
    for (size_t at = 5; at < kFreeFormatReach + 5 && at + 4 <= room; ++at)
        if ((BigEndian32(p + at) & same) == (bits & same)) return int(at);
    return 0;
}

long long TagLibmpg123Passes(const unsigned char* p, size_t room)
{
    if (Begins(p, room, "TAG")) return 128;
    if (Begins(p, room, "ID3")) {
        // It gives up on a bad header after reading its first 4 or 10 bytes, and reads on there.
        if (room < 4 || p[3] == 0xFF) return 4;
        const long long size = Id3v2Size(p, room, "ID3");
        return size ? size : 10;
    }
    if (Begins(p, room, "APET")) {
        // An APE footer where a header should be would have it skip the tag's size beyond the
        // footer, into what follows: that is left to the damage check, which reads it as a tag.
        if (ApeBlock(p, room) && LittleEndian32(p + 8) == 2000 && ApeIsHeader(p)) {
            bool reservedZero = true;
            for (int i = 24; i < 32; ++i) reservedZero = reservedZero && p[i] == 0;
            if (reservedZero) return 32 + int64_t(LittleEndian32(p + 12));
        }
        if (!ApeBlock(p, room)) return 1;  // steps back to just after the 'A'
    }
    return 0;
}

long long TagAt(const unsigned char* p, size_t room)
{
    if (const long long size = Id3v2Size(p, room, "ID3")) return size;
    if (ApeBlock(p, room)) return ApeIsHeader(p) ? 32 + int64_t(LittleEndian32(p + 12)) : 32;
    if (Begins(p, room, "TAG")) return 128;
    return Lyrics3Size(p, room);
}

long long ApeTagSizeByFooter(const unsigned char* p, size_t room)
{
    return ApeBlock(p, room) && !ApeIsHeader(p) ? int64_t(LittleEndian32(p + 12)) : 0;
}

bool TagBeginsAt(const unsigned char* p, size_t room)
{
    return Id3v2Size(p, room, "ID3") != 0 || Begins(p, room, "APETAGEX") || Begins(p, room, "TAG") ||
           Begins(p, room, "LYRICSBEGIN");
}

long long TrailingTagBytes(const ReadAtFn& readAt, long long size)
{
    long long end = size;
    unsigned char b[128];
    // ID3v1 only at the very end; the others in any order before it, each known by its last bytes.
    for (int guard = 0; guard < 16; ++guard) {
        const long long n = std::min<long long>(end, sizeof(b));
        if (n < 10 || readAt(end - n, b, size_t(n)) != n) break;
        const unsigned char* tail = b + n;
        long long before = -1;
        if (guard == 0 && n == 128 && memcmp(b, "TAG", 3) == 0) {
            before = end - 128;
        } else if (n >= 32 && ApeTagSizeByFooter(tail - 32, 32)) {
            before = end - ApeTagSizeByFooter(tail - 32, 32) - (ApeHasHeader(tail - 32) ? 32 : 0);
        } else if (n >= 15 && memcmp(tail - 9, "LYRICS200", 9) == 0) {
            long long lyrics = 0;
            for (int i = 15; i > 9 && lyrics >= 0; --i)
                lyrics = tail[-i] >= '0' && tail[-i] <= '9' ? lyrics * 10 + (tail[-i] - '0') : -1;
            if (lyrics >= 0) before = end - 15 - lyrics;
        } else if (const long long tag = Id3v2Size(tail - 10, 10, "3DI")) {
            before = end - tag;
        }
        if (before < 0 || before >= end) break;
        end = before;
    }
    return size - end;
}

namespace {

// Where the tag of an info frame ("Xing" or "Info") begins in a Layer III frame of `h` at `p`, held
// whole: after the side information, whose size depends on version and channels. 0 when the frame
// holds no such tag.
size_t InfoTagOffset(const unsigned char* p, const CMpegFrameHeader& h)
{
    const size_t offset = 4 + (h.Mono() ? (h.Lsf() ? 9 : 17) : (h.Lsf() ? 17 : 32));
    if (size_t(h.Size()) < offset + 8) return 0;
    return memcmp(p + offset, "Xing", 4) == 0 || memcmp(p + offset, "Info", 4) == 0 ? offset : 0;
}

// The stream size that the info frame's tag at `tag` announces; -1 when its flags say it gives none.
long long InfoTagStreamBytes(const unsigned char* p, const CMpegFrameHeader& h, size_t tag)
{
    const uint32_t flags = BigEndian32(p + tag + 4);
    size_t field = tag + 8;
    if (flags & 1) field += 4;  // the frame count comes first
    if (!(flags & 2) || size_t(h.Size()) < field + 4) return -1;
    return int64_t(BigEndian32(p + field));
}

// Frames of one stream read the same: the first frame and any other agree in these.
bool SameBitRateAndKind(const CMpegFrameHeader& a, const CMpegFrameHeader& b)
{
    return CStreamKind::Of(a) == CStreamKind::Of(b) && a.BitrateIndex() == b.BitrateIndex();
}

// How many frames, one right after the other, make a run: a lone frame header may be chance
// bytes of audio data or of a tag, a run of them is not.
const int kRunFrames = 3;

// Where in `room` bytes at `p` the first run of frames of one kind begins (their headers all within
// `room`); -1 when none does.
long long FirstRunOfFrames(const unsigned char* p, size_t room)
{
    for (size_t k = 0; k + 4 <= room; ++k) {
        const CMpegFrameHeader first = CMpegFrameHeader::From(p + k);
        if (!first.Valid()) continue;
        size_t at = k;
        int frames = 0;
        for (; frames < kRunFrames && at + 4 <= room; ++frames) {
            const CMpegFrameHeader h = CMpegFrameHeader::From(p + at);
            if (!h.Valid() || CStreamKind::Of(h) != CStreamKind::Of(first)) break;
            at += size_t(h.Size());
        }
        if (frames == kRunFrames) return (long long)k;
    }
    return -1;
}

}  // namespace

long long AnnouncedStreamBytes(const ReadAtFn& readAt, long long audioAt, long long* frameAt)
{
    *frameAt = -1;
    // Whatever stands before the frame that ends at `audioAt`: read as much as the longest frame.
    const long long from = std::max(0LL, audioAt - (long long)kLongestFrame);
    unsigned char b[kLongestFrame];
    const size_t n = size_t(audioAt - from);
    if (n < 4 || readAt(from, b, n) != (long long)n) return -1;
    for (size_t k = 0; k + 4 <= n; ++k) {
        if (b[k] != 0xFF) continue;
        const CMpegFrameHeader h = CMpegFrameHeader::From(b + k);
        if (!h.Valid() || h.Layer() != 3 || k + size_t(h.Size()) != n) continue;
        const size_t tag = InfoTagOffset(b + k, h);
        if (!tag) continue;
        *frameAt = from + (long long)k;
        return InfoTagStreamBytes(b + k, h, tag);
    }
    return -1;
}

bool OfOneBitRate(const ReadAtFn& readAt, long long audioAt, long long end)
{
    unsigned char b[8192];
    if (end - audioAt < 4 || readAt(audioAt, b, 4) != 4) return false;
    const CMpegFrameHeader first = CMpegFrameHeader::From(b);
    if (!first.Valid()) return false;
    // A quarter, half and three quarters of the way, and the last frames: parts joined on and a
    // bit rate that changes show at one of them.
    const long long places[] = {audioAt + (end - audioAt) / 4, audioAt + (end - audioAt) / 2,
                                audioAt + (end - audioAt) / 4 * 3, end - (long long)sizeof(b)};
    for (long long place : places) {
        place = std::max(place, audioAt);
        const long long n = readAt(place, b, size_t(std::min<long long>(sizeof(b), end - place)));
        // A place in a tag or in damage tells nothing of the bit rate.
        const long long run = n > 0 ? FirstRunOfFrames(b, size_t(n)) : -1;
        if (run < 0) continue;
        for (long long at = run, frames = 0; frames < kRunFrames; ++frames) {
            const CMpegFrameHeader h = CMpegFrameHeader::From(b + at);
            if (!SameBitRateAndKind(h, first)) return false;
            at += h.Size();
        }
    }
    return true;
}

long long EndOfTagsAcross(const ReadAtFn& readAt, long long frameAt, long long frameEnd)
{
    if (frameEnd - frameAt <= 4) return 0;
    const size_t body = size_t(frameEnd - frameAt - 4);
    std::vector<unsigned char> b(body + 32);  // the frame's body and the first bytes after it
    const long long got = readAt(frameAt + 4, b.data(), b.size());
    for (size_t k = 0; got > 0 && k < body && k < size_t(got); ++k) {
        if (!TagBeginsAt(&b[k], size_t(got) - k)) continue;
        // Tags may follow one another (ID3v1, then the next part's ID3v2) up to the frame's end.
        long long end = frameAt + 4 + (long long)k;
        unsigned char head[32];
        for (int guard = 0; end < frameEnd && guard < 16; ++guard) {
            const long long n = readAt(end, head, sizeof(head));
            const long long size = n > 0 ? TagAt(head, size_t(n)) : 0;
            if (size <= 0) break;
            end += size;
        }
        if (end >= frameEnd) return end;
    }
    return 0;
}

void CHeaderlessApeTags::Reset(ReadAtFn readAt, long long fileSize)
{
    m_readAt = std::move(readAt);
    m_fileSize = fileSize;
    m_searchedFrom = m_searchedTo = 0;
    m_tags.clear();
}

bool CHeaderlessApeTags::ItemMayBeginAt(const unsigned char* p, size_t room)
{
    size_t key = 0;
    for (size_t i = 8; i < room && i < 8 + 256; ++i, ++key) {
        if (p[i] == 0) return key >= 2;
        if (p[i] < 0x20 || p[i] > 0x7E) return false;
    }
    return false;
}

long long CHeaderlessApeTags::EndOfTagAt(long long at)
{
    // Asked for nearly always a little after the last time: the search goes on from where it was.
    if (at < m_searchedFrom || at > m_searchedTo) {
        m_tags.clear();
        m_searchedFrom = m_searchedTo = at;
    }
    SearchUpTo(std::min(m_fileSize, at + kLargestHeaderlessApeTag));
    for (const auto& tag : m_tags)
        if (tag.first == at) return tag.second;
    return 0;
}

void CHeaderlessApeTags::SearchUpTo(long long to)
{
    const long long kChunk = 1024 * 1024;
    std::vector<unsigned char> b;
    while (m_searchedTo < to) {
        // A footer found here begins before `end`; its last bytes may lie after it.
        const long long end = std::min(to, m_searchedTo + kChunk);
        b.resize(size_t(end - m_searchedTo) + 31);
        const long long n = m_readAt(m_searchedTo, b.data(), b.size());
        for (size_t k = 0; n >= 32 && k + 32 <= size_t(n);) {
            const void* a = memchr(&b[k], 'A', size_t(n) - 32 + 1 - k);
            if (!a) break;
            k = size_t(static_cast<const unsigned char*>(a) - b.data());
            if (const long long size = ApeTagSizeByFooter(&b[k], size_t(n) - k)) {
                const long long tagEnd = m_searchedTo + (long long)k + 32;
                m_tags.emplace_back(tagEnd - size, tagEnd);
            }
            ++k;
        }
        if (n <= 0) {
            m_searchedTo = to;
            break;
        }
        m_searchedTo = end;
    }
}

std::pair<long long, long long> RiffBytesAfterData(const ReadAtFn& readAt, long long fileSize)
{
    unsigned char b[12];
    if (readAt(0, b, 12) != 12 || memcmp(b, "RIFF", 4) != 0 || memcmp(b + 8, "WAVE", 4) != 0) return {0, 0};
    // A chunk: an id of four printable characters and the size of its body, padded to even.
    struct Chunk {
        bool data;
        long long bodyEnd, next;
    } chunk;
    const auto chunkAt = [&](long long at) {
        unsigned char c[8];
        if (readAt(at, c, 8) != 8) return false;
        for (int i = 0; i < 4; ++i)
            if (c[i] < 0x20 || c[i] > 0x7E) return false;
        const long long size = LittleEndian32(c + 4);
        chunk.data = memcmp(c, "data", 4) == 0;
        chunk.bodyEnd = at + 8 + size;
        chunk.next = chunk.bodyEnd + (size & 1);
        return true;
    };
    for (long long at = 12, guard = 0; guard < 64 && chunkAt(at); ++guard, at = chunk.next) {
        if (!chunk.data) continue;
        const long long dataEnd = chunk.bodyEnd;
        if (dataEnd >= fileSize) return {0, 0};  // the stream runs to the end of the file
        long long end = chunk.next;
        for (int more = 0; more < 64 && end < fileSize && chunkAt(end); ++more) end = chunk.next;
        return {dataEnd, std::min(end, fileSize)};
    }
    return {0, 0};
}
