// MP3 files as bytes: reading and writing them whole, and the tags that tagging programs put
// before, between and after the frames, built byte by byte in every kind and text encoding.
#pragma once
#include <string>
#include <vector>

namespace testaudio {

using Bytes = std::vector<unsigned char>;

Bytes ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const Bytes& bytes);
void Append(Bytes& to, const Bytes& more);
void Append(Bytes& to, const std::string& text);
Bytes Concat(const Bytes& a, const Bytes& b);

// An ID3v2 tag of `major` version 2, 3 or 4 with a title and an artist frame, their text in
// `encoding` (0 Latin-1, 1 UTF-16 with a byte-order mark, little-endian as Windows programs
// write it, 2 UTF-16 big-endian, 3 UTF-8), `padding` zero bytes after the frames, and a footer
// when asked (version 4 only).
Bytes Id3v2(int major, int encoding, size_t padding = 0, bool footer = false);
// An ID3v1 tag with a title and an artist and no genre.
Bytes Id3v1();
// An APE tag (version 2000 or 1000) with two items, beginning with its header or not, and with a
// binary cover item of `pictureBytes` when asked.
Bytes Ape(int version, bool header, size_t pictureBytes = 0);
// An ID3v2.3 tag with a title and a cover picture (APIC) of `pictureBytes`, as tagging programs
// write album art.
Bytes Id3v2Picture(size_t pictureBytes);
// The bytes of a JPEG picture as far as a decoder is concerned: random, so that some of them pass
// for MPEG frame headers. The same bytes on every call.
Bytes PictureBytes(size_t count);
// MP3 bytes wrapped as some tools write them: a RIFF/WAVE file whose data chunk holds them, with
// the data chunk's pad byte when their count is odd, and a LIST chunk after it when asked.
Bytes RiffWave(const Bytes& mp3, bool listChunk);
// Lyrics3 in version 2 (with its size) or 1 (ended by "LYRICSEND"), followed by an ID3v1 tag as
// Lyrics3 always is.
Bytes Lyrics3(int version);

}  // namespace testaudio
