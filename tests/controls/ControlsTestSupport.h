// Shared bits of the window-control tests: an application object with a private registry
// profile, and in-memory dialog templates.
#pragma once

#include <afxwin.h>

#include <atomic>
#include <thread>
#include <vector>

#include "../mfc/WinDialogTemplate.h"
#include "MouseInput.h"

// The application object of a test: profile under HKCU\Software\SundralControlsTests, wiped
// before and after.
class TestProfileApp {
public:
    TestProfileApp()
    {
        Wipe();
        m_app.SetRegistryKey(L"SundralControlsTests");
    }
    ~TestProfileApp() { Wipe(); }
    CWinApp& App() { return m_app; }
    // Raw look at a stored value: type and size (0 when absent).
    DWORD ValueSize(LPCWSTR section, LPCWSTR entry, DWORD* type = nullptr)
    {
        HKEY hKey = m_app.GetSectionKey(section, FALSE);
        if (!hKey) return 0;
        DWORD t = 0, size = 0;
        LONG rc = ::RegQueryValueExW(hKey, entry, nullptr, &t, nullptr, &size);
        ::RegCloseKey(hKey);
        if (type) *type = t;
        return rc == ERROR_SUCCESS ? size : 0;
    }

private:
    static void Wipe() { ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\SundralControlsTests"); }
    CWinApp m_app;
};

// Delivers messages for about the given time.
inline void PumpFor(DWORD ms)
{
    DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < ms) {
        PumpPending();
        ::Sleep(10);
    }
    PumpPending();
}

inline CRect ChildRect(HWND hChild)
{
    CRect r;
    ::GetWindowRect(hChild, &r);
    ::MapWindowPoints(nullptr, ::GetParent(hChild), reinterpret_cast<LPPOINT>(&r), 2);
    return r;
}
