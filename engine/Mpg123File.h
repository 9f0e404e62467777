// An MP3 file as libmpg123 reads it: through our own 64-bit reader, which also keeps damaged
// bytes from being decoded as audio.
#pragma once
#include <afx.h>
#include <mpg123.h>

#include <utility>
#include <vector>

#include "Mpg123Support.h"
#include "MpegStream.h"

// What the decoder makes of a stream, frame after frame: the samples per channel that libmpg123
// decodes from each frame in the first frame's rate, less the encoder's delay and padding that it
// trims from the frames the info frame announces. Every frame after those (the parts joined on
// after the first) it decodes whole; a stream cut short keeps the delay trimmed at its start.
class CDecodedLength {
public:
    // The trim, from the handle just opened, whose stream has an info frame or not; false when
    // the stream has one that announces no length.
    bool Begin(mpg123_handle* mh, bool infoFrame);
    // Counts frame `number` (libmpg123's count from the first frame of audio) of the kind `info`.
    void Add(const mpg123_frameinfo& info, long long number);
    // The samples decoded from the frames counted so far.
    long long Samples() const;
    // Whether libmpg123's own sample seek finds the frames counted so far where they are: every
    // one had the first frame's rate and none lay past the announced frames.
    bool Uniform() const { return m_bUniform; }

private:
    long m_rate = 0;                 // the output rate: the first frame's
    long long m_announcedFrames = 0;
    long long m_begin = 0, m_end = 0;  // of the announced frames' samples, those kept
    long long m_within = 0;          // samples of the announced frames counted, before the trim
    long long m_after = 0;           // samples of the frames after them
    bool m_bUniform = true;
};

// An MP3 file opened on a handle through our own 64-bit reader. The library's own open goes
// through its 32-bit off_t and damages its heap on paths longer than MAX_PATH, so it is never
// used: a file that the system refuses to open fails here with the system's reason.
// Closing (or the destructor) closes the stream, and the file when it opened it itself.
//
// The decoder also uses the reader to keep damage away from libmpg123. Where the bytes after a
// frame are not the next frame, libmpg123 passes over a tag it knows, or else resynchronises on
// the first four bytes that pass for a frame header and decodes what follows as audio; it checks
// that such a header is followed by another one only at the very start of a stream. So after each
// frame (ExpectNextFrame) the reader looks where the next one should begin as libmpg123 comes to
// read it. A frame of the same stream, or a tag libmpg123 passes over, is the stream going on
// (after a tag the reader looks again where it ends). A frame of another kind goes on only when
// the stream confirms it: the file ends where it ends, or a frame of its kind or a tag begins
// there. Anything else reads as zeros up to the next frame that the stream confirms, tags and
// all, for libmpg123's resynchronisation recognises no tags: it finds nothing to decode in the
// zeros and goes on with that frame. The file's length and every offset stay as they are.
// Of what reads as zeros, only damage is counted: not tags (those that begin inside a frame cut
// short included, and APE tags known only by their footer, however far on that lies), nor the
// zeros that pad a tag, nor the rest of a RIFF/WAVE wrapper after its data chunk.
class CMpg123File {
public:
    CMpg123File() = default;
    CMpg123File(const CMpg123File&) = delete;
    CMpg123File& operator=(const CMpg123File&) = delete;
    ~CMpg123File() { Close(); }

    bool Open(mpg123_handle* mh, const CString& path);
    // The stream of a file the caller has opened for reading and closes itself, read from its
    // start.
    bool Open(mpg123_handle* mh, HANDLE file);
    // Why the last Open (or a call on the stream after it) failed: "File Error: " and the
    // system's reason when the file could not be opened, else the library's trouble text.
    CString ErrorText() const;
    void Close();

    // Reads `count` bytes at `offset` of the file as they are, leaving the stream where it was.
    // Fewer bytes at the end of the file; -1 when the file cannot be read.
    long long ReadAt(long long offset, void* buffer, size_t count);
    // ReadAt as a function for the parsers of MpegStream.h.
    ReadAtFn Reader();
    long long Size() const { return m_size; }

    // After the frame libmpg123 has just read: the next one should begin where it ends and be of
    // its kind. After kDamageLimit bytes of damage in one stretch the reader gives up: the file
    // seems to end there.
    void ExpectNextFrame();
    // The bytes of damage passed over since the last call (tags are not damage).
    long long TakeDamagedBytes();
    // Whether the reader gave up on damage: the end of the stream was no end of the file.
    bool GaveUp() const { return m_failAt >= 0; }

    // Where the first frame of audio begins (after the info frame, if any), as libmpg123 found it
    // when it gave the format: the first entry of its frame index, for by then it may have read on
    // to the frame in which the encoder's delay ends (the second one of an MPEG-2 stream). -1 when
    // it keeps no index.
    long long FirstAudioFrameAt() const;
    // The stream size that the encoder's info frame announces (AnnouncedStreamBytes of the frame
    // libmpg123 read), -1 when it gives none; `*frameAt` receives where that frame begins, -1 when
    // the stream has none.
    long long AnnouncedStreamBytes(long long* frameAt);

    // The stream's length in samples per channel, by its frames rather than by what its info
    // frame announces: read (not decoded) from the frame libmpg123 holds when it has given the
    // format to the end, as the decoder would decode them into the first frame's rate. Damage is
    // passed over as the decoder does. The handle is left at the end of the stream.
    long long CountedLength();
    // Puts the stream where the decoder decodes `sample` (per channel, counted as CountedLength
    // counts) next, from just after the open. libmpg123's own sample seek takes every frame for
    // one of the first frame's rate, and the stream for one part with one trimmed end; where a
    // frame of another rate, or a part's trimmed end, comes before the sample, the stream goes to
    // the frame that holds it instead. Returns the samples per channel to drop of what is decoded
    // next before `sample` comes; -1 when libmpg123 fails to seek. A sample past the end leaves
    // the stream at its end.
    long long SeekToSample(long long sample);

private:
    // Whether libmpg123 read an info frame before the first frame of audio.
    bool HasInfoFrame();
    // Reads frames (not decoded) on from the one libmpg123 holds, each counted in `length`, until
    // one ends past `sample` or the stream ends. Returns libmpg123's number of that frame (-1 at
    // the end); `*before` receives the samples of the frames before it.
    long long WalkFrames(CDecodedLength& length, long long sample, long long* before);
    bool OpenStream();
    static ssize_t Read(void* handle, void* buffer, size_t count);
    static long long Seek(void* handle, long long offset, int whence);

    // libmpg123 is about to read where the next frame should begin, and no frame of the stream
    // begins there.
    void Inspect();
    // From `from`, where the stream resumes: the next frame it confirms (or `from` itself for a
    // frame of the stream's kind), the end of the file, or where the damage limit is reached.
    // `*damage` receives the damaged bytes before it (tags and the zeros that pad them are none;
    // `afterTag`: a tag ends at `from`), `*gaveUp` whether the limit was reached.
    long long Resume(long long from, bool afterTag, long long* damage, bool* gaveUp);
    bool InBlank(long long from, long long to) const;

    mpg123_handle* m_mh = nullptr;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    bool m_bOwnsFile = true;
    DWORD m_dwOpenError = ERROR_SUCCESS;
    long long m_size = 0;    // the file's size when opened
    long long m_pos = 0;     // where libmpg123 reads next
    long long m_osPos = -1;  // where the system's file pointer is; -1: not known
    long long m_frameAt = -1;     // where the frame libmpg123 read last begins
    long long m_expectedAt = -1;  // where the next frame should begin; -1: nothing expected
    CStreamKind m_kind;           // the stream's kind there
    bool m_bAfterTag = false;     // a tag that libmpg123 passes over ends there
    long long m_failAt = -1;  // the file seems to end here; -1: at its end
    long long m_damaged = 0;  // damage passed over, not yet taken
    std::vector<std::pair<long long, long long>> m_blanks;  // stretches that read as zeros
    CHeaderlessApeTags m_headerlessApeTags;            // found by their footers, searched ahead
    // A RIFF/WAVE wrapper's bytes after the stream ({0, 0}: none), looked for when first needed.
    std::pair<long long, long long> m_riffTail{0, 0};
    // Stretches far behind are kept while a seek may take libmpg123 back to them.
    bool m_bKeepBlanks = false;
};
