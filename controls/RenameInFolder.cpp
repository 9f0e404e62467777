#include "RenameInFolder.h"

CString NameInFolder(const CString& folder, const CString& name)
{
    WIN32_FIND_DATAW found;
    HANDLE h = ::FindFirstFileW(folder + name, &found);
    if (h == INVALID_HANDLE_VALUE) return CString();
    ::FindClose(h);
    return found.cFileName;
}

bool DiffersInCaseOnly(const CString& a, const CString& b)
{
    return a != b && ::CompareStringOrdinal(a, a.GetLength(), b, b.GetLength(), TRUE) == CSTR_EQUAL;
}

bool RenameInFolder(const CString& folder, const CString& oldName, const CString& newName, CString* nameOnDisk)
{
    bool moved = false;
    DWORD error = ERROR_INVALID_NAME;
    if (oldName.IsEmpty() || newName.IsEmpty()) {
    } else if (oldName == newName) {
        moved = true;
    } else if (!DiffersInCaseOnly(oldName, newName)) {
        moved = ::MoveFileW(folder + oldName, folder + newName) != FALSE;
        if (!moved) error = ::GetLastError();
    } else {
        // Only the letter case changes. Under Wine MoveFileW answers success and leaves the old
        // name, and SHFileOperationW refuses (the target already "exists" caselessly); going
        // through a name of its own renames on Windows and under Wine alike.
        CString temporary;
        for (int n = 1; n < 100 && !moved; ++n) {
            temporary.Format(L"%s.rename-%d.tmp", oldName.GetString(), n);
            if (::MoveFileW(folder + oldName, folder + temporary)) {
                moved = true;
            } else {
                error = ::GetLastError();
                if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
            }
        }
        if (moved && !::MoveFileW(folder + temporary, folder + newName)) {
            error = ::GetLastError();
            ::MoveFileW(folder + temporary, folder + oldName);
            moved = false;
        }
    }
    // What counts is the name the item carries now, not what the calls answered.
    const bool renamed = moved && NameInFolder(folder, newName) == newName;
    if (!renamed) {
        if (moved) error = ERROR_INVALID_NAME;  // the calls said done, yet the name is not that one
        if (nameOnDisk) {
            *nameOnDisk = NameInFolder(folder, oldName);
            if (nameOnDisk->IsEmpty()) *nameOnDisk = oldName;
        }
        ::SetLastError(error);
    }
    return renamed;
}
