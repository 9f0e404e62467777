/*
 * Answers a window's WM_PAINT by drawing the update rectangle into a top-down 32-bit DIB section
 * held by a memory DC, then copying it to the window with one BitBlt. When the bitmap or the
 * memory DC cannot be made, it paints the window DC directly. CreateDibSection32 supplies the
 * bitmap, and PaintThroughDibSection owns the bitmap, the memory DC and the BeginPaint/EndPaint
 * pair.
 */
#include "BufferedPaint.h"

HBITMAP CreateDibSection32(int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    return ::CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
}

void PaintThroughDibSection(HWND hWnd, const std::function<void(HDC)>& paint)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hWnd, &ps);
    if (!dc)
        return;
    const RECT area = ps.rcPaint;
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width > 0 && height > 0)
    {
        HBITMAP bitmap = CreateDibSection32(width, height);
        HDC memory = bitmap ? ::CreateCompatibleDC(dc) : NULL;
        if (memory)
        {
            // The memory DC's original bitmap is kept so it can be selected back before DeleteDC.
            // The viewport shift maps the update area's corner to buffer pixel 0. For rcPaint
            // (10,20)-(110,70) the buffer is 100x50, and a point drawn at (10,20) lands at (0,0).
            // The BitBlt then reads logical (10,20) back from that same pixel.
            HGDIOBJ old = ::SelectObject(memory, bitmap);
            ::SetViewportOrgEx(memory, -area.left, -area.top, NULL);
            // Patterned brushes line up with the window's, not with the buffer's corner.
            ::SetBrushOrgEx(memory, -area.left, -area.top, NULL);
            paint(memory);
            // A window without WS_CLIPCHILDREN (a list view) may paint where its children are
            // (the list's header); its own drawing leaves them alone, and so does the copy.
            if (!(::GetWindowLongW(hWnd, GWL_STYLE) & WS_CLIPCHILDREN))
                for (HWND child = ::GetWindow(hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
                    if (::IsWindowVisible(child))
                    {
                        RECT r;
                        ::GetWindowRect(child, &r);
                        ::MapWindowPoints(NULL, hWnd, reinterpret_cast<POINT*>(&r), 2);
                        ::ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
                    }
            ::BitBlt(dc, area.left, area.top, width, height, memory, area.left, area.top, SRCCOPY);
            ::SelectObject(memory, old);
            ::DeleteDC(memory);
        }
        else
        {
            paint(dc);
        }
        // The bitmap can exist even when the memory DC could not be created, so it is deleted on
        // both paths.
        if (bitmap)
            ::DeleteObject(bitmap);
    }
    ::EndPaint(hWnd, &ps);
}
