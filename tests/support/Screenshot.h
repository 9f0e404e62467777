// Saves what the screen shows of a window as a 24-bit BMP: pictures taken by hand of the
// controls and dialogs under Wine. The picture can also be kept, so that a test looks at the
// very pixels it saved, and any part of the screen can be grabbed for a test to count its pixels.
#pragma once
#include <windows.h>

#include <vector>

// What the screen showed of a window, row by row from its top-left corner.
struct WindowPicture
{
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    // The pixel at a point in window coordinates (CLR_INVALID outside the picture or the screen).
    COLORREF At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
        return pixels[static_cast<size_t>(y) * width + x];
    }
    // How many pixels inside rect (window coordinates) satisfy test.
    template <class Test>
    int Count(const RECT& rect, Test test) const
    {
        int n = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                if (At(x, y) != CLR_INVALID && test(At(x, y))) ++n;
        return n;
    }
    // How many pixels of the whole picture satisfy test.
    template <class Test>
    int Count(Test test) const
    {
        return Count(RECT{0, 0, width, height}, test);
    }
    // How many pixels differ from those at the same places of another picture (as far as both
    // reach; compare the sizes first where they must be equal).
    int CountDifferences(const WindowPicture& other) const
    {
        int n = 0;
        for (size_t i = 0; i < pixels.size() && i < other.pixels.size(); ++i) n += pixels[i] != other.pixels[i];
        return n;
    }
};

// What the screen shows of a rectangle (screen coordinates); the picture's (0, 0) is its top-left.
// Pixels of the rectangle that lie off the screen (a maximised window's frame) are CLR_INVALID.
WindowPicture GrabScreen(const RECT& screenRect);

// The same, once it stays the same: Wine hands what a window painted to the X server a little
// later, when the thread looks at its message queue.
WindowPicture SettledGrab(const RECT& screenRect);

// Saves the window's picture; when picture is given it receives what was saved.
bool SaveWindowBitmap(HWND hwnd, const wchar_t* path, WindowPicture* picture = nullptr);

// Saves a picture as a 24-bit BMP.
bool SavePicture(const WindowPicture& picture, const wchar_t* path);

// How many pixels of the window (frame and children included) change when the whole window is
// drawn again at once: what a move or a change of size left stale. With a name, both pictures are
// saved in the working folder as <name>.bmp (as shown) and <name>-redrawn.bmp.
int CountStalePixels(HWND hwnd, const wchar_t* name = nullptr);
