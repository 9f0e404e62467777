// Rules of the report list that need no window: sort keys and row order, stripes, state filters,
// column display order, in-place editor moves and number texts.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <vector>
#include "ColumnSortInfo.h"
#include "ColumnState.h"
#include "ReportItemData.h"

namespace
{
// Rows of a fake file list: a record (or none) and texts by column.
class FakeRows : public IReportRowSource
{
public:
    // One fake row. Clearing hasRecord makes GetRowRecord return null, which lets the tests check
    // rows that carry only texts.
    struct Row
    {
        bool hasRecord = true;
        CFileRecord record;
        std::map<int, CString> texts;
    };
    // A row's number is its position in this vector. Index arrays passed to the sort hold these
    // positions.
    std::vector<Row> rows;

    // The pointer refers to an element inside the vector. Changing the size of rows can invalidate
    // it, so take it only after the rows are built.
    const CFileRecord* GetRowRecord(int row) const override
    {
        return rows[row].hasRecord ? &rows[row].record : nullptr;
    }
    // A column with no stored text reads as an empty CString. Each case therefore sets only the
    // cells it compares.
    CString GetRowText(int row, int column) const override
    {
        auto it = rows[row].texts.find(column);
        return it == rows[row].texts.end() ? CString() : it->second;
    }
};

// Replaces the whole key array. Keys keep the list's order, so the first entry is the primary key.
void SetKeys(CSortKeyArray& keys, std::initializer_list<ColumnSortInfo> list)
{
    keys.RemoveAll();
    for (const ColumnSortInfo& key : list)
        keys.Add(key);
}

// Copies the keys into a std::vector so EXPECT_EQ can compare whole key lists and print them
// through PrintTo.
std::vector<ColumnSortInfo> ToVector(const CSortKeyArray& keys)
{
    std::vector<ColumnSortInfo> out;
    for (INT_PTR i = 0; i < keys.GetSize(); ++i)
        out.push_back(keys[i]);
    return out;
}
}

// Directions are compared by truth value through negation, so any two nonzero BOOLs count as the
// same direction. Only column and direction take part.
static bool operator==(const ColumnSortInfo& a, const ColumnSortInfo& b)
{
    return a.column == b.column && !a.ascending == !b.ascending;
}

// Lets gtest print a failing key as "{3 up}" or "{3 down}" instead of raw bytes.
static void PrintTo(const ColumnSortInfo& key, std::ostream* os)
{
    *os << "{" << key.column << (key.ascending ? " up}" : " down}");
}

// The table shows how a click works. The clicked column moves to the front. Its direction flips
// only if it was already primary, and a newly added column starts ascending. The list never
// exceeds six keys: in the last case eight stored keys plus a click on 2 give 2 first, then 1, 3,
// 4, 5, 6, and 7 and 8 are dropped.
TEST(ReportSortKeys, ColumnClicksMoveTheColumnFirstAndFlipOnlyThePrimary)
{
    struct Case
    {
        const char* what;
        std::vector<ColumnSortInfo> before;
        int column;
        std::vector<ColumnSortInfo> after;
    } cases[] = {
        {"new column on an empty list", {}, 3, {{3, TRUE}}},
        {"primary again flips", {{3, TRUE}, {1, FALSE}}, 3, {{3, FALSE}, {1, FALSE}}},
        {"primary descending flips back", {{3, FALSE}}, 3, {{3, TRUE}}},
        {"secondary keeps its direction", {{3, TRUE}, {1, FALSE}}, 1, {{1, FALSE}, {3, TRUE}}},
        {"new column ascending at the front", {{3, FALSE}, {1, FALSE}}, 5, {{5, TRUE}, {3, FALSE}, {1, FALSE}}},
        {"seventh key pushes the oldest out",
         {{6, TRUE}, {5, TRUE}, {4, FALSE}, {3, TRUE}, {2, TRUE}, {1, TRUE}},
         9,
         {{9, TRUE}, {6, TRUE}, {5, TRUE}, {4, FALSE}, {3, TRUE}, {2, TRUE}}},
        {"a long restored list is cut to six",
         {{1, TRUE}, {2, TRUE}, {3, TRUE}, {4, TRUE}, {5, TRUE}, {6, TRUE}, {7, TRUE}, {8, TRUE}},
         2,
         {{2, TRUE}, {1, TRUE}, {3, TRUE}, {4, TRUE}, {5, TRUE}, {6, TRUE}}},
    };
    // Each case builds a fresh array, so no key carries over from the previous case.
    for (const Case& c : cases)
    {
        CSortKeyArray keys;
        for (const ColumnSortInfo& key : c.before)
            keys.Add(key);
        ApplyColumnClickToKeys(keys, c.column);
        EXPECT_EQ(ToVector(keys), c.after) << c.what;
    }
}

// Clicking columns 0 to 6 in turn puts each at the front. The seventh click drops column 0, the
// oldest, leaving 6, 5, 4, 3, 2, 1 from first to last.
TEST(ReportSortKeys, SevenClicksOnSevenColumnsKeepTheSixMostRecent)
{
    CSortKeyArray keys;
    for (int column = 0; column < 7; ++column)
        ApplyColumnClickToKeys(keys, column);
    // ASSERT stops the test here if the size is wrong, so the loop below never indexes past the
    // end.
    ASSERT_EQ(keys.GetSize(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(keys[i].column, 6 - i);
}

// With 18 columns, keys 20, -1 and 18 fall outside 0..17 and are removed from the stored list. The
// kept keys, 4 and 17, keep their order and direction. The effective list copies the stored keys
// when any remain.
TEST(ReportSortKeys, PreparingDropsAbsentColumnsAndFallsBackToColumnZero)
{
    CSortKeyArray keys, effective;
    SetKeys(keys, {{20, TRUE}, {4, FALSE}, {-1, TRUE}, {17, TRUE}, {18, FALSE}});
    PrepareSortKeys(keys, 18, effective);
    EXPECT_EQ(ToVector(keys), (std::vector<ColumnSortInfo>{{4, FALSE}, {17, TRUE}}));
    EXPECT_EQ(ToVector(effective), ToVector(keys));

    // With nothing stored, only the effective list gets a fallback: column 0 ascending.
    SetKeys(keys, {});
    PrepareSortKeys(keys, 18, effective);
    EXPECT_EQ(keys.GetSize(), 0) << "an empty stored list stays empty";
    EXPECT_EQ(ToVector(effective), (std::vector<ColumnSortInfo>{{0, TRUE}}));

    // When every stored key is out of range, the effective list falls back to column 0 ascending
    // as well.
    SetKeys(keys, {{30, FALSE}});
    PrepareSortKeys(keys, 18, effective);
    EXPECT_EQ(ToVector(effective), (std::vector<ColumnSortInfo>{{0, TRUE}}));
}

// The cases show two comparison modes. Track (7), size (12), frequency (15), channels (16) and bit
// rate (17) compare record fields and ignore cell text. The other columns, duration (14) included,
// compare text. For text, "abba" sorts after "Zappa" (upper case before lower), a prefix sorts
// first, and é sorts after z. Results are -1, 0 or 1.
TEST(ReportCompare, ColumnsCompareByRecordFieldsOrByAnsiBytes)
{
    FakeRows rows;
    rows.rows.resize(2);
    CFileRecord& a = rows.rows[0].record;
    CFileRecord& b = rows.rows[1].record;
    struct Case
    {
        const char* what;
        int column;
        // Captureless lambdas convert to this pointer. Each one fills the two records and the two
        // rows' text maps before the comparison.
        void (*setUp)(CFileRecord& a, CFileRecord& b, std::map<int, CString>& ta, std::map<int, CString>& tb);
        int expected;
    } cases[] = {
        {"track number decides first", 7,
         [](CFileRecord& a, CFileRecord& b, auto&, auto&) { a.m_byTrack = 2; a.m_byTrackTotal = 1; b.m_byTrack = 10; b.m_byTrackTotal = 0; },
         -1},
        {"equal track numbers go by total", 7,
         [](CFileRecord& a, CFileRecord& b, auto&, auto&) { a.m_byTrack = b.m_byTrack = 3; a.m_byTrackTotal = 12; b.m_byTrackTotal = 9; },
         1},
        {"track ignores the cell text", 7,
         [](CFileRecord& a, CFileRecord& b, auto& ta, auto& tb) { a.m_byTrack = b.m_byTrack = 3; ta[7] = L"b"; tb[7] = L"a"; },
         0},
        {"size by megabytes, not text", 12,
         [](CFileRecord& a, CFileRecord& b, auto& ta, auto& tb) { a.m_dSizeMB = 9.5; b.m_dSizeMB = 10.25; ta[12] = L"9.50"; tb[12] = L"10.25"; },
         -1},
        {"frequency numerically", 15,
         [](CFileRecord& a, CFileRecord& b, auto&, auto&) { a.m_nRate = 48000; b.m_nRate = 8000; },
         1},
        {"channels", 16,
         [](CFileRecord& a, CFileRecord& b, auto&, auto&) { a.m_nChannels = 2; b.m_nChannels = 2; },
         0},
        {"bit rate above 2^31", 17,
         [](CFileRecord& a, CFileRecord& b, auto&, auto&) { a.m_nBitrate = 0x80000000u; b.m_nBitrate = 1; },
         1},
        {"text: upper case before lower case", 4,
         [](CFileRecord&, CFileRecord&, auto& ta, auto& tb) { ta[4] = L"abba"; tb[4] = L"Zappa"; },
         1},
        {"text: prefix first", 8,
         [](CFileRecord&, CFileRecord&, auto& ta, auto& tb) { ta[8] = L"Song"; tb[8] = L"Song 2"; },
         -1},
        {"text: bytes above 0x7F are unsigned", 4,
         [](CFileRecord&, CFileRecord&, auto& ta, auto& tb) { ta[4] = L"\x00E9t\x00E9"; tb[4] = L"zzz"; },
         1},
        // Letters the ANSI code page may lack ('?' there) still sort by letter, not by length.
        {"text: Cyrillic by its letters", 0,
         [](CFileRecord&, CFileRecord&, auto& ta, auto& tb) { ta[0] = L"\x042F\x0431\x043B\x043E\x043A\x043E"; tb[0] = L"\x0410\x043F\x0435\x043B\x044C\x0441\x0438\x043D"; },
         1},
        {"text: CJK by its letters", 8,
         [](CFileRecord&, CFileRecord&, auto& ta, auto& tb) { ta[8] = L"\x591C 2"; tb[8] = L"\x591C 10"; },
         1},
        {"text: same Cyrillic, differing Latin", 0,
         [](CFileRecord&, CFileRecord&, auto& ta, auto& tb) { ta[0] = L"\x0422\x0440\x0435\x043A a"; tb[0] = L"\x0422\x0440\x0435\x043A b"; },
         -1},
        {"text: Latin before CJK", 0,
         [](CFileRecord&, CFileRecord&, auto& ta, auto& tb) { ta[0] = L"zz"; tb[0] = L"\x591C"; },
         -1},
        {"text: equal", 0,
         [](CFileRecord&, CFileRecord&, auto& ta, auto& tb) { ta[0] = L"a.mp3"; tb[0] = L"a.mp3"; },
         0},
        {"duration column compares its text", 14,
         [](CFileRecord& a, CFileRecord& b, auto& ta, auto& tb) { a.m_dDuration = 100; b.m_dDuration = 5; ta[14] = L"01:40"; tb[14] = L"00:05"; },
         1},
    };
    for (const Case& c : cases)
    {
        // Resets both rows to defaults for every case, so fields set by an earlier case cannot
        // change a later result.
        rows.rows.assign(2, FakeRows::Row());
        c.setUp(rows.rows[0].record, rows.rows[1].record, rows.rows[0].texts, rows.rows[1].texts);
        // The swapped call must return the negation. This makes every comparison antisymmetric,
        // and an equal pair must give 0 both ways.
        EXPECT_EQ(CompareRowsInColumn(rows, 0, 1, c.column), c.expected) << c.what;
        EXPECT_EQ(CompareRowsInColumn(rows, 1, 0, c.column), -c.expected) << c.what << " (swapped)";
    }
    (void)a;
    (void)b;
}

// A row without a record compares as if every field were zero. Rate 0 against 44100 gives -1, and
// two record-less rows tie on track.
TEST(ReportCompare, RowsWithoutRecordCompareAsZeros)
{
    FakeRows rows;
    rows.rows.resize(2);
    rows.rows[0].hasRecord = false;
    rows.rows[1].record.m_nRate = 44100;
    EXPECT_EQ(CompareRowsInColumn(rows, 0, 1, REPORT_COL_FREQUENCY), -1);
    rows.rows[1].hasRecord = false;
    EXPECT_EQ(CompareRowsInColumn(rows, 0, 1, REPORT_COL_TRACK), 0);
}

namespace
{
// Rows with an artist (column 4), an album (6) and a bit rate (17).
FakeRows MakeMusic()
{
    // Seven rows with repeated artists, albums and bit rates, so the secondary and third keys
    // decide many ties.
    struct
    {
        const wchar_t* artist;
        const wchar_t* album;
        UINT32 bitrate;
    } data[] = {
        {L"B", L"y", 128}, {L"A", L"x", 192}, {L"B", L"x", 128}, {L"A", L"y", 320},
        {L"C", L"x", 128}, {L"A", L"x", 128}, {L"B", L"x", 64},
    };
    FakeRows rows;
    for (const auto& d : data)
    {
        FakeRows::Row row;
        row.texts[4] = d.artist;
        row.texts[6] = d.album;
        row.record.m_nBitrate = d.bitrate;
        rows.rows.push_back(row);
    }
    return rows;
}

// Sorts the identity permutation over the inclusive range 0..n-1 and returns the row numbers in
// sorted order.
std::vector<int> Sorted(const FakeRows& rows, std::initializer_list<ColumnSortInfo> list)
{
    CSortKeyArray keys;
    SetKeys(keys, list);
    std::vector<int> order;
    for (size_t i = 0; i < rows.rows.size(); ++i)
        order.push_back((int)i);
    SortRowIndexes(rows, order.data(), 0, (int)order.size() - 1, keys);
    return order;
}
}

// The expected orders show that secondary keys follow the primary's direction, whatever their own
// flag. Trace the first case. The A rows 1(x,192), 3(y,320) and 5(x,128) give 5, 1, 3. The B rows
// give 6(x,64), 2(x,128), 0(y). C gives 4. The second case is the exact reverse. In the last case,
// artist TRUE still reads C, B, A among the 128 kbit/s x-album rows.
TEST(ReportSort, KeyChainOrdersTiesInThePrimaryDirection)
{
    FakeRows rows = MakeMusic();
    struct Case
    {
        const char* what;
        std::vector<ColumnSortInfo> keys;
        std::vector<int> expected;
    } cases[] = {
        {"artist, album, bit rate ascending", {{4, TRUE}, {6, TRUE}, {17, TRUE}}, {5, 1, 3, 6, 2, 0, 4}},
        {"descending primary reads the whole chain descending", {{4, FALSE}, {6, TRUE}, {17, TRUE}}, {4, 0, 2, 6, 3, 1, 5}},
        {"bit rate, artist, album", {{17, TRUE}, {4, TRUE}, {6, TRUE}}, {6, 5, 2, 0, 4, 1, 3}},
        {"album, bit rate descending, artist", {{6, FALSE}, {17, FALSE}, {4, TRUE}}, {3, 0, 1, 4, 2, 5, 6}},
    };
    for (const Case& c : cases)
    {
        CSortKeyArray keys;
        for (const ColumnSortInfo& k : c.keys)
            keys.Add(k);
        std::vector<int> order;
        for (size_t i = 0; i < rows.rows.size(); ++i)
            order.push_back((int)i);
        SortRowIndexes(rows, order.data(), 0, (int)order.size() - 1, keys);
        EXPECT_EQ(order, c.expected) << c.what;
    }
}

// Each row differs from the all-"a" row 1 in exactly one column. Under keys 0..5, the row whose
// "b" sits in the latest key comes right after row 1 (row 0, "b" in column 5). Reversing the keys
// reverses that ranking, which shows that even the sixth key breaks ties.
TEST(ReportSort, SixKeysBreakTiesOneAfterAnother)
{
    // Each row differs from the next only in a later key.
    FakeRows rows;
    const wchar_t* texts[][6] = {
        {L"a", L"a", L"a", L"a", L"a", L"b"}, {L"a", L"a", L"a", L"a", L"a", L"a"}, {L"a", L"a", L"a", L"a", L"b", L"a"},
        {L"a", L"a", L"a", L"b", L"a", L"a"}, {L"a", L"a", L"b", L"a", L"a", L"a"}, {L"a", L"b", L"a", L"a", L"a", L"a"},
        {L"b", L"a", L"a", L"a", L"a", L"a"},
    };
    for (auto& t : texts)
    {
        FakeRows::Row row;
        for (int c = 0; c < 6; ++c)
            row.texts[c] = t[c];
        rows.rows.push_back(row);
    }
    EXPECT_EQ(Sorted(rows, {{0, TRUE}, {1, TRUE}, {2, TRUE}, {3, TRUE}, {4, TRUE}, {5, TRUE}}),
              (std::vector<int>{1, 0, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Sorted(rows, {{5, TRUE}, {4, TRUE}, {3, TRUE}, {2, TRUE}, {1, TRUE}, {0, TRUE}}),
              (std::vector<int>{1, 6, 5, 4, 3, 2, 0}));
}

// Rates (i*7919)%97 give only 97 distinct values among 500 rows, so the sort must cope with long
// runs of equal keys in both directions.
TEST(ReportSort, LargeAndDegenerateRangesEndSorted)
{
    FakeRows rows;
    for (int i = 0; i < 500; ++i)
    {
        FakeRows::Row row;
        row.record.m_nRate = (UINT32)((i * 7919) % 97);  // many equal values
        rows.rows.push_back(row);
    }
    for (BOOL ascending : {TRUE, FALSE})
    {
        std::vector<int> order = Sorted(rows, {{REPORT_COL_FREQUENCY, ascending}});
        // Marking each index shows the sort only permutes: no row is lost or duplicated.
        std::vector<bool> seen(order.size());
        for (size_t i = 0; i < order.size(); ++i)
        {
            ASSERT_FALSE(seen[order[i]]);
            seen[order[i]] = true;
            if (i > 0)
            {
                UINT32 prev = rows.rows[order[i - 1]].record.m_nRate, cur = rows.rows[order[i]].record.m_nRate;
                EXPECT_TRUE(ascending ? prev <= cur : prev >= cur) << i;
            }
        }
    }
    // A one-row range has lo equal to hi and must come back unchanged.
    FakeRows one;
    one.rows.resize(1);
    EXPECT_EQ(Sorted(one, {{0, TRUE}}), std::vector<int>{0});
}

namespace
{
// Counts the cell texts the sort reads.
class CountingRows : public FakeRows
{
public:
    // Counts reads per (row, column). The member is mutable because GetRowText is const.
    mutable std::map<std::pair<int, int>, int> reads;
    CString GetRowText(int row, int column) const override
    {
        ++reads[{row, column}];
        return FakeRows::GetRowText(row, column);
    }
};

// The quicksort of the index array with every comparison asking the rows again: the order that
// sorting from the rows' keys read once must reproduce, ties included (the quicksort is not
// stable, so equal rows end where it puts them).
void ReferenceSort(const IReportRowSource& rows, int* a, int lo, int hi, const CSortKeyArray& keys)
{
    // Hoare partition around the middle element. The primary key's sign multiplies the whole chain
    // comparison, which is how the chain comes to read in the primary direction.
    const int sign = keys[0].ascending ? 1 : -1;
    auto compare = [&](int r1, int r2) { return sign * CompareRowsByKeys(rows, r1, r2, keys, 0); };
    while (lo < hi)
    {
        int i = lo, j = hi;
        // The pivot is saved as a row number, not a position, so swaps during the partition do not
        // change what it compares against.
        const int pivot = a[(lo + hi) / 2];
        do
        {
            while (compare(a[i], pivot) < 0)
                ++i;
            while (compare(a[j], pivot) > 0)
                --j;
            if (i <= j)
            {
                std::swap(a[i], a[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Recurses on the left part and loops on the right part by moving lo up to i.
        if (lo < j)
            ReferenceSort(rows, a, lo, j, keys);
        lo = i;
    }
}
}

// The fast sort must match the reference exactly, including where ties land. Each cell text it
// touches must be read exactly once per sort. Cells it never reads do not appear in the map and
// are not checked.
TEST(ReportSort, ManyRowsWithTiesEndInTheQuicksortsOrderAndEachTextIsReadOnce)
{
    CountingRows rows;
    for (int i = 0; i < 2000; ++i)
    {
        FakeRows::Row row;
        // Every thirteenth row has no record and therefore compares as zeros.
        row.hasRecord = i % 13 != 0;  // some rows without a record compare as zeros
        row.record.m_nBitrate = (UINT32)((i * 31) % 5) * 64;
        row.record.m_byTrack = (BYTE)(i % 7);
        row.record.m_byTrackTotal = (BYTE)(i % 3);
        // Three spellings that differ by case and by a byte above 0x7F, so text ties and byte
        // order both occur.
        row.texts[4] = i % 3 == 0 ? L"Artist" : (i % 3 == 1 ? L"artist" : L"\u00c4rtist");  // case and ANSI bytes
        // Rows with i divisible by 4 leave the album empty.
        if (i % 4)
            row.texts[6].Format(L"Album %d", (i * 7) % 9);  // some empty texts
        rows.rows.push_back(row);
    }
    struct Case
    {
        const char* what;
        std::vector<ColumnSortInfo> keys;
        int lo, hi;
    } cases[] = {
        {"text, text, number", {{4, TRUE}, {6, TRUE}, {17, TRUE}}, 0, 1999},
        {"descending, the chain read descending", {{6, FALSE}, {7, TRUE}, {4, TRUE}}, 0, 1999},
        {"all ties on one key", {{5, TRUE}}, 0, 1999},
        {"a column named twice, a part of the rows", {{4, TRUE}, {17, FALSE}, {4, TRUE}}, 300, 1700},
    };
    for (const Case& c : cases)
    {
        CSortKeyArray keys;
        for (const ColumnSortInfo& k : c.keys)
            keys.Add(k);
        std::vector<int> expected, order;
        for (int i = 0; i < (int)rows.rows.size(); ++i)
            expected.push_back(i);
        order = expected;
        // The reference sorts its own copy first. Clearing reads afterwards keeps its reads out of
        // the count.
        ReferenceSort(rows, expected.data(), c.lo, c.hi, keys);
        rows.reads.clear();
        SortRowIndexes(rows, order.data(), c.lo, c.hi, keys);
        EXPECT_EQ(order, expected) << c.what;
        for (const auto& read : rows.reads)
            EXPECT_EQ(read.second, 1) << c.what << ": row " << read.first.first << " column " << read.first.second;
    }
}

// Stripes by case: even rows are 0xFFFFFF and odd rows 0xFCF5F3. A cell in the sort column with
// highlight on uses 0xFDF8F7 when even and 0xFAEEEB when odd. With highlight off, or in another
// column, the plain stripe is used. A dead record gives 0xF1E1FF regardless of row, column or
// highlight. A null record is striped like a live one.
TEST(ReportStripes, BackColoursByRowParitySortColumnAndDeadFlag)
{
    CFileRecord alive, dead;
    dead.m_bDead = TRUE;
    struct Case
    {
        int row, column, sortColumn;
        BOOL highlight;
        const CFileRecord* record;
        COLORREF expected;
    } cases[] = {
        {0, 0, -1, TRUE, &alive, 0xFFFFFF},   {1, 0, -1, TRUE, &alive, 0xFCF5F3},
        {0, 3, 3, TRUE, &alive, 0xFDF8F7},    {1, 3, 3, TRUE, &alive, 0xFAEEEB},
        {1, 3, 3, FALSE, &alive, 0xFCF5F3},   {2, 2, 3, TRUE, &alive, 0xFFFFFF},
        {0, 3, 3, TRUE, &dead, 0xF1E1FF},     {5, 0, -1, FALSE, &dead, 0xF1E1FF},
        {1, 3, 3, TRUE, nullptr, 0xFAEEEB},   {0, 0, -1, FALSE, nullptr, 0xFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripeBackColor(c.row, c.column, c.sortColumn, c.highlight, c.record), c.expected)
            << "row " << c.row << " column " << c.column;
}

// ComposeItemStates sets exactly one bit of each pair: selected or unselected, checked or
// unchecked, focused or unfocused. A filter of 0 matches nothing. Any filter containing
// RC_ITEM_ALL matches. Otherwise every bit in the filter must be present, so SELECTED|UNSELECTED
// never matches.
TEST(ReportStates, FiltersMatchAllOfTheirBits)
{
    const int selectedChecked = ComposeItemStates(true, true, false);
    EXPECT_EQ(selectedChecked, RC_ITEM_SELECTED | RC_ITEM_CHECKED | RC_ITEM_UNFOCUSED);
    EXPECT_EQ(ComposeItemStates(false, false, true), RC_ITEM_UNSELECTED | RC_ITEM_UNCHECKED | RC_ITEM_FOCUSED);
    struct Case
    {
        int states, filter;
        bool expected;
    } cases[] = {
        {selectedChecked, 0, false},
        {selectedChecked, RC_ITEM_ALL, true},
        {selectedChecked, RC_ITEM_ALL | RC_ITEM_UNSELECTED, true},
        {selectedChecked, RC_ITEM_SELECTED, true},
        {selectedChecked, RC_ITEM_SELECTED | RC_ITEM_CHECKED, true},
        {selectedChecked, RC_ITEM_SELECTED | RC_ITEM_FOCUSED, false},
        {selectedChecked, RC_ITEM_UNSELECTED, false},
        {selectedChecked, RC_ITEM_SELECTED | RC_ITEM_UNSELECTED, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemStatesMatch(c.states, c.filter), c.expected) << "filter " << c.filter;
}

namespace
{
// Builds an expected display order from a brace list.
std::vector<int> Order(std::initializer_list<int> list)
{
    return std::vector<int>(list);
}
}

// Display order tracked step by step: hiding 4 gives {4,0,1,2,3,5} and sets its reshowLimit to n.
// Hiding 2 gives {2,4,0,1,3,5}. Showing 4 again gives {2,0,1,3,5,4}. In the first three steps the
// shown flag is updated after each move, so the move reads the column's state from before the
// change.
TEST(ReportColumns, HidingMovesToTheFrontAndShowingToTheEnd)
{
    const int n = 6;
    ColumnState states[n];
    std::vector<int> order = Order({0, 1, 2, 3, 4, 5});

    MoveColumnOrderForHide(order.data(), n, 4, states);
    states[4].shown = 0;
    EXPECT_EQ(order, Order({4, 0, 1, 2, 3, 5}));
    EXPECT_EQ(states[4].reshowLimit, n);

    MoveColumnOrderForHide(order.data(), n, 2, states);
    states[2].shown = 0;
    EXPECT_EQ(order, Order({2, 4, 0, 1, 3, 5}));

    MoveColumnOrderForShow(order.data(), n, 4, states);
    states[4].shown = 1;
    EXPECT_EQ(order, Order({2, 0, 1, 3, 5, 4})) << "a re-shown column goes last";

    // A column whose limit was never set only passes hidden columns.
    states[1].shown = 0;
    // Here column 1 is marked hidden before the call. With a default limit it moves only past the
    // hidden column 2 in front of it and stops ahead of column 0.
    order = Order({1, 2, 0, 3, 5, 4});
    MoveColumnOrderForShow(order.data(), n, 1, states);
    EXPECT_EQ(order, Order({2, 1, 0, 3, 5, 4}));
}

// Hidden columns 3 and 1 occupy positions 0 and 1, so a drop at 0 or 1 is raised to 2. Positions 2
// and later stay as given, and with nothing hidden 0 stays 0.
TEST(ReportColumns, DraggedColumnsStayRightOfHiddenOnes)
{
    ColumnState states[5];
    states[3].shown = 0;
    states[1].shown = 0;
    const int order[5] = {3, 1, 0, 2, 4};
    EXPECT_EQ(ClampDraggedColumnPosition(order, 5, states, 0), 2);
    EXPECT_EQ(ClampDraggedColumnPosition(order, 5, states, 1), 2);
    EXPECT_EQ(ClampDraggedColumnPosition(order, 5, states, 2), 2);
    EXPECT_EQ(ClampDraggedColumnPosition(order, 5, states, 4), 4);
    ColumnState allShown[3];
    const int plain[3] = {0, 1, 2};
    EXPECT_EQ(ClampDraggedColumnPosition(plain, 3, allShown, 0), 0);
}

// Ten rows with editable columns 0, 4 and 8. Tab steps through that list and wraps within the same
// row, and Shift+Tab steps backwards. From the non-editable column 5, Tab moves up one row like
// VK_UP. Up and down wrap between row 0 and row 9.
TEST(ReportEditing, NavigationKeysMoveTheEditorCyclically)
{
    const UINT editable[] = {0, 4, 8};
    struct Case
    {
        const char* what;
        UINT key;
        bool shift;
        int row, column;
        int expectedRow, expectedColumn;
    } cases[] = {
        {"tab to the next editable column", VK_TAB, false, 2, 4, 2, 8},
        {"tab wraps in the same row", VK_TAB, false, 2, 8, 2, 0},
        {"shift+tab from the first goes to the last", VK_TAB, true, 2, 0, 2, 8},
        {"shift+tab back one", VK_TAB, true, 2, 8, 2, 4},
        {"tab outside the editable list acts as up", VK_TAB, false, 2, 5, 1, 5},
        {"up", VK_UP, false, 2, 4, 1, 4},
        {"up from the first row wraps to the last", VK_UP, false, 0, 4, 9, 4},
        {"down", VK_DOWN, false, 2, 4, 3, 4},
        {"down from the last row wraps to the first", VK_DOWN, false, 9, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Outputs start at -2, so a matching value proves the call wrote them.
        int row = -2, column = -2;
        EXPECT_TRUE(NextEditCell(c.key, c.shift, c.row, c.column, 10, editable, 3, row, column)) << c.what;
        EXPECT_EQ(row, c.expectedRow) << c.what;
        EXPECT_EQ(column, c.expectedColumn) << c.what;
    }
    int row, column;
    // With zero rows the call returns false. With no editable columns, Tab from row 3 still
    // succeeds and moves up to row 2.
    EXPECT_FALSE(NextEditCell(VK_DOWN, false, 0, 0, 0, editable, 3, row, column)) << "empty list";
    EXPECT_TRUE(NextEditCell(VK_TAB, false, 3, 0, 5, editable, 0, row, column)) << "no editable columns";
    EXPECT_EQ(row, 2);
}

// Precision -1 gives the shortest text with no trailing zeros: 2.50 becomes "2.5" and 3.0 becomes
// "3". A fixed precision rounds, so 3.5 at 0 gives "4" and 1.23456 at 3 gives "1.235".
TEST(ReportNumbers, ShortestOrFixedDecimals)
{
    struct Case
    {
        double value;
        int precision;
        const wchar_t* expected;
    } cases[] = {
        {2.50, -1, L"2.5"}, {3.0, -1, L"3"},   {100.0, -1, L"100"}, {0.0, -1, L"0"},
        {2.5, 2, L"2.50"},  {3.5, 0, L"4"},    {1.23456, 3, L"1.235"}, {-7.25, -1, L"-7.25"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FormatItemNumber(c.value, c.precision), c.expected) << c.value << " " << c.precision;
}

// The argument is elapsed milliseconds, and each tip lasts 6000 of them: 5999 still shows the
// first tip and 6000 the second. The tenth tip shows at 54000, and 60000 comes back to the first.
TEST(ReportTips, TipChangesEverySixSeconds)
{
    EXPECT_STREQ(EmptyListTip(0), L"Drag & Drop files and folders here");
    EXPECT_STREQ(EmptyListTip(5999), L"Drag & Drop files and folders here");
    EXPECT_STREQ(EmptyListTip(6000), L"Add files by clicking the \"Add Files\" toolbar button");
    EXPECT_STREQ(EmptyListTip(9 * 6000), L"Right click the column header and click the floating popup menu to show/hide columns");
    EXPECT_STREQ(EmptyListTip(10 * 6000), EmptyListTip(0));
}
