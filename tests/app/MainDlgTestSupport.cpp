/*
 * Lets a test open and drive the real main dialog modelessly on its own thread. It swaps the
 * program's function-pointer hooks (shell open, process end, version query, taskbar creation), the
 * loader pause and the MFC message-box hook for recorders that write into the live session, then
 * restores them. The free hook functions reach that session through one file-level pointer set in
 * InstallHooks and cleared in RemoveHooks, so a second live session would overwrite both it and
 * the saved originals. Pump and PumpUntil run this thread's queue through AfxPreTranslateMessage,
 * and Open, Close, SendCommand and key presses all pump after acting. CommandRecorder and
 * PopupMenuCatcher add per-thread WH_CALLWNDPROC hooks, reached through their own file pointers;
 * the catcher also runs a thread timer inside the menu loop.
 */
#include "MainDlgTestSupport.h"

#include <shobjidl.h>

#include <atomic>
#include <cwchar>
#include <thread>
#include <utility>

#include "AppGlobals.h"
#include "KeyInput.h"
#include "Settings.h"
#include "SettingsFile.h"

namespace {

// The profile of the test program, as the program sets it: the maker's key and the exe's name.
CWinApp& TestApp()
{
    // Created once on first use and never deleted; the registry key makes MFC's profile calls read
    // and write under HKCU\Software\<key>\<profile name>.
    static CWinApp* app = [] {
        CWinApp* a = new CWinApp;
        a->SetRegistryKey(L"Dulvane Corporation\\Sundral");
        return a;
    }();
    return *app;
}

// Null outside a session, so a hook that fires then records nothing.
MainDlgSession* g_session = nullptr;
ITaskbarList3* g_fakeTaskbar = nullptr;
// Read only while FakeVersion is installed, so RemoveHooks can leave it as is.
DWORD g_fakeVersion = 0;

void RecordEndProcess(UINT code)
{
    if (!g_session) return;
    g_session->exitCode = int(code);
    ++g_session->endProcessCalls;
}

HINSTANCE RecordShellOpen(HWND, LPCWSTR verb, LPCWSTR file)
{
    // A null half becomes empty, e.g. verb null and file "a.txt" records "|a.txt".
    if (g_session) g_session->shellOpened.push_back(std::wstring(verb ? verb : L"") + L"|" + (file ? file : L""));
    // 42 is above 32, the value the ShellExecute convention counts as success.
    return reinterpret_cast<HINSTANCE>(INT_PTR(42));
}

DWORD FakeVersion() { return g_fakeVersion; }

HRESULT HandOutFakeTaskbar(ITaskbarList3** pp)
{
    *pp = g_fakeTaskbar;
    // The pointer is handed out without AddRef; with no fake set the caller gets null and E_FAIL.
    return g_fakeTaskbar ? S_OK : E_FAIL;
}

// Holds every value InstallHooks replaces so RemoveHooks can put each back.
struct SavedHooks {
    HINSTANCE (*shellOpen)(HWND, LPCWSTR, LPCWSTR);
    void (*endProcess)(UINT);
    DWORD (*getVersion)();
    HRESULT (*createTaskbar)(ITaskbarList3**);
    DWORD loaderPause;
};
SavedHooks g_saved;

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace MainDlgState {

const wchar_t* ProfileKeyPath()
{
    // Built once, the first time it is asked for, from the profile name as it stood then.
    static std::wstring path = std::wstring(L"Software\\Dulvane Corporation\\Sundral\\") + TestApp().m_pszProfileName;
    return path.c_str();
}

void WipeProfile()
{
    TestApp();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, ProfileKeyPath());
}

void WipeSettings()
{
    ::DeleteFileW(GetSettingsFolder() + L"\\Config.ini");
    // A file that does not exist loads as every default.
    LoadSettingsFile(GetSettingsFolder() + L"\\no such settings file.ini");
    // Emptied as well, so the next open starts with no last folder.
    g_strLastDir.Empty();
}

Value Read(const wchar_t* section, const wchar_t* entry)
{
    Value v;
    HKEY key = nullptr;
    const std::wstring path = std::wstring(ProfileKeyPath()) + L"\\" + section;
    // A missing section leaves `present` false and `bytes` empty.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return v;
    DWORD size = 0;
    // The first query, with no buffer, gets the type and size; the second fills the sized buffer.
    // A zero-length value counts as present with no bytes.
    if (::RegQueryValueExW(key, entry, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
        v.present = true;
        v.bytes.resize(size);
        if (size) ::RegQueryValueExW(key, entry, nullptr, &v.type, v.bytes.data(), &size);
    }
    ::RegCloseKey(key);
    return v;
}

void WriteBinary(const wchar_t* section, const wchar_t* entry, const std::vector<BYTE>& bytes)
{
    // An empty vector's data() may be null, so a one-byte dummy is passed with length 0 to write
    // an empty value.
    BYTE none = 0;
    TestApp().WriteProfileBinary(section, entry, bytes.empty() ? &none : const_cast<BYTE*>(bytes.data()),
                                 UINT(bytes.size()));
}

// Each pair becomes two 32-bit ints in machine byte order, 8 bytes per pair; on x86 {(1, 120)}
// gives 01 00 00 00 78 00 00 00.
std::vector<BYTE> Records(const std::vector<std::pair<int, int>>& pairs)
{
    std::vector<BYTE> out;
    for (const auto& p : pairs)
        for (INT32 v : {INT32(p.first), INT32(p.second)}) {
            const BYTE* b = reinterpret_cast<const BYTE*>(&v);
            out.insert(out.end(), b, b + 4);
        }
    return out;
}

}  // namespace MainDlgState

// ---------------------------------------------------------------------------------------------

MainDlgSession::MainDlgSession() : MainDlgSession(Options()) {}

// Wiping comes before the hooks go in; nothing is opened until Open.
MainDlgSession::MainDlgSession(const Options& options) : m_options(options)
{
    TestApp();
    if (m_options.freshProfile) MainDlgState::WipeProfile();
    if (m_options.freshSettings) MainDlgState::WipeSettings();
    InstallHooks();
}

MainDlgSession::~MainDlgSession()
{
    // Close runs while the hooks are still in place, so OnClose's process end is recorded, not
    // carried out.
    if (m_dlg) Close();
    RemoveHooks();
}

void MainDlgSession::InstallHooks()
{
    // The current values are taken first, including the loader pause, so nesting restores what was
    // there.
    g_saved = {g_pfnShellOpen, g_pfnEndProcess, g_pfnGetVersion, g_pfnCreateTaskbarList, CORVADlg::s_dwLoaderPauseMs};
    CORVADlg::s_dwLoaderPauseMs = m_options.loaderPauseMs;
    g_session = this;
    g_pfnShellOpen = &RecordShellOpen;
    g_pfnEndProcess = &RecordEndProcess;
    // A zero version or null taskbar leaves the real function in place.
    if (m_options.version) {
        g_fakeVersion = m_options.version;
        g_pfnGetVersion = &FakeVersion;
    }
    if (m_options.taskbar) {
        g_fakeTaskbar = m_options.taskbar;
        g_pfnCreateTaskbarList = &HandOutFakeTaskbar;
    }
    // Every box is answered IDOK and logged as "caption|text" with its owner.
    AfxSetMessageBoxHook([this](HWND owner, LPCTSTR text, LPCTSTR caption, UINT) {
        messageBoxes.push_back(std::wstring(caption ? caption : L"") + L"|" + (text ? text : L""));
        messageBoxOwners.push_back(owner);
        return IDOK;
    });
}

void MainDlgSession::RemoveHooks()
{
    AfxSetMessageBoxHook(nullptr);
    g_pfnShellOpen = g_saved.shellOpen;
    g_pfnEndProcess = g_saved.endProcess;
    g_pfnGetVersion = g_saved.getVersion;
    g_pfnCreateTaskbarList = g_saved.createTaskbar;
    CORVADlg::s_dwLoaderPauseMs = g_saved.loaderPause;
    g_fakeTaskbar = nullptr;
    g_session = nullptr;
}

bool MainDlgSession::Open()
{
    if (m_dlg) return true;
    m_dlg = new CORVADlg;
    // Modeless, with no parent; on failure the object is freed so Open can be tried again.
    if (!m_dlg->Create(IDD_MAIN_DIALOG, nullptr)) {
        delete m_dlg;
        m_dlg = nullptr;
        return false;
    }
    ::SetForegroundWindow(m_dlg->m_hWnd);
    // Up to 5 s for the window to show, then 50 ms more for messages posted while showing. A
    // window that never shows still counts as open, since m_dlg is kept.
    const bool shown = PumpUntil([this] { return ::IsWindowVisible(m_dlg->m_hWnd) != FALSE; }, 5000);
    Pump(50);
    return shown;
}

void MainDlgSession::Close()
{
    if (!m_dlg) return;
    if (::IsWindow(m_dlg->m_hWnd)) {
        // SendMessage runs OnClose at once; the handler may already destroy the window, which is
        // why Destroy checks IsWindow again.
        m_dlg->SendMessage(WM_CLOSE);
        Pump(20);
    }
    Destroy();
}

void MainDlgSession::Destroy()
{
    if (!m_dlg) return;
    if (::IsWindow(m_dlg->m_hWnd)) m_dlg->DestroyWindow();
    // Pumped before the delete so messages still queued for the window reach a live object.
    Pump(20);
    delete m_dlg;
    m_dlg = nullptr;
}

// Each accessor answers null once the dialog is closed.
HWND MainDlgSession::Hwnd() const { return m_dlg ? m_dlg->m_hWnd : nullptr; }
HWND MainDlgSession::Tree() const { return m_dlg ? m_dlg->m_wndTree.m_hWnd : nullptr; }
HWND MainDlgSession::List() const { return m_dlg ? m_dlg->m_wndList.m_hWnd : nullptr; }
HWND MainDlgSession::ToolBar() const { return m_dlg ? m_dlg->m_wndToolBar.m_hWnd : nullptr; }
HWND MainDlgSession::StatusBar() const { return m_dlg ? m_dlg->m_wndStatusBar.m_hWnd : nullptr; }
HWND MainDlgSession::ReBar() const { return m_dlg ? m_dlg->m_wndReBar.m_hWnd : nullptr; }

void MainDlgSession::SendCommand(UINT id)
{
    // Notification code 0 and lParam 0 are how a menu or accelerator command arrives.
    if (m_dlg) m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
    Pump(10);
}

void MainDlgSession::SendWithModifiers(std::vector<INPUT> inputs, std::initializer_list<WORD> modifiers)
{
    auto key = [](WORD k, bool up) {
        INPUT in = {};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = k;
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        return in;
    };
    std::vector<INPUT> all;
    for (WORD m : modifiers) all.push_back(key(m, false));
    all.insert(all.end(), inputs.begin(), inputs.end());
    // Released in reverse order: {VK_CONTROL, VK_SHIFT} gives Ctrl down, Shift down, inputs, Shift
    // up, Ctrl up.
    for (auto it = modifiers.end(); it != modifiers.begin();) all.push_back(key(*--it, true));
    ::SendInput(UINT(all.size()), all.data(), sizeof(INPUT));
    // SendInput only queues the events for the focused window; the pump lets them arrive and be
    // handled.
    Pump(100);
}

void MainDlgSession::PressKey(WORD vk, std::initializer_list<WORD> modifiers)
{
    // Element 0 is the key down, element 1 the key up.
    std::vector<INPUT> inputs(2);
    for (int i = 0; i < 2; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = vk;
        inputs[i].ki.dwFlags = i ? KEYEVENTF_KEYUP : 0;
    }
    SendWithModifiers(inputs, modifiers);
}

void MainDlgSession::Pump(DWORD ms)
{
    const DWORD start = ::GetTickCount();
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The MFC filter gets the first look, so accelerators and the dialog's keyboard
            // handling act as in the program's own loop.
            if (!AfxPreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        // With ms 0 one pass is made without sleeping; the unsigned subtraction stays right across
        // a GetTickCount wrap.
        if (ms) ::Sleep(5);
    } while (::GetTickCount() - start < ms);
}

bool MainDlgSession::PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        Pump(0);
        if (done()) return true;
        // `done` is checked before the timeout, so a condition met on the last pass still returns
        // true.
        if (::GetTickCount() - start > timeoutMs) return false;
        ::Sleep(10);
    }
}

void MainDlgSession::RunOnOtherThread(const std::function<void()>& work)
{
    std::atomic<bool> done(false);
    // The references stay valid because join comes before this function returns.
    std::thread worker([&] {
        work();
        done = true;
    });
    // A message the worker sends to this thread's windows is served inside PeekMessage, so the
    // worker is not left blocked; after 60 s the join waits without pumping.
    PumpUntil([&] { return done.load(); }, 60000);
    worker.join();
}

// ---------------------------------------------------------------------------------------------

namespace {
// One recorder and one catcher at a time; a new one replaces the pointer.
CommandRecorder* g_recorder = nullptr;
PopupMenuCatcher* g_catcher = nullptr;
}  // namespace

CommandRecorder::CommandRecorder(HWND hwnd) : m_hwnd(hwnd)
{
    g_recorder = this;
    // A thread hook sees each message sent to this thread's windows before the window procedure
    // runs.
    m_hook = ::SetWindowsHookExW(WH_CALLWNDPROC, &CommandRecorder::Hook, nullptr, ::GetCurrentThreadId());
}

CommandRecorder::~CommandRecorder()
{
    if (m_hook) ::UnhookWindowsHookEx(m_hook);
    g_recorder = nullptr;
}

bool CommandRecorder::Saw(UINT id) const
{
    for (UINT c : commands)
        if (c == id) return true;
    return false;
}

LRESULT CALLBACK CommandRecorder::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && g_recorder) {
        const CWPSTRUCT* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
        // Only the low word, the command id, is kept.
        if (msg->hwnd == g_recorder->m_hwnd && msg->message == WM_COMMAND)
            g_recorder->commands.push_back(LOWORD(msg->wParam));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

PopupMenuCatcher::Menu ReadMenu(HMENU menu)
{
    PopupMenuCatcher::Menu m;
    // GetMenuItemCount gives -1 on failure, so the loop then reads nothing.
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // An item that opens a submenu gives UINT(-1) here.
        m.ids.push_back(::GetMenuItemID(menu, i));
        // Separators read as empty; longer texts are cut at 255 characters.
        wchar_t text[256] = {};
        ::GetMenuStringW(menu, UINT(i), text, 256, MF_BYPOSITION);
        m.texts.push_back(text);
    }
    // TRUE asks for the position, not the id; UINT(-1) means no default.
    const UINT def = ::GetMenuDefaultItem(menu, TRUE, 0);
    m.defaultItem = def == UINT(-1) ? -1 : int(def);
    return m;
}

PopupMenuCatcher::PopupMenuCatcher(std::vector<WORD> keys) : m_keys(std::move(keys))
{
    g_catcher = this;
    m_hook = ::SetWindowsHookExW(WH_CALLWNDPROC, &PopupMenuCatcher::Hook, nullptr, ::GetCurrentThreadId());
    // A thread timer with no window, every 300 ms, served by whichever loop is running, the menu's
    // included.
    m_timer = ::SetTimer(nullptr, 0, 300, &PopupMenuCatcher::OnTimer);
}

PopupMenuCatcher::~PopupMenuCatcher()
{
    ::KillTimer(nullptr, m_timer);
    if (m_hook) ::UnhookWindowsHookEx(m_hook);
    g_catcher = nullptr;
}

bool PopupMenuCatcher::WaitUntilClosed(DWORD timeoutMs)
{
    return MainDlgSession::PumpUntil(
        [this] {
            GUITHREADINFO info = {};
            info.cbSize = sizeof(info);
            ::GetGUIThreadInfo(::GetCurrentThreadId(), &info);
            // Requiring a recorded menu stops a true answer before any menu has opened.
            return !menus.empty() && !(info.flags & GUI_INMENUMODE);
        },
        timeoutMs);
}

LRESULT CALLBACK PopupMenuCatcher::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && g_catcher) {
        const CWPSTRUCT* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
        // A nonzero high word marks the window menu, which is skipped.
        if (msg->message == WM_INITMENUPOPUP && !HIWORD(msg->lParam))
            g_catcher->menus.push_back(ReadMenu(reinterpret_cast<HMENU>(msg->wParam)));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

namespace {
// The shown popup menu window (class "#32768") of this thread, if any.
BOOL CALLBACK FindShownMenuWindow(HWND hwnd, LPARAM found)
{
    wchar_t cls[16] = {};
    ::GetClassNameW(hwnd, cls, 16);
    if (wcscmp(cls, L"#32768") != 0 || !::IsWindowVisible(hwnd)) return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
}
}  // namespace

void CALLBACK PopupMenuCatcher::OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    // The menu loop dispatches thread timers, so this runs inside it.
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (!g_catcher || !::GetGUIThreadInfo(::GetCurrentThreadId(), &info) || !(info.flags & GUI_INMENUMODE)) return;
    PopupMenuCatcher& self = *g_catcher;
    HWND shown = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindShownMenuWindow, reinterpret_cast<LPARAM>(&shown));
    // Only the newest menu gets a rectangle, and only on the first tick it is seen shown.
    if (shown && !self.menus.empty() && ::IsRectEmpty(&self.menus.back().window))
        ::GetWindowRect(shown, &self.menus.back().window);
    // The counter is never reset: without keys the first tick ends the menu; with keys the 12th
    // tick in menu mode ends it, about 3.6 s at 300 ms.
    if (self.m_keys.empty() || self.m_ticksInMenu++ > 10) {
        ::EndMenu();
        return;
    }
    // The counter is 1 only on the first tick, so the keys are pressed once, in order, in the
    // first menu.
    if (self.m_ticksInMenu == 1)
        for (WORD key : self.m_keys) ::PressKey(key);
}
