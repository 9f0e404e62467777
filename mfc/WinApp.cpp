// CWinApp: the application object, its message loop and the registry profile.
#include "afxwin.h"

#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {

// The one application object, set by the CWinApp constructor and cleared by its destructor only
// while it still points at that object, so AfxGetApp returns null before construction and after
// destruction.
CWinApp* g_pApp;

}  // namespace

CString AFXAPI AfxGetModulePath(HMODULE hModule)
{
    // GetModuleFileNameW cuts the path at the buffer's end (saying so only through the returned
    // length): grow the buffer until the whole path fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(hModule, buffer.data(), DWORD(buffer.size()));
        if (n == 0) return CString();
        // A truncated path comes back as a length equal to the buffer size, so a length of size -
        // 1 is also treated as possibly cut. For example, a 300-character path in the first
        // 260-character buffer gives n = 260, the buffer grows to 520, and the next call gives
        // 300. Growth stops at 65536 characters, and whatever was read is returned.
        if (n < buffer.size() - 1 || buffer.size() >= 65536) return CString(buffer.data(), int(n));
        buffer.resize(buffer.size() * 2);
    }
}

CString AFXAPI AfxGetExeBaseName()
{
    CString name = AfxGetModulePath();
    // Keeps the text after the last backslash or slash. When neither is found, ReverseFind gives
    // -1 and Mid(0) keeps the whole path, so "C:\\apps\\tool.exe" becomes "tool.exe".
    name = name.Mid(std::max(name.ReverseFind(L'\\'), name.ReverseFind(L'/')) + 1);
    const int dot = name.ReverseFind(L'.');
    // dot > 0 drops only a real extension: "tool.exe" gives "tool", while a name with no dot, or
    // with only a leading dot, is kept whole.
    return dot > 0 ? name.Left(dot) : name;
}

CWinApp* AFXAPI AfxGetApp() { return g_pApp; }

LPCTSTR AFXAPI AfxGetAppName()
{
    if (g_pApp && g_pApp->m_pszAppName) return g_pApp->m_pszAppName;
    // Used only when there is no application object or it has no name. It is computed on the first
    // such call and never freed, so the returned pointer stays valid for the life of the process.
    static CString* name = new CString(AfxGetExeBaseName());
    return *name;
}

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    m_strExeName = AfxGetExeBaseName();
    m_strAppName = lpszAppName ? CString(lpszAppName) : m_strExeName;
    // Both pointers point into the CString members, so they are valid only while those strings
    // stay unchanged.
    m_pszExeName = m_strExeName;
    m_pszAppName = m_strAppName;
    m_hInstance = ::GetModuleHandleW(nullptr);
    // A later CWinApp replaces this one as the global application.
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    if (g_pApp == this) g_pApp = nullptr;
}

int CWinApp::Run()
{
    MSG msg;
    for (;;) {
        // The queue is empty, so the thread is about to block in GetMessage. Temporary CWnd
        // wrappers from FromHandle are freed here, so they must not be kept across messages.
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) AfxDeleteTempMap();
        BOOL r = ::GetMessageW(&msg, nullptr, 0, 0);
        // GetMessage gives 0 for WM_QUIT and -1 on error, and both end the loop.
        if (r == 0 || r == -1) break;
        // When any window object from the target window up to its top-level window claims the
        // message, it is neither translated nor dispatched.
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return ExitInstance();
}

int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow)
{
    CWinApp* app = AfxGetApp();
    // The application object must exist before this is called; without one the process exits with
    // -1.
    if (!app) return -1;
    app->m_hInstance = hInstance;
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
    // A failed InitInstance skips the message loop, but ExitInstance still runs and gives the exit
    // code.
    if (!app->InitInstance()) return app->ExitInstance();
    return app->Run();
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    m_strRegistryKey = lpszRegistryKey;
    m_pszRegistryKey = m_strRegistryKey;
    // The profile name is the application name, and both pointers point into member strings.
    m_strProfileName = m_strAppName;
    m_pszProfileName = m_strProfileName;
}

HKEY CWinApp::GetAppRegistryKey()
{
    // With no registry key, or an empty one, every profile read returns its default and every
    // write fails.
    if (!m_pszRegistryKey || !*m_pszRegistryKey) return nullptr;
    // For a registry key "Vendor" and an application name "Tool", the path is
    // HKEY_CURRENT_USER\Software\Vendor\Tool.
    CString path = CString(L"Software\\") + m_pszRegistryKey + L"\\" + m_pszProfileName;
    HKEY hKey = nullptr;
    // The application key is created even when the caller only reads, and the caller must close
    // the returned handle.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                          &hKey, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return hKey;
}

HKEY CWinApp::GetSectionKey(LPCTSTR lpszSection, BOOL bCreate)
{
    HKEY hApp = GetAppRegistryKey();
    if (!hApp) return nullptr;
    HKEY hKey = nullptr;
    // When only reading, a section that does not exist is opened as null, so the reads fall back
    // to their defaults and nothing is created.
    LONG rc = bCreate ? ::RegCreateKeyExW(hApp, lpszSection, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_READ | KEY_WRITE, nullptr, &hKey, nullptr)
                      : ::RegOpenKeyExW(hApp, lpszSection, 0, KEY_READ | KEY_WRITE, &hKey);
    ::RegCloseKey(hApp);
    return rc == ERROR_SUCCESS ? hKey : nullptr;
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault)
{
    HKEY hKey = GetSectionKey(lpszSection, FALSE);
    if (!hKey) return (UINT)nDefault;
    DWORD type = 0, value = 0, size = sizeof(value);
    LONG rc = ::RegQueryValueExW(hKey, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    ::RegCloseKey(hKey);
    // Only a 4-byte REG_DWORD counts, and any other type or size gives the default.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) return (UINT)nDefault;
    return value;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue)
{
    HKEY hKey = GetSectionKey(lpszSection, TRUE);
    if (!hKey) return FALSE;
    // A negative value is stored as its bit pattern: -1 is stored as 0xFFFFFFFF and reads back as
    // the UINT 4294967295.
    DWORD value = (DWORD)nValue;
    LONG rc = ::RegSetValueExW(hKey, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    ::RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault)
{
    CString fallback(lpszDefault ? lpszDefault : L"");
    HKEY hKey = GetSectionKey(lpszSection, FALSE);
    if (!hKey) return fallback;
    DWORD type = 0, size = 0;
    LONG rc = ::RegQueryValueExW(hKey, lpszEntry, nullptr, &type, nullptr, &size);
    CString result = fallback;
    if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // The first query gave the size in bytes, usually including the stored terminator. A
        // stored "abc" is 8 bytes, which gives 4 characters and a 5-character buffer.
        int chars = (int)(size / sizeof(wchar_t));
        LPWSTR buf = result.GetBuffer(chars + 1);
        DWORD got = (DWORD)(chars + 1) * sizeof(wchar_t);
        if (::RegQueryValueExW(hKey, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &got) ==
            ERROR_SUCCESS) {
            // The terminator is placed at the returned length whether or not one was stored, and
            // ReleaseBuffer then takes the length up to the first null.
            buf[std::min((int)(got / sizeof(wchar_t)), chars)] = 0;
            result.ReleaseBuffer();
        } else {
            // If the value grew between the two queries, the second query fails and the default is
            // returned instead of a partial text.
            result.ReleaseBuffer(0);
            result = fallback;
        }
    }
    ::RegCloseKey(hKey);
    return result;
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue)
{
    if (!lpszEntry) {
        // No entry: the whole section goes.
        HKEY hApp = GetAppRegistryKey();
        if (!hApp) return FALSE;
        LONG rc = ::RegDeleteTreeW(hApp, lpszSection);
        ::RegCloseKey(hApp);
        // Deleting a section that does not exist counts as success.
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
    HKEY hKey = GetSectionKey(lpszSection, TRUE);
    if (!hKey) return FALSE;
    LONG rc;
    // A null value deletes the entry. The section is still created first, and deleting an entry
    // that does not exist returns FALSE.
    if (!lpszValue)
        rc = ::RegDeleteValueW(hKey, lpszEntry);
    else
        rc = ::RegSetValueExW(hKey, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                              (DWORD)((wcslen(lpszValue) + 1) * sizeof(wchar_t)));
    ::RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes)
{
    *ppData = nullptr;
    *pBytes = 0;
    HKEY hKey = GetSectionKey(lpszSection, FALSE);
    if (!hKey) return FALSE;
    DWORD type = 0, size = 0;
    LONG rc = ::RegQueryValueExW(hKey, lpszEntry, nullptr, &type, nullptr, &size);
    BOOL ok = FALSE;
    // The outputs were reset first, so every failure leaves a null pointer and 0 bytes. An empty
    // stored value returns TRUE with that same null and 0, and a value of any other type returns
    // FALSE.
    if (rc == ERROR_SUCCESS && type == REG_BINARY && size == 0) {
        // A stored empty value is present: it says "nothing", which is not the same as missing.
        ok = TRUE;
    } else if (rc == ERROR_SUCCESS && type == REG_BINARY) {
        // The caller owns the block on success and must free it with delete[].
        LPBYTE data = new BYTE[size];
        if (::RegQueryValueExW(hKey, lpszEntry, nullptr, &type, data, &size) == ERROR_SUCCESS) {
            *ppData = data;
            *pBytes = size;
            ok = TRUE;
        } else {
            delete[] data;
        }
    }
    ::RegCloseKey(hKey);
    return ok;
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes)
{
    HKEY hKey = GetSectionKey(lpszSection, TRUE);
    if (!hKey) return FALSE;
    LONG rc = ::RegSetValueExW(hKey, lpszEntry, 0, REG_BINARY, pData, nBytes);
    ::RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

void CWinApp::BeginWaitCursor()
{
    // Calls nest: only the first one saves the cursor to restore and shows the wait cursor.
    if (m_nWaitCursorCount++ == 0) m_hcurWaitCursorRestore = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
}

void CWinApp::EndWaitCursor()
{
    // Extra calls when the count is zero are ignored, and only the call that brings the count to
    // zero restores the saved cursor.
    if (m_nWaitCursorCount > 0 && --m_nWaitCursorCount == 0) ::SetCursor(m_hcurWaitCursorRestore);
}
