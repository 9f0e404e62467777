// Gives a window a visual-style sub-application name (for example the "Explorer" look of list
// views) when visual styles are active.
#pragma once
#include <windows.h>

// Returns 1 when UxTheme.dll or one of its functions is missing or no theme is active for
// classList; else the result of SetWindowTheme (S_OK on success).
int ApplyWindowTheme(HWND hWnd, LPCWSTR classList, LPCWSTR subAppName, LPCWSTR subIdList);
