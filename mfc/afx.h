// Core of our small stand-in for MFC: strings, collections, files, threads, synchronisation and
// message boxes over plain Win32. Window classes live in afxwin.h, which includes this.
#pragma once
#ifndef _AFX_H_
#define _AFX_H_

#include <windows.h>
#include <tchar.h>

// Diagnostics: ASSERT is checked only in debug builds (_DEBUG); VERIFY always evaluates.
#ifdef _DEBUG
#define ASSERT(f) ((f) ? (void)0 : AfxAssertFailed(__FILE__, __LINE__))
#define VERIFY(f) ASSERT(f)
void AfxAssertFailed(const char* file, int line);
#else
#define ASSERT(f) ((void)sizeof(!(f)))
#define VERIFY(f) ((void)(f))
#endif
#define ASSERT_VALID(p) ASSERT((p) != nullptr)

#ifndef AFXAPI
#define AFXAPI __stdcall
#endif

// CObject: stand-in for the root of the MFC class tree, a polymorphic base that is not copyable.
class CObject
{
public:
    virtual ~CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

protected:
    CObject() = default;
};

#include "afxstr.h"

// TRACE writes to the debugger in debug builds and does nothing otherwise.
template <typename... Args> inline void AfxTrace(LPCTSTR pszFormat, Args&&... args)
{
#ifdef _DEBUG
    CString s;
    s.Format(pszFormat, std::forward<Args>(args)...);
    OutputDebugString(s);
#else
    (void)pszFormat;
    (void)sizeof...(args);
#endif
}
#define TRACE(...) AfxTrace(__VA_ARGS__)

#include "afxtempl.h"

#endif // _AFX_H_
