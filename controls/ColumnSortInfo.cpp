// Sort keys of the report list and the row order they define.
#include "ColumnSortInfo.h"
#include <cstring>
#include <memory>


int CompareDoubles(double a, double b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    return 0;
}

void ApplyColumnClickToKeys(CSortKeyArray& keys, int column)
{
    BOOL ascending = TRUE;
    for (INT_PTR i = 0; i < keys.GetSize(); ++i)
    {
        if (keys[i].column != column)
            continue;
        ascending = keys[i].ascending ? TRUE : FALSE;
        if (i == 0)
            ascending = !ascending;
        keys.RemoveAt(i);
        break;
    }
    ColumnSortInfo key = {column, ascending};
    keys.InsertAt(0, key);
    while (keys.GetSize() > MAX_SORT_KEYS)
        keys.RemoveAt(keys.GetSize() - 1);
}

void PrepareSortKeys(CSortKeyArray& keys, int columnCount, CSortKeyArray& effective)
{
    for (INT_PTR i = keys.GetSize() - 1; i >= 0; --i)
        if (keys[i].column < 0 || keys[i].column >= columnCount)
            keys.RemoveAt(i);
    effective.RemoveAll();
    effective.Append(keys);
    if (effective.GetSize() == 0)
    {
        ColumnSortInfo first = {0, TRUE};
        effective.Add(first);
    }
}

namespace
{
const CFileRecord& RecordOrZero(const IReportRowSource& rows, int row)
{
    static const CFileRecord zero;
    const CFileRecord* record = rows.GetRowRecord(row);
    return record ? *record : zero;
}

int CompareTexts(const CString& a, const CString& b)
{
    std::unique_ptr<char[]> ansiA(WideToAnsiDup(a));
    std::unique_ptr<char[]> ansiB(WideToAnsiDup(b));
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(ansiA.get());
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(ansiB.get());
    while (*pa && *pa == *pb)
    {
        ++pa;
        ++pb;
    }
    if (*pa < *pb)
        return -1;
    if (*pa > *pb)
        return 1;
    return 0;
}
}

int CompareRowsInColumn(const IReportRowSource& rows, int row1, int row2, int column)
{
    switch (column)
    {
    case REPORT_COL_TRACK:
    {
        const CFileRecord& a = RecordOrZero(rows, row1);
        const CFileRecord& b = RecordOrZero(rows, row2);
        int result = CompareDoubles(a.m_byTrack, b.m_byTrack);
        return result ? result : CompareDoubles(a.m_byTrackTotal, b.m_byTrackTotal);
    }
    case REPORT_COL_SIZE:
        return CompareDoubles(RecordOrZero(rows, row1).m_dSizeMB, RecordOrZero(rows, row2).m_dSizeMB);
    case REPORT_COL_FREQUENCY:
        return CompareDoubles(RecordOrZero(rows, row1).m_nRate, RecordOrZero(rows, row2).m_nRate);
    case REPORT_COL_CHANNEL:
        return CompareDoubles(RecordOrZero(rows, row1).m_nChannels, RecordOrZero(rows, row2).m_nChannels);
    case REPORT_COL_BITRATE:
        return CompareDoubles(RecordOrZero(rows, row1).m_nBitrate, RecordOrZero(rows, row2).m_nBitrate);
    default:
        return CompareTexts(rows.GetRowText(row1, column), rows.GetRowText(row2, column));
    }
}

int CompareRowsByKeys(const IReportRowSource& rows, int row1, int row2, const CSortKeyArray& keys,
                      int keyIndex)
{
    for (; keyIndex < keys.GetSize(); ++keyIndex)
    {
        int result = CompareRowsInColumn(rows, row1, row2, keys[keyIndex].column);
        if (result != 0)
            return result;
    }
    return 0;
}

void SortRowIndexes(const IReportRowSource& rows, int* a, int lo, int hi, const CSortKeyArray& keys)
{
    if (keys.GetSize() == 0)
        return;
    const int sign = keys[0].ascending ? 1 : -1;
    auto compare = [&](int r1, int r2) { return sign * CompareRowsByKeys(rows, r1, r2, keys, 0); };
    while (lo < hi)
    {
        int i = lo;
        int j = hi;
        const int pivot = a[(lo + hi) / 2];
        do
        {
            while (compare(a[i], pivot) < 0)
                ++i;
            while (compare(a[j], pivot) > 0)
                --j;
            if (i <= j)
            {
                if (i != j)
                {
                    int t = a[i];
                    a[i] = a[j];
                    a[j] = t;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        if (lo < j)
            SortRowIndexes(rows, a, lo, j, keys);
        lo = i;
    }
}
