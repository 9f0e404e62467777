// CFile and CFileException.
#include "afx.h"
#include "afxfilefind.h"
#include "CoreTestPrint.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

// A fresh folder under the temporary folder, with a name outside ASCII, removed afterwards.
class CoreFile : public testing::Test
{
protected:
    // Each run gets its own folder, so files left by an earlier or parallel run cannot change what
    // these tests see.
    void SetUp() override
    {
        wchar_t tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        // The process id and tick count make the name unique between processes and between runs of
        // one process, and the non-ASCII characters make every path below go through
        // wide-character calls.
        m_dir.Format(L"%sCoreFile \u00e9\u266a %lu-%lu", tmp, GetCurrentProcessId(), GetTickCount());
        ASSERT_TRUE(CreateDirectoryW(m_dir, nullptr));
    }
    // Only plain files are deleted, one level deep. RemoveDirectoryW then needs the folder to be
    // empty, so a test that made a subfolder would leave the folder behind.
    void TearDown() override
    {
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW(m_dir + L"\\*", &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileW(m_dir + L"\\" + fd.cFileName);
            } while (FindNextFileW(h, &fd));
            FindClose(h);
        }
        RemoveDirectoryW(m_dir);
    }
    CString Path(LPCTSTR name) const { return m_dir + L"\\" + name; }

    // Gives the system's text for an error code, which GetErrorMessage is compared against. It
    // ignores inserts so that messages with placeholders come back unfilled, and it returns an
    // empty string when FormatMessageW finds nothing.
    static CString SystemText(DWORD code)
    {
        wchar_t buf[1024] = L"";
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       buf, 1024, nullptr);
        CString s(buf);
        // FormatMessageW ends its text with a line break. Trimming it gives the form the file
        // exception is expected to produce.
        return s.TrimRight(L"\r\n ");
    }

    CString m_dir;
};

} // namespace

TEST_F(CoreFile, WritesReadsAndSeeksUnderAWidePath)
{
    CString path = Path(L"S\u00f8ng \u266b.bin");
    {
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
        EXPECT_EQ(f.GetFilePath(), path);
        EXPECT_EQ(f.GetFileName(), L"S\u00f8ng \u266b.bin");
        f.Write("0123456789", 10);
        // Length and position both equal the 10 bytes written, so Write moved the position and
        // grew the file together.
        EXPECT_EQ(f.GetLength(), 10u);
        EXPECT_EQ(f.GetPosition(), 10u);
        f.Close();
        // Close leaves the object reusable, with no handle, before the destructor runs.
        EXPECT_EQ(f.m_hFile, CFile::hFileNull);
    }

    CFile f(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone);
    char buf[16] = {};
    EXPECT_EQ(f.Seek(3, CFile::begin), 3u);
    EXPECT_EQ(f.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "3456");
    // The Read above moved the position from 3 to 7, so stepping back 2 gives 5.
    EXPECT_EQ(f.Seek(-2, CFile::current), 5u);
    // Offsets from the end count back from length 10, so -1 lands on the last byte, at 9.
    EXPECT_EQ(f.Seek(-1, CFile::end), 9u);
    // Only one byte is left after position 9, so a 16-byte request returns 1.
    EXPECT_EQ(f.Read(buf, 16), 1u);
    EXPECT_EQ(buf[0], '9');
    EXPECT_EQ(f.Read(buf, 16), 0u); // end of the file
    f.SeekToBegin();
    EXPECT_EQ(f.Read(buf, 16), 10u);
    EXPECT_EQ(f.SeekToEnd(), 10u);
}

TEST_F(CoreFile, CreateTruncatesUnlessToldNotTo)
{
    CString path = Path(L"t.bin");
    struct Case
    {
        UINT flags;
        ULONGLONG lengthAfterOpen;
    };
    // The first case keeps the 4 bytes because of modeNoTruncate. The second opens an existing
    // file without modeCreate. The third, modeCreate alone, empties it.
    const Case cases[] = {
        {CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite, 4},
        {CFile::modeReadWrite, 4},
        {CFile::modeCreate | CFile::modeWrite, 0},
    };
    for (const Case& c : cases) {
        {
            // The inner block closes the writer before the case opens the file again. Each
            // iteration rewrites the 4 bytes that the previous case may have truncated.
            CFile w(path, CFile::modeCreate | CFile::modeWrite);
            w.Write("abcd", 4);
        }
        // The object is local to the loop body, so its handle is closed before the next iteration
        // rewrites the file.
        CFile f;
        ASSERT_TRUE(f.Open(path, c.flags)) << c.flags;
        EXPECT_EQ(f.GetLength(), c.lengthAfterOpen) << c.flags;
    }

    CFile f(path, CFile::modeCreate | CFile::modeReadWrite);
    f.Write("abcdef", 6);
    // SetLength cuts the 6 bytes written down to 2 on the open handle.
    f.SetLength(2);
    EXPECT_EQ(f.GetLength(), 2u);
}

TEST_F(CoreFile, SharingModes)
{
    CString path = Path(L"shared.bin");
    // The writer stays open to the end of the test, so every later open of this path meets a live
    // handle that shares everything.
    CFile writer(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone);
    writer.Write("x", 1);

    // A source check opens for reading, binary, sharing everything: another writer is no obstacle.
    CFile reader;
    EXPECT_TRUE(reader.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone));
    reader.Close();

    CFile exclusive;
    CFileException e;
    // An exclusive open cannot coexist with the open writer. The failure fills the exception with
    // both the cause and the raw system code.
    EXPECT_FALSE(exclusive.Open(path, CFile::modeRead | CFile::shareExclusive, &e));
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(e.m_lOsError, (LONG)ERROR_SHARING_VIOLATION);

    // Opening another file with the same object lets go of the first one.
    CFile first(Path(L"first.bin"), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
    // Open on an object that already holds first.bin must close it first. The exclusive open of
    // first.bin on the next line only succeeds if that handle is gone.
    EXPECT_TRUE(first.Open(Path(L"second.bin"), CFile::modeCreate | CFile::modeWrite));
    // The same object whose open failed above can be opened again.
    EXPECT_TRUE(exclusive.Open(Path(L"first.bin"), CFile::modeRead | CFile::shareExclusive));
}

TEST_F(CoreFile, FailedOpenReportsTheSystemsReason)
{
    struct Case
    {
        CString path;
        int cause;
        DWORD osError;
    };
    const Case cases[] = {
        {Path(L"missing.mp3"), CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
        {Path(L"no folder\\x.mp3"), CFileException::badPath, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        CFile f;
        CFileException e;
        EXPECT_FALSE(f.Open(c.path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone, &e));
        // A failed open leaves no handle behind.
        EXPECT_EQ(f.m_hFile, CFile::hFileNull);
        EXPECT_EQ(e.m_cause, c.cause);
        EXPECT_EQ(e.m_lOsError, (LONG)c.osError);
        // The exception records the path that was asked for, with the error.
        EXPECT_EQ(e.m_strFileName, c.path);

        wchar_t text[1024];
        EXPECT_TRUE(e.GetErrorMessage(text, 1024));
        EXPECT_FALSE(SystemText(c.osError).IsEmpty());
        EXPECT_EQ(CString(text), SystemText(c.osError)); // the system's text, no line break

        wchar_t small[6];
        // With room for 6 characters the message is cut to 5, and the last slot holds the
        // terminator.
        EXPECT_TRUE(e.GetErrorMessage(small, 6));
        EXPECT_EQ(CString(small), SystemText(c.osError).Left(5)); // cut, and terminated
    }

    // Without a system code the cause still gives a readable text.
    CFileException noCode(CFileException::diskFull);
    wchar_t text[256];
    EXPECT_TRUE(noCode.GetErrorMessage(text, 256));
    EXPECT_GT(wcslen(text), 0u);
    // A zero-sized buffer has no room even for a terminator, so the call reports failure.
    EXPECT_FALSE(noCode.GetErrorMessage(text, 0));
}

TEST_F(CoreFile, OperationsThatFailThrowFileExceptions)
{
    // Runs an action and returns the cause of the CFileException it throws. The exception arrives
    // as a heap pointer, so its cause is read before Delete frees it. It returns -1 when the
    // action does not throw, which makes the comparison fail.
    auto throwsFileException = [](auto&& action) {
        try {
            action();
        } catch (CFileException* e) {
            int cause = e->m_cause;
            e->Delete();
            return cause;
        }
        return -1;
    };

    // Here the failure comes from the constructor that takes a path, which throws instead of
    // returning FALSE.
    EXPECT_EQ(throwsFileException([&] { CFile f(Path(L"absent"), CFile::modeRead); }),
              CFileException::fileNotFound);

    CString path = Path(L"ro.bin");
    {
        CFile w(path, CFile::modeCreate | CFile::modeWrite);
        w.Write("abc", 3);
    }
    CFile readOnly(path, CFile::modeRead);
    EXPECT_EQ(throwsFileException([&] { readOnly.Write("x", 1); }), CFileException::accessDenied);
    // An offset of -10 from the beginning points before the file's start. Seek reports it as
    // badSeek rather than clamping to 0.
    EXPECT_EQ(throwsFileException([&] { readOnly.Seek(-10, CFile::begin); }), CFileException::badSeek);
    char c;
    CFile writeOnly(Path(L"wo.bin"), CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(throwsFileException([&] { writeOnly.Read(&c, 1); }), CFileException::accessDenied);
}

// The finder gives each entry's 64-bit size and last-write time.
TEST_F(CoreFile, FinderGivesSizeAndLastWriteTime)
{
    const CString path = m_dir + L"\\big.bin";
    // CreateFileW is used directly so that the size and time are set without CFile being involved.
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    // 5 << 30 is 5368709120, and +7 gives 5368709127. That needs more than 32 bits, so a finder
    // that kept only the low part would report 1073741831.
    size.QuadPart = (5LL << 30) + 7;  // past 32 bits; sparse where the file system allows
    // Moving the pointer and then setting the end extends the file to that size without writing
    // any data.
    ASSERT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    SYSTEMTIME st = {};
    st.wYear = 1969;
    st.wMonth = 12;
    st.wDay = 31;
    FILETIME written;
    SystemTimeToFileTime(&st, &written);
    // The last-write time is set on the same handle before closing. The finder must report exactly
    // this FILETIME value.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
    CloseHandle(h);

    CFileFind finder;
    ASSERT_TRUE(finder.FindFile(path));
    // FindFile only starts the search. FindNextFile has to be called once before the getters
    // describe the first match.
    finder.FindNextFile();
    EXPECT_EQ(finder.GetLength(), ULONGLONG(size.QuadPart));
    FILETIME found = {};
    ASSERT_TRUE(finder.GetLastWriteTime(&found));
    EXPECT_EQ(CompareFileTime(&found, &written), 0);
    // The finder's search handle is closed before the file is deleted.
    finder.Close();
    DeleteFileW(path);
}
