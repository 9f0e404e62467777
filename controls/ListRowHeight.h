// The least height one row of a report-view list needs, for dialogs that work out their smallest
// size from a row of a list kept in view.
#pragma once
#include <windows.h>

// The taller of a small icon and a line of text in the list's own font.
int ListRowMinimumHeight(HWND list);

// The least height of the whole list window to keep its header and one row in view, with its
// border and horizontal scroll bar; the row no lower than `rowAtLeast` (a pane beside the list
// that must keep a taller row of its own in the same height).
int ListMinimumHeight(HWND list, int rowAtLeast = 0);
