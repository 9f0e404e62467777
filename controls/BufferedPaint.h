// Painting a control through an off-screen 32-bit DIB section.
//
// Under Wine, every image-list image and every visual-style bitmap drawn into a window DC, or into
// a bitmap made compatible with one, makes GDI ask the display driver for its colour depth, and
// each question is three wineserver round trips: a full repaint of the file list asked about 150
// times, more than half of the repaint's time. Into a memory DC that holds a DIB section the same
// drawing asks nothing. On Windows this is plain double buffering: the control is drawn off
// screen and copied to the window in one step.
//
// Only for controls that draw everything into the DC they are given: Wine's header control, for
// one, draws its images through a DC of its own, straight onto the screen, where the copy would
// then cover them.
#pragma once

#include <windows.h>

#include <functional>

// A top-down 32-bit DIB section of this size, or NULL.
HBITMAP CreateDibSection32(int width, int height);

// Answers the window's WM_PAINT: begins painting, lets paint draw the update area into a memory
// DC (a DIB section of the update area's size, whose origin is the window's client origin, so
// the control draws in its own coordinates), copies the result to the window and ends painting.
// Without memory for the DIB section, paint draws straight into the window's DC.
void PaintThroughDibSection(HWND hWnd, const std::function<void(HDC)>& paint);
