// Failures stop the run with exactly one error line and no finished message; cancel and pause
// reach every stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <vector>

#include "EngineHarness.h"
#include "Settings.h"

using namespace enginetest;
using testaudio::Pcm;

namespace {

class EngineFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitEngineGlobals();
        m_hook.reset(new CAfxMessageBoxHookScope([this](HWND, LPCTSTR text, LPCTSTR, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        }));
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_dir = testaudio::TempDir(std::wstring(name.begin(), name.end()));
        m_pcm = testaudio::Sine(44100, 2, 44100 * 2);
        m_src = m_dir + L"\\src.mp3";
        ASSERT_TRUE(testaudio::WriteMp3(m_src, m_pcm));
    }
    void TearDown() override
    {
        m_hook.reset();
        g_pszEncoderLibrary = L"lame_enc.dll";
    }
    static void ExpectStoppedWithOneError(const RunRecord& rec, const std::wstring& prefix)
    {
        EXPECT_EQ(rec.Errors(), 1) << testaudio::ToUtf8(rec.ErrorText());
        for (const auto& l : rec.logs) {
            if (l.severity == LOG_ERROR) {
                EXPECT_EQ(l.text.substr(0, prefix.size()), prefix) << testaudio::ToUtf8(l.text);
            }
        }
        EXPECT_EQ(rec.finished, 0);
        EXPECT_FALSE(rec.runningAtEnd);
        EXPECT_TRUE(rec.threadsEnded);
    }

    SettingsGuard m_settings;
    std::unique_ptr<CAfxMessageBoxHookScope> m_hook;
    std::vector<std::wstring> m_boxes;
    std::wstring m_dir, m_src;
    Pcm m_pcm;
};

TEST_F(EngineFailure, MissingSource)
{
    const RunRecord rec = RunTasks({MakeTask(m_dir + L"\\missing.mp3", m_pcm, m_dir + L"\\out.mp3")}, CONV_MODE_SPLIT);
    ExpectStoppedWithOneError(rec, L"File Error: ");
    EXPECT_GT(rec.logs.at(0).text.size(), std::wstring(L"File Error: ").size());
    EXPECT_TRUE(ListMp3(m_dir) == std::vector<std::wstring>{L"src.mp3"});
}

TEST_F(EngineFailure, SourceThatIsNotMp3LeavesNothingBehind)
{
    const std::wstring text = m_dir + L"\\notes.mp3";
    FILE* f = _wfopen(text.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 2000; ++i) fputs("This is a text file, not audio. ", f);
    fclose(f);
    // The encoder starts beside the decoder: whether it had begun a piece must not matter.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const RunRecord rec = RunTasks({MakeTask(text, m_pcm, m_dir + L"\\out.mp3")}, CONV_MODE_SPLIT);
        ExpectStoppedWithOneError(rec, L"Trouble with mpg123: ");
        EXPECT_GT(rec.logs.at(0).text.size(), std::wstring(L"Trouble with mpg123: ").size());
        EXPECT_EQ(ListMp3(m_dir), (std::vector<std::wstring>{L"notes.mp3", L"src.mp3"}));
        EXPECT_EQ(rec.logs.size(), 1u) << "nothing was created, so nothing was removed";
    }
}

// The decoder opens its source itself and never hands the path to the library's own open, which
// damages its heap on paths longer than MAX_PATH: a source that the system refuses (here one that
// another program holds without sharing) fails with the system's reason.
TEST_F(EngineFailure, DecoderGivesTheSystemsReasonForASourceItCannotOpen)
{
    HANDLE holder = CreateFileW(m_src.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    CConversionTask task = MakeTask(m_src, m_pcm, m_dir + L"\\out.mp3");
    BOOL decoded = TRUE;
    const RunRecord rec = RunOnWorker(CONV_MODE_SPLIT, [&](CConvRunState&) { decoded = task.DecodeToRing(); });
    CloseHandle(holder);
    EXPECT_FALSE(decoded);
    wchar_t reason[512] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_SHARING_VIOLATION, 0,
                   reason, 512, nullptr);
    std::wstring expected = std::wstring(L"File Error: ") + reason;
    expected.erase(expected.find_last_not_of(L"\r\n ") + 1);
    ASSERT_EQ(rec.logs.size(), 1u);
    EXPECT_EQ(rec.logs[0].text, expected);
    EXPECT_EQ(rec.logs[0].severity, LOG_ERROR);
    EXPECT_EQ(g_pDecoderRing->Readable(), 0u);
}

// A split of a source that holds not a single sample gives its one piece, without audio, and the
// same on every run whether or not the encoder had begun that piece when the decoder found the end.
TEST_F(EngineFailure, SourceWithoutSamplesGivesOneEmptyPieceEveryTime)
{
    const Pcm none = testaudio::Sine(44100, 2, 0);
    const std::wstring empty = m_dir + L"\\empty.mp3";
    ASSERT_TRUE(testaudio::WriteMp3(empty, none));
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const std::wstring base = m_dir + L"\\out" + std::to_wstring(round);
        const RunRecord rec = RunTasks({MakeTask(empty, none, base + L".mp3")}, CONV_MODE_SPLIT);
        EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
        EXPECT_EQ(rec.finished, 1);
        EXPECT_TRUE(rec.logs.empty()) << testaudio::ToUtf8(rec.logs.empty() ? L"" : rec.logs[0].text);
        testaudio::Decoded d;
        ASSERT_TRUE(testaudio::DecodeMp3(base + L"  Section 1.mp3", &d));
        EXPECT_EQ(d.samples.size(), 0u);
        EXPECT_FALSE(FileExists(base + L"  Section 2.mp3"));
    }
}

// Encodes at most `limit` bytes in all, then every write fails (a full disk).
std::atomic<long long> g_writeBudget(0);
size_t FailingWrite(const void* data, size_t size, size_t count, FILE* file)
{
    const long long bytes = (long long)(size * count);
    if ((g_writeBudget -= bytes) < 0) return 0;
    return fwrite(data, size, count, file);
}

TEST_F(EngineFailure, WriteErrorIsOneLineAndLeavesNoHalfFile)
{
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 20);
    const std::wstring src = m_dir + L"\\long.mp3";
    ASSERT_TRUE(testaudio::WriteMp3(src, pcm));
    g_nSplitMode = 0;
    g_nSplitLength = 5;  // pieces of about 80 KB
    struct Case {
        long long budget;
        int failingPiece;
    };
    for (const Case c : {Case{120000, 2}, Case{0, 1}}) {
        SCOPED_TRACE(c.budget);
        const std::wstring base = m_dir + L"\\w" + std::to_wstring(c.budget);
        g_writeBudget = c.budget;
        g_pfnWriteOutput = FailingWrite;
        const RunRecord rec = RunTasks({MakeTask(src, pcm, base + L".mp3")}, CONV_MODE_SPLIT);
        g_pfnWriteOutput = fwrite;
        ExpectStoppedWithOneError(rec, L"Output file write error");
        for (int i = 1; i < c.failingPiece; ++i) {
            testaudio::Decoded d;
            ASSERT_TRUE(testaudio::DecodeMp3(base + L"  Section " + std::to_wstring(i) + L".mp3", &d))
                << "a finished piece stays";
            EXPECT_EQ(d.samples.size(), 44100u * 2 * 5);
        }
        const std::wstring failed = base + L"  Section " + std::to_wstring(c.failingPiece) + L".mp3";
        EXPECT_FALSE(FileExists(failed));
        ASSERT_FALSE(rec.logs.empty());
        EXPECT_EQ(rec.logs.back().text, L"Removed the unfinished file " + failed);
        EXPECT_EQ(rec.logs.back().severity, LOG_INFO);
    }
}

size_t ThrowingWrite(const void*, size_t, size_t, FILE*)
{
    throw std::runtime_error("no room");
}

TEST_F(EngineFailure, ExceptionInAPieceReleasesItsFile)
{
    g_pfnWriteOutput = ThrowingWrite;
    const RunRecord rec = RunTasks({MakeTask(m_src, m_pcm, m_dir + L"\\out.mp3")}, CONV_MODE_SPLIT);
    g_pfnWriteOutput = fwrite;
    ExpectStoppedWithOneError(rec, L"An error occurred while encoding " + m_dir + L"\\out.mp3");
    // The file was closed (or it could not be removed) and is gone.
    const std::wstring piece = m_dir + L"\\out  Section 1.mp3";
    EXPECT_FALSE(FileExists(piece));
    ASSERT_FALSE(rec.logs.empty());
    EXPECT_EQ(rec.logs.back().text, L"Removed the unfinished file " + piece);
}

// Writes the encoder's output with the header of its first frame spoilt: the blank frame that
// the info tag is meant for is no longer there, so the tag can't be written.
std::atomic<bool> g_firstWrite(true);
size_t FirstFrameSpoilingWrite(const void* data, size_t size, size_t count, FILE* file)
{
    if (!g_firstWrite.exchange(false) || size * count < 4) return fwrite(data, size, count, file);
    std::vector<unsigned char> copy(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size * count);
    copy[0] = copy[1] = 0;
    return fwrite(copy.data(), size, count, file);
}

TEST_F(EngineFailure, FailedInfoTagIsOneErrorLine)
{
    g_firstWrite = true;
    g_pfnWriteOutput = FirstFrameSpoilingWrite;
    const RunRecord rec = RunTasks({MakeTask(m_src, m_pcm, m_dir + L"\\out.mp3")}, CONV_MODE_SPLIT);
    g_pfnWriteOutput = fwrite;
    const std::wstring piece = m_dir + L"\\out  Section 1.mp3";
    ExpectStoppedWithOneError(rec, L"Error writing info tag to " + piece);
    EXPECT_FALSE(FileExists(piece));
    ASSERT_FALSE(rec.logs.empty());
    EXPECT_EQ(rec.logs.back().text, L"Removed the unfinished file " + piece);
}

// Writes as fwrite does, but once `g_bytesBeforeHold` bytes are written, the next write (one
// inside a piece) signals `g_held` and waits for `g_release` first.
std::atomic<long long> g_bytesBeforeHold(0);
HANDLE g_held = nullptr, g_release = nullptr;
size_t HoldingWrite(const void* data, size_t size, size_t count, FILE* file)
{
    const long long bytes = (long long)(size * count);
    const long long before = g_bytesBeforeHold.fetch_sub(bytes);
    if (before >= 0 && before - bytes < 0) {
        SetEvent(g_held);
        WaitForSingleObject(g_release, 20000);
    }
    return fwrite(data, size, count, file);
}

TEST_F(EngineFailure, CancelKeepsOnlyTheFinishedPieces)
{
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 30);
    const std::wstring src = m_dir + L"\\long.mp3";
    ASSERT_TRUE(testaudio::WriteMp3(src, pcm));
    g_nSplitMode = 0;
    g_nSplitLength = 3;  // pieces of 48000 bytes at 128 kbit/s
    // Cancel in the middle of the third piece: its encoder is held in a write there.
    g_bytesBeforeHold = 48000 * 5 / 2;
    g_held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_pfnWriteOutput = HoldingWrite;
    bool held = false;
    const RunRecord rec = RunTasks({MakeTask(src, pcm, m_dir + L"\\out.mp3")}, CONV_MODE_SPLIT, [&](CConvRunState& run) {
        // Served meanwhile: the end of each finished piece is reported with a sent message.
        held = PumpUntil([] { return WaitForSingleObject(g_held, 0) == WAIT_OBJECT_0; }, 20000);
        run.Stop();
        SetEvent(g_release);
    });
    g_pfnWriteOutput = fwrite;
    CloseHandle(g_held);
    CloseHandle(g_release);
    ASSERT_TRUE(held);
    EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
    EXPECT_EQ(rec.finished, 0);
    EXPECT_TRUE(rec.threadsEnded);
    EXPECT_EQ(ListMp3(m_dir),
              (std::vector<std::wstring>{L"long.mp3", L"out  Section 1.mp3", L"out  Section 2.mp3", L"src.mp3"}));
    for (int i = 1; i <= 2; ++i) {
        testaudio::Decoded d;
        ASSERT_TRUE(testaudio::DecodeMp3(m_dir + L"\\out  Section " + std::to_wstring(i) + L".mp3", &d)) << i;
        EXPECT_EQ(d.samples.size(), 44100u * 2 * 3) << i;
    }
    ASSERT_FALSE(rec.logs.empty());
    EXPECT_EQ(rec.logs.back().text, L"Removed the unfinished file " + m_dir + L"\\out  Section 3.mp3");
    EXPECT_EQ(rec.logs.back().severity, LOG_INFO);
}

// Writes `pcm` as an MP3 and overwrites `count` bytes at `at` with `fill`.
void Damage(const std::wstring& path, long at, size_t count, int fill)
{
    FILE* f = _wfopen(path.c_str(), L"r+b");
    ASSERT_NE(f, nullptr);
    fseek(f, at, SEEK_SET);
    for (size_t i = 0; i < count; ++i) fputc(fill, f);
    fclose(f);
}

// A "Skipped N bytes ..." line of a run's log, with its N.
struct Skip {
    LogLine line;
    long long bytes;
};

// Splits `src` (made from `pcm`) into pieces named after `base`.mp3, a run that must finish
// without an error, and hands back its skip lines.
void SplitWithoutErrors(const std::wstring& src, const Pcm& pcm, const std::wstring& base, std::vector<Skip>* skips)
{
    const RunRecord rec = RunTasks({MakeTask(src, pcm, base + L".mp3")}, CONV_MODE_SPLIT);
    EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
    EXPECT_EQ(rec.finished, 1);
    for (const LogLine& l : rec.logs) {
        if (l.text.find(L"Skipped ") != 0) continue;
        long long bytes = 0;
        ASSERT_EQ(swscanf(l.text.c_str(), L"Skipped %lld bytes", &bytes), 1) << testaudio::ToUtf8(l.text);
        skips->push_back({l, bytes});
    }
}

// The pieces a split of `base`.mp3 wrote ("base  Section 1.mp3", 2, ...), decoded, in order.
void DecodePieces(const std::wstring& base, std::vector<testaudio::Decoded>* pieces)
{
    for (int i = 1; FileExists(base + L"  Section " + std::to_wstring(i) + L".mp3"); ++i) {
        pieces->emplace_back();
        ASSERT_TRUE(testaudio::DecodeMp3(base + L"  Section " + std::to_wstring(i) + L".mp3", &pieces->back())) << i;
    }
}

TEST_F(EngineFailure, DamagedStretchIsSkippedAndLogged)
{
    // 64 KB of garbage in the middle of 20 s at 128 kbit/s (about 4 s of it).
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 20);
    const std::wstring src = m_dir + L"\\damaged.mp3";
    ASSERT_TRUE(testaudio::WriteMp3(src, pcm));
    Damage(src, 168000, 65536, 0xFF);
    g_nSplitMode = 0;
    g_nSplitLength = 4;
    std::vector<size_t> firstLengths;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::wstring base = m_dir + L"\\r" + std::to_wstring(round);
        std::vector<Skip> skips;
        ASSERT_NO_FATAL_FAILURE(SplitWithoutErrors(src, pcm, base, &skips));
        for (const Skip& skip : skips) {
            const std::wstring& text = skip.line.text;
            EXPECT_EQ(skip.line.severity, LOG_INFO);
            // Where: 168000 bytes into a 128 kbit/s stream is 10.5 s; how much: the 64 KB and the
            // rest of the frame they begin in.
            EXPECT_NE(text.find(L" at 00:00:10 of "), std::wstring::npos) << testaudio::ToUtf8(text);
            EXPECT_GE(skip.bytes, 65536);
            EXPECT_LT(skip.bytes, 65536 + 2 * 418);
            EXPECT_NE(text.find(src), std::wstring::npos) << testaudio::ToUtf8(text);
        }
        EXPECT_EQ(skips.size(), 1u);
        std::vector<testaudio::Decoded> pieces;
        ASSERT_NO_FATAL_FAILURE(DecodePieces(base, &pieces));
        std::vector<size_t> lengths;
        size_t total = 0;
        for (const testaudio::Decoded& d : pieces) {
            lengths.push_back(d.samples.size());
            total += d.samples.size();
        }
        // About 4 s of audio are gone, the rest is there, the same on every run.
        EXPECT_NEAR(double(total) / (44100.0 * 2), 16.0, 0.5);
        if (round == 0) firstLengths = lengths;
        EXPECT_EQ(lengths, firstLengths);
    }
    // A whole source says nothing of skips.
    const RunRecord clean = RunTasks({MakeTask(m_src, m_pcm, m_dir + L"\\clean.mp3")}, CONV_MODE_SPLIT);
    for (const auto& l : clean.logs) EXPECT_NE(l.text.find(L"Skipped "), 0u) << testaudio::ToUtf8(l.text);
}

// Two tones under a slow swell, a different pair on each channel: something to tell noise from.
Pcm Music(size_t frames)
{
    Pcm p;
    p.rate = 44100;
    p.channels = 2;
    p.samples.resize(frames * 2);
    const double pi2 = 2.0 * 3.14159265358979323846;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / 44100.0;
        const double swell = 0.6 + 0.4 * std::sin(pi2 * 0.5 * t);
        const double l = swell * (0.30 * std::sin(pi2 * 220.0 * t) + 0.12 * std::sin(pi2 * 659.0 * t));
        const double r = swell * (0.28 * std::sin(pi2 * 330.0 * t) + 0.14 * std::sin(pi2 * 880.0 * t));
        p.samples[2 * i] = int16_t(std::lround(32767.0 * l));
        p.samples[2 * i + 1] = int16_t(std::lround(32767.0 * r));
    }
    return p;
}

// Puts `count` random bytes (always the same ones) into the file at `at`, moving the rest on.
void InsertGarbage(const std::wstring& path, size_t at, size_t count)
{
    std::vector<char> bytes;
    {
        std::ifstream in(path.c_str(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_LE(at, bytes.size());
    std::mt19937 random(25);
    std::vector<char> garbage(count);
    for (char& c : garbage) c = char(random() & 0xFF);
    bytes.insert(bytes.begin() + ptrdiff_t(at), garbage.begin(), garbage.end());
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Loudest sample and loudest 1152-frame window (its RMS) of channel-interleaved `s`, frames
// [from, to), over both channels.
struct Loudness {
    double peak = 0, rms = 0;
};
template <typename T>
Loudness LoudnessOf(const std::vector<T>& s, double scale, size_t from, size_t to)
{
    Loudness l;
    for (size_t w = from; w + 1152 <= to; w += 1152) {
        double sum = 0;
        for (size_t i = 2 * w; i < 2 * (w + 1152); ++i) {
            const double v = double(s[i]) * scale;
            sum += v * v;
            l.peak = std::max(l.peak, std::fabs(v));
        }
        l.rms = std::max(l.rms, std::sqrt(sum / 2304.0));
    }
    return l;
}

// RMS of the difference between `out` from frame `a` and the source from frame `b`, for `n`
// frames, against the RMS of the source there.
double RelativeError(const std::vector<int32_t>& out, size_t a, const std::vector<int16_t>& src, size_t b, size_t n)
{
    double diff = 0, ref = 0;
    for (size_t i = 0; i < 2 * n; ++i) {
        const double o = double(out[2 * a + i]) / 65536.0, r = double(src[2 * b + i]);
        diff += (o - r) * (o - r);
        ref += r * r;
    }
    return std::sqrt(diff / ref);
}

// Random bytes inside a damaged file are not audio: after a damaged stretch the decoder goes on
// only from frames that the stream confirms, so no noise comes out of the garbage, the audio on
// either side of it stays in step with the source, and there are no more samples than the source
// had (the mpg123 program, with the same limit, adds a few frames' worth).
TEST_F(EngineFailure, GarbageInADamagedFileIsNotDecodedAsAudio)
{
    const size_t frames = 44100 * 150;
    const Pcm pcm = Music(frames);
    const std::wstring clean = m_dir + L"\\clean.mp3";
    ASSERT_TRUE(testaudio::WriteMp3(clean, pcm, 192));
    HANDLE h = CreateFileW(clean.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    CloseHandle(h);

    struct Case {
        const char* name;
        size_t at;      // where the garbage goes
        size_t count;   // how much
        bool id3v1;     // an ID3v1 tag after it, at the end of the file
        double damage;  // where it falls in the audio, in seconds
    };
    const Case cases[] = {
        {"100 KB in the middle", size_t(size.QuadPart / 2), 100 * 1024, false, 75.0},
        {"20 KB after the last frame", size_t(size.QuadPart), 20 * 1024, true, 150.0},
    };
    g_nSplitMode = 0;
    g_nSplitLength = 60;
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring src = m_dir + L"\\damaged" + std::to_wstring(++k) + L".mp3";
        ASSERT_TRUE(CopyFileW(clean.c_str(), src.c_str(), FALSE));
        if (c.id3v1) {
            std::ofstream tag(src.c_str(), std::ios::binary | std::ios::app);
            char block[128] = {'T', 'A', 'G', 'D', 'a', 'm', 'a', 'g', 'e', 'd'};
            tag.write(block, sizeof(block));
        }
        InsertGarbage(src, c.at, c.count);

        const std::wstring base = m_dir + L"\\out" + std::to_wstring(k);
        std::vector<Skip> skips;
        ASSERT_NO_FATAL_FAILURE(SplitWithoutErrors(src, pcm, base, &skips));
        for (const Skip& skip : skips)
            EXPECT_GE(skip.bytes, (long long)c.count) << testaudio::ToUtf8(skip.line.text);
        if (c.damage < 150.0) {
            EXPECT_EQ(skips.size(), 1u) << "the skip over the damage is logged";
        }

        std::vector<testaudio::Decoded> pieces;
        ASSERT_NO_FATAL_FAILURE(DecodePieces(base, &pieces));
        std::vector<int32_t> out;
        for (const testaudio::Decoded& d : pieces) out.insert(out.end(), d.samples.begin(), d.samples.end());
        const size_t got = out.size() / 2;
        EXPECT_LE(got, frames) << "no samples made up from garbage";
        EXPECT_GE(got, frames - 44100 / 5) << "the audio around the damage is kept";
        const size_t damage = size_t(c.damage * 44100);
        if (got < damage) continue;

        // Around the damage nothing is louder than the music there.
        const size_t from = damage - 5 * 44100, to = std::min(got, damage + 5 * 44100);
        const Loudness music = LoudnessOf(pcm.samples, 1.0, from, std::min(frames, damage + 5 * 44100));
        const Loudness heard = LoudnessOf(out, 1.0 / 65536.0, from, to);
        EXPECT_LE(heard.peak, music.peak * 1.12) << "peak " << heard.peak << " against " << music.peak;
        EXPECT_LE(heard.rms, music.rms * 1.12) << "RMS " << heard.rms << " against " << music.rms;

        // Up to the damage and after it the pieces follow the source, the end of the file too.
        if (got > frames || got < frames - 44100) continue;
        const size_t before = std::min(damage, got) - 44100;
        EXPECT_LT(RelativeError(out, 0, pcm.samples, 0, before), 0.1);
        if (damage < frames) {
            const size_t after = frames - damage - 44100;
            EXPECT_LT(RelativeError(out, got - after, pcm.samples, frames - after, after), 0.1);
        }
    }
}

TEST_F(EngineFailure, SourceThatCannotBeDecodedFurtherIsOneError)
{
    // More garbage than the decoder looks through for the next frame, with audio behind it.
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 100);
    const std::wstring src = m_dir + L"\\broken.mp3";
    ASSERT_TRUE(testaudio::WriteMp3(src, pcm));
    Damage(src, 64000, 1200 * 1024, 0xFF);
    g_nSplitMode = 0;
    g_nSplitLength = 2;
    const RunRecord rec = RunTasks({MakeTask(src, pcm, m_dir + L"\\out.mp3")}, CONV_MODE_SPLIT);
    ExpectStoppedWithOneError(rec, L"An error occurred while decoding " + src);
    // 64000 bytes are 4 s less the frame the damage begins in. How far the encoder had come when
    // the decoder gave up is a matter of timing (it may be up to a ring's worth behind): the first
    // piece is whole or removed, the one under way is removed, nothing half-written stays.
    std::vector<std::wstring> expected{L"broken.mp3", L"src.mp3"};
    std::wstring unfinished = m_dir + L"\\out  Section 1.mp3";
    testaudio::Decoded d;
    if (FileExists(unfinished)) {
        ASSERT_TRUE(testaudio::DecodeMp3(unfinished, &d));
        EXPECT_EQ(d.samples.size(), 44100u * 2 * 2);
        expected.insert(expected.begin() + 1, L"out  Section 1.mp3");
        unfinished = m_dir + L"\\out  Section 2.mp3";
    }
    EXPECT_EQ(ListMp3(m_dir), expected);
    ASSERT_FALSE(rec.logs.empty());
    // Unless the run stopped between two pieces, the last line tells of the one removed.
    // The error says where the damage begins in the audio, as a skip over damage does.
    const std::wstring error = L"An error occurred while decoding " + src + L": more than 1 MB of damaged data at 00:00:03.";
    if (rec.logs.back().severity == LOG_INFO)
        EXPECT_EQ(rec.logs.back().text, L"Removed the unfinished file " + unfinished);
    else
        EXPECT_EQ(rec.logs.back().text, error);
    EXPECT_EQ(rec.ErrorText(), error + L"\n");
}

// Cuts the file to its first `bytes` bytes, as a download that broke off: the info tag in its
// first frame still promises the whole length.
void Truncate(const std::wstring& path, long long bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = bytes;
    EXPECT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(h));
    CloseHandle(h);
}

// The "The source ended early: ..." line, or null.
const LogLine* EndedEarlyLine(const RunRecord& rec)
{
    for (const auto& l : rec.logs)
        if (l.text.find(L"The source ended early: ") == 0) return &l;
    return nullptr;
}

TEST_F(EngineFailure, SourceThatEndsEarlyIsConvertedAndSaysSo)
{
    // A download that broke off: the probe promised 30 s, about a third is there.
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 30);
    const std::wstring src = m_dir + L"\\cut off.mp3";
    ASSERT_TRUE(testaudio::WriteMp3(src, pcm));
    Truncate(src, 30 * 16000 / 3);
    g_nSplitMode = 2;
    g_nSplitCount = 2;
    const RunRecord rec = RunTasks({MakeTask(src, pcm, m_dir + L"\\out.mp3")}, CONV_MODE_SPLIT);
    EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
    EXPECT_EQ(rec.finished, 1);
    const LogLine* early = nullptr;
    for (const auto& l : rec.logs)
        if (l.text.find(L"The source ended early: 30.00 secs of audio expected, ") == 0) early = &l;
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->severity, LOG_INFO);
    double found = 0;
    ASSERT_EQ(swscanf(early->text.c_str(), L"The source ended early: 30.00 secs of audio expected, %lf secs found.", &found), 1);
    EXPECT_NEAR(found, 10.0, 0.3);
    testaudio::Decoded d;
    ASSERT_TRUE(testaudio::DecodeMp3(m_dir + L"\\out  Section 1.mp3", &d));
    EXPECT_NEAR(double(d.samples.size()) / (44100.0 * 2), found, 0.05);
    EXPECT_NEAR(rec.lastOverall, 100.0f, 0.01f) << "the bars go on to the end";
}

// A cut of a source that holds less audio than its header promises (30 s promised, about 10 s
// there): a section wholly past the audio found is an error and leaves no file; one that is partly
// past keeps what there is and says so, as a split does.
TEST_F(EngineFailure, CutPastTheAudioThatIsThere)
{
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 30);
    const std::wstring src = m_dir + L"\\broke off.mp3";
    ASSERT_TRUE(testaudio::WriteMp3(src, pcm));
    Truncate(src, 10 * 16000);  // 128 kbit/s: 16000 bytes a second
    struct Case {
        const char* name;
        int start, length;  // seconds
        bool effects;       // through the rate and channel conversion
        double found;       // seconds of audio in the piece; < 0: no piece, an error
    };
    const Case cases[] = {
        {"wholly past", 20, 5, false, -1},
        {"wholly past, converted", 20, 5, true, -1},
        {"starts at the end", 10, 5, false, -1},
        {"partly past", 6, 10, false, 4.0},
        {"inside", 2, 5, false, 5.0},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring base = m_dir + L"\\cut" + std::to_wstring(++k);
        const std::wstring piece = base + L"  Section 1.mp3";
        CConversionTask task = MakeTask(src, pcm, base + L".mp3");
        task.m_nCutStart = uint64_t(c.start) * 44100 * 2;
        task.m_nCutLength = uint64_t(c.length) * 44100 * 2;
        task.m_nTotalSamples = task.m_nCutLength;
        if (c.effects) {
            task.m_nOutChannels = 1;
            task.m_bNeedEffects = 1;
            task.m_nTotalSamples /= 2;
        }
        const RunRecord rec = RunTasks({task}, CONV_MODE_SPLIT);
        EXPECT_TRUE(rec.threadsEnded);
        if (c.found < 0) {
            wchar_t clock[16];
            swprintf(clock, 16, L"00:00:%02d", c.start);
            ExpectStoppedWithOneError(rec, L"Nothing to cut: the section from " + std::wstring(clock) +
                                               L" lies past the end of the audio found in " + src + L".");
            EXPECT_FALSE(FileExists(piece));
            EXPECT_EQ(rec.logs.size(), 1u) << "no piece was begun, so none was removed";
            continue;
        }
        EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
        EXPECT_EQ(rec.finished, 1);
        testaudio::Decoded d;
        ASSERT_TRUE(testaudio::DecodeMp3(piece, &d));
        EXPECT_NEAR(double(d.samples.size()) / (44100.0 * 2), c.found, 0.1);
        const LogLine* early = EndedEarlyLine(rec);
        if (c.found < c.length) {
            ASSERT_NE(early, nullptr);
            EXPECT_EQ(early->severity, LOG_INFO);
            double expected = 0, found = 0;
            ASSERT_EQ(swscanf(early->text.c_str(), L"The source ended early: %lf secs of audio expected, %lf secs found.",
                              &expected, &found), 2);
            EXPECT_DOUBLE_EQ(expected, c.length);
            EXPECT_NEAR(found, double(d.samples.size()) / (44100.0 * 2), 0.01);
        } else {
            EXPECT_EQ(early, nullptr) << testaudio::ToUtf8(early->text);
        }
    }
}

TEST_F(EngineFailure, UnwritableOutputFolder)
{
    const RunRecord rec = RunTasks({MakeTask(m_src, m_pcm, m_dir + L"\\no such folder\\out.mp3")}, CONV_MODE_SPLIT);
    ExpectStoppedWithOneError(rec, L"Error creating file " + m_dir + L"\\no such folder\\out  Section 1.mp3");
}

TEST_F(EngineFailure, MissingEncoderLibraryStopsTheRunWithOneMessageBox)
{
    g_pszEncoderLibrary = L"no_such_lame_enc.dll";
    CConversionTask task = MakeTask(m_src, m_pcm, m_dir + L"\\out.mp3");
    const RunRecord rec = RunTasks({task, task}, CONV_MODE_SPLIT);
    ExpectStoppedWithOneError(rec, L"Error loading lame_enc.dll");
    EXPECT_EQ(m_boxes, std::vector<std::wstring>{L"Error Loading Lame_enc.dll"});
}

TEST_F(EngineFailure, JoinWithAMissingInputFails)
{
    CConversionTask task = MakeTask(m_src, m_pcm, m_dir + L"\\joined.mp3");
    for (const std::wstring& path : {m_src, m_dir + L"\\gone.mp3", m_src}) {
        CFileToBeJoin in;
        in.m_strPath = path.c_str();
        in.m_nRate = 44100;
        in.m_nChannels = 2;
        task.m_pJoinFiles->Add(in);
    }
    const RunRecord rec = RunTasks({task}, CONV_MODE_JOIN);
    delete task.m_pJoinFiles;
    ExpectStoppedWithOneError(rec, L"File Error: ");
    EXPECT_EQ(rec.titles, (std::vector<std::wstring>{L"Joining 1/3", L"Joining 2/3"}));
    // The join without its second input is not the file the user asked for: nothing is left.
    EXPECT_FALSE(FileExists(m_dir + L"\\joined.mp3"));
}

TEST_F(EngineFailure, CancelReachesEveryStagePromptly)
{
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 300);
    const std::wstring src = m_dir + L"\\long.mp3";
    ASSERT_TRUE(testaudio::WriteMp3(src, pcm));
    for (int effects : {0, 1}) {
        SCOPED_TRACE(effects);
        CConversionTask task = MakeTask(src, pcm, m_dir + L"\\out" + std::to_wstring(effects) + L".mp3");
        if (effects) {
            task.m_nOutRate = 22050;
            task.m_bNeedEffects = 1;
        }
        DWORD stoppedAt = 0;
        const DWORD start = GetTickCount();
        const RunRecord rec = RunTasks({task}, CONV_MODE_SPLIT, [&](CConvRunState& run) {
            run.Stop();
            stoppedAt = GetTickCount();
        }, 100);
        ASSERT_NE(stoppedAt, 0u);
        EXPECT_FALSE(rec.runningAtEnd);
        EXPECT_LT(GetTickCount() - stoppedAt, 1000u);
        EXPECT_LT(GetTickCount() - start, 5000u);
        EXPECT_TRUE(rec.threadsEnded);
        EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
        EXPECT_EQ(rec.finished, 0);
    }
}

TEST_F(EngineFailure, PauseHoldsTheEncoder)
{
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 120);
    const std::wstring src = m_dir + L"\\long.mp3";
    ASSERT_TRUE(testaudio::WriteMp3(src, pcm));
    uint64_t before = 0, after = 0, resumed = 0;
    const RunRecord rec = RunTasks({MakeTask(src, pcm, m_dir + L"\\out.mp3")}, CONV_MODE_SPLIT, [&](CConvRunState& run) {
        // Pause once encoding is under way; waits are bounded and keep the run's reports served.
        PumpUntil([&] { return run.m_nDoneSamples > 0; }, 10000);
        run.m_bPaused = TRUE;
        PumpFor(250);  // a chunk already under way may still land
        before = run.m_nDoneSamples;
        PumpFor(500);
        after = run.m_nDoneSamples;
        run.m_bPaused = FALSE;
        PumpUntil([&] { return run.m_nDoneSamples > after; }, 10000);
        resumed = run.m_nDoneSamples;
        run.Stop();
    });
    EXPECT_GT(before, 0u);
    EXPECT_EQ(before, after);
    EXPECT_GT(resumed, after);
    EXPECT_TRUE(rec.threadsEnded);
}

}  // namespace
