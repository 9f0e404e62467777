// lame_enc.dll, loaded by name and driven the way the engine drives it: init, encode chunks of the
// size the DLL reports, deinit, close, then the info tag with the same handle.
#include "BladeMP3EncDLL.h"
#include "TestAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

using testaudio::Decoded;
using testaudio::Pcm;

namespace {

// Function pointers for the six entry points the engine calls, all filled from one loaded
// lame_enc.dll; if loading fails, every member stays null.
struct LameDll {
    HMODULE module = nullptr;
    BEINITSTREAM init = nullptr;
    BEENCODECHUNKFLOATS16NI encode = nullptr;
    BEDEINITSTREAM deinit = nullptr;
    BECLOSESTREAM close = nullptr;
    BEWRITEVBRHEADER vbrHeader = nullptr;
    BEWRITEINFOTAG infoTag = nullptr;
};

// Loads the DLL and looks up its entry points once per process: a function-local static is
// initialized exactly once even when several test threads call this at the same time. Later calls
// return the same record.
const LameDll& Dll()
{
    static const LameDll dll = [] {
        LameDll d;
        d.module = LoadLibraryW(L"lame_enc.dll");
        // Without the module there is nothing to look up, so the record comes back with every
        // pointer null; the fixture's SetUp then fails the test on the null module.
        if (!d.module) return d;
        d.init = BeGetProc<BEINITSTREAM>(d.module, TEXT_BEINITSTREAM);
        d.encode = BeGetProc<BEENCODECHUNKFLOATS16NI>(d.module, TEXT_BEENCODECHUNKFLOATS16NI);
        d.deinit = BeGetProc<BEDEINITSTREAM>(d.module, TEXT_BEDEINITSTREAM);
        d.close = BeGetProc<BECLOSESTREAM>(d.module, TEXT_BECLOSESTREAM);
        d.vbrHeader = BeGetProc<BEWRITEVBRHEADER>(d.module, TEXT_BEWRITEVBRHEADER);
        d.infoTag = BeGetProc<BEWRITEINFOTAG>(d.module, TEXT_BEWRITEINFOTAG);
        return d;
    }();
    return dll;
}

// The record as the engine fills it.
BE_CONFIG EngineConfig(DWORD rate, LONG mode, DWORD kbps)
{
    // Zeroing the whole record first leaves every field not set below (VBR, CRC, resample rate,
    // reserved bytes) at zero, which the refusal test relies on when it changes one field at a
    // time.
    BE_CONFIG c;
    memset(&c, 0, sizeof c);
    c.dwConfig = BE_CONFIG_LAME;
    auto& l = c.format.LHV1;
    l.dwStructVersion = 1;
    // The size is checked by beInitStream: the refusal test expects one byte short (330) to be
    // rejected as a wrong format.
    l.dwStructSize = sizeof(BE_CONFIG);
    l.dwSampleRate = rate;
    l.nMode = mode;
    l.dwBitrate = kbps;
    l.nPreset = LQP_NOPRESET;
    l.dwMpegVersion = MPEG1;
    l.bWriteVBRHeader = 1;
    l.bNoRes = 1;
    // The high byte holds the complement of the low byte: for 9 the low byte is 9 and the high
    // byte 255 - 9 = 246, giving 246 * 256 + 9 = 62985.
    l.nQuality = WORD(((255 - 9) << 8) | 9);
    return c;
}

// Converts a wide path to the ANSI code page for the 8-bit tag calls, returning an empty string
// when some character has no exact form there.
std::string Ansi(const std::wstring& s)
{
    BOOL lossy = FALSE;
    // The first call, with a null buffer, returns the size needed; with length -1 that size counts
    // the terminating zero.
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, s.c_str(), -1, nullptr, 0, nullptr, &lossy);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, s.c_str(), -1, out.data(), n, nullptr, &lossy);
    // Drops the terminating zero counted in n so the string's length is the text alone; a failed
    // conversion (n of 0) leaves it empty.
    out.resize(size_t(n > 0 ? n - 1 : 0));
    // WC_NO_BEST_FIT_CHARS keeps look-alike letters from being substituted, so any unmapped
    // character sets lossy and the whole result is discarded rather than naming a different file.
    return lossy ? std::string() : out;
}

// Chooses which tag entry point Finish uses: beWriteInfoTag takes the stream handle,
// beWriteVBRHeader only the file name.
enum class TagCall { InfoTag, VbrHeader };

// One stream, step by step, as the engine's encoder stage runs it.
class Session {
public:
    // The config is taken by value because beInitStream writes through a pointer to it; the path
    // is kept for the tag call after the close.
    BE_ERR Init(BE_CONFIG cfg, const std::wstring& path)
    {
        path_ = path;
        BE_ERR r = Dll().init(&cfg, &chunk_, &bufferSize_, &h_);
        if (r != BE_ERR_SUCCESSFUL) return r;
        // Every mode other than mono counts as two channels, which decides how Feed splits
        // interleaved input.
        channels_ = cfg.format.LHV1.nMode == BE_MP3_MODE_MONO ? 1 : 2;
        out_.resize(bufferSize_);
        // Both channel buffers get a whole chunk even though stereo puts only half a chunk in
        // each.
        left_.resize(chunk_);
        right_.resize(chunk_);
        file_ = _wfopen(path.c_str(), L"w+b");
        return file_ ? BE_ERR_SUCCESSFUL : BE_ERR_FILE_ACCESS;
    }

    // Encodes the next chunk of dwSamples interleaved samples; false at the end of the input.
    bool Feed(const Pcm& pcm)
    {
        // chunk_ counts samples of all channels together and pos_ indexes the interleaved input,
        // so a stereo chunk of 2304 takes 2304 values and hands the DLL 1152 per channel; the last
        // chunk is whatever remains.
        const size_t n = std::min<size_t>(chunk_, pcm.samples.size() - pos_);
        if (n == 0) return false;
        // The engine holds 32-bit samples and scales them by 1/65536 into the 16-bit range.
        const auto sample = [&](size_t i) { return float(int32_t(pcm.samples[pos_ + i]) * 65536) * (1.0f / 65536); };
        DWORD bytes = 0;
        BE_ERR r;
        if (channels_ == 1) {
            for (size_t i = 0; i < n; ++i) left_[i] = sample(i);
            // Mono passes no right channel and the full sample count.
            r = Dll().encode(h_, DWORD(n), left_.data(), nullptr, out_.data(), &bytes);
        } else {
            // Even positions of the interleaved input go to the left channel, odd ones to the
            // right.
            for (size_t i = 0; i < n / 2; ++i) {
                left_[i] = sample(2 * i);
                right_[i] = sample(2 * i + 1);
            }
            r = Dll().encode(h_, DWORD(n / 2), left_.data(), right_.data(), out_.data(), &bytes);
        }
        EXPECT_EQ(r, BE_ERR_SUCCESSFUL);
        // The encoder must never report more output than the buffer size it asked for at init.
        EXPECT_LE(bytes, bufferSize_);
        fwrite(out_.data(), 1, bytes, file_);
        pos_ += n;
        // A failed chunk stops the feeding loop just as the end of input does; pos_ has already
        // moved on.
        return r == BE_ERR_SUCCESSFUL;
    }

    // Deinit and close, as the engine ends a piece; the file is closed afterwards.
    void Close()
    {
        DWORD bytes = 0;
        // The flush writes the encoder's remaining frames into the same output buffer, and they
        // are appended to the file before the stream is closed.
        EXPECT_EQ(Dll().deinit(h_, out_.data(), &bytes), BE_ERR_SUCCESSFUL);
        fwrite(out_.data(), 1, bytes, file_);
        EXPECT_EQ(Dll().close(h_), BE_ERR_SUCCESSFUL);
        // Nulling the file pointer keeps the destructor from closing it a second time.
        fclose(file_);
        file_ = nullptr;
    }

    // Deinit, close, then the tag: the engine's order.
    BE_ERR Finish(TagCall how)
    {
        // The file is complete and closed before the tag call, which is given its name and must
        // find the stream's output there.
        Close();
        const std::string ansi = Ansi(path_);
        // Both tag calls take the ANSI form of the path; if it has no exact ANSI form the empty
        // string is passed.
        return how == TagCall::InfoTag ? Dll().infoTag(h_, ansi.c_str()) : Dll().vbrHeader(ansi.c_str());
    }

    // Only closes the file when Close never ran, for instance when a test stops at a failed
    // assertion.
    ~Session()
    {
        if (file_) fclose(file_);
    }

    HBE_STREAM handle() const { return h_; }
    DWORD chunk() const { return chunk_; }
    DWORD bufferSize() const { return bufferSize_; }

private:
    // path_ is the file written by this session and later named in the tag call; h_ is zero until
    // init succeeds.
    std::wstring path_;
    HBE_STREAM h_ = 0;
    // chunk_ is the sample count per encode call for all channels together, bufferSize_ the output
    // bytes the DLL asked for; both are reported by init.
    DWORD chunk_ = 0, bufferSize_ = 0;
    int channels_ = 0;
    // Index of the next unencoded value in the interleaved input.
    size_t pos_ = 0;
    FILE* file_ = nullptr;
    std::vector<BYTE> out_;
    std::vector<float> left_, right_;
};

// Runs a whole stream the way the engine does: an init failure is returned at once, otherwise
// every chunk is fed and the stream is finished, whose tag result becomes the return value.
BE_ERR EncodeFile(const std::wstring& path, const Pcm& pcm, const BE_CONFIG& cfg, TagCall how = TagCall::InfoTag)
{
    Session s;
    const BE_ERR r = s.Init(cfg, path);
    if (r != BE_ERR_SUCCESSFUL) return r;
    // Ends at the end of the input or at the first failed chunk; the stream is finished either
    // way.
    while (s.Feed(pcm)) {
    }
    return s.Finish(how);
}

// Normalised correlation of the decoded signal with its source, over the whole length.
double Correlation(const Pcm& pcm, const Decoded& d)
{
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < pcm.samples.size() && i < d.samples.size(); ++i) {
        // The decoded samples are in the 32-bit range, so dividing by 65536 brings them to the
        // 16-bit scale of the source.
        const double x = pcm.samples[i], y = d.samples[i] / 65536.0;
        xy += x * y;
        xx += x * x;
        yy += y * y;
    }
    // A silent source or silent output gives 0 instead of dividing by zero, which fails the 0.9
    // threshold.
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
}

std::vector<char> ReadAll(const std::wstring& path)
{
    std::ifstream f(path.c_str(), std::ios::binary);
    // Reads the whole file as bytes; a missing file gives an empty vector.
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

void WriteAll(const std::wstring& path, const std::vector<char>& data)
{
    // Truncation lets a shorter replacement fully overwrite the encoded file.
    std::ofstream f(path.c_str(), std::ios::binary | std::ios::trunc);
    f.write(data.data(), std::streamsize(data.size()));
}

// Checks that the file decodes at the source's rate and channel count, with exactly as many frames
// and a waveform that still follows the source.
void ExpectRoundTrip(const std::wstring& path, const Pcm& pcm)
{
    Decoded d;
    // ASSERT in a void helper returns from the helper only; the calling test goes on.
    ASSERT_TRUE(testaudio::DecodeMp3(path, &d));
    EXPECT_EQ(d.rate, pcm.rate);
    EXPECT_EQ(d.channels, pcm.channels);
    EXPECT_EQ(d.Frames(), pcm.Frames()) << "gapless decoding must give back exactly the input";
    EXPECT_GT(Correlation(pcm, d), 0.9);
}

class LameEnc : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dll().module) << "lame_enc.dll must lie beside the test program"; }
};

// Each name is looked up undecorated, so a caller can find the entry points without knowing the
// calling convention's name mangling; the wide tag call is included.
TEST_F(LameEnc, ExportsItsEntryPointsByPlainName)
{
    for (const char* name : {"beInitStream", "beEncodeChunkFloatS16NI", "beDeinitStream", "beCloseStream",
                             "beWriteVBRHeader", "beWriteInfoTag", "beWriteInfoTagW"})
        EXPECT_NE(GetProcAddress(Dll().module, name), nullptr) << name;
}

TEST(LameEncConfig, KeepsThePublishedLayout)
{
    // An odd size such as 331 means the record is laid out without padding, so the offsets below
    // must match byte for byte.
    EXPECT_EQ(sizeof(BE_CONFIG), 331u);
    struct Field {
        size_t offset, expected;
        const char* name;
    };
    const Field fields[] = {
        {offsetof(BE_CONFIG, format.LHV1.dwStructVersion), 4, "dwStructVersion"},
        {offsetof(BE_CONFIG, format.LHV1.dwSampleRate), 12, "dwSampleRate"},
        {offsetof(BE_CONFIG, format.LHV1.nMode), 20, "nMode"},
        {offsetof(BE_CONFIG, format.LHV1.dwBitrate), 24, "dwBitrate"},
        {offsetof(BE_CONFIG, format.LHV1.nPreset), 32, "nPreset"},
        {offsetof(BE_CONFIG, format.LHV1.bPrivate), 48, "bPrivate"},
        {offsetof(BE_CONFIG, format.LHV1.bWriteVBRHeader), 64, "bWriteVBRHeader"},
        {offsetof(BE_CONFIG, format.LHV1.bNoRes), 84, "bNoRes"},
        {offsetof(BE_CONFIG, format.LHV1.nQuality), 92, "nQuality"},
        {offsetof(BE_CONFIG, format.LHV1.btReserved), 94, "btReserved"},
    };
    for (const auto& f : fields) EXPECT_EQ(f.offset, f.expected) << f.name;
}

// Each case changes one field of an otherwise valid engine config and expects init to refuse it
// with the given error.
TEST_F(LameEnc, InitRefusesWhatACallerCanGetWrong)
{
    struct Case {
        const char* name;
        std::function<void(BE_CONFIG&)> change;
        BE_ERR expected;
    };
    const Case cases[] = {
        {"MP3 form", [](BE_CONFIG& c) { c.dwConfig = BE_CONFIG_MP3; }, BE_ERR_INVALID_FORMAT},
        {"size 330", [](BE_CONFIG& c) { c.format.LHV1.dwStructSize = 330; }, BE_ERR_INVALID_FORMAT},
        {"size 0", [](BE_CONFIG& c) { c.format.LHV1.dwStructSize = 0; }, BE_ERR_INVALID_FORMAT},
        {"version 0", [](BE_CONFIG& c) { c.format.LHV1.dwStructVersion = 0; }, BE_ERR_INVALID_FORMAT},
        {"version 2", [](BE_CONFIG& c) { c.format.LHV1.dwStructVersion = 2; }, BE_ERR_INVALID_FORMAT},
        {"rate 0", [](BE_CONFIG& c) { c.format.LHV1.dwSampleRate = 0; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"rate 44000", [](BE_CONFIG& c) { c.format.LHV1.dwSampleRate = 44000; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"rate 96000", [](BE_CONFIG& c) { c.format.LHV1.dwSampleRate = 96000; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"resample 7000", [](BE_CONFIG& c) { c.format.LHV1.dwReSampleRate = 7000; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"bitrate 0", [](BE_CONFIG& c) { c.format.LHV1.dwBitrate = 0; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"bitrate 100", [](BE_CONFIG& c) { c.format.LHV1.dwBitrate = 100; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"bitrate 384", [](BE_CONFIG& c) { c.format.LHV1.dwBitrate = 384; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"mode 4", [](BE_CONFIG& c) { c.format.LHV1.nMode = 4; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"mode -1", [](BE_CONFIG& c) { c.format.LHV1.nMode = -1; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"MPEG version 2", [](BE_CONFIG& c) { c.format.LHV1.dwMpegVersion = 2; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"VBR", [](BE_CONFIG& c) { c.format.LHV1.bEnableVBR = 1; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"preset", [](BE_CONFIG& c) { c.format.LHV1.nPreset = LQP_EXTREME; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
    };
    for (const auto& tc : cases) {
        BE_CONFIG c = EngineConfig(44100, BE_MP3_MODE_JSTEREO, 128);
        tc.change(c);
        // The outputs start at 1 so the checks can see that a refused init sets the handle and
        // chunk size back to zero.
        DWORD samples = 1, buffer = 1;
        HBE_STREAM h = 1;
        EXPECT_EQ(Dll().init(&c, &samples, &buffer, &h), tc.expected) << tc.name;
        EXPECT_EQ(h, 0u) << tc.name;
        EXPECT_EQ(samples, 0u) << tc.name;
    }

    BE_CONFIG c = EngineConfig(44100, BE_MP3_MODE_JSTEREO, 128);
    DWORD samples = 0, buffer = 0;
    HBE_STREAM h = 0;
    // A null pointer for any of the four arguments is refused with the same error.
    EXPECT_EQ(Dll().init(nullptr, &samples, &buffer, &h), BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_EQ(Dll().init(&c, nullptr, &buffer, &h), BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_EQ(Dll().init(&c, &samples, nullptr, &h), BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_EQ(Dll().init(&c, &samples, &buffer, nullptr), BE_ERR_INVALID_FORMAT_PARAMETERS);
}

// The chunk size doubles with two channels: at 44100 Hz a frame holds 1152 samples per channel,
// 2304 for stereo; at 22050 Hz half as many.
TEST_F(LameEnc, ReportsChunkAndBufferSizesPerChannelCount)
{
    struct Case {
        DWORD rate;
        LONG mode;
        DWORD chunk;  // one MPEG frame of samples, all channels together
    };
    const Case cases[] = {
        {44100, BE_MP3_MODE_JSTEREO, 2304},
        {44100, BE_MP3_MODE_MONO, 1152},
        {22050, BE_MP3_MODE_STEREO, 1152},
        {22050, BE_MP3_MODE_MONO, 576},
    };
    for (const auto& tc : cases) {
        BE_CONFIG c = EngineConfig(tc.rate, tc.mode, 64);
        DWORD samples = 0, buffer = 0;
        HBE_STREAM h = 0;
        ASSERT_EQ(Dll().init(&c, &samples, &buffer, &h), BE_ERR_SUCCESSFUL);
        EXPECT_EQ(samples, tc.chunk) << tc.rate << " mode " << tc.mode;
        // Every configuration gets an output buffer of at least 7200 bytes.
        EXPECT_GE(buffer, 7200u);
        // A stream can be closed straight after init, without a flush.
        EXPECT_EQ(Dll().close(h), BE_ERR_SUCCESSFUL);
    }
}

TEST_F(LameEnc, RoundTripGivesBackExactlyTheSamplesThatWentIn)
{
    struct Case {
        DWORD rate;
        int channels;
        LONG mode;
        DWORD kbps;
        // The 22050 Hz dual-channel case asks for 320 kbit/s and gets 160; 44100 Hz stereo asks
        // for 8 and gets 32.
        DWORD actualKbps;  // a bit rate the rate has not gets the nearest one it has
        TagCall tag;
        bool crc = false;
    };
    const Case cases[] = {
        {44100, 2, BE_MP3_MODE_JSTEREO, 128, 128, TagCall::InfoTag},
        {44100, 1, BE_MP3_MODE_MONO, 128, 128, TagCall::InfoTag},
        {22050, 2, BE_MP3_MODE_STEREO, 64, 64, TagCall::InfoTag},
        {22050, 1, BE_MP3_MODE_MONO, 64, 64, TagCall::VbrHeader},
        {22050, 2, BE_MP3_MODE_DUALCHANNEL, 320, 160, TagCall::InfoTag},
        {48000, 2, BE_MP3_MODE_JSTEREO, 320, 320, TagCall::VbrHeader},
        {8000, 1, BE_MP3_MODE_MONO, 32, 32, TagCall::InfoTag},
        // Frames too small for LAME's own tag: the stream writes its own tag frame.
        {44100, 2, BE_MP3_MODE_STEREO, 8, 32, TagCall::InfoTag},
        {22050, 1, BE_MP3_MODE_MONO, 32, 32, TagCall::VbrHeader},
        {8000, 2, BE_MP3_MODE_JSTEREO, 8, 8, TagCall::InfoTag},
        // The frame checksum leaves the tag two bytes less room: just too few at 64 kbit/s here.
        {48000, 2, BE_MP3_MODE_STEREO, 64, 64, TagCall::InfoTag, true},
        {48000, 2, BE_MP3_MODE_STEREO, 64, 64, TagCall::InfoTag, false},
    };
    const std::wstring dir = testaudio::TempDir(L"lame-roundtrip");
    int n = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << tc.rate << " Hz, " << tc.channels << " ch, " << tc.kbps << " kbps"
                                        << (tc.crc ? ", CRC" : ""));
        // Three seconds and an odd remainder, so the last chunk is a short one.
        const Pcm pcm = testaudio::Sine(int(tc.rate), tc.channels, tc.rate * 3 + 777);
        // A new file per case, numbered in order, so each decoded result belongs to its own
        // encode.
        const std::wstring path = dir + L"\\out" + std::to_wstring(++n) + L".mp3";
        BE_CONFIG cfg = EngineConfig(tc.rate, tc.mode, tc.kbps);
        // Only the last two cases differ in the checksum flag, both at 48000 Hz and 64 kbit/s.
        cfg.format.LHV1.bCRC = tc.crc;
        ASSERT_EQ(EncodeFile(path, pcm, cfg, tc.tag), BE_ERR_SUCCESSFUL);
        ExpectRoundTrip(path, pcm);
        // Constant bit rate: the size follows the bit rate (plus the tag frame and the padding).
        const double expected = tc.actualKbps * 125.0 * pcm.Frames() / tc.rate;
        EXPECT_NEAR(double(ReadAll(path).size()), expected, expected * 0.15);
    }
}

// Every rate against every bit rate in both channel counts, each on a short input of a third of a
// second plus 111 frames; every encode must succeed and decode back to exactly the input length.
TEST_F(LameEnc, EveryRateAndBitRateOfTheOptionsIsGapless)
{
    const std::wstring dir = testaudio::TempDir(L"lame-sweep");
    // One file is reused and rewritten by every combination.
    const std::wstring path = dir + L"\\sweep.mp3";
    for (DWORD rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}) {
        for (int channels : {1, 2}) {
            const Pcm pcm = testaudio::Sine(int(rate), channels, rate / 3 + 111);
            for (DWORD kbps : {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " ch, " << kbps << " kbps");
                const LONG mode = channels == 1 ? BE_MP3_MODE_MONO : BE_MP3_MODE_JSTEREO;
                ASSERT_EQ(EncodeFile(path, pcm, EngineConfig(rate, mode, kbps)), BE_ERR_SUCCESSFUL);
                Decoded d;
                ASSERT_TRUE(testaudio::DecodeMp3(path, &d));
                EXPECT_EQ(d.Frames(), pcm.Frames());
            }
        }
    }
}

TEST_F(LameEnc, AnEmptyStreamMakesAFileOfNoSamples)
{
    // A join of empty inputs encodes nothing and still ends the stream as usual.
    const std::wstring dir = testaudio::TempDir(L"lame-empty");
    for (DWORD kbps : {32, 128}) {  // our own tag frame, LAME's
        SCOPED_TRACE(kbps);
        const std::wstring path = dir + L"\\empty" + std::to_wstring(kbps) + L".mp3";
        // A sine of zero frames: Feed returns false at once, so the stream goes straight to the
        // flush, close and tag.
        const Pcm none = testaudio::Sine(44100, 2, 0);
        ASSERT_EQ(EncodeFile(path, none, EngineConfig(44100, BE_MP3_MODE_JSTEREO, kbps)), BE_ERR_SUCCESSFUL);
        Decoded d;
        ASSERT_TRUE(testaudio::DecodeMp3(path, &d));
        EXPECT_EQ(d.Frames(), 0u);
    }
}

// Two streams of different rates and channel counts are open together and fed alternately; each
// output must decode as its own input.
TEST_F(LameEnc, TwoStreamsOpenAtOnceStayApart)
{
    const std::wstring dir = testaudio::TempDir(L"lame-two");
    const Pcm a = testaudio::Sine(44100, 2, 100000, 440.0);
    const Pcm b = testaudio::Sine(22050, 1, 60000, 1000.0);
    Session sa, sb;
    ASSERT_EQ(sa.Init(EngineConfig(44100, BE_MP3_MODE_JSTEREO, 128), dir + L"\\a.mp3"), BE_ERR_SUCCESSFUL);
    ASSERT_EQ(sb.Init(EngineConfig(22050, BE_MP3_MODE_MONO, 64), dir + L"\\b.mp3"), BE_ERR_SUCCESSFUL);
    EXPECT_NE(sa.handle(), sb.handle());
    bool moreA = true, moreB = true;
    // A stream that runs out first stops being fed while the other continues.
    while (moreA || moreB) {
        if (moreA) moreA = sa.Feed(a);
        if (moreB) moreB = sb.Feed(b);
    }
    // The streams are finished in the reverse order of their inits.
    EXPECT_EQ(sb.Finish(TagCall::InfoTag), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(sa.Finish(TagCall::InfoTag), BE_ERR_SUCCESSFUL);
    ExpectRoundTrip(dir + L"\\a.mp3", a);
    ExpectRoundTrip(dir + L"\\b.mp3", b);
}

// Four threads each encode three times in a row into their own file; odd-numbered threads use the
// tag call that names only the file.
TEST_F(LameEnc, StreamsOnSeveralThreadsKeepTheirOwnTags)
{
    // beWriteVBRHeader names no stream: each thread must get the one it closed itself.
    const std::wstring dir = testaudio::TempDir(L"lame-threads");
    const Pcm pcm[] = {testaudio::Sine(44100, 2, 150000), testaudio::Sine(22050, 1, 70000),
                       testaudio::Sine(32000, 2, 90000), testaudio::Sine(16000, 1, 50000)};
    const LONG modes[] = {BE_MP3_MODE_JSTEREO, BE_MP3_MODE_MONO, BE_MP3_MODE_STEREO, BE_MP3_MODE_MONO};
    BE_ERR results[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            // A failed round ends that thread's loop and leaves its error in results for the
            // checks after the join.
            for (int round = 0; round < 3 && results[i] == BE_ERR_SUCCESSFUL; ++round)
                results[i] = EncodeFile(dir + L"\\t" + std::to_wstring(i) + L".mp3", pcm[i],
                                        EngineConfig(DWORD(pcm[i].rate), modes[i], 64),
                                        i % 2 ? TagCall::VbrHeader : TagCall::InfoTag);
        });
    }
    // The results and files are read only after every thread has joined.
    for (auto& t : threads) t.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(results[i], BE_ERR_SUCCESSFUL) << i;
        ExpectRoundTrip(dir + L"\\t" + std::to_wstring(i) + L".mp3", pcm[i]);
    }
}

TEST_F(LameEnc, CallsWithABadHandleOrArgumentsFailWithoutHarm)
{
    const std::wstring dir = testaudio::TempDir(L"lame-bad");
    const std::string path = Ansi(dir + L"\\none.mp3");
    std::vector<BYTE> out(16384);
    std::vector<float> left(1152), right(1152);
    DWORD bytes = 0;

    // A stream that went through its whole life, and handles never given out.
    Session done;
    // This stream runs a full life, ending with the tag call, so its handle is afterwards released
    // like one that was never handed out.
    ASSERT_EQ(done.Init(EngineConfig(44100, BE_MP3_MODE_JSTEREO, 128), dir + L"\\done.mp3"), BE_ERR_SUCCESSFUL);
    done.Feed(testaudio::Sine(44100, 2, 5000));
    ASSERT_EQ(done.Finish(TagCall::InfoTag), BE_ERR_SUCCESSFUL);
    // Zero, a value never handed out and the released handle must each be refused by every call
    // that takes a handle.
    for (HBE_STREAM h : {HBE_STREAM(0), HBE_STREAM(0xDEADBEEF), done.handle()}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(Dll().encode(h, 1152, left.data(), right.data(), out.data(), &bytes), BE_ERR_INVALID_HANDLE);
        EXPECT_EQ(Dll().deinit(h, out.data(), &bytes), BE_ERR_INVALID_HANDLE);
        EXPECT_EQ(Dll().close(h), BE_ERR_INVALID_HANDLE);
        EXPECT_EQ(Dll().infoTag(h, path.c_str()), BE_ERR_INVALID_HANDLE);
    }
    // Nothing closed on this thread: beWriteVBRHeader has no stream to write.
    BE_ERR fresh = 0;
    // A fresh thread has closed no stream, so the name-only tag call has no stream to tag there.
    std::thread([&] { fresh = Dll().vbrHeader(path.c_str()); }).join();
    EXPECT_EQ(fresh, BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(Dll().vbrHeader(nullptr), BE_ERR_INVALID_FORMAT_PARAMETERS);

    // Wrong arguments on a good stream change nothing: it still encodes afterwards.
    BE_CONFIG c = EngineConfig(44100, BE_MP3_MODE_STEREO, 128);
    DWORD chunk = 0, buffer = 0;
    HBE_STREAM h = 0;
    ASSERT_EQ(Dll().init(&c, &chunk, &buffer, &h), BE_ERR_SUCCESSFUL);
    out.resize(buffer);
    // A stereo stream needs both channel buffers, the output buffer and the byte count; each null
    // is refused.
    EXPECT_EQ(Dll().encode(h, 1152, left.data(), nullptr, out.data(), &bytes), BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_EQ(Dll().encode(h, 1152, nullptr, right.data(), out.data(), &bytes), BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_EQ(Dll().encode(h, 1152, left.data(), right.data(), nullptr, &bytes), BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_EQ(Dll().encode(h, 1152, left.data(), right.data(), out.data(), nullptr), BE_ERR_INVALID_FORMAT_PARAMETERS);
    // chunk / 2 + 1 is one sample per channel more than a chunk allows.
    EXPECT_EQ(Dll().encode(h, chunk / 2 + 1, left.data(), right.data(), out.data(), &bytes),
              BE_ERR_INVALID_FORMAT_PARAMETERS)
        << "more than a chunk could overrun the output buffer";
    // The test still expects the stream to work after this, so this refusal must not release it.
    EXPECT_EQ(Dll().infoTag(h, path.c_str()), BE_ERR_INVALID_HANDLE) << "no tag before the flush";
    // Zero samples with null channel buffers is accepted and writes nothing.
    EXPECT_EQ(Dll().encode(h, 0, nullptr, nullptr, out.data(), &bytes), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(Dll().encode(h, 1152, left.data(), right.data(), out.data(), &bytes), BE_ERR_SUCCESSFUL);
    // Garbage samples are the caller's fault too; they encode as silence.
    std::fill(left.begin(), left.end(), std::nanf(""));
    std::fill(right.begin(), right.end(), HUGE_VALF);
    EXPECT_EQ(Dll().encode(h, 1152, left.data(), right.data(), out.data(), &bytes), BE_ERR_SUCCESSFUL);
    // The flush with a null output buffer is refused and must leave the stream able to flush
    // afterwards.
    EXPECT_EQ(Dll().deinit(h, nullptr, &bytes), BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_EQ(Dll().deinit(h, out.data(), &bytes), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(Dll().encode(h, 1152, left.data(), right.data(), out.data(), &bytes), BE_ERR_INVALID_HANDLE)
        << "no encoding after the flush";
    // A null name after the flush but before the close is refused and leaves the stream to be
    // closed normally.
    EXPECT_EQ(Dll().infoTag(h, nullptr), BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_EQ(Dll().close(h), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(Dll().close(h), BE_ERR_INVALID_HANDLE) << "closed once only";
    // The tag call on a file that does not exist fails, yet it still releases the stream, as the
    // next line checks.
    EXPECT_EQ(Dll().infoTag(h, path.c_str()), BE_ERR_FILE_ACCESS) << "the file does not exist";
    EXPECT_EQ(Dll().infoTag(h, path.c_str()), BE_ERR_INVALID_HANDLE) << "the tag call released the stream";

    // A closed stream whose caller has no file name for the tag is released by the tag call anyway.
    ASSERT_EQ(Dll().init(&c, &chunk, &buffer, &h), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(Dll().deinit(h, out.data(), &bytes), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(Dll().close(h), BE_ERR_SUCCESSFUL);
    // After the close, a null name is refused but releases the stream as well.
    EXPECT_EQ(Dll().infoTag(h, nullptr), BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_EQ(Dll().infoTag(h, path.c_str()), BE_ERR_INVALID_HANDLE) << "released without a name";

    // Closed after an encoding error, without the flush: released at once, no tag to write.
    ASSERT_EQ(Dll().init(&c, &chunk, &buffer, &h), BE_ERR_SUCCESSFUL);
    // Closed with no flush at all: the stream is released by the close itself.
    EXPECT_EQ(Dll().close(h), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(Dll().infoTag(h, path.c_str()), BE_ERR_INVALID_HANDLE);
}

TEST_F(LameEnc, InfoTagGoesOnlyIntoTheStreamsOwnBlankFrame)
{
    const std::wstring dir = testaudio::TempDir(L"lame-tag");
    const Pcm pcm = testaudio::Sine(44100, 2, 50000);
    const Pcm other = testaudio::Sine(22050, 1, 20000);
    // Ten header bytes followed by 64 zero bytes, used as the prefix in the ID3v2 case.
    const std::string id3 = std::string("ID3\x03\x00\x00\x00\x00\x00\x40", 10) + std::string(64, '\0');
    struct Case {
        const char* name;
        // Replaces the encoded file before the tag call; empty: leave it.
        std::function<std::vector<char>(const std::vector<char>&)> replace;
        BE_ERR expected;
        bool decodesGapless;
    };
    const Case cases[] = {
        {"its own file", nullptr, BE_ERR_SUCCESSFUL, true},
        {"behind an ID3v2 tag",
         [&](const std::vector<char>& mine) {
             std::vector<char> v(id3.begin(), id3.end());
             v.insert(v.end(), mine.begin(), mine.end());
             return v;
         },
         BE_ERR_SUCCESSFUL, true},
        {"some other MP3",
         [&](const std::vector<char>&) {
             testaudio::WriteMp3(dir + L"\\other.mp3", other, 32);
             return ReadAll(dir + L"\\other.mp3");
         },
         BE_ERR_FILE_ACCESS, false},
        {"a text file", [](const std::vector<char>&) { return std::vector<char>(5000, 'x'); }, BE_ERR_FILE_ACCESS,
         false},
        {"an empty file", [](const std::vector<char>&) { return std::vector<char>(); }, BE_ERR_FILE_ACCESS, false},
    };
    int n = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::wstring path = dir + L"\\tag" + std::to_wstring(++n) + L".mp3";
        Session s;
        ASSERT_EQ(s.Init(EngineConfig(44100, BE_MP3_MODE_JSTEREO, 128), path), BE_ERR_SUCCESSFUL);
        while (s.Feed(pcm)) {
        }
        // Close without the tag, so the replacement sees the complete encoded file.
        s.Close();
        if (tc.replace) WriteAll(path, tc.replace(ReadAll(path)));
        // The snapshot taken after any replacement is what a refused tag call must leave
        // unchanged.
        const std::vector<char> before = ReadAll(path);

        EXPECT_EQ(Dll().infoTag(s.handle(), Ansi(path).c_str()), tc.expected);
        // A second tag call fails with an invalid handle whether the first succeeded or not.
        EXPECT_EQ(Dll().infoTag(s.handle(), Ansi(path).c_str()), BE_ERR_INVALID_HANDLE) << "released either way";
        if (tc.decodesGapless)
            ExpectRoundTrip(path, pcm);
        else
            EXPECT_EQ(ReadAll(path), before) << "a file that is not the stream's output stays untouched";
    }
}

TEST_F(LameEnc, InfoTagTakesAnAnsiPathWithNonAsciiLetters)
{
    const std::wstring dir = testaudio::TempDir(L"lame-ansi");
    const std::wstring path = dir + L"\\Caf\u00e9 \u00c5ngstr\u00f6m.mp3";
    // The test is skipped where Ansi gives an empty string, that is where the name has no exact
    // form in the current ANSI code page.
    if (Ansi(path).empty()) GTEST_SKIP() << "the ANSI code page has not these letters";
    const Pcm pcm = testaudio::Sine(44100, 2, 30000);
    ASSERT_EQ(EncodeFile(path, pcm, EngineConfig(44100, BE_MP3_MODE_JSTEREO, 128)), BE_ERR_SUCCESSFUL);
    ExpectRoundTrip(path, pcm);
}

TEST_F(LameEnc, WideInfoTagTakesAnyName)
{
    // Cyrillic and CJK together: no 8-bit code page but UTF-8 holds both.
    const std::wstring dir = testaudio::TempDir(L"lame-wide");
    const std::wstring path = dir + L"\\\u041F\u0435\u0441\u043D\u044F \u6B4C.mp3";
    // The wide tag entry point is looked up separately; it is not in the LameDll record.
    const auto infoTagW = BeGetProc<BEWRITEINFOTAGW>(Dll().module, TEXT_BEWRITEINFOTAGW);
    ASSERT_NE(infoTagW, nullptr);
    const Pcm pcm = testaudio::Sine(44100, 2, 30000);
    Session s;
    ASSERT_EQ(s.Init(EngineConfig(44100, BE_MP3_MODE_JSTEREO, 128), path), BE_ERR_SUCCESSFUL);
    while (s.Feed(pcm)) {
    }
    s.Close();
    // The wide call takes the path as it is, without the ANSI conversion used elsewhere.
    EXPECT_EQ(infoTagW(s.handle(), path.c_str()), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(infoTagW(s.handle(), path.c_str()), BE_ERR_INVALID_HANDLE) << "the tag call released the stream";
    ExpectRoundTrip(path, pcm);

    // An empty name after the close releases the stream, as with the 8-bit call.
    Session t;
    ASSERT_EQ(t.Init(EngineConfig(44100, BE_MP3_MODE_JSTEREO, 128), dir + L"\\b.mp3"), BE_ERR_SUCCESSFUL);
    // Close without feeding any input; the wide tag call then gets an empty name.
    t.Close();
    EXPECT_EQ(infoTagW(t.handle(), L""), BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_EQ(infoTagW(t.handle(), path.c_str()), BE_ERR_INVALID_HANDLE);
}

}  // namespace
