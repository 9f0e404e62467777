// Hyperlink label: binding, colours, hover, clicks and error reports.
#include "HyperLink.h"

#include <gtest/gtest.h>

#include <vector>

#include "ControlsTestSupport.h"

namespace {

// Control ids of the three static labels in the template that SetUp builds; CLinkDialog binds each
// one to its own CHyperLink.
enum { IDC_WEB = 2001, IDC_EMPTY = 2002, IDC_CENTRED = 2003 };

// Every URL that FakeOpen was handed, in order. SetUp clears it, so each test sees only its own
// clicks.
std::vector<CString> g_opened;
// The value FakeOpen returns as the link's result. SetUp puts back 42, the value the tests that
// expect a successful, visited click run with; FailedOpeningIsExplainedAndNotVisited sets an error
// code before its click.
int g_openResult = 42;

// SetUp installs this as CHyperLink::s_pfnOpenLink and TearDown puts CHyperLink::GotoURL back, so
// every click during a test ends here. The int argument is ignored.
HINSTANCE FakeOpen(LPCWSTR url, int)
{
    g_opened.push_back(url);
    return (HINSTANCE)(INT_PTR)g_openResult;
}

class CLinkDialog : public CDialog {
public:
    CHyperLink web, empty, centred;
    // Runs from CDialog::OnInitDialog during CreateIndirect. This is where each static becomes a
    // CHyperLink, so anything set on a link before Create, such as SetURL, is already there when
    // it binds.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDC_WEB, web);
        DDX_Control(pDX, IDC_EMPTY, empty);
        DDX_Control(pDX, IDC_CENTRED, centred);
    }
};

class HyperlinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_opened.clear();
        g_openResult = 42;
        CHyperLink::s_pfnOpenLink = &FakeOpen;
        DialogTemplateBuilder t(WS_POPUP | WS_VISIBLE, 0, 0, 260, 100, L"links");
        t.Item(0x82, WS_VISIBLE, 10, 10, 200, 12, IDC_WEB, L"http://example.invalid/")
            .Item(0x82, WS_VISIBLE, 10, 30, 200, 12, IDC_EMPTY, L"")
            .Item(0x82, WS_VISIBLE | SS_CENTER, 10, 50, 200, 12, IDC_CENTRED, L"mid");
        m_template = t;
        centredBefore = CRect();
    }
    void TearDown() override { CHyperLink::s_pfnOpenLink = &CHyperLink::GotoURL; }

    void Create()
    {
        ASSERT_TRUE(dlg.CreateIndirect(m_template.Get()));
        // Placed at (200, 200) on the screen. ColoursHoverAndLeaving later moves the cursor to (5,
        // 5), which then lies outside every link.
        dlg.SetWindowPos(nullptr, 200, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        PumpPending();
    }
    // The text colour the link asks for when its parent paints it.
    COLORREF TextColour(CHyperLink& link, HBRUSH* pBrush = nullptr)
    {
        // The memory DC takes whatever text colour and background mode the dialog's
        // WM_CTLCOLORSTATIC handling sets for the link. The colour can then be read back without
        // painting anything.
        HDC hdc = ::CreateCompatibleDC(nullptr);
        HBRUSH brush = (HBRUSH)dlg.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)hdc, (LPARAM)link.m_hWnd);
        if (pBrush) *pBrush = brush;
        COLORREF c = ::GetTextColor(hdc);
        // Every colour read also demands the transparent background mode.
        EXPECT_EQ(::GetBkMode(hdc), TRANSPARENT);
        ::DeleteDC(hdc);
        return c;
    }
    static bool Underlined(CHyperLink& link)
    {
        LOGFONTW lf = {};
        ::GetObjectW((HFONT)link.SendMessage(WM_GETFONT), sizeof(lf), &lf);
        return lf.lfUnderline != 0;
    }
    void Click(CHyperLink& link)
    {
        // STN_CLICKED arrives in the form a static with SS_NOTIFY sends it;
        // BindingTakesTargetAndTextFromEachOther checks that binding adds that style.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(link.GetDlgCtrlID(), STN_CLICKED), (LPARAM)link.m_hWnd);
    }

    DialogTemplateBuilder m_template{0, 0, 0, 1, 1, L""};
    CLinkDialog dlg;
    CRect centredBefore;
};

TEST_F(HyperlinkTest, BindingTakesTargetAndTextFromEachOther)
{
    // Set while the static has no window yet. Binding then writes this URL into the static's empty
    // text, while the web static's text becomes its URL.
    dlg.empty.SetURL(L"mailto:someone@example.invalid");  // before binding
    Create();
    EXPECT_STREQ(dlg.web.GetURL(), L"http://example.invalid/");
    CString text;
    dlg.empty.GetWindowText(text);
    EXPECT_STREQ(text, L"mailto:someone@example.invalid");
    EXPECT_TRUE(dlg.web.GetStyle() & SS_NOTIFY);
    EXPECT_EQ(dlg.web.m_nUnderline, -1);
    EXPECT_NE(dlg.web.m_hLinkCursor, nullptr) << "a hand cursor, the system's when the old one is missing";
    EXPECT_EQ(dlg.web.m_ToolTip.GetToolCount(), 1);

    Click(dlg.web);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_STREQ(g_opened[0], L"http://example.invalid/");
}

TEST_F(HyperlinkTest, ResizesToItsTextAndCentredStaysCentred)
{
    // Where the centred static stood in the template, before it shrank to its text.
    CDialog plain;
    // An unbound dialog built from the same template gives the rectangles the statics had before
    // the links resized them.
    ASSERT_TRUE(plain.CreateIndirect(m_template.Get()));
    CRect before = ChildRect(::GetDlgItem(plain.m_hWnd, IDC_CENTRED));
    CRect webBefore = ChildRect(::GetDlgItem(plain.m_hWnd, IDC_WEB));
    plain.DestroyWindow();

    Create();
    CRect after = ChildRect(dlg.centred.m_hWnd);
    EXPECT_LT(after.Width(), before.Width());
    // One pixel of slack for the centre, since shrinking by an odd number of pixels cannot keep it
    // exact.
    EXPECT_NEAR(after.CenterPoint().x, before.CenterPoint().x, 1);
    CRect web = ChildRect(dlg.web.m_hWnd);
    EXPECT_EQ(web.left, webBefore.left) << "a left-aligned static keeps its left edge";
    EXPECT_LT(web.Width(), webBefore.Width());
}

TEST_F(HyperlinkTest, ColoursHoverAndLeaving)
{
    Create();
    HBRUSH brush = nullptr;
    EXPECT_EQ(TextColour(dlg.web, &brush), RGB(0, 0, 238));
    EXPECT_EQ(brush, (HBRUSH)::GetStockObject(NULL_BRUSH));
    EXPECT_FALSE(Underlined(dlg.web));

    // The point (2, 2) is in the link's client coordinates and inside the link, so this move puts
    // the link into its hover state.
    dlg.web.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_TRUE(dlg.web.m_bOverControl);
    EXPECT_EQ(TextColour(dlg.web), RGB(255, 0, 0));
    EXPECT_TRUE(Underlined(dlg.web));

    // The mouse goes elsewhere: the hover timer notices within about 100 ms.
    ::SetCursorPos(5, 5);
    // Several periods of the hover timer, so the result does not hang on one exact tick.
    PumpFor(400);
    EXPECT_FALSE(dlg.web.m_bOverControl);
    EXPECT_FALSE(Underlined(dlg.web));
    EXPECT_EQ(TextColour(dlg.web), RGB(0, 0, 238));
}

TEST_F(HyperlinkTest, SuccessfulClickShowsVisitedColour)
{
    Create();
    dlg.web.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    Click(dlg.web);
    EXPECT_TRUE(dlg.web.m_bVisited);
    EXPECT_EQ(TextColour(dlg.web), RGB(85, 26, 139)) << "purple at once";
    dlg.web.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(TextColour(dlg.web), RGB(255, 0, 0)) << "hover colour again on the next move";
}

TEST_F(HyperlinkTest, FailedOpeningIsExplainedAndNotVisited)
{
    Create();
    std::vector<CString> boxes;
    std::vector<UINT> types;
    // Catches the box AfxMessageBox would show. Its text and type are kept and IDOK is returned at
    // once, so no modal box waits for a user.
    CAfxMessageBoxHookScope hook([&](HWND, LPCTSTR text, LPCTSTR, UINT type) {
        boxes.push_back(text);
        types.push_back(type);
        return IDOK;
    });
    g_openResult = SE_ERR_NOASSOC;
    Click(dlg.web);
    EXPECT_FALSE(dlg.web.m_bVisited);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0],
                 L"Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension.");
    EXPECT_TRUE(types[0] & MB_ICONEXCLAMATION);

    struct Case {
        int code;
        const wchar_t* text;
    } cases[] = {
        {SE_ERR_SHARE, L"A sharing violation occurred. "},
        {0, L"The operating system is out\nof memory or resources."},
        {SE_ERR_DLLNOTFOUND, L"The specified dynamic-link library was not found."},
        {7, L"Unknown Error (7) occurred."},
    };
    // ReportError is called directly, without a click. 7 is not among the codes the expected texts
    // name, so the fallback text carries the number.
    for (const Case& c : cases) {
        boxes.clear();
        dlg.web.ReportError(c.code);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_STREQ(boxes[0], CString(L"Unable to open hyperlink:\n\n") + c.text) << c.code;
    }
}

}  // namespace
