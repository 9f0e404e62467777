#include "FileProbe.h"

#include <mpg123.h>
#include <taglib/apefooter.h>
#include <taglib/apetag.h>
#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tiostream.h>
#include <taglib/tstring.h>

#include <climits>
#include <cstdlib>


#include "Mpg123File.h"
#include "Mpg123Support.h"
#include "TextConvert.h"

namespace {

// The tag text of each tag column, in the record.
CString CFileRecord::*RecordText(int column)
{
    switch (column) {
    case COL_ARTIST: return &CFileRecord::m_strArtist;
    case COL_ALBUM_ARTIST: return &CFileRecord::m_strAlbumArtist;
    case COL_ALBUM: return &CFileRecord::m_strAlbum;
    case COL_TRACK: return &CFileRecord::m_strTrack;
    case COL_TITLE: return &CFileRecord::m_strTitle;
    case COL_GENRE: return &CFileRecord::m_strGenre;
    case COL_DATE: return &CFileRecord::m_strDate;
    case COL_COMMENT: return &CFileRecord::m_strComment;
    default: return nullptr;
    }
}

bool CellEmpty(const CFileRow& row, int column)
{
    return row.cells[column].IsEmpty();
}

// The cell and the record's text of a tag column, together.
void SetTagText(CFileRow& row, int column, const CString& text)
{
    row.cells[column] = text;
    row.pRecord->*RecordText(column) = text;
}

void SetTagText(CFileRow& row, int column, const TagLib::String& text)
{
    CString wide;
    SetTagText(row, column, TagStringToCString(text, wide));
}

// Track number and total from the record's track text ("5/12": 5 and 12; "7": 7, total kept).
// Each keeps the low 8 bits of its number, as the record stores them in a byte.
void SplitTrackText(CFileRecord& rec)
{
    const CString& text = rec.m_strTrack;
    const int slash = text.Find(L'/');
    if (!text.IsEmpty() && slash >= 0) {
        rec.m_byTrackTotal = BYTE(_wtoi(text.Mid(slash + 1)));
        rec.m_byTrack = BYTE(_wtoi(text.Left(slash)));
    } else {
        rec.m_byTrack = BYTE(_wtoi(text));
    }
}

// A file opened once for its whole probe: read-only, writing by others denied meanwhile (a file
// that another program holds open for writing fails here, as it would the accessibility check).
// The stream probe reads it through libmpg123's reader, both TagLib passes through this stream,
// which reads as TagLib's own file stream does. Under Wine every open and close of a file is two
// round trips to the server (about 0.2 ms, TagLib's opens for writing more); one open instead of
// four halved the time to read a file.
class CProbeStream : public TagLib::IOStream {
public:
    explicit CProbeStream(const CString& path) : m_name((LPCWSTR)path)
    {
        m_file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        m_dwOpenError = m_file == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
        if (m_file == INVALID_HANDLE_VALUE && m_dwOpenError == ERROR_SUCCESS) m_dwOpenError = ERROR_OPEN_FAILED;
    }
    ~CProbeStream() override
    {
        if (isOpen()) ::CloseHandle(m_file);
    }
    HANDLE Handle() const { return m_file; }
    DWORD OpenError() const { return m_dwOpenError; }

    TagLib::FileName name() const override { return m_name; }
    TagLib::ByteVector readBlock(unsigned long length) override
    {
        if (!isOpen() || length == 0) return TagLib::ByteVector();
        // TagLib asks for more than there is; what is larger than the file is cut to its size.
        if (length > 1024) {
            const unsigned long size = static_cast<unsigned long>(this->length());
            if (length > size) length = size;
        }
        TagLib::ByteVector buffer(static_cast<unsigned int>(length));
        DWORD done = 0;
        if (!::ReadFile(m_file, buffer.data(), static_cast<DWORD>(buffer.size()), &done, nullptr)) done = 0;
        buffer.resize(static_cast<unsigned int>(done));
        return buffer;
    }
    // Reading only: TagLib writes nothing while it reads.
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    void truncate(long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return m_file != INVALID_HANDLE_VALUE; }
    void seek(long offset, Position p) override
    {
        if (!isOpen()) return;
        LARGE_INTEGER distance;
        distance.QuadPart = offset;
        const DWORD method = p == Beginning ? FILE_BEGIN : p == Current ? FILE_CURRENT : FILE_END;
        ::SetFilePointerEx(m_file, distance, nullptr, method);
    }
    // Positions and sizes beyond TagLib's long (2 GB here) read as 0, as with its own stream.
    long tell() const override
    {
        const LARGE_INTEGER zero = {};
        LARGE_INTEGER position;
        if (isOpen() && ::SetFilePointerEx(m_file, zero, &position, FILE_CURRENT) && position.QuadPart <= LONG_MAX)
            return static_cast<long>(position.QuadPart);
        return 0;
    }
    long length() override
    {
        LARGE_INTEGER size;
        if (isOpen() && ::GetFileSizeEx(m_file, &size) && size.QuadPart <= LONG_MAX) return static_cast<long>(size.QuadPart);
        return 0;
    }

private:
    const TagLib::FileName m_name;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    DWORD m_dwOpenError = ERROR_SUCCESS;
};

void MarkDead(CFileRow& row)
{
    row.pRecord->m_bDead = TRUE;
    row.cells[COL_TYPE] = L"Unknown";
    row.bTypeInRed = TRUE;
}

}  // namespace

BOOL IsFileInaccessible(const CString& path, UINT openFlags, BOOL showError)
{
    CFile file;
    CFileException error;
    if (file.Open(path, openFlags, &error)) {
        file.Close();
        return FALSE;
    }
    if (showError) {
        wchar_t reason[1024] = {0};
        error.GetErrorMessage(reason, 1024);
        AfxMessageBoxWithCaption(nullptr, reason, L"File Error!", MB_ICONERROR);
    }
    return TRUE;
}

CString FileTypeText(const CString& fileName)
{
    CString ext = fileName.Mid(fileName.ReverseFind(L'.') + 1);
    ext.MakeUpper();
    return ext;
}

CString FormatDuration(double seconds)
{
    CString text;
    const long long t = seconds > 0 ? (long long)seconds : 0;
    if (t != 0) text.Format(L"%02lld:%02lld:%02lld", t / 3600, (t % 3600) / 60, t % 60);
    return text;
}

CString FormatLastModified(const FILETIME& fileTime)
{
    SYSTEMTIME utc = {}, local = {};
    CString text;
    if (!::FileTimeToSystemTime(&fileTime, &utc)) return text;
    // The local time of that date, with the daylight rule in force then (as the shell shows it).
    if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
    text.Format(L"%04d/%02d/%02d %02d:%02d:%02d", local.wYear, local.wMonth, local.wDay, local.wHour,
                local.wMinute, local.wSecond);
    return text;
}

void FillFileFacts(CFileRow& row, const CString& path, ULONGLONG bytes, const FILETIME& lastWrite,
                   BYTE typeCode)
{
    const int slash = path.ReverseFind(L'\\');
    const CString name = path.Mid(slash + 1);
    row.cells[COL_NAME] = name;
    row.cells[COL_PATH] = slash >= 0 ? path.Left(slash + 1) : CString();
    row.pRecord->m_dSizeMB = double(bytes) / 1048576.0;
    row.cells[COL_SIZE].Format(L"%.2f", row.pRecord->m_dSizeMB);
    row.cells[COL_TYPE] = FileTypeText(name);
    row.pRecord->m_byType = typeCode;
    row.cells[COL_MODIFIED] = FormatLastModified(lastWrite);
}

UINT64 InterleavedSampleCount(long long perChannel, long channels)
{
    if (perChannel <= 0 || channels <= 0) return 0;
    return UINT64(perChannel) * UINT64(channels);
}

CString& TagStringToCString(const TagLib::String& text, CString& out)
{
    if (text.isLatin1())
        return AnsiToCString(out, text.toCString(false));
    return Utf8ToCString(out, text.to8Bit(true).c_str());
}

void ReadId3v2Fields(TagLib::ID3v2::Tag* tag, CFileRow& row)
{
    if (!tag) return;
    const TagLib::ID3v2::FrameListMap& frames = tag->frameListMap();
    auto fromFrame = [&](int column, const char* id) {
        if (!CellEmpty(row, column)) return;
        const auto it = frames.find(id);
        if (it != frames.end() && !it->second.isEmpty()) SetTagText(row, column, it->second.front()->toString());
    };
    auto fromText = [&](int column, const TagLib::String& text) {
        if (CellEmpty(row, column) && !text.isEmpty()) SetTagText(row, column, text);
    };
    fromFrame(COL_ARTIST, "TPE1");
    fromFrame(COL_ALBUM_ARTIST, "TPE2");
    fromFrame(COL_ALBUM, "TALB");
    fromFrame(COL_TRACK, "TRCK");
    fromFrame(COL_TITLE, "TIT2");
    SplitTrackText(*row.pRecord);
    fromText(COL_GENRE, tag->genre());
    fromFrame(COL_DATE, "TDRC");
    fromText(COL_COMMENT, tag->comment());
}

void ReadApeFields(TagLib::APE::Tag* tag, CFileRow& row)
{
    if (!tag) return;
    const TagLib::APE::ItemListMap& items = tag->itemListMap();
    auto fromItems = [&](int column, const char* key, const char* second) -> bool {
        if (!CellEmpty(row, column)) return false;
        TagLib::APE::Item item = items.value(key);
        if (item.isEmpty() && second) item = items.value(second);
        if (item.isEmpty()) return false;
        SetTagText(row, column, item.toString());
        return true;
    };
    fromItems(COL_ARTIST, "ARTIST", nullptr);
    fromItems(COL_ALBUM_ARTIST, "ALBUM ARTIST", "ALBUMARTIST");
    fromItems(COL_ALBUM, "ALBUM", nullptr);
    if (fromItems(COL_TRACK, "TRACK", "TRACKNUMBER")) SplitTrackText(*row.pRecord);
    fromItems(COL_TITLE, "TITLE", nullptr);
    fromItems(COL_GENRE, "GENRE", nullptr);
    fromItems(COL_DATE, "DATE", "YEAR");
    fromItems(COL_COMMENT, "COMMENT", nullptr);
}

void ReadGenericTagFields(TagLib::Tag* tag, CFileRow& row)
{
    if (!tag) return;
    // One byte per character, read in the system's ANSI code page: ID3v1 text carries no
    // encoding, and local programs write it in the local code page.
    auto fromText = [&](int column, const TagLib::String& text) {
        if (!CellEmpty(row, column)) return;
        CString wide;
        SetTagText(row, column, AnsiToCString(wide, text.toCString(false)));
    };
    auto fromNumber = [&](int column, unsigned int number) -> bool {
        if (!CellEmpty(row, column) || number == 0) return false;
        CString text;
        text.Format(L"%u", number);
        SetTagText(row, column, text);
        return true;
    };
    fromText(COL_ARTIST, tag->artist());
    fromText(COL_ALBUM, tag->album());
    if (fromNumber(COL_TRACK, tag->track())) {
        row.pRecord->m_byTrack = BYTE(tag->track());
        row.pRecord->m_byTrackTotal = 0;
    }
    fromText(COL_TITLE, tag->title());
    fromText(COL_GENRE, tag->genre());
    fromNumber(COL_DATE, tag->year());
    fromText(COL_COMMENT, tag->comment());
}

namespace {

// How far the stream size that an encoder's info frame announces may be from what the file holds
// before the frames are counted: encoders differ by about a frame in what they count.
const long long kStreamSizeSlack = 4096;

// The stream's length in samples per channel, as the decoder decodes it. libmpg123 takes it from
// the encoder's info frame when there is one; where the stream size that frame announces is not
// what the file holds beyond its tags (parts joined end to end, the first part's frame announcing
// only that part, or a download that broke off), the frames themselves are counted. Without an info
// frame libmpg123 estimates the length from the first frame's bit rate over the whole file, its
// tags included: a stream of one bit rate throughout is its size over that bit rate, any other
// (parts of other bit rates joined, VBR from encoders that write no info frame) is counted. Only
// the counted files are read whole.
long long StreamLength(CMpg123File& source, mpg123_handle* mh)
{
    const ReadAtFn readAt = source.Reader();
    const long long streamEnd = source.Size() - TrailingTagBytes(readAt, source.Size());
    long long infoAt = -1;
    const long long announced = source.AnnouncedStreamBytes(&infoAt);
    if (infoAt >= 0) {
        const long long held = streamEnd - infoAt;
        if (announced >= 0 && std::abs(held - announced) > kStreamSizeSlack) return source.CountedLength();
        return mpg123_length_64(mh);
    }
    // libmpg123 has read the first frame of audio, which begins here.
    const long long audioAt = source.FirstAudioFrameAt();
    mpg123_frameinfo first;
    if (audioAt < 0 || mpg123_info(mh, &first) != MPG123_OK || first.bitrate <= 0 || first.rate <= 0)
        return mpg123_length_64(mh);
    if (!OfOneBitRate(readAt, audioAt, streamEnd)) return source.CountedLength();
    return (streamEnd - audioAt) * 8 * first.rate / (first.bitrate * 1000LL);
}

// The stream probe and the tag pass on the opened file.
void ProbeOpenedFile(CProbeStream& file, CFileRow& row, mpg123_handle_struct* hProbe)
{
    CFileRecord& rec = *row.pRecord;
    mpg123_handle* mh = reinterpret_cast<mpg123_handle*>(hProbe);

    // The stream: format and length only. Without a handle the decoder failed at start-up, which
    // the user was told then; the file is dead without a box per file.
    if (!mh) {
        rec.m_bDead = TRUE;
    } else if (!file.isOpen()) {
        row.strProbeError = FileOpenErrorText(file.OpenError());
        rec.m_bDead = TRUE;
    } else {
        long rate = 0;
        int channels = 0, encoding = 0;
        CMpg123File source;
        if (source.Open(mh, file.Handle()) &&
            mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK) {
            const long long perChannel = StreamLength(source, mh);
            rec.m_nTotalSamples = InterleavedSampleCount(perChannel, channels);
            rec.m_nChannels = channels > 0 ? UINT32(channels) : 0;
            rec.m_nRate = rate > 0 ? UINT32(rate) : 0;
            if (rec.m_nRate && rec.m_nChannels)
                rec.m_dDuration = double(rec.m_nTotalSamples) / (double(rec.m_nRate) * double(rec.m_nChannels));
        } else {
            row.strProbeError = source.ErrorText();
            rec.m_bDead = TRUE;
        }
    }

    // The tags, also of a file whose stream could not be read.
    if (!file.isOpen()) return;
    TagLib::MPEG::File tags(&file, TagLib::ID3v2::FrameFactory::instance(), false, TagLib::AudioProperties::Average);
    TagLib::ID3v2::Tag* v2 = tags.ID3v2Tag(false);
    TagLib::APE::Tag* ape = tags.APETag(false);
    TagLib::ID3v1::Tag* v1 = tags.ID3v1Tag(false);
    if (v2 && v2->isEmpty()) v2 = nullptr;
    if (v1 && v1->isEmpty()) v1 = nullptr;

    CString kinds, piece;
    if (v2) {
        piece.Format(L"ID3v2.%u  ", v2->header()->majorVersion());
        kinds += piece;
        rec.m_byTagKinds |= 2;
    }
    if (ape) {  // counted even without items
        piece.Format(L"APEv%u  ", ape->footer()->version() / 1000);
        kinds += piece;
        rec.m_byTagKinds |= 4;
    }
    if (v1) {
        kinds += L"ID3v1";
        rec.m_byTagKinds |= 1;
    }
    row.cells[COL_TAG] = kinds;

    ReadId3v2Fields(v2, row);
    ReadApeFields(ape, row);
    ReadGenericTagFields(v1, row);
}

// The stream and tag cells from the opened file; not opened (missing, or held open for writing
// by another program), the row is dead.
void ReadStreamInfoOf(CProbeStream& file, CFileRow& row, mpg123_handle_struct* hProbe)
{
    for (int column = COL_TAG; column <= COL_COMMENT; ++column) row.cells[column].Empty();
    CFileRecord& rec = *row.pRecord;

    if (!file.isOpen()) {
        MarkDead(row);
        return;
    }
    ProbeOpenedFile(file, row, hProbe);
    if (rec.m_bDead || rec.m_nChannels == 0 || rec.m_nRate == 0 || rec.m_nTotalSamples == 0) {
        MarkDead(row);
        return;
    }
    row.cells[COL_DURATION] = FormatDuration(rec.m_dDuration);
    switch (rec.m_nChannels) {
    case 1: row.cells[COL_CHANNEL] = L"1 (Mono)"; break;
    case 2: row.cells[COL_CHANNEL] = L"2 (Stereo)"; break;
    default: row.cells[COL_CHANNEL].Format(L"%u", rec.m_nChannels); break;
    }
    row.cells[COL_FREQUENCY].Format(L"%u Hz", rec.m_nRate);
}

void ReadBitrateOf(CProbeStream& file, CFileRow& row)
{
    if (!file.isOpen()) return;
    TagLib::FileRef ref(&file, true, TagLib::AudioProperties::Fast);
    if (ref.isNull() || !ref.audioProperties()) return;
    const int kbps = ref.audioProperties()->bitrate();
    if (kbps <= 0) return;
    row.pRecord->m_nBitrate = UINT32(kbps);
    row.cells[COL_BITRATE].Format(L"%d kbps", kbps);
}

}  // namespace

void ProbeFile(const CString& path, CFileRow& row, mpg123_handle_struct* hProbe)
{
    CProbeStream file(path);
    ProbeOpenedFile(file, row, hProbe);
}

void ReadStreamInfo(const CString& path, CFileRow& row, mpg123_handle_struct* hProbe)
{
    CProbeStream file(path);
    ReadStreamInfoOf(file, row, hProbe);
}

void ReadBitrate(const CString& path, CFileRow& row)
{
    CProbeStream file(path);
    ReadBitrateOf(file, row);
}

void ReadStreamTagsAndBitrate(const CString& path, CFileRow& row, mpg123_handle_struct* hProbe)
{
    CProbeStream file(path);
    ReadStreamInfoOf(file, row, hProbe);
    ReadBitrateOf(file, row);
}
