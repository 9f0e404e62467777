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
#include <cstdio>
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
    // Settings the stream's own info tag frame repeats.
    LONG mode = BE_MP3_MODE_JSTEREO;
    DWORD outRate = 44100;
    int kbps = 128;
    int emphasis = 0;
    bool copyright = false, original = false;
    // LAME leaves no blank frame for its tag when a frame at this bit rate is too small to hold one;
    // the stream then puts its own blank frame in front of its first output and writes the tag.
    bool sawOutput = false;
    bool ownTag = false;  // set up front: LAME will leave no blank frame
    unsigned long long bytesOut = 0;
    unsigned short musicCrc = 0;

    ~Stream()
    {
        if (gf) lame_close(gf);
    }
};

// Room kept in every output buffer for a blank tag frame in front of the first output.
constexpr DWORD kTagRoom = 1024;
// Bytes of the Xing "Info" header and the LAME extension behind a frame's side information.
constexpr int kTagBytes = 156;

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

// CRC-16 as the LAME tag uses it (polynomial 0x8005, bits reflected, start 0).
unsigned short Crc16(unsigned short crc, const unsigned char* p, size_t n)
{
    while (n--) {
        crc ^= *p++;
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

bool IsMpeg25Rate(DWORD rate)
{
    return rate == 8000 || rate == 11025 || rate == 12000;
}

int SideInfoBytes(const Stream& s)
{
    const bool mono = s.mode == BE_MP3_MODE_MONO;
    return IsMpeg1Rate(s.outRate) ? (mono ? 17 : 32) : (mono ? 9 : 17);
}

int FrameBytes(DWORD rate, int kbps)
{
    return (IsMpeg1Rate(rate) ? 144000 : 72000) * kbps / int(rate);
}

// The header of the stream's own tag frame: the lowest bit rate whose frame holds the tag.
// Returns the frame size.
int OwnTagHeader(const Stream& s, unsigned char* h)
{
    const bool mpeg1 = IsMpeg1Rate(s.outRate);
    const DWORD* table = mpeg1 ? kMpeg1Bitrates : kMpeg2Bitrates;
    const int need = 4 + SideInfoBytes(s) + kTagBytes;
    int index = 0;
    while (index < 13 && FrameBytes(s.outRate, int(table[index])) < need) ++index;
    int rateIndex;
    switch (s.outRate) {
    case 44100: case 22050: case 11025: rateIndex = 0; break;
    case 48000: case 24000: case 12000: rateIndex = 1; break;
    default: rateIndex = 2; break;
    }
    static const int modeBits[] = {0, 1, 2, 3};  // stereo, joint stereo, dual channel, mono
    h[0] = 0xFF;
    h[1] = (mpeg1 ? 0xFA : IsMpeg25Rate(s.outRate) ? 0xE2 : 0xF2) | 0x01;  // layer III, no CRC
    h[2] = (unsigned char)(((index + 1) << 4) | (rateIndex << 2));        // table index 0 is free format
    h[3] = (unsigned char)((modeBits[s.mode] << 6) | (s.copyright ? 0x08 : 0) | (s.original ? 0x04 : 0) |
                           (s.emphasis & 3));
    return FrameBytes(s.outRate, int(table[index]));
}

void PutBE32(unsigned char* p, unsigned long v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

// The stream's own info tag frame: Xing "Info" header and LAME extension with the encoder delay
// and padding, laid out as LAME lays out its own. Returns the frame size.
size_t BuildOwnTag(const Stream& s, unsigned char* frame, size_t size)
{
    unsigned char header[4];
    const int n = OwnTagHeader(s, header);
    if (n <= 0 || size_t(n) > size) return 0;
    memset(frame, 0, size_t(n));
    memcpy(frame, header, 4);
    unsigned char* p = frame + 4 + SideInfoBytes(s);
    memcpy(p, "Info", 4);
    PutBE32(p + 4, 0x0F);  // frames, bytes, table of contents, quality
    PutBE32(p + 8, (unsigned long)lame_get_frameNum(s.gf));
    PutBE32(p + 12, (unsigned long)s.bytesOut);
    for (int i = 0; i < 100; ++i) p[16 + i] = (unsigned char)(i * 256 / 100);  // constant bit rate
    PutBE32(p + 116, (unsigned long)std::max(0, 60 - lame_get_quality(s.gf)));
    unsigned char* x = p + 120;
    char version[16];
    snprintf(version, sizeof version, "LAME%s", get_lame_short_version());
    memcpy(x, version, std::min<size_t>(9, strlen(version)));
    x[9] = 0x01;  // tag revision 0, constant bit rate
    x[10] = (unsigned char)std::min(255, (lame_get_lowpassfreq(s.gf) + 50) / 100);
    x[20] = (unsigned char)std::min(255, s.kbps);
    const int delay = std::min(4095, std::max(0, lame_get_encoder_delay(s.gf)));
    const int padding = std::min(4095, std::max(0, lame_get_encoder_padding(s.gf)));
    x[21] = (unsigned char)(delay >> 4);
    x[22] = (unsigned char)(((delay & 0x0F) << 4) | (padding >> 8));
    x[23] = (unsigned char)(padding & 0xFF);
    PutBE32(x + 28, (unsigned long)s.bytesOut);
    x[32] = (unsigned char)(s.musicCrc >> 8);
    x[33] = (unsigned char)s.musicCrc;
    const unsigned short crc = Crc16(0, frame, size_t(x + 34 - frame));
    x[34] = (unsigned char)(crc >> 8);
    x[35] = (unsigned char)crc;
    return size_t(n);
}

// True when LAME leaves a blank frame for its tag: when the stream's frames can hold the tag with the
// side information (and the CRC) in front of it; it drops the tag otherwise.
bool LameKeepsTagFrame(const Stream& s, bool crc)
{
    const int need = 4 + SideInfoBytes(s) + (crc ? 2 : 0) + kTagBytes;
    return FrameBytes(s.outRate, s.kbps) >= need;
}

// Accounts for `bytes` bytes LAME put at out. On the stream's first output, when the stream writes
// its own tag, its blank frame goes in front. Returns the bytes to write.
DWORD Emit(Stream& s, unsigned char* out, int bytes)
{
    DWORD total = DWORD(bytes);
    if (bytes > 0 && !s.sawOutput) {
        s.sawOutput = true;
        unsigned char header[4];
        const int n = s.ownTag ? OwnTagHeader(s, header) : 0;
        if (n > 0) {
            memmove(out + n, out, size_t(bytes));
            memset(out, 0, size_t(n));
            memcpy(out, header, 4);
            total += DWORD(n);
        }
    }
    if (bytes > 0) s.musicCrc = Crc16(s.musicCrc, out + (total - DWORD(bytes)), size_t(bytes));
    s.bytesOut += total;
    return total;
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
BE_ERR WriteTagFrame(HANDLE f, const unsigned char* frame, size_t size)
{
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
    return result;
}

HANDLE OpenForTag(const char* path)
{
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenForTag(const wchar_t* path)
{
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Writes the tag of a flushed stream into the file and releases the stream in every case.
template <typename Char>
BE_ERR WriteTagAndRelease(HBE_STREAM h, Stream& s, const Char* path)
{
    BE_ERR result = BE_ERR_SUCCESSFUL;
    if (s.writeTag) {
        unsigned char frame[2048];
        const size_t n = s.ownTag ? BuildOwnTag(s, frame, sizeof frame)
                                  : lame_get_lametag_frame(s.gf, frame, sizeof frame);
        if (n == 0 || n > sizeof frame || !HasFrameSync(frame)) {
            result = BE_ERR_INVALID_FORMAT;
        } else {
            HANDLE f = OpenForTag(path);
            if (f == INVALID_HANDLE_VALUE) {
                result = BE_ERR_FILE_ACCESS;
            } else {
                result = WriteTagFrame(f, frame, n);
                if (!CloseHandle(f)) result = BE_ERR_FILE_ACCESS;
            }
        }
    }
    Release(h, s);
    return result;
}

template <typename Char>
BE_ERR WriteInfoTag(HBE_STREAM hbeStream, const Char* lpszFileName)
{
    auto s = Find(hbeStream);
    if (!s) return BE_ERR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(s->lock);
    // Before the flush the tag's counts would be wrong; the stream must be flushed first.
    if (s->state != State::Flushed && s->state != State::Closed) return BE_ERR_INVALID_HANDLE;
    if (!lpszFileName || !*lpszFileName) {
        // After the close nothing else will ever release the stream: a caller that gives up the tag
        // (no usable file name) lets it go this way.
        if (s->state == State::Closed) Release(hbeStream, *s);
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    return WriteTagAndRelease(hbeStream, *s, lpszFileName);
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
    s->mode = c.nMode;
    s->outRate = outRate;
    s->kbps = int(NearestBitrate(c.dwBitrate, outRate));
    s->emphasis = int(c.dwEmphasis);
    s->copyright = c.bCopyright != 0;
    s->original = c.bOriginal != 0;
    lame_set_num_channels(gf, s->channels);
    lame_set_in_samplerate(gf, int(inRate));
    // Always named: left at 0, LAME would pick its own output rate for low bit rates.
    lame_set_out_samplerate(gf, int(outRate));
    static const MPEG_mode modes[] = {STEREO, JOINT_STEREO, DUAL_CHANNEL, MONO};
    lame_set_mode(gf, modes[c.nMode]);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, s->kbps);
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
    // LAME's own worst case for one call: 1.25 bytes per sample plus 7200 (the flush needs 7200),
    // and room for a blank tag frame in front.
    s->bufferSize = DWORD(frame) * 5 / 4 + 7200 + kTagRoom;
    s->ownTag = s->writeTag && !LameKeepsTagFrame(*s, c.bCRC != 0);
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
    const int bytes = lame_encode_buffer_float(s->gf, s->left.data(), right, int(nSamples), pOutput,
                                               int(s->bufferSize - kTagRoom));
    if (bytes == -1) return BE_ERR_BUFFER_TOO_SMALL;
    if (bytes < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    *pdwOutput = Emit(*s, pOutput, bytes);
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
    const int bytes = lame_encode_flush(s->gf, pOutput, int(s->bufferSize - kTagRoom));
    if (bytes == -1) return BE_ERR_BUFFER_TOO_SMALL;
    if (bytes < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    s->state = State::Flushed;
    *pdwOutput = Emit(*s, pOutput, bytes);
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
    return WriteInfoTag(hbeStream, lpszFileName);
}

BE_ERR __cdecl beWriteInfoTagW(HBE_STREAM hbeStream, LPCWSTR lpszFileName)
{
    return WriteInfoTag(hbeStream, lpszFileName);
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
