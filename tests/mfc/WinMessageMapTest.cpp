// Message maps: dispatch, chaining to base maps, reflection, command-state updates, the
// creation hook and the PreTranslateMessage walk.
#include "afxwin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WinDialogTemplate.h"

namespace {

// Shared record of handler calls. Each test clears it before the steps it checks, because the
// order of the entries is what gets compared.
std::vector<std::string> g_log;

const UINT WM_TEST_BASE = WM_APP + 1;
const UINT WM_TEST_BOTH = WM_APP + 2;
const UINT WM_TEST_DERIVED = WM_APP + 3;
// The value is only known at run time, so the derived map uses ON_REGISTERED_MESSAGE, which reads
// this variable rather than a constant.
UINT g_registered = ::RegisterWindowMessageW(L"SundralWinMessageMapTest");

CRect PopupRect() { return CRect(10, 10, 210, 160); }

class CBaseWindow : public CWnd {
public:
    // Creates a hidden top-level popup (no WS_VISIBLE) at PopupRect. It needs no parent and no
    // registered class name.
    BOOL CreatePopup() { return CreateEx(0, nullptr, L"test", WS_POPUP, PopupRect(), nullptr, 0); }
    BOOL PreCreateWindow(CREATESTRUCT& cs) override
    {
        g_log.push_back("PreCreateWindow");
        return CWnd::PreCreateWindow(cs);
    }
    void PreSubclassWindow() override { g_log.push_back("PreSubclassWindow"); }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        g_log.push_back("OnCreate");
        return CWnd::OnCreate(cs);
    }
    // Returns 100 plus wParam. Sending WM_TEST_BASE with wParam 5 therefore gives the 105 that the
    // cases table expects.
    afx_msg LRESULT OnBase(WPARAM w, LPARAM) { return 100 + (LRESULT)w; }
    afx_msg LRESULT OnBoth(WPARAM, LPARAM) { return 1; }
    afx_msg void OnCommandA() { g_log.push_back("base:A"); }
    afx_msg void OnSize(UINT type, int cx, int cy)
    {
        g_log.push_back("OnSize " + std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy));
        CWnd::OnSize(type, cx, cy);
    }
    DECLARE_MESSAGE_MAP()
};

// Base map: creation and size handlers, two private messages, and command 1001. The derived
// class's map chains to this one.
BEGIN_MESSAGE_MAP(CBaseWindow, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_MESSAGE(WM_TEST_BASE, OnBase)
    ON_MESSAGE(WM_TEST_BOTH, OnBoth)
    ON_COMMAND(1001, OnCommandA)
END_MESSAGE_MAP()

class CDerivedWindow : public CBaseWindow {
protected:
    // This returns 2 while the base's OnBoth returns 1. Since the derived map is searched before
    // the base map, a send of WM_TEST_BOTH yields 2.
    afx_msg LRESULT OnBoth(WPARAM, LPARAM) { return 2; }
    // GetCurrentMessage returns the MSG being dispatched. The handler returns 3 only when that is
    // WM_TEST_DERIVED and -3 otherwise, so a wrong current message shows in the result.
    afx_msg LRESULT OnDerived(WPARAM, LPARAM)
    {
        // The handler sees the message it is handling.
        return GetCurrentMessage()->message == WM_TEST_DERIVED ? 3 : -3;
    }
    afx_msg LRESULT OnRegistered(WPARAM, LPARAM) { return 4; }
    // Receives the command id from the inclusive range 2000 to 2009. Id 2010 falls outside and
    // logs nothing.
    afx_msg void OnRange(UINT id) { g_log.push_back("range:" + std::to_string(id)); }
    afx_msg void OnButton() { g_log.push_back("button"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedWindow, CBaseWindow)
    ON_MESSAGE(WM_TEST_BOTH, OnBoth)
    ON_MESSAGE(WM_TEST_DERIVED, OnDerived)
    ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
    ON_COMMAND_RANGE(2000, 2009, OnRange)
    ON_BN_CLICKED(3000, OnButton)
END_MESSAGE_MAP()

TEST(WinMessageMap, CreationHookRunsPreCreateAndPreSubclassBeforeCreate)
{
    g_log.clear();
    CBaseWindow wnd;
    ASSERT_TRUE(wnd.CreatePopup());
    // Later creation messages may add more entries, so only the first three are checked, and their
    // order is fixed.
    ASSERT_GE(g_log.size(), 3u);
    EXPECT_EQ(g_log[0], "PreCreateWindow");
    EXPECT_EQ(g_log[1], "PreSubclassWindow");
    EXPECT_EQ(g_log[2], "OnCreate");
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    // Because the object is in the permanent map, FromHandle returns the same object rather than a
    // temporary wrapper.
    EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
    // The handle is kept before DestroyWindow so the map can still be queried for it once m_hWnd
    // is cleared.
    HWND h = wnd.m_hWnd;
    wnd.DestroyWindow();
    EXPECT_EQ(wnd.m_hWnd, nullptr) << "WM_NCDESTROY detaches the object";
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST(WinMessageMap, DispatchPrefersDerivedEntriesAndChainsToBase)
{
    CDerivedWindow wnd;
    ASSERT_TRUE(wnd.CreatePopup());
    struct Case {
        UINT msg;
        WPARAM w;
        LRESULT expected;
    } cases[] = {
        {WM_TEST_BASE, 5, 105},   // only the base maps it
        {WM_TEST_BOTH, 0, 2},     // the derived entry wins
        {WM_TEST_DERIVED, 0, 3},  // derived only, GetCurrentMessage matches
        {g_registered, 0, 4},     // registered message
        {WM_APP + 50, 0, 0},      // unmapped: default procedure
    };
    // Each failure is tagged with the message number through the streamed c.msg.
    for (const Case& c : cases) EXPECT_EQ(wnd.SendMessage(c.msg, c.w), c.expected) << c.msg;

    g_log.clear();
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(1001, 0), 0);  // menu command handled by the base
    // A high word of 1 marks the command as coming from an accelerator. The range handler still
    // runs for id 2004.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(2004, 1), 0);  // accelerator inside the range
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(2010, 0), 0);  // outside the range
    EXPECT_EQ(g_log, (std::vector<std::string>{"base:A", "range:2004"}));

    CButton button;
    ASSERT_TRUE(button.Create(L"b", WS_CHILD, CRect(0, 0, 20, 20), &wnd, 3000));
    g_log.clear();
    // BN_CLICKED from control 3000 reaches OnButton. BN_SETFOCUS from the same id has no map
    // entry, so the log ends up with one entry.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(3000, BN_CLICKED), (LPARAM)button.m_hWnd);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(3000, BN_SETFOCUS), (LPARAM)button.m_hWnd);
    EXPECT_EQ(g_log, std::vector<std::string>{"button"});

    g_log.clear();
    // The popup has no border, so a 120x80 window gives a 120x80 client area. Type 0 is
    // SIZE_RESTORED, which gives "OnSize 0 120x80" as the last entry.
    wnd.SetWindowPos(nullptr, 0, 0, 120, 80, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log.back(), "OnSize 0 120x80");
}

// ---------------------------------------------------------------------------------------------
// Reflection.

class CParentWindow : public CWnd {
public:
    // Counters the tests read to see whether the parent's own handlers ran or were skipped by
    // reflection.
    int notifies = 0, commands = 0, ctlColors = 0;
    CBrush brush{RGB(1, 2, 3)};
    BOOL CreatePopup() { return CreateEx(0, nullptr, L"parent", WS_POPUP, PopupRect(), nullptr, 0); }

protected:
    // Sets the result to 7. SendNotify returns 7 only when the parent itself handled NM_CLICK.
    afx_msg void OnClick(NMHDR*, LRESULT* pResult)
    {
        ++notifies;
        *pResult = 7;
    }
    afx_msg void OnStaticClicked() { ++commands; }
    // Counts its calls and returns the parent's brush by handle. The test compares against this to
    // tell whether the parent or the child supplied the colour.
    afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT)
    {
        ++ctlColors;
        return brush;
    }
    DECLARE_MESSAGE_MAP()
};

// Every parent handler is keyed to control id 100, the id each child in these tests is created
// with.
BEGIN_MESSAGE_MAP(CParentWindow, CWnd)
    ON_NOTIFY(NM_CLICK, 100, OnClick)
    ON_STN_CLICKED(100, OnStaticClicked)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

class CReflectingStatic : public CStatic {
public:
    // Counters for the child's reflected handlers. exResult is what the _EX handler returns;
    // ownBrush is what CtlColor returns.
    int reflectedNotifies = 0, reflectedEx = 0, reflectedCommands = 0;
    BOOL exResult = FALSE;
    HBRUSH ownBrush = nullptr;

protected:
    // Result 9 tells the reflected handler apart from the parent's 7 in the value SendNotify
    // returns.
    afx_msg void OnReflectClick(NMHDR*, LRESULT* pResult)
    {
        ++reflectedNotifies;
        *pResult = 9;
    }
    afx_msg BOOL OnReflectDblClick(NMHDR*, LRESULT*)
    {
        ++reflectedEx;
        return exResult;
    }
    afx_msg void OnReflectClicked() { ++reflectedCommands; }
    // Returning a null brush lets the parent's OnCtlColor decide. Any non-null handle, even the
    // stock null brush, is used instead.
    afx_msg HBRUSH CtlColor(CDC*, UINT) { return ownBrush; }
    DECLARE_MESSAGE_MAP()
};

// These reflect entries route the parent's WM_NOTIFY, WM_COMMAND and control-colour messages about
// this control back to this object's handlers.
BEGIN_MESSAGE_MAP(CReflectingStatic, CStatic)
    ON_NOTIFY_REFLECT(NM_CLICK, OnReflectClick)
    ON_NOTIFY_REFLECT_EX(NM_DBLCLK, OnReflectDblClick)
    ON_CONTROL_REFLECT(STN_CLICKED, OnReflectClicked)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

// The parent maps NM_DBLCLK too, to see whether the _EX reflection lets it through.
class CParentWithDblClick : public CParentWindow {
public:
    int dblClicks = 0;

protected:
    afx_msg void OnDblClick(NMHDR*, LRESULT*) { ++dblClicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CParentWithDblClick, CParentWindow)
    ON_NOTIFY(NM_DBLCLK, 100, OnDblClick)
END_MESSAGE_MAP()

LRESULT SendNotify(CWnd& to, CWnd& from, UINT code)
{
    // Both idFrom and wParam are 100. hwndFrom carries the sender's handle, and that handle is how
    // the child object is found for reflection.
    NMHDR nm = {from.m_hWnd, 100, code};
    return to.SendMessage(WM_NOTIFY, 100, (LPARAM)&nm);
}

TEST(WinMessageMap, NotifyReflectionStopsTheParentAndExLetsItChoose)
{
    CParentWithDblClick parent;
    ASSERT_TRUE(parent.CreatePopup());
    CReflectingStatic child;
    ASSERT_TRUE(child.Create(L"x", WS_CHILD, CRect(0, 0, 50, 20), &parent, 100));

    EXPECT_EQ(SendNotify(parent, child, NM_CLICK), 9);
    EXPECT_EQ(child.reflectedNotifies, 1);
    EXPECT_EQ(parent.notifies, 0) << "a plain reflected handler keeps the parent's from running";

    // With FALSE the _EX handler counts the notification but leaves it unhandled, so the parent's
    // NM_DBLCLK entry runs as well. TRUE marks it handled.
    child.exResult = FALSE;
    SendNotify(parent, child, NM_DBLCLK);
    EXPECT_EQ(child.reflectedEx, 1);
    EXPECT_EQ(parent.dblClicks, 1) << "FALSE from an _EX handler lets the parent run too";
    child.exResult = TRUE;
    SendNotify(parent, child, NM_DBLCLK);
    EXPECT_EQ(child.reflectedEx, 2);
    EXPECT_EQ(parent.dblClicks, 1) << "TRUE stops it";

    // A notification from a window without reflection reaches the parent's handler.
    CStatic plain;
    // A plain CStatic uses the same id 100 but has no reflect entries, so the parent's OnClick
    // runs and its 7 comes back.
    ASSERT_TRUE(plain.Create(L"y", WS_CHILD, CRect(0, 0, 50, 20), &parent, 100));
    EXPECT_EQ(SendNotify(parent, plain, NM_CLICK), 7);
    EXPECT_EQ(parent.notifies, 1);
}

TEST(WinMessageMap, ReflectionFollowsTheHandleAfterReparenting)
{
    CParentWindow parent;
    ASSERT_TRUE(parent.CreatePopup());
    CWnd holder;  // plays the part of a divider that takes the control over
    ASSERT_TRUE(holder.Create(nullptr, L"holder", WS_CHILD, CRect(0, 0, 100, 100), &parent, 5));
    CReflectingStatic child;
    ASSERT_TRUE(child.Create(L"x", WS_CHILD, CRect(0, 0, 50, 20), &parent, 100));
    // After this call the child's window parent is holder, while parent is still the window it was
    // created under.
    child.SetParent(&holder);
    ASSERT_EQ(::GetParent(child.m_hWnd), holder.m_hWnd);

    // Sent to the new parent (what a control that asks for its parent does)...
    SendNotify(holder, child, NM_CLICK);
    EXPECT_EQ(child.reflectedNotifies, 1);
    // ...and to the parent it had at creation (what a control that cached it does).
    SendNotify(parent, child, NM_CLICK);
    // The notification is sent to the original parent, yet it is still reflected to the child
    // found from hwndFrom, and the parent's own handler does not run.
    EXPECT_EQ(child.reflectedNotifies, 2);
    EXPECT_EQ(parent.notifies, 0);
}

TEST(WinMessageMap, ControlAndCtlColorReflection)
{
    CParentWindow parent;
    ASSERT_TRUE(parent.CreatePopup());
    CReflectingStatic child;
    ASSERT_TRUE(child.Create(L"x", WS_CHILD, CRect(0, 0, 50, 20), &parent, 100));

    // STN_CLICKED from the child is reflected: the child's counter rises and the parent's
    // OnStaticClicked never runs.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(100, STN_CLICKED), (LPARAM)child.m_hWnd);
    EXPECT_EQ(child.reflectedCommands, 1);
    EXPECT_EQ(parent.commands, 0);

    // A real device context of the child is passed as wParam of WM_CTLCOLORSTATIC, and it is
    // released at the end.
    HDC hdc = ::GetDC(child.m_hWnd);
    // No brush of its own: the parent's handler decides.
    child.ownBrush = nullptr;
    EXPECT_EQ((HBRUSH)parent.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)hdc, (LPARAM)child.m_hWnd),
              (HBRUSH)parent.brush);
    EXPECT_EQ(parent.ctlColors, 1);
    // The stock null brush is a brush: it wins.
    child.ownBrush = (HBRUSH)::GetStockObject(NULL_BRUSH);
    // The child's own brush comes back and ctlColors stays at 1, showing that the parent's handler
    // was skipped.
    EXPECT_EQ((HBRUSH)parent.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)hdc, (LPARAM)child.m_hWnd), child.ownBrush);
    EXPECT_EQ(parent.ctlColors, 1);
    ::ReleaseDC(child.m_hWnd, hdc);
}

// ---------------------------------------------------------------------------------------------
// Command-state updates.

class CUpdateTarget : public CCmdTarget {
public:
    BOOL enableA = FALSE;

protected:
    // Enables by enableA and always checks. Control 201 is therefore disabled but checked on the
    // first update.
    afx_msg void OnUpdateA(CCmdUI* pCmdUI)
    {
        pCmdUI->Enable(enableA);
        pCmdUI->SetCheck(1);
    }
    // One handler serves ids 10 to 12: it enables only 11 and checks only 12, so 10 ends grayed.
    afx_msg void OnUpdateMenu(CCmdUI* pCmdUI)
    {
        pCmdUI->Enable(pCmdUI->m_nID == 11);
        pCmdUI->SetCheck(pCmdUI->m_nID == 12);
    }
    // This command handler does nothing, but its map entry alone keeps button 203 enabled when
    // controls without handlers are disabled.
    afx_msg void OnC() {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CUpdateTarget, CCmdTarget)
    ON_UPDATE_COMMAND_UI(201, OnUpdateA)
    ON_UPDATE_COMMAND_UI_RANGE(10, 12, OnUpdateMenu)
    ON_COMMAND(203, OnC)
END_MESSAGE_MAP()

TEST(WinMessageMap, CmdUIEnablesAndChecksControlsAndMenuItems)
{
    // A 200x100 popup template with three push-style buttons, ids 201 to 203, each built from the
    // button atom.
    DialogTemplateBuilder t(WS_POPUP, 0, 0, 200, 100, L"ui");
    t.Item(0x80, BS_AUTOCHECKBOX | WS_VISIBLE, 5, 5, 60, 12, 201, L"A")
        .Item(0x80, BS_PUSHBUTTON | WS_VISIBLE, 5, 20, 60, 12, 202, L"B")
        .Item(0x80, BS_PUSHBUTTON | WS_VISIBLE, 5, 35, 60, 12, 203, L"C");
    CDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(t.Get(), nullptr));
    CUpdateTarget target;
    // With TRUE, a control that has neither an update handler nor a command handler in target is
    // disabled; that is why 202 goes gray while 203 stays enabled.
    dlg.UpdateDialogControls(&target, TRUE);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, 201)));
    EXPECT_EQ(dlg.IsDlgButtonChecked(201), 1u);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, 202))) << "no handler: disabled";
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, 203))) << "command handler: enabled";
    target.enableA = TRUE;
    dlg.UpdateDialogControls(&target, TRUE);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, 201)));

    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    for (UINT id = 10; id <= 12; ++id) menu.AppendMenu(MF_STRING, id, L"item");
    // A CCmdUI is filled by hand for each menu item: the menu, the item count, then each index and
    // its id. Each item is updated through DoUpdate.
    CCmdUI state;
    state.m_pMenu = &menu;
    state.m_nIndexMax = (UINT)menu.GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = menu.GetMenuItemID((int)state.m_nIndex);
        // FALSE leaves items without any handler untouched. All three ids here have the range
        // handler.
        state.DoUpdate(&target, FALSE);
    }
    EXPECT_TRUE(menu.GetMenuState(10, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(menu.GetMenuState(11, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(menu.GetMenuState(12, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(menu.GetMenuState(11, MF_BYCOMMAND) & MF_CHECKED);
}

// ---------------------------------------------------------------------------------------------
// PreTranslateMessage walk and the modal loop.

class CWalkWnd : public CWnd {
public:
    // The name is logged on each PreTranslateMessage call. Returning stop as TRUE ends the walk at
    // this window.
    std::string name;
    BOOL stop = FALSE;
    BOOL PreTranslateMessage(MSG*) override
    {
        g_log.push_back(name);
        return stop;
    }
};

// In OnInitDialog this dialog creates child (id 10) and grandchild (id 11, inside child), then
// posts Esc to grandchild so the walk runs inside DoModal.
class CWalkDialog : public CDialog {
public:
    CWalkWnd child, grandchild;
    BOOL stopAtChild = FALSE;
    HWND owner = nullptr;
    BOOL ownerDisabledDuringRun = FALSE;
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        g_log.push_back("dialog");
        return CDialog::PreTranslateMessage(pMsg);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        child.name = "child";
        grandchild.name = "grandchild";
        // Copied before the windows are created, so the child already has its stop value when the
        // posted Esc arrives.
        child.stop = stopAtChild;
        child.Create(nullptr, L"c", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 60), this, 10);
        grandchild.Create(nullptr, L"g", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 30), &child, 11);
        // Sampled while DoModal is running. The test checks it after DoModal returns, to see that
        // the owner was disabled during the run.
        ownerDisabledDuringRun = owner && !::IsWindowEnabled(owner);
        // Esc pressed on the innermost window: the walk reaches the dialog, whose dialog
        // manager turns it into IDCANCEL (unless a window on the way keeps it).
        ::PostMessageW(grandchild.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
        // When the child swallows Esc, this posted IDOK is the only thing that ends the modal
        // loop, so DoModal returns IDOK.
        if (stopAtChild) ::PostMessageW(m_hWnd, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
};

TEST(WinMessageMap, PreTranslateWalkGoesFromTheWindowUpToTheDialog)
{
    DialogTemplateBuilder t(WS_POPUP | WS_CAPTION, 0, 0, 200, 100, L"walk");
    t.Item(0x80, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 5, 70, 50, 14, IDCANCEL, L"Cancel");
    CBaseWindow owner;
    ASSERT_TRUE(owner.CreatePopup());
    owner.ShowWindow(SW_SHOW);

    g_log.clear();
    CWalkDialog dlg;
    dlg.owner = owner.m_hWnd;
    // Setting m_pParentWnd makes owner the owner that DoModal disables and enables again.
    dlg.m_pParentWnd = &owner;
    dlg.InitModalIndirect(t.Get());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The walk order is grandchild, child, dialog. Later messages may log more, so only the first
    // three entries are checked.
    ASSERT_GE(g_log.size(), 3u);
    EXPECT_EQ(g_log[0], "grandchild");
    EXPECT_EQ(g_log[1], "child");
    EXPECT_EQ(g_log[2], "dialog");
    EXPECT_TRUE(dlg.ownerDisabledDuringRun);
    EXPECT_TRUE(owner.IsWindowEnabled()) << "the owner is enabled again after the run";
    EXPECT_EQ(dlg.m_hWnd, nullptr);

    g_log.clear();
    CWalkDialog stopping;
    stopping.stopAtChild = TRUE;
    // This run has no owner set, so only the return value and the first two walk entries matter.
    stopping.InitModalIndirect(t.Get());
    EXPECT_EQ(stopping.DoModal(), IDOK) << "the child kept Esc from the dialog manager";
    ASSERT_GE(g_log.size(), 2u);
    EXPECT_EQ(g_log[0], "grandchild");
    EXPECT_EQ(g_log[1], "child");
}

// DDX_Control subclasses the dialog's control, so PreSubclassWindow runs for it.
class CBoundStatic : public CStatic {
public:
    // Counts PreSubclassWindow calls. Binding the label through DDX_Control must produce exactly
    // one.
    int preSubclass = 0;
    void PreSubclassWindow() override { ++preSubclass; }
};

class CBindingDialog : public CDialog {
public:
    CBoundStatic label;
    CString text;
    // DDX_Control attaches label to control 300 on the first exchange. DDX_Text copies text to or
    // from edit 301, in the direction pDX gives.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, 300, label);
        DDX_Text(pDX, 301, text);
    }
};

TEST(WinMessageMap, DdxControlSubclassesAndDdxTextMovesText)
{
    DialogTemplateBuilder t(WS_POPUP, 0, 0, 200, 100, L"ddx");
    t.Item(0x82, WS_VISIBLE, 5, 5, 60, 12, 300, L"label").Item(0x81, WS_VISIBLE, 5, 20, 60, 12, 301, L"");
    CBindingDialog dlg;
    dlg.text = L"hello";
    // CreateIndirect runs OnInitDialog, whose exchange puts "hello" into edit 301 and subclasses
    // the label.
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    EXPECT_EQ(dlg.label.preSubclass, 1);
    EXPECT_EQ(dlg.label.m_hWnd, ::GetDlgItem(dlg.m_hWnd, 300));
    EXPECT_EQ(CWnd::FromHandlePermanent(dlg.label.m_hWnd), &dlg.label);
    CString s;
    dlg.GetDlgItemText(301, s);
    EXPECT_STREQ(s, L"hello");
    ::SetDlgItemTextW(dlg.m_hWnd, 301, L"typed");
    // The second exchange reads "typed" back into text. The label is already attached, so it is
    // not subclassed again.
    dlg.UpdateData(TRUE);
    EXPECT_STREQ(dlg.text, L"typed");
    EXPECT_EQ(dlg.label.preSubclass, 1) << "bound once";
    // Destroying the dialog destroys its controls as well, which leaves label without a handle.
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.label.m_hWnd, nullptr);
}

}  // namespace

namespace {

// A modal dialog that destroys itself without EndDialog must not leave DoModal waiting.
class CSelfDestroyingDialog : public CDialog {
public:
    // The destroy is posted so that it happens after DoModal's message loop has started.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        ::PostMessageW(m_hWnd, WM_APP, 0, 0);
        return TRUE;
    }

protected:
    // Destroys the window without calling EndDialog; the test expects DoModal to return -1
    // afterwards.
    afx_msg LRESULT OnApp(WPARAM, LPARAM)
    {
        DestroyWindow();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfDestroyingDialog, CDialog)
    ON_MESSAGE(WM_APP, OnApp)
END_MESSAGE_MAP()

TEST(WinMessageMap, ModalLoopEndsWhenTheDialogIsDestroyed)
{
    DialogTemplateBuilder t(WS_POPUP, 0, 0, 100, 50, L"gone");
    CSelfDestroyingDialog dlg;
    dlg.InitModalIndirect(t.Get());
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

}  // namespace

namespace {

// Tooltips of a dialog's controls ask the dialog for their text.
class CTipDialog : public CDialog {
public:
    // Control ids the dialog was asked tip text for, in the order asked.
    std::vector<UINT> asked;

protected:
    // When TTF_IDISHWND is set, idFrom is the tool's window handle, and GetDlgCtrlID turns it into
    // the control id. lpszText points at a string literal, so it outlives the call.
    afx_msg BOOL OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult)
    {
        NMTTDISPINFOW* pTTT = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
        UINT_PTR id = pNMHDR->idFrom;
        if (pTTT->uFlags & TTF_IDISHWND) id = (UINT_PTR)::GetDlgCtrlID((HWND)id);
        asked.push_back((UINT)id);
        pTTT->lpszText = const_cast<LPWSTR>(L"tip");
        *pResult = 0;
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

// The 0 to 0xFFFF range accepts any id. Returning TRUE from the _EX handler marks the request
// handled.
BEGIN_MESSAGE_MAP(CTipDialog, CDialog)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

TEST(WinMessageMap, EnableToolTipsMakesEveryChildATool)
{
    DialogTemplateBuilder t(WS_POPUP, 0, 0, 200, 100, L"tips");
    t.Item(0x80, BS_PUSHBUTTON | WS_VISIBLE, 5, 5, 60, 14, 1201, L"A")
        .Item(0x80, BS_PUSHBUTTON | WS_VISIBLE, 5, 25, 60, 14, 1202, L"B");
    CTipDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    // Creates the tooltip and registers each dialog child as a tool, so the two buttons give a
    // count of 2.
    ASSERT_TRUE(dlg.EnableToolTips(TRUE));
    ASSERT_NE(dlg.m_hWndToolTip, nullptr);
    EXPECT_EQ(::SendMessageW(dlg.m_hWndToolTip, TTM_GETTOOLCOUNT, 0, 0), 2);

    // What the tooltip sends when the mouse rests on button B (its handle as the id).
    NMTTDISPINFOW info = {};
    HWND hB = ::GetDlgItem(dlg.m_hWnd, 1202);
    // Mimics the tooltip's request: hwndFrom is the tooltip, idFrom is button B's handle, and the
    // code is TTN_NEEDTEXTW.
    info.hdr = {dlg.m_hWndToolTip, (UINT_PTR)hB, TTN_NEEDTEXTW};
    info.uFlags = TTF_IDISHWND;
    dlg.SendMessage(WM_NOTIFY, (WPARAM)hB, (LPARAM)&info);
    ASSERT_EQ(dlg.asked.size(), 1u);
    EXPECT_EQ(dlg.asked[0], 1202u);
    EXPECT_STREQ(info.lpszText, L"tip");
    dlg.DestroyWindow();
}

}  // namespace

namespace {

// A child without a control id can get no tip text, and a tool window is subclassed by the
// tooltip (every message it gets then costs a window-property look-up, a server round trip
// under Wine): such a child, a list's header for one, is left alone.
TEST(WinMessageMap, EnableToolTipsLeavesChildrenWithoutAnIdAlone)
{
    DialogTemplateBuilder t(WS_POPUP, 0, 0, 200, 100, L"tips");
    t.Item(0x80, BS_PUSHBUTTON | WS_VISIBLE, 5, 5, 60, 14, 1201, L"A");
    CTipDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    // With a null menu argument, this child gets control id 0.
    HWND noId = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 5, 30, 60, 14, dlg.m_hWnd, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(noId, nullptr);
    // The window procedure is saved so that any subclassing by the tooltip would show as a changed
    // value.
    const LONG_PTR procBefore = ::GetWindowLongPtrW(noId, GWLP_WNDPROC);
    ASSERT_TRUE(dlg.EnableToolTips(TRUE));
    // Only button 1201 becomes a tool; the id-less static does not.
    EXPECT_EQ(::SendMessageW(dlg.m_hWndToolTip, TTM_GETTOOLCOUNT, 0, 0), 1);
    EXPECT_EQ(::GetWindowLongPtrW(noId, GWLP_WNDPROC), procBefore) << "not subclassed";
    dlg.DestroyWindow();
}

}  // namespace
