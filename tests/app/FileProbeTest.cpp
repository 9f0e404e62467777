// Reading a file's row: stream facts through libmpg123, tag kinds and texts through TagLib, the
// bit rate, size, type and date. No window: the row is a CFileRow.
#include <gtest/gtest.h>
#include <windows.h>

#include <mpg123.h>
#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FileProbe.h"
#include "ImportHook.h"
#include "Mpg123File.h"
#include "MpegStream.h"
#include "TestAudio.h"
#include "TestTags.h"

namespace {

// A probe handle set up as the main window sets up g_hProbe.
struct ProbeHandle {
    ProbeHandle()
    {
        mpg123_init();
        int err = 0;
        mh = mpg123_new(nullptr, &err);
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    }
    ~ProbeHandle() { mpg123_delete(mh); }
    mpg123_handle_struct* get() { return reinterpret_cast<mpg123_handle_struct*>(mh); }
    mpg123_handle* mh = nullptr;
};

ProbeHandle& Probe()
{
    static ProbeHandle probe;
    return probe;
}

std::wstring Dir()
{
    static const std::wstring dir = testaudio::TempDir(L"probe");
    return dir;
}

bool CopyOf(const std::wstring& from, const std::wstring& to)
{
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE;
}

// One second of stereo at 44.1 kHz, 128 kbit/s, made once.
const std::wstring& PlainMp3()
{
    static const std::wstring path = [] {
        std::wstring p = Dir() + L"\\plain.mp3";
        testaudio::WriteMp3(p, testaudio::Sine(44100, 2, 44100), 128);
        return p;
    }();
    return path;
}

void WriteBytes(const std::wstring& path, const std::string& bytes, bool append)
{
    HANDLE h = CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, 0, nullptr,
                           append ? OPEN_EXISTING : CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    if (!bytes.empty()) WriteFile(h, bytes.data(), DWORD(bytes.size()), &done, nullptr);
    CloseHandle(h);
}

// An APEv2 footer without items: a tag that is there but holds nothing (TagLib itself removes
// empty tags when it saves).
std::string EmptyApeFooter()
{
    std::string f = "APETAGEX";
    auto le32 = [&](unsigned v) {
        for (int i = 0; i < 4; ++i) f += char((v >> (8 * i)) & 0xFF);
    };
    le32(2000);  // version
    le32(32);    // size: the footer alone
    le32(0);     // items
    le32(0);     // flags
    f += std::string(8, '\0');
    return f;
}

void SetFrame(TagLib::ID3v2::Tag* tag, const char* id, const TagLib::String& text)
{
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    frame->setText(text);
    tag->addFrame(frame);
}

TagLib::String W(const wchar_t* text)
{
    return TagLib::String(text);
}

CFileRow* ReadRow(const std::wstring& path)
{
    auto* row = new CFileRow;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    const ULONGLONG bytes = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    FillFileFacts(*row, path.c_str(), bytes, data.ftLastWriteTime, 2);
    ReadStreamTagsAndBitrate(path.c_str(), *row, Probe().get());
    return row;
}

std::wstring S(const CString& s)
{
    return std::wstring((LPCWSTR)s);
}

struct ProbeCase {
    const wchar_t* name;                                 // file name in the test folder
    std::function<void(const std::wstring&)> make;       // writes the file
    bool dead;
    const wchar_t* tagCell;
    BYTE kinds;
    // Artist, Album Artist, Album, Track, Title, Genre, Date, Comment
    std::vector<std::wstring> texts;
    BYTE track, trackTotal;
    const wchar_t* duration;
    const wchar_t* channel;
    bool probeError;  // a decoder error to show
};

const std::wstring kCyrillicCjk = L"\u041F\u0456\u0441\u043D\u044F \u6B4C";  // Пісня 歌

std::vector<ProbeCase> Cases()
{
    auto copy = [](const std::wstring& p) { ASSERT_TRUE(CopyOf(PlainMp3(), p)); };
    auto tagged = [copy](std::function<void(TagLib::MPEG::File&)> fill, int kinds, int version = 4) {
        return [=](const std::wstring& p) {
            copy(p);
            TagLib::MPEG::File f(p.c_str());
            fill(f);
            ASSERT_TRUE(f.save(kinds, TagLib::File::StripOthers, TagLib::ID3v2::Version(version),
                               TagLib::File::DoNotDuplicate));
        };
    };
    const std::vector<std::wstring> none(8);
    return {
        {L"none.mp3", copy, false, L"", 0, none, 0, 0, L"00:00:01", L"2 (Stereo)", false},
        {L"v1.mp3",
         tagged(
             [](TagLib::MPEG::File& f) {
                 TagLib::ID3v1::Tag* t = f.ID3v1Tag(true);
                 t->setArtist("Art1");
                 t->setAlbum("Alb1");
                 t->setTitle(W(L"Caf\u00E9"));  // Latin-1, read through the ANSI code page
                 t->setGenre("Rock");
                 t->setYear(1999);
                 t->setTrack(7);
                 t->setComment("c1");
             },
             TagLib::MPEG::File::ID3v1),
         false, L"ID3v1", 1,
         {L"Art1", L"", L"Alb1", L"7", L"Caf\u00E9", L"Rock", L"1999", L"c1"}, 7, 0, L"00:00:01", L"2 (Stereo)",
         false},
        {L"v1blank.mp3",  // all fields blank: not counted
         tagged([](TagLib::MPEG::File& f) { f.ID3v1Tag(true)->setTrack(0); }, TagLib::MPEG::File::ID3v1), false,
         L"", 0, none, 0, 0, L"00:00:01", L"2 (Stereo)", false},
        {L"v2.mp3",
         tagged(
             [](TagLib::MPEG::File& f) {
                 TagLib::ID3v2::Tag* t = f.ID3v2Tag(true);
                 SetFrame(t, "TPE1", "Artist2");
                 SetFrame(t, "TPE2", "Band2");
                 SetFrame(t, "TALB", "Album2");
                 SetFrame(t, "TRCK", "5/12");
                 SetFrame(t, "TIT2", W(kCyrillicCjk.c_str()));
                 t->setGenre("Jazz");
                 SetFrame(t, "TDRC", "2009-05-01");
                 t->setComment("Note2");
             },
             TagLib::MPEG::File::ID3v2),
         false, L"ID3v2.4  ", 2,
         {L"Artist2", L"Band2", L"Album2", L"5/12", kCyrillicCjk, L"Jazz", L"2009-05-01", L"Note2"}, 5, 12,
         L"00:00:01", L"2 (Stereo)", false},
        {L"v2track7.mp3",
         tagged([](TagLib::MPEG::File& f) { SetFrame(f.ID3v2Tag(true), "TRCK", "7"); }, TagLib::MPEG::File::ID3v2),
         false, L"ID3v2.4  ", 2, {L"", L"", L"", L"7", L"", L"", L"", L""}, 7, 0, L"00:00:01", L"2 (Stereo)", false},
        {L"v2track300.mp3",  // the record keeps the low 8 bits
         tagged([](TagLib::MPEG::File& f) { SetFrame(f.ID3v2Tag(true), "TRCK", "300"); }, TagLib::MPEG::File::ID3v2,
                3),
         false, L"ID3v2.3  ", 2, {L"", L"", L"", L"300", L"", L"", L"", L""}, 44, 0, L"00:00:01", L"2 (Stereo)",
         false},
        {L"ape.mp3",
         tagged(
             [](TagLib::MPEG::File& f) {
                 TagLib::APE::Tag* t = f.APETag(true);
                 t->addValue("ARTIST", W(L"\u0410\u0440\u0442"));
                 t->addValue("ALBUMARTIST", "BandA");
                 t->addValue("ALBUM", "AlbumA");
                 t->addValue("TRACKNUMBER", "3/9");
                 t->addValue("TITLE", "TitleA");
                 t->addValue("GENRE", "Pop");
                 t->addValue("YEAR", "2001");
                 t->addValue("COMMENT", "NoteA");
             },
             TagLib::MPEG::File::APE),
         false, L"APEv2  ", 4,
         {L"\u0410\u0440\u0442", L"BandA", L"AlbumA", L"3/9", L"TitleA", L"Pop", L"2001", L"NoteA"}, 3, 9,
         L"00:00:01", L"2 (Stereo)", false},
        {L"all.mp3",  // ID3v2 first, then APE, then ID3v1, field by field
         tagged(
             [](TagLib::MPEG::File& f) {
                 TagLib::ID3v2::Tag* v2 = f.ID3v2Tag(true);
                 SetFrame(v2, "TPE1", "");  // empty: the APE artist fills the cell
                 SetFrame(v2, "TIT2", "TitleV2");
                 SetFrame(v2, "TALB", "AlbumV2");
                 TagLib::APE::Tag* ape = f.APETag(true);
                 ape->addValue("ARTIST", "ArtistApe");
                 ape->addValue("ALBUM", "AlbumApe");
                 ape->addValue("ALBUM ARTIST", "BandApe");
                 ape->addValue("TRACK", "4");
                 TagLib::ID3v1::Tag* v1 = f.ID3v1Tag(true);
                 v1->setArtist("ArtistV1");
                 v1->setGenre("Blues");
                 v1->setYear(1987);
                 v1->setTrack(9);
             },
             TagLib::MPEG::File::AllTags, 3),
         false, L"ID3v2.3  APEv2  ID3v1", 7,
         {L"ArtistApe", L"BandApe", L"AlbumV2", L"4", L"TitleV2", L"Blues", L"1987", L""}, 4, 0, L"00:00:01",
         L"2 (Stereo)", false},
        {L"v2emptyape.mp3",  // an APE tag without items still counts
         [tagged](const std::wstring& p) {
             tagged([](TagLib::MPEG::File& f) { SetFrame(f.ID3v2Tag(true), "TIT2", "T"); },
                    TagLib::MPEG::File::ID3v2)(p);
             WriteBytes(p, EmptyApeFooter(), true);
         },
         false, L"ID3v2.4  APEv2  ", 6, {L"", L"", L"", L"", L"T", L"", L"", L""}, 0, 0, L"00:00:01", L"2 (Stereo)",
         false},
        {L"half.mp3",  // under a second: usable, empty Duration
         [](const std::wstring& p) { ASSERT_TRUE(testaudio::WriteMp3(p, testaudio::Sine(44100, 1, 22050), 64)); },
         false, L"", 0, none, 0, 0, L"", L"1 (Mono)", false},
        {L"zeros.mp3",  // no MPEG stream: one decoder error, dead
         [](const std::wstring& p) { WriteBytes(p, std::string(20000, '\0'), false); }, true, L"", 0, none, 0, 0, L"",
         L"", true},
        {L"empty.mp3", [](const std::wstring& p) { WriteBytes(p, std::string(), false); }, true, L"", 0, none, 0, 0,
         L"", L"", true},
        {L"\u6B4C \u041F\u0456\u0441\u043D\u044F.mp3", copy, false, L"", 0, none, 0, 0, L"00:00:01", L"2 (Stereo)",
         false},
    };
}

const int kTagColumns[8] = {COL_ARTIST, COL_ALBUM_ARTIST, COL_ALBUM, COL_TRACK, COL_TITLE, COL_GENRE, COL_DATE,
                            COL_COMMENT};

std::vector<std::wstring> RecordTexts(const CFileRecord& r)
{
    return {S(r.m_strArtist), S(r.m_strAlbumArtist), S(r.m_strAlbum), S(r.m_strTrack),
            S(r.m_strTitle),  S(r.m_strGenre),       S(r.m_strDate),  S(r.m_strComment)};
}

TEST(FileProbe, TagsAndStreamOfGeneratedFiles)
{
    for (const ProbeCase& c : Cases()) {
        SCOPED_TRACE(testaudio::ToUtf8(c.name));
        const std::wstring path = Dir() + L"\\" + c.name;
        c.make(path);
        std::unique_ptr<CFileRow> row(ReadRow(path));
        const CFileRecord& rec = *row->pRecord;

        EXPECT_EQ(S(row->cells[COL_NAME]), c.name);
        EXPECT_EQ(S(row->cells[COL_PATH]), Dir() + L"\\");
        EXPECT_EQ(rec.m_bDead != FALSE, c.dead);
        EXPECT_EQ(S(row->cells[COL_TYPE]), c.dead ? L"Unknown" : L"MP3");
        EXPECT_EQ(row->bTypeInRed != FALSE, c.dead);
        EXPECT_EQ(S(row->cells[COL_TAG]), c.tagCell);
        EXPECT_EQ(rec.m_byTagKinds, c.kinds);
        std::vector<std::wstring> cells;
        for (int col : kTagColumns) cells.push_back(S(row->cells[col]));
        EXPECT_EQ(cells, c.texts);
        EXPECT_EQ(RecordTexts(rec), cells);  // every tag cell equals its record text
        EXPECT_EQ(rec.m_byTrack, c.track);
        EXPECT_EQ(rec.m_byTrackTotal, c.trackTotal);
        EXPECT_EQ(S(row->cells[COL_DURATION]), c.duration);
        EXPECT_EQ(S(row->cells[COL_CHANNEL]), c.channel);
        EXPECT_EQ(row->strProbeError.Find(L"Trouble with mpg123: ") == 0, c.probeError) << S(row->strProbeError);
        if (!c.dead) {
            EXPECT_EQ(S(row->cells[COL_FREQUENCY]), L"44100 Hz");
            EXPECT_EQ(rec.m_nRate, 44100u);
            EXPECT_GT(rec.m_nTotalSamples, 0u);
            EXPECT_NEAR(rec.m_dDuration, double(rec.m_nTotalSamples) / (44100.0 * rec.m_nChannels), 1e-9);
            EXPECT_FALSE(row->cells[COL_BITRATE].IsEmpty());
            EXPECT_EQ(S(row->cells[COL_BITRATE]), std::to_wstring(rec.m_nBitrate) + L" kbps");
        } else {
            EXPECT_TRUE(row->cells[COL_DURATION].IsEmpty());
            EXPECT_TRUE(row->cells[COL_FREQUENCY].IsEmpty());
        }
    }
}

TEST(FileProbe, StreamLengthIsExact)
{
    std::unique_ptr<CFileRow> row(ReadRow(PlainMp3()));
    EXPECT_EQ(row->pRecord->m_nChannels, 2u);
    EXPECT_EQ(row->pRecord->m_nTotalSamples, 2u * 44100u);
    EXPECT_DOUBLE_EQ(row->pRecord->m_dDuration, 1.0);
    EXPECT_NEAR(row->pRecord->m_nBitrate, 128u, 4u);  // TagLib's figure counts the whole file
}

// Counts the bytes the program reads from files (ReadFile, through the program's import) while it
// lives.
class FileReadCounter {
public:
    FileReadCounter() : m_hook("kernel32.dll", "ReadFile", (void*)&Counting)
    {
        s_original = reinterpret_cast<decltype(&ReadFile)>(m_hook.Original());
        s_bytes = 0;
    }
    bool Hooked() const { return m_hook.Hooked(); }
    long long Bytes() const { return s_bytes; }

private:
    static BOOL WINAPI Counting(HANDLE file, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped)
    {
        const BOOL ok = s_original(file, buffer, count, done, overlapped);
        if (ok && done) s_bytes += *done;
        return ok;
    }
    static decltype(&ReadFile) s_original;
    static long long s_bytes;
    ImportHook m_hook;
};
decltype(&ReadFile) FileReadCounter::s_original = nullptr;
long long FileReadCounter::s_bytes = 0;

// Where libmpg123 begins the audio of a file once it has given the format, as the probe asks it.
long long AudioStart(const std::wstring& path)
{
    CMpg123File file;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (!file.Open(Probe().mh, path.c_str()) || mpg123_getformat(Probe().mh, &rate, &channels, &encoding) != MPG123_OK)
        return -1;
    return file.FirstAudioFrameAt();
}

// The encoder's info frame gives the length of its own stream. A file that holds more or less than
// that frame announces lists with the length of what is there: parts joined end to end (the
// first part's frame announces that part alone), a download that broke off. The info frame is the
// one libmpg123 read, wherever padding or junk put it. Without an info frame a stream of one bit
// rate lists its size over that bit rate, tags left out; one whose bit rate or kind changes (parts
// joined, VBR from an encoder that wrote no info frame) is counted. Only the counted files are
// read whole; the announced size of ordinary files, tags and all, is what they hold.
TEST(FileProbe, LengthOfJoinedAndCutOffFilesIsWhatIsThere)
{
    using testaudio::Bytes;
    using testaudio::Concat;
    const std::wstring partPath = Dir() + L"\\part.mp3";
    ASSERT_TRUE(testaudio::WriteMp3(partPath, testaudio::Sine(44100, 2, 44100 * 2)));
    const Bytes a = testaudio::ReadFileBytes(partPath);
    ASSERT_TRUE(testaudio::WriteMp3(partPath, testaudio::Sine(44100, 2, 44100 * 3 / 2, 660.0)));
    const Bytes b = testaudio::ReadFileBytes(partPath);
    ASSERT_TRUE(testaudio::WriteMp3(partPath, testaudio::Sine(48000, 1, 48000 * 3 / 2, 660.0), 64));
    const Bytes c = testaudio::ReadFileBytes(partPath);
    // MPEG-2 and MPEG-2.5 parts: their frames hold half the samples of MPEG-1 ones.
    ASSERT_TRUE(testaudio::WriteMp3(partPath, testaudio::Sine(22050, 2, 22050 * 2, 330.0), 64));
    const Bytes m2 = testaudio::ReadFileBytes(partPath);
    ASSERT_TRUE(testaudio::WriteMp3(partPath, testaudio::Sine(11025, 1, 11025 * 3 / 2, 550.0), 32));
    const Bytes m25 = testaudio::ReadFileBytes(partPath);
    ASSERT_TRUE(testaudio::WriteMp3(partPath, testaudio::Sine(32000, 2, 32000 * 5 / 2, 770.0), 96));
    const Bytes m1 = testaudio::ReadFileBytes(partPath);
    // libmpg123 begins an MPEG-2 stream of LAME's in its second frame of audio, where the
    // encoder's delay ends.
    ASSERT_TRUE(testaudio::WriteMp3(partPath, testaudio::Sine(22050, 1, 22050 * 6), 64));
    const Bytes mpeg2 = testaudio::ReadFileBytes(partPath);
    // Parts without an info frame, as older encoders wrote them: long enough that the few places
    // read across them are a small part of them.
    testaudio::Mp3Options plain;
    plain.infoFrame = false;
    ASSERT_TRUE(testaudio::WriteMp3(partPath, testaudio::Sine(44100, 2, 44100 * 16), plain));
    const Bytes plain128 = testaudio::ReadFileBytes(partPath);
    plain.kbps = 64;
    ASSERT_TRUE(testaudio::WriteMp3(partPath, testaudio::Sine(44100, 2, 44100 * 8, 660.0), plain));
    const Bytes plain64 = testaudio::ReadFileBytes(partPath);
    plain.kbps = 40;  // MPEG-2 at 40 kbit/s has the bit-rate index of MPEG-1 at 64 kbit/s
    ASSERT_TRUE(testaudio::WriteMp3(partPath, testaudio::Sine(22050, 2, 22050 * 8, 660.0), plain));
    const Bytes plain40 = testaudio::ReadFileBytes(partPath);
    plain.vbr = true;
    ASSERT_TRUE(testaudio::WriteMp3(partPath, testaudio::Sine(44100, 2, 44100 * 12, 330.0, 0.8), plain));
    const Bytes plainVbr = testaudio::ReadFileBytes(partPath);

    const Bytes v1 = testaudio::Id3v1(), v2 = testaudio::Id3v2(3, 1);
    std::mt19937 random(7);
    const auto randomBytes = [&](size_t n) {
        Bytes bytes(n);
        for (unsigned char& byte : bytes) byte = (unsigned char)(random() & 0xFF);
        return bytes;
    };
    Bytes damaged = a;
    const Bytes garbage = randomBytes(10 * 1024);
    damaged.insert(damaged.begin() + ptrdiff_t(a.size() / 2), garbage.begin(), garbage.end());
    // What tag editors leave behind a tag they shrank: zeros, or the bytes that were there.
    const Bytes zeros(3000, 0), junk = randomBytes(3000);
    // Junk that begins like an info frame, announcing the size of the whole stream of the joined
    // parts after it; libmpg123 finds no frame after it and takes the real one, which announces
    // only the first part. A probe that looked for the info frame on its own, as the first frame
    // header after the tag, would take this one and list the first part alone.
    Bytes decoy(a.begin(), a.begin() + 200);
    const size_t joinedBytes = a.size() + b.size();
    for (int i = 0; i < 4; ++i) decoy[48 + i] = (unsigned char)(joinedBytes >> (24 - 8 * i));  // Info's byte count
    decoy.insert(decoy.end(), 1000, 0);

    // Ordinary files hold what is announced; Estimated ones have no info frame and one bit rate.
    enum Kind { Ordinary, Joined, CutOff, Damaged, Estimated };
    struct Case {
        const char* name;
        Bytes bytes;
        Kind kind;
        long long infoAt;  // where the info frame that libmpg123 reads begins; -1: none
        double slack = 0;  // interleaved samples the length may be off: the estimate is a byte or
                           // two off the frames
        int rate = 44100, channels = 2;  // the first part's format, the row's
    };
    const long long afterV2 = (long long)v2.size();
    const Case cases[] = {
        {"tagged at both ends", Concat(Concat(v2, a), Concat(testaudio::Ape(2000, true), v1)), Ordinary, afterV2},
        {"with Lyrics3 and an APE tag without its header",
         Concat(a, Concat(testaudio::Ape(2000, false), testaudio::Lyrics3(2))), Ordinary, 0},
        {"with an ID3v2.4 tag and its footer at the end", Concat(a, testaudio::Id3v2(4, 3, 0, true)), Ordinary, 0},
        {"two parts joined", Concat(a, b), Joined, 0},
        {"two tagged parts joined", Concat(Concat(Concat(v2, a), Concat(v1, v2)), Concat(b, v1)), Joined, afterV2},
        {"a 48 kHz mono part joined to a 44.1 kHz stereo one", Concat(a, c), Joined, 0},
        {"cut off", Bytes(a.begin(), a.begin() + ptrdiff_t(a.size() / 3)), CutOff, 0},
        {"with 10 KB of random bytes in the middle", damaged, Damaged, 0},
        {"MPEG-2, zeros between the ID3v2 tag and the info frame", Concat(Concat(v2, zeros), mpeg2), Ordinary,
         afterV2 + 3000, 0, 22050, 1},
        {"two parts joined, zeros between the ID3v2 tag and the info frame", Concat(Concat(v2, zeros), Concat(a, b)),
         Joined, afterV2 + 3000},
        {"two parts joined, junk between the ID3v2 tag and the info frame", Concat(Concat(v2, junk), Concat(a, b)),
         Joined, afterV2 + 3000},
        {"two parts joined, junk like an info frame before the info frame", Concat(Concat(v2, decoy), Concat(a, b)),
         Joined, afterV2 + (long long)decoy.size()},
        {"no info frame, CBR parts of 128 and 64 kbit/s joined", Concat(plain128, plain64), Joined, -1},
        {"no info frame, MPEG-1 and MPEG-2 parts of one bit-rate index", Concat(plain64, plain40), Joined, -1},
        {"no info frame, VBR", plainVbr, Joined, -1},
        {"no info frame, CBR with a padded ID3v2 tag and an ID3v1 tag",
         Concat(Concat(testaudio::Id3v2(3, 1, 16 * 1024), plain128), v1), Estimated, -1, 16},
        {"an MPEG-2 part joined to a 44.1 kHz one", Concat(m2, a), Joined, 0, 0, 22050, 2},
        {"two MPEG-2 parts joined", Concat(m2, m2), Joined, 0, 0, 22050, 2},
        {"an MPEG-2.5 mono part joined to MPEG-2 and 48 kHz ones", Concat(m25, Concat(m2, c)), Joined, 0, 0, 11025, 1},
        {"an MPEG-2 part joined to 48 kHz and 32 kHz ones, the rates converted", Concat(m2, Concat(c, m1)), Joined, 0,
         0, 22050, 2},
        {"a 44.1 kHz part joined to 48 kHz and 32 kHz ones, the rates converted", Concat(a, Concat(c, m1)), Joined, 0},
        {"an MPEG-2 part cut off", Bytes(m2.begin(), m2.begin() + ptrdiff_t(m2.size() / 2)), CutOff, 0, 0, 22050, 2},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = Dir() + L"\\length" + std::to_wstring(++k) + L".mp3";
        testaudio::WriteFileBytes(path, c.bytes);

        // The info frame is the one libmpg123 read; the size it announces against what is held.
        const ReadAtFn readAt = [&](long long offset, void* buffer, size_t count) -> long long {
            const long long n = std::min<long long>((long long)count, (long long)c.bytes.size() - offset);
            if (n <= 0) return 0;
            memcpy(buffer, c.bytes.data() + offset, size_t(n));
            return n;
        };
        long long infoAt = -2;
        const long long announced = AnnouncedStreamBytes(readAt, AudioStart(path), &infoAt);
        EXPECT_EQ(infoAt, c.infoAt);
        const long long size = (long long)c.bytes.size();
        if (infoAt >= 0) {
            const long long held = size - infoAt - TrailingTagBytes(readAt, size);
            if (c.kind == Ordinary)
                EXPECT_EQ(held, announced);
            else
                EXPECT_GT(std::abs(held - announced), 4096);
        }

        // Only the files whose length is neither announced nor estimated are read whole.
        FileReadCounter reads;
        ASSERT_TRUE(reads.Hooked());
        std::unique_ptr<CFileRow> row(ReadRow(path));
        if (c.kind == Ordinary || c.kind == Estimated)
            EXPECT_LT(reads.Bytes(), size / 2);
        else
            EXPECT_GE(reads.Bytes(), size * 9 / 10);

        const CFileRecord& rec = *row->pRecord;
        if (c.kind == Damaged) {
            // Counted through the damage to the end, as the decoder goes (libmpg123's own limit
            // gives up in the garbage): about the two seconds there are.
            EXPECT_NEAR(rec.m_dDuration, 2.0, 0.2);
            continue;
        }
        // What libmpg123 decodes of it in the first part's format, the format of the row.
        testaudio::Decoded decoded;
        ASSERT_TRUE(testaudio::DecodeMp3As(path, c.rate, c.channels, &decoded));
        EXPECT_EQ(rec.m_nRate, UINT32(c.rate));
        EXPECT_EQ(rec.m_nChannels, UINT32(c.channels));
        EXPECT_NEAR(double(rec.m_nTotalSamples), double(decoded.samples.size()), c.slack);
        EXPECT_EQ(S(row->cells[COL_DURATION]),
                  S(FormatDuration(double(decoded.samples.size()) / (double(c.channels) * c.rate))));
    }
}

TEST(FileProbe, FileHeldOpenForWritingIsDeadWithoutError)
{
    const std::wstring path = Dir() + L"\\writing.mp3";
    ASSERT_TRUE(CopyOf(PlainMp3(), path));
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    std::unique_ptr<CFileRow> row(ReadRow(path));
    CloseHandle(writer);
    EXPECT_TRUE(row->pRecord->m_bDead);
    EXPECT_TRUE(row->strProbeError.IsEmpty());
    EXPECT_EQ(S(row->cells[COL_TYPE]), L"Unknown");
    EXPECT_TRUE(row->cells[COL_TAG].IsEmpty());
    // Once the writer is done the same file is usable.
    std::unique_ptr<CFileRow> again(ReadRow(path));
    EXPECT_FALSE(again->pRecord->m_bDead);
}

// Asked to, the check tells why a file cannot be opened in a "File Error!" box (answered by the
// message-box hook here); otherwise it stays silent.
TEST(FileProbe, InaccessibleFileIsToldInAFileErrorBox)
{
    std::vector<std::wstring> boxes;
    CAfxMessageBoxHookScope hook([&](HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
        EXPECT_EQ(owner, nullptr);
        EXPECT_EQ(type, (UINT)MB_ICONERROR);
        boxes.push_back(std::wstring(caption) + L"|" + text);
        return IDOK;
    });
    const CString missing = CString(Dir().c_str()) + L"\\missing.mp3";
    EXPECT_TRUE(IsFileInaccessible(missing, CFile::modeRead, FALSE));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(IsFileInaccessible(missing, CFile::modeRead, TRUE));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].find(L"File Error!|"), 0u);
    EXPECT_GT(boxes[0].size(), wcslen(L"File Error!|"));
    EXPECT_FALSE(IsFileInaccessible(CString(PlainMp3().c_str()), CFile::modeRead, TRUE));
    EXPECT_EQ(boxes.size(), 1u);
}

// The probe opens the file itself and never hands a path to the library's own open (which damages
// its heap on long paths): a file the system refuses is dead, with the system's reason.
TEST(FileProbe, FileTheSystemRefusesGivesTheSystemsReason)
{
    const std::wstring path = Dir() + L"\\locked.mp3";
    ASSERT_TRUE(CopyOf(PlainMp3(), path));
    HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    CFileRow row;
    ProbeFile(path.c_str(), row, Probe().get());
    CloseHandle(holder);
    EXPECT_TRUE(row.pRecord->m_bDead);
    wchar_t reason[512] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_SHARING_VIOLATION, 0,
                   reason, 512, nullptr);
    CString expected = L"File Error: ";
    expected += reason;
    expected.TrimRight(L"\r\n ");
    EXPECT_EQ(S(row.strProbeError), S(expected));
}

TEST(FileProbe, WithoutDecoderRowsAreDeadWithoutError)
{
    const std::wstring path = Dir() + L"\\nodecoder.mp3";
    ASSERT_TRUE(CopyOf(PlainMp3(), path));
    {
        TagLib::MPEG::File f(path.c_str());
        SetFrame(f.ID3v2Tag(true), "TIT2", "Kept");
        ASSERT_TRUE(f.save(TagLib::MPEG::File::ID3v2));
    }
    CFileRow row;
    ReadStreamInfo(path.c_str(), row, nullptr);
    EXPECT_TRUE(row.pRecord->m_bDead);
    EXPECT_TRUE(row.strProbeError.IsEmpty());
    EXPECT_EQ(S(row.cells[COL_TITLE]), L"Kept");  // the tags are still read
}

// A file far beyond 2 GB and 13 hours: a few real frames without an info frame, then a long
// sparse run, so the decoder estimates the length from the file size.
TEST(FileProbe, FileOverTwoGigabytesAndThirteenHours)
{
    std::string bytes;
    {
        HANDLE h = CreateFileW(PlainMp3().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        bytes.resize(GetFileSize(h, nullptr));
        DWORD done = 0;
        ReadFile(h, &bytes[0], DWORD(bytes.size()), &done, nullptr);
        CloseHandle(h);
    }
    // Drop the first frame (LAME's info frame): 128 kbit/s at 44.1 kHz, 417 bytes plus padding.
    ASSERT_GE(bytes.size(), 1000u);
    ASSERT_EQ(uint8_t(bytes[0]), 0xFF);
    const size_t first = 417 + ((uint8_t(bytes[2]) >> 1) & 1);
    bytes = bytes.substr(first);

    const std::wstring path = Dir() + L"\\huge.mp3";
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &done, nullptr);
    DWORD ret = 0;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ret, nullptr);
    LARGE_INTEGER size;
    size.QuadPart = 3LL << 30;  // 3 GiB
    const bool grown = SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    if (!grown) {
        DeleteFileW(path.c_str());
        GTEST_SKIP() << "no room for a sparse 3 GB file";
    }
    std::unique_ptr<CFileRow> row(ReadRow(path));
    DeleteFileW(path.c_str());
    const CFileRecord& rec = *row->pRecord;
    EXPECT_FALSE(rec.m_bDead) << S(row->strProbeError);
    EXPECT_EQ(S(row->cells[COL_SIZE]), L"3072.00");
    // 3 GiB of 417.96-byte frames of 1152 samples: about 8.9e9 samples per channel.
    EXPECT_GT(rec.m_nTotalSamples, 2ULL * 8000000000ULL);
    EXPECT_GT(rec.m_dDuration, 13 * 3600.0);
    EXPECT_NEAR(rec.m_dDuration, (3.0 * 1073741824.0) * 8 / 128000, 3600.0);
    EXPECT_EQ(S(row->cells[COL_DURATION]), S(FormatDuration(rec.m_dDuration)));
}

TEST(FileProbe, SampleArithmeticIsSixtyFourBit)
{
    // 13.5 hours of 44.1 kHz stereo: more interleaved samples than 32 bits hold.
    const long long perChannel = 135LL * 360 * 44100;
    EXPECT_EQ(InterleavedSampleCount(perChannel, 2), 2ULL * 2143260000ULL);
    EXPECT_EQ(InterleavedSampleCount(5000000000LL, 6), 30000000000ULL);
    EXPECT_EQ(InterleavedSampleCount(0, 2), 0u);
    EXPECT_EQ(InterleavedSampleCount(-1, 2), 0u);  // length unknown
    EXPECT_EQ(S(FormatDuration(13.5 * 3600)), L"13:30:00");
    EXPECT_EQ(S(FormatDuration(0.99)), L"");
    EXPECT_EQ(S(FormatDuration(3661.7)), L"01:01:01");
}

TEST(FileProbe, FileFacts)
{
    struct {
        const wchar_t* path;
        ULONGLONG bytes;
        const wchar_t* name;
        const wchar_t* folder;
        const wchar_t* type;
        const wchar_t* size;
    } cases[] = {
        {L"C:\\music\\a.mp3", 3670016, L"a.mp3", L"C:\\music\\", L"MP3", L"3.50"},
        {L"C:\\music\\README", 0, L"README", L"C:\\music\\", L"README", L"0.00"},
        {L"C:\\x\\Song.Live.Mp3", 5ULL << 30, L"Song.Live.Mp3", L"C:\\x\\", L"MP3", L"5120.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testaudio::ToUtf8(c.path));
        CFileRow row;
        FILETIME ft = {};
        FillFileFacts(row, c.path, c.bytes, ft, 2);
        EXPECT_EQ(S(row.cells[COL_NAME]), c.name);
        EXPECT_EQ(S(row.cells[COL_PATH]), c.folder);
        EXPECT_EQ(S(row.cells[COL_TYPE]), c.type);
        EXPECT_EQ(S(row.cells[COL_SIZE]), c.size);
        EXPECT_DOUBLE_EQ(row.pRecord->m_dSizeMB, double(c.bytes) / 1048576.0);
        EXPECT_EQ(row.pRecord->m_byType, 2);
    }
}

TEST(FileProbe, LastModifiedBefore1970)
{
    SYSTEMTIME st = {};
    st.wYear = 1969;
    st.wMonth = 7;
    st.wDay = 20;
    st.wHour = 12;
    st.wMinute = 17;
    st.wSecond = 40;
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    const CString text = FormatLastModified(ft);
    ASSERT_EQ(text.GetLength(), 19) << S(text);
    EXPECT_EQ(S(text.Left(11)), L"1969/07/20 ");
    EXPECT_EQ(S(text.Right(6)), L":17:40");
}

}  // namespace
namespace {

// A path far longer than MAX_PATH: the decoder must not be handed it.
TEST(FileProbe, PathLongerThanMaxPath)
{
    std::wstring deep = Dir();
    while (deep.size() < 300) {
        deep += L"\\a-rather-long-folder-name-" + std::to_wstring(deep.size());
        CreateDirectoryW(deep.c_str(), nullptr);
    }
    const std::wstring path = deep + L"\\deep.mp3";
    ASSERT_TRUE(CopyOf(PlainMp3(), path));
    std::unique_ptr<CFileRow> row(ReadRow(path));
    EXPECT_FALSE(row->pRecord->m_bDead) << S(row->strProbeError);
    EXPECT_EQ(row->pRecord->m_nTotalSamples, 2u * 44100u);
    EXPECT_EQ(S(row->cells[COL_PATH]), deep + L"\\");
}

}  // namespace
