// Sort keys of the report list and the row order they define.
#include "ColumnSortInfo.h"
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>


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

bool IsRecordColumn(int column)
{
    return column == REPORT_COL_TRACK || column == REPORT_COL_SIZE || column == REPORT_COL_FREQUENCY ||
           column == REPORT_COL_CHANNEL || column == REPORT_COL_BITRATE;
}

// Compares two records in a column that IsRecordColumn accepts.
int CompareRecords(const CFileRecord& a, const CFileRecord& b, int column)
{
    switch (column)
    {
    case REPORT_COL_TRACK:
    {
        int result = CompareDoubles(a.m_byTrack, b.m_byTrack);
        return result ? result : CompareDoubles(a.m_byTrackTotal, b.m_byTrackTotal);
    }
    case REPORT_COL_SIZE:
        return CompareDoubles(a.m_dSizeMB, b.m_dSizeMB);
    case REPORT_COL_FREQUENCY:
        return CompareDoubles(a.m_nRate, b.m_nRate);
    case REPORT_COL_CHANNEL:
        return CompareDoubles(a.m_nChannels, b.m_nChannels);
    default:
        return CompareDoubles(a.m_nBitrate, b.m_nBitrate);
    }
}

// The sort form of a cell text. Texts are ordered by the bytes of their ANSI form, so upper-case
// letters come before lower-case ones and the order is the one users of the ANSI code page know.
// A character that the ANSI code page cannot write would become '?' there, and names in
// another script (Cyrillic file names under a Western code page, CJK titles) would all compare
// equal letter for letter and fall into an order by length. Such a character keeps its own code
// instead, above every byte, so texts in any script sort by their letters.
std::u32string TextSortForm(const wchar_t* text)
{
    std::u32string form;
    if (!text || !*text)
        return form;
    std::unique_ptr<char[]> exact(WideToAnsiExactDup(text));
    if (exact)
    {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(exact.get()); *p; ++p)
            form.push_back(*p);
        return form;
    }
    // Character by character: each one's ANSI bytes when it has an exact form, else its code.
    for (const wchar_t* p = text; *p; ++p)
    {
        const wchar_t one[2] = {*p, 0};
        std::unique_ptr<char[]> bytes(WideToAnsiExactDup(one));
        if (bytes && bytes[0])
            for (const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.get()); *b; ++b)
                form.push_back(*b);
        else
            form.push_back(char32_t(0x100) + char32_t(*p));
    }
    return form;
}

int CompareSortForms(const std::u32string& a, const std::u32string& b)
{
    const int diff = a.compare(b);
    return diff < 0 ? -1 : (diff > 0 ? 1 : 0);
}

int CompareTexts(const CString& a, const CString& b)
{
    return CompareSortForms(TextSortForm(a), TextSortForm(b));
}
}

int CompareRowsInColumn(const IReportRowSource& rows, int row1, int row2, int column)
{
    if (IsRecordColumn(column))
        return CompareRecords(RecordOrZero(rows, row1), RecordOrZero(rows, row2), column);
    return CompareTexts(rows.GetRowText(row1, column), rows.GetRowText(row2, column));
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

namespace
{
// The sort keys of the rows being sorted, read once: a sort of n rows compares about 2 n log n
// times, and reading a cell text from the list (and converting it to ANSI) is far dearer than
// comparing two sort forms.
class RowKeyCache
{
public:
    RowKeyCache(const IReportRowSource& rows, const int* a, int lo, int hi, const CSortKeyArray& keys)
    {
        m_first = a[lo];
        int last = a[lo];
        for (int k = lo; k <= hi; ++k)
        {
            m_first = a[k] < m_first ? a[k] : m_first;
            last = a[k] > last ? a[k] : last;
        }
        m_slots.assign((size_t)(last - m_first + 1), -1);
        for (int k = lo; k <= hi; ++k)
            m_slots[a[k] - m_first] = k - lo;
        const int count = hi - lo + 1;

        for (INT_PTR i = 0; i < keys.GetSize(); ++i)
        {
            Key key = {keys[i].column, -1};
            if (!IsRecordColumn(key.column))
            {
                for (INT_PTR j = 0; j < i && key.textSlot < 0; ++j)
                    if (m_keys[j].column == key.column)
                        key.textSlot = m_keys[j].textSlot;
                if (key.textSlot < 0)
                {
                    key.textSlot = (int)m_texts.size();
                    m_texts.emplace_back(count);
                }
            }
            m_keys.push_back(key);
        }
        m_records.resize(count);
        std::vector<bool> textRead(m_texts.size());
        for (int k = lo; k <= hi; ++k)
        {
            const int slot = k - lo;
            m_records[slot] = &RecordOrZero(rows, a[k]);
            std::fill(textRead.begin(), textRead.end(), false);
            for (const Key& key : m_keys)
            {
                if (key.textSlot < 0 || textRead[key.textSlot])
                    continue;
                textRead[key.textSlot] = true;
                m_texts[key.textSlot][slot] = TextSortForm(rows.GetRowText(a[k], key.column));
            }
        }
    }

    // The same result as CompareRowsByKeys over the whole key chain.
    int Compare(int row1, int row2) const
    {
        const int s1 = m_slots[row1 - m_first];
        const int s2 = m_slots[row2 - m_first];
        for (const Key& key : m_keys)
        {
            int result;
            if (key.textSlot >= 0)
            {
                result = CompareSortForms(m_texts[key.textSlot][s1], m_texts[key.textSlot][s2]);
            }
            else
            {
                result = CompareRecords(*m_records[s1], *m_records[s2], key.column);
            }
            if (result != 0)
                return result;
        }
        return 0;
    }

private:
    struct Key
    {
        int column;
        int textSlot;  // index into m_texts, -1 for a column compared by record fields
    };
    int m_first = 0;               // the lowest row index sorted
    std::vector<int> m_slots;      // row index - m_first -> slot
    std::vector<Key> m_keys;
    std::vector<const CFileRecord*> m_records;  // the rows' records, which outlive the sort
    std::vector<std::vector<std::u32string>> m_texts;  // per text column, the sort form of each slot
};

void QuickSort(const RowKeyCache& cache, int* a, int lo, int hi, int sign)
{
    auto compare = [&](int r1, int r2) { return sign * cache.Compare(r1, r2); };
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
            QuickSort(cache, a, lo, j, sign);
        lo = i;
    }
}
}

void SortRowIndexes(const IReportRowSource& rows, int* a, int lo, int hi, const CSortKeyArray& keys)
{
    if (keys.GetSize() == 0 || lo >= hi)
        return;
    const RowKeyCache cache(rows, a, lo, hi, keys);
    QuickSort(cache, a, lo, hi, keys[0].ascending ? 1 : -1);
}
