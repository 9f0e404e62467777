// Valid MP3 files that are more than one plain stream: parts joined end to end with their tags
// between them, and streams whose format changes on the way. The decoder hands on exactly what
// libmpg123 decodes from them, and says nothing of damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "EngineHarness.h"
#include "MpegStream.h"
#include "Mpg123File.h"
#include "TestTags.h"

using namespace enginetest;
using namespace testaudio;

namespace {

// One part: a tone of its own in its own format, encoded with the info frame LAME writes.
struct Part {
    int rate;
    int channels;
    Mp3Options options;
    double freq;
};

Bytes EncodePart(const std::wstring& dir, const Part& part)
{
    const std::wstring path = dir + L"\\part.mp3";
    const Pcm pcm = testaudio::Sine(part.rate, part.channels, size_t(part.rate * 1.5), part.freq);
    EXPECT_TRUE(testaudio::WriteMp3(path, pcm, part.options));
    return ReadFileBytes(path);
}

Mp3Options Cbr(int kbps)
{
    Mp3Options o;
    o.kbps = kbps;
    return o;
}
// CBR at 128 kbit/s with one option switched on.
Mp3Options With(bool Mp3Options::*option)
{
    Mp3Options o;
    o.*option = true;
    return o;
}

Mp3Options FreeFormat(int kbps)
{
    Mp3Options o;
    o.kbps = kbps;
    o.freeFormat = true;
    return o;
}

// A file as bytes laid end to end: parts, parts cut short, and tags.
struct Piece {
    enum Kind { Whole, CutShort, Tag, HiddenTag } kind;
    Part part;
    size_t missing;  // a part cut short: the bytes its last frame lacks
    Bytes tag;
};
Piece P(int rate, int channels, Mp3Options options = Cbr(128), double freq = 440.0)
{
    return {Piece::Whole, {rate, channels, options, freq}, 0, {}};
}
// A part whose last frame lacks `missing` bytes, as an interrupted copy leaves it.
Piece Cut(const Piece& whole, size_t missing) { return {Piece::CutShort, whole.part, missing, {}}; }
Piece T(const Bytes& tag) { return {Piece::Tag, {}, 0, tag}; }
// A tag that libmpg123 doesn't pass over by itself, holding bytes that pass for frames: it would
// resynchronise on them and decode noise. What it should decode is what it decodes when the
// bytes of the tag that it reads where a frame should begin are zeros.
Piece Hidden(const Bytes& tag) { return {Piece::HiddenTag, {}, 0, tag}; }

// Where each frame of `bytes` begins, by their headers from the first byte on up to one that is
// not valid; `*end` receives where the last of them ends, as its header has it.
std::vector<size_t> FrameStarts(const Bytes& bytes, size_t* end)
{
    std::vector<size_t> starts;
    *end = 0;
    for (size_t at = 0; at + 4 <= bytes.size();) {
        const CMpegFrameHeader h = CMpegFrameHeader::From(&bytes[at]);
        if (!h.Valid()) break;
        starts.push_back(at);
        *end = at += size_t(h.Size());
    }
    return starts;
}

// MP3 bytes in a RIFF/WAVE file whose data chunk ends in its pad byte: an ID3v2 tag in front makes
// their count odd.
Bytes RiffWithPadByte(const Bytes& mp3)
{
    Bytes tag = Id3v2(3, 0);
    if ((tag.size() + mp3.size()) % 2 == 0) tag = Id3v2(3, 0, 1);
    return RiffWave(Concat(tag, mp3), false);
}
Bytes RiffWithList(const Bytes& mp3) { return RiffWave(mp3, true); }

// The bytes of each "Skipped N bytes of damaged data ..." line of a run, in order.
std::vector<long long> SkippedBytes(const RunRecord& rec)
{
    std::vector<long long> skips;
    for (const LogLine& l : rec.logs) {
        long long bytes = 0;
        if (swscanf(l.text.c_str(), L"Skipped %lld bytes", &bytes) == 1) skips.push_back(bytes);
    }
    return skips;
}

class DecoderStreams : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitEngineGlobals();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_dir = testaudio::TempDir(std::wstring(name.begin(), name.end()));
    }

    // Decodes `path` through the decoder stage, as a task whose source is `rate` and `channels`;
    // with a cut length, the section from `cutStart` (both in interleaved samples).
    std::vector<int32_t> DecodeWithEngine(const std::wstring& path, int rate, int channels, RunRecord* rec,
                                          uint64_t cutStart = 0, uint64_t cutLength = 0)
    {
        Pcm format;
        format.rate = rate;
        format.channels = channels;
        CConversionTask task = MakeTask(path, format, m_dir + L"\\out.mp3");
        task.m_nCutStart = cutStart;
        task.m_nCutLength = cutLength;
        BOOL decoded = FALSE;
        std::vector<int32_t> out;
        *rec = RunOnWorker(CONV_MODE_SPLIT, [&](CConvRunState&) {
            // Emptied as it fills, as the encoder would: a long file does not fit the ring.
            std::atomic<bool> done(false);
            std::thread reader([&] {
                for (;;) {
                    const bool last = done.load();
                    const size_t n = g_pDecoderRing->Readable();
                    out.resize(out.size() + n);
                    g_pDecoderRing->Read(out.data() + out.size() - n, uint32_t(n));
                    if (last) break;
                    if (!n) Sleep(1);
                }
            });
            decoded = task.DecodeToRing();
            done = true;
            reader.join();
        });
        EXPECT_TRUE(decoded);
        return out;
    }

    // The length in samples per channel that the frames of `path` give, as the file list counts it.
    static long long CountedLength(const std::wstring& path, int rate, int channels)
    {
        mpg123_handle* mh = reinterpret_cast<mpg123_handle*>(g_hDecoder);
        mpg123_format_none(mh);
        mpg123_format(mh, rate, channels, MPG123_ENC_SIGNED_32);
        CMpg123File file;
        long r = 0;
        int c = 0, e = 0;
        if (!file.Open(mh, path.c_str()) || mpg123_getformat(mh, &r, &c, &e) != MPG123_OK) return -1;
        return file.CountedLength();
    }

    std::wstring m_dir;
};

TEST_F(DecoderStreams, ValidFilesDecodeAsLibmpg123DecodesThem)
{
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        Bytes (*wrap)(const Bytes&) = nullptr;  // what the file is wrapped in, if anything
    };
    const Bytes v1 = Id3v1(), v23utf16 = Id3v2(3, 1), v23latin = Id3v2(3, 0, 64);
    const size_t kB = 1024;
    const Case cases[] = {
        {"ID3v2 and ID3v1 on both parts, UTF-16 text",
         {T(v23utf16), P(44100, 2), T(Concat(v1, v23utf16)), P(44100, 2, Cbr(128), 660.0), T(v1)}},
        {"ID3v1 only on the first part, UTF-16 ID3v2 on the second",
         {P(44100, 2), T(Concat(v1, v23utf16)), P(44100, 2, Cbr(128), 660.0)}},
        {"ID3v1 alone between", {P(44100, 2), T(v1), P(44100, 2, Cbr(128), 660.0)}},
        {"zeros after ID3v1 and ID3v2, outside them",
         {P(44100, 2), T(Concat(Concat(v1, Bytes(700, 0)), Concat(v23latin, Bytes(1000, 0)))), P(44100, 2, Cbr(128), 660.0)}},
        {"ID3v2.2 in UCS-2 between", {P(44100, 2), T(Id3v2(2, 1)), P(44100, 2, Cbr(128), 660.0)}},
        {"ID3v2.3 in Latin-1 with padding between", {P(44100, 2), T(v23latin), P(44100, 2, Cbr(128), 660.0)}},
        {"ID3v2.4 in UTF-16 big-endian between", {P(44100, 2), T(Id3v2(4, 2)), P(44100, 2, Cbr(128), 660.0)}},
        {"ID3v2.4 in UTF-8 with a footer between",
         {P(44100, 2), T(Id3v2(4, 3, 0, true)), P(44100, 2, Cbr(128), 660.0)}},
        {"APEv2 with its header between", {P(44100, 2), T(Ape(2000, true)), P(44100, 2, Cbr(128), 660.0)}},
        {"APEv2 without a header, then ID3v1, between",
         {P(44100, 2), T(Concat(Ape(2000, false), v1)), P(44100, 2, Cbr(128), 660.0)}},
        {"APEv1 between", {P(44100, 2), T(Ape(1000, false)), P(44100, 2, Cbr(128), 660.0)}},
        {"Lyrics3 version 2 and ID3v1 between", {P(44100, 2), T(Lyrics3(2)), P(44100, 2, Cbr(128), 660.0)}},
        {"Lyrics3 version 1 and ID3v1 between", {P(44100, 2), T(Lyrics3(1)), P(44100, 2, Cbr(128), 660.0)}},
        {"44.1 kHz then 48 kHz", {P(44100, 2), P(48000, 2, Cbr(128), 660.0)}},
        {"44.1 kHz then 48 kHz with tags between", {P(44100, 2), T(Concat(v1, v23utf16)), P(48000, 2, Cbr(128), 660.0)}},
        {"stereo then mono", {P(44100, 2), P(44100, 1, Cbr(64), 660.0)}},
        {"mono then stereo with tags between", {P(44100, 1, Cbr(64)), T(Concat(v1, v23utf16)), P(44100, 2, Cbr(128), 660.0)}},
        {"MPEG-1, then MPEG-2, then MPEG-2.5",
         {P(32000, 2), P(22050, 2, Cbr(64), 660.0), P(11025, 2, Cbr(32), 330.0)}},
        {"128 kbit/s then 320 kbit/s", {P(44100, 2), P(44100, 2, Cbr(320), 660.0)}},
        {"VBR then CBR, with their info frames", {P(44100, 2, With(&Mp3Options::vbr)), P(44100, 2, Cbr(128), 660.0)}},
        {"plain stereo then joint stereo", {P(44100, 2, With(&Mp3Options::stereo)), P(44100, 2, Cbr(128), 660.0)}},
        {"frames with a CRC, then without, then with",
         {P(44100, 2, With(&Mp3Options::crc)), P(44100, 2, Cbr(128), 660.0), P(44100, 2, With(&Mp3Options::crc), 880.0)}},
        {"all three tags at the end of one file", {T(v23utf16), P(44100, 2), T(Concat(Ape(2000, true), v1))}},
        // A part cut short (an interrupted copy, an old splitter) before a part whose ID3v2 tag
        // carries a cover: the next frame should begin inside that tag, which began before it.
        {"a part cut short before a 300 KB cover",
         {Cut(P(44100, 2), 100), Hidden(Id3v2Picture(300 * kB)), P(44100, 2, Cbr(128), 660.0)}},
        {"a part cut short before ID3v1 and a 1.5 MB cover",
         {Cut(P(44100, 2), 200), Hidden(Concat(v1, Id3v2Picture(1536 * kB))), P(44100, 2, Cbr(128), 660.0)}},
        {"a free-format part after a normal one", {P(44100, 2), P(44100, 2, FreeFormat(400), 660.0)}},
        {"a normal part after a free-format one", {P(44100, 2, FreeFormat(400)), P(44100, 2, Cbr(128), 660.0)}},
        {"an APE tag without a header and with a 200 KB cover between",
         {P(44100, 2), Hidden(Ape(2000, false, 200 * kB)), P(44100, 2, Cbr(128), 660.0)}},
        {"an APE tag without a header and with a 1.5 MB cover at the end",
         {P(44100, 2), Hidden(Concat(Ape(2000, false, 1536 * kB), v1))}},
        {"in a RIFF/WAVE file, with the data chunk's pad byte", {P(44100, 2)}, RiffWithPadByte},
        {"in a RIFF/WAVE file, with a LIST chunk after the data", {P(44100, 2)}, RiffWithList},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file, reference;
        double seconds = 0;
        size_t frameEnd = 0;  // where the last part's last frame ends, as its header has it
        for (const Piece& piece : c.pieces) {
            if (piece.kind == Piece::Tag || piece.kind == Piece::HiddenTag) {
                const size_t at = file.size();
                Append(file, piece.tag);
                Append(reference, piece.tag);
                if (piece.kind == Piece::HiddenTag)
                    std::fill(reference.begin() + ptrdiff_t(std::max(at, frameEnd)), reference.end(), 0);
                continue;
            }
            Bytes part = EncodePart(m_dir, piece.part);
            size_t partEnd = 0;
            FrameStarts(part, &partEnd);
            frameEnd = file.size() + partEnd;
            part.resize(part.size() - piece.missing);
            Append(file, part);
            Append(reference, part);
            seconds += 1.5;
        }
        if (c.wrap) {
            file = c.wrap(file);
            reference = c.wrap(reference);
        }
        const Part& first = c.pieces[c.pieces[0].kind == Piece::Whole || c.pieces[0].kind == Piece::CutShort ? 0 : 1].part;
        const std::wstring path = m_dir + L"\\joined" + std::to_wstring(++k) + L".mp3";
        const std::wstring referencePath = m_dir + L"\\reference.mp3";
        WriteFileBytes(path, file);
        WriteFileBytes(referencePath, reference);

        Decoded decoded;
        ASSERT_TRUE(DecodeMp3As(referencePath, first.rate, first.channels, &decoded, file == reference ? 1024 * 1024 : -1));
        const std::vector<int32_t>& expected = decoded.samples;
        // libmpg123 itself loses nothing of these files: every part is there.
        EXPECT_GE(double(expected.size()), 0.98 * seconds * first.rate * first.channels);
        RunRecord rec;
        const std::vector<int32_t> got = DecodeWithEngine(path, first.rate, first.channels, &rec);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << "the samples differ";
        EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
        for (const LogLine& l : rec.logs) EXPECT_NE(l.text.find(L"Skipped "), 0u) << testaudio::ToUtf8(l.text);
        // Counted frame by frame, as the file list counts such files, the length is what is decoded.
        EXPECT_EQ(CountedLength(path, first.rate, first.channels) * first.channels, (long long)expected.size());
    }
}

// A frame whose sync word is broken costs that frame and nothing more, wherever it is: libmpg123
// resynchronises through its body, where bytes that pass for a header are not taken for audio.
TEST_F(DecoderStreams, OneFrameWithABrokenSyncWordCostsThatFrameOnly)
{
    const Bytes clean = EncodePart(m_dir, {44100, 2, Cbr(128), 440.0});
    RunRecord rec;
    const std::wstring cleanPath = m_dir + L"\\clean.mp3";
    WriteFileBytes(cleanPath, clean);
    const std::vector<int32_t> whole = DecodeWithEngine(cleanPath, 44100, 2, &rec);
    size_t end = 0;
    const std::vector<size_t> frames = FrameStarts(clean, &end);
    ASSERT_EQ(end, clean.size()) << "every frame is whole";
    const size_t kFrame = 1152 * 2;
    for (size_t i = 5; i + 5 < frames.size(); i += 3) {
        SCOPED_TRACE("frame " + std::to_string(i));
        Bytes broken = clean;
        broken[frames[i]] = 0x00;
        const std::wstring path = m_dir + L"\\broken.mp3";
        WriteFileBytes(path, broken);
        const std::vector<int32_t> got = DecodeWithEngine(path, 44100, 2, &rec);
        EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
        EXPECT_GE(got.size() + kFrame, whole.size());
        EXPECT_LE(got.size(), whole.size());
        // Everything before the broken frame is as it was (frame 0 is the info frame).
        const size_t before = (i - 2) * kFrame;
        ASSERT_GE(got.size(), before);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + ptrdiff_t(before), whole.begin()));
        EXPECT_EQ(SkippedBytes(rec), std::vector<long long>{(long long)(frames[i + 1] - frames[i])});
    }
}

// In free format the frame headers give no size; libmpg123 finds it once, by the next header. Its
// frames are checked as any others: random bytes in such a stream are skipped, not decoded.
TEST_F(DecoderStreams, DamageInAFreeFormatStreamIsSkippedAsInAnyOther)
{
    const Bytes clean = EncodePart(m_dir, {44100, 2, FreeFormat(400), 440.0});
    const std::wstring cleanPath = m_dir + L"\\clean.mp3";
    WriteFileBytes(cleanPath, clean);
    RunRecord rec;
    const std::vector<int32_t> whole = DecodeWithEngine(cleanPath, 44100, 2, &rec);
    ASSERT_GT(whole.size(), 44100u * 2);

    Bytes damaged = clean;
    const Bytes garbage = PictureBytes(20 * 1024);
    damaged.insert(damaged.begin() + ptrdiff_t(clean.size() / 2), garbage.begin(), garbage.end());
    const std::wstring path = m_dir + L"\\damaged.mp3";
    WriteFileBytes(path, damaged);
    const std::vector<int32_t> got = DecodeWithEngine(path, 44100, 2, &rec);
    EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
    // At most the frame the garbage went into is lost; nothing is made up of the garbage.
    EXPECT_LE(got.size(), whole.size());
    EXPECT_GE(got.size() + 1152 * 2, whole.size());
    const size_t before = whole.size() / 2 - 2 * 1152 * 2;
    ASSERT_GE(got.size(), before);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + ptrdiff_t(before), whole.begin()));
    const std::vector<long long> skips = SkippedBytes(rec);
    ASSERT_EQ(skips.size(), 1u);
    EXPECT_GE(skips[0], (long long)garbage.size());
}

// Noise of its own for each part, so that a stretch of the decode matches it in one place only.
Bytes EncodeNoise(const std::wstring& dir, int rate, int channels, double seconds, int kbps, unsigned seed)
{
    Pcm pcm;
    pcm.rate = rate;
    pcm.channels = channels;
    pcm.samples.resize(size_t(seconds * rate) * size_t(channels));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(-8000, 8000);
    for (int16_t& sample : pcm.samples) sample = int16_t(level(random));
    const std::wstring path = dir + L"\\noise.mp3";
    EXPECT_TRUE(testaudio::WriteMp3(path, pcm, Cbr(kbps)));
    return ReadFileBytes(path);
}

// Two decodes of the same frames that began at different places differ by rounding alone.
const int32_t kRounding = 1 << 12;

// Whether `section` is `whole` from interleaved sample `from` on, give or take rounding.
bool SectionMatches(const std::vector<int32_t>& section, const std::vector<int32_t>& whole, size_t from)
{
    if (from + section.size() > whole.size()) return false;
    for (size_t i = 0; i < section.size(); ++i)
        if (std::abs(int64_t(section[i]) - int64_t(whole[from + i])) > kRounding) return false;
    return true;
}

// Where in `whole` (in seconds of `rate`) `section` begins: the place within two seconds of
// `asked` where its first samples are nearest.
double WhereSectionBegins(const std::vector<int32_t>& section, const std::vector<int32_t>& whole, int rate,
                          int channels, double asked)
{
    const size_t window = std::min<size_t>(section.size(), 512);
    const long long around = (long long)std::llround(asked * rate);
    double best = -1, nearest = 1e300;
    for (long long at = std::max(0LL, around - 2 * rate); at < around + 2 * rate; ++at) {
        const size_t from = size_t(at) * size_t(channels);
        if (from + window > whole.size()) break;
        double distance = 0;
        for (size_t i = 0; i < window && distance < nearest; ++i) distance += std::abs(double(section[i]) - double(whole[from + i]));
        if (distance < nearest) {
            nearest = distance;
            best = double(at) / rate;
        }
    }
    return best;
}

}  // namespace

// A cut section is the audio the slider shows: what libmpg123 decodes of the whole file in the
// first frame's format, from the asked start on, whatever the formats of the frames before it.
TEST_F(DecoderStreams, CutSectionIsWhatLibmpg123DecodesFromItsStart)
{
    struct NoisePart {
        int rate;
        int channels;
        double seconds;
        int kbps;
    };
    struct Case {
        const char* name;
        std::vector<NoisePart> parts;
        std::vector<double> starts;  // seconds of the whole decode
    };
    const Case cases[] = {
        {"a plain file", {{44100, 2, 10, 128}}, {0.0, 0.5, 4.0, 9.0}},
        {"one format joined", {{44100, 2, 6, 128}, {44100, 2, 5, 128}}, {2.0, 5.99, 6.0, 6.5, 9.0}},
        {"stereo then mono", {{44100, 2, 6, 128}, {44100, 1, 5, 64}}, {2.0, 6.0, 8.0}},
        {"44.1 kHz then 48 kHz", {{44100, 2, 8, 128}, {48000, 2, 6, 128}}, {3.0, 7.99, 8.0, 8.02, 11.0}},
        {"MPEG-2, then 48 kHz, then 44.1 kHz", {{22050, 2, 4, 64}, {48000, 2, 3, 128}, {44100, 2, 3, 128}},
         {1.0, 4.5, 8.0}},
        {"MPEG-2.5 mono, then MPEG-2", {{11025, 1, 3, 48}, {22050, 1, 3, 64}}, {1.0, 3.5, 5.0}},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file;
        unsigned seed = 1;
        for (const NoisePart& part : c.parts)
            Append(file, EncodeNoise(m_dir, part.rate, part.channels, part.seconds, part.kbps, seed++));
        const std::wstring path = m_dir + L"\\joined" + std::to_wstring(++k) + L".mp3";
        WriteFileBytes(path, file);
        const int rate = c.parts[0].rate, channels = c.parts[0].channels;
        Decoded whole;
        ASSERT_TRUE(DecodeMp3As(path, rate, channels, &whole));

        for (double start : c.starts) {
            SCOPED_TRACE("from " + std::to_string(start) + " s");
            const uint64_t from = uint64_t(std::llround(start * rate)) * uint64_t(channels);
            const uint64_t length = std::min<uint64_t>(uint64_t(rate) * uint64_t(channels), whole.samples.size() - from);
            RunRecord rec;
            std::vector<int32_t> section = DecodeWithEngine(path, rate, channels, &rec, from, length);
            EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
            ASSERT_GE(section.size(), length);
            section.resize(size_t(length));
            EXPECT_TRUE(SectionMatches(section, whole.samples, size_t(from)))
                << "the section begins at " << WhereSectionBegins(section, whole.samples, rate, channels, start) << " s";
        }
    }
}

// libmpg123 seeks back to a frame it has indexed and reads on from there. Damage far behind the
// cut (the reader has long blanked it on the way there) must read as it did on the way forward,
// or libmpg123 takes a frame header in it for a frame and counts the frames after it wrong. The
// index holds every eighth frame here; the damage lies between the indexed frame and the cut.
TEST_F(DecoderStreams, CutBeyondDamageIsWhatTheDecoderDecodesThere)
{
    for (int firstRate : {44100, 48000}) {
        SCOPED_TRACE(firstRate);
        const Bytes first = EncodeNoise(m_dir, firstRate, 1, 5.0, 64, 1);
        const Bytes part = EncodeNoise(m_dir, 44100, 1, 5.0, 64, 2);
        Bytes file = first;
        for (int i = 0; i < 24; ++i) Append(file, part);
        // Where each frame begins; libmpg123 numbers them from the second.
        size_t end = 0;
        const std::vector<size_t> frames = FrameStarts(file, &end);
        ASSERT_EQ(end, file.size()) << "every frame is whole";
        // Frame `number` is followed by `bytes`.
        const auto insertAfter = [&](size_t number, const Bytes& bytes) {
            file.insert(file.begin() + ptrdiff_t(frames[number + 2]), bytes.begin(), bytes.end());
        };
        std::mt19937 random(5);
        const auto garbage = [&](size_t n) {
            Bytes bytes(n);
            for (unsigned char& byte : bytes) byte = (unsigned char)(random() % 0xFF);  // no 0xFF: no sync word
            return bytes;
        };
        const size_t indexed = 4416;  // a multiple of the index's step, past its first 4000 frames
        const size_t cut = indexed + 8;
        ASSERT_LT(cut + 10, frames.size());
        // From the back, so that the frames before stay where they are: a stretch of damage ahead
        // of the cut that makes the reader forget the first, then one with a sound frame header
        // in it, which libmpg123 would take for a frame.
        insertAfter(indexed + 4, garbage(200));
        insertAfter(indexed + 2, garbage(100 * 1024));
        Bytes header(file.begin() + ptrdiff_t(frames[indexed + 1]), file.begin() + ptrdiff_t(frames[indexed + 2]));
        const Bytes body = garbage(header.size() - 4);
        std::copy(body.begin(), body.end(), header.begin() + 4);
        insertAfter(indexed, Concat(Concat(garbage(300), header), garbage(100)));
        const std::wstring path = m_dir + L"\\damaged.mp3";
        WriteFileBytes(path, file);

        RunRecord rec;
        const std::vector<int32_t> whole = DecodeWithEngine(path, firstRate, 1, &rec);
        EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
        EXPECT_FALSE(SkippedBytes(rec).empty()) << "the damage is passed over";
        // The first part's frames after the trimmed delay, then every frame whole.
        const size_t firstFrames = size_t(std::count_if(frames.begin(), frames.end(), [&](size_t at) { return at < first.size(); })) - 1;
        const double perFrame = 1152.0 * firstRate / 44100;
        const uint64_t from = uint64_t(firstRate * 5 + double(cut - firstFrames) * perFrame + 300);
        const uint64_t length = uint64_t(firstRate);
        std::vector<int32_t> section = DecodeWithEngine(path, firstRate, 1, &rec, from, length);
        EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
        ASSERT_GE(section.size(), length);
        section.resize(size_t(length));
        EXPECT_TRUE(SectionMatches(section, whole, size_t(from)))
            << "the section begins at " << WhereSectionBegins(section, whole, firstRate, 1, double(from) / firstRate)
            << " s instead of " << double(from) / firstRate << " s";
    }
}
