#include "Screenshot.h"

#include <string>

WindowPicture GrabScreen(const RECT& r)
{
    WindowPicture picture;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return picture;
    picture.width = w;
    picture.height = h;
    picture.pixels.assign(static_cast<size_t>(w) * h, CLR_INVALID);
    // Only the part on the screen is copied: Wine's BitBlt from the screen gives nothing but black
    // for a source that reaches past the screen's edge at all, as a maximised window's frame does
    // (Windows copies the part on the screen). What lies off the screen stays CLR_INVALID.
    const int sx = ::GetSystemMetrics(SM_XVIRTUALSCREEN), sy = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    RECT on = {};
    const RECT screenRect = {sx, sy, sx + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), sy + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    if (!::IntersectRect(&on, &r, &screenRect)) return picture;
    const int ow = on.right - on.left, oh = on.bottom - on.top;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), ow, -oh, 1, 32, BI_RGB, 0, 0, 0, 0, 0};  // top-down rows
    void* bits = nullptr;
    HBITMAP bmp = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bmp) {
        HGDIOBJ old = ::SelectObject(mem, bmp);
        ::BitBlt(mem, 0, 0, ow, oh, screen, on.left, on.top, SRCCOPY);
        ::GdiFlush();
        // Each pixel of the section is 0x00RRGGBB.
        const DWORD* px = static_cast<const DWORD*>(bits);
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x) {
                const DWORD p = px[static_cast<size_t>(y) * ow + x];
                picture.pixels[static_cast<size_t>(y + on.top - r.top) * w + (x + on.left - r.left)] =
                    RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            }
        ::SelectObject(mem, old);
        ::DeleteObject(bmp);
    }
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return picture;
}

bool SaveWindowBitmap(HWND hwnd, const wchar_t* path, WindowPicture* picture)
{
    RECT r;
    ::GetWindowRect(hwnd, &r);
    WindowPicture shot = GrabScreen(r);
    if (shot.width <= 0 || shot.height <= 0) return false;
    const bool ok = SavePicture(shot, path);
    if (picture) *picture = std::move(shot);
    return ok;
}

bool SavePicture(const WindowPicture& shot, const wchar_t* path)
{
    const int w = shot.width, h = shot.height;
    if (w <= 0 || h <= 0) return false;
    // A 24-bit BMP stores its rows bottom-up, each pixel as blue, green, red, each row padded to
    // four bytes.
    BITMAPINFOHEADER bih = {sizeof(bih), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const int stride = ((w * 3 + 3) / 4) * 4;
    std::vector<BYTE> pixels(static_cast<size_t>(stride) * h);
    for (int y = 0; y < h; ++y) {
        BYTE* row = pixels.data() + static_cast<size_t>(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            const COLORREF c = shot.At(x, y);
            row[3 * x] = GetBValue(c);
            row[3 * x + 1] = GetGValue(c);
            row[3 * x + 2] = GetRValue(c);
        }
    }

    BITMAPFILEHEADER bfh = {0x4D42, static_cast<DWORD>(sizeof(bfh) + sizeof(bih) + pixels.size()), 0, 0,
                            sizeof(bfh) + sizeof(bih)};
    HANDLE f = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    bool ok = f != INVALID_HANDLE_VALUE;
    if (ok) {
        DWORD n;
        ok = ::WriteFile(f, &bfh, sizeof(bfh), &n, nullptr) && ::WriteFile(f, &bih, sizeof(bih), &n, nullptr) &&
             ::WriteFile(f, pixels.data(), static_cast<DWORD>(pixels.size()), &n, nullptr);
        ok = ::CloseHandle(f) && ok;
    }
    return ok;
}

WindowPicture SettledGrab(const RECT& r)
{
    WindowPicture last = GrabScreen(r);
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 1000;) {
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        ::Sleep(30);
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        WindowPicture now = GrabScreen(r);
        if (now.pixels == last.pixels) return now;
        last = std::move(now);
    }
    return last;
}

int CountStalePixels(HWND hwnd, const wchar_t* name)
{
    RECT r;
    ::GetWindowRect(hwnd, &r);
    const WindowPicture shown = SettledGrab(r);
    // The window first, then each child with its own children: a parent without WS_CLIPCHILDREN
    // erases over its children, so they must come after it.
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_NOCHILDREN);
    for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const WindowPicture redrawn = SettledGrab(r);
    if (name) {
        std::wstring base(name);
        SavePicture(shown, (base + L".bmp").c_str());
        SavePicture(redrawn, (base + L"-redrawn.bmp").c_str());
    }
    return shown.CountDifferences(redrawn);
}
