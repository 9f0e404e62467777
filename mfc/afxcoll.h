// CStringArray and CUIntArray: stand-ins for MFC's non-template arrays of strings and of UINTs.
// Included by afx.h; including this first brings in afx.h, which then defines it.
#include "afx.h"
#ifndef _AFXCOLL_H_
#define _AFXCOLL_H_

class CStringArray : public CArray<CString, const CString&>
{
};

class CUIntArray : public CArray<UINT, UINT>
{
};

#endif // _AFXCOLL_H_
