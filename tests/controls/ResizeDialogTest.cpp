// Resizable dialog base: anchor arithmetic, a real dialog being resized, minimised and
// maximised, and the window placement kept in the registry.
#include "ResizeDlg.h"

#include <gtest/gtest.h>

#include <string>

#include "ControlsTestSupport.h"
#include "PaintCounter.h"
#include "Screenshot.h"

namespace {

// One row of the anchor table: the four edge modes, the ratio and growth arguments, the edge mask,
// the new client size, the control's present rectangle and what the call should return and leave
// in the record.
struct AnchorCase {
    const char* name;
    // Per edge: 0 keeps, 1 stretches, 2 follows, 3 centres, 4 scales from the initial layout, 5
    // uses ratio and growth; as the cases show, anything above 5 leaves that axis alone.
    int left, right, top, bottom;  // modes
    double hRatio, hGrowth, vRatio, vGrowth;
    // Edge-moved bits: 1 left, 2 top, 4 right; 12 is used where both right and bottom edges moved.
    UINT mask;
    SIZE newClient;
    RECT present;       // where the control stands now
    // Only consulted by modes that keep the control where it stands, as in the "keep beside scale"
    // and "unknown mode" rows.
    bool moves;
    RECT expected;      // new rectangle when it moves
    RECT storedAfter;   // the record's rectangle afterwards
};

// Record at (10,10)-(60,30); initial and last client 200 x 100.
const RECT kRecord = {10, 10, 60, 30};
// Passed as both the last and the initial client size, so in the table every mode measures its
// change from 200 x 100.
const SIZE kInitial = {200, 100};

const AnchorCase kAnchorCases[] = {
    {"keep", 0, 0, 0, 0, -1, -1, -1, -1, 12, {250, 140}, kRecord, false, {}, kRecord},
    {"stretch", 0, 1, 0, 1, -1, -1, -1, -1, 12, {250, 140}, kRecord, true, {10, 10, 110, 70}, {10, 10, 110, 70}},
    {"follow", 0, 2, 0, 2, -1, -1, -1, -1, 12, {250, 140}, kRecord, true, {60, 50, 110, 70}, {60, 50, 110, 70}},
    // Centre ratios come from the record: 35/200 = 0.175 and 20/100 = 0.2, whatever was passed.
    {"centre", 0, 3, 0, 3, 0.175, -1, 0.2, -1, 12, {250, 140}, kRecord, true, {18, 18, 68, 38}, {18, 18, 68, 38}},
    // Scale works from the initial layout and leaves the record alone; truncation toward zero.
    {"scale up", 0, 4, 0, 4, -1, -1, -1, -1, 12, {250, 140}, kRecord, true, {12, 14, 75, 42}, kRecord},
    {"scale down", 0, 4, 0, 4, -1, -1, -1, -1, 12, {150, 70}, kRecord, true, {7, 7, 45, 21}, kRecord},
    {"ratio", 0, 5, 0, 5, 0.5, 0.5, 0, 1, 12, {250, 140}, kRecord, true, {35, 10, 110, 70}, kRecord},
    {"ratio shrinking", 0, 5, 0, 0, 0.5, 0, -1, -1, 12, {195, 100}, kRecord, true, {8, 10, 57, 30}, kRecord},
    // The left mode counts when the left edge moved, the right mode when the right edge did.
    {"left edge", 2, 1, 0, 0, -1, -1, -1, -1, 1, {250, 100}, kRecord, true, {60, 10, 110, 30}, {60, 10, 110, 30}},
    {"right edge", 2, 1, 0, 0, -1, -1, -1, -1, 4, {250, 100}, kRecord, true, {10, 10, 110, 30}, {10, 10, 110, 30}},
    {"top edge", 0, 0, 2, 1, -1, -1, -1, -1, 2, {200, 140}, kRecord, true, {10, 50, 60, 70}, {10, 50, 60, 70}},
    // Mode 0 on an axis whose other edge works from the initial layout keeps the control where
    // it stands, on both axes alike.
    {"keep beside scale", 4, 0, 5, 0, -1, -1, 0, 0, 12, {250, 140}, {12, 14, 75, 42}, false, {}, kRecord},
    // Modes above 5 leave the axis alone.
    {"unknown mode", 0, 7, 0, 1, -1, -1, -1, -1, 12, {250, 140}, {1, 10, 3, 30}, true, {1, 10, 3, 70},
     {10, 10, 60, 70}},
};

TEST(ResizeDialog, AnchorArithmetic)
{
    for (const AnchorCase& c : kAnchorCases) {
        AnchorInfo info;
        info.leftMode = c.left;
        info.rightMode = c.right;
        info.topMode = c.top;
        info.bottomMode = c.bottom;
        info.rect = kRecord;
        info.horizontalRatio = c.hRatio;
        info.horizontalGrowth = c.hGrowth;
        info.verticalRatio = c.vRatio;
        info.verticalGrowth = c.vGrowth;
        RECT out = {};
        // Arguments after the mask: present rectangle, new client size, last client size, then
        // initial client size; the result goes to out.
        BOOL moved = CResizeDlg::ComputeAnchoredRect(info, c.mask, c.present, c.newClient, kInitial, kInitial, &out);
        EXPECT_EQ(moved != FALSE, c.moves) << c.name;
        // The expected rectangle is only compared when the case and the call agree on a move, so a
        // wrong flag is reported once, not twice.
        if (c.moves && moved) {
            EXPECT_EQ(CRect(out), CRect(c.expected)) << c.name;
        }
        // Checked even without a move, because stretch, follow and centre rewrite the record while
        // scale and ratio leave it as it was.
        EXPECT_EQ(CRect(info.rect), CRect(c.storedAfter)) << c.name;
    }
}

// The fifth argument carries the previous size. Step one (220 x 110) puts right at 80 and the
// bottom-following control at 20 to 40. Step two measures from 220 x 110 (dx 30, dy -10), giving
// right 110 and 10 to 30, not a change from 200 x 100.
TEST(ResizeDialog, StretchAndFollowWorkFromTheLastLayout)
{
    AnchorInfo info;
    info.rightMode = AnchorInfo::Stretch;
    info.bottomMode = AnchorInfo::Follow;
    info.rect = kRecord;
    RECT out;
    ASSERT_TRUE(CResizeDlg::ComputeAnchoredRect(info, 12, kRecord, {220, 110}, kInitial, kInitial, &out));
    ASSERT_TRUE(CResizeDlg::ComputeAnchoredRect(info, 12, out, {250, 100}, {220, 110}, kInitial, &out));
    EXPECT_EQ(CRect(out), CRect(10, 10, 110, 30));
    EXPECT_EQ(CRect(info.rect), CRect(10, 10, 110, 30));
}

// ---------------------------------------------------------------------------------------------
// A real dialog.

enum { IDC_EDIT = 1001, IDC_BUTTON = 1002, IDC_LABEL = 1003 };

// Dialog under test: edit stretching, button following the bottom-right corner, and a label
// centred horizontally.
class CTestResizeDlg : public CResizeDlg {
public:
    // flags: AddControl's flags for every control (bit 0 exclude from erase, bit 1 repaint on move).
    explicit CTestResizeDlg(int flags = 0) : CResizeDlg(0, nullptr), m_nFlags(flags) {}
    // The base OnInitDialog must run first so the resizing machinery exists before controls are
    // registered.
    BOOL OnInitDialog() override
    {
        CResizeDlg::OnInitDialog();
        AddControl(IDC_EDIT, 0, 1, 0, 1, m_nFlags, -1, -1, -1, -1);
        AddControl(IDC_BUTTON, 0, 2, 0, 2, m_nFlags, -1, -1, -1, -1);
        AddControl(IDC_LABEL, 0, 1, 0, 0, m_nFlags, -1, -1, -1, -1);
        // Registered again: one record, in the first place, with the later modes.
        AddControl(IDC_LABEL, 0, 3, 0, 0, m_nFlags, 0.9, -1, -1, -1);
        return TRUE;
    }
    // Kept constant so every record of one dialog gets the same flags, which the painting test
    // relies on.
    const int m_nFlags;
};

// Class atoms 0x81, 0x80 and 0x82 are the standard edit, button and static classes; sizes are in
// dialog units, so tests compare pixel rectangles taken after creation.
DialogTemplateBuilder ResizableTemplate()
{
    DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MAXIMIZEBOX | WS_MINIMIZEBOX, 0,
                            0, 200, 120, L"resizable");
    // The button sits at the bottom-right corner of a 200 x 120 template so following moves it
    // with that corner.
    t.Item(0x81, WS_VISIBLE | WS_BORDER, 5, 5, 100, 50, IDC_EDIT)
        .Item(0x80, WS_VISIBLE | BS_PUSHBUTTON, 140, 95, 50, 14, IDC_BUTTON, L"OK")
        .Item(0x82, WS_VISIBLE, 70, 70, 60, 10, IDC_LABEL, L"centred");
    return t;
}

// Child window by control identifier, so tests read positions without holding control objects.
HWND Item(CWnd& dlg, int id) { return ::GetDlgItem(dlg.m_hWnd, id); }

// Each phase compares against rectangles read after the preceding phase, so the order of steps
// matters.
TEST(ResizeDialog, RealDialogResizedMinimisedAndMaximised)
{
    DialogTemplateBuilder t = ResizableTemplate();
    CTestResizeDlg dlg;
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    // Moving without resizing keeps the initial client size as the layout base.
    dlg.SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg.ShowWindow(SW_SHOW);
    PumpPending();
    // Four AddControl calls but three records: the second label registration replaced the first in
    // place.
    ASSERT_EQ(dlg.m_anchors.size(), 3u);
    EXPECT_EQ(dlg.m_anchors[2].id, (UINT)IDC_LABEL);
    EXPECT_EQ(dlg.m_anchors[2].rightMode, 3u);

    CRect edit0 = ChildRect(Item(dlg, IDC_EDIT)), button0 = ChildRect(Item(dlg, IDC_BUTTON));
    CRect label0 = ChildRect(Item(dlg, IDC_LABEL));
    CRect client0;
    dlg.GetClientRect(&client0);
    // Horizontal centre over client width, the same measure the dialog stores for mode 3.
    double labelRatio = (label0.left + label0.right) * 0.5 / client0.Width();
    EXPECT_NEAR(dlg.m_anchors[2].horizontalRatio, labelRatio, 1e-9) << "ratio taken from where it stands";

    CRect win;
    dlg.GetWindowRect(&win);
    // The frame thickness stays the same, so growing the window by 100 x 60 grows the client by
    // exactly that, which the next two asserts confirm.
    dlg.SetWindowPos(nullptr, 0, 0, win.Width() + 100, win.Height() + 60, SWP_NOMOVE | SWP_NOZORDER);
    PumpPending();
    CRect client1;
    dlg.GetClientRect(&client1);
    ASSERT_EQ(client1.Width(), client0.Width() + 100);
    ASSERT_EQ(client1.Height(), client0.Height() + 60);
    EXPECT_EQ(ChildRect(Item(dlg, IDC_EDIT)), CRect(edit0.left, edit0.top, edit0.right + 100, edit0.bottom + 60));
    CRect button1 = ChildRect(Item(dlg, IDC_BUTTON));
    EXPECT_EQ(button1, CRect(button0.left + 100, button0.top + 60, button0.right + 100, button0.bottom + 60));
    CRect label1 = ChildRect(Item(dlg, IDC_LABEL));
    EXPECT_EQ(label1.Width(), label0.Width()) << "a centred control keeps its size";
    EXPECT_NEAR((label1.left + label1.right) / 2.0, labelRatio * client1.Width(), 1.0);
    // Top and bottom modes are 0 for the label, so it keeps its vertical place.
    EXPECT_EQ(label1.top, label0.top);

    // The grip sits in the corner, visible.
    CRect grip = ChildRect(dlg.m_grip.m_hWnd);
    EXPECT_EQ(grip.right, client1.right);
    EXPECT_EQ(grip.bottom, client1.bottom);
    EXPECT_TRUE(dlg.m_grip.IsWindowVisible());

    // Minimising changes nothing; restoring brings back the same layout.
    CRect last = dlg.m_rcLastClient;
    // A minimised client area is empty; the stored last client size must not take it, or restoring
    // would measure changes from the wrong base.
    dlg.ShowWindow(SW_MINIMIZE);
    PumpPending();
    EXPECT_TRUE(dlg.IsIconic());
    EXPECT_EQ(dlg.m_rcLastClient.Size(), last.Size());
    dlg.ShowWindow(SW_RESTORE);
    PumpPending();
    EXPECT_EQ(ChildRect(Item(dlg, IDC_BUTTON)), button1);
    EXPECT_EQ(ChildRect(Item(dlg, IDC_EDIT)).Width(), edit0.Width() + 100);

    // Maximising hides the grip and moves the controls by the change; restoring shows it.
    dlg.ShowWindow(SW_MAXIMIZE);
    PumpPending();
    ASSERT_TRUE(dlg.IsZoomed());
    CRect clientMax;
    dlg.GetClientRect(&clientMax);
    EXPECT_FALSE(dlg.m_grip.IsWindowVisible());
    // The button follows, so its right edge moves by exactly the width gained when maximised.
    EXPECT_EQ(ChildRect(Item(dlg, IDC_BUTTON)).right, button1.right + clientMax.Width() - client1.Width());
    dlg.ShowWindow(SW_RESTORE);
    PumpPending();
    EXPECT_TRUE(dlg.m_grip.IsWindowVisible());
    EXPECT_EQ(ChildRect(Item(dlg, IDC_BUTTON)), button1);

    // A hidden grip comes back with the next handled size change.
    dlg.HideSizeGrip();
    EXPECT_FALSE(dlg.m_grip.IsWindowVisible());
    dlg.SetWindowPos(nullptr, 0, 0, win.Width() + 50, win.Height() + 50, SWP_NOMOVE | SWP_NOZORDER);
    PumpPending();
    EXPECT_TRUE(dlg.m_grip.IsWindowVisible());
    // The grip answers as a static, which keeps dialog keyboard navigation from stopping on it.
    EXPECT_EQ(dlg.m_grip.SendMessage(WM_GETDLGCODE), (LRESULT)DLGC_STATIC);
    dlg.DestroyWindow();
}

// Drives the grip with real mouse input, so the dialog must be on top and painted first.
TEST(ResizeDialog, DraggingTheGripSizesTheDialog)
{
    DialogTemplateBuilder t = ResizableTemplate();
    CTestResizeDlg dlg;
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    // Put on top so WindowFromPoint at the grip finds the grip and not another window.
    dlg.SetWindowPos(&CWnd::wndTop, 100, 100, 0, 0, SWP_NOSIZE);
    dlg.ShowWindow(SW_SHOW);
    PumpFor(100);
    CRect before, grip;
    dlg.GetWindowRect(&before);
    dlg.m_grip.GetWindowRect(&grip);
    ASSERT_TRUE(dlg.m_grip.IsWindowVisible());
    // Inside the grip's triangle, near the corner.
    const CPoint from(grip.right - 4, grip.bottom - 4);
    // Guards the drag: if another window covered the point, the drag would test nothing.
    ASSERT_EQ(::WindowFromPoint(from), dlg.m_grip.m_hWnd);

    MouseDrag(from, CPoint(from.x + 80, from.y + 50));
    CRect after;
    dlg.GetWindowRect(&after);
    EXPECT_EQ(after.TopLeft(), before.TopLeft()) << "the dialog grows from its bottom-right corner";
    EXPECT_EQ(after.Width(), before.Width() + 80);
    EXPECT_EQ(after.Height(), before.Height() + 50);
    CRect gripAfter;
    dlg.m_grip.GetWindowRect(&gripAfter);
    EXPECT_EQ(gripAfter.Size(), grip.Size()) << "the grip itself keeps its size";
    EXPECT_EQ(gripAfter.BottomRight(), CPoint(grip.right + 80, grip.bottom + 50)) << "and stays in the corner";

    // Back the other way, and the controls follow.
    const CRect button = ChildRect(Item(dlg, IDC_BUTTON));
    dlg.m_grip.GetWindowRect(&grip);
    // Dragging back by 30 x 20 leaves the dialog 50 x 30 larger than at the start, and the
    // following button shifts by the same -30, -20.
    MouseDrag(CPoint(grip.right - 4, grip.bottom - 4), CPoint(grip.right - 34, grip.bottom - 24));
    dlg.GetWindowRect(&after);
    EXPECT_EQ(after.Width(), before.Width() + 50);
    EXPECT_EQ(after.Height(), before.Height() + 30);
    EXPECT_EQ(ChildRect(Item(dlg, IDC_BUTTON)), CRect(button.left - 30, button.top - 20, button.right - 30, button.bottom - 20));
    dlg.DestroyWindow();
}

// Whatever the flags of the records, every step of a sizing ends with each control drawn once
// where it landed and nothing left of it where it was: the dialog draws its whole client area
// after the moves, also for controls registered to repaint on a move.
TEST(ResizeDialog, EachStepDrawsTheMovedControlsOnceAndNothingOfTheirOldPlaces)
{
    // All four flag combinations: bit 0 excludes from erase, bit 1 repaints on move.
    for (const int flags : {0, 1, 2, 3}) {
        SCOPED_TRACE("flags " + std::to_string(flags));
        DialogTemplateBuilder t = ResizableTemplate();
        CTestResizeDlg dlg(flags);
        ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
        dlg.SetWindowPos(&CWnd::wndTop, 100, 100, 0, 0, SWP_NOSIZE);
        dlg.ShowWindow(SW_SHOW);
        PumpFor(100);
        // Confirms bit 1 reached the record as its repaint-on-move setting.
        ASSERT_TRUE(dlg.m_anchors[0].repaintOnMove == ((flags >> 1) & 1));
        CRect win;
        dlg.GetWindowRect(&win);
        PaintCounter paints({Item(dlg, IDC_EDIT), Item(dlg, IDC_BUTTON), Item(dlg, IDC_LABEL)});
        // Each size is relative to the first window, so steps grow, shrink and finally narrow
        // below the start.
        for (const CSize d : {CSize(120, 80), CSize(40, 30), CSize(-20, 10)}) {
            paints.Reset();
            dlg.SetWindowPos(nullptr, 0, 0, win.Width() + d.cx, win.Height() + d.cy, SWP_NOMOVE | SWP_NOZORDER);
            PumpPending();
            // Exactly one paint per control per step: none means it was left undrawn, two means it
            // was drawn twice.
            for (const int id : {IDC_EDIT, IDC_BUTTON, IDC_LABEL})
                EXPECT_EQ(paints.Count(Item(dlg, id)), 1) << "control " << id << " at " << d.cx << " x " << d.cy;
            // A small allowance for the stale-pixel count, checked after every step.
            EXPECT_LT(CountStalePixels(dlg.m_hWnd), 10) << d.cx << " x " << d.cy;
        }
        dlg.DestroyWindow();
    }
}

// Feeds WM_GETMINMAXINFO directly so the clamping is checked without resizing the window.
TEST(ResizeDialog, MinimumTrackSizeAndLockedAxes)
{
    DialogTemplateBuilder t = ResizableTemplate();
    CTestResizeDlg dlg;
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    dlg.m_nMinTrackWidth = 300;
    dlg.m_nMinTrackHeight = 200;
    // With vertical sizing off, the maximum heights are pinned to the minimum track height (200),
    // while widths keep the system's 1000.
    dlg.m_bAllowVertical = FALSE;
    MINMAXINFO mmi = {};
    mmi.ptMaxSize = {1000, 800};
    mmi.ptMaxTrackSize = {1000, 800};
    dlg.SendMessage(WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    EXPECT_EQ(mmi.ptMinTrackSize.x, 300);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 200);
    EXPECT_EQ(mmi.ptMaxSize.x, 1000);
    EXPECT_EQ(mmi.ptMaxSize.y, 200);
    EXPECT_EQ(mmi.ptMaxTrackSize.y, 200);
    dlg.DestroyWindow();
}

// ---------------------------------------------------------------------------------------------
// Window placement.

const wchar_t kEntry[] = L"{11111111-2222-3333-4444-555555555555}";

// Saving happens on destroy, so the entry name must be set before DestroyWindow.
TEST(ResizeDialog, PlacementRoundTripThroughTheRegistry)
{
    TestProfileApp app;
    DialogTemplateBuilder t = ResizableTemplate();
    WINDOWPLACEMENT saved = {};
    {
        CTestResizeDlg dlg;
        ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
        dlg.SetWindowPos(nullptr, 50, 60, 420, 310, SWP_NOZORDER);
        dlg.m_strPlacementEntry = kEntry;
        dlg.GetWindowPlacement(&saved);
        dlg.DestroyWindow();  // saves
    }
    DWORD type = 0;
    // 44 bytes is the size of a WINDOWPLACEMENT, stored as one binary value under the entry name.
    EXPECT_EQ(app.ValueSize(L"Position", kEntry, &type), 44u);
    EXPECT_EQ(type, (DWORD)REG_BINARY);
    EXPECT_EQ(app.ValueSize(L"Position", L"", &type), 4u) << "the show mode as the unnamed value";
    EXPECT_EQ(type, (DWORD)REG_DWORD);

    CTestResizeDlg dlg;
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    // Restoring on a fresh dialog must put back the 420 x 310 window at 50, 60, that is 470, 370
    // at the bottom right.
    ASSERT_TRUE(dlg.m_placement.RestorePlacement(dlg.m_hWnd, kEntry, L"Position"));
    WINDOWPLACEMENT restored = {};
    dlg.GetWindowPlacement(&restored);
    EXPECT_EQ(CRect(restored.rcNormalPosition), CRect(saved.rcNormalPosition));
    CRect win;
    dlg.GetWindowRect(&win);
    EXPECT_EQ(win, CRect(50, 60, 470, 370));
    dlg.DestroyWindow();
}

// A restore that fails must leave the window where it was.
TEST(ResizeDialog, MissingOrShortStoredPlacementRestoresNothing)
{
    TestProfileApp app;
    DialogTemplateBuilder t = ResizableTemplate();
    CTestResizeDlg dlg;
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    dlg.SetWindowPos(nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    CRect before;
    dlg.GetWindowRect(&before);

    EXPECT_FALSE(dlg.m_placement.RestorePlacement(dlg.m_hWnd, kEntry, L"Position"));
    CRect after;
    dlg.GetWindowRect(&after);
    EXPECT_EQ(after, before);
    // Nothing stored: the saved placement becomes the default, centred on the screen.
    const RECT& n = dlg.m_placement.m_saved.rcNormalPosition;
    EXPECT_EQ(n.left, (::GetSystemMetrics(SM_CXSCREEN) - before.Width()) / 2);
    EXPECT_EQ(n.right - n.left, before.Width());

    // Forty bytes, fewer than a placement's 44, even though the first byte claims 44; the short
    // value is refused.
    BYTE shortValue[40] = {44};
    ASSERT_TRUE(app.App().WriteProfileBinary(L"Position", kEntry, shortValue, sizeof(shortValue)));
    EXPECT_FALSE(dlg.m_placement.RestorePlacement(dlg.m_hWnd, kEntry, L"Position"));
    dlg.GetWindowRect(&after);
    EXPECT_EQ(after, before);
    dlg.DestroyWindow();
}

// A stored minimised state is never reopened as minimised, except with show mode 1.
TEST(ResizeDialog, StoredMinimisedPlacementOpensNormalOrMaximised)
{
    TestProfileApp app;
    DialogTemplateBuilder t = ResizableTemplate();
    struct Case {
        UINT flags;
        int showMode;
        bool iconic, zoomed;
    } cases[] = {
        {0, 0, false, false},
        {WPF_RESTORETOMAXIMIZED, 0, false, true},
        {WPF_SETMINPOSITION, 0, false, false},  // other flag bits do not matter
        {0, 1, true, false},                    // show mode 1 keeps the stored command
        {0, 3, false, true},                    // show mode 3 maximises
    };
    for (const Case& c : cases) {
        CTestResizeDlg dlg;
        ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
        WINDOWPLACEMENT wp = {};
        dlg.GetWindowPlacement(&wp);
        // Minimised in every case, so only the flags and the show mode decide the result.
        wp.showCmd = SW_SHOWMINIMIZED;
        wp.flags = c.flags;
        wp.rcNormalPosition = CRect(40, 50, 440, 350);
        app.App().WriteProfileBinary(L"Position", kEntry, reinterpret_cast<LPBYTE>(&wp), sizeof(wp));
        // The show mode is the unnamed value of the same section, as the round-trip test found.
        app.App().WriteProfileInt(L"Position", L"", c.showMode);
        ASSERT_TRUE(dlg.m_placement.RestorePlacement(dlg.m_hWnd, kEntry, L"Position"));
        EXPECT_EQ(dlg.IsIconic() != FALSE, c.iconic) << c.flags << "/" << c.showMode;
        EXPECT_EQ(dlg.IsZoomed() != FALSE, c.zoomed) << c.flags << "/" << c.showMode;
        dlg.DestroyWindow();
    }
}

// Without a TestProfileApp the save cannot write, which must show one message and still let the
// window close.
TEST(ResizeDialog, FailedSaveIsReportedAndClosingGoesOn)
{
    // No application object: the profile cannot be written.
    std::vector<CString> boxes;
    // The hook answers IDOK and records the text, so no real message box blocks the test.
    CAfxMessageBoxHookScope hook([&](HWND, LPCTSTR text, LPCTSTR, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    DialogTemplateBuilder t = ResizableTemplate();
    CTestResizeDlg dlg;
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    dlg.m_strPlacementEntry = kEntry;
    // DestroyWindow still succeeds and clears m_hWnd after the save fails.
    EXPECT_TRUE(dlg.DestroyWindow());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0], L"Fail to Save!");
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

}  // namespace
