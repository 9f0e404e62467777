/*
 * Makes and removes folder links for tests. MakeJunction writes a mount-point reparse buffer onto
 * a new empty folder. MakeFolderLink uses that first and, under Wine, falls back to running ln -s
 * and waiting for the link to appear. RemoveFolderLink deletes either kind.
 */
#include "FolderLink.h"
#include <windows.h>
#include <winioctl.h>
#include <cstring>
#include <vector>

bool MakeJunction(const std::wstring& link, const std::wstring& target)
{
    // The link must not exist yet. It is made as an empty directory that the reparse point is then
    // set on.
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    // Backup semantics let a directory be opened. OPEN_REPARSE_POINT opens the folder itself
    // rather than what it points to.
    HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    bool made = false;
    if (h != INVALID_HANDLE_VALUE) {
        const std::wstring substitute = L"\\??\\" + target;
        const WORD subBytes = WORD(substitute.size() * sizeof(wchar_t));
        const WORD printBytes = WORD(target.size() * sizeof(wchar_t));
        // The layout is an 8-byte header, four 16-bit offset and length fields, the substitute
        // name plus a null, and the print name plus a null. The zero fill supplies the nulls and
        // the reserved fields. For target C:\t this gives subBytes 16, printBytes 8 and size 44.
        std::vector<BYTE> data(8 + 8 + subBytes + 2 + printBytes + 2, 0);
        auto put16 = [&](size_t at, WORD v) { memcpy(&data[at], &v, 2); };
        const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
        memcpy(&data[0], &tag, 4);
        // The reparse data length counts everything after the 8-byte header, 36 in the C:\t
        // example.
        put16(4, WORD(data.size() - 8));      // reparse data length
        put16(8, 0);                          // substitute name offset
        put16(10, subBytes);                  // and length
        // Offsets are relative to the path buffer at byte 16. The print name starts after the
        // substitute and its 2-byte null.
        put16(12, WORD(subBytes + 2));        // print name offset
        put16(14, printBytes);                // and length
        memcpy(&data[16], substitute.c_str(), subBytes);
        memcpy(&data[16 + subBytes + 2], target.c_str(), printBytes);
        DWORD done = 0;
        made = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, data.data(), DWORD(data.size()), nullptr, 0, &done,
                               nullptr) != FALSE;
        CloseHandle(h);
    }
    // On any failure the empty directory is removed, so the Wine route can create the link at the
    // same path.
    if (!made) RemoveDirectoryW(link.c_str());
    return made;
}

bool MakeFolderLink(const std::wstring& link, const std::wstring& target)
{
    if (MakeJunction(link, target)) return true;
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto unixName = reinterpret_cast<char*(CDECL*)(LPCWSTR)>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
    auto dosName = reinterpret_cast<WCHAR*(CDECL*)(LPCSTR)>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
    if (!unixName || !dosName) return false;
    auto unixPath = [&](const std::wstring& path) {
        char* name = unixName(path.c_str());
        std::wstring wide;
        if (name) {
            const int n = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
            // n includes the terminating null, so the string holds n-1 characters, and nothing is
            // converted when the name is empty.
            wide.resize(size_t(n > 0 ? n - 1 : 0));
            if (n > 1) MultiByteToWideChar(CP_UTF8, 0, name, -1, &wide[0], n);
            HeapFree(GetProcessHeap(), 0, name);
        }
        return wide;
    };
    const size_t slash = link.rfind(L'\\');
    // Only the link's parent folder, which exists, is converted. The link's last name is then
    // appended with a slash.
    const std::wstring from = unixPath(target), to = unixPath(link.substr(0, slash)) + L"/" + link.substr(slash + 1);
    WCHAR* ln = dosName("/bin/ln");
    if (from.empty() || !ln) return false;
    std::wstring command = L"ln -s \"" + from + L"\" \"" + to + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    const BOOL started = CreateProcessW(ln, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    HeapFree(GetProcessHeap(), 0, ln);
    if (!started) return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // A Unix program runs on its own; its handle says nothing about its end.
    const DWORD begin = GetTickCount();
    DWORD attributes;
    while ((attributes = GetFileAttributesW(link.c_str())) == INVALID_FILE_ATTRIBUTES && GetTickCount() - begin < 10000)
        Sleep(20);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void RemoveFolderLink(const std::wstring& link)
{
    // When removing the link as a directory fails, it is deleted as a file instead.
    if (!RemoveDirectoryW(link.c_str())) DeleteFileW(link.c_str());
}
