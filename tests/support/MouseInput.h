// Real mouse input for window tests: drags through the system's input queue, as a user makes them.
#pragma once
#include <windows.h>

#include <atomic>
#include <thread>

namespace mouseinput {

// Delivers every message waiting for this thread.
inline void PumpQueue()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

}  // namespace mouseinput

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
        mouseinput::PumpQueue();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    input.join();
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < 100) {
        mouseinput::PumpQueue();
        ::Sleep(10);
    }
    mouseinput::PumpQueue();
}
