// Saves what the screen shows of a window as a 24-bit BMP: pictures taken by hand of the
// controls and dialogs under Wine.
#pragma once
#include <windows.h>

bool SaveWindowBitmap(HWND hwnd, const wchar_t* path);
