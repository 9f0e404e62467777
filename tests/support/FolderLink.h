// A link to a folder that the system reports as a reparse point, made the way this system can.
#pragma once
#include <string>

// Makes `link` a junction to the folder `target` (the reparse data of a mount point).
bool MakeJunction(const std::wstring& link, const std::wstring& target);

// Makes `link` a link to the folder `target` that the system reports as a reparse point. Where
// the file system takes junctions, a junction. This Wine takes none (FSCTL_SET_REPARSE_POINT
// fails with ERROR_NOT_SUPPORTED, and CreateSymbolicLinkW answers TRUE but makes nothing); it
// reports a Unix symbolic link as a reparse point, so there the link is made with ln.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);

// Removes the link itself, not what it leads to (a junction goes with RemoveDirectoryW, a Unix
// link under Wine with DeleteFileW).
void RemoveFolderLink(const std::wstring& link);
