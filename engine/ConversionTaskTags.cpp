// Tag writer: the source's tag kinds, with the task's texts, into each finished output file.
#include "ConversionTask.h"
#include "ConvRunState.h"
#include "TextConvert.h"

#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <memory>

const wchar_t* const g_pszProductText = L"Sundral\r\nhttps://www.dulvane.com/sundral";

namespace {

// Builds the TagLib string from the CString's wide characters. ID3v2 and APE values go through
// this, so they keep non-ANSI text that Ansi would lose.
TagLib::String Wide(const CString& text)
{
    return TagLib::String(static_cast<LPCWSTR>(text));
}

// ID3v1 holds 8-bit text: the ANSI bytes, taken one by one as Latin-1 characters.
TagLib::String Ansi(const CString& text)
{
    // The unique_ptr<char[]> releases the converted buffer with delete[] once the TagLib string is
    // built.
    std::unique_ptr<char[]> bytes(WideToAnsiDup(text));
    return TagLib::String(bytes.get(), TagLib::String::Latin1);
}

// One text frame per id: an empty text removes the frames, else it replaces them.
void SetTextFrame(TagLib::ID3v2::Tag* tag, const char* id, const CString& text)
{
    const TagLib::ByteVector frameId(id);
    // Old frames with this id are removed even when the new text is empty, so the file never keeps
    // a stale value beside the task's.
    tag->removeFrames(frameId);
    if (text.IsEmpty()) return;
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(
        frameId, TagLib::ID3v2::FrameFactory::instance()->defaultTextEncoding());
    frame->setText(Wide(text));
    tag->addFrame(frame);
}

}  // namespace

BOOL CConversionTask::WriteGenericTagFields(TagLib::Tag* tag)
{
    // Each empty task text leaves the field as the file's tag already holds it, unlike
    // WriteId3v2Fields, where an empty text removes the frame.
    if (!m_strArtist.IsEmpty()) tag->setArtist(Ansi(m_strArtist));
    if (!m_strAlbum.IsEmpty()) tag->setAlbum(Ansi(m_strAlbum));
    if (!m_strTitle.IsEmpty()) tag->setTitle(Ansi(m_strTitle));
    if (!m_strGenre.IsEmpty()) tag->setGenre(Ansi(m_strGenre));
    if (!m_strComment.IsEmpty()) tag->setComment(Ansi(m_strComment));
    if (!m_strTrack.IsEmpty()) {
        // Only the part before '/' is the track number: "3/12" gives Left(1) = "3", so track 3.
        // Text with no leading digits makes _wtoi return 0.
        const int slash = m_strTrack.Find(L'/');
        const CString number = slash >= 0 ? m_strTrack.Left(slash) : m_strTrack;
        tag->setTrack(unsigned(_wtoi(number)));
    }
    // _wtoi stops at the first non-digit, so a date written as year-month-day yields just its
    // leading year digits.
    if (!m_strDate.IsEmpty()) tag->setYear(unsigned(_wtoi(m_strDate)));
    return TRUE;
}

BOOL CConversionTask::WriteId3v2Fields(TagLib::ID3v2::Tag* tag)
{
    SetTextFrame(tag, "TPE1", m_strArtist);
    SetTextFrame(tag, "TPE2", m_strAlbumArtist);
    SetTextFrame(tag, "TALB", m_strAlbum);
    SetTextFrame(tag, "TRCK", m_strTrack);
    SetTextFrame(tag, "TIT2", m_strTitle);
    SetTextFrame(tag, "TCON", m_strGenre);
    SetTextFrame(tag, "TDRC", m_strDate);
    tag->setComment(Wide(m_strComment));
    SetTextFrame(tag, "TENC", g_pszProductText);
    return TRUE;
}

BOOL CConversionTask::WriteApeFields(TagLib::APE::Tag* tag)
{
    // Passing true replaces any earlier value under the key, so each key holds one value.
    tag->addValue("ARTIST", Wide(m_strArtist), true);
    tag->addValue("ALBUM ARTIST", Wide(m_strAlbumArtist), true);
    tag->addValue("ALBUM", Wide(m_strAlbum), true);
    tag->addValue("TRACK", Wide(m_strTrack), true);
    tag->addValue("TITLE", Wide(m_strTitle), true);
    tag->addValue("GENRE", Wide(m_strGenre), true);
    tag->addValue("DATE", Wide(m_strDate), true);
    tag->addValue("COMMENT", Wide(m_strComment), true);
    tag->addValue("Encoded By", TagLib::String(g_pszProductText), true);
    return TRUE;
}

BOOL CConversionTask::WriteTags(const CString& path)
{
    TagLib::MPEG::File file(TagLib::FileName(static_cast<LPCWSTR>(path)), false, TagLib::AudioProperties::Average);
    // Only the three lowest bits of m_byTagKinds count; anything above them is dropped.
    m_byTagsToWrite = m_byTagKinds & 7;
    int mask = 0;
    if (file.isValid()) {
        if (m_byTagsToWrite & TAG_ID3V1) {
            // Passing true makes TagLib create the tag when the file has none of this kind.
            WriteGenericTagFields(file.ID3v1Tag(true));
            mask |= TagLib::MPEG::File::ID3v1;
        }
        if (m_byTagsToWrite & TAG_ID3V2) {
            WriteId3v2Fields(file.ID3v2Tag(true));
            mask |= TagLib::MPEG::File::ID3v2;
        }
        if (m_byTagsToWrite & TAG_APE) {
            WriteApeFields(file.APETag(true));
            mask |= TagLib::MPEG::File::APE;
        }
    }
    // Only the source's kinds: strip the others, and don't copy one kind's texts into another.
    if (!file.isValid() ||
        !file.save(mask, TagLib::File::StripOthers, TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate)) {
        CString line;
        line.Format(L"Fail to write tag!%s", (LPCWSTR)path);
        // The failure is logged only while g_pConvProg exists, but FALSE is returned either way.
        if (g_pConvProg) g_pConvProg->PostLog(line, LOG_ERROR);
        return FALSE;
    }
    return TRUE;
}
