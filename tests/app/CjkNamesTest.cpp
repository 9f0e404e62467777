// File names in Chinese, Japanese or Korean, listed in the real main window and in a dialog's title:
// their characters are drawn as glyphs, not as the empty box that stands for a character no font
// has.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DialogScript.h"
#include "FileRow.h"
#include "MainDlgTestSupport.h"
#include "Screenshot.h"
#include "Section.h"
#include "TestAudio.h"

namespace {

// U+0378 is assigned to no character, so no font has a glyph for it: it draws as the empty box.
const wchar_t kNoGlyph[] = L"\x0378.mp3";
const wchar_t kNight[] = L"\x591C.mp3";  // 夜

int RowOf(HWND list, const wchar_t* name)
{
    LVFINDINFOW find = {};
    find.flags = LVFI_STRING;
    find.psz = name;
    return int(::SendMessageW(list, LVM_FINDITEMW, WPARAM(-1), LPARAM(&find)));
}

// Which pixels of a cell's text rectangle are ink: far from the row's background, which the
// rectangle's right end shows (the names are short).
std::vector<bool> Ink(HWND list, int row, int width)
{
    RECT r = {};
    ListView_GetSubItemRect(list, row, COL_NAME, LVIR_LABEL, &r);
    ::MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
    const WindowPicture shot = GrabScreen(r);
    const COLORREF bg = shot.At(shot.width - 2, shot.height / 2);
    std::vector<bool> ink;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF p = shot.At(x, y);
            ink.push_back(p != CLR_INVALID && abs(GetRValue(p) - GetRValue(bg)) + abs(GetGValue(p) - GetGValue(bg)) +
                                                      abs(GetBValue(p) - GetBValue(bg)) > 120);
        }
    return ink;
}

// Expects the ink of a character's picture to be there and to differ from `other`'s: the empty
// box, or another character, which only the empty box would draw alike.
void ExpectDrawnUnlike(const std::vector<bool>& drawn, const std::vector<bool>& other)
{
    ASSERT_EQ(drawn.size(), other.size());
    int inked = 0, differ = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        inked += drawn[i];
        differ += drawn[i] != other[i];
    }
    EXPECT_GT(inked, 10) << "the character is drawn at all";
    EXPECT_GT(differ, 10) << "the character is drawn as the empty box";
}

// Opens the main window on a folder with the two names.
void ListTheTwoNames(MainDlgSession& s)
{
    const std::wstring dir = testaudio::TempDir(L"cjk-names");
    for (const wchar_t* name : {kNoGlyph, kNight})
        ASSERT_TRUE(testaudio::WriteMp3(dir + L"\\" + name, testaudio::Sine(44100, 2, 4410), 128));
    ASSERT_TRUE(s.Open());
    s.Dlg().m_wndTree.SetSelectedPath(dir.c_str());
    HWND list = s.List();
    ASSERT_TRUE(MainDlgSession::PumpUntil(
        [&] { return !s.Dlg().IsLoaderRunning() && RowOf(list, kNight) >= 0 && RowOf(list, kNoGlyph) >= 0; }, 30000));
}

TEST(CjkNames, ListDrawsTheCharactersOfAFileName)
{
    MainDlgSession s;
    ASSERT_NO_FATAL_FAILURE(ListTheTwoNames(s));
    HWND list = s.List();
    const int night = RowOf(list, kNight), box = RowOf(list, kNoGlyph);

    // Nothing selected, focused or under the mouse: both names on their plain rows.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ::SetCursorPos(0, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    ::RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    MainDlgSession::Pump(100);

    // The first character and a little more, in the list's own font.
    HDC dc = ::GetDC(list);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0)));
    SIZE a = {}, b = {};
    ::GetTextExtentPoint32W(dc, kNight, 1, &a);
    ::GetTextExtentPoint32W(dc, kNoGlyph, 1, &b);
    ::SelectObject(dc, old);
    ::ReleaseDC(list, dc);
    const int width = int(std::max(a.cx, b.cx)) + 6;

    ExpectDrawnUnlike(Ink(list, night, width), Ink(list, box, width));
    s.Close();
}

// The rename editor is an edit box, which Wine draws through its Uniscribe and not through the
// font links that the list's own drawing follows.
TEST(CjkNames, RenameEditorDrawsTheCharacters)
{
    MainDlgSession s;
    ASSERT_NO_FATAL_FAILURE(ListTheTwoNames(s));
    CReportCtrl& list = s.Dlg().m_wndList;
    ASSERT_TRUE(list.StartEdit(RowOf(s.List(), kNight), COL_NAME));
    HWND edit = list.GetEditor()->GetSafeHwnd();
    ASSERT_TRUE(::IsWindowVisible(edit));

    // What the editor shows of a text, without a selection; the caret's columns at the left
    // edge are left out.
    auto inkOf = [&](const wchar_t* text) {
        ::SetWindowTextW(edit, text);
        ::SendMessageW(edit, EM_SETSEL, 0, 0);
        ::RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        MainDlgSession::Pump(50);
        RECT r = {};
        ::GetClientRect(edit, &r);
        ::MapWindowPoints(edit, nullptr, reinterpret_cast<POINT*>(&r), 2);
        const WindowPicture shot = GrabScreen(r);
        std::vector<bool> ink;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 4; x < shot.width; ++x) {
                const COLORREF p = shot.At(x, y);
                ink.push_back(p != CLR_INVALID && GetRValue(p) + GetGValue(p) + GetBValue(p) < 3 * 160);
            }
        return ink;
    };
    // A name in two scripts, as file names are: Uniscribe draws each run in a font of its own.
    // Two different characters drawn alike are both the empty box.
    ExpectDrawnUnlike(inkOf(L"\x041C\x0438\x043A\x0441 \x591C"), inkOf(L"\x041C\x0438\x043A\x0441 \x97F3"));
    list.EndEdit(FALSE);
    s.Close();
}

// The title bar (drawn in bold) of the cut-section dialog, which names the file.
TEST(CjkNames, DialogTitleDrawsTheCharactersOfAFileName)
{
    std::unique_ptr<CWinApp> app;
    if (!AfxGetApp()) {
        app.reset(new CWinApp(L"CjkNames"));
        app->SetRegistryKey(L"Sundral Tests");
    }
    // The same dialog at the same place for both names: the titles differ only in that character.
    auto title = [](const wchar_t* name) {
        WindowPicture picture;
        ScriptedDialog<CSection> dlg;
        dlg.m_nCutLength = 60;
        dlg.m_strFilePath = CString(L"C:\\") + name;
        dlg.script = [&](ScriptedDialog<CSection>& d) {
            d.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            MainDlgSession::PumpUntil([&] { return d.IsWindowVisible() != FALSE; });
            ::SetForegroundWindow(d.m_hWnd);
            ::RedrawWindow(d.m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
            MainDlgSession::Pump(100);
            RECT window = {}, client = {};
            d.GetWindowRect(&window);
            d.GetClientRect(&client);
            d.ClientToScreen(&client);
            picture = GrabScreen(RECT{window.left, window.top, window.right, client.top});
            d.Click(IDCANCEL);
        };
        dlg.DoModal();
        return picture;
    };
    const WindowPicture drawn = title(kNight), empty = title(kNoGlyph);
    ASSERT_GT(drawn.height, 0);
    ASSERT_EQ(drawn.pixels.size(), empty.pixels.size());
    EXPECT_GT(drawn.CountDifferences(empty), 10) << "the character is drawn as the empty box";
}

}  // namespace
