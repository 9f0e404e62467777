// CFileToBeJoin: one input of a join.
#pragma once
#include <afx.h>
#include <cstdint>

class CFileToBeJoin {
public:
    CString m_strPath;
    int32_t m_nRate = 0;
    int32_t m_nChannels = 0;
    int32_t m_nReserved = 0;
    uint64_t m_nSamples = 0;  // interleaved samples; the Join command's estimate
};
