// The busy indicator and the about box.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <thread>

#include "AppGlobals.h"
#include "Processing.h"

namespace {

// Serves this thread's messages for `ms`, or until `done` says so.
template <typename Pred>
bool PumpUntil(DWORD ms, Pred done)
{
    // The elapsed time is an unsigned difference, so it stays correct if the tick count wraps
    // during the wait. After the time is up, done() is asked once more, so a condition that came
    // true during the last 5 ms sleep still returns true.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) return true;
        Sleep(5);
    }
    return done();
}
// Serves messages for the whole period, because the predicate never says stop.
void Pump(DWORD ms)
{
    PumpUntil(ms, [] { return false; });
}

class BusyIndicator : public testing::Test {
protected:
    void SetUp() override
    {
        // A plain popup at 100,100 sized 800 by 600 serves as the owner whose centre the indicator
        // must match.
        owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 100, 100, 800, 600, nullptr, nullptr,
                                nullptr, nullptr);
        ownerWnd.Attach(owner);
        // The indicator is created hidden and with no parent. ASSERT here stops the test before
        // any busy period starts.
        ASSERT_TRUE(dlg.CreateIndicator(nullptr));
        cancels = 0;
        // Counts how often the indicator asks the work to stop; the tests compare it with 0 or 1.
        dlg.m_onCancel = [this] { ++cancels; };
        // The busy flag is global, so it is cleared on both set-up and tear-down to keep one
        // test's state out of the next.
        g_bBusy = FALSE;
    }
    void TearDown() override
    {
        dlg.DestroyWindow();
        // The handle is released from ownerWnd before the raw window is destroyed by its handle.
        ownerWnd.Detach();
        DestroyWindow(owner);
        g_bBusy = FALSE;
    }
    bool Visible() { return dlg.IsWindowVisible() != FALSE; }
    // Begin and end run on another thread, as the loading thread runs them.
    void OnOtherThread(void (CProcessing::*fn)(CWnd*), CWnd* arg)
    {
        // The thread is joined at once, so the call has finished before the test goes on and the
        // by-reference capture stays valid.
        std::thread t([&] { (dlg.*fn)(arg); });
        t.join();
    }
    void EndOnOtherThread()
    {
        std::thread t([&] { dlg.EndBusy(); });
        t.join();
    }

    CProcessing dlg;
    HWND owner = nullptr;
    CWnd ownerWnd;
    int cancels = 0;
};

TEST_F(BusyIndicator, ShowsOnlyAfterHalfASecondCentredOverItsOwner)
{
    EXPECT_FALSE(Visible());
    EXPECT_TRUE(dlg.m_progress.GetStyle() & PBS_MARQUEE);

    OnOtherThread(&CProcessing::BeginBusy, &ownerWnd);
    EXPECT_TRUE(g_bBusy);
    // At 250 ms the half-second delay has not run out, so the window must still be hidden.
    Pump(250);
    EXPECT_FALSE(Visible()) << "shown before half a second";
    EXPECT_TRUE(PumpUntil(2000, [&] { return Visible(); }));

    CString title;
    dlg.GetWindowText(title);
    EXPECT_TRUE(title.IsEmpty());
    CRect mine, outer;
    dlg.GetWindowRect(&mine);
    GetWindowRect(owner, &outer);
    EXPECT_NEAR(outer.CenterPoint().x, mine.CenterPoint().x, 2);
    EXPECT_NEAR(outer.CenterPoint().y, mine.CenterPoint().y, 2);

    EndOnOtherThread();
    // EndBusy clears the flag at once, but hiding needs this thread's messages, hence the pump
    // that follows.
    EXPECT_FALSE(g_bBusy);
    EXPECT_TRUE(PumpUntil(1000, [&] { return !Visible(); }));
}

TEST_F(BusyIndicator, ShortBusyPeriodNeverShowsIt)
{
    OnOtherThread(&CProcessing::BeginBusy, &ownerWnd);
    // 100 ms of busy time ends well before the half-second threshold; the 900 ms watch then covers
    // the moment it would have appeared.
    Pump(100);
    EndOnOtherThread();
    bool shown = false;
    PumpUntil(900, [&] {
        shown = shown || Visible();
        return false;
    });
    EXPECT_FALSE(shown);
    EXPECT_FALSE(g_bBusy);
}

TEST_F(BusyIndicator, CancelStopsTheWorkAndEndClearsBusy)
{
    OnOtherThread(&CProcessing::BeginBusy, &ownerWnd);
    ASSERT_TRUE(PumpUntil(2000, [&] { return Visible(); }));

    // The Cancel button stops the work; the busy end hides the indicator.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUSY_CANCEL, BN_CLICKED), LPARAM(dlg.GetDlgItem(IDC_BUSY_CANCEL)->GetSafeHwnd()));
    EXPECT_EQ(1, cancels);
    // Cancel only stops the work; the busy flag stays set until EndBusy runs.
    EXPECT_TRUE(g_bBusy);
    EndOnOtherThread();
    EXPECT_TRUE(PumpUntil(1000, [&] { return !Visible(); }));
    EXPECT_FALSE(g_bBusy) << "the program would refuse every command after a cancelled load";

    // Closing and Esc stop the work and hide the one reused window without destroying it.
    struct Case {
        const char* what;
        UINT msg;
        WPARAM wp;
    };
    // The close box arrives as WM_CLOSE and Esc as the IDCANCEL command.
    const Case cases[] = {{"close box", WM_CLOSE, 0}, {"Esc", WM_COMMAND, IDCANCEL}};
    for (const auto& c : cases) {
        cancels = 0;
        OnOtherThread(&CProcessing::BeginBusy, &ownerWnd);
        ASSERT_TRUE(PumpUntil(2000, [&] { return Visible(); })) << c.what;
        dlg.SendMessage(c.msg, c.wp, 0);
        Pump(50);
        EXPECT_EQ(1, cancels) << c.what;
        EXPECT_FALSE(Visible()) << c.what;
        // The window is only hidden, so the next BeginBusy reuses the same handle.
        EXPECT_TRUE(IsWindow(dlg.GetSafeHwnd())) << c.what;
        EndOnOtherThread();
        Pump(50);
        EXPECT_FALSE(g_bBusy) << c.what;
    }
}

TEST_F(BusyIndicator, CancelThatArrivesAfterTheEndChangesNothing)
{
    // The click was queued while the loading thread ended the busy period.
    OnOtherThread(&CProcessing::BeginBusy, &ownerWnd);
    ASSERT_TRUE(PumpUntil(2000, [&] { return Visible(); }));
    EndOnOtherThread();
    ASSERT_FALSE(g_bBusy);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUSY_CANCEL, BN_CLICKED), LPARAM(dlg.GetDlgItem(IDC_BUSY_CANCEL)->GetSafeHwnd()));
    dlg.SendMessage(WM_CLOSE, 0, 0);
    Pump(50);
    EXPECT_FALSE(g_bBusy) << "Split, Join and drops would do nothing from now on";
    // With no busy period open, neither the click nor WM_CLOSE may reach the cancel callback.
    EXPECT_EQ(0, cancels) << "no busy period is open to stop";
    EXPECT_FALSE(Visible());

    // The next busy period is served as usual.
    OnOtherThread(&CProcessing::BeginBusy, &ownerWnd);
    // Cancel is sent straight after BeginBusy, before the indicator has had time to show, and must
    // still reach the work.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUSY_CANCEL, BN_CLICKED), LPARAM(dlg.GetDlgItem(IDC_BUSY_CANCEL)->GetSafeHwnd()));
    EXPECT_EQ(1, cancels);
    EXPECT_TRUE(g_bBusy);
    EndOnOtherThread();
    EXPECT_FALSE(g_bBusy);
}

TEST(AboutBox, ShowsTheProductAndItsLinks)
{
    CAboutDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_ABOUTBOX, nullptr));
    CString title, home, support;
    dlg.GetWindowText(title);
    EXPECT_EQ(CString(L"About Sundral"), title);
    EXPECT_EQ(dlg.m_linkHomepage.GetSafeHwnd(), ::GetDlgItem(dlg.GetSafeHwnd(), IDC_HOMEPAGE_LINK));
    EXPECT_EQ(dlg.m_linkSupport.GetSafeHwnd(), ::GetDlgItem(dlg.GetSafeHwnd(), IDC_SUPPORT_LINK));
    dlg.GetDlgItemText(IDC_HOMEPAGE_LINK, home);
    dlg.GetDlgItemText(IDC_SUPPORT_LINK, support);
    EXPECT_EQ(CString(g_pszHomepage), home);
    EXPECT_EQ(CString(g_pszSupportMail), support);
    EXPECT_EQ(CString(g_pszHomepage), dlg.m_linkHomepage.GetURL());
    // The support link opens a mail to the shown address: its URL is that address with a mailto:
    // prefix.
    EXPECT_EQ(CString(L"mailto:") + g_pszSupportMail, dlg.m_linkSupport.GetURL());
    dlg.DestroyWindow();
}

}  // namespace
