#include "Screenshot.h"

WindowPicture GrabScreen(const RECT& r)
{
    WindowPicture picture;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return picture;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};  // top-down rows
    void* bits = nullptr;
    HBITMAP bmp = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bmp) {
        HGDIOBJ old = ::SelectObject(mem, bmp);
        ::BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
        ::GdiFlush();
        // Each pixel of the section is 0x00RRGGBB.
        const DWORD* px = static_cast<const DWORD*>(bits);
        picture.width = w;
        picture.height = h;
        picture.pixels.resize(static_cast<size_t>(w) * h);
        for (size_t i = 0; i < picture.pixels.size(); ++i)
            picture.pixels[i] = RGB((px[i] >> 16) & 0xFF, (px[i] >> 8) & 0xFF, px[i] & 0xFF);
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
    if (picture) *picture = std::move(shot);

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
