// Shared bits of the window-control tests: an application object with a private registry
// profile, and in-memory dialog templates.
#pragma once

#include <afxwin.h>

#include <atomic>
#include <thread>
#include <vector>

#include "../mfc/WinDialogTemplate.h"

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

// Drags with the left mouse button from one screen point to another as a user would, through
// the system's input queue. The input comes from a thread of its own, a step at a time, while
// this thread serves its messages: a sizing or dragging loop that the press starts must see the
// later steps arrive (queued all at once, they would go to whatever window lay under each point
// before the loop took the capture).
inline void MouseDrag(POINT from, POINT to, int steps = 8)
{
    const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    auto send = [cx, cy](int x, int y, DWORD flags) {
        INPUT in = {};
        in.type = INPUT_MOUSE;
        in.mi.dx = (x * 65535 + (cx - 1) / 2) / (cx - 1);
        in.mi.dy = (y * 65535 + (cy - 1) / 2) / (cy - 1);
        in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        ::SendInput(1, &in, sizeof(INPUT));
        ::Sleep(30);
    };
    std::atomic<bool> done(false);
    const DWORD uiThread = ::GetCurrentThreadId();
    std::thread input([&]() {
        send(from.x, from.y, 0);
        send(from.x, from.y, MOUSEEVENTF_LEFTDOWN);
        // The rest follows once the press has been taken (a window holds the capture), however
        // slowly this thread's messages are served.
        for (int waited = 0; waited < 2000; waited += 10) {
            GUITHREADINFO info = {};
            info.cbSize = sizeof(info);
            if (::GetGUIThreadInfo(uiThread, &info) && info.hwndCapture) break;
            ::Sleep(10);
        }
        for (int i = 1; i <= steps; ++i)
            send(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps, 0);
        send(to.x, to.y, MOUSEEVENTF_LEFTUP);
        done = true;
    });
    while (!done) {
        PumpPending();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    input.join();
    PumpFor(100);
}
