// The bytes of an MP3 file as far as the program reads them itself, beside libmpg123: frame
// headers, the tags that may stand before, between and after the frames, the stream size that an
// encoder's info frame announces, and whether a stream keeps one bit rate.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// The four bytes of an MPEG audio frame header.
struct CMpegFrameHeader {
    uint32_t bits = 0;

    static CMpegFrameHeader From(const unsigned char* p)
    {
        CMpegFrameHeader h;
        h.bits = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
        return h;
    }
    // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5; libmpg123 decodes the reserved 1 as MPEG-2.5 too.
    int Version() const { return int(bits >> 19 & 3); }
    int Layer() const { return 4 - int(bits >> 17 & 3); }
    int BitrateIndex() const { return int(bits >> 12 & 15); }
    int RateIndex() const { return int(bits >> 10 & 3); }
    bool Protected() const { return (bits >> 16 & 1) == 0; }  // a CRC follows the header
    bool Padded() const { return (bits >> 9 & 1) != 0; }
    bool Mono() const { return (bits >> 6 & 3) == 3; }
    bool Lsf() const { return Version() != 3; }

    // A header that libmpg123 decodes and whose frame size is known (not free format).
    bool Valid() const;
    // A header that libmpg123 decodes in free format: no bit rate, so the frame's size is known
    // only by where the next header of its stream begins.
    bool FreeFormat() const;
    long Rate() const;
    // The whole frame, header included, in bytes, as libmpg123 reads it; only for a Valid() header.
    int Size() const;
};

// What the frames of one stream share: libmpg123 decodes them with the same routines into the
// same rate and channel count. The rate also fixes the MPEG version.
struct CStreamKind {
    int layer = 0;
    long rate = 0;
    bool mono = false;

    static CStreamKind Of(const CMpegFrameHeader& h) { return {h.Layer(), h.Rate(), h.Mono()}; }
    bool operator==(const CStreamKind& o) const { return layer == o.layer && rate == o.rate && mono == o.mono; }
    bool operator!=(const CStreamKind& o) const { return !(*this == o); }
};

// The whole size of the free-format frame at `p` as libmpg123 takes it: up to the next header of
// its stream (same version, layer, rate and channel mode, free format too) within the largest frame
// it reads; 0 when none lies within `room`.
int FreeFormatFrameSize(const unsigned char* p, size_t room);

// Where libmpg123 finds `p` (`room` bytes of it at hand) where a frame header should be: the number
// of bytes it passes over as a tag before it reads on (it may be more than `room`), or 0 when it
// takes them for a frame or for damage. It knows ID3v2, ID3v1 and APE with a header.
long long TagLibmpg123Passes(const unsigned char* p, size_t room);

// The size of a tag of any kind that begins at `p`, 0 when none does: ID3v2, APE beginning with
// its header or a footer alone, ID3v1, Lyrics3 (whose end must lie within `room`). The size may be
// more than `room`.
long long TagAt(const unsigned char* p, size_t room);

// An APE tag's footer at `p`: the size of its tag without a header, from its first item to the
// footer's end (items before a footer alone are known only by it); 0 when `p` holds no footer.
long long ApeTagSizeByFooter(const unsigned char* p, size_t room);

// Whether a tag of any kind begins at `p`, by its first bytes alone.
bool TagBeginsAt(const unsigned char* p, size_t room);

// Reads up to `count` bytes at `offset` of a file; the number read, or -1.
using ReadAtFn = std::function<long long(long long offset, void* buffer, size_t count)>;

// A frame from `frameAt` to `frameEnd` that was cut short (an interrupted copy, an old splitter)
// where the next part's tags begin inside it: the end of those tags when it lies at or after
// `frameEnd`, else 0. libmpg123 reads the tags' first bytes as the frame's; the rest of them is
// where it looks for the next frame.
long long EndOfTagsAcross(const ReadAtFn& readAt, long long frameAt, long long frameEnd);

// APE tags that end in a footer alone, as many taggers write them: nothing marks where such a tag
// begins, and its footer may lie megabytes further on (a cover picture). The file is searched for
// footers ahead of where a tag is asked for, each stretch of it once, as far as the largest tag
// taken for one.
class CHeaderlessApeTags {
public:
    // Searches the file of `fileSize` bytes that `readAt` reads, from the next call on.
    void Reset(ReadAtFn readAt, long long fileSize);
    // Whether an item of such a tag may begin at `p`: a key of 2 to 255 printable characters
    // after the value's size and flags. Cheap; asked before EndOfTagAt, which may search.
    static bool ItemMayBeginAt(const unsigned char* p, size_t room);
    // The end of such a tag that begins at `at`, or 0.
    long long EndOfTagAt(long long at);

private:
    void SearchUpTo(long long to);

    ReadAtFn m_readAt;
    long long m_fileSize = 0;
    long long m_searchedFrom = 0, m_searchedTo = 0;          // the stretch searched for footers
    std::vector<std::pair<long long, long long>> m_tags;  // the tags found there: begin and end
};

// The bytes of a RIFF/WAVE file after the data chunk that holds its MP3 stream (the chunk's pad
// byte and the chunks after it), as {begin, end}; {0, 0} when the file is not so wrapped.
std::pair<long long, long long> RiffBytesAfterData(const ReadAtFn& readAt, long long fileSize);

// The bytes of the tags at the end of a file of `size` bytes (ID3v1, APE, Lyrics3, an ID3v2 tag
// with a footer), in any order.
long long TrailingTagBytes(const ReadAtFn& readAt, long long size);

// The stream size in bytes that the encoder's info frame (Xing or Info) announces, counted from that
// frame on; -1 when no such frame ends at `audioAt` or the frame gives no size. libmpg123 takes the
// first frame it finds for the info frame when it holds one and begins the audio with the frame
// after it, wherever tags, padding or junk put that first frame: `audioAt` is where libmpg123
// found the audio to begin (CMpg123File::FirstAudioFrameAt), and the frame that ends there is the
// one whose count it took. `*frameAt` receives where that frame begins, -1 when there is none.
long long AnnouncedStreamBytes(const ReadAtFn& readAt, long long audioAt, long long* frameAt);

// Whether the stream from its first frame at `audioAt` to `end` is of one bit rate and kind
// throughout, as far as a few runs of frames read at places across it show: then its length is
// its size over its bit rate. False as soon as a run differs from the first frame in bit rate,
// layer, rate (and so MPEG version) or channels: such a stream has to be counted frame by frame.
// A place that holds no run of frames (a tag, damage) tells nothing either way.
bool OfOneBitRate(const ReadAtFn& readAt, long long audioAt, long long end);
