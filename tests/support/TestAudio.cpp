#include "TestAudio.h"

#include <windows.h>
#include <lame/lame.h>
#include <mpg123.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace testaudio {

Pcm Sine(int rate, int channels, size_t frames, double freq, double amplitude)
{
    Pcm p;
    p.rate = rate;
    p.channels = channels;
    p.samples.resize(frames * channels);
    const double w = 2.0 * 3.14159265358979323846 * freq / rate;
    for (size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(std::lround(32767.0 * amplitude * std::sin(w * double(i))));
        for (int c = 0; c < channels; ++c) p.samples[i * channels + c] = v;
    }
    return p;
}

Pcm Bursts(int rate, int channels, size_t frames, const std::vector<size_t>& at, size_t burstFrames)
{
    Pcm p;
    p.rate = rate;
    p.channels = channels;
    p.samples.assign(frames * channels, 0);
    for (size_t start : at) {
        for (size_t i = start; i < start + burstFrames && i < frames; ++i) {
            // A square wave at a quarter of the rate survives MP3 coding as a clear onset.
            const int16_t v = ((i - start) / 4) % 2 ? 30000 : -30000;
            for (int c = 0; c < channels; ++c) p.samples[i * channels + c] = v;
        }
    }
    return p;
}

std::string ToUtf8(const std::wstring& s)
{
    if (s.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), int(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.c_str(), int(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

bool WriteMp3(const std::wstring& path, const Pcm& pcm, int kbps)
{
    Mp3Options options;
    options.kbps = kbps;
    return WriteMp3(path, pcm, options);
}

bool WriteMp3(const std::wstring& path, const Pcm& pcm, const Mp3Options& options)
{
    std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> gf(lame_init(), lame_close);
    if (!gf) return false;
    lame_set_in_samplerate(gf.get(), pcm.rate);
    lame_set_out_samplerate(gf.get(), pcm.rate);
    lame_set_num_channels(gf.get(), pcm.channels);
    lame_set_mode(gf.get(), pcm.channels == 1 ? MONO : options.stereo ? STEREO : JOINT_STEREO);
    if (options.vbr) {
        lame_set_VBR(gf.get(), vbr_default);
        lame_set_VBR_quality(gf.get(), 4);
    } else {
        lame_set_brate(gf.get(), options.kbps);
        lame_set_VBR(gf.get(), vbr_off);
    }
    lame_set_free_format(gf.get(), options.freeFormat ? 1 : 0);
    lame_set_error_protection(gf.get(), options.crc ? 1 : 0);
    // LAME writes no info frame in free format.
    const bool infoFrame = options.infoFrame && !options.freeFormat;
    lame_set_bWriteVbrTag(gf.get(), infoFrame ? 1 : 0);
    lame_set_quality(gf.get(), 5);
    if (lame_init_params(gf.get()) < 0) return false;

    FILE* f = _wfopen(path.c_str(), L"wb+");
    if (!f) return false;
    std::vector<unsigned char> out(1 << 16);
    const size_t chunk = 4096;
    const size_t frames = pcm.Frames();
    std::vector<int16_t> left(chunk), right(chunk);
    bool ok = true;
    for (size_t pos = 0; pos < frames && ok; pos += chunk) {
        const size_t n = std::min(chunk, frames - pos);
        for (size_t i = 0; i < n; ++i) {
            left[i] = pcm.samples[(pos + i) * pcm.channels];
            right[i] = pcm.samples[(pos + i) * pcm.channels + (pcm.channels > 1 ? 1 : 0)];
        }
        int bytes = lame_encode_buffer(gf.get(), left.data(), right.data(), int(n), out.data(), int(out.size()));
        ok = bytes >= 0 && fwrite(out.data(), 1, size_t(bytes), f) == size_t(bytes);
    }
    if (ok) {
        int bytes = lame_encode_flush(gf.get(), out.data(), int(out.size()));
        ok = bytes >= 0 && fwrite(out.data(), 1, size_t(bytes), f) == size_t(bytes);
    }
    if (ok && infoFrame) {
        // The info tag goes into the first frame, which the encoder left blank for it.
        size_t n = lame_get_lametag_frame(gf.get(), out.data(), out.size());
        ok = n > 0 && fseek(f, 0, SEEK_SET) == 0 && fwrite(out.data(), 1, n, f) == n;
    }
    ok = fclose(f) == 0 && ok;
    return ok;
}

namespace {

// Decodes with libmpg123 in the output formats `setUp` allows; fails where the format changes.
bool Decode(const std::wstring& path, Decoded* out, const std::function<void(mpg123_handle*)>& setUp)
{
    static const bool initialised = mpg123_init() == MPG123_OK;
    if (!initialised) return false;
    int err = 0;
    std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)> mh(mpg123_new(nullptr, &err), mpg123_delete);
    if (!mh) return false;
    mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);  // gapless, and converting, by default
    mpg123_format_none(mh.get());
    setUp(mh.get());
    if (mpg123_open(mh.get(), ToUtf8(path).c_str()) != MPG123_OK) return false;
    long rate = 0;
    int channels = 0, enc = 0;
    bool ok = mpg123_getformat(mh.get(), &rate, &channels, &enc) == MPG123_OK;
    out->rate = int(rate);
    out->channels = channels;
    out->samples.clear();
    std::vector<unsigned char> buf(1 << 16);
    while (ok) {
        size_t done = 0;
        int rc = mpg123_read(mh.get(), buf.data(), buf.size(), &done);
        const auto* s = reinterpret_cast<const int32_t*>(buf.data());
        out->samples.insert(out->samples.end(), s, s + done / 4);
        if (rc == MPG123_DONE) break;
        ok = rc == MPG123_OK;
        if (rc == MPG123_NEW_FORMAT) {  // the stream changed; the samples go on only in the same format
            ok = mpg123_getformat(mh.get(), &rate, &channels, &enc) == MPG123_OK && rate == out->rate &&
                 channels == out->channels;
        }
    }
    mpg123_close(mh.get());
    return ok;
}

}  // namespace

bool DecodeMp3(const std::wstring& path, Decoded* out)
{
    return Decode(path, out, [](mpg123_handle* mh) {
        for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
            mpg123_format(mh, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_32);
    });
}

bool DecodeMp3As(const std::wstring& path, int rate, int channels, Decoded* out, long resyncLimit)
{
    return Decode(path, out, [&](mpg123_handle* mh) {
        mpg123_format(mh, rate, channels, MPG123_ENC_SIGNED_32);
        mpg123_param(mh, MPG123_RESYNC_LIMIT, resyncLimit, 0.0);
    });
}

std::wstring TempDir(const std::wstring& name)
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring dir = std::wstring(base) + L"sundral-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
    // Start empty: remove what an earlier run with the same process id may have left.
    std::wstring pattern = dir + L"\\*";
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((dir + L"\\" + fd.cFileName).c_str());
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

}  // namespace testaudio
