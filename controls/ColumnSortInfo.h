// Sort keys of the report list and the row order they define. Kept apart from the window so the
// ordering rules can be checked on their own.
#pragma once
#include <afx.h>
#include <afxtempl.h>
#include "AppShared.h"

// One sort key: a column and its direction. The owner stores the key list as raw 8-byte records
// (column, then ascending), so the layout must stay two 32-bit values.
struct ColumnSortInfo
{
    int column;
    BOOL ascending;
};
static_assert(sizeof(ColumnSortInfo) == 8, "stored sort keys are 8 bytes each");

typedef CArray<ColumnSortInfo, const ColumnSortInfo&> CSortKeyArray;

// At most this many keys are kept; older keys fall off the end.
const int MAX_SORT_KEYS = 6;

// -1 when a < b, 1 when a > b, else 0.
int CompareDoubles(double a, double b);

// A click on a column header: the column moves to the front of the key list. A column that is the
// primary key already flips its direction; one that was a secondary key keeps its direction; a
// new one sorts ascending. The list is cut to MAX_SORT_KEYS.
void ApplyColumnClickToKeys(CSortKeyArray& keys, int column);

// Keys that can be sorted by for a list of columnCount columns: keys naming absent columns are
// removed from the list; when none is left the sort goes by column 0 ascending (without storing
// that key). Returns the keys to sort by.
void PrepareSortKeys(CSortKeyArray& keys, int columnCount, CSortKeyArray& effective);

// What a comparison needs to know about the rows: their records and their cell texts.
class IReportRowSource
{
public:
    virtual ~IReportRowSource() {}
    // The row's record, or NULL when the row carries none.
    virtual const CFileRecord* GetRowRecord(int row) const = 0;
    virtual CString GetRowText(int row, int column) const = 0;
};

// Compares two rows in one column of the file list: Track by track number then total, Size(MB),
// Frequency, Channel and Bitrate by their record fields, every other column by the bytes of its
// cell texts in the ANSI code page. A row without a record compares as a record of zeros.
int CompareRowsInColumn(const IReportRowSource& rows, int row1, int row2, int column);

// Compares two rows by keys[keyIndex], and by the following keys while they are equal. Every key
// is read in one direction (the caller applies the primary key's direction).
int CompareRowsByKeys(const IReportRowSource& rows, int row1, int row2, const CSortKeyArray& keys,
                      int keyIndex);

// Sorts the row indexes a[lo..hi] by the key chain, in the primary key's direction.
void SortRowIndexes(const IReportRowSource& rows, int* a, int lo, int hi, const CSortKeyArray& keys);

// Column numbers of the file list that compare by record fields.
enum
{
    REPORT_COL_TRACK = 7,
    REPORT_COL_SIZE = 12,
    REPORT_COL_FREQUENCY = 15,
    REPORT_COL_CHANNEL = 16,
    REPORT_COL_BITRATE = 17,
};
