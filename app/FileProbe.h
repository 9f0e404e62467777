// Reading one file's facts for its file-list row: name, folder, size, type and date, the stream
// (libmpg123: rate, channels, length; nothing is decoded), the tag kinds and texts (TagLib) and
// the bit rate. Everything fills a CFileRow, off the user-interface thread and without a window;
// the main window turns the finished row into a list row in one step.
#pragma once
#include <afx.h>

#include "FileRow.h"

struct mpg123_handle_struct;
namespace TagLib {
class String;
class Tag;
namespace ID3v2 {
class Tag;
}
namespace APE {
class Tag;
}
}  // namespace TagLib

// TRUE when the file cannot be opened with `openFlags` (CFile flags); it is closed again at once.
// With `showError` a failure shows "File Error!" with the system's reason.
BOOL IsFileInaccessible(const CString& path, UINT openFlags, BOOL showError);

// Name, Path, Type, Size(MB) and Last Modified, and the record's type code and size.
// `typeCode` is the code of the file's extension (0 when the extension has none).
void FillFileFacts(CFileRow& row, const CString& path, ULONGLONG bytes, const FILETIME& lastWrite,
                   BYTE typeCode);

// The text after the last '.' of a file name (the whole name without one), upper case.
CString FileTypeText(const CString& fileName);

// Stream and tag cells of a row whose file facts are filled: a usable file gets Duration,
// Frequency and Channel; a file that cannot be opened (missing, or held open for writing by
// another program) or probed becomes a dead row ("Unknown" in red). A decoder error is left in
// row.strProbeError for the main window to show; none when `hProbe` is none.
void ReadStreamInfo(const CString& path, CFileRow& row, mpg123_handle_struct* hProbe);

// The stream probe and the tag pass of ReadStreamInfo.
void ProbeFile(const CString& path, CFileRow& row, mpg123_handle_struct* hProbe);

// Fill the row's empty tag cells (and the record's texts) from one tag; the first value found
// wins, so call them in the order ID3v2, APE, ID3v1.
void ReadId3v2Fields(TagLib::ID3v2::Tag* tag, CFileRow& row);
void ReadApeFields(TagLib::APE::Tag* tag, CFileRow& row);
void ReadGenericTagFields(TagLib::Tag* tag, CFileRow& row);

// Tag text as wide text: Latin-1-only text as 8-bit text in the ANSI code page, any other text
// through UTF-8.
CString& TagStringToCString(const TagLib::String& text, CString& out);

// The Bitrate cell and m_nBitrate from TagLib's fast audio-property read; left empty and 0 when
// there is none.
void ReadBitrate(const CString& path, CFileRow& row);

// ReadStreamInfo then ReadBitrate, on one opening of the file: the loader's reading of a file.
void ReadStreamTagsAndBitrate(const CString& path, CFileRow& row, mpg123_handle_struct* hProbe);

// Interleaved samples of a stream of `perChannel` samples per channel: 64-bit throughout; 0 for a
// length the library does not know (negative) or a channel count that makes no sense.
UINT64 InterleavedSampleCount(long long perChannel, long channels);

// "%02d:%02d:%02d" of whole seconds; empty below one second.
CString FormatDuration(double seconds);

// "%Y/%m/%d %H:%M:%S" of a file time, in local time (the daylight rule of that date); any date
// the system can represent, 1601 onward.
CString FormatLastModified(const FILETIME& fileTime);
