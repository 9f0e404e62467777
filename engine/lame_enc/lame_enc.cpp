// lame_enc.dll: BladeEnc-style entry points over the static libmp3lame.
//
// Stream handles are 32-bit keys into a table of open streams, so they stay valid on 64-bit Windows
// and a stale or made-up handle is refused instead of being dereferenced. Every entry point checks
// its arguments and answers with a BE_ERR code; nothing here shows a window or writes to a console.
#include "BladeMP3EncDLL.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

enum class State {
    Open,      // encoding
    Flushed,   // beDeinitStream done; the info tag can be made
    Closed,    // beCloseStream done, kept only for the info tag
    Released,  // gone; any call answers BE_ERR_INVALID_HANDLE
};

struct Stream {
    std::mutex lock;
    lame_t gf = nullptr;
    State state = State::Open;
    int channels = 2;
    DWORD chunkPerChannel = 0;  // the most samples per channel one encode call takes
    DWORD bufferSize = 0;       // the output buffer size every caller has
    bool writeTag = false;
    std::vector<float> left, right;  // the caller's samples, cleaned

    ~Stream()
    {
        if (gf) lame_close(gf);
    }
};

// More open streams than this is a caller that never closes its streams.
constexpr size_t kMaxStreams = 1024;

std::mutex g_tableLock;
// LAME fills shared lookup tables while it sets up an encoder; setting up one at a time keeps two
// threads from writing them together.
std::mutex g_setupLock;
std::unordered_map<HBE_STREAM, std::shared_ptr<Stream>> g_streams;
// The stream each thread closed last with its tag pending, for beWriteVBRHeader, which names no
// stream. Keyed by thread so that encoders on several threads don't take each other's tags.
std::unordered_map<DWORD, HBE_STREAM> g_lastClosed;
HBE_STREAM g_nextHandle = 1;

std::shared_ptr<Stream> Find(HBE_STREAM h)
{
    std::lock_guard<std::mutex> g(g_tableLock);
    auto it = g_streams.find(h);
    return it == g_streams.end() ? nullptr : it->second;
}

// Registers a new stream; 0 when the table is full.
HBE_STREAM Add(std::shared_ptr<Stream> s)
{
    std::lock_guard<std::mutex> g(g_tableLock);
    if (g_streams.size() >= kMaxStreams) return 0;
    // Handles count up and skip 0 and any still in use, so a closed handle is not soon reused.
    while (g_nextHandle == 0 || g_streams.count(g_nextHandle)) ++g_nextHandle;
    const HBE_STREAM h = g_nextHandle++;
    g_streams.emplace(h, std::move(s));
    return h;
}

// Takes the stream out of the table; the encoder is freed when the last caller still inside an
// entry point lets go of it. The caller holds the stream's lock.
void Release(HBE_STREAM h, Stream& s)
{
    s.state = State::Released;
    std::lock_guard<std::mutex> g(g_tableLock);
    g_streams.erase(h);
    for (auto it = g_lastClosed.begin(); it != g_lastClosed.end();) {
        if (it->second == h)
            it = g_lastClosed.erase(it);
        else
            ++it;
    }
}

void Quiet(const char*, va_list) {}

// Copies n samples, with NaN and infinities (which upset LAME's analysis) made silence.
void CopyFinite(const float* from, std::vector<float>& to, size_t n)
{
    for (size_t i = 0; i < n; ++i) to[i] = std::isfinite(from[i]) ? from[i] : 0.0f;
}

bool IsMpeg1Rate(DWORD rate)
{
    return rate == 32000 || rate == 44100 || rate == 48000;
}

bool IsSupportedRate(DWORD rate)
{
    static const DWORD rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    return std::find(std::begin(rates), std::end(rates), rate) != std::end(rates);
}

const DWORD kMpeg1Bitrates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
const DWORD kMpeg2Bitrates[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

bool IsSupportedBitrate(DWORD kbps)
{
    return std::find(std::begin(kMpeg1Bitrates), std::end(kMpeg1Bitrates), kbps) != std::end(kMpeg1Bitrates) ||
           std::find(std::begin(kMpeg2Bitrates), std::end(kMpeg2Bitrates), kbps) != std::end(kMpeg2Bitrates);
}

// MPEG-1 rates and the lower MPEG-2/2.5 rates have different bit-rate sets (320 kbit/s does not
// exist at 22050 Hz, 8 kbit/s not at 44100 Hz). A rate and bit rate that each exist but not
// together get the nearest bit rate of that rate's set, the lower one on a tie, rather than
// failing a whole conversion over a combination the user can pick in the options.
DWORD NearestBitrate(DWORD kbps, DWORD outRate)
{
    const DWORD* first = IsMpeg1Rate(outRate) ? std::begin(kMpeg1Bitrates) : std::begin(kMpeg2Bitrates);
    const DWORD* last = IsMpeg1Rate(outRate) ? std::end(kMpeg1Bitrates) : std::end(kMpeg2Bitrates);
    DWORD best = *first;
    for (const DWORD* p = first; p != last; ++p) {
        const DWORD d = *p > kbps ? *p - kbps : kbps - *p;
        const DWORD bestD = best > kbps ? best - kbps : kbps - best;
        if (d < bestD) best = *p;
    }
    return best;
}

// The 4-byte MPEG audio header at p: true when it carries the frame sync.
bool HasFrameSync(const unsigned char* p)
{
    return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0;
}

// True when two frame headers describe frames of the same kind and size: version, layer, bit rate,
// rate, padding and channel mode agree (the mode extension may differ).
bool SameFrameKind(const unsigned char* a, const unsigned char* b)
{
    return HasFrameSync(a) && HasFrameSync(b) && a[1] == b[1] && a[2] == b[2] && (a[3] & 0xC0) == (b[3] & 0xC0);
}

// Writes the tag frame over the blank first frame of the file. The blank frame is found after an
// ID3v2 tag, if one leads the file, and must be a frame of the tag frame's kind and size; anything else
// means the path does not name this stream's output, and the file is left untouched.
BE_ERR WriteTagFrame(const char* path, const unsigned char* frame, size_t size)
{
    HANDLE f = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return BE_ERR_FILE_ACCESS;
    BE_ERR result = BE_ERR_FILE_ACCESS;
    unsigned char head[10];
    DWORD got = 0;
    LARGE_INTEGER fileSize;
    if (GetFileSizeEx(f, &fileSize) && ReadFile(f, head, sizeof head, &got, nullptr) && got == sizeof head) {
        LONGLONG offset = 0;
        if (memcmp(head, "ID3", 3) == 0) {
            // Size as four 7-bit bytes, plus the header, plus a footer when flag 0x10 is set.
            offset = 10 + ((LONGLONG(head[6] & 0x7F) << 21) | (LONGLONG(head[7] & 0x7F) << 14) |
                           (LONGLONG(head[8] & 0x7F) << 7) | LONGLONG(head[9] & 0x7F));
            if (head[5] & 0x10) offset += 10;
        }
        unsigned char header[4];
        LARGE_INTEGER pos;
        pos.QuadPart = offset;
        if (offset + LONGLONG(size) <= fileSize.QuadPart && SetFilePointerEx(f, pos, nullptr, FILE_BEGIN) &&
            ReadFile(f, header, sizeof header, &got, nullptr) && got == sizeof header &&
            SameFrameKind(header, frame)) {
            DWORD written = 0;
            if (SetFilePointerEx(f, pos, nullptr, FILE_BEGIN) &&
                WriteFile(f, frame, DWORD(size), &written, nullptr) && written == size)
                result = BE_ERR_SUCCESSFUL;
        }
    }
    if (!CloseHandle(f)) result = BE_ERR_FILE_ACCESS;
    return result;
}

// Writes the tag of a flushed stream into the file and releases the stream in every case.
BE_ERR WriteTagAndRelease(HBE_STREAM h, Stream& s, const char* path)
{
    BE_ERR result = BE_ERR_SUCCESSFUL;
    if (s.writeTag) {
        unsigned char frame[2048];
        const size_t n = lame_get_lametag_frame(s.gf, frame, sizeof frame);
        if (n == 0 || n > sizeof frame || !HasFrameSync(frame))
            result = BE_ERR_INVALID_FORMAT;
        else
            result = WriteTagFrame(path, frame, n);
    }
    Release(h, s);
    return result;
}

}  // namespace

extern "C" {

BE_ERR __cdecl beInitStream(PBE_CONFIG pbeConfig, PDWORD dwSamples, PDWORD dwMP3Buffer, PHBE_STREAM phbeStream)
{
    if (dwSamples) *dwSamples = 0;
    if (dwMP3Buffer) *dwMP3Buffer = 0;
    if (phbeStream) *phbeStream = 0;
    if (!pbeConfig || !dwSamples || !dwMP3Buffer || !phbeStream) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (pbeConfig->dwConfig != BE_CONFIG_LAME) return BE_ERR_INVALID_FORMAT;
    const auto& c = pbeConfig->format.LHV1;
    if (c.dwStructVersion != CURRENT_STRUCT_VERSION || c.dwStructSize != sizeof(BE_CONFIG))
        return BE_ERR_INVALID_FORMAT;

    const DWORD inRate = c.dwSampleRate;
    const DWORD outRate = c.dwReSampleRate ? c.dwReSampleRate : inRate;
    if (!IsSupportedRate(inRate) || !IsSupportedRate(outRate)) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (c.nMode < BE_MP3_MODE_STEREO || c.nMode > BE_MP3_MODE_MONO) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (!IsSupportedBitrate(c.dwBitrate)) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    // The MPEG version follows from the output rate; the field is only checked for sense.
    if (c.dwMpegVersion != MPEG1 && c.dwMpegVersion != MPEG2) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (c.dwEmphasis > 3) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    // Constant bit rate only, with no preset (a zeroed record asks for the normal one).
    if (c.bEnableVBR) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (c.nPreset != LQP_NOPRESET && c.nPreset != LQP_NORMAL_QUALITY) return BE_ERR_INVALID_FORMAT_PARAMETERS;

    auto s = std::make_shared<Stream>();
    std::unique_lock<std::mutex> setup(g_setupLock);
    s->gf = lame_init();
    if (!s->gf) return BE_ERR_NO_MORE_HANDLES;
    lame_t gf = s->gf;
    lame_set_errorf(gf, Quiet);
    lame_set_debugf(gf, Quiet);
    lame_set_msgf(gf, Quiet);

    s->channels = c.nMode == BE_MP3_MODE_MONO ? 1 : 2;
    s->writeTag = c.bWriteVBRHeader != 0;
    lame_set_num_channels(gf, s->channels);
    lame_set_in_samplerate(gf, int(inRate));
    // Always named: left at 0, LAME would pick its own output rate for low bit rates.
    lame_set_out_samplerate(gf, int(outRate));
    static const MPEG_mode modes[] = {STEREO, JOINT_STEREO, DUAL_CHANNEL, MONO};
    lame_set_mode(gf, modes[c.nMode]);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, int(NearestBitrate(c.dwBitrate, outRate)));
    lame_set_emphasis(gf, int(c.dwEmphasis));
    lame_set_extension(gf, c.bPrivate ? 1 : 0);
    lame_set_error_protection(gf, c.bCRC ? 1 : 0);
    lame_set_copyright(gf, c.bCopyright ? 1 : 0);
    lame_set_original(gf, c.bOriginal ? 1 : 0);
    lame_set_disable_reservoir(gf, c.bNoRes ? 1 : 0);
    lame_set_strict_ISO(gf, c.bStrictIso ? 1 : 0);
    lame_set_bWriteVbrTag(gf, s->writeTag ? 1 : 0);
    lame_set_write_id3tag_automatic(gf, 0);
    // The quality is given with its complement in the high byte; anything else keeps the default.
    const unsigned q = c.nQuality & 0xFF;
    if ((c.nQuality >> 8) == 255 - q && q <= 9) lame_set_quality(gf, int(q));
    if (lame_init_params(gf) < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    setup.unlock();

    const int frame = lame_get_framesize(gf);
    if (frame <= 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    s->chunkPerChannel = DWORD(frame);
    // LAME's own worst case for one call: 1.25 bytes per sample plus 7200; the flush needs 7200.
    s->bufferSize = DWORD(frame) * 5 / 4 + 7200;
    s->left.resize(size_t(frame));
    s->right.resize(size_t(frame));

    const DWORD chunk = s->chunkPerChannel * DWORD(s->channels);
    const DWORD buffer = s->bufferSize;
    const HBE_STREAM h = Add(std::move(s));
    if (!h) return BE_ERR_NO_MORE_HANDLES;
    *dwSamples = chunk;
    *dwMP3Buffer = buffer;
    *phbeStream = h;
    return BE_ERR_SUCCESSFUL;
}

BE_ERR __cdecl beEncodeChunkFloatS16NI(HBE_STREAM hbeStream, DWORD nSamples, PFLOAT buffer_l, PFLOAT buffer_r,
                                       PBYTE pOutput, PDWORD pdwOutput)
{
    if (pdwOutput) *pdwOutput = 0;
    auto s = Find(hbeStream);
    if (!s) return BE_ERR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(s->lock);
    if (s->state != State::Open) return BE_ERR_INVALID_HANDLE;
    if (!pOutput || !pdwOutput) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (nSamples > s->chunkPerChannel) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (nSamples == 0) return BE_ERR_SUCCESSFUL;
    if (!buffer_l || (s->channels == 2 && !buffer_r)) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    CopyFinite(buffer_l, s->left, nSamples);
    if (s->channels == 2) CopyFinite(buffer_r, s->right, nSamples);
    const float* right = s->channels == 2 ? s->right.data() : s->left.data();
    const int bytes =
        lame_encode_buffer_float(s->gf, s->left.data(), right, int(nSamples), pOutput, int(s->bufferSize));
    if (bytes == -1) return BE_ERR_BUFFER_TOO_SMALL;
    if (bytes < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    *pdwOutput = DWORD(bytes);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR __cdecl beDeinitStream(HBE_STREAM hbeStream, PBYTE pOutput, PDWORD pdwOutput)
{
    if (pdwOutput) *pdwOutput = 0;
    auto s = Find(hbeStream);
    if (!s) return BE_ERR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(s->lock);
    if (s->state == State::Flushed) return BE_ERR_SUCCESSFUL;  // flushed already: nothing more to give
    if (s->state != State::Open) return BE_ERR_INVALID_HANDLE;
    if (!pOutput || !pdwOutput) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    const int bytes = lame_encode_flush(s->gf, pOutput, int(s->bufferSize));
    if (bytes == -1) return BE_ERR_BUFFER_TOO_SMALL;
    if (bytes < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    s->state = State::Flushed;
    *pdwOutput = DWORD(bytes);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR __cdecl beCloseStream(HBE_STREAM hbeStream)
{
    auto s = Find(hbeStream);
    if (!s) return BE_ERR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(s->lock);
    if (s->state == State::Closed || s->state == State::Released) return BE_ERR_INVALID_HANDLE;
    if (s->state == State::Flushed && s->writeTag) {
        // Kept for the info tag, which releases it.
        s->state = State::Closed;
        std::lock_guard<std::mutex> t(g_tableLock);
        g_lastClosed[GetCurrentThreadId()] = hbeStream;
        return BE_ERR_SUCCESSFUL;
    }
    // No tag wanted, or the stream was never flushed (an encoding error): there is no tag to make.
    Release(hbeStream, *s);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR __cdecl beWriteInfoTag(HBE_STREAM hbeStream, LPCSTR lpszFileName)
{
    auto s = Find(hbeStream);
    if (!s) return BE_ERR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(s->lock);
    // Before the flush the tag's counts would be wrong; the stream must be flushed first.
    if (s->state != State::Flushed && s->state != State::Closed) return BE_ERR_INVALID_HANDLE;
    if (!lpszFileName || !*lpszFileName) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    return WriteTagAndRelease(hbeStream, *s, lpszFileName);
}

BE_ERR __cdecl beWriteVBRHeader(LPCSTR lpszFileName)
{
    if (!lpszFileName || !*lpszFileName) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    HBE_STREAM h = 0;
    {
        std::lock_guard<std::mutex> t(g_tableLock);
        auto it = g_lastClosed.find(GetCurrentThreadId());
        if (it == g_lastClosed.end()) return BE_ERR_INVALID_HANDLE;
        h = it->second;
    }
    auto s = Find(h);
    if (!s) return BE_ERR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(s->lock);
    if (s->state != State::Closed) return BE_ERR_INVALID_HANDLE;
    return WriteTagAndRelease(h, *s, lpszFileName);
}

}  // extern "C"
