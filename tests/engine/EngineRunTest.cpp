// Whole tasks through the engine: every output piece is decoded again (gapless) and its length
// compared with the piece limit, which also proves the encoder's info tag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>

#include "EngineHarness.h"
#include "Settings.h"
#include "TextConvert.h"

using namespace enginetest;
using testaudio::Decoded;
using testaudio::Pcm;

namespace {

class EngineRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitEngineGlobals();
        // No test may block on a real message box.
        m_boxes = 0;
        m_hook.reset(new CAfxMessageBoxHookScope([this](HWND, LPCTSTR text, LPCTSTR, UINT) {
            ++m_boxes;
            m_lastBox = text;
            return IDOK;
        }));
    }
    void TearDown() override
    {
        m_hook.reset();
        g_pszEncoderLibrary = L"lame_enc.dll";
    }

    // Writes `pcm` as an MP3 named `name` into `dir`; returns its path.
    static std::wstring Source(const std::wstring& dir, const std::wstring& name, const Pcm& pcm)
    {
        const std::wstring path = dir + L"\\" + name;
        EXPECT_TRUE(testaudio::WriteMp3(path, pcm));
        return path;
    }
    static size_t DecodedSamples(const std::wstring& path)
    {
        Decoded d;
        EXPECT_TRUE(testaudio::DecodeMp3(path, &d)) << testaudio::ToUtf8(path);
        return d.samples.size();
    }

    SettingsGuard m_settings;
    std::unique_ptr<CAfxMessageBoxHookScope> m_hook;
    int m_boxes = 0;
    std::wstring m_lastBox;
};

struct PieceCase {
    const char* name;
    short mode;          // g_nSplitMode
    int length;          // seconds (mode 0)
    short count;         // pieces (mode 2)
    int channels;
    size_t frames;       // source length
    std::vector<size_t> expected;  // interleaved samples per piece
};

TEST_F(EngineRun, PiecesHoldExactlyTheirLimit)
{
    const PieceCase cases[] = {
        {"length 60 s", 0, 60, 2, 2, 44100 * 150, {5292000, 5292000, 2646000}},
        // A piece that ends exactly at the end of the audio is not followed by an empty one.
        {"length exact", 0, 2, 2, 2, 44100 * 4, {176400, 176400}},
        {"count 3", 2, 60, 3, 2, 500000, {333334, 333334, 333332}},
        {"count 3 rounded to frames", 2, 60, 3, 2, 500001, {333336, 333336, 333330}},
        {"count 2 mono", 2, 60, 2, 1, 100001, {50001, 50000}},
    };
    const std::wstring dir = testaudio::TempDir(L"pieces");
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Pcm pcm = testaudio::Sine(44100, c.channels, c.frames);
        const std::wstring sub = dir + L"\\" + std::to_wstring(++k);
        CreateDirectoryW(sub.c_str(), nullptr);
        const std::wstring src = Source(sub, L"src.mp3", pcm);
        ASSERT_EQ(DecodedSamples(src), pcm.samples.size());
        g_nSplitMode = c.mode;
        g_nSplitLength = c.length;
        g_nSplitCount = c.count;
        const RunRecord rec = RunTasks({MakeTask(src, pcm, sub + L"\\out.mp3")}, CONV_MODE_SPLIT);
        EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
        EXPECT_EQ(rec.finished, 1);
        std::vector<size_t> got;
        for (size_t i = 1; FileExists(sub + L"\\out  Section " + std::to_wstring(i) + L".mp3"); ++i)
            got.push_back(DecodedSamples(sub + L"\\out  Section " + std::to_wstring(i) + L".mp3"));
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(ListMp3(sub).size(), c.expected.size() + 1);
        EXPECT_EQ(rec.badProgress, 0);
        EXPECT_NEAR(rec.lastOverall, 100.0f, 0.001f);
    }
}

TEST_F(EngineRun, ProgressWithoutAnExpectedLengthIsZeroNotNaN)
{
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 3);
    const std::wstring dir = testaudio::TempDir(L"no-total");
    CConversionTask task = MakeTask(Source(dir, L"src.mp3", pcm), pcm, dir + L"\\out.mp3");
    task.m_nTotalSamples = 0;
    const RunRecord rec = RunTasks({task}, CONV_MODE_SPLIT);
    EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
    EXPECT_GT(rec.progressPosts, 0);
    EXPECT_EQ(rec.badProgress, 0);
    EXPECT_EQ(DecodedSamples(dir + L"\\out  Section 1.mp3"), pcm.samples.size());
}

// The decoder reads its source through its own file handle: libmpg123's own opening of a path
// longer than MAX_PATH damaged its heap.
TEST_F(EngineRun, SourceBelowAPathLongerThanMaxPath)
{
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 3);
    const std::wstring dir = testaudio::TempDir(L"long-source");
    std::wstring deep = dir;
    while (deep.size() < 300) {
        deep += L"\\a-rather-long-folder-name-" + std::to_wstring(deep.size());
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    }
    const std::wstring src = Source(deep, L"src.mp3", pcm);
    const RunRecord rec = RunTasks({MakeTask(src, pcm, dir + L"\\out.mp3")}, CONV_MODE_SPLIT);
    EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
    EXPECT_EQ(DecodedSamples(dir + L"\\out  Section 1.mp3"), pcm.samples.size());
}

// The encoder library opens the finished file by an 8-bit name to write its info tag. A name
// whose 8-bit best fit is another file's name must never reach it.
TEST_F(EngineRun, InfoTagNeverGoesToABestFitLookAlike)
{
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 2);
    const std::wstring dir = testaudio::TempDir(L"best-fit");
    const std::wstring src = Source(dir, L"src.mp3", pcm);
    // U+0101 best-fits to 'a': the decoy has the name the library would otherwise open.
    const std::wstring decoy = dir + L"\\a  Section 1.mp3";
    ASSERT_TRUE(testaudio::WriteMp3(decoy, testaudio::Sine(44100, 2, 44100)));
    WIN32_FILE_ATTRIBUTE_DATA before, after;
    ASSERT_TRUE(GetFileAttributesExW(decoy.c_str(), GetFileExInfoStandard, &before));
    Decoded decoyBefore, decoyAfter;
    ASSERT_TRUE(testaudio::DecodeMp3(decoy, &decoyBefore));

    // Only a library without the wide entry point takes the 8-bit name.
    g_pszEncoderLibrary = L"lame_enc_ansi.dll";
    const RunRecord rec = RunTasks({MakeTask(src, pcm, dir + L"\\\u0101.mp3")}, CONV_MODE_SPLIT);
    g_pszEncoderLibrary = L"lame_enc.dll";
    EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
    ASSERT_TRUE(GetFileAttributesExW(decoy.c_str(), GetFileExInfoStandard, &after));
    EXPECT_EQ(CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime), 0);
    ASSERT_TRUE(testaudio::DecodeMp3(decoy, &decoyAfter));
    EXPECT_EQ(decoyAfter.samples, decoyBefore.samples);

    // The piece gets its info tag through its short name where the file system gives it one that
    // is exact 8-bit text (always under Wine); without one, the log says why it has none.
    const std::wstring piece = dir + L"\\\u0101  Section 1.mp3";
    wchar_t shortPath[1024] = {};
    const DWORD n = GetShortPathNameW(piece.c_str(), shortPath, 1024);
    std::unique_ptr<char[]> narrowShort(n > 0 && n < 1024 ? WideToAnsiExactDup(shortPath) : nullptr);
    const std::wstring skipped = L"No info tag written to " + piece + L": the name has no 8-bit form";
    const bool toldSkipped = std::any_of(rec.logs.begin(), rec.logs.end(), [&](const LogLine& l) {
        return l.text == skipped && l.severity == LOG_INFO;
    });
    if (narrowShort) {
        EXPECT_FALSE(toldSkipped);
        EXPECT_EQ(DecodedSamples(piece), pcm.samples.size()) << "the info tag went in through the short name";
    } else {
        std::printf("no exact 8-bit short name here: the piece has no info tag\n");
        EXPECT_TRUE(toldSkipped);
    }
}

// The pieces get their info tag whatever their name, so that they add up to the source: through
// the wide entry point of our library, or through the 8-bit name with a library that has only
// that (kept for other BladeEnc-style libraries). The wide cases use a library whose 8-bit way
// refuses, so that they hold without the short 8-bit names that this file system always makes.
TEST_F(EngineRun, PiecesAddUpToTheSourceWhateverTheirName)
{
    struct Case {
        const wchar_t* library;
        const wchar_t* folder;
        const wchar_t* name;
    };
    const Case cases[] = {
        // Cyrillic and CJK: no 8-bit code page holds both (only a UTF-8 one).
        {L"lame_enc_wide.dll", L"\u6B4C\u0446", L"\u041F\u0435\u0441\u043D\u044F \u6B4C"},
        {L"lame_enc_wide.dll", L"wide", L"Song"},
        {L"lame_enc_ansi.dll", L"plain", L"Song"},
        {L"lame_enc_ansi.dll", L"Caf\u00E9", L"\u00C5ngstr\u00F6m"},
    };
    g_nSplitMode = 0;
    g_nSplitLength = 2;
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 5 + 333);
    const std::wstring root = testaudio::TempDir(L"names");
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testaudio::ToUtf8(std::wstring(c.library) + L" " + c.name));
        const std::wstring dir = root + L"\\" + std::to_wstring(++k) + c.folder;
        CreateDirectoryW(dir.c_str(), nullptr);
        const std::wstring base = dir + L"\\" + c.name;
        std::unique_ptr<char[]> narrow(WideToAnsiExactDup(base.c_str()));
        if (std::wstring(c.library) == L"lame_enc_ansi.dll" && !narrow) {
            std::printf("the ANSI code page has not these letters: case skipped\n");
            continue;
        }
        const std::wstring src = Source(dir, L"src.mp3", pcm);
        g_pszEncoderLibrary = c.library;
        const RunRecord rec = RunTasks({MakeTask(src, pcm, base + L".mp3")}, CONV_MODE_SPLIT);
        g_pszEncoderLibrary = L"lame_enc.dll";
        EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
        for (const auto& l : rec.logs) EXPECT_NE(l.text.find(L"No info tag"), 0u) << testaudio::ToUtf8(l.text);
        std::vector<size_t> got;
        for (int i = 1; i <= 3; ++i) got.push_back(DecodedSamples(base + L"  Section " + std::to_wstring(i) + L".mp3"));
        EXPECT_EQ(got, (std::vector<size_t>{176400, 176400, 88200 + 666}));
    }
}

// Values a hand-edited settings file can hold that would break a run are made safe where the
// run uses them.
TEST_F(EngineRun, HandEditedSettingsAreSafeAtUse)
{
    struct Case {
        const char* name;
        short mode;
        int length;
        double size;
        std::vector<size_t> expected;  // interleaved samples per piece
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"mode 7 splits by length", 7, 2, 1.0, {176400, 176400, 88200}},
        {"mode -3 splits by length", -3, 2, 1.0, {176400, 176400, 88200}},
        {"length 0 is the default 60 s", 0, 0, 1.0, {441000}},
        {"length far too long", 0, 2000000000, 1.0, {441000}},
        {"size that overflows the byte limit", 1, 60, 1e300, {441000}},
        {"size not a number", 1, 60, nan, {441000}},
        {"size below zero", 1, 60, -5.0, {441000}},
    };
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 5);
    const std::wstring dir = testaudio::TempDir(L"hand-edited");
    const std::wstring src = Source(dir, L"src.mp3", pcm);
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_nSplitMode = c.mode;
        g_nSplitLength = c.length;
        g_dSplitSize = c.size;
        const std::wstring base = dir + L"\\c" + std::to_wstring(++k);
        const RunRecord rec = RunTasks({MakeTask(src, pcm, base + L".mp3")}, CONV_MODE_SPLIT);
        EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
        std::vector<size_t> got;
        for (int i = 1; FileExists(base + L"  Section " + std::to_wstring(i) + L".mp3"); ++i)
            got.push_back(DecodedSamples(base + L"  Section " + std::to_wstring(i) + L".mp3"));
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(EngineRun, SplitBySizePassesTheLimitByLessThanAChunk)
{
    g_nSplitMode = 1;
    g_dSplitSize = 0.25;
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 40);
    const std::wstring dir = testaudio::TempDir(L"size");
    const std::wstring src = Source(dir, L"src.mp3", pcm);
    const RunRecord rec = RunTasks({MakeTask(src, pcm, dir + L"\\out.mp3")}, CONV_MODE_SPLIT);
    EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
    const uint64_t limit = 262144;
    size_t total = 0;
    int pieces = 0;
    for (int i = 1;; ++i) {
        const std::wstring name = dir + L"\\out  Section " + std::to_wstring(i) + L".mp3";
        WIN32_FILE_ATTRIBUTE_DATA fa;
        if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &fa)) break;
        ++pieces;
        total += DecodedSamples(name);
        const uint64_t size = fa.nFileSizeLow;
        if (FileExists(dir + L"\\out  Section " + std::to_wstring(i + 1) + L".mp3")) {
            // One chunk (a frame of 418 bytes at 128 kbit/s) plus the encoder's final flush.
            EXPECT_GE(size, limit) << i;
            EXPECT_LT(size, limit + 4 * 1024) << i;
        } else {
            EXPECT_LE(size, limit + 4 * 1024) << i;
        }
    }
    EXPECT_EQ(pieces, 3);  // 40 s at 128 kbit/s is 640000 bytes
    EXPECT_EQ(total, pcm.samples.size());
}

TEST_F(EngineRun, CutHoldsExactlyTheSectionFromItsStart)
{
    // Markers at 5 s (the cut start) and 14 s (9 s into the cut); the cut is 10 s long.
    const Pcm pcm = testaudio::Bursts(44100, 2, 44100 * 20, {44100 * 5, 44100 * 14});
    const std::wstring dir = testaudio::TempDir(L"cut");
    const std::wstring src = Source(dir, L"src.mp3", pcm);
    CConversionTask task = MakeTask(src, pcm, dir + L"\\out.mp3");
    task.m_nCutStart = 441000;
    task.m_nCutLength = 882000;
    task.m_nTotalSamples = 882000;
    const RunRecord rec = RunTasks({task}, CONV_MODE_SPLIT);
    EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
    EXPECT_EQ(ListMp3(dir), (std::vector<std::wstring>{L"out  Section 1.mp3", L"src.mp3"}));
    Decoded d;
    ASSERT_TRUE(testaudio::DecodeMp3(dir + L"\\out  Section 1.mp3", &d));
    EXPECT_EQ(d.samples.size(), 882000u);
    std::vector<size_t> onsets;
    for (size_t f = 0; f < d.Frames(); ++f) {
        if (std::abs(double(d.samples[2 * f])) > 0.3 * 2147483648.0 && (onsets.empty() || f > onsets.back() + 4410))
            onsets.push_back(f);
    }
    ASSERT_EQ(onsets.size(), 2u);
    EXPECT_LT(onsets[0], 100u);
    EXPECT_NEAR(double(onsets[1]), 44100.0 * 9, 100.0);
}

// The encoder ends a cut at its expected length; a decoder (or effects stage) with far more left
// to deliver must not wait for ring room for ever.
TEST_F(EngineRun, CutLongerThanItsExpectedLengthEnds)
{
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 40);
    const std::wstring dir = testaudio::TempDir(L"cut-short");
    const std::wstring src = Source(dir, L"src.mp3", pcm);
    for (int effects : {0, 1}) {
        SCOPED_TRACE(effects);
        CConversionTask task = MakeTask(src, pcm, dir + L"\\out" + std::to_wstring(effects) + L".mp3");
        task.m_nCutStart = 0;
        task.m_nCutLength = pcm.samples.size();
        task.m_nTotalSamples = 44100 * 2 * 2;  // 2 s of the 40 s section
        if (effects) {
            task.m_nOutChannels = 1;
            task.m_bNeedEffects = 1;
            task.m_nTotalSamples /= 2;
        }
        const RunRecord rec = RunTasks({task}, CONV_MODE_SPLIT);
        EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
        EXPECT_EQ(rec.finished, 1);
        EXPECT_TRUE(rec.threadsEnded);
        EXPECT_EQ(DecodedSamples(dir + L"\\out" + std::to_wstring(effects) + L"  Section 1.mp3"), task.m_nTotalSamples);
    }
}

// Size of the MPEG-1 layer III frame whose header is at p (0 when it is none).
size_t Mpeg1FrameSize(const unsigned char* p)
{
    static const int kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    if (p[0] != 0xFF || (p[1] & 0xFE) != 0xFA || (p[2] >> 2 & 3) != 0) return 0;  // 44100 Hz only
    const int rate = kbps[p[2] >> 4];
    return rate ? size_t(144000 * rate / 44100 + (p[2] >> 1 & 1)) : 0;
}

// The tenth frame of a 32 kbit/s mono MP3 of `pcm`, as bytes.
std::vector<unsigned char> TenthFrame(const std::wstring& path, const Pcm& pcm)
{
    // At 32 kbit/s a frame has no room for the info tag, which WriteMp3 then reports; the frames
    // themselves are written all the same.
    testaudio::WriteMp3(path, pcm, 32);
    std::vector<unsigned char> bytes;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return {};
    unsigned char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
    size_t pos = 0;
    for (int i = 0; i < 10; ++i) {
        if (pos + 4 > bytes.size() || !Mpeg1FrameSize(&bytes[pos])) return {};
        pos += Mpeg1FrameSize(&bytes[pos]);
    }
    const size_t n = Mpeg1FrameSize(&bytes[pos]);
    if (!n || pos + n > bytes.size()) return {};
    return std::vector<unsigned char>(bytes.begin() + long(pos), bytes.begin() + long(pos + n));
}

// A cut that starts past 2^31 sample frames (13.5 hours at 44100 Hz): the decoder's seek must
// not wrap. The source (about 200 MB) is one silent frame repeated up to 13 h 33 min 10 s and
// one frame of a tone after that; the cut starts 10 s into the tone.
TEST_F(EngineRun, CutPastThirteenAndAHalfHours)
{
    const std::wstring dir = testaudio::TempDir(L"long-cut");
    const std::vector<unsigned char> silent = TenthFrame(dir + L"\\silent.mp3", testaudio::Sine(44100, 1, 44100, 440.0, 0.0));
    const std::vector<unsigned char> tone = TenthFrame(dir + L"\\tone.mp3", testaudio::Sine(44100, 1, 44100, 440.0, 0.5));
    ASSERT_FALSE(silent.empty());
    ASSERT_FALSE(tone.empty());
    const uint64_t toneFrom = 44100ull * 48790 / 1152, frames = 44100ull * 48830 / 1152;
    const std::wstring src = dir + L"\\long.mp3";
    {
        FILE* f = _wfopen(src.c_str(), L"wb");
        ASSERT_NE(f, nullptr);
        std::vector<unsigned char> block;
        for (uint64_t i = 0; i < frames; ++i) {
            const auto& frame = i < toneFrom ? silent : tone;
            block.insert(block.end(), frame.begin(), frame.end());
            if (block.size() > (1 << 20) || i + 1 == frames) {
                ASSERT_EQ(fwrite(block.data(), 1, block.size(), f), block.size());
                block.clear();
            }
        }
        fclose(f);
    }
    Pcm pcm;
    pcm.rate = 44100;
    pcm.channels = 1;
    CConversionTask task = MakeTask(src, pcm, dir + L"\\cut.mp3");
    task.m_nCutStart = 44100ull * 48800;  // 13 h 33 min 20 s: 2,152,080,000 sample frames
    task.m_nCutLength = 44100 * 2;
    task.m_nTotalSamples = 44100 * 2;
    const RunRecord rec = RunTasks({task}, CONV_MODE_SPLIT);
    DeleteFileW(src.c_str());
    EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
    EXPECT_EQ(rec.finished, 1);
    Decoded d;
    ASSERT_TRUE(testaudio::DecodeMp3(dir + L"\\cut  Section 1.mp3", &d));
    EXPECT_EQ(d.samples.size(), 44100u * 2);
    double energy = 0;
    for (int32_t v : d.samples) energy += std::abs(double(v) / 2147483648.0);
    EXPECT_GT(energy / double(d.samples.size() + 1), 0.01) << "the cut holds the silence from before the tone";
}

TEST_F(EngineRun, JoinHoldsTheSumOfItsInputs)
{
    const std::wstring dir = testaudio::TempDir(L"join");
    const Pcm a = testaudio::Sine(44100, 2, 44100 * 3, 440.0);
    const Pcm b = testaudio::Sine(44100, 2, 44100 * 2 + 17, 660.0);
    const Pcm c = testaudio::Sine(44100, 2, 1000, 880.0);  // shorter than one encoder chunk would hide
    CConversionTask task;
    task.m_nOutRate = 44100;
    task.m_nOutChannels = 2;
    task.m_nOutputKind = OUTPUT_KIND_MP3;
    task.m_strOutput = (dir + L"\\joined.mp3").c_str();
    int i = 0;
    for (const Pcm* p : {&a, &b, &c}) {
        CFileToBeJoin in;
        in.m_strPath = Source(dir, L"in" + std::to_wstring(++i) + L".mp3", *p).c_str();
        in.m_nRate = p->rate;
        in.m_nChannels = p->channels;
        in.m_nSamples = p->samples.size();
        task.m_pJoinFiles->Add(in);
        task.m_nTotalSamples += p->samples.size();
    }
    const RunRecord rec = RunTasks({task}, CONV_MODE_JOIN);
    delete task.m_pJoinFiles;
    EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
    EXPECT_EQ(rec.finished, 1);
    EXPECT_EQ(rec.titles, (std::vector<std::wstring>{L"Joining 1/3", L"Joining 2/3", L"Joining 3/3"}));
    EXPECT_EQ(DecodedSamples(dir + L"\\joined.mp3"), a.samples.size() + b.samples.size() + c.samples.size());
}

// Counts rising zero crossings of channel 0 to measure the pitch.
double Pitch(const Decoded& d)
{
    size_t crossings = 0;
    const size_t from = d.Frames() / 4, to = d.Frames() * 3 / 4;
    for (size_t f = from + 1; f < to; ++f)
        if (d.samples[(f - 1) * d.channels] < 0 && d.samples[f * d.channels] >= 0) ++crossings;
    return double(crossings) * d.rate / double(to - from);
}

TEST_F(EngineRun, RateAndChannelConversion)
{
    const std::wstring dir = testaudio::TempDir(L"convert");
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 4, 1000.0);
    const std::wstring src = Source(dir, L"src.mp3", pcm);
    // Split and join both pass through the effects; the join has two inputs.
    for (BYTE mode : {BYTE(CONV_MODE_SPLIT), BYTE(CONV_MODE_JOIN)}) {
        SCOPED_TRACE(mode);
        CConversionTask task = MakeTask(src, pcm, dir + (mode == CONV_MODE_JOIN ? L"\\join.mp3" : L"\\split.mp3"));
        task.m_nOutRate = 22050;
        task.m_nOutChannels = 1;
        task.m_bNeedEffects = 1;
        task.m_nTotalSamples = 44100 * 4 / 2;
        if (mode == CONV_MODE_JOIN) {
            for (int i = 0; i < 2; ++i) {
                CFileToBeJoin in;
                in.m_strPath = src.c_str();
                in.m_nRate = 44100;
                in.m_nChannels = 2;
                task.m_pJoinFiles->Add(in);
            }
            task.m_nTotalSamples *= 2;
        }
        const RunRecord rec = RunTasks({task}, mode);
        delete task.m_pJoinFiles;
        EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
        EXPECT_EQ(rec.finished, 1);
        Decoded d;
        ASSERT_TRUE(testaudio::DecodeMp3(dir + (mode == CONV_MODE_JOIN ? L"\\join.mp3" : L"\\split  Section 1.mp3"), &d));
        EXPECT_EQ(d.rate, 22050);
        EXPECT_EQ(d.channels, 1);
        const double expected = 22050.0 * 4 * (mode == CONV_MODE_JOIN ? 2 : 1);
        EXPECT_NEAR(double(d.Frames()), expected, 0.002 * expected);
        EXPECT_NEAR(Pitch(d), 1000.0, 10.0);
    }
}

}  // namespace
