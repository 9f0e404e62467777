// Running the system's open and save dialogs for the program's commands.
#include "FileDialogs.h"

CString FileDialogErrorText(DWORD error, BOOL multiSelect)
{
    CString text;
    switch (error) {
    case FNERR_BUFFERTOOSMALL:
        text = multiSelect ? L"Too many files were selected at once. Please add them in smaller groups."
                           : L"The chosen path is too long.";
        break;
    case FNERR_INVALIDFILENAME:
        text = L"The file name is not valid.";
        break;
    default:
        text.Format(L"The file dialog failed (error 0x%04X).", static_cast<unsigned>(error));
        break;
    }
    return text;
}

BOOL RunFileDialog(CFileDialog& dlg)
{
    if (dlg.DoModal() == IDOK) return TRUE;
    // 0 is the user's Cancel (or the dialog's close box); anything else is a failure.
    const DWORD error = ::CommDlgExtendedError();
    if (error != 0)
        AfxMessageBox(FileDialogErrorText(error, (dlg.m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0), MB_ICONEXCLAMATION);
    return FALSE;
}
