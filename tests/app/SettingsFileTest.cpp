// The settings file: defaults, every key, limits on loading, UTF-16 storage, the encoder summary.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ImportHook.h"
#include "Settings.h"
#include "SettingsFile.h"
#include "TestAudio.h"

namespace {

// Every settings value, to compare and to put back after each test.
struct Values {
    // Field order matches both Current() and the brace lists used throughout the tests, so
    // Defaults(), the "odd" values and every case table depend on this order; moving a field means
    // moving it everywhere.
    BOOL sameAsSrc;
    short mode;
    int length;
    short count;
    short tickFreq;
    short lameBits;
    short lameChannel;
    short freq;
    CString desDir, desDir2, lastDir;
    // Compared with EXPECT_DOUBLE_EQ in ExpectValues, so values parsed from text such as
    // "2.500000" must match to within a few units in the last place.
    double size;
    short joinLoc;
    CString joinName;

    // Copies each global into a Values in field order; SetUp uses it to snapshot the settings
    // before a test changes them.
    static Values Current()
    {
        return {g_bSameAsSrc, g_nSplitMode, g_nSplitLength, g_nSplitCount, g_nTickFreq, g_nLameBits, g_nLameChannel,
                g_nFreq, g_strDesDir, g_strDesDir2, g_strLastDir, g_dSplitSize, g_nJoinLoc, g_strJoinName};
    }
    // Writes every field back to its global; TearDown uses it to restore the snapshot, and tests
    // use it to seed known values before a save or a load.
    void Apply() const
    {
        g_bSameAsSrc = sameAsSrc;
        g_nSplitMode = mode;
        g_nSplitLength = length;
        g_nSplitCount = count;
        g_nTickFreq = tickFreq;
        g_nLameBits = lameBits;
        g_nLameChannel = lameChannel;
        g_nFreq = freq;
        g_strDesDir = desDir;
        g_strDesDir2 = desDir2;
        g_strLastDir = lastDir;
        g_dSplitSize = size;
        g_nJoinLoc = joinLoc;
        g_strJoinName = joinName;
    }
};

void ExpectValues(const Values& want, const char* where)
{
    // Labels every failure below with the caller's case name, and each field is checked on its own
    // so one mismatch does not hide the others.
    SCOPED_TRACE(where);
    const Values got = Values::Current();
    EXPECT_EQ(want.sameAsSrc, got.sameAsSrc);
    EXPECT_EQ(want.mode, got.mode);
    EXPECT_EQ(want.length, got.length);
    EXPECT_EQ(want.count, got.count);
    EXPECT_EQ(want.tickFreq, got.tickFreq);
    EXPECT_EQ(want.lameBits, got.lameBits);
    EXPECT_EQ(want.lameChannel, got.lameChannel);
    EXPECT_EQ(want.freq, got.freq);
    EXPECT_EQ(want.desDir, got.desDir);
    EXPECT_EQ(want.desDir2, got.desDir2);
    EXPECT_EQ(want.lastDir, got.lastDir);
    EXPECT_DOUBLE_EQ(want.size, got.size);
    EXPECT_EQ(want.joinLoc, got.joinLoc);
    EXPECT_EQ(want.joinName, got.joinName);
}

// The values LoadSettingsFile is expected to leave for keys that are absent. The music folder is
// asked for at call time, so both output folders follow the machine the test runs on.
Values Defaults()
{
    const CString music = GetDefaultMusicFolder();
    return {0, 0, 60, 2, 10, 11, 0, 0, music, music, CString(), 1.0, 1, CString(L"Untitled")};
}

std::vector<unsigned char> ReadBytes(const std::wstring& path)
{
    std::vector<unsigned char> bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A file that cannot be opened reads as no bytes, which HasUtf16Bom then reports as lacking a
    // mark.
    if (h == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(h, nullptr));
    DWORD read = 0;
    // ReadFile is skipped for an empty file, so a zero-length read into an empty vector is never
    // made.
    if (!bytes.empty()) ReadFile(h, bytes.data(), DWORD(bytes.size()), &read, nullptr);
    CloseHandle(h);
    return bytes;
}

// CREATE_ALWAYS makes the file or truncates an old one. The std::string bytes are written raw, so
// AnsiFile produces an 8-bit file with no byte order mark.
void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool HasUtf16Bom(const std::wstring& path)
{
    const auto bytes = ReadBytes(path);
    // FF FE is the little-endian UTF-16 byte order mark; files shorter than two bytes never match.
    return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
}

// The settings file as this program's opens of it find it. With `refuseReads`, opens that ask to
// read are refused with "access denied", as they are on a file whose access list lets the user
// write it but not read it (which the test machine, running as root, cannot make). With
// `appearsWith`, another program makes the file with those bytes right after this program's
// first look found it missing. Every open that may write it or make it is counted.
struct WatchedFile {
    // Matched against each opened name without regard to case, as Windows paths are.
    std::wstring path;
    bool refuseReads = false;
    std::string appearsWith;
    // Raised by CreateWatchedFile for each open that could write or create the watched file,
    // whether or not it is then refused.
    int writeOpens = 0;
};
WatchedFile g_watched;
// Set from the hook's Original() before the save runs; CreateWatchedFile calls through it so that
// its own opens do not re-enter the hook.
decltype(&CreateFileW) g_realCreateFileW = nullptr;
HANDLE WINAPI CreateWatchedFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE templateFile)
{
    if (name && _wcsicmp(name, g_watched.path.c_str()) == 0) {
        // An open counts as a write when it asks for write access or uses any disposition but
        // OPEN_EXISTING. OPEN_ALWAYS with read-only access therefore counts too, because it could
        // create the file.
        if ((access & (GENERIC_WRITE | FILE_WRITE_DATA)) || disposition != OPEN_EXISTING) ++g_watched.writeOpens;
        // Only opens that ask to read are refused or diverted; write-only opens fall through to
        // the real call.
        if (access & (GENERIC_READ | FILE_READ_DATA)) {
            if (g_watched.refuseReads) {
                SetLastError(ERROR_ACCESS_DENIED);
                return INVALID_HANDLE_VALUE;
            }
            if (!g_watched.appearsWith.empty()) {
                const std::string bytes = g_watched.appearsWith;
                // Cleared before the file is made, so only the first read open sees the file as
                // missing and later opens find the other program's bytes.
                g_watched.appearsWith.clear();
                // CREATE_NEW through the real function makes the file without counting a write
                // open. The caller is then told ERROR_FILE_NOT_FOUND although the file now exists.
                HANDLE other = g_realCreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
                DWORD written = 0;
                WriteFile(other, bytes.data(), DWORD(bytes.size()), &written, nullptr);
                CloseHandle(other);
                SetLastError(ERROR_FILE_NOT_FOUND);
                return INVALID_HANDLE_VALUE;
            }
        }
    }
    // Other names, and any open of the watched file that passes the checks above, go to the real
    // CreateFileW unchanged.
    return g_realCreateFileW(name, access, share, security, disposition, flags, templateFile);
}

class SettingsFile : public testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Values::Current();
        // Each test writes its files under its own temporary folder.
        dir_ = testaudio::TempDir(L"settings");
    }
    void TearDown() override { saved_.Apply(); }
    // A fresh file name for every use: the system caches profile files by name.
    std::wstring NewPath()
    {
        // The first call gives dir_\Config1.ini, the next Config2.ini, so no two loads or saves
        // share a name.
        return dir_ + L"\\Config" + std::to_wstring(++counter_) + L".ini";
    }
    // Writes a file of ANSI text lines.
    std::wstring AnsiFile(const std::string& text)
    {
        const std::wstring path = NewPath();
        WriteBytes(path, text);
        return path;
    }

    Values saved_;
    std::wstring dir_;
    int counter_ = 0;
};

TEST_F(SettingsFile, MissingFileOrKeysGiveTheDefaults)
{
    // Every field differs from its default, so a load that leaves any field untouched shows up in
    // ExpectValues.
    Values odd = {1, 2, 5, 9, 3, 1, 2, 3, L"x", L"y", L"z", 7.5, 0, L"n"};
    odd.Apply();
    // A file that does not exist still loads with success (1) and resets everything to defaults.
    EXPECT_EQ(1, LoadSettingsFile(NewPath().c_str()));
    ExpectValues(Defaults(), "missing file");

    odd.Apply();
    // Only Freq is present, yet every other field returns from the odd values to its default: a
    // load resets each key it does not find.
    EXPECT_EQ(1, LoadSettingsFile(AnsiFile("[MP3]\r\nFreq=8\r\n").c_str()));
    Values want = Defaults();
    want.freq = 8;
    ExpectValues(want, "only Freq");
    // As in the EncoderSummary cases, LameBits 11 shows as 128 kbps and Freq 8 as 44100 Hz;
    // channel 0 shows as Automatic Channel.
    EXPECT_EQ(CString(L"  MP3:  CBR 128 kbps; 44100 Hz; Automatic Channel;"), FormatEncoderSummary());
}

TEST_F(SettingsFile, EveryKeyLoads)
{
    // Every key of both sections. The trailing backslashes of DesDir and DesDir2 must survive
    // loading as written.
    const std::wstring path = AnsiFile(
        "[OUTPUT]\r\nSameAsSrc=1\r\nMode=2\r\nLength=125\r\nCount=7\r\nTickFreq=30\r\n"
        "DesDir=D:\\Out\\\r\nDesDir2=E:\\Joined\\\r\nLastDir=C:\\Music\r\nSize=2.500000\r\nLoc=0\r\nName=Mix\r\n"
        "[MP3]\r\nLameBits=16\r\nLameChannel=4\r\nFreq=9\r\n");
    EXPECT_EQ(1, LoadSettingsFile(path.c_str()));
    ExpectValues({1, 2, 125, 7, 30, 16, 4, 9, L"D:\\Out\\", L"E:\\Joined\\", L"C:\\Music", 2.5, 0, L"Mix"}, "all keys");
}

// `change` edits a copy of Defaults() into the result expected after loading that one key; `where`
// labels the failure.
struct LimitCase {
    const char* section;
    const char* key;
    const char* value;
    const char* where;
    void (*change)(Values&);
};

TEST_F(SettingsFile, ValuesOutsideTheirRangesAreBroughtBack)
{
    // Each file holds only its one key, so every other field must stay at its default. The 16-bit
    // cases are worked out so: 70000 - 65536 = 4464 and 65544 - 65536 = 8, both already inside
    // their ranges.
    const LimitCase cases[] = {
        {"OUTPUT", "Count", "0", "Count 0", [](Values& v) { v.count = 2; }},
        {"OUTPUT", "Count", "-5", "Count -5", [](Values& v) { v.count = 2; }},
        {"OUTPUT", "Count", "20000", "Count 20000", [](Values& v) { v.count = 10000; }},
        {"OUTPUT", "Count", "70000", "Count 70000 (low 16 bits 4464)", [](Values& v) { v.count = 4464; }},
        {"OUTPUT", "Count", "10000", "Count at its bound", [](Values& v) { v.count = 10000; }},
        {"OUTPUT", "Size", "0", "Size 0", [](Values& v) { v.size = 0.001; }},
        {"OUTPUT", "Size", "5000", "Size 5000", [](Values& v) { v.size = 4096.0; }},
        {"OUTPUT", "Size", "4096", "Size at its bound", [](Values& v) { v.size = 4096.0; }},
        // No number at all reads as 0, and is raised to the smallest size as 0 is.
        {"OUTPUT", "Size", "abc", "Size letters", [](Values& v) { v.size = 0.001; }},
        {"OUTPUT", "Size", "", "Size empty", [](Values& v) { v.size = 0.001; }},
        {"OUTPUT", "Size", "  MB", "Size of blanks and a unit", [](Values& v) { v.size = 0.001; }},
        {"OUTPUT", "Size", "0.5MB", "Size with a unit", [](Values& v) { v.size = 0.5; }},
        {"OUTPUT", "Size", "-3", "Size negative", [](Values& v) { v.size = 0.001; }},
        {"OUTPUT", "Length", "0", "Length 0 as it stands", [](Values& v) { v.length = 0; }},
        {"OUTPUT", "Mode", "abc", "Mode letters read as 0", [](Values& v) { v.mode = 0; }},
        {"OUTPUT", "TickFreq", "500", "TickFreq as it stands", [](Values& v) { v.tickFreq = 500; }},
        {"MP3", "LameBits", "17", "LameBits past the table", [](Values& v) { v.lameBits = 11; }},
        {"MP3", "LameBits", "-1", "LameBits negative", [](Values& v) { v.lameBits = 11; }},
        {"MP3", "LameBits", "0", "LameBits first entry", [](Values& v) { v.lameBits = 0; }},
        {"MP3", "LameChannel", "5", "LameChannel past the table", [](Values& v) { v.lameChannel = 0; }},
        {"MP3", "LameChannel", "7", "LameChannel 7", [](Values& v) { v.lameChannel = 0; }},
        {"MP3", "Freq", "10", "Freq past the table", [](Values& v) { v.freq = 0; }},
        {"MP3", "Freq", "65544", "Freq whose low 16 bits are 8", [](Values& v) { v.freq = 8; }},
    };
    for (const auto& c : cases) {
        const std::wstring path =
            AnsiFile(std::string("[") + c.section + "]\r\n" + c.key + "=" + c.value + "\r\n");
        EXPECT_EQ(1, LoadSettingsFile(path.c_str())) << c.where;
        Values want = Defaults();
        c.change(want);
        ExpectValues(want, c.where);
    }

    // What was brought back is what the next save writes.
    const std::wstring letters = AnsiFile("[OUTPUT]\r\nSize=abc\r\n");
    // "abc" loads as 0 and is then raised to 0.001, as the case table shows.
    ASSERT_EQ(1, LoadSettingsFile(letters.c_str()));
    ASSERT_EQ(1, SaveSettingsFile(letters.c_str()));
    wchar_t saved[32] = {};
    GetPrivateProfileStringW(L"OUTPUT", L"Size", L"<missing>", saved, 32, letters.c_str());
    // The saved text has six decimals, so 0.001 is written as "0.001000", the same form as
    // "1.000000" for the default.
    EXPECT_STREQ(L"0.001000", saved);
}

TEST_F(SettingsFile, LongFolderIsCutByTheReadBuffer)
{
    // 3 + 1500 = 1503 characters of path, of which 1023 are expected to remain after loading.
    const std::string longDir = "C:\\" + std::string(1500, 'a');
    EXPECT_EQ(1, LoadSettingsFile(AnsiFile("[OUTPUT]\r\nDesDir=" + longDir + "\r\n").c_str()));
    EXPECT_EQ(1023, g_strDesDir.GetLength());
}

TEST_F(SettingsFile, SaveWritesEveryKeyAsUtf16AndLoadsBack)
{
    struct Case {
        const char* where;
        Values values;
    };
    // The second case puts each numeric field at a bound the limits test accepts (Count 10000,
    // TickFreq 120, Size 0.001); the third mixes several scripts and ends LastDir with a surrogate
    // pair, which survives only if the file is stored as UTF-16.
    const Case cases[] = {
        {"defaults", Defaults()},
        {"every key changed",
         {1, 1, 86400, 10000, 120, 0, 3, 1, L"D:\\Out\\", L"E:\\Joined\\", L"C:\\Last", 0.001, 0, L"Mix"}},
        {"non-Latin folders and names",
         {0, 2, 1, 3, 1, 5, 2, 8, L"C:\\Музыка\\出力\\", L"C:\\Μουσική\\", L"C:\\音楽\\\xD83C\xDFB5",
          4096.0, 1, L"Sammlung \x00E4\x00F6\x00FC \x05E9\x05D9\x05E8"}},
    };
    for (const auto& c : cases) {
        const std::wstring path = NewPath();
        // The values are saved, then overwritten with 7s and "?", so the load has to restore each
        // field itself.
        c.values.Apply();
        EXPECT_EQ(1, SaveSettingsFile(path.c_str())) << c.where;
        EXPECT_TRUE(HasUtf16Bom(path)) << c.where;
        Values{7, 7, 7, 7, 7, 7, 7, 7, L"?", L"?", L"?", 7.0, 7, L"?"}.Apply();
        EXPECT_EQ(1, LoadSettingsFile(path.c_str())) << c.where;
        ExpectValues(c.values, c.where);
    }

    // The exact text of the keys, as other tools and older versions read them.
    const std::wstring path = NewPath();
    Defaults().Apply();
    // With LastDir empty the key must still be written, as an empty value rather than left out;
    // "<missing>" below tells the two apart.
    g_strLastDir.Empty();
    ASSERT_EQ(1, SaveSettingsFile(path.c_str()));
    struct KeyCase {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* text;
    };
    // DesDir and DesDir2 are left out because their text depends on the machine's music folder;
    // DesDir is checked on its own with a larger buffer.
    const KeyCase keys[] = {
        {L"OUTPUT", L"SameAsSrc", L"0"}, {L"OUTPUT", L"Mode", L"0"},        {L"OUTPUT", L"Length", L"60"},
        {L"OUTPUT", L"Count", L"2"},     {L"OUTPUT", L"TickFreq", L"10"},   {L"OUTPUT", L"Size", L"1.000000"},
        {L"OUTPUT", L"LastDir", L""},    {L"OUTPUT", L"Loc", L"1"},         {L"OUTPUT", L"Name", L"Untitled"},
        {L"MP3", L"LameBits", L"11"},    {L"MP3", L"LameChannel", L"0"},    {L"MP3", L"Freq", L"0"},
    };
    for (const auto& k : keys) {
        wchar_t buf[64] = {};
        GetPrivateProfileStringW(k.section, k.key, L"<missing>", buf, 64, path.c_str());
        EXPECT_STREQ(k.text, buf) << k.key;
    }
    wchar_t buf[1024] = {};
    GetPrivateProfileStringW(L"OUTPUT", L"DesDir", L"<missing>", buf, 1024, path.c_str());
    EXPECT_EQ(GetDefaultMusicFolder(), CString(buf));
}

TEST_F(SettingsFile, OlderAnsiFileIsReadAndTurnedIntoUtf16OnSave)
{
    // The [Extra] section is not a setting; after the save it must still be there, so turning the
    // file into UTF-16 keeps keys the program does not know.
    const std::wstring path = AnsiFile("[OUTPUT]\r\nMode=1\r\nName=Old\r\n[Extra]\r\nKeep=yes\r\n");
    ASSERT_EQ(1, LoadSettingsFile(path.c_str()));
    EXPECT_EQ(1, g_nSplitMode);
    EXPECT_EQ(CString(L"Old"), g_strJoinName);

    // A Cyrillic folder name fits no 8-bit code page in general, so reading it back intact shows
    // the saved file is really UTF-16.
    g_strDesDir = L"C:\\Музыка\\";
    ASSERT_EQ(1, SaveSettingsFile(path.c_str()));
    EXPECT_TRUE(HasUtf16Bom(path));
    g_strDesDir = L"?";
    ASSERT_EQ(1, LoadSettingsFile(path.c_str()));
    EXPECT_EQ(CString(L"C:\\Музыка\\"), g_strDesDir);
    EXPECT_EQ(CString(L"Old"), g_strJoinName);
    wchar_t keep[16] = {};
    GetPrivateProfileStringW(L"Extra", L"Keep", L"", keep, 16, path.c_str());
    EXPECT_STREQ(L"yes", keep);
}

TEST_F(SettingsFile, SaveThatCannotKeepNonLatinTextSaysSo)
{
    std::vector<std::wstring> boxes;
    // Records the text of each message box and answers IDOK, so no box is shown during the test.
    CAfxMessageBoxHookScope hook([&](HWND, LPCTSTR text, LPCTSTR, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    struct Case {
        const char* where;
        std::function<HANDLE(const std::wstring&)> hold;  // what keeps the file from being converted
    };
    const Case cases[] = {
        {"held open by another program",
         [](const std::wstring& path) {
             // Share mode 0 refuses every other open while this handle lives; the handle is closed
             // after the save.
             return CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         }},
        {"too large to convert",
         [](const std::wstring& path) {
             HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             LARGE_INTEGER end;
             // 17 * 1024 * 1024 bytes; moving the end sets the size without writing data.
             end.QuadPart = 17 * 1024 * 1024;
             SetFilePointerEx(h, end, nullptr, FILE_BEGIN);
             SetEndOfFile(h);
             CloseHandle(h);
             // Nothing is left open, so nothing is closed after the save.
             return INVALID_HANDLE_VALUE;
         }},
    };
    for (const auto& c : cases) {
        boxes.clear();
        const std::wstring path = AnsiFile("[OUTPUT]\r\nName=Old\r\n");
        const HANDLE held = c.hold(path);
        g_strDesDir = L"C:\\\u041C\u0443\u0437\u044B\u043A\u0430\\";
        // The save fails (0) and shows exactly one error box.
        EXPECT_EQ(0, SaveSettingsFile(path.c_str())) << c.where;
        EXPECT_EQ(std::vector<std::wstring>{L"An error occurred while saving settings!"}, boxes) << c.where;
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        // Nothing was written in the code page's "?" form.
        wchar_t buf[64] = {};
        GetPrivateProfileStringW(L"OUTPUT", L"DesDir", L"<missing>", buf, 64, path.c_str());
        // The file still holds only Name=Old, so the key is absent and the default "<missing>"
        // comes back.
        EXPECT_STREQ(L"<missing>", buf) << c.where;
    }
}

// Saving makes a missing file, but never empties one that is there and cannot be read now: it is
// left as it is, and the user is told that the settings were not saved.
TEST_F(SettingsFile, SaveNeverEmptiesAFileItCannotRead)
{
    std::vector<std::wstring> boxes;
    CAfxMessageBoxHookScope hook([&](HWND, LPCTSTR text, LPCTSTR, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    const std::string kept = "[OUTPUT]\r\nMode=2\r\n[Extra]\r\nKeep=yes\r\n";
    // Each byte is widened to one wide character, which keeps its text only because `kept` is
    // ASCII; the leading U+FEFF becomes the FF FE mark in the byte view below.
    std::wstring utf16 = L"\xFEFF" + std::wstring(kept.begin(), kept.end());
    // The wide string's own memory, taken as bytes, gives the little-endian UTF-16 file contents.
    const std::string utf16Bytes(reinterpret_cast<const char*>(utf16.data()), utf16.size() * sizeof(wchar_t));
    struct Case {
        const char* name;
        std::string bytes;  // the file before the save
        std::function<HANDLE(const std::wstring&)> hold;  // what keeps it from being read
        bool refuseReads;   // readable by nobody, but writable
        bool appears;       // not there at first: made by another program while the save runs
    };
    const auto noHolder = [](const std::wstring&) { return INVALID_HANDLE_VALUE; };
    const auto exclusive = [](const std::wstring& path) {
        return CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    };
    const Case cases[] = {
        {"UTF-16 file that may be written but not read", utf16Bytes, noHolder, true, false},
        {"8-bit file that may be written but not read", kept, noHolder, true, false},
        {"UTF-16 file held open by another program", utf16Bytes, exclusive, false, false},
        {"8-bit file held open by another program", kept, exclusive, false, false},
        // Found missing, then made by another program before this one makes its own.
        {"file made by another program meanwhile", kept, noHolder, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // The "appears" case starts from a path that does not exist, so the save's first look
        // finds it missing.
        const std::wstring path = c.appears ? NewPath() : AnsiFile(c.bytes);
        const HANDLE held = c.hold(path);
        g_nSplitMode = 0;
        BOOL saved = TRUE;
        // Reset for each case so counts and a leftover appearsWith do not carry into the next one.
        g_watched = WatchedFile();
        g_watched.path = path;
        g_watched.refuseReads = c.refuseReads;
        if (c.appears) g_watched.appearsWith = c.bytes;
        {
            // The block confines the hook to the one save; the held handle above is opened before
            // it and so is not counted.
            ImportHook watch("kernel32.dll", "CreateFileW", (void*)&CreateWatchedFile);
            // If the hook could not be installed the case cannot be checked, so the test stops
            // here.
            ASSERT_TRUE(watch.Hooked());
            g_realCreateFileW = reinterpret_cast<decltype(&CreateFileW)>(watch.Original());
            saved = SaveSettingsFile(path.c_str());
        }
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(0, saved);
        EXPECT_EQ(std::vector<std::wstring>{L"An error occurred while saving settings!"}, boxes);
        const auto after = ReadBytes(path);
        // The bytes must match exactly: the file is neither emptied nor rewritten in another
        // encoding.
        EXPECT_EQ(c.bytes, std::string(after.begin(), after.end())) << "the file is as it was";
        // A file that is there is not even opened to be made anew: where making a file only if it
        // is missing cannot be done in one step (some network file systems), that would empty it.
        if (!c.appears) {
            EXPECT_EQ(0, g_watched.writeOpens) << "opened to be written or made";
        }
    }

    // A file that is not there is made (as is a missing folder's, which can only fail).
    boxes.clear();
    // The boxes were cleared, so after both saves below exactly one box is expected, from the
    // missing folder; the first save shows none.
    const std::wstring missing = NewPath();
    g_nSplitMode = 2;
    EXPECT_EQ(1, SaveSettingsFile(missing.c_str()));
    EXPECT_TRUE(HasUtf16Bom(missing));
    // Read back as 2, the value set just before the save; -1 would mean the key is absent.
    EXPECT_EQ(2, int(GetPrivateProfileIntW(L"OUTPUT", L"Mode", -1, missing.c_str())));
    EXPECT_EQ(0, SaveSettingsFile((dir_ + L"\\no such folder\\Config.ini").c_str()));
    EXPECT_EQ(std::vector<std::wstring>{L"An error occurred while saving settings!"}, boxes);
}

TEST_F(SettingsFile, EmptyOutputFolderIsTheMusicFolderAtUse)
{
    struct Case {
        const wchar_t* stored;
        CString expected;
    };
    // Empty and all-blank values fall back to the music folder at use, and a folder without a
    // trailing backslash gains one.
    const Case cases[] = {
        {L"", GetDefaultMusicFolder()},
        {L"   ", GetDefaultMusicFolder()},
        {L"D:\\Out", L"D:\\Out\\"},
        {L"D:\\Out\\", L"D:\\Out\\"},
    };
    for (const auto& c : cases) {
        // Loaded as it stands ...
        const std::wstring path = AnsiFile("[OUTPUT]\r\nDesDir=" + testaudio::ToUtf8(c.stored) + "\r\nDesDir2=" +
                                           testaudio::ToUtf8(c.stored) + "\r\n");
        ASSERT_EQ(1, LoadSettingsFile(path.c_str()));
        // Compared after trimming both sides, so whether the blanks are kept on loading does not
        // matter here.
        EXPECT_EQ(CString(c.stored).Trim(), CString(g_strDesDir).Trim());
        // ... and made usable where the run takes it.
        EXPECT_EQ(c.expected, SplitOutputFolder()) << testaudio::ToUtf8(c.stored);
        EXPECT_EQ(c.expected, JoinOutputFolder()) << testaudio::ToUtf8(c.stored);
    }
}

TEST_F(SettingsFile, EmptyFileIsUtf16)
{
    const std::wstring path = NewPath();
    ASSERT_TRUE(CreateEmptySettingsFile(path.c_str()));
    const auto bytes = ReadBytes(path);
    // Only the two byte-order-mark bytes are written, and loading them gives the defaults.
    ASSERT_EQ(2u, bytes.size());
    EXPECT_TRUE(HasUtf16Bom(path));
    EXPECT_EQ(1, LoadSettingsFile(path.c_str()));
    ExpectValues(Defaults(), "empty file");
}

TEST_F(SettingsFile, StartUpCreatesAnEmptyFileOrLoadsTheOneThere)
{
    // InitSettings changes g_strSettingsDir, so it is restored at the end.
    const CString savedDir = g_strSettingsDir;
    const std::wstring file = std::wstring(GetSettingsFolder().GetString()) + L"\\Config.ini";
    // Deleted so the first InitSettings starts with no file.
    DeleteFileW(file.c_str());

    Values{1, 1, 5, 5, 5, 5, 1, 1, L"x", L"y", L"z", 2.0, 0, L"n"}.Apply();
    InitSettings();
    EXPECT_EQ(GetSettingsFolder(), g_strSettingsDir);
    ASSERT_TRUE(FileExists(file));
    EXPECT_EQ(2u, ReadBytes(file).size()) << "an empty UTF-16 file";
    EXPECT_EQ(GetDefaultMusicFolder(), g_strDesDir);
    EXPECT_EQ(GetDefaultMusicFolder(), g_strDesDir2);
    // Both folders become the music folder but Mode stays at the 1 applied above, so starting up
    // with a new file sets the folder defaults without loading any key.
    EXPECT_EQ(1, g_nSplitMode) << "a new file loads nothing";

    // The second start finds the saved file and loads Mode 2 from it over the 0 set just before.
    g_nSplitMode = 2;
    ASSERT_EQ(1, SaveSettingsFile(GetSettingsFilePath()));
    g_nSplitMode = 0;
    InitSettings();
    EXPECT_EQ(2, g_nSplitMode);

    DeleteFileW(file.c_str());
    g_strSettingsDir = savedDir;
}

TEST(EncoderSummary, Texts)
{
    // A plain TEST has no fixture, so these three globals are saved here and put back by hand at
    // the end.
    const short bits = g_nLameBits, channel = g_nLameChannel, freq = g_nFreq;
    struct Case {
        short bits, freq, channel;
        const wchar_t* text;
    };
    // Each case is {bits, freq, channel} indexes. Freq 0 shows "Automatic Frequency", channel 7
    // adds no channel text, and rates are padded to fixed widths, as in "  8 kbps" and " 8000 Hz".
    const Case cases[] = {
        {11, 0, 0, L"  MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;"},
        {0, 8, 2, L"  MP3:  CBR   8 kbps; 44100 Hz; Stereo;"},
        {16, 1, 1, L"  MP3:  CBR 320 kbps;  8000 Hz; Mono;"},
        {9, 9, 3, L"  MP3:  CBR  96 kbps; 48000 Hz; Joint Stereo;"},
        {4, 2, 4, L"  MP3:  CBR  40 kbps; 11025 Hz; Dual Channel;"},
        {11, 8, 7, L"  MP3:  CBR 128 kbps; 44100 Hz;"},
    };
    for (const auto& c : cases) {
        g_nLameBits = c.bits;
        g_nFreq = c.freq;
        g_nLameChannel = c.channel;
        EXPECT_EQ(CString(c.text), FormatEncoderSummary());
    }
    g_nLameBits = bits;
    g_nLameChannel = channel;
    g_nFreq = freq;
}

}  // namespace
