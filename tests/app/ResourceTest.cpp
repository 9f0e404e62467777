// The program's dialog templates carry the controls, texts and sizes that the dialogs rely on.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "AppGlobals.h"
#include "resource.h"

namespace {

// Returning TRUE for WM_INITDIALOG lets the system set the default focus; every other message gets
// default handling.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

struct Dialog {
    // Creates a modeless dialog from this executable's own template with no owner. hwnd is null
    // when the template is missing or creation fails.
    explicit Dialog(int id)
        : hwnd(CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), nullptr, PlainDialogProc, 0))
    {
    }
    ~Dialog()
    {
        if (hwnd) DestroyWindow(hwnd);
    }
    std::wstring Text(int id) const
    {
        wchar_t buf[256] = {};
        GetDlgItemTextW(hwnd, id, buf, 256);
        return buf;
    }
    std::wstring Class(int id) const
    {
        wchar_t buf[64] = {};
        // For a missing control, GetDlgItem gives null, GetClassNameW fails and the empty buffer
        // is returned.
        GetClassNameW(GetDlgItem(hwnd, id), buf, 64);
        return buf;
    }
    // Turns the client size in pixels back into dialog units. MapDialogRect on 4 by 8 units gives
    // the pixel size of one average character. For example, a client 642 pixels wide with 7 pixels
    // per 4 units gives MulDiv(642, 4, 7) = 367.
    SIZE DialogUnits() const
    {
        RECT rc = {0, 0, 0, 0};
        GetClientRect(hwnd, &rc);
        RECT unit = {0, 0, 4, 8};
        MapDialogRect(hwnd, &unit);
        return SIZE{MulDiv(rc.right, 4, unit.right), MulDiv(rc.bottom, 8, unit.bottom)};
    }
    HWND hwnd;
};

struct ControlCase {
    int id;
    const wchar_t* cls;
    const wchar_t* text;
};

TEST(Resources, ProgressDialogTemplate)
{
    Dialog dlg(IDD_CONV_PROG);
    ASSERT_NE(nullptr, dlg.hwnd);
    // Each row gives a control ID, its window class and its template text; an empty text means the
    // control has no caption.
    const ControlCase cases[] = {
        {IDC_GROUP_TASK, L"Button", L"Current Progress"}, {IDC_PROG_TASK, L"msctls_progress32", L""},
        {IDC_TASK_DONE_CAPTION, L"Static", L"Done:"},     {IDC_TASK_PERCENT, L"Static", L"0.00%"},
        {IDC_TASK_SPEED_CAPTION, L"Static", L"Speed:"},   {IDC_TASK_SPEED, L"Static", L"0.00x"},
        {IDC_TASK_ELAPSED_CAPTION, L"Static", L"Elapsed:"}, {IDC_TASK_ELAPSED, L"Static", L"00:00:00"},
        {IDC_TASK_ETA_CAPTION, L"Static", L"ETA:"},       {IDC_TASK_ETA, L"Static", L"00:00:00"},
        {IDC_GROUP_OVERALL, L"Button", L"Overall Progress"}, {IDC_PROG_OVERALL, L"msctls_progress32", L""},
        {IDC_RUN_DONE_CAPTION, L"Static", L"Done:"},      {IDC_RUN_PERCENT, L"Static", L"0.00%"},
        {IDC_RUN_SPEED_CAPTION, L"Static", L"Speed:"},    {IDC_RUN_SPEED, L"Static", L"0.00x"},
        {IDC_RUN_ELAPSED_CAPTION, L"Static", L"Elapsed:"}, {IDC_RUN_ELAPSED, L"Static", L"00:00:00"},
        {IDC_RUN_ETA_CAPTION, L"Static", L"ETA:"},        {IDC_RUN_ETA, L"Static", L"00:00:00"},
        {IDC_SOURCE_CAPTION, L"Static", L"Source:"},      {IDC_SOURCE_PATH, L"Static", L""},
        {IDC_DESTINATION_CAPTION, L"Static", L"Destination:"}, {IDC_DESTINATION_PATH, L"Static", L""},
        {IDC_LOG_LIST, L"SysListView32", L""},            {IDC_CLEAR_LOG, L"Button", L"Clear"},
        {IDC_PAUSE_OR_OPEN, L"Button", L"Pause"},         {IDCANCEL, L"Button", L"Cancel"},
    };
    for (const auto& c : cases) {
        // ASSERT stops at the first missing control, because the class and text checks would run
        // on a null window.
        ASSERT_NE(nullptr, GetDlgItem(dlg.hwnd, c.id)) << c.id;
        EXPECT_EQ(c.cls, dlg.Class(c.id)) << c.id;
        EXPECT_EQ(c.text, dlg.Text(c.id)) << c.id;
    }
    const LONG style = GetWindowLongW(GetDlgItem(dlg.hwnd, IDC_LOG_LIST), GWL_STYLE);
    // The view kind is a field inside the style, so it is masked out before it is compared.
    EXPECT_EQ(LVS_REPORT, style & LVS_TYPEMASK);
    EXPECT_TRUE(style & LVS_SHOWSELALWAYS);
    EXPECT_TRUE(style & LVS_NOSORTHEADER);
    // A thick frame makes the progress dialog resizable.
    EXPECT_TRUE(GetWindowLongW(dlg.hwnd, GWL_STYLE) & WS_THICKFRAME);
    const SIZE du = dlg.DialogUnits();
    // The tolerance of 2 absorbs rounding from MulDiv and from the font's average width.
    EXPECT_NEAR(367, du.cx, 2);
    EXPECT_NEAR(273, du.cy, 2);
}

TEST(Resources, BusyIndicatorAndAboutTemplates)
{
    Dialog busy(IDD_PROCESSING);
    ASSERT_NE(nullptr, busy.hwnd);
    wchar_t title[64] = {};
    GetWindowTextW(busy.hwnd, title, 64);
    EXPECT_STREQ(L"Processing Audio Files...", title);
    EXPECT_EQ(L"msctls_progress32", busy.Class(IDC_BUSY_PROGRESS));
    EXPECT_EQ(L"Cancel", busy.Text(IDC_BUSY_CANCEL));
    EXPECT_NEAR(316, busy.DialogUnits().cx, 2);
    EXPECT_NEAR(44, busy.DialogUnits().cy, 2);

    Dialog about(IDD_ABOUTBOX);
    ASSERT_NE(nullptr, about.hwnd);
    GetWindowTextW(about.hwnd, title, 64);
    EXPECT_STREQ(L"About Sundral", title);
    EXPECT_NE(nullptr, GetDlgItem(about.hwnd, IDC_HOMEPAGE_LINK));
    EXPECT_NE(nullptr, GetDlgItem(about.hwnd, IDC_SUPPORT_LINK));
    EXPECT_EQ(L"OK", about.Text(IDOK));
    EXPECT_NEAR(212, about.DialogUnits().cx, 2);
    EXPECT_NEAR(145, about.DialogUnits().cy, 2);
}

// The manifest of a module as text (empty when it has none).
std::string ManifestOf(HMODULE module)
{
    // Resource type 24 is RT_MANIFEST, and ID 1 is the manifest an executable is started with.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (!found) return std::string();
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    // Resource data is not null-terminated, so the string length comes from SizeofResource.
    return data ? std::string(data, SizeofResource(module, found)) : std::string();
}

TEST(Resources, IconsAndManifest)
{
    HINSTANCE inst = GetModuleHandleW(nullptr);
    EXPECT_NE(nullptr, LoadIconW(inst, MAKEINTRESOURCEW(IDR_MAINFRAME)));
    EXPECT_NE(nullptr, LoadIconW(inst, MAKEINTRESOURCEW(IDI_JOIN)));

    // Sundral.exe itself: common controls 6, and paths past 260 characters on Windows 10 and
    // later (where the system's long-path setting is on).
    const CString tests = GetModulePath();  // ...\tests\bin\app_tests.exe
    // Three cuts at the last backslash drop app_tests.exe, bin and tests. For example,
    // X\build\tests\bin\app_tests.exe becomes X\build.
    CString build = tests.Left(tests.ReverseFind(L'\\'));
    build = build.Left(build.ReverseFind(L'\\'));
    build = build.Left(build.ReverseFind(L'\\'));
    // As a data file, the program's resources are mapped without its code being run.
    HMODULE program = LoadLibraryExW(build + L"\\Sundral\\Sundral.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, program);
    const std::string manifest = ManifestOf(program);
    // The manifest was already copied into a std::string, so the module can be freed before the
    // checks.
    FreeLibrary(program);
    EXPECT_NE(std::string::npos, manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
    const size_t settings = manifest.find("<windowsSettings xmlns:ws2=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">");
    ASSERT_NE(std::string::npos, settings) << manifest;
    // The search starts at the windowsSettings tag, and the next check requires a match before its
    // closing tag, so the setting must sit inside that element.
    const size_t aware = manifest.find("<ws2:longPathAware>true</ws2:longPathAware>", settings);
    EXPECT_NE(std::string::npos, aware);
    EXPECT_LT(aware, manifest.find("</windowsSettings>", settings));
}

}  // namespace
