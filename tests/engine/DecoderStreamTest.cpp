// Valid MP3 files that are more than one plain stream: parts joined end to end with their tags
// between them, and streams whose format changes on the way. The decoder hands on exactly what
// libmpg123 decodes from them, and says nothing of damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EngineHarness.h"
#include "MpegStream.h"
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

// A file as bytes laid end to end: parts and tags.
struct Piece {
    bool isPart;
    Part part;
    Bytes tag;
};
Piece P(int rate, int channels, Mp3Options options = Cbr(128), double freq = 440.0)
{
    return {true, {rate, channels, options, freq}, {}};
}
Piece T(const Bytes& tag) { return {false, {}, tag}; }

class DecoderStreams : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitEngineGlobals();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_dir = testaudio::TempDir(std::wstring(name.begin(), name.end()));
    }

    // Decodes `path` through the decoder stage, as a task whose source is `rate` and `channels`.
    std::vector<int32_t> DecodeWithEngine(const std::wstring& path, int rate, int channels, RunRecord* rec)
    {
        Pcm format;
        format.rate = rate;
        format.channels = channels;
        CConversionTask task = MakeTask(path, format, m_dir + L"\\out.mp3");
        BOOL decoded = FALSE;
        *rec = RunOnWorker(CONV_MODE_SPLIT, [&](CConvRunState&) { decoded = task.DecodeToRing(); });
        EXPECT_TRUE(decoded);
        std::vector<int32_t> out(g_pDecoderRing->Readable());
        g_pDecoderRing->Read(out.data(), uint32_t(out.size()));
        return out;
    }

    std::wstring m_dir;
};

TEST_F(DecoderStreams, ValidFilesDecodeAsLibmpg123DecodesThem)
{
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
    };
    const Bytes v1 = Id3v1(), v23utf16 = Id3v2(3, 1), v23latin = Id3v2(3, 0, 64);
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
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file;
        double seconds = 0;
        for (const Piece& piece : c.pieces) {
            if (!piece.isPart) {
                Append(file, piece.tag);
                continue;
            }
            Append(file, EncodePart(m_dir, piece.part));
            seconds += 1.5;
        }
        const Part& first = c.pieces[c.pieces[0].isPart ? 0 : 1].part;
        const std::wstring path = m_dir + L"\\joined" + std::to_wstring(++k) + L".mp3";
        WriteFileBytes(path, file);

        Decoded reference;
        ASSERT_TRUE(DecodeMp3As(path, first.rate, first.channels, &reference));
        const std::vector<int32_t>& expected = reference.samples;
        // libmpg123 itself loses nothing of these files: every part is there.
        EXPECT_GE(double(expected.size()), 0.98 * seconds * first.rate * first.channels);
        RunRecord rec;
        const std::vector<int32_t> got = DecodeWithEngine(path, first.rate, first.channels, &rec);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << "the samples differ";
        EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
        for (const LogLine& l : rec.logs) EXPECT_NE(l.text.find(L"Skipped "), 0u) << testaudio::ToUtf8(l.text);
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
    std::vector<size_t> frames;  // where each frame begins
    for (size_t at = 0; at + 4 <= clean.size();) {
        const CMpegFrameHeader h = CMpegFrameHeader::From(&clean[at]);
        ASSERT_TRUE(h.Valid()) << at;
        frames.push_back(at);
        at += size_t(h.Size());
    }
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
        int skips = 0;
        for (const LogLine& l : rec.logs) {
            long long bytes = 0;
            if (swscanf(l.text.c_str(), L"Skipped %lld bytes", &bytes) != 1) continue;
            ++skips;
            EXPECT_EQ(bytes, (long long)(frames[i + 1] - frames[i]));
        }
        EXPECT_EQ(skips, 1);
    }
}

}  // namespace
