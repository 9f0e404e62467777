// Sundral.exe itself: a second start under the same name ends at once without a window, and the
// first ends with exit code 1 when its window is closed.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "AppGlobals.h"

namespace {

// Finds the program from the test executable's own path: the first cut drops the file name and the
// next two climb two folders, so C:\b\tests\bin\app_tests.exe gives C:\b, and the program's folder
// and file name are appended to that.
std::wstring ProgramPath()
{
    const CString tests = GetModulePath();  // ...\tests\bin\app_tests.exe
    CString folder = tests.Left(tests.ReverseFind(L'\\'));
    folder = folder.Left(folder.ReverseFind(L'\\'));
    folder = folder.Left(folder.ReverseFind(L'\\'));
    return std::wstring(folder.GetString()) + L"\\Sundral\\Sundral.exe";
}

// Owns one started child process. Its destructor ends a copy still running, so a failed assertion
// does not leave it open, and it closes both handles.
struct Process {
    PROCESS_INFORMATION pi = {};
    bool Start(const std::wstring& exe)
    {
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        std::wstring cmd = L"\"" + exe + L"\"";
        // CreateProcessW may write into the command-line buffer, so the quoted line is passed as a
        // writable string and not as a literal. The quotes keep a path with spaces as one
        // argument.
        return ::CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != FALSE;
    }
    ~Process()
    {
        if (!pi.hProcess) return;
        // A zero wait only asks whether the process has ended. A copy still running is killed with
        // exit code 99.
        if (::WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(pi.hProcess, 99);
        ::CloseHandle(pi.hProcess);
        ::CloseHandle(pi.hThread);
    }
    DWORD ExitCode() const
    {
        DWORD code = 0;
        ::GetExitCodeProcess(pi.hProcess, &code);
        return code;
    }
};

// A visible top-level window of the process, or none.
HWND WindowOf(DWORD pid)
{
    // Carries the process id into the enumeration callback through the LPARAM and brings back the
    // window that was found.
    struct Find {
        DWORD pid;
        HWND found;
    } find = {pid, nullptr};
    ::EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
            Find* f = reinterpret_cast<Find*>(l);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(h, &owner);
            if (owner == f->pid && ::IsWindowVisible(h)) {
                f->found = h;
                // Returning FALSE stops EnumWindows at the first visible top-level window of the
                // process.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.found;
}

HWND WaitForWindow(DWORD pid, DWORD timeoutMs)
{
    // The unsigned subtraction of tick counts stays right even when GetTickCount wraps.
    const DWORD start = ::GetTickCount();
    for (;;) {
        if (HWND h = WindowOf(pid)) return h;
        if (::GetTickCount() - start > timeoutMs) return nullptr;
        ::Sleep(100);
    }
}

TEST(SundralProcess, SecondCopyEndsAtOnceAndTheFirstClosesWithExitCode1)
{
    const std::wstring exe = ProgramPath();
    ASSERT_NE(::GetFileAttributesW(exe.c_str()), INVALID_FILE_ATTRIBUTES) << "no program at the expected place";
    Process first;
    ASSERT_TRUE(first.Start(exe));
    HWND main = WaitForWindow(first.pi.dwProcessId, 60000);
    ASSERT_NE(main, nullptr) << "the first copy shows its window";
    wchar_t title[64] = {};
    ::GetWindowTextW(main, title, 64);
    EXPECT_STREQ(title, L"Sundral");

    // The second copy is watched while it runs: a window it shows, even for a moment before it
    // ends, is seen.
    Process second;
    ASSERT_TRUE(second.Start(exe));
    HWND shown = nullptr;
    const DWORD start = ::GetTickCount();
    // The 1 ms wait is both the test for the process having ended and the pause between looks. The
    // loop ends when the copy exits or after 30 s.
    while (::WaitForSingleObject(second.pi.hProcess, 1) == WAIT_TIMEOUT && ::GetTickCount() - start < 30000)
        if (HWND h = WindowOf(second.pi.dwProcessId)) shown = h;
    ASSERT_EQ(::WaitForSingleObject(second.pi.hProcess, 0), WAIT_OBJECT_0) << "the second copy ends by itself";
    // The second copy must end by itself with code 0, while the first ends with code 1 below.
    EXPECT_EQ(second.ExitCode(), 0u);
    EXPECT_EQ(shown, nullptr) << "the second copy showed a window";
    EXPECT_TRUE(::IsWindow(main)) << "the first copy is left alone";

    ::PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_EQ(::WaitForSingleObject(first.pi.hProcess, 30000), WAIT_OBJECT_0) << "closing ends the process";
    EXPECT_EQ(first.ExitCode(), 1u);
}

}  // namespace
