// Opening a file-system item and showing its property sheet through the shell, in the ways that
// work both on Windows and under Wine.
#pragma once
#include <windows.h>
#include <shlobj.h>

// Opens the item as a double-click in Explorer would (a folder in a folder window, a file with
// its program): the item's path, or, when the path is empty, the shell's own item `pidl` (My
// Computer, the network). TRUE when the shell started it.
BOOL ShellOpenItem(HWND owner, LPCWSTR path, PCIDLIST_ABSOLUTE pidl = nullptr);

// Shows the shell's property sheet of the item given as for ShellOpenItem, owned by `owner`.
// TRUE when the shell showed it (under Wine the sheet is modal and has been closed again by the
// time this returns; on Windows it runs on a thread of its own).
BOOL ShellShowProperties(HWND owner, LPCWSTR path, PCIDLIST_ABSOLUTE pidl = nullptr);
