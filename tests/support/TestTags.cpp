#include "TestTags.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace testaudio {

namespace {

void BigEndian(Bytes& to, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) to.push_back((unsigned char)(v >> (8 * i)));
}
void LittleEndian(Bytes& to, uint32_t v)
{
    for (int i = 0; i < 4; ++i) to.push_back((unsigned char)(v >> (8 * i)));
}
void Synchsafe(Bytes& to, uint32_t v)
{
    for (int i = 3; i >= 0; --i) to.push_back((unsigned char)(v >> (7 * i) & 0x7F));
}

// Text in an ID3v2 text encoding, with its terminator.
Bytes Id3Text(int encoding, const std::string& ascii)
{
    Bytes b{(unsigned char)encoding};
    if (encoding == 1) b.insert(b.end(), {0xFF, 0xFE});
    for (char c : ascii) {
        if (encoding == 2) b.push_back(0);
        b.push_back((unsigned char)c);
        if (encoding == 1) b.push_back(0);
    }
    b.insert(b.end(), encoding == 1 || encoding == 2 ? 2 : 1, 0);
    return b;
}

}  // namespace

Bytes ReadFileBytes(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::wstring& path, const Bytes& bytes)
{
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
void Append(Bytes& to, const std::string& text) { to.insert(to.end(), text.begin(), text.end()); }

Bytes Concat(const Bytes& a, const Bytes& b)
{
    Bytes c = a;
    Append(c, b);
    return c;
}

Bytes Id3v2(int major, int encoding, size_t padding, bool footer)
{
    Bytes frames;
    for (const char* id : {"TIT2", "TPE1"}) {
        const Bytes text = Id3Text(encoding, std::string("Part of ") + id);
        if (major == 2) {
            Append(frames, std::string(id[1] == 'I' ? "TT2" : "TP1"));
            BigEndian(frames, uint32_t(text.size()), 3);
        } else {
            Append(frames, std::string(id));
            if (major == 4)
                Synchsafe(frames, uint32_t(text.size()));
            else
                BigEndian(frames, uint32_t(text.size()), 4);
            frames.insert(frames.end(), {0, 0});
        }
        Append(frames, text);
    }
    frames.insert(frames.end(), padding, 0);
    Bytes tag;
    Append(tag, std::string("ID3"));
    tag.insert(tag.end(), {(unsigned char)major, 0, (unsigned char)(footer ? 0x10 : 0)});
    Synchsafe(tag, uint32_t(frames.size()));
    Append(tag, frames);
    if (footer) {
        Append(tag, std::string("3DI"));
        tag.insert(tag.end(), {(unsigned char)major, 0, 0x10});
        Synchsafe(tag, uint32_t(frames.size()));
    }
    return tag;
}

Bytes Id3v1()
{
    Bytes tag(128, 0);
    memcpy(tag.data(), "TAG", 3);
    memcpy(tag.data() + 3, "A title", 7);
    memcpy(tag.data() + 33, "An artist", 9);
    tag[127] = 0xFF;  // no genre
    return tag;
}

Bytes PictureBytes(size_t count)
{
    std::mt19937 random(31);
    Bytes bytes(count);
    for (unsigned char& b : bytes) b = (unsigned char)(random() & 0xFF);
    const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0};
    memcpy(bytes.data(), jpeg, std::min(count, sizeof(jpeg)));
    return bytes;
}

Bytes Id3v2Picture(size_t pictureBytes)
{
    Bytes frames;
    const Bytes title = Id3Text(0, "A chapter");
    Append(frames, std::string("TIT2"));
    BigEndian(frames, uint32_t(title.size()), 4);
    frames.insert(frames.end(), {0, 0});
    Append(frames, title);
    Bytes picture{0};  // Latin-1 texts
    Append(picture, std::string("image/jpeg"));
    picture.insert(picture.end(), {0, 3, 0});  // no description of the front cover
    Append(picture, PictureBytes(pictureBytes));
    Append(frames, std::string("APIC"));
    BigEndian(frames, uint32_t(picture.size()), 4);
    frames.insert(frames.end(), {0, 0});
    Append(frames, picture);
    Bytes tag;
    Append(tag, std::string("ID3"));
    tag.insert(tag.end(), {3, 0, 0});
    Synchsafe(tag, uint32_t(frames.size()));
    Append(tag, frames);
    return tag;
}

Bytes RiffWave(const Bytes& mp3, bool listChunk)
{
    const auto chunk = [](Bytes& to, const char* id, const Bytes& body) {
        Append(to, std::string(id));
        LittleEndian(to, uint32_t(body.size()));
        Append(to, body);
        if (body.size() % 2) to.push_back(0);  // chunks begin at even offsets
    };
    // WAVE_FORMAT_MPEGLAYER3: 44.1 kHz stereo at 128 kbit/s, as a MPEGLAYER3WAVEFORMAT.
    Bytes format;
    for (uint32_t v : {0x00020055u, 44100u, 16000u, 0x00000001u, 0x0001000Cu, 0x00000002u, 0x00010000u}) LittleEndian(format, v);
    format.resize(30);
    Bytes fact;
    LittleEndian(fact, 0);
    Bytes info;
    Append(info, std::string("INFOISFT"));
    LittleEndian(info, 14);
    Append(info, std::string("Some encoder"));
    info.insert(info.end(), {0, 0});
    Bytes body;
    Append(body, std::string("WAVE"));
    chunk(body, "fmt ", format);
    chunk(body, "fact", fact);
    chunk(body, "data", mp3);
    if (listChunk) chunk(body, "LIST", info);
    Bytes riff;
    chunk(riff, "RIFF", body);
    return riff;
}

Bytes Ape(int version, bool header, size_t pictureBytes)
{
    Bytes items;
    uint32_t count = 0;
    const auto item = [&](const std::string& key, const Bytes& value, uint32_t flags) {
        LittleEndian(items, uint32_t(value.size()));
        LittleEndian(items, flags);
        Append(items, key);
        items.push_back(0);
        Append(items, value);
        ++count;
    };
    item("Title", Bytes{'P', 'a', 'r', 't'}, 0);
    item("Artist", Bytes{'S', 'o', 'm', 'e', 'o', 'n', 'e'}, 0);
    if (pictureBytes) {
        Bytes cover;
        Append(cover, std::string("cover.jpg"));
        cover.push_back(0);
        Append(cover, PictureBytes(pictureBytes));
        item("Cover Art (Front)", cover, 2);  // binary
    }
    const auto block = [&](bool isHeader) {
        Bytes b;
        Append(b, std::string("APETAGEX"));
        LittleEndian(b, uint32_t(version));
        LittleEndian(b, uint32_t(items.size() + 32));
        LittleEndian(b, count);
        LittleEndian(b, (header ? 0x80000000u : 0) | (isHeader ? 0x20000000u : 0));
        b.insert(b.end(), 8, 0);
        return b;
    };
    Bytes tag;
    if (header) Append(tag, block(true));
    Append(tag, items);
    Append(tag, block(false));
    return tag;
}

Bytes Lyrics3(int version)
{
    Bytes tag;
    Append(tag, std::string("LYRICSBEGIN"));
    if (version == 2) {
        Append(tag, std::string("IND00002") + "10" + "LYR00021" + "[00:01]Some words here");
        char size[8];
        snprintf(size, sizeof(size), "%06u", unsigned(tag.size()));
        Append(tag, std::string(size) + "LYRICS200");
    } else {
        Append(tag, std::string("[00:01]Some words here\r\nand more") + "LYRICSEND");
    }
    Append(tag, Id3v1());
    return tag;
}

}  // namespace testaudio
