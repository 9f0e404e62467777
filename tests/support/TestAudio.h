// Test audio made and measured in-process: PCM generators, an MP3 writer over libmp3lame (with
// the LAME info tag unless asked otherwise, so decoders return exactly the samples written) and a
// libmpg123 decoder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testaudio {

struct Pcm {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

struct Decoded {
    int rate = 0;
    int channels = 0;
    std::vector<int32_t> samples;  // interleaved, 32-bit as the engine decodes
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

// A sine tone of `frames` sample frames per channel.
Pcm Sine(int rate, int channels, size_t frames, double freq = 440.0, double amplitude = 0.4);
// Silence with short full-scale bursts of `burstFrames` at the given frame positions.
Pcm Bursts(int rate, int channels, size_t frames, const std::vector<size_t>& at, size_t burstFrames = 64);

// How WriteMp3 encodes: the MPEG version follows from the rate (MPEG-1 from 32000 Hz, MPEG-2
// from 16000 Hz, below that MPEG-2.5).
struct Mp3Options {
    int kbps = 128;       // constant bit rate
    bool vbr = false;     // LAME's variable bit rate instead
    bool crc = false;     // every frame with a CRC
    bool stereo = false;  // two channels as plain stereo rather than joint stereo
    bool freeFormat = false;  // free format at `kbps`: the frame headers give no bit rate
    bool infoFrame = true;  // LAME's info frame first; without it, as older encoders wrote
};

// Encodes MP3 (CBR at `kbps` unless the options say otherwise); writes the info tag into the
// first frame unless the options say otherwise. False on failure.
bool WriteMp3(const std::wstring& path, const Pcm& pcm, int kbps = 128);
bool WriteMp3(const std::wstring& path, const Pcm& pcm, const Mp3Options& options);
// Decodes a whole file (gapless). False when the file cannot be opened or decoded.
bool DecodeMp3(const std::wstring& path, Decoded* out);
// Decodes a whole file as the program's decoder sets libmpg123 up, without what the program adds:
// one output format (`rate` and `channels`, 32-bit; libmpg123 converts frames of other formats),
// resynchronising through up to `resyncLimit` bytes (-1: no limit). False when the file cannot be
// opened or decoded.
bool DecodeMp3As(const std::wstring& path, int rate, int channels, Decoded* out, long resyncLimit = 1024 * 1024);

// A fresh, empty folder for one test, under the system's temporary folder.
std::wstring TempDir(const std::wstring& name);
std::string ToUtf8(const std::wstring& s);

}  // namespace testaudio
