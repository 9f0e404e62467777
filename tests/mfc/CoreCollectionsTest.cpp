// CArray, CStringArray, CUIntArray and CMap.
#include "afx.h"
#include "CoreTestPrint.h"
#include <gtest/gtest.h>
#include <set>

namespace {

// An element that knows whether it was copied properly: an element moved as raw bytes still
// points at its old address, and its text would be shared or lost.
struct Tracked
{
    // self holds the address the element was built at. A copy gets its own address, never the
    // source's.
    Tracked() : self(this) {}
    explicit Tracked(int v) : self(this), value(v), text(CString(L'x', v % 7)) {}
    Tracked(const Tracked& o) : self(this), value(o.value), text(o.text) {}
    // Assignment leaves self alone, because the target stays where it is.
    Tracked& operator=(const Tracked& o)
    {
        value = o.value;
        text = o.text;
        return *this;
    }
    // Clearing self makes a destroyed element that is still read fail Intact.
    ~Tracked() { self = nullptr; }
    // Holds only if the element is at the address it was built at and its text matches its value:
    // value % 7 copies of "x", so 9 gives "xx".
    bool Intact() const { return self == this && text == CString(L'x', value % 7); }

    Tracked* self;
    int value = 0;
    CString text;
};

// ASSERT_EQ leaves only this helper on a size mismatch, so elements past the end are never
// indexed.
template <class A> void ExpectValues(const A& a, std::initializer_list<int> values)
{
    ASSERT_EQ(a.GetSize(), (INT_PTR)values.size());
    INT_PTR i = 0;
    for (int v : values) {
        EXPECT_TRUE(a[i].Intact()) << "element " << i;
        EXPECT_EQ(a[i].value, v) << "element " << i;
        ++i;
    }
}

} // namespace

TEST(CoreCollections, ArrayCopiesElementsThroughTheirCopyOperations)
{
    CArray<Tracked, const Tracked&> a;
    // Add returns the new element's index. 1000 additions grow the storage many times, and every
    // element must survive each move.
    for (int i = 0; i < 1000; ++i) // many reallocations
        EXPECT_EQ(a.Add(Tracked(i)), i);
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        ASSERT_TRUE(a[i].Intact() && a[i].value == i) << "element " << i;

    a.SetSize(3);
    ExpectValues(a, {0, 1, 2});
    // Inserts two copies of 9 at index 1, shifting 1 and 2 up.
    a.InsertAt(1, Tracked(9), 2);
    ExpectValues(a, {0, 9, 9, 1, 2});
    // Removes the two elements from index 0, which are the 0 and the first 9.
    a.RemoveAt(0, 2);
    ExpectValues(a, {9, 1, 2});
    a.InsertAt(5, Tracked(4)); // past the end: the gap is filled with default elements
    ExpectValues(a, {9, 1, 2, 0, 0, 4});
    // a[0] is a reference into a's own storage, which SetAtGrow may move while growing. Index 7
    // must still get 9, and index 6 a default element.
    a.SetAtGrow(7, a[0]);      // the source element lives in the array that grows
    ExpectValues(a, {9, 1, 2, 0, 0, 4, 0, 9});
    a.Add(a[1]);
    // a[2], the value 2, is also taken from inside a while every element shifts up by one.
    a.InsertAt(0, a[2]);
    ExpectValues(a, {2, 9, 1, 2, 0, 0, 4, 0, 9, 1});
    a.SetAt(0, Tracked(3));
    a.ElementAt(1).value = 10;
    // The text is set to three x's so element 1 stays Intact with its new value 10 (10 % 7 = 3).
    a[1].text = CString(L'x', 3);
    ExpectValues(a, {3, 10, 1, 2, 0, 0, 4, 0, 9, 1});

    CArray<Tracked, const Tracked&> b;
    b.Copy(a);
    // Appending b to itself doubles it to 20: b[10] is a[0] (3), and b[19] is a[9] (1).
    b.Append(b);
    EXPECT_EQ(b.GetSize(), 20);
    EXPECT_TRUE(b[19].Intact() && b[19].value == 1 && b[10].value == 3);
    // Inserts all 10 elements of a at index 1, so b[1] is a[0] (3) and b[11] is the old b[1] (10).
    b.InsertAt(1, &a);
    EXPECT_EQ(b.GetSize(), 30);
    EXPECT_TRUE(b[1].Intact() && b[1].value == 3 && b[11].value == 10);

    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
    // RemoveAll frees the storage: GetData is null and GetUpperBound is -1.
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetUpperBound(), -1);
}

TEST(CoreCollections, ArrayOfValueElementsAsTheConversionTasksUseIt)
{
    // Elements passed by value, as an array of records with strings inside.
    struct Record
    {
        CString path;
        int rate = 0;
    };
    CArray<Record, Record> tasks;
    for (int i = 0; i < 50; ++i) {
        Record r;
        r.path.Format(L"C:\\m\\%d.mp3", i);
        r.rate = 44100 + i;
        tasks.Add(r);
    }
    Record last = tasks[tasks.GetSize() - 1];
    last.path = L"changed";
    // The changed copy is written back with SetAt. The other elements, such as index 10, keep
    // their paths.
    tasks.SetAt(tasks.GetSize() - 1, last);
    EXPECT_EQ(tasks[10].path, L"C:\\m\\10.mp3");
    EXPECT_EQ(tasks[49].path, L"changed");
    // GetData gives the elements in order in one block, so index 3 holds rate 44103.
    EXPECT_EQ(tasks.GetData()[3].rate, 44103);
}

TEST(CoreCollections, StringAndUIntArrays)
{
    CStringArray names;
    names.Add(L"MP3");
    names.Add(CString(L"WAV"));
    // Adds an element taken from the array itself.
    names.Add(names[0]);
    ASSERT_EQ(names.GetSize(), 3);
    EXPECT_EQ(names[2], L"MP3");
    EXPECT_EQ(names.GetAt(1), L"WAV");

    CObject* owned = new CStringArray; // handed over as a message payload and deleted by base
    static_cast<CStringArray*>(owned)->Add(L"x");
    delete owned;

    CUIntArray columns;
    columns.Add(3);
    columns.Add(0);
    // Inserting 7 at index 1 moves the 0 to index 2.
    columns.InsertAt(1, 7);
    EXPECT_EQ(columns.GetSize(), 3);
    EXPECT_EQ(columns[0], 3u);
    EXPECT_EQ(columns[1], 7u);
    EXPECT_EQ(columns[2], 0u);
}

TEST(CoreCollections, MapOfStringKeysLookedUpByText)
{
    CMap<CString, LPCTSTR, int, int> types;
    // A new map has 17 buckets, finds nothing and has no start position.
    EXPECT_EQ(types.GetHashTableSize(), 17u);
    int v = -1;
    EXPECT_FALSE(types.Lookup(L"MP3", v));
    EXPECT_EQ(types.GetStartPosition(), nullptr);

    types.SetAt(L"MP3", 2);
    EXPECT_TRUE(types.Lookup(L"MP3", v));
    EXPECT_EQ(v, 2);
    EXPECT_FALSE(types.Lookup(L"mp3", v)); // keys are compared exactly
    // operator[] inserts the missing key "WAV".
    types[L"WAV"] = 5;
    // SetAt on an existing key replaces its value, so the count stays 2.
    types.SetAt(L"MP3", 3);
    EXPECT_EQ(types.GetCount(), 2);
    EXPECT_TRUE(types.Lookup(L"MP3", v));
    EXPECT_EQ(v, 3);
    EXPECT_TRUE(types.RemoveKey(L"WAV"));
    // A second RemoveKey finds nothing and returns FALSE.
    EXPECT_FALSE(types.RemoveKey(L"WAV"));
    EXPECT_EQ(types.GetCount(), 1);
}

TEST(CoreCollections, MapGrowsAndIteratesOverEveryEntry)
{
    CMap<int, int, CString, const CString&> m;
    for (int i = 0; i < 2000; ++i) {
        CString s;
        s.Format(L"v%d", i);
        m.SetAt(i * 7, s);
    }
    EXPECT_EQ(m.GetCount(), 2000);
    // 2000 entries make the map grow past its first 17 buckets, and the lookups at every 111th key
    // still find their values.
    EXPECT_GT(m.GetHashTableSize(), 17u);
    for (int i = 0; i < 2000; i += 111) {
        CString s;
        ASSERT_TRUE(m.Lookup(i * 7, s));
        EXPECT_EQ(s, CString(L"v") + CString(std::to_wstring(i).c_str()));
    }

    std::set<int> seen;
    // The order of iteration is not checked. The set catches a key seen twice, and the final size
    // catches a missing one.
    POSITION pos = m.GetStartPosition();
    while (pos) {
        int key = 0;
        CString value;
        m.GetNextAssoc(pos, key, value);
        EXPECT_TRUE(seen.insert(key).second) << "key visited twice: " << key;
        EXPECT_EQ(value, CString(L"v") + CString(std::to_wstring(key / 7).c_str()));
    }
    EXPECT_EQ(seen.size(), 2000u);

    m.RemoveAll();
    EXPECT_TRUE(m.IsEmpty());
    // After RemoveAll the map accepts new entries.
    m[5] = L"again";
    EXPECT_EQ(m.GetCount(), 1);
}
