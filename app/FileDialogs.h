// Running the system's open and save dialogs for the program's commands.
#pragma once
#include <afxdlgs.h>
#include <cderr.h>

// Runs `dlg`; TRUE when the user chose a file. A dialog that fails for any reason other than the
// user's Cancel (too many files at once, a name the dialog refuses, a dialog that cannot open)
// returns as if cancelled, so the reason is shown in a box: the command must not silently do
// nothing.
BOOL RunFileDialog(CFileDialog& dlg);

// The text of that box for a common dialog error (CommDlgExtendedError), multiSelect when the
// dialog took several files.
CString FileDialogErrorText(DWORD error, BOOL multiSelect);
