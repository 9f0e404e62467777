// CStringArray and CUIntArray: stand-ins for MFC's non-template arrays of strings and of UINTs.
#pragma once
#ifndef _AFXCOLL_H_
#define _AFXCOLL_H_

#include "afxtempl.h"

class CStringArray : public CArray<CString, const CString&>
{
};

class CUIntArray : public CArray<UINT, UINT>
{
};

#endif // _AFXCOLL_H_
