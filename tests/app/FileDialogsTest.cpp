// The system's save dialog as the program's commands run it: a path in a folder deeper than 260
// characters comes back whole, and a dialog that fails for a reason other than Cancel is shown to
// the user instead of being taken for a Cancel.
#include <gtest/gtest.h>
#include <windows.h>
#include <cderr.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FileDialogs.h"
#include "MouseInput.h"
#include "ORVADlg.h"

namespace {

// A folder under the temporary folder whose path is longer than `length` characters.
std::wstring DeepFolder(size_t length)
{
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring path = std::wstring(temp) + L"SundralDeepSave";
    // The long form lets Windows create folders past MAX_PATH; Wine takes it as well.
    ::CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr);
    for (int i = 0; path.size() <= length; ++i) {
        path += L"\\level" + std::to_wstring(i) + L"_" + std::wstring(40, L'd');
        ::CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr);
    }
    return path;
}

// The visible file dialog of this process, or null.
HWND FindFileDialog()
{
    struct Search {
        DWORD pid;
        HWND found;
    } search = {::GetCurrentProcessId(), nullptr};
    ::EnumWindows(
        [](HWND w, LPARAM p) {
            auto* s = reinterpret_cast<Search*>(p);
            wchar_t cls[16] = L"";
            ::GetClassNameW(w, cls, 16);
            DWORD pid = 0;
            ::GetWindowThreadProcessId(w, &pid);
            // The file name box: the combo box cmb13 of the Explorer-style dialog.
            if (pid == s->pid && std::wstring(cls) == L"#32770" && ::IsWindowVisible(w) && ::GetDlgItem(w, 0x47C)) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Runs `show` (which opens a file dialog on this thread) while another thread types `name` into
// the dialog's file name box and presses Save, or Cancel when `name` is empty. Returns what
// `show` returned; `opened` tells whether a dialog showed at all.
BOOL DriveFileDialog(const std::function<BOOL()>& show, const std::wstring& name, bool* opened)
{
    std::atomic<bool> done(false), seen(false);
    std::thread driver([&] {
        HWND dlg = nullptr;
        for (DWORD start = ::GetTickCount(); !done && !dlg && ::GetTickCount() - start < 15000; ::Sleep(20))
            dlg = FindFileDialog();
        if (!dlg) return;
        seen = true;
        ::Sleep(200);
        if (!name.empty()) {
            ::SendMessageW(::GetDlgItem(dlg, 0x47C), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
            ::PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dlg, IDOK)));
        } else {
            ::PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dlg, IDCANCEL)));
        }
        // A dialog still open after that (it refused the name with a box of its own) is cancelled.
        for (DWORD start = ::GetTickCount(); !done && ::GetTickCount() - start < 5000;) ::Sleep(20);
        while (!done) {
            if (HWND again = FindFileDialog()) ::PostMessageW(again, WM_COMMAND, IDCANCEL, 0);
            ::Sleep(200);
        }
    });
    const BOOL result = show();
    done = true;
    driver.join();
    *opened = seen;
    return result;
}

struct Box {
    std::wstring text;
    UINT type;
};

// Wine's own file dialog (comdlg32 of Wine 8) builds the chosen path in a MAX_PATH array on its
// stack and overruns it with a longer one: the process faults inside the dialog. Only the system's
// dialog on Windows can hand back such a path.
bool WineFileDialogCannotTakeLongPaths()
{
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST(FileDialogs, JoinSaveDialogReturnsAPathInAFolderDeeperThan260Characters)
{
    if (WineFileDialogCannotTakeLongPaths()) GTEST_SKIP() << "Wine's file dialog faults on paths past MAX_PATH";
    std::vector<Box> boxes;
    CAfxMessageBoxHookScope hook([&](HWND, LPCTSTR text, LPCTSTR, UINT type) {
        boxes.push_back({text, type});
        return IDOK;
    });
    const std::wstring folder = DeepFolder(300);
    ASSERT_GT(folder.size(), 300u);
    const std::wstring wanted = folder + L"\\joined.mp3";
    CString chosen;
    bool opened = false;
    const BOOL ok = DriveFileDialog([&] { return CORVADlg::s_pfnChooseJoinOutput(nullptr, &chosen); }, wanted, &opened);
    ASSERT_TRUE(opened) << "no save dialog showed";
    EXPECT_TRUE(ok) << "the save dialog failed with error " << ::CommDlgExtendedError();
    EXPECT_EQ(std::wstring(chosen.GetString()), wanted);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : std::string(CStringA(boxes[0].text.c_str())));
}

// Each way a file dialog can end: a choice, the user's Cancel (nothing said), and failures, each
// told to the user in a box with its reason.
TEST(FileDialogs, FailuresOtherThanCancelAreShown)
{
    struct Case {
        const char* name;
        std::function<void(CFileDialog&)> prepare;
        bool drive;             // a dialog shows and is driven
        const wchar_t* typed;   // file name typed, relative to the temporary folder; empty: Cancel
        BOOL wantOk;
        std::wstring wantBox;   // empty: no box
    };
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::vector<Case> cases = {
        {"a name chosen", [](CFileDialog&) {}, true, L"chosen.mp3", TRUE, L""},
        {"cancelled", [](CFileDialog&) {}, true, L"", FALSE, L""},
        {"a path longer than the caller's buffer",
         [](CFileDialog& d) { d.m_ofn.nMaxFile = 8; }, true, L"much-too-long-for-eight.mp3", FALSE,
         L"The chosen path is too long."},
        {"more files than the buffer of a multiple selection holds",
         [](CFileDialog& d) {
             d.m_ofn.Flags |= OFN_ALLOWMULTISELECT;
             d.m_ofn.nMaxFile = 8;
         },
         true, L"much-too-long-for-eight.mp3", FALSE,
         L"Too many files were selected at once. Please add them in smaller groups."},
        {"a dialog that cannot open", [](CFileDialog& d) { d.m_ofn.lStructSize = 0; }, false, L"", FALSE,
         L"The file dialog failed (error 0x0001)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Box> boxes;
        CAfxMessageBoxHookScope hook([&](HWND, LPCTSTR text, LPCTSTR, UINT type) {
            boxes.push_back({text, type});
            return IDOK;
        });
        CFileDialog dlg(FALSE, L"mp3", nullptr, OFN_NOCHANGEDIR, L"MP3 Files (*.mp3)|*.mp3||");
        c.prepare(dlg);
        const std::wstring typed = *c.typed ? std::wstring(temp) + c.typed : std::wstring();
        bool opened = false;
        const BOOL ok = c.drive ? DriveFileDialog([&] { return RunFileDialog(dlg); }, typed, &opened)
                                : RunFileDialog(dlg);
        EXPECT_EQ(opened, c.drive);
        EXPECT_EQ(ok, c.wantOk);
        if (c.wantOk) {
            EXPECT_EQ(std::wstring(dlg.GetPathName().GetString()), typed);
        }
        if (c.wantBox.empty()) {
            EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : std::string(CStringA(boxes[0].text.c_str())));
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.wantBox);
            EXPECT_EQ(boxes[0].type, UINT(MB_ICONEXCLAMATION));
        }
    }
}

}  // namespace
