// CException, CFileException and CFile.
#include "afx.h"

namespace {

// The system's text for an error code, without the trailing line break; empty when it has none.
CString SystemMessage(DWORD code)
{
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address in
    // text. That is why the pointer's address is passed cast to LPWSTR, and why the block must be
    // freed with LocalFree below.
    LPWSTR text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, (LPWSTR)&text, 0, nullptr);
    CString s;
    // n is the count of characters written, without the terminator, so the CString takes exactly
    // that many. When FormatMessageW fails, n is 0, s stays empty and callers fall back to their
    // own text.
    if (n && text)
        s = CString(text, (int)n);
    if (text)
        LocalFree(text);
    // Trailing carriage returns, line feeds and spaces are stripped so the system text can be
    // shown as a single sentence.
    s.TrimRight(L"\r\n ");
    return s;
}

// Copies text into a caller buffer of nMaxError characters, cutting it short to leave room for the
// terminator. It returns TRUE only when there was text, even if that text was truncated.
BOOL CopyMessage(const CString& text, LPTSTR lpszError, UINT nMaxError)
{
    // With no buffer, or zero capacity, nothing can be written, not even a terminator.
    if (!lpszError || nMaxError == 0)
        return FALSE;
    // Example: with 10 characters of text and nMaxError 5, n becomes 4, so four characters are
    // copied and L'\0' lands at index 4.
    UINT n = (UINT)text.GetLength() < nMaxError - 1 ? (UINT)text.GetLength() : nMaxError - 1;
    memcpy(lpszError, text.GetString(), n * sizeof(wchar_t));
    lpszError[n] = L'\0';
    return !text.IsEmpty();
}

// Descriptions for a failure that carries no system error code.
LPCWSTR CauseText(int cause)
{
    // Used only when the system has no text for the exception's OS error, or when there is no OS
    // error at all.
    switch (cause) {
    case CFileException::fileNotFound: return L"The file was not found.";
    case CFileException::badPath: return L"The path is invalid.";
    case CFileException::tooManyOpenFiles: return L"Too many files are open.";
    case CFileException::accessDenied: return L"Access to the file was denied.";
    case CFileException::invalidFile: return L"The file handle is invalid.";
    case CFileException::removeCurrentDir: return L"The current folder cannot be removed.";
    case CFileException::directoryFull: return L"The folder is full.";
    case CFileException::badSeek: return L"The file position could not be set.";
    case CFileException::hardIO: return L"A hardware error occurred.";
    case CFileException::sharingViolation: return L"The file is in use by another process.";
    case CFileException::lockViolation: return L"The file is locked.";
    case CFileException::diskFull: return L"The disk is full.";
    case CFileException::endOfFile: return L"The end of the file was reached.";
    case CFileException::none: return L"No error occurred.";
    default: return L"An unknown file error occurred.";
    }
}

// Turns the calling thread's last Win32 error into a thrown, heap-allocated CFileException. It
// must be called right after the failing API call, before anything else can overwrite
// GetLastError.
[[noreturn]] void ThrowLastError(const CString& fileName, int fallbackCause = CFileException::genericException)
{
    DWORD err = GetLastError();
    // A zero last error means the API failed without setting one. That case yields fallbackCause
    // rather than none, so Seek reports badSeek instead of "No error occurred."
    int cause = err ? CFileException::OsErrorToException((LONG)err) : fallbackCause;
    // The exception is thrown by pointer and the catcher holds the object.
    throw new CFileException(cause, (LONG)err, fileName);
}

} // namespace

// The base class has no text of its own. It clears the help context, empties the buffer and
// returns FALSE, so ReportError falls back to nMessageID or the generic text.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (lpszError && nMaxError)
        *lpszError = L'\0';
    return FALSE;
}

int CException::ReportError(UINT nType, UINT nMessageID) const
{
    // GetErrorMessage truncates anything longer than 1024 characters through CopyMessage.
    wchar_t text[1024];
    if (GetErrorMessage(text, 1024))
        return AfxMessageBox(text, nType);
    if (nMessageID)
        return AfxMessageBox(nMessageID, nType);
    return AfxMessageBox(L"An unknown error occurred.", nType);
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    CString text;
    // Both -1 and 0 mean there is no OS error to look up. For those, and for codes the system has
    // no text for, the cause's own description is used.
    if (m_lOsError != -1 && m_lOsError != 0)
        text = SystemMessage((DWORD)m_lOsError);
    if (text.IsEmpty())
        text = CauseText(m_cause);
    return CopyMessage(text, lpszError, nMaxError);
}

// Maps a Win32 error code onto a CFileException cause, and any code not listed becomes
// genericException. Example: ERROR_ALREADY_EXISTS and ERROR_WRITE_PROTECT are both reported as
// accessDenied.
int CFileException::OsErrorToException(LONG lOsError)
{
    switch ((DWORD)lOsError) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_CANNOT_MAKE: return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE: return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
    }
}

void AFXAPI AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

// A constructor cannot return failure, so it opens through Open. On failure it throws a fresh heap
// exception carrying the cause, OS error and name that Open recorded in the local error.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags)
{
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

// Only a handle this object opened itself is closed. Abort never throws, so an error on close is
// lost here.
CFile::~CFile()
{
    if (m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Opening again first closes a handle this object opened. The following lines reset the state,
    // so a failure leaves the object with no handle and no name.
    if (m_bCloseOnDelete)
        Abort(); // a file of our own; an attached handle stays open for its owner
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    m_strFileName = lpszFileName;

    DWORD access = 0;
    // The low two bits select the access mode. The undefined value 3 is treated like read/write.
    switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ | GENERIC_WRITE; break;
    }
    DWORD share = 0;
    // Bits 0x70 hold the share mode. For example, shareDenyWrite lets other openers read but not
    // write.
    switch (nOpenFlags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0; break; // shareExclusive, shareCompat
    }
    DWORD disposition = OPEN_EXISTING;
    // modeCreate alone creates the file or truncates an existing one (CREATE_ALWAYS). With
    // modeNoTruncate, an existing file is kept as it is (OPEN_ALWAYS). Without modeCreate, the
    // file must already exist.
    if (nOpenFlags & modeCreate)
        disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    // The handle is inheritable by child processes unless modeNoInherit is given.
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, (nOpenFlags & modeNoInherit) ? FALSE : TRUE};

    HANDLE h = INVALID_HANDLE_VALUE;
    // A null or empty name never reaches CreateFileW. It is reported as ERROR_INVALID_NAME, which
    // OsErrorToException maps to badPath.
    if (lpszFileName && *lpszFileName)
        h = CreateFileW(lpszFileName, access, share, &sa, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    else
        SetLastError(ERROR_INVALID_NAME);
    if (h == INVALID_HANDLE_VALUE) {
        // pError is optional. When given, it receives the raw error, its mapped cause and the
        // requested name.
        if (pError) {
            DWORD err = GetLastError();
            pError->m_lOsError = (LONG)err;
            pError->m_cause = CFileException::OsErrorToException((LONG)err);
            pError->m_strFileName = lpszFileName;
        }
        m_strFileName.Empty();
        return FALSE;
    }
    m_hFile = h;
    // Only handles obtained here are marked to be closed by the destructor and by a later Open.
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

// Returns the number of bytes actually read. That is fewer than nCount near the end of the file
// and 0 at or past it; only a failed ReadFile throws.
UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    DWORD done = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &done, nullptr))
        ThrowLastError(m_strFileName);
    return done;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    DWORD done = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &done, nullptr))
        ThrowLastError(m_strFileName);
    if (done < nCount) // a short write means the medium is full
        throw new CFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    // Any nFrom other than current or end counts as begin.
    DWORD method = nFrom == current ? FILE_CURRENT : nFrom == end ? FILE_END : FILE_BEGIN;
    LARGE_INTEGER off, pos;
    off.QuadPart = lOff;
    if (!SetFilePointerEx(m_hFile, off, &pos, method))
        ThrowLastError(m_strFileName, CFileException::badSeek);
    return (ULONGLONG)pos.QuadPart;
}

ULONGLONG CFile::GetPosition() const
{
    // Moving by zero from the current position reports the position without changing it.
    LARGE_INTEGER zero, pos;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT))
        ThrowLastError(m_strFileName, CFileException::badSeek);
    return (ULONGLONG)pos.QuadPart;
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size))
        ThrowLastError(m_strFileName);
    return (ULONGLONG)size.QuadPart;
}

// SetEndOfFile cuts or extends the file at the current position, so the position is first moved to
// dwNewLen. Example: from position 500 with new length 100, the file ends at 100 and the position
// stays 100. From position 50, it returns to 50.
void CFile::SetLength(ULONGLONG dwNewLen)
{
    ULONGLONG pos = GetPosition();
    Seek((LONGLONG)dwNewLen, begin);
    if (!SetEndOfFile(m_hFile))
        ThrowLastError(m_strFileName);
    if (pos < dwNewLen)
        Seek((LONGLONG)pos, begin); // the position stays where it was when it is still inside
}

void CFile::Flush()
{
    if (m_hFile != INVALID_HANDLE_VALUE && !FlushFileBuffers(m_hFile))
        ThrowLastError(m_strFileName);
}

// The handle and name are cleared before any throw, so a failed CloseHandle still leaves the
// object closed. The exception names the file through the saved copy.
void CFile::Close()
{
    BOOL ok = TRUE;
    if (m_hFile != INVALID_HANDLE_VALUE)
        ok = CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    CString name = m_strFileName;
    m_strFileName.Empty();
    if (!ok)
        ThrowLastError(name);
}

// Like Close, but it ignores the close result and never throws, which is what the destructor and
// Open rely on.
void CFile::Abort()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_strFileName.Empty();
}

// Returns the part after the last backslash, slash or colon. Example: "C:\\data\\a.txt" and
// "C:a.txt" both give "a.txt". A name with none of these characters is returned whole, since cut
// stays -1.
CString CFile::GetFileName() const
{
    int cut = -1;
    for (int i = 0; i < m_strFileName.GetLength(); ++i)
        if (m_strFileName[i] == L'\\' || m_strFileName[i] == L'/' || m_strFileName[i] == L':')
            cut = i;
    return m_strFileName.Mid(cut + 1);
}
