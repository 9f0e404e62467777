// What a run shows on the main window's taskbar button.
#include <gtest/gtest.h>
#include <windows.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "AppGlobals.h"
#include "ConvProg.h"
#include "FakeTaskbar.h"

namespace {

const UINT_PTR kDriveTimer = 4712;

// Runs a script of steps on its own timer: a step runs at each tick until it returns true.
class TaskbarConvProg : public CConvProg {
public:
    std::vector<std::function<bool()>> steps;
    void Click(int id) { SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(::GetDlgItem(m_hWnd, id))); }

protected:
    BOOL OnInitDialog() override
    {
        const BOOL r = CConvProg::OnInitDialog();
        SetTimer(kDriveTimer, 20, nullptr);
        return r;
    }
    afx_msg void OnTimer(UINT_PTR id)
    {
        if (id != kDriveTimer) {
            CConvProg::OnTimer(id);
            return;
        }
        if (m_next < steps.size() && steps[m_next]()) ++m_next;
    }
    DECLARE_MESSAGE_MAP()

private:
    size_t m_next = 0;
};

BEGIN_MESSAGE_MAP(TaskbarConvProg, CConvProg)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(Taskbar, FollowsTheRunOnTheMainWindowsButton)
{
    FakeTaskbar taskbar;
    CWnd mainWnd;
    HWND main = CreateWindowExW(0, L"STATIC", L"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    mainWnd.Attach(main);
    g_pMainWnd = &mainWnd;
    g_pTaskbarList = &taskbar;
    // The first cancel question is answered No, the later ones Yes.
    int questions = 0;
    CAfxMessageBoxHookScope hook([&](HWND, LPCTSTR, LPCTSTR, UINT) { return questions++ ? IDYES : IDNO; });

    std::vector<std::wstring> atError, atPause, atNo, atResume;
    {
        TaskbarConvProg dlg;  // no tasks: the worker finds nothing to do for half a second
        dlg.m_nMode = CONV_MODE_SPLIT;
        dlg.steps = {
            [&] {
                dlg.SendMessage(WM_CONV_LOG, WPARAM(new CString(L"broken")), LOG_ERROR);
                atError = taskbar.calls;
                dlg.Click(IDC_PAUSE_OR_OPEN);
                atPause = taskbar.calls;
                dlg.Click(IDCANCEL);  // answered No: the paused run goes on
                atNo = taskbar.calls;
                dlg.Click(IDC_PAUSE_OR_OPEN);
                dlg.Click(IDC_PAUSE_OR_OPEN);
                atResume = taskbar.calls;
                dlg.Click(IDCANCEL);  // answered Yes
                return true;
            },
        };
        dlg.DoModal();
    }
    const std::vector<std::wstring> all = taskbar.calls;
    {
        // A finished run ends at 100 of 100.
        TaskbarConvProg dlg;  // no tasks: finishes at once
        dlg.m_nMode = CONV_MODE_SPLIT;
        taskbar.calls.clear();
        dlg.steps = {[&] {
            CString text;
            dlg.GetDlgItemText(IDCANCEL, text);
            if (text != L"Finish") return false;
            dlg.Click(IDCANCEL);
            return true;
        }};
        dlg.DoModal();
    }
    const std::vector<std::wstring> finished = taskbar.calls;

    g_pTaskbarList = nullptr;
    g_pMainWnd = nullptr;
    mainWnd.Detach();
    DestroyWindow(main);

    const std::wstring normal = L"state " + std::to_wstring(TBPF_NORMAL);
    const std::wstring error = L"state " + std::to_wstring(TBPF_ERROR);
    const std::wstring paused = L"state " + std::to_wstring(TBPF_PAUSED);
    const std::wstring aborting = L"state " + std::to_wstring(TBPF_INDETERMINATE);
    const std::wstring none = L"state " + std::to_wstring(TBPF_NOPROGRESS);
    ASSERT_FALSE(atError.empty());
    EXPECT_EQ(normal, atError.front()) << "the dialog opens with normal progress";
    EXPECT_EQ(error, atError.back());
    EXPECT_EQ(paused, atPause.back());
    EXPECT_EQ(normal, atNo.back());
    EXPECT_EQ(normal, atResume.back());
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(aborting, all[all.size() - 2]);
    EXPECT_EQ(none, all.back()) << "the dialog clears the button when it goes";
    EXPECT_EQ(main, taskbar.lastWindow);

    ASSERT_GE(finished.size(), 2u);
    EXPECT_EQ(L"value 100/100", finished[finished.size() - 2]);
    EXPECT_EQ(none, finished.back());
}

}  // namespace
