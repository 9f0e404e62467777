#include "RenameInFolder.h"

namespace {

// The name on disk as NameOnDisk finds it; empty when the folder holds none.
CString FoundName(const CString& folder, const CString& name)
{
    WIN32_FIND_DATAW found;
    HANDLE h = ::FindFirstFileW(folder + name, &found);
    if (h == INVALID_HANDLE_VALUE) return CString();
    ::FindClose(h);
    return found.cFileName;
}

// The longest extension a temporary name carries along.
constexpr int kLongestKeptExtension = 16;

}  // namespace

CString NameOnDisk(const CString& folder, const CString& name)
{
    const CString found = FoundName(folder, name);
    return found.IsEmpty() ? name : found;
}

bool DiffersInCaseOnly(const CString& a, const CString& b)
{
    return a != b && ::CompareStringOrdinal(a, a.GetLength(), b, b.GetLength(), TRUE) == CSTR_EQUAL;
}

bool RenameInFolder(const CString& folder, const CString& oldName, const CString& newName, CString* nameOnDisk)
{
    bool moved = false;
    DWORD error = ERROR_INVALID_NAME;
    CString current = oldName;  // the name the item has now, as far as the calls tell
    if (oldName.IsEmpty() || newName.IsEmpty()) {
    } else if (oldName == newName) {
        moved = true;
    } else if (!DiffersInCaseOnly(oldName, newName)) {
        moved = ::MoveFileW(folder + oldName, folder + newName) != FALSE;
        if (moved) current = newName;
        else error = ::GetLastError();
    } else {
        // Only the letter case changes. Under Wine MoveFileW answers success and leaves the old
        // name, and SHFileOperationW refuses (the target already "exists" caselessly); going
        // through a name of its own renames on Windows and under Wine alike. That name is short
        // whatever the old one's length (a name may have 255 characters, and the old name with
        // something added would not fit), and keeps a short extension, so that a file left under
        // it still shows as the kind of file it is.
        const int dot = oldName.ReverseFind(L'.');
        const CString extension =
            dot > 0 && oldName.GetLength() - dot <= kLongestKeptExtension ? oldName.Mid(dot) : CString();
        CString temporary;
        for (int n = 1; n < 100 && current == oldName; ++n) {
            temporary.Format(L"~rename-%d%s", n, extension.GetString());
            if (temporary.CompareNoCase(oldName) == 0) continue;  // the item's own name
            if (::MoveFileW(folder + oldName, folder + temporary)) {
                current = temporary;
            } else {
                error = ::GetLastError();
                if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
            }
        }
        if (current == temporary) {
            if (::MoveFileW(folder + temporary, folder + newName)) {
                current = newName;
                moved = true;
            } else {
                // Another program may hold the item open: it goes back to its old name, and when
                // that fails too, it stays under the temporary one and the caller says so.
                error = ::GetLastError();
                if (::MoveFileW(folder + temporary, folder + oldName)) current = oldName;
            }
        }
    }
    // What counts is the name the item carries now, not what the calls answered.
    const bool renamed = moved && FoundName(folder, newName) == newName;
    if (!renamed) {
        if (moved) error = ERROR_INVALID_NAME;  // the calls said done, yet the name is not that one
        if (nameOnDisk) *nameOnDisk = NameOnDisk(folder, current);
        ::SetLastError(error);
    }
    return renamed;
}

CString SystemReason(DWORD error)
{
    LPWSTR text = nullptr;
    CString reason;
    if (::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr) &&
        text)
        reason = text;
    ::LocalFree(text);
    reason.TrimRight();
    return reason;
}
