// One file-list row as the loading thread prepares it: the record the row will carry, every cell
// text, the row's icon and what went wrong while reading the file. The loader fills it off the
// user-interface thread; the main window then creates and fills the row in one step on its own
// thread, so no row is ever addressed by an index that a sort or a removal could shift.
#pragma once
#include <afx.h>

#include "AppShared.h"

// The file list's columns, in order.
enum FileListColumn {
    COL_NAME = 0,
    COL_PATH,        // folder with a trailing backslash
    COL_TYPE,
    COL_TAG,
    COL_ARTIST,
    COL_ALBUM_ARTIST,
    COL_ALBUM,
    COL_TRACK,
    COL_TITLE,
    COL_GENRE,
    COL_DATE,
    COL_COMMENT,
    COL_SIZE,
    COL_MODIFIED,
    COL_DURATION,
    COL_FREQUENCY,
    COL_CHANNEL,
    COL_BITRATE,
    FILE_LIST_COLUMN_COUNT
};

struct CFileRow {
    CFileRow() : pRecord(new CFileRecord) {}
    ~CFileRow() { delete pRecord; }
    CFileRow(const CFileRow&) = delete;
    CFileRow& operator=(const CFileRow&) = delete;

    // Hands the record to the row that now owns it.
    CFileRecord* DetachRecord()
    {
        CFileRecord* p = pRecord;
        pRecord = nullptr;
        return p;
    }

    CFileRecord* pRecord;                    // owned until DetachRecord
    CString cells[FILE_LIST_COLUMN_COUNT];   // every cell's text
    int nImage = 0;                          // index in the system small-icon list
    BOOL bTypeInRed = FALSE;                 // the Type cell of a dead file reads "Unknown" in red
    CString strProbeError;                   // decoder error text to show once, or empty
};
