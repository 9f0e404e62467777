// Renaming a file or folder inside the folder that holds it, in a way that also carries a change
// of letter case only, and that answers from the name found on disk rather than from what the
// calls said.
#pragma once
#include <afx.h>

// The name under which `folder` (ending with a separator) holds `name`, in the case the file
// system keeps (the lookup ignores case); `name` itself when the folder holds none.
CString NameOnDisk(const CString& folder, const CString& name);

// Renames the file or folder oldName in folder (ending with a separator) to newName, a plain name
// the caller has checked, and answers whether the folder now holds it under exactly newName. A
// change of letter case only goes through a short temporary name (which fits whatever the length
// of the names); when the step from it fails, the item is moved back to oldName. On failure
// nameOnDisk (when given) gets the name the item has on disk: oldName, or the temporary name when
// the move back failed too (then it differs from oldName not only in case); and the thread's last
// error says why the rename failed.
bool RenameInFolder(const CString& folder, const CString& oldName, const CString& newName,
                    CString* nameOnDisk = nullptr);

// Whether two names in one folder differ in letter case only (then a plain rename would find the
// target "already there" on a file system that ignores case).
bool DiffersInCaseOnly(const CString& a, const CString& b);

// The system's text for a Win32 error code, without the line break at its end; empty when the
// system has none. For the messages that tell why a rename failed.
CString SystemReason(DWORD error);
