// Values and records that the window controls share with the application: the file record each
// file-list row carries, and the few process-wide flags the controls read. Kept here so that the
// controls need nothing from the application folder.
#pragma once
#include <afx.h>
#if __has_include("TextConvert.h")
#include "TextConvert.h"
#else
// Wide text to a new 8-bit copy in the ANSI code page; the caller frees it with delete[].
// (Defined with the engine's text conversions.)
char* WideToAnsiDup(const wchar_t* text);
#endif

// One row of the file list: the file's stream facts, tag kinds and tag texts. Stored as the
// row's user data; whoever deletes a row destroys its record first.
class CFileRecord
{
public:
    CFileRecord() {}

    BOOL m_bDead = FALSE;           // the file cannot be opened or probed
    BYTE m_byType = 0;              // file-type code by extension ("MP3" gives 2)
    BYTE m_byTagKinds = 0;          // bit 0 ID3v1, bit 1 ID3v2, bit 2 APEv2
    BYTE m_byTrack = 0;             // number before the '/' of the track text
    BYTE m_byTrackTotal = 0;        // number after the '/', 0 when none
    UINT32 m_nRate = 0;             // sample rate in Hz
    UINT32 m_nChannels = 0;         // channel count
    UINT64 m_nTotalSamples = 0;     // length in interleaved samples (all channels)
    UINT32 m_nBitrate = 0;          // kbit/s, 0 when unknown
    double m_dSizeMB = 0.0;         // file size in units of 1,048,576 bytes
    double m_dDuration = 0.0;       // playing time in seconds
    CString m_strArtist;
    CString m_strAlbumArtist;
    CString m_strAlbum;
    CString m_strTrack;
    CString m_strTitle;
    CString m_strGenre;
    CString m_strDate;
    CString m_strComment;
};

// TRUE while list operations (loading, sorting) run; a new command, a drop and the selection
// summary look at it. Set and cleared from more than one thread.
extern volatile BOOL g_bBusy;

// TRUE on Windows 6.0 (Vista) and later; the main window sets it at start-up.
extern BOOL g_bVistaOrLater;

// Private clipboard format that drags starting in the program's own file list carry, so that the
// program's drop target can refuse them. Registered when the process starts.
extern UINT g_cfInternalDrag;

// The name under which g_cfInternalDrag is registered.
#define INTERNAL_DRAG_FORMAT_NAME L"B68D2B99-630A-4eca-87FA-3BEB89137B38"
