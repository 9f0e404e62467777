#include "Screenshot.h"

bool SaveWindowBitmap(HWND hwnd, const wchar_t* path, WindowPicture* picture)
{
    RECT r;
    ::GetWindowRect(hwnd, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return false;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    ::BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    ::SelectObject(mem, old);

    BITMAPINFOHEADER bih = {sizeof(bih), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const int stride = ((w * 3 + 3) / 4) * 4;
    std::vector<BYTE> pixels(static_cast<size_t>(stride) * h);
    ::GetDIBits(mem, bmp, 0, h, pixels.data(), reinterpret_cast<BITMAPINFO*>(&bih), DIB_RGB_COLORS);
    if (picture) {
        // The rows are stored bottom-up, each pixel as blue, green, red.
        picture->width = w;
        picture->height = h;
        picture->pixels.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            const BYTE* row = pixels.data() + static_cast<size_t>(h - 1 - y) * stride;
            for (int x = 0; x < w; ++x)
                picture->pixels[static_cast<size_t>(y) * w + x] = RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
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
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return ok;
}
