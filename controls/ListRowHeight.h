// The least height one row of a report-view list needs, for dialogs that work out their smallest
// size from a row of a list kept in view.
#pragma once
#include <windows.h>

// The taller of a small icon and a line of text in the list's own font.
int ListRowMinimumHeight(HWND list);
