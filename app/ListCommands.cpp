/*
 * Builds the file list's status-pane texts, all of them going through FormatPlayingTime, and
 * checks a new file name before RenameFileInFolder hands it to RenameInFolder. Also picks the rows
 * that repeat an earlier path, the row Select Next moves to, and packs paths into a CF_HDROP
 * memory block.
 */
#include "ListCommands.h"

#include "RenameInFolder.h"

#include <shlobj.h>

#include <string>
#include <unordered_set>

CString FormatPlayingTime(double seconds)
{
    // Truncated toward zero to a 32-bit unsigned count; out-of-range values are clamped rather
    // than converted, which would be undefined.
    UINT32 t = 0;
    if (seconds >= 4294967295.0)
        t = 0xFFFFFFFFu;
    else if (seconds > 0)
        t = (UINT32)seconds;
    CString text;
    // Hours do not wrap at 24: 90000 seconds gives "25:00:00", and 3725.9 gives t = 3725, so
    // "01:02:05".
    text.Format(L"%02d:%02d:%02d", (int)(t / 3600), (int)(t % 3600 / 60), (int)(t % 60));
    return text;
}

CString FormatFileTotals(int fileCount, double totalSizeMB, double totalSeconds)
{
    // A zero count shows "No file" whatever the size and time say.
    if (fileCount == 0)
        return L"No file";
    CString text;
    text.Format(L"%d file(s)   %.2f MB   ", fileCount, totalSizeMB);
    return text + FormatPlayingTime(totalSeconds);
}

CString FormatSelectionSummary(int selectedCount, double sizeMB, double seconds)
{
    if (selectedCount <= 0)
        return L"No file selected";
    CString text;
    text.Format(L"%d file(s) selected, %.2f MB   ", selectedCount, sizeMB);
    return text + FormatPlayingTime(seconds);
}

namespace {

bool IsDeviceName(CString base)
{
    // Windows ignores blanks before the extension when it looks for a device name ("NUL .mp3").
    base.TrimRight(L' ');
    base.MakeUpper();
    static const wchar_t* const kNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* n : kNames)
        if (base == n)
            return true;
    if (base.GetLength() == 4 && (base.Left(3) == L"COM" || base.Left(3) == L"LPT"))
    {
        // COM0..COM9, LPT0..LPT9 and the superscript digits one to three.
        wchar_t d = base[3];
        return (d >= L'0' && d <= L'9') || d == 0x00B9 || d == 0x00B2 || d == 0x00B3;
    }
    return false;
}

} // namespace

bool IsValidNewFileName(const CString& name)
{
    const int length = name.GetLength();
    if (length == 0 || name == L"." || name == L"..")
        return false;
    for (int i = 0; i < length; ++i)
    {
        wchar_t c = name[i];
        // The c < 32 test runs first, so a NUL inside the name never reaches wcschr, which would
        // match the string's own terminator.
        if (c < 32 || wcschr(L"\\/:*?\"<>|", c))
            return false;
    }
    wchar_t last = name[length - 1];
    if (last == L'.' || last == L' ')
        return false;
    // Only the text before the first dot is checked, so "nul.tar.mp3" is rejected as "NUL".
    int dot = name.Find(L'.');
    return !IsDeviceName(dot < 0 ? name : name.Left(dot));
}

bool RenameFileInFolder(const CString& folder, const CString& oldName, const CString& newName,
                        CString* nameOnDisk)
{
    // An empty oldName or a refused newName fails without touching the disk.
    if (!oldName.IsEmpty() && IsValidNewFileName(newName))
        return RenameInFolder(folder, oldName, newName, nameOnDisk);
    if (nameOnDisk) *nameOnDisk = NameOnDisk(folder, oldName);
    ::SetLastError(ERROR_INVALID_NAME);
    return false;
}

std::vector<int> FindRepeatedPaths(const CStringArray& paths)
{
    std::vector<int> repeated;
    std::unordered_set<std::wstring> seen;
    for (int i = 0; i < (int)paths.GetSize(); ++i)
    {
        // Folded to upper case, as the file system folds names (CString::CompareNoCase agrees).
        CString key = paths[i];
        key.MakeUpper();
        // insert's second member is false for a key already seen: {"a.mp3", "B.MP3", "A.mp3"}
        // gives {2}.
        if (!seen.insert(std::wstring(key.GetString(), key.GetLength())).second)
            repeated.push_back(i);
    }
    return repeated;
}

int SelectNextTarget(int selectedCount, int selectedRow, int rowCount)
{
    if (rowCount <= 0)
        return -1;
    // With 5 rows and row 4 selected this gives 0; several selected, none, or an out-of-range row
    // also give 0.
    if (selectedCount == 1 && selectedRow >= 0 && selectedRow < rowCount)
        return (selectedRow + 1) % rowCount;
    return 0;
}

HGLOBAL BuildDropFilesBlock(const CStringArray& paths)
{
    // Each path counts its length plus its NUL: "ab" and "c" need 1 + 3 + 2 = 6 characters.
    SIZE_T chars = 1; // the closing NUL
    for (int i = 0; i < (int)paths.GetSize(); ++i)
        chars += paths[i].GetLength() + 1;
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    if (!block)
        return nullptr;
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(block));
    if (!drop)
    {
        ::GlobalFree(block);
        return nullptr;
    }
    // The path list starts right after the header, and fWide marks it as UTF-16.
    drop->pFiles = sizeof(DROPFILES);
    drop->pt.x = drop->pt.y = 0;
    drop->fNC = FALSE;
    drop->fWide = TRUE;
    wchar_t* out = reinterpret_cast<wchar_t*>(reinterpret_cast<BYTE*>(drop) + sizeof(DROPFILES));
    for (int i = 0; i < (int)paths.GetSize(); ++i)
    {
        const int n = paths[i].GetLength();
        memcpy(out, paths[i].GetString(), n * sizeof(wchar_t));
        out += n + 1; // the block is zero-filled, so the NULs are already there
    }
    ::GlobalUnlock(block);
    return block;
}
