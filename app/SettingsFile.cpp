#include "SettingsFile.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <cmath>
#include <string>
#include <vector>

#include "ConversionTask.h"  // CreateFolderTree
#include "Settings.h"

CString g_strSettingsDir;

namespace {

const wchar_t kOutput[] = L"OUTPUT";
const wchar_t kMp3[] = L"MP3";
const int kPathBuffer = 1024;
const wchar_t kUtf16Bom[] = L"\xFEFF";

CString FolderPath(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return CString();
    return CString(path);
}

int ReadInt(const wchar_t* section, const wchar_t* key, int def, const CString& path)
{
    return int(GetPrivateProfileIntW(section, key, def, path));
}

CString ReadString(const wchar_t* section, const wchar_t* key, const CString& def, const CString& path)
{
    wchar_t buffer[kPathBuffer] = {};
    GetPrivateProfileStringW(section, key, def, buffer, kPathBuffer, path);
    return CString(buffer);
}

void WriteInt(const wchar_t* section, const wchar_t* key, int value, const CString& path)
{
    CString text;
    text.Format(L"%d", value);
    WritePrivateProfileStringW(section, key, text, path);
}

// Writes `data` as the whole content of `path`, made with `disposition` (CREATE_NEW or
// CREATE_ALWAYS). FALSE on failure.
BOOL WriteWholeFile(const CString& path, const void* data, DWORD size, DWORD disposition)
{
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    DWORD written = 0;
    const BOOL ok = size == 0 || (WriteFile(h, data, size, &written, nullptr) && written == size);
    CloseHandle(h);
    return ok;
}

// Makes sure the settings file is UTF-16 text, so that the profile functions keep every
// character of the values written into it. A missing file is created with only the byte-order
// mark; an 8-bit file (the system's code page, or UTF-8 with its mark) is converted in place with
// all its contents. A file that is there but cannot be read now (another program holds it, or it
// may be written but not read) is left as it is: made anew it would lose everything in it.
BOOL EnsureUnicodeFile(const CString& path)
{
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // No file, or not even its folder: nothing there to lose. (Without the folder the new
        // file cannot be made either, and the save is reported as failed.)
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return CreateEmptySettingsFile(path);
        return FALSE;
    }
    LARGE_INTEGER size = {};
    std::vector<char> bytes;
    BOOL ok = GetFileSizeEx(h, &size) && size.QuadPart < 16 * 1024 * 1024;
    if (ok) {
        bytes.resize(size_t(size.QuadPart));
        DWORD read = 0;
        ok = bytes.empty() || (ReadFile(h, bytes.data(), DWORD(bytes.size()), &read, nullptr) && read == bytes.size());
    }
    CloseHandle(h);
    if (!ok) return FALSE;
    if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE) return TRUE;
    if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFE && (unsigned char)bytes[1] == 0xFF) return TRUE;

    UINT codePage = CP_ACP;
    size_t skip = 0;
    if (bytes.size() >= 3 && (unsigned char)bytes[0] == 0xEF && (unsigned char)bytes[1] == 0xBB &&
        (unsigned char)bytes[2] == 0xBF) {
        codePage = CP_UTF8;
        skip = 3;
    }
    std::wstring text(kUtf16Bom);
    const int count = int(bytes.size() - skip);
    if (count > 0) {
        const int wide = MultiByteToWideChar(codePage, 0, bytes.data() + skip, count, nullptr, 0);
        if (wide <= 0) return FALSE;
        std::wstring converted(size_t(wide), L'\0');
        MultiByteToWideChar(codePage, 0, bytes.data() + skip, count, &converted[0], wide);
        text += converted;
    }
    // Write beside it and swap, so that a failure never leaves half a settings file.
    const CString temp = path + L".tmp";
    if (!WriteWholeFile(temp, text.data(), DWORD(text.size() * sizeof(wchar_t)), CREATE_ALWAYS)) {
        DeleteFileW(temp);
        return FALSE;
    }
    if (!MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temp);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

CString GetSettingsFolder()
{
    return FolderPath(CSIDL_APPDATA) + L"\\Sundral";
}

CString GetDefaultMusicFolder()
{
    CString folder = FolderPath(CSIDL_MYMUSIC);
    if (folder.IsEmpty()) folder = FolderPath(CSIDL_DESKTOPDIRECTORY);
    if (folder.IsEmpty()) return CString(L"C\\My Music\\");
    return folder + L"\\";
}

CString GetSettingsFilePath()
{
    return g_strSettingsDir + L"\\Config.ini";
}

BOOL CreateEmptySettingsFile(const CString& path)
{
    // Never in place of a file that is there (one that appeared since it was found missing).
    return WriteWholeFile(path, kUtf16Bom, sizeof(wchar_t), CREATE_NEW);
}

BOOL LoadSettingsFile(const CString& path)
{
    try {
        g_bSameAsSrc = ReadInt(kOutput, L"SameAsSrc", 0, path);
        g_nSplitMode = short(ReadInt(kOutput, L"Mode", 0, path));
        g_nSplitLength = ReadInt(kOutput, L"Length", 60, path);
        g_nSplitCount = short(ReadInt(kOutput, L"Count", 2, path));
        if (g_nSplitCount > 10000) g_nSplitCount = 10000;
        if (g_nSplitCount < 2) g_nSplitCount = 2;
        g_nTickFreq = short(ReadInt(kOutput, L"TickFreq", 10, path));
        // The encoder settings index tables; a hand-edited value outside them would leave the
        // encoder, the summary and the options dialog without an entry, so it falls back to its
        // default.
        g_nLameBits = short(ReadInt(kMp3, L"LameBits", 11, path));
        if (g_nLameBits < 0 || g_nLameBits >= BITRATE_COUNT) g_nLameBits = 11;
        g_nLameChannel = short(ReadInt(kMp3, L"LameChannel", 0, path));
        if (g_nLameChannel < 0 || g_nLameChannel > 4) g_nLameChannel = 0;
        g_nFreq = short(ReadInt(kMp3, L"Freq", 0, path));
        if (g_nFreq < 0 || g_nFreq >= SAMPLE_RATE_COUNT) g_nFreq = 0;

        const CString music = GetDefaultMusicFolder();
        g_strDesDir = ReadString(kOutput, L"DesDir", music, path);
        g_strDesDir2 = ReadString(kOutput, L"DesDir2", music, path);
        g_strLastDir = ReadString(kOutput, L"LastDir", CString(), path);

        // Read as a number up to the first character that is not part of one, as the dialog
        // reads the size box: a value without a number (empty, or letters) is 0, and like 0 it is
        // raised to the smallest size. Only a missing key gives the default.
        const CString sizeText = ReadString(kOutput, L"Size", CString(L"1.0"), path);
        double size = wcstod(sizeText, nullptr);
        if (std::isnan(size) || size < 0.001) size = 0.001;
        if (size > 4096.0) size = 4096.0;
        g_dSplitSize = size;

        g_nJoinLoc = short(ReadInt(kOutput, L"Loc", 1, path));
        g_strJoinName = ReadString(kOutput, L"Name", CString(L"Untitled"), path);
    } catch (...) {
        AfxMessageBox(L"An Error Occurred while loading settings!", MB_ICONERROR);
        return 0;
    }
    return 1;
}

BOOL LoadSettings()
{
    return LoadSettingsFile(GetSettingsFilePath());
}

BOOL SaveSettingsFile(const CString& path)
{
    try {
        // Written into an 8-bit file, a folder name outside the code page would come back as
        // "?": rather than that, the file is left as it is and the user is told.
        if (!EnsureUnicodeFile(path)) {
            AfxMessageBox(L"An error occurred while saving settings!", MB_ICONERROR);
            return 0;
        }
        WriteInt(kOutput, L"SameAsSrc", g_bSameAsSrc, path);
        WriteInt(kOutput, L"Mode", g_nSplitMode, path);
        WriteInt(kOutput, L"Length", g_nSplitLength, path);
        WriteInt(kOutput, L"Count", g_nSplitCount, path);
        WriteInt(kOutput, L"TickFreq", g_nTickFreq, path);
        CString size;
        size.Format(L"%f", g_dSplitSize);
        WritePrivateProfileStringW(kOutput, L"Size", size, path);
        WritePrivateProfileStringW(kOutput, L"DesDir", g_strDesDir, path);
        WritePrivateProfileStringW(kOutput, L"LastDir", g_strLastDir, path);
        WriteInt(kOutput, L"Loc", g_nJoinLoc, path);
        WritePrivateProfileStringW(kOutput, L"DesDir2", g_strDesDir2, path);
        WritePrivateProfileStringW(kOutput, L"Name", g_strJoinName, path);
        WriteInt(kMp3, L"LameBits", g_nLameBits, path);
        WriteInt(kMp3, L"LameChannel", g_nLameChannel, path);
        WriteInt(kMp3, L"Freq", g_nFreq, path);
        // Hand the cached file to the disk now rather than at process end.
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
    } catch (...) {
        AfxMessageBox(L"An error occurred while saving settings!", MB_ICONERROR);
        return 0;
    }
    return 1;
}

void InitSettings()
{
    const CString music = GetDefaultMusicFolder();
    g_strDesDir = music;
    g_strDesDir2 = music;
    g_strSettingsDir = GetSettingsFolder();
    if (!PathFileExistsW(g_strSettingsDir) && !CreateFolderTree(g_strSettingsDir)) {
        CString text;
        text.Format(L"Fail to create folder %s !!", g_strSettingsDir.GetString());
        AfxMessageBox(text, MB_OK);
    }
    const CString file = GetSettingsFilePath();
    if (!PathFileExistsW(file))
        CreateEmptySettingsFile(file);
    else
        LoadSettings();
}

namespace {

CString OutputFolderInUse(const CString& stored)
{
    CString folder = stored;
    folder.Trim();
    if (folder.IsEmpty()) return GetDefaultMusicFolder();
    if (folder.Right(1) != L"\\" && folder.Right(1) != L"/") folder += L"\\";
    return folder;
}

}  // namespace

CString SplitOutputFolder()
{
    return OutputFolderInUse(g_strDesDir);
}

CString JoinOutputFolder()
{
    return OutputFolderInUse(g_strDesDir2);
}

CString FormatEncoderSummary()
{
    const int bits = g_nLameBits >= 0 && g_nLameBits < BITRATE_COUNT ? g_nLameBits : 11;
    CString text = L"MP3:  ";
    if (g_nFreq <= 0 || g_nFreq >= SAMPLE_RATE_COUNT)
        text.AppendFormat(L"CBR %3d kbps; Automatic Frequency;", int(g_aBitrates[bits]));
    else
        text.AppendFormat(L"CBR %3d kbps; %5d Hz;", int(g_aBitrates[bits]), g_aSampleRates[g_nFreq]);
    static const wchar_t* const kChannels[] = {L" Automatic Channel;", L" Mono;", L" Stereo;", L" Joint Stereo;",
                                               L" Dual Channel;"};
    if (g_nLameChannel >= 0 && g_nLameChannel <= 4) text += kChannels[g_nLameChannel];
    return L"  " + text;
}
