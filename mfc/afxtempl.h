// CArray and CMap: stand-ins for MFC's collection templates. Elements are copied and assigned
// through their own copy operations, never moved around as raw bytes.
// Included by afx.h; including this first brings in afx.h, which then defines it.
#include "afx.h"
#ifndef _AFXTEMPL_H_
#define _AFXTEMPL_H_

#include <vector>

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject
{
public:
    CArray() = default;

    INT_PTR GetSize() const { return (INT_PTR)m_data.size(); }
    INT_PTR GetCount() const { return (INT_PTR)m_data.size(); }
    INT_PTR GetUpperBound() const { return (INT_PTR)m_data.size() - 1; }
    BOOL IsEmpty() const { return m_data.empty(); }

    // nGrowBy is accepted for compatibility; growth is left to the vector.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        (void)nGrowBy;
        ASSERT(nNewSize >= 0);
        m_data.resize(nNewSize > 0 ? (size_t)nNewSize : 0);
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(INT_PTR i) const { ASSERT(IsValid(i)); return m_data[(size_t)i]; }
    TYPE& GetAt(INT_PTR i) { ASSERT(IsValid(i)); return m_data[(size_t)i]; }
    void SetAt(INT_PTR i, ARG_TYPE e) { ASSERT(IsValid(i)); m_data[(size_t)i] = e; }
    TYPE& ElementAt(INT_PTR i) { ASSERT(IsValid(i)); return m_data[(size_t)i]; }
    const TYPE& ElementAt(INT_PTR i) const { ASSERT(IsValid(i)); return m_data[(size_t)i]; }
    const TYPE& operator[](INT_PTR i) const { return GetAt(i); }
    TYPE& operator[](INT_PTR i) { return ElementAt(i); }
    // The elements in one block; nullptr when the array is empty.
    const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }

    // Grows the array when i is past its end.
    void SetAtGrow(INT_PTR i, ARG_TYPE e)
    {
        ASSERT(i >= 0);
        if ((size_t)i >= m_data.size()) {
            TYPE copy(e); // e may refer to an element that the growth moves
            m_data.resize((size_t)i + 1);
            m_data[(size_t)i] = copy;
        } else {
            m_data[(size_t)i] = e;
        }
    }
    INT_PTR Add(ARG_TYPE e)
    {
        m_data.push_back(e);
        return (INT_PTR)m_data.size() - 1;
    }
    INT_PTR Append(const CArray& src)
    {
        INT_PTR old = GetSize();
        if (&src == this) {
            std::vector<TYPE> copy(m_data);
            m_data.insert(m_data.end(), copy.begin(), copy.end());
        } else {
            m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        }
        return old;
    }
    void Copy(const CArray& src)
    {
        if (&src != this)
            m_data = src.m_data;
    }
    // Inserting past the end grows the array first, as MFC does.
    void InsertAt(INT_PTR i, ARG_TYPE e, INT_PTR nCount = 1)
    {
        ASSERT(i >= 0 && nCount >= 0);
        if (nCount <= 0)
            return;
        TYPE copy(e);
        if ((size_t)i > m_data.size())
            m_data.resize((size_t)i);
        m_data.insert(m_data.begin() + i, (size_t)nCount, copy);
    }
    void InsertAt(INT_PTR i, const CArray* pNew)
    {
        ASSERT(i >= 0 && pNew);
        std::vector<TYPE> copy(pNew->m_data);
        if ((size_t)i > m_data.size())
            m_data.resize((size_t)i);
        m_data.insert(m_data.begin() + i, copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR i, INT_PTR nCount = 1)
    {
        ASSERT(i >= 0 && nCount >= 0 && i + nCount <= GetSize());
        if (i < 0 || nCount <= 0 || i >= GetSize())
            return;
        if (nCount > GetSize() - i)
            nCount = GetSize() - i;
        m_data.erase(m_data.begin() + i, m_data.begin() + i + nCount);
    }

private:
    bool IsValid(INT_PTR i) const { return i >= 0 && (size_t)i < m_data.size(); }
    std::vector<TYPE> m_data;
};


/////////////////////////////////////////////////////////////////////////////
// Hashing of map keys; add an overload of HashKey for a new key type.

inline UINT AFXAPI HashKey(ULONGLONG key) { return (UINT)(key ^ (key >> 32)) * 2654435761u; }
inline UINT AFXAPI HashKey(LONGLONG key) { return HashKey((ULONGLONG)key); }
inline UINT AFXAPI HashKey(UINT key) { return HashKey((ULONGLONG)key); }
inline UINT AFXAPI HashKey(int key) { return HashKey((ULONGLONG)(UINT)key); }
inline UINT AFXAPI HashKey(DWORD key) { return HashKey((ULONGLONG)key); }
inline UINT AFXAPI HashKey(LONG key) { return HashKey((ULONGLONG)(DWORD)key); }
inline UINT AFXAPI HashKey(WORD key) { return HashKey((ULONGLONG)key); }
inline UINT AFXAPI HashKey(const void* key) { return HashKey((ULONGLONG)(ULONG_PTR)key); }
inline UINT AFXAPI HashKey(LPCWSTR key)
{
    UINT h = 2166136261u; // FNV-1a
    for (; key && *key; ++key)
        h = (h ^ (UINT)*key) * 16777619u;
    return h;
}
inline UINT AFXAPI HashKey(LPCSTR key)
{
    UINT h = 2166136261u;
    for (; key && *key; ++key)
        h = (h ^ (UINT)(unsigned char)*key) * 16777619u;
    return h;
}
inline UINT AFXAPI HashKey(const CStringW& key) { return HashKey(key.GetString()); }
inline UINT AFXAPI HashKey(const CStringA& key) { return HashKey(key.GetString()); }

// CMap: stand-in for MFC's hash map template. Keys are compared with ==. The table grows as the
// map fills; the iteration order is unspecified, as in MFC.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject
{
public:
    struct CPair
    {
        const KEY key;
        VALUE value;
    };

    explicit CMap(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }

    // Sets the number of buckets; takes effect at once when the map is empty.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE)
    {
        (void)bAllocNow;
        if (hashSize == 0)
            hashSize = 17;
        if (m_nCount == 0) {
            m_buckets.assign(hashSize, nullptr);
            m_nHashTableSize = hashSize;
        } else {
            Rehash(hashSize);
        }
    }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        const Node* n = Find(key);
        if (!n)
            return FALSE;
        rValue = n->pair.value;
        return TRUE;
    }
    const CPair* PLookup(ARG_KEY key) const { const Node* n = Find(key); return n ? &n->pair : nullptr; }
    CPair* PLookup(ARG_KEY key) { Node* n = Find(key); return n ? &n->pair : nullptr; }

    // The value of key, added with a default value when it is not there yet.
    VALUE& operator[](ARG_KEY key)
    {
        if (Node* n = Find(key))
            return n->pair.value;
        if (m_buckets.empty())
            m_buckets.assign(m_nHashTableSize, nullptr);
        if ((UINT)m_nCount >= m_nHashTableSize * 2)
            Rehash(m_nHashTableSize * 2 + 1);
        UINT b = Bucket(key);
        Node* n = new Node{m_buckets[b], b, CPair{KEY(key), VALUE()}};
        m_buckets[b] = n;
        ++m_nCount;
        return n->pair.value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue)
    {
        VALUE copy(newValue); // newValue may refer into the table, which may be rebuilt
        (*this)[key] = copy;
    }

    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_buckets.empty())
            return FALSE;
        for (Node** pp = &m_buckets[Bucket(key)]; *pp; pp = &(*pp)->next)
            if ((*pp)->pair.key == key) {
                Node* dead = *pp;
                *pp = dead->next;
                delete dead;
                --m_nCount;
                return TRUE;
            }
        return FALSE;
    }
    void RemoveAll()
    {
        for (Node*& head : m_buckets)
            while (head) {
                Node* next = head->next;
                delete head;
                head = next;
            }
        m_nCount = 0;
    }

    // Iteration: pos = GetStartPosition(); while (pos) GetNextAssoc(pos, key, value);
    POSITION GetStartPosition() const { return (POSITION)First(0); }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        const Node* n = (const Node*)rNextPosition;
        ASSERT(n != nullptr);
        rKey = n->pair.key;
        rValue = n->pair.value;
        rNextPosition = (POSITION)(n->next ? n->next : First(n->bucket + 1));
    }

private:
    struct Node
    {
        Node* next;
        UINT bucket;
        CPair pair;
    };

    UINT Bucket(ARG_KEY key) const { return HashKey(key) % m_nHashTableSize; }
    Node* Find(ARG_KEY key) const
    {
        if (m_buckets.empty())
            return nullptr;
        for (Node* n = m_buckets[Bucket(key)]; n; n = n->next)
            if (n->pair.key == key)
                return n;
        return nullptr;
    }
    Node* First(UINT fromBucket) const
    {
        for (UINT b = fromBucket; b < m_buckets.size(); ++b)
            if (m_buckets[b])
                return m_buckets[b];
        return nullptr;
    }
    void Rehash(UINT hashSize)
    {
        std::vector<Node*> buckets(hashSize, nullptr);
        for (Node* head : m_buckets)
            while (head) {
                Node* next = head->next;
                head->bucket = HashKey(static_cast<ARG_KEY>(head->pair.key)) % hashSize;
                head->next = buckets[head->bucket];
                buckets[head->bucket] = head;
                head = next;
            }
        m_buckets.swap(buckets);
        m_nHashTableSize = hashSize;
    }

    std::vector<Node*> m_buckets;
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;
};

#endif // _AFXTEMPL_H_
