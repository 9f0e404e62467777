// Engine benchmark (not a test). Run it with:
//     ./scripts/bench.sh                 (builds, then runs build/bench/engine_bench.exe under Wine)
//     ./scripts/bench.sh --hours 10      (also checks peak memory on a 10-hour source)
// It times, on the same 10-minute 44.1 kHz stereo source, (a) a split into 60 s pieces through the
// whole engine (decode, rings, encode through lame_enc.dll, files, info tag) and (b) encoding the
// already decoded PCM alone through the same library with the same settings, and prints both as
// multiples of real time, their ratio, and the engine's peak memory. Each engine run is a child
// process of its own, so its peak memory is the engine's, not the benchmark's PCM buffers. Both
// runs are repeated three times, alternating, and the best time of each counts.
#include <afx.h>
#include <psapi.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BladeMP3EncDLL.h"
#include "ConvRunState.h"
#include "ConversionTask.h"
#include "EngineSetup.h"
#include "Settings.h"
#include "TestAudio.h"

#include <mpg123.h>

namespace {

// Used as the source rate, the encoder's rate and for frame-to-second conversion; MakeLongSource's
// frame size also assumes it.
const int kRate = 44100;
const double kPi = 3.14159265358979323846;

// A chord with a slow sweep and a little noise: enough for the encoder to do real work.
testaudio::Pcm Music(size_t frames)
{
    testaudio::Pcm p;
    p.rate = kRate;
    p.channels = 2;
    p.samples.resize(frames * 2);
    // A fixed seed makes each generated source identical from run to run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> noise(-0.02, 0.02);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        // Swings between 100 and 500 Hz; the right channel sweeps at 1.5 times that.
        const double sweep = 300.0 + 200.0 * std::sin(t * 0.3);
        const double l = 0.25 * std::sin(2 * kPi * sweep * t) + 0.15 * std::sin(2 * kPi * 523.25 * t) + noise(rng);
        const double r = 0.25 * std::sin(2 * kPi * sweep * 1.5 * t) + 0.15 * std::sin(2 * kPi * 659.25 * t) + noise(rng);
        // The peaks add up to at most 0.25 + 0.15 + 0.02 = 0.42, well inside the 16-bit range
        // after scaling.
        p.samples[2 * i] = int16_t(std::lround(32767 * l));
        p.samples[2 * i + 1] = int16_t(std::lround(32767 * r));
    }
    return p;
}

double Now()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    // Seconds since an arbitrary point; only differences between two calls mean anything.
    return double(c.QuadPart) / double(f.QuadPart);
}

size_t PeakMemory()
{
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    // The larger of the peak working set and the peak committed memory.
    return std::max(pmc.PeakWorkingSetSize, pmc.PeakPagefileUsage);
}

std::vector<unsigned char> ReadWholeFile(const std::wstring& path)
{
    std::vector<unsigned char> data;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return data;
    fseek(f, 0, SEEK_END);
    data.resize(size_t(ftell(f)));
    fseek(f, 0, SEEK_SET);
    // A short read empties the vector, so callers see an empty result for both a missing and an
    // unreadable file.
    if (fread(data.data(), 1, data.size(), f) != data.size()) data.clear();
    fclose(f);
    return data;
}

// A long source: the audio frames of `path` (without its info frame) `copies` times over.
bool MakeLongSource(const std::wstring& path, const std::wstring& out, int copies)
{
    const std::vector<unsigned char> data = ReadWholeFile(path);
    // At least the first frame's 4-byte header is needed.
    if (data.size() < 4) return false;
    // First frame: MPEG-1 layer III, 144 * bitrate / rate + padding bytes.
    static const int kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    // The header is read at offset 0, so the file is taken to begin with its info frame.
    const int bitrate = kbps[data[2] >> 4] * 1000;
    const int padding = (data[2] >> 1) & 1;
    // Integer arithmetic: 128 kbps without padding gives 144 * 128000 / 44100 = 417 bytes skipped.
    const size_t first = size_t(144 * bitrate / kRate + padding);
    FILE* f = _wfopen(out.c_str(), L"wb");
    if (!f) return false;
    bool ok = true;
    // Stops at the first short write; fclose is still called and checked.
    for (int i = 0; i < copies && ok; ++i)
        ok = fwrite(data.data() + first, 1, data.size() - first, f) == data.size() - first;
    return fclose(f) == 0 && ok;
}

// A 128 kbps joint-stereo MPEG-1 stream with an info header, so (b) encodes with the same settings
// as (a).
BE_CONFIG EngineConfig()
{
    BE_CONFIG c;
    memset(&c, 0, sizeof c);
    c.dwConfig = BE_CONFIG_LAME;
    c.format.LHV1.dwStructVersion = 1;
    c.format.LHV1.dwStructSize = sizeof(BE_CONFIG);
    c.format.LHV1.dwSampleRate = kRate;
    c.format.LHV1.nMode = BE_MP3_MODE_JSTEREO;
    c.format.LHV1.dwBitrate = 128;
    c.format.LHV1.nPreset = -1;
    c.format.LHV1.dwMpegVersion = 1;
    c.format.LHV1.bWriteVBRHeader = TRUE;
    c.format.LHV1.bNoRes = TRUE;
    c.format.LHV1.nQuality = WORD(((255 - 9) << 8) | 9);
    return c;
}

// (b): the decoded PCM encoded alone, in the engine's chunk size and sample format.
double EncodeOnly(const testaudio::Decoded& pcm)
{
    HMODULE lib = LoadLibraryW(L"lame_enc.dll");
    // A 0 result counts as a failed run in wmain (e <= 0).
    if (!lib) return 0;
    auto init = reinterpret_cast<BEINITSTREAM>(reinterpret_cast<void*>(GetProcAddress(lib, "beInitStream")));
    auto encode = reinterpret_cast<BEENCODECHUNKFLOATS16NI>(reinterpret_cast<void*>(GetProcAddress(lib, "beEncodeChunkFloatS16NI")));
    auto deinit = reinterpret_cast<BEDEINITSTREAM>(reinterpret_cast<void*>(GetProcAddress(lib, "beDeinitStream")));
    auto close = reinterpret_cast<BECLOSESTREAM>(reinterpret_cast<void*>(GetProcAddress(lib, "beCloseStream")));
    auto infoTag = reinterpret_cast<BEWRITEINFOTAG>(reinterpret_cast<void*>(GetProcAddress(lib, "beWriteInfoTag")));
    const double start = Now();
    // 44100 * 2 * 60 = 5292000 interleaved samples, 60 s of stereo: a fresh stream is opened per
    // piece, as the engine's split does.
    const size_t perPiece = size_t(kRate) * 2 * 60;
    for (size_t pos = 0; pos < pcm.samples.size(); pos += perPiece) {
        BE_CONFIG config = EngineConfig();
        DWORD chunk = 0, bufSize = 0;
        HBE_STREAM h = 0;
        if (init(&config, &chunk, &bufSize, &h) != BE_ERR_SUCCESSFUL) return 0;
        std::vector<BYTE> out(bufSize);
        // chunk is treated as interleaved samples, so each channel buffer holds half of it.
        std::vector<float> l(chunk / 2), r(chunk / 2);
        const size_t end = std::min(pcm.samples.size(), pos + perPiece);
        for (size_t p = pos; p < end; p += chunk) {
            // The last chunk of a piece may be short; n is the number of frames in it.
            const size_t n = std::min<size_t>(chunk, end - p) / 2;
            for (size_t i = 0; i < n; ++i) {
                l[i] = float(pcm.samples[p + 2 * i]) * (1.0f / 65536.0f);
                r[i] = float(pcm.samples[p + 2 * i + 1]) * (1.0f / 65536.0f);
            }
            DWORD bytes = 0;
            // The encoded bytes are thrown away: only encoding is timed, with no file writes,
            // unlike (a).
            encode(h, DWORD(n), l.data(), r.data(), out.data(), &bytes);
        }
        DWORD bytes = 0;
        deinit(h, out.data(), &bytes);
        close(h);
        if (infoTag) infoTag(h, nullptr);
    }
    return Now() - start;
}

// Child: one split of `src` into 60 s pieces in `outDir`; prints seconds and peak bytes.
int RunEngineChild(const std::wstring& src, const std::wstring& outDir)
{
    InitEngineGlobals();
    long rate = 0;
    int channels = 0, enc = 0;
    off_t frames = 0;
    {
        int err = 0;
        // Probes the source with mpg123 for its rate, channels and length in frames; the total in
        // the task is frames times channels.
        mpg123_handle* probe = mpg123_new(nullptr, &err);
        mpg123_open(probe, testaudio::ToUtf8(src).c_str());
        mpg123_getformat(probe, &rate, &channels, &enc);
        frames = mpg123_length(probe);
        mpg123_close(probe);
        mpg123_delete(probe);
    }

    WNDCLASSW wc = {};
    // The engine posts heap-allocated reports here: each progress message carries two floats and
    // each log message a CString, and the handler frees all of them; a log line is printed only
    // when lParam is nonzero.
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CONV_PROGRESS) {
            delete reinterpret_cast<float*>(w);
            delete reinterpret_cast<float*>(l);
            return 0;
        }
        if (m == WM_CONV_LOG) {
            CString* s = reinterpret_cast<CString*>(w);
            if (l) fwprintf(stderr, L"engine: %ls\n", static_cast<LPCWSTR>(*s));
            delete s;
            return 0;
        }
        return DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = L"SundralBenchReceiver";
    RegisterClassW(&wc);
    CConvRunState run;
    run.m_hReportWnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    run.m_nMode = CONV_MODE_SPLIT;
    run.m_bRunning = TRUE;
    // The engine reports through g_pConvProg, so it must point to this run before the task starts.
    g_pConvProg = &run;
    // Split mode 0 with a length of 60 gives the 60 s pieces that the header describes.
    g_nSplitMode = 0;
    g_nSplitLength = 60;

    CConversionTask task;
    task.m_strSource = src.c_str();
    task.m_nSrcRate = task.m_nOutRate = int(rate);
    task.m_nSrcChannels = task.m_nOutChannels = channels;
    task.m_nOutputKind = OUTPUT_KIND_MP3;
    task.m_strOutput = (outDir + L"\\piece.mp3").c_str();
    task.m_nTotalSamples = uint64_t(frames) * uint64_t(channels);
    run.m_nRunTotalSamples = task.m_nTotalSamples;

    std::atomic<bool> done(false);
    const double start = Now();
    // The work runs on its own thread while this thread dispatches the posted reports so their
    // allocations are freed; the wait wakes at least every 10 ms to check done.
    std::thread worker([&] {
        g_pDecoderBusy = &task.m_bDecoding;
        // A failed task stops the run, so IsRunning is false and the child exits with 1.
        if (!task.RunTask()) run.Stop();
        CConvRunState::WaitForStageThread(run.m_pEffectsThread, INFINITE);
        CConvRunState::WaitForStageThread(run.m_pEncoderThread, INFINITE);
        done = true;
    });
    while (!done) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    worker.join();
    const double seconds = Now() - start;
    // One line that RunChild parses: seconds, peak bytes, seconds of audio and the running flag.
    printf("%.3f %zu %.3f %d\n", seconds, PeakMemory(), run.m_fAudioSeconds.load(), run.IsRunning() ? 1 : 0);
    return run.IsRunning() ? 0 : 1;
}

struct ChildResult {
    bool ok = false;
    double seconds = 0, audio = 0;
    size_t peak = 0;
};

ChildResult RunChild(const std::wstring& src, const std::wstring& outDir)
{
    ChildResult r;
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // The benchmark relaunches its own executable in --engine mode, so the peak memory measured is
    // the child's.
    std::wstring cmd = L"\"" + std::wstring(exe) + L"\" --engine \"" + src + L"\" \"" + outDir + L"\"";
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    CreatePipe(&readEnd, &writeEnd, &sa, 0);
    // The read end is not inherited; only the child's write end is.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return r;
    // The parent's copy of the write end is closed so that ReadFile sees end of file once the
    // child exits.
    CloseHandle(writeEnd);
    std::string text;
    char buf[256];
    DWORD n;
    while (ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n) text.append(buf, n);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(readEnd);
    int running = 0;
    // Success needs all four fields parsed and exit code 0.
    r.ok = sscanf(text.c_str(), "%lf %zu %lf %d", &r.seconds, &r.peak, &r.audio, &running) == 4 && code == 0;
    return r;
}

void EmptyFolder(const std::wstring& dir)
{
    WIN32_FIND_DATAW fd;
    // Only .mp3 files are deleted, so each run starts with an empty output folder.
    HANDLE h = FindFirstFileW((dir + L"\\*.mp3").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do DeleteFileW((dir + L"\\" + fd.cFileName).c_str());
    while (FindNextFileW(h, &fd));
    FindClose(h);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    // Child mode, started by RunChild.
    if (argc == 4 && std::wstring(argv[1]) == L"--engine") return RunEngineChild(argv[2], argv[3]);
    int hours = 0;
    // --hours is honoured only as the sole option.
    if (argc == 3 && std::wstring(argv[1]) == L"--hours") hours = _wtoi(argv[2]);

    const std::wstring dir = testaudio::TempDir(L"bench");
    const std::wstring outDir = dir + L"\\out";
    CreateDirectoryW(outDir.c_str(), nullptr);
    const std::wstring src = dir + L"\\source.mp3";
    printf("Making a 10-minute 44.1 kHz stereo MP3 source...\n");
    fflush(stdout);
    // 600 seconds of frames at 44100 Hz.
    if (!testaudio::WriteMp3(src, Music(size_t(kRate) * 600))) return 1;
    testaudio::Decoded pcm;
    if (!testaudio::DecodeMp3(src, &pcm)) return 1;
    const double audio = double(pcm.Frames()) / kRate;

    // The machine may be shared: alternate the two runs and keep the best time of each.
    const int kRounds = 3;
    double encodeSeconds = 0;
    ChildResult engine;
    // Each round times both runs; the fastest engine result is kept whole, so its peak memory
    // comes from that same run.
    for (int round = 0; round < kRounds; ++round) {
        const double e = EncodeOnly(pcm);
        const ChildResult a = RunChild(src, outDir);
        EmptyFolder(outDir);
        if (e <= 0 || !a.ok) {
            printf("a run failed\n");
            return 1;
        }
        if (round == 0 || e < encodeSeconds) encodeSeconds = e;
        if (round == 0 || a.seconds < engine.seconds) engine = a;
    }
    // Assigning an empty vector releases the decoded PCM before the long runs.
    pcm.samples = std::vector<int32_t>();
    // 600 s of audio encoded in 20 s is 30x real time.
    const double encodeX = audio / encodeSeconds, engineX = audio / engine.seconds;
    printf("source                     %.1f s of audio\n", audio);
    printf("(b) encode only            %.1fx real time (%.2f s)\n", encodeX, encodeSeconds);
    printf("(a) engine split, 60 s     %.1fx real time (%.2f s), peak memory %.1f MB\n", engineX, engine.seconds,
           engine.peak / 1048576.0);
    printf("ratio (a)/(b)              %.3f\n", engineX / encodeX);

    // A 1-hour run always happens, even without --hours; h * 6 copies of the 10-minute source make
    // h hours.
    for (int h : {1, hours}) {
        if (h <= 0) continue;
        const std::wstring longSrc = dir + L"\\long.mp3";
        if (!MakeLongSource(src, longSrc, h * 6)) return 1;
        const ChildResult longRun = RunChild(longSrc, outDir);
        EmptyFolder(outDir);
        DeleteFileW(longSrc.c_str());
        if (!longRun.ok) {
            printf("the %d-hour run failed\n", h);
            return 1;
        }
        printf("(a) engine split, %2d h     %.1fx real time (%.1f s of audio in %.1f s), peak memory %.1f MB\n", h,
               longRun.audio / longRun.seconds, longRun.audio, longRun.seconds, longRun.peak / 1048576.0);
        // Stops after the requested length so --hours 1 doesn't run the 1-hour source twice.
        if (h == hours) break;
    }
    return 0;
}
