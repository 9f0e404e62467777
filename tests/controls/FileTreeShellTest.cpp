// Open and Properties of the folder tree with the real shell: the folder window and the property
// sheet appear (and are closed again by the test).
#include "FileTreeTestSupport.h"
#include "ShellItemCommands.h"
#include <mutex>

using namespace filetree_test;

namespace {

// Closes every window that appears while it runs and whose title names `name`, and every box of
// this process (an "Error" box of the shell), keeping their titles. The shell may show its window
// in another process (a folder window of Explorer) or in this one and modal (Wine's property
// sheet, which returns only when it is closed).
class WindowCloser
{
public:
    explicit WindowCloser(const CString& name) : m_name(name)
    {
        ::EnumWindows(&WindowCloser::Remember, reinterpret_cast<LPARAM>(this));
        m_thread = std::thread([this] {
            while (!m_stop)
            {
                ::EnumWindows(&WindowCloser::Visit, reinterpret_cast<LPARAM>(this));
                ::Sleep(50);
            }
        });
    }
    ~WindowCloser() { Stop(); }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Waits until a window was closed or the time is over; the titles of those closed so far.
    std::vector<CString> Titles(DWORD waitMs)
    {
        const DWORD start = ::GetTickCount();
        while (::GetTickCount() - start < waitMs)
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_titles.empty())
                    break;
            }
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessageW(&msg);
            ::Sleep(20);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_titles;
    }

private:
    static BOOL CALLBACK Remember(HWND hwnd, LPARAM param)
    {
        reinterpret_cast<WindowCloser*>(param)->m_before.push_back(hwnd);
        return TRUE;
    }
    static BOOL CALLBACK Visit(HWND hwnd, LPARAM param)
    {
        auto* self = reinterpret_cast<WindowCloser*>(param);
        if (!::IsWindowVisible(hwnd) ||
            std::find(self->m_before.begin(), self->m_before.end(), hwnd) != self->m_before.end())
            return TRUE;
        wchar_t title[512] = {}, cls[64] = {};
        ::GetWindowTextW(hwnd, title, 512);
        ::GetClassNameW(hwnd, cls, 64);
        DWORD pid = 0;
        ::GetWindowThreadProcessId(hwnd, &pid);
        const bool named = wcsstr(title, self->m_name) != nullptr;
        const bool ownBox = pid == ::GetCurrentProcessId() && wcscmp(cls, L"#32770") == 0;
        if (!named && !ownBox)
            return TRUE;
        self->m_before.push_back(hwnd);
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            self->m_titles.push_back(title);
        }
        // A property sheet and a box end with Cancel or OK, a folder window with WM_CLOSE.
        if (wcscmp(cls, L"#32770") == 0)
            ::PostMessageW(hwnd, WM_COMMAND, ::GetDlgItem(hwnd, IDCANCEL) ? IDCANCEL : IDOK, 0);
        else
            ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return TRUE;
    }

    CString m_name;
    std::vector<HWND> m_before;
    std::mutex m_mutex;
    std::vector<CString> m_titles;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class FileTreeShellTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"FileTreeShellHost", WS_POPUP | WS_VISIBLE,
                                  CRect(0, 0, 400, 500), nullptr, 0));
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_SHOWSELALWAYS, CRect(0, 0, 380, 480),
                                &host, 100));
        tree.InitializeTree();
    }
    void TearDown() override
    {
        tree.DestroyWindow();
        host.DestroyWindow();
    }

    CWnd host;
    CFileTreeCtrl tree;
    FixtureFolder fx;
};

// Enter (open) and Alt+Enter (properties) on a folder of the tree, and the same two on a file
// for the file list's Properties: a window of the shell appears for the item, no error box.
TEST_F(FileTreeShellTest, OpenAndPropertiesShowTheShellsWindow)
{
    struct Case
    {
        UINT message;        // the key message that the tree turns into the command
        const wchar_t* item; // the folder of the fixture it is pressed on
    } cases[] = {{WM_KEYDOWN, L"Shell Open Folder"}, {WM_SYSKEYDOWN, L"Shell Properties Folder"}};
    for (const Case& c : cases)
        fx.Folder(c.item);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CStringA(c.item).GetString());
        HTREEITEM item = tree.SetSelectedPath(fx(c.item), FALSE);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(tree.GetItemText(item), c.item);
        WindowCloser closer(c.item);
        MSG msg = {tree.GetSafeHwnd(), c.message, VK_RETURN, 0, 0, {0, 0}};
        EXPECT_TRUE(tree.PreTranslateMessage(&msg));
        const std::vector<CString> titles = closer.Titles(10000);
        closer.Stop();
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_NE(titles[0].Find(c.item), -1) << CStringA(titles[0]).GetString();
    }

    // The call itself answers success, for a file too.
    const CString file = fx.File(L"Shell Properties File.mp3");
    WindowCloser closer(L"Shell Properties File.mp3");
    EXPECT_TRUE(ShellShowProperties(host.GetSafeHwnd(), file));
    const std::vector<CString> titles = closer.Titles(10000);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_NE(titles[0].Find(L"Shell Properties File.mp3"), -1) << CStringA(titles[0]).GetString();
    EXPECT_FALSE(ShellShowProperties(host.GetSafeHwnd(), fx(L"no such file")));
}

}  // namespace
