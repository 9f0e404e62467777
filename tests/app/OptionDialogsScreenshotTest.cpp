// Pictures of the options and cut-section dialogs, taken by hand:
//   app_tests.exe --gtest_also_run_disabled_tests --gtest_filter=*OptionDialogsScreenshot*
// They are saved as OptionsDialog.bmp and CutSectionDialog.bmp in the working folder. The tests
// check that every text shows whole inside its control and is drawn, that no two controls
// overlap (other than group boxes around their contents), and that the slider draws its ticks.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "DialogScript.h"
#include "Option.h"
#include "Screenshot.h"
#include "Section.h"
#include "Settings.h"
#include "TestAudio.h"

namespace {

// Dark pixels (text) inside a window's rectangle.
int DarkPixels(HWND hwnd)
{
    RECT r;
    ::GetWindowRect(hwnd, &r);
    return GrabScreen(r).Count([](COLORREF p) { return GetRValue(p) + GetGValue(p) + GetBValue(p) < 200; });
}

CString ClassOf(HWND h)
{
    wchar_t name[64] = L"";
    ::GetClassNameW(h, name, 64);
    return name;
}

bool IsGroupBox(HWND h)
{
    return ClassOf(h).CompareNoCase(L"Button") == 0 && (::GetWindowLongW(h, GWL_STYLE) & 0x0F) == BS_GROUPBOX;
}

// Every child with a caption has room for it: its text, in its own font, fits the width it
// gets (radio buttons lose the circle and a gap; push buttons a margin; labels nothing).
void ExpectTextsFit(HWND dlg)
{
    for (HWND h = ::GetWindow(dlg, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        const CString cls = ClassOf(h);
        if (cls.CompareNoCase(L"Button") != 0 && cls.CompareNoCase(L"Static") != 0) continue;
        wchar_t text[256] = L"";
        ::GetWindowTextW(h, text, 256);
        if (!text[0]) continue;
        RECT r;
        ::GetClientRect(h, &r);
        HDC dc = ::GetDC(h);
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(h, WM_GETFONT, 0, 0)));
        SIZE size = {};
        ::GetTextExtentPoint32W(dc, text, int(wcslen(text)), &size);
        ::SelectObject(dc, old);
        ::ReleaseDC(h, dc);
        const LONG style = ::GetWindowLongW(h, GWL_STYLE);
        int room = r.right;
        if (cls.CompareNoCase(L"Button") == 0) {
            const LONG kind = style & 0x0F;
            if (kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON) room -= ::GetSystemMetrics(SM_CXMENUCHECK) + 4;
            else if (kind == BS_GROUPBOX) room -= 16;
            else room -= 6;
        }
        EXPECT_LE(size.cx, room) << "text clipped: " << testaudio::ToUtf8(text);
        if (!IsGroupBox(h)) {
            EXPECT_GT(DarkPixels(h), 2) << "text not drawn: " << testaudio::ToUtf8(text);
        }
    }
}

// No two visible controls overlap, except group boxes (which frame others) and a spin with its
// buddy edit.
void ExpectNoOverlaps(HWND dlg)
{
    std::vector<HWND> children;
    for (HWND h = ::GetWindow(dlg, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        if (::IsWindowVisible(h) && !IsGroupBox(h) && ClassOf(h).CompareNoCase(L"ScrollBar") != 0)
            children.push_back(h);
    auto buddies = [](HWND a, HWND b) {
        return (ClassOf(a).CompareNoCase(UPDOWN_CLASSW) == 0 && HWND(::SendMessageW(a, UDM_GETBUDDY, 0, 0)) == b) ||
               (ClassOf(b).CompareNoCase(UPDOWN_CLASSW) == 0 && HWND(::SendMessageW(b, UDM_GETBUDDY, 0, 0)) == a);
    };
    for (size_t i = 0; i < children.size(); ++i)
        for (size_t j = i + 1; j < children.size(); ++j) {
            if (buddies(children[i], children[j])) continue;
            RECT a, b, both;
            ::GetWindowRect(children[i], &a);
            ::GetWindowRect(children[j], &b);
            EXPECT_FALSE(::IntersectRect(&both, &a, &b))
                << "controls " << ::GetDlgCtrlID(children[i]) << " and " << ::GetDlgCtrlID(children[j]) << " overlap";
        }
}

void Settle(HWND hwnd)
{
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const DWORD end = ::GetTickCount() + 500;
    MSG msg;
    while (::GetTickCount() < end) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(10);
    }
}

TEST(OptionDialogsScreenshot, DISABLED_OptionsDialog)
{
    const short mode = g_nSplitMode;
    g_nSplitMode = 2;  // the count edit and its spin enabled
    ScriptedDialog<COption> dlg;
    dlg.script = [](ScriptedDialog<COption>& d) {
        Settle(d.m_hWnd);
        EXPECT_TRUE(SaveWindowBitmap(d.m_hWnd, L"OptionsDialog.bmp"));
        ExpectTextsFit(d.m_hWnd);
        ExpectNoOverlaps(d.m_hWnd);
        d.Click(IDCANCEL);
    };
    dlg.DoModal();
    g_nSplitMode = mode;
}

TEST(OptionDialogsScreenshot, DISABLED_CutSectionDialog)
{
    std::unique_ptr<CWinApp> app;
    if (!AfxGetApp()) {
        app.reset(new CWinApp(L"OptionDialogsScreenshot"));
        app->SetRegistryKey(L"Sundral Tests");
    }
    ScriptedDialog<CSection> dlg;
    dlg.m_nCutLength = 3725;
    dlg.m_strFilePath = L"C:\\Music\\A Long Song.mp3";
    dlg.script = [](ScriptedDialog<CSection>& d) {
        d.m_wndSlider.SetPos(1200);
        d.Click(IDC_SEC_SET_START);
        d.m_wndSlider.SetPos(2400);
        d.Click(IDC_SEC_SET_END);
        d.m_wndSlider.SetPos(1800);
        d.Click(IDC_SEC_PLUS_SEC);
        Settle(d.m_hWnd);
        EXPECT_TRUE(SaveWindowBitmap(d.m_hWnd, L"CutSectionDialog.bmp"));
        ExpectTextsFit(d.m_hWnd);
        ExpectNoOverlaps(d.m_hWnd);

        // Ticks every 10 s over an hour: many marks in the slider's lower part, unlike the
        // dialog's face colour.
        RECT channel = {}, thumb = {};
        d.m_wndSlider.SendMessage(TBM_GETCHANNELRECT, 0, LPARAM(&channel));
        d.m_wndSlider.SendMessage(TBM_GETTHUMBRECT, 0, LPARAM(&thumb));
        RECT r = {channel.left, thumb.bottom, channel.right, thumb.bottom + 6};
        ::MapWindowPoints(d.m_wndSlider.m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
        const DWORD face = ::GetSysColor(COLOR_BTNFACE);
        const int faceSum = GetRValue(face) + GetGValue(face) + GetBValue(face);
        const int marks = GrabScreen(r).Count(
            [faceSum](COLORREF p) { return abs(GetRValue(p) + GetGValue(p) + GetBValue(p) - faceSum) > 60; });
        EXPECT_GT(marks, 100);
        d.Click(IDCANCEL);
    };
    dlg.DoModal();
}

} // namespace
