// The cut-section dialog opened in-process and driven as the user would: the slider, the step and
// Set buttons, the labels they update, the tick spin, Play and OK.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "AppGlobals.h"
#include "DialogScript.h"
#include "MouseInput.h"
#include "Screenshot.h"
#include "Section.h"
#include "Settings.h"
#include "StoredPlacementCases.h"

namespace {

using SectionDlg = ScriptedDialog<CSection>;

// Where the dialog keeps its size and place.
const wchar_t kPlacementEntry[] = L"{DF40821B-C375-4512-B6F6-280CD34D3781}";

struct Box {
    CString text, caption;
    UINT type;
};

struct Opened {
    HWND hwnd;
    CString verb, file;
};
std::vector<Opened> g_opened;
INT_PTR g_openResult = 42;

HINSTANCE FakeShellOpen(HWND hwnd, LPCWSTR verb, LPCWSTR file)
{
    g_opened.push_back({hwnd, verb ? verb : L"", file ? file : L""});
    return reinterpret_cast<HINSTANCE>(g_openResult);
}

class SectionDialog : public testing::Test {
protected:
    void SetUp() override
    {
        // The dialog keeps its placement in the application's profile, as in the program.
        if (!AfxGetApp()) {
            app_.reset(new CWinApp(L"SectionDialogTest"));
            app_->SetRegistryKey(L"Sundral Tests");
        }
        savedTick_ = g_nTickFreq;
        savedOpen_ = g_pfnShellOpen;
        g_pfnShellOpen = FakeShellOpen;
        g_opened.clear();
        g_openResult = 42;
        g_nTickFreq = 10;
    }
    void TearDown() override
    {
        g_nTickFreq = savedTick_;
        g_pfnShellOpen = savedOpen_;
    }

    // Opens the dialog for a file of `seconds` and runs the script in it.
    INT_PTR Run(UINT32 seconds, std::function<void(SectionDlg&)> script)
    {
        dlg_.reset(new SectionDlg);
        dlg_->m_nCutLength = seconds;
        dlg_->m_strFilePath = L"C:\\Music\\Song.mp3";
        dlg_->script = std::move(script);
        return dlg_->DoModal();
    }
    static void MoveTo(SectionDlg& d, int seconds) { d.m_wndSlider.SetPos(seconds); }
    static int Tics(SectionDlg& d) { return int(d.m_wndSlider.SendMessage(TBM_GETNUMTICS)); }

    std::unique_ptr<CWinApp> app_;
    std::unique_ptr<SectionDlg> dlg_;
    short savedTick_ = 0;
    HINSTANCE (*savedOpen_)(HWND, LPCWSTR, LPCWSTR) = nullptr;
    std::vector<Box> boxes_;
    CAfxMessageBoxHookScope hook_{[this](HWND, LPCTSTR text, LPCTSTR caption, UINT type) {
        boxes_.push_back({text, caption, type});
        return IDOK;
    }};
};

TEST_F(SectionDialog, OpensWithTheWholeFileSelected)
{
    EXPECT_EQ(IDCANCEL, Run(3725, [](SectionDlg& d) {
        EXPECT_EQ(d.Title(), L"Select Cutting Section:  C:\\Music\\Song.mp3    Length: 01:02:05");
        EXPECT_EQ(d.Text(IDC_SEC_START_TEXT), L"Starting Position: 00:00:00");
        EXPECT_EQ(d.Text(IDC_SEC_END_TEXT), L"End Position: 01:02:05");
        EXPECT_EQ(d.Text(IDC_SEC_LENGTH_TEXT), L"Cutting Length: 01:02:05");
        EXPECT_EQ(d.Text(IDC_SEC_POSITION_TEXT), L"Current Position: 00:00:00");
        EXPECT_EQ(d.Text(IDC_SEC_TICK), L"10");
        EXPECT_EQ(d.m_wndSlider.GetRangeMax(), 3725);
        int selStart = -1, selEnd = -1;
        d.m_wndSlider.GetSelection(selStart, selEnd);
        EXPECT_EQ(selStart, 0);
        EXPECT_EQ(selEnd, 3725);
        d.Click(IDCANCEL);
    }));
}

// Widened with the grip (real mouse drags), the dialog shows what a complete repaint at that size
// shows: the step, Set, OK and Cancel buttons and whole labels.
TEST_F(SectionDialog, WidenedEverythingIsDrawnAgain)
{
    std::vector<int> stale;
    Run(3725, [&](SectionDlg& d) {
        mouseinput::PumpQueue();
        for (int dx : {200, 100}) {
            CRect before, after, grip;
            d.GetWindowRect(&before);
            d.m_grip.GetWindowRect(&grip);
            const CPoint from(grip.right - 4, grip.bottom - 4);
            MouseDrag(from, CPoint(from.x + dx, from.y));
            d.GetWindowRect(&after);
            EXPECT_EQ(after.Width(), before.Width() + dx) << "the grip widened the dialog";
            stale.push_back(CountStalePixels(d.m_hWnd, dx == 200 ? L"SectionWidened" : L"SectionWidenedMore"));
        }
    });
    ASSERT_EQ(stale.size(), 2u);
    for (int n : stale) EXPECT_LT(n, 30);
    // Later tests open the dialog at its first size again.
    storedplacement::ForgetDialogPlacement(kPlacementEntry);
}

// Stored placements that would open the dialog lost (too small, reversed, from a larger desktop,
// mostly off the screen) open it at its minimum size and on the screen; a sound one is kept.
TEST_F(SectionDialog, StoredPlacementsOpenOnTheScreen)
{
    storedplacement::ForgetDialogPlacement(kPlacementEntry);
    storedplacement::Limits limits = {};
    Run(3725, [&](SectionDlg& d) {
        limits = storedplacement::TrackLimits(d.m_hWnd);
        d.Click(IDCANCEL);
    });
    const RECT work = storedplacement::PrimaryWorkArea();
    ASSERT_LE(limits.min.cx + 80, work.right - work.left) << "the test needs a screen wider than the dialog";
    for (const storedplacement::Case& c : storedplacement::Cases()) {
        ASSERT_TRUE(storedplacement::StoreDialogPlacement(kPlacementEntry, c.stored(work, limits.min)));
        std::wstring wrong = L"not opened";
        Run(3725, [&](SectionDlg& d) {
            CRect shown;
            d.GetWindowRect(&shown);
            wrong = storedplacement::Check(c, shown, storedplacement::WorkAreaOf(d.m_hWnd), limits);
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(wrong, L"") << c.name;
    }
    storedplacement::ForgetDialogPlacement(kPlacementEntry);
}

TEST_F(SectionDialog, ZeroSecondFileIsAnInvalidSection)
{
    EXPECT_EQ(IDCANCEL, Run(0, [](SectionDlg& d) {
        d.Click(IDOK);
        EXPECT_TRUE(d.Open());
        d.Click(IDCANCEL);
    }));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, L"Invalid Cutting Section!");
    EXPECT_EQ(boxes_[0].caption, L"Error!");
    EXPECT_EQ(boxes_[0].type, UINT(MB_ICONERROR));
}

// Setting the start after the end (or the end before the start) swaps them; OK hands back the
// section and the tick frequency.
TEST_F(SectionDialog, SetStartAndSetEndSwapWhenCrossed)
{
    EXPECT_EQ(IDOK, Run(300, [](SectionDlg& d) {
        MoveTo(d, 60);
        d.Click(IDC_SEC_SET_END);
        MoveTo(d, 90);
        d.Click(IDC_SEC_SET_START);
        EXPECT_EQ(d.Text(IDC_SEC_START_TEXT), L"Starting Position: 00:01:00");
        EXPECT_EQ(d.Text(IDC_SEC_END_TEXT), L"End Position: 00:01:30");
        EXPECT_EQ(d.Text(IDC_SEC_LENGTH_TEXT), L"Cutting Length: 00:00:30");
        int selStart = -1, selEnd = -1;
        d.m_wndSlider.GetSelection(selStart, selEnd);
        EXPECT_EQ(selStart, 60);
        EXPECT_EQ(selEnd, 90);

        MoveTo(d, 20);
        d.Click(IDC_SEC_SET_END);
        EXPECT_EQ(d.Text(IDC_SEC_START_TEXT), L"Starting Position: 00:00:20");
        EXPECT_EQ(d.Text(IDC_SEC_END_TEXT), L"End Position: 00:01:00");
        EXPECT_EQ(d.Text(IDC_SEC_LENGTH_TEXT), L"Cutting Length: 00:00:40");

        MoveTo(d, 20);
        d.Click(IDC_SEC_SET_END);  // start = end: not a section
        d.Click(IDOK);
        EXPECT_TRUE(d.Open());
        MoveTo(d, 45);
        d.Click(IDC_SEC_SET_END);
        d.Click(IDOK);
    }));
    EXPECT_EQ(dlg_->m_nStart, 20u);
    EXPECT_EQ(dlg_->m_nCutLength, 25u);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, L"Invalid Cutting Section!");
}

// A 20-hour file: positions past 65,535 s show as they are, whether reached by the buttons or
// by a scroll message, which carries only 16 bits of the position.
TEST_F(SectionDialog, PositionsPastSixteenBitsShowTheRightTime)
{
    Run(72000, [](SectionDlg& d) {
        MoveTo(d, 65535);
        d.Click(IDC_SEC_PLUS_SEC);
        EXPECT_EQ(d.Text(IDC_SEC_POSITION_TEXT), L"Current Position: 18:12:16");
        EXPECT_EQ(d.m_wndSlider.GetPos(), 65536);

        MoveTo(d, 70000);
        d.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 70000 & 0xFFFF), LPARAM(d.m_wndSlider.GetSafeHwnd()));
        EXPECT_EQ(d.Text(IDC_SEC_POSITION_TEXT), L"Current Position: 19:26:40");

        MoveTo(d, 71990);
        d.Click(IDC_SEC_PLUS_MIN);  // the slider stops at its end
        EXPECT_EQ(d.Text(IDC_SEC_POSITION_TEXT), L"Current Position: 20:00:00");
        d.Click(IDC_SEC_SET_START);
        EXPECT_EQ(d.Text(IDC_SEC_START_TEXT), L"Starting Position: 20:00:00");

        MoveTo(d, 30);
        d.Click(IDC_SEC_MINUS_MIN);  // and at its start
        EXPECT_EQ(d.Text(IDC_SEC_POSITION_TEXT), L"Current Position: 00:00:00");
        d.Click(IDC_SEC_PLUS_SEC);
        d.Click(IDC_SEC_MINUS_SEC);
        d.Click(IDC_SEC_PLUS_MIN);
        EXPECT_EQ(d.Text(IDC_SEC_POSITION_TEXT), L"Current Position: 00:01:00");
        d.Click(IDCANCEL);
    });
}

// The tick spin redraws the ticks at once; only OK stores it, kept to 1..120.
TEST_F(SectionDialog, TickSpinChangesTheTicksAndOkStoresIt)
{
    Run(300, [](SectionDlg& d) {
        const int every10 = Tics(d);
        d.m_wndTickSpin.SetPos32(30);
        EXPECT_EQ(d.Text(IDC_SEC_TICK), L"30");
        EXPECT_LT(Tics(d), every10);
        EXPECT_EQ(Tics(d), 11);  // 0, 30, ..., 300
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(g_nTickFreq, 10);

    struct Case {
        const wchar_t* typed;
        short stored;
    } cases[] = {{L"30", 30}, {L"500", 120}, {L"0", 1}};
    for (const Case& c : cases) {
        g_nTickFreq = 10;
        EXPECT_EQ(IDOK, Run(300, [&](SectionDlg& d) {
            d.SetText(IDC_SEC_TICK, c.typed);
            d.Click(IDOK);
        })) << c.typed;
        EXPECT_EQ(g_nTickFreq, c.stored) << c.typed;
    }
}

TEST_F(SectionDialog, TickFrequencyFromTheSettingsIsKeptInRange)
{
    struct Case {
        short stored;
        const wchar_t* shown;
    } cases[] = {{500, L"120"}, {0, L"1"}, {-4, L"1"}};
    for (const Case& c : cases) {
        g_nTickFreq = c.stored;
        Run(300, [&](SectionDlg& d) {
            EXPECT_EQ(d.Text(IDC_SEC_TICK), c.shown) << c.stored;
            d.Click(IDOK);
        });
    }
    EXPECT_EQ(g_nTickFreq, 1);
}

TEST_F(SectionDialog, PlayOpensTheFileWithItsApplication)
{
    Run(300, [](SectionDlg& d) {
        d.Click(IDC_SEC_PLAY);
        g_openResult = SE_ERR_NOASSOC;
        d.Click(IDC_SEC_PLAY);
        g_openResult = SE_ERR_FNF;  // other failures say nothing
        d.Click(IDC_SEC_PLAY);
        d.Click(IDCANCEL);
    });
    ASSERT_EQ(g_opened.size(), 3u);
    EXPECT_EQ(g_opened[0].verb, L"open");
    EXPECT_EQ(g_opened[0].file, L"C:\\Music\\Song.mp3");
    EXPECT_EQ(g_opened[0].hwnd, g_opened[1].hwnd);
    EXPECT_NE(g_opened[0].hwnd, HWND(nullptr));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, L"There is no application associated with the given file name extension.");
    EXPECT_EQ(boxes_[0].type, UINT(MB_ICONEXCLAMATION));
}

// The slider's tip shows the position under the thumb; ids without a string have no tip.
TEST_F(SectionDialog, SliderTipShowsThePosition)
{
    Run(72000, [](SectionDlg& d) {
        d.m_wndSlider.SetPos(70000);
        NMTTDISPINFOW info = {};
        info.hdr.hwndFrom = d.m_hWndToolTip ? d.m_hWndToolTip : d.m_hWnd;
        info.hdr.idFrom = UINT_PTR(d.m_wndSlider.GetSafeHwnd());
        info.hdr.code = TTN_GETDISPINFOW;
        info.uFlags = TTF_IDISHWND;
        d.SendMessage(WM_NOTIFY, 0, LPARAM(&info));
        EXPECT_STREQ(info.lpszText, L"19:26:40");

        NMTTDISPINFOW other = {};
        other.hdr = info.hdr;
        other.hdr.idFrom = UINT_PTR(::GetDlgItem(d.m_hWnd, IDC_SEC_PLAY));
        other.uFlags = TTF_IDISHWND;
        d.SendMessage(WM_NOTIFY, 0, LPARAM(&other));
        EXPECT_EQ(other.lpszText, nullptr);
        EXPECT_EQ(other.szText[0], L'\0');
        d.Click(IDCANCEL);
    });
}

// Wider, the slider stretches and the buttons keep their place relative to the middle; the
// dialog gets neither smaller than it opened nor taller.
TEST_F(SectionDialog, WiderDialogStretchesTheSlider)
{
    Run(300, [](SectionDlg& d) {
        auto rectOf = [&](int id) {
            RECT r;
            ::GetWindowRect(::GetDlgItem(d.m_hWnd, id), &r);
            ::MapWindowPoints(nullptr, d.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            return r;
        };
        RECT window, client;
        d.GetWindowRect(&window);
        d.GetClientRect(&client);
        const RECT slider = rectOf(IDC_SEC_SLIDER), ok = rectOf(IDOK), tick = rectOf(IDC_SEC_TICK);
        const int w = window.right - window.left, h = window.bottom - window.top;

        d.SetWindowPos(nullptr, 0, 0, w + 200, h + 100, SWP_NOMOVE | SWP_NOZORDER);
        RECT now;
        d.GetWindowRect(&now);
        EXPECT_EQ(now.right - now.left, w + 200);
        EXPECT_EQ(now.bottom - now.top, h);
        const RECT slider2 = rectOf(IDC_SEC_SLIDER), ok2 = rectOf(IDOK), tick2 = rectOf(IDC_SEC_TICK);
        EXPECT_EQ(slider2.right - slider2.left, slider.right - slider.left + 200);
        EXPECT_EQ(ok2.right - ok2.left, ok.right - ok.left);
        const double ratio = (ok.left + ok.right) / 2.0 / client.right;
        d.GetClientRect(&client);
        EXPECT_NEAR((ok2.left + ok2.right) / 2.0, ratio * client.right, 2.0);
        EXPECT_EQ(tick2.left, tick.left);

        d.SetWindowPos(nullptr, 0, 0, w - 100, h - 30, SWP_NOMOVE | SWP_NOZORDER);
        d.GetWindowRect(&now);
        EXPECT_EQ(now.right - now.left, w);
        EXPECT_EQ(now.bottom - now.top, h);
        d.Click(IDCANCEL);
    });
}

} // namespace
