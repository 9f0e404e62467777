// The parts of the file-list commands and the status line that need no window: the status texts,
// the check of a new file name, which rows Remove Duplicates drops, where Select Next goes, and
// the file-drop block a drag out of the list carries.
#pragma once
#include <afx.h>
#include <afxcoll.h>

#include <vector>

// "hh:mm:ss" of a playing time; the seconds are truncated toward zero (negative times read 0).
CString FormatPlayingTime(double seconds);

// Status pane 0: "No file", or the count, total size and total playing time.
CString FormatFileTotals(int fileCount, double totalSizeMB, double totalSeconds);

// Status pane 1: "No file selected", or the selected rows' count, size and playing time.
CString FormatSelectionSummary(int selectedCount, double sizeMB, double seconds);

// Whether name can be given to a file in the folder it is in: not empty, no path separators,
// wildcards or other characters that file names cannot hold, no control characters, not "." or
// "..", no trailing dot or blank, and not a device name (CON, NUL, COM1 ... with or without an
// extension).
bool IsValidNewFileName(const CString& name);

// Renames the file oldName in folder (ending with a separator) to newName when IsValidNewFileName
// takes it (RenameInFolder), and answers whether the folder now holds the file under exactly
// newName. On failure nameOnDisk (when given) gets the name the file has on disk (oldName when it
// cannot be found; another name when a change of case could not be undone), and the thread's last
// error says why.
bool RenameFileInFolder(const CString& folder, const CString& oldName, const CString& newName,
                        CString* nameOnDisk = nullptr);

// The indexes, in ascending order, of the paths that repeat an earlier path (compared ignoring
// case, as the file system does); the earliest of a group is not among them.
std::vector<int> FindRepeatedPaths(const CStringArray& paths);

// The row that Select Next selects, given how many rows are selected and (when exactly one is)
// which: the next row after a single selection, wrapping to the first; otherwise the first row.
// -1 for an empty list.
int SelectNextTarget(int selectedCount, int selectedRow, int rowCount);

// A movable, shareable global block holding a DROPFILES structure with the paths as UTF-16, each
// ending with a NUL, and one more NUL after the last: the CF_HDROP data of a drag out of the
// list. NULL when the memory cannot be had. The caller owns the block.
HGLOBAL BuildDropFilesBlock(const CStringArray& paths);
