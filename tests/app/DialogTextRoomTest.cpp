// Room for the times that the progress and cut-section dialogs show, in the real dialogs: each
// label, edit and tip holds its widest value whole, measured in the control's own font, and the
// slider's tips show the same hh:mm:ss as the labels, whether hovered or dragged.
#include "KeyInput.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConvFormat.h"
#include "ConvProg.h"
#include "DialogScript.h"
#include "EngineSetup.h"
#include "Screenshot.h"
#include "Section.h"
#include "Settings.h"
#include "TestAudio.h"

namespace {

// Width of `text` in the control's own font.
int TextWidth(HWND control, const CString& text)
{
    HDC dc = ::GetDC(control);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);
    return int(size.cx);
}

int ClientWidth(HWND control)
{
    RECT r = {};
    ::GetClientRect(control, &r);
    return int(r.right);
}

bool PumpUntil(const std::function<bool()>& done, DWORD ms = 5000);

bool IsInk(COLORREF p)
{
    return GetRValue(p) + GetGValue(p) + GetBValue(p) < 384;
}

// Dark pixels of `text` drawn in the control's font with room all around: what a control that
// shows the text whole shows of it.
int InkOfText(HWND control, const std::wstring& text)
{
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    HGDIOBJ oldFont = ::SelectObject(mem, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size = {};
    ::GetTextExtentPoint32W(mem, text.c_str(), int(text.size()), &size);
    const int w = size.cx + 40, h = size.cy + 20;
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBmp = ::SelectObject(mem, bmp);
    RECT all = {0, 0, w, h};
    ::FillRect(mem, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetTextColor(mem, RGB(0, 0, 0));
    ::SetBkMode(mem, TRANSPARENT);
    ::TextOutW(mem, 20, 10, text.c_str(), int(text.size()));
    ::GdiFlush();
    int ink = 0;
    const DWORD* px = static_cast<const DWORD*>(bits);
    for (int i = 0; i < w * h; ++i) ink += IsInk(RGB((px[i] >> 16) & 0xFF, (px[i] >> 8) & 0xFF, px[i] & 0xFF));
    ::SelectObject(mem, oldBmp);
    ::DeleteObject(bmp);
    ::SelectObject(mem, oldFont);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return ink;
}

// Dark pixels that the screen shows inside the control's client area.
int InkShown(HWND control)
{
    RECT r = {};
    ::GetClientRect(control, &r);
    ::MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return GrabScreen(r).Count(IsInk);
}

// The control shows all of `text`: it has room for it in its own font, and none of the pixels that
// the text is drawn with is cut off. (What is drawn reaches the screen a little later under Wine.)
void ExpectShownWhole(HWND control, const std::wstring& text)
{
    SCOPED_TRACE(testaudio::ToUtf8(text) + " in control " + std::to_string(::GetDlgCtrlID(control)));
    EXPECT_LE(TextWidth(control, text.c_str()), ClientWidth(control)) << "room in the control's font";
    const int whole = InkOfText(control, text);
    ::RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    int shown = 0;
    PumpUntil([&] { return (shown = InkShown(control)) >= whole; }, 1500);
    EXPECT_GE(shown, whole) << "pixels of the text cut off";
}

std::wstring WindowText(HWND hwnd)
{
    wchar_t text[256] = L"";
    ::SendMessageW(hwnd, WM_GETTEXT, 256, LPARAM(text));
    return text;
}

// A copy of a dialog template of the program with its font replaced: the dialog as it comes out
// where that font is the dialog font. The template is a DLGTEMPLATEEX; its items start at the
// first DWORD boundary after the font's name.
std::vector<DWORD> TemplateWithFont(UINT id, const wchar_t* face, WORD points)
{
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC res = ::FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5) /* RT_DIALOG */);
    const BYTE* bytes = static_cast<const BYTE*>(::LockResource(::LoadResource(module, res)));
    const size_t size = ::SizeofResource(module, res);
    const WORD* w = reinterpret_cast<const WORD*>(bytes);
    EXPECT_TRUE(bytes && w[0] == 1 && w[1] == 0xFFFF) << "an extended template";
    if (!bytes) return {};
    size_t at = 13;  // dlgVer, signature, helpID, exStyle, style, cDlgItems, x, y, cx, cy
    for (int field = 0; field < 2; ++field) {  // menu and class: none, an ordinal or a name
        if (w[at] == 0xFFFF)
            at += 2;
        else
            while (w[at++]) {}
    }
    while (w[at++]) {}  // title
    const size_t fontAt = at;  // point size, weight, italic and charset, then the face
    at += 3;
    while (w[at++]) {}
    const size_t itemsAt = (at * 2 + 3) & ~size_t(3);

    std::vector<BYTE> out(bytes, bytes + fontAt * 2);
    auto addWord = [&](WORD v) { out.insert(out.end(), reinterpret_cast<BYTE*>(&v), reinterpret_cast<BYTE*>(&v) + 2); };
    addWord(points);
    addWord(w[fontAt + 1]);
    addWord(w[fontAt + 2]);
    for (const wchar_t* c = face; *c; ++c) addWord(WORD(*c));
    addWord(0);
    while (out.size() % 4) out.push_back(0);
    out.insert(out.end(), bytes + itemsAt, bytes + size);
    std::vector<DWORD> aligned((out.size() + 3) / 4);
    memcpy(aligned.data(), out.data(), out.size());
    return aligned;
}

// Runs the loop until `done` or `ms` have passed.
bool PumpUntil(const std::function<bool()>& done, DWORD ms)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (::GetTickCount() - start > ms) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void Pump(DWORD ms)
{
    const DWORD start = ::GetTickCount();
    PumpUntil([&] { return ::GetTickCount() - start >= ms; }, ms + 1000);
}

// The mouse through the system's input queue, at a screen point.
void Mouse(POINT p, DWORD flags = 0)
{
    const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dx = (p.x * 65535 + (cx - 1) / 2) / (cx - 1);
    in.mi.dy = (p.y * 65535 + (cy - 1) / 2) / (cy - 1);
    in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(1, &in, sizeof(in));
}

struct FontCase {
    const wchar_t* face;  // none: the template's own (Tahoma 8)
    WORD points;
};

// The time labels of both groups hold the longest time they show, in the template's font and in
// the dialog fonts of Windows. Segoe UI is not in Wine's prefix: Wine draws it with a font of its
// own choice, whose digits are at least as wide for its dialog units.
TEST(ProgressDialogTexts, TimeLabelsHoldTheLongestTime)
{
    InitEngineGlobals();
    const CString longest = FormatHms(kMaxLabelSeconds);
    const UINT labels[] = {IDC_TASK_ELAPSED, IDC_TASK_ETA, IDC_RUN_ELAPSED, IDC_RUN_ETA};
    const FontCase fonts[] = {{nullptr, 0}, {L"MS Shell Dlg", 8}, {L"Segoe UI", 9}};
    for (const FontCase& font : fonts) {
        SCOPED_TRACE(font.face ? testaudio::ToUtf8(font.face) : "template font");
        std::vector<DWORD> tmpl;
        ScriptedDialog<CConvProg> dlg;
        if (font.face) {
            tmpl = TemplateWithFont(IDD_CONV_PROG, font.face, font.points);
            dlg.InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATE>(tmpl.data()));
        }
        dlg.m_nMode = CONV_MODE_SPLIT;
        dlg.script = [&](ScriptedDialog<CConvProg>& d) {
            // A run without tasks: it finishes at once and leaves the labels to the test.
            EXPECT_TRUE(PumpUntil([&] { return d.Text(IDCANCEL) == L"Finish"; }));
            for (UINT id : labels) {
                for (const CString& time : {longest, FormatHms(0)}) {
                    d.SetText(id, time);
                    ExpectShownWhole(::GetDlgItem(d.m_hWnd, id), time.GetString());
                }
            }
            d.Click(IDCANCEL);
        };
        dlg.DoModal();
    }
}

class CutSectionTexts : public testing::Test {
protected:
    void SetUp() override
    {
        if (!AfxGetApp()) {
            app_.reset(new CWinApp(L"CutSectionTexts"));
            app_->SetRegistryKey(L"Sundral Tests");
        }
        savedTick_ = g_nTickFreq;
    }
    void TearDown() override { g_nTickFreq = savedTick_; }

    // Opens the dialog for a file of `seconds`, at the screen's top-left corner, once shown.
    void Run(UINT32 seconds, std::function<void(ScriptedDialog<CSection>&)> script)
    {
        ScriptedDialog<CSection> dlg;
        dlg.m_nCutLength = seconds;
        dlg.m_strFilePath = L"C:\\Music\\Song.mp3";
        dlg.script = [&](ScriptedDialog<CSection>& d) {
            d.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            ASSERT_TRUE(PumpUntil([&] { return d.IsWindowVisible() != FALSE; }));
            ::SetForegroundWindow(d.m_hWnd);
            Pump(50);
            script(d);
            d.Click(IDCANCEL);
        };
        dlg.DoModal();
    }

    // Expects the label to show `text` and to have room for it.
    static void ExpectWhole(ScriptedDialog<CSection>& d, UINT id, const std::wstring& text)
    {
        EXPECT_EQ(std::wstring(d.Text(id)), text);
        ExpectShownWhole(::GetDlgItem(d.m_hWnd, id), text);
    }

    std::unique_ptr<CWinApp> app_;
    short savedTick_ = 0;
};

// A file just short of a thousand hours: every time at its widest.
TEST_F(CutSectionTexts, LabelsHoldTheirWidestTimes)
{
    const UINT32 longest = 999 * 3600 + 59 * 60 + 59;
    Run(longest, [&](ScriptedDialog<CSection>& d) {
        ExpectWhole(d, IDC_SEC_END_TEXT, L"End Position: 999:59:59");
        ExpectWhole(d, IDC_SEC_LENGTH_TEXT, L"Cutting Length: 999:59:59");
        d.m_wndSlider.SetPos(int(longest));
        d.Click(IDC_SEC_SET_START);
        ExpectWhole(d, IDC_SEC_START_TEXT, L"Starting Position: 999:59:59");
        ExpectWhole(d, IDC_SEC_POSITION_TEXT, L"Current Position: 999:59:59");
    });
}

// The tick edit shows every frequency its spin offers whole, also with the caret at its end,
// where an edit too narrow for the text scrolls its first digit out of sight.
TEST_F(CutSectionTexts, TickEditShowsTheWidestFrequency)
{
    g_nTickFreq = 119;
    Run(3600, [&](ScriptedDialog<CSection>& d) {
        HWND edit = ::GetDlgItem(d.m_hWnd, IDC_SEC_TICK);
        RECT editRect = {};
        ::GetWindowRect(edit, &editRect);
        Mouse({editRect.left + 4, (editRect.top + editRect.bottom) / 2});
        Mouse({editRect.left + 4, (editRect.top + editRect.bottom) / 2}, MOUSEEVENTF_LEFTDOWN);
        Mouse({editRect.left + 4, (editRect.top + editRect.bottom) / 2}, MOUSEEVENTF_LEFTUP);
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == edit; }));
        PressKey(VK_UP);  // the spin's arrow key: 120, the most it offers
        ASSERT_TRUE(PumpUntil([&] { return d.Text(IDC_SEC_TICK) == L"120"; }));
        PressKey(VK_END);
        Pump(100);

        RECT format = {};
        ::SendMessageW(edit, EM_GETRECT, 0, LPARAM(&format));
        EXPECT_LT(TextWidth(edit, L"120"), format.right - format.left) << "room for the text and the caret";
        const LRESULT first = ::SendMessageW(edit, EM_POSFROMCHAR, 0, 0);
        EXPECT_GE(short(LOWORD(first)), format.left) << "the first digit is in sight";
    });
}

// The visible tooltip of this thread, if any.
HWND ShownTip()
{
    struct Found {
        HWND tip = nullptr;
    } found;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND h, LPARAM lp) -> BOOL {
            wchar_t cls[64] = L"";
            ::GetClassNameW(h, cls, 64);
            if (_wcsicmp(cls, TOOLTIPS_CLASSW) == 0 && ::IsWindowVisible(h) && !WindowText(h).empty()) {
                reinterpret_cast<Found*>(lp)->tip = h;
                return FALSE;
            }
            return TRUE;
        },
        LPARAM(&found));
    return found.tip;
}

// Hovering the slider and dragging its thumb, both tips show the position as the labels do
// (hh:mm:ss), whole.
TEST_F(CutSectionTexts, SliderTipsShowTheTimeWhole)
{
    Run(72000, [&](ScriptedDialog<CSection>& d) {
        d.m_wndSlider.SetPos(36005);
        RECT thumb = {};
        d.m_wndSlider.SendMessage(TBM_GETTHUMBRECT, 0, LPARAM(&thumb));
        ::MapWindowPoints(d.m_wndSlider.m_hWnd, nullptr, reinterpret_cast<POINT*>(&thumb), 2);
        const POINT grip = {(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};

        // Hover beside the thumb until the tip comes up.
        Mouse({grip.x - 40, grip.y});
        Pump(50);
        Mouse({grip.x - 41, grip.y});
        HWND tip = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (tip = ShownTip()) != nullptr; })) << "no tip on hovering";
        EXPECT_EQ(WindowText(tip), L"10:00:05");
        ExpectShownWhole(tip, WindowText(tip));

        // Press on the thumb and drag it to the right.
        Mouse(grip);
        Pump(50);
        Mouse(grip, MOUSEEVENTF_LEFTDOWN);
        ASSERT_TRUE(PumpUntil([&] { return ::GetCapture() == d.m_wndSlider.m_hWnd; })) << "the thumb is taken";
        for (int dx = 10; dx <= 60; dx += 10) {
            Mouse({grip.x + dx, grip.y});
            Pump(30);
        }
        HWND dragTip = HWND(d.m_wndSlider.SendMessage(TBM_GETTOOLTIPS));
        ASSERT_TRUE(PumpUntil([&] { return d.m_wndSlider.GetPos() > 36005 && ::IsWindowVisible(dragTip); }));
        const std::wstring shown = FormatHms(d.m_wndSlider.GetPos()).GetString();
        EXPECT_EQ(WindowText(dragTip), shown);
        EXPECT_EQ(std::wstring(d.Text(IDC_SEC_POSITION_TEXT)), L"Current Position: " + shown);
        ExpectShownWhole(dragTip, WindowText(dragTip));
        Mouse({grip.x + 60, grip.y}, MOUSEEVENTF_LEFTUP);
        Pump(50);
    });
}

}  // namespace
