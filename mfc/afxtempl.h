// CArray and CMap: stand-ins for MFC's collection templates. Elements are copied and assigned
// through their own copy operations, never moved around as raw bytes.
#pragma once
#ifndef _AFXTEMPL_H_
#define _AFXTEMPL_H_

#include "afx.h"
#include <vector>
#include <new>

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

#endif // _AFXTEMPL_H_
