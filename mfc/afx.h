// Core of our small stand-in for MFC: strings, collections, files, threads, synchronisation and
// message boxes over plain Win32. Window classes live in afxwin.h, which includes this.
#pragma once
#ifndef _AFX_H_
#define _AFX_H_

#include <windows.h>
#include <tchar.h>
#include <functional>
#include <memory>

// Diagnostics: ASSERT is checked only in debug builds (_DEBUG); VERIFY always evaluates.
#ifdef _DEBUG
void AfxAssertFailed(const char* file, int line);
#define ASSERT(f) ((f) ? (void)0 : AfxAssertFailed(__FILE__, __LINE__))
#define VERIFY(f) ASSERT(f)
#else
#define ASSERT(f) ((void)sizeof(!(f)))
#define VERIFY(f) ((void)(f))
#endif
#define ASSERT_VALID(p) ASSERT((p) != nullptr)

#ifndef AFXAPI
#define AFXAPI __stdcall
#endif

// Iteration position of the collections (an opaque pointer, as in MFC).
struct __POSITION {};
typedef __POSITION* POSITION;
#define BEFORE_START_POSITION ((POSITION)-1L)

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

/////////////////////////////////////////////////////////////////////////////
// Exceptions

// CException: stand-in for MFC's exception base. Thrown as pointers (throw new ...) and released
// by the catcher with Delete().
class CException : public CObject
{
public:
    // Copies the description, cut to nMaxError - 1 characters and always terminated.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const;
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0) const;
    void Delete() { delete this; }
};

// CFileException: stand-in for MFC's file error, carrying the cause, the system error code and
// the file name. Its message is the system's own text for the error code.
class CFileException : public CException
{
public:
    enum {
        none, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied,
        invalidFile, removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation,
        lockViolation, diskFull, endOfFile
    };

    explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszArchiveName = nullptr)
        : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName)
    {
    }

    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

    static int OsErrorToException(LONG lOsError);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

void AFXAPI AfxThrowFileException(int cause, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr);

/////////////////////////////////////////////////////////////////////////////
// CFile: stand-in for MFC's binary file over a Win32 file handle (wide paths).

class CFile : public CObject
{
public:
    enum OpenFlags {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };
    static const HANDLE hFileNull;

    CFile() = default;
    explicit CFile(HANDLE hFile) : m_hFile(hFile) {} // attaches; the destructor leaves it open
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags); // throws CFileException* on failure
    ~CFile() override;

    // FALSE on failure, with the reason in *pError when given. A CFile that is open is closed
    // first.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    // Read, Write, Seek, SetLength and Flush throw CFileException* on failure; Read returns the
    // count read, 0 at the end of the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual void Flush();
    // Close throws on a failing close; Abort never throws.
    virtual void Close();
    virtual void Abort();

    CString GetFilePath() const { return m_strFileName; }
    CString GetFileName() const;
    operator HANDLE() const { return m_hFile; }

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    BOOL m_bCloseOnDelete = FALSE;

protected:
    CString m_strFileName;
};

/////////////////////////////////////////////////////////////////////////////
// Threads

typedef UINT (*AFX_THREADPROC)(LPVOID);

// CWinThread: stand-in for MFC's worker-thread object.
//
// Unlike MFC, m_bAutoDelete starts as FALSE: the object, and its open m_hThread, stay valid after
// the thread has ended, so that an owner can always wait on m_hThread and read the exit code.
// The owner deletes the object when it is done with it (after the wait); deleting it closes the
// handle, and is safe even while the thread still runs. Setting m_bAutoDelete to TRUE before
// the thread ends gives MFC's behaviour: the object deletes itself when its thread returns.
class CWinThread : public CObject
{
public:
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override;

    // Starts the thread (CREATE_SUSPENDED keeps it suspended until ResumeThread).
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0,
                      LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
    DWORD ResumeThread();
    DWORD SuspendThread();
    int GetThreadPriority();
    BOOL SetThreadPriority(int nPriority);
    operator HANDLE() const { return m_hThread; }

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = FALSE;
    AFX_THREADPROC m_pfnThreadProc;
    LPVOID m_pThreadParams;

private:
    struct Link;
    static unsigned __stdcall Start(void* p);
    std::shared_ptr<Link> m_link; // shared with the running thread
};

// Creates a worker thread running pfnThreadProc(pParam); its exit code is the procedure's
// result. Returns nullptr when the thread cannot be created.
CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                                  int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                                  DWORD dwCreateFlags = 0,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

/////////////////////////////////////////////////////////////////////////////
// The executable

// Full path of a module (the executable when hModule is null), whatever its length; empty when
// it cannot be read.
CString AFXAPI AfxGetModulePath(HMODULE hModule = nullptr);
// The executable's file name without folder and extension.
CString AFXAPI AfxGetExeBaseName();

/////////////////////////////////////////////////////////////////////////////
// Message boxes

// Shows a message box with the program's name as caption (the AFX_IDS_APP_TITLE string
// resource, else the executable's name), owned by the calling thread's active window or, failing
// that, by the window given to AfxSetMessageBoxOwner.
int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
void AFXAPI AfxSetMessageBoxOwner(HWND hWnd);
CString AFXAPI AfxGetMessageBoxCaption();

// Shows a box with the caller's own caption (the program's name when it is null), owned by
// hWndOwner as given. Goes through the hook below like AfxMessageBox; CWnd::MessageBox uses it.
int AFXAPI AfxMessageBoxWithCaption(HWND hWndOwner, LPCTSTR lpszText, LPCTSTR lpszCaption,
                                    UINT nType = MB_OK);

// Replaces every AfxMessageBox and CWnd::MessageBox (on all threads) by a call of the hook, which returns the answer
// (IDOK, IDYES, ...). For tests, which must never wait on a real box. The hook is given the
// window that would own the box (null for none), its text, caption and type. An empty hook
// restores real boxes. Returns the hook that was set before.
typedef std::function<int(HWND hWndOwner, LPCTSTR pszText, LPCTSTR pszCaption, UINT nType)>
    AfxMessageBoxHook;
AfxMessageBoxHook AFXAPI AfxSetMessageBoxHook(AfxMessageBoxHook hook);

// Sets a message-box hook for the life of the object and puts the previous one back afterwards.
class CAfxMessageBoxHookScope
{
public:
    explicit CAfxMessageBoxHookScope(AfxMessageBoxHook hook) : m_prev(AfxSetMessageBoxHook(std::move(hook))) {}
    ~CAfxMessageBoxHookScope() { AfxSetMessageBoxHook(std::move(m_prev)); }
    CAfxMessageBoxHookScope(const CAfxMessageBoxHookScope&) = delete;
    CAfxMessageBoxHookScope& operator=(const CAfxMessageBoxHookScope&) = delete;

private:
    AfxMessageBoxHook m_prev;
};

#include "afxtempl.h"
#include "afxcoll.h"
#include "afxmt.h"

#endif // _AFX_H_
