// Opening the program's real main window (template 102) inside a test, on the test's own thread:
// modeless, with the process-ending close, the shell, the message boxes and the Windows version
// replaced, so that a test can open it, drive it, close it through its real close handler and open
// it again in the same process.
//
//   MainDlgSession s;                 // profile and hooks ready; nothing open yet
//   ASSERT_TRUE(s.Open());            // OnInitDialog ran, the window is shown
//   s.SendCommand(ID_SHOW_HIDE_TREE); // or s.PressKey(VK_F9): real input through the loop
//   s.Close();                        // WM_CLOSE -> OnClose (saves, "ends the process"), destroyed
//
// While it lives the session pumps messages through AfxPreTranslateMessage, as the program's modal
// loop does, so accelerators and the keyboard filter work.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ORVADlg.h"

struct ITaskbarList3;

// Where the main window keeps its state between runs, for tests that start clean or look at it.
namespace MainDlgState {
// The registry profile of this test program (HKCU\Software\Dulvane Corporation\Sundral\<exe>).
const wchar_t* ProfileKeyPath();
// Removes the whole profile (layout, placement, divider).
void WipeProfile();
// Removes Config.ini and puts every settings value back to its default, as on a first start.
void WipeSettings();
// Raw profile value (type REG_BINARY expected); `present` false when missing.
struct Value {
    bool present = false;
    DWORD type = 0;
    std::vector<BYTE> bytes;
};
Value Read(const wchar_t* section, const wchar_t* entry);
void WriteBinary(const wchar_t* section, const wchar_t* entry, const std::vector<BYTE>& bytes);
// (shown, width) records / (column, ascending) records as the program stores them.
std::vector<BYTE> Records(const std::vector<std::pair<int, int>>& pairs);
}  // namespace MainDlgState

class MainDlgSession {
public:
    struct Options {
        bool freshProfile = true;    // wipe the registry profile before opening
        bool freshSettings = true;   // delete Config.ini and reset the settings values
        DWORD version = 0;           // what GetVersion answers; 0 leaves the system's answer
        ITaskbarList3* taskbar = nullptr;  // handed to the window instead of the system's object
        // The loading thread's pause after each file: the test files are short and read in well
        // under a millisecond, and a test that acts during a load needs one that lasts (about
        // what a load took when every row waited for the window). 0: full speed.
        DWORD loaderPauseMs = 4;
    };
    MainDlgSession();
    explicit MainDlgSession(const Options& options);
    ~MainDlgSession();  // closes (through OnClose) if still open, puts the hooks back
    MainDlgSession(const MainDlgSession&) = delete;
    MainDlgSession& operator=(const MainDlgSession&) = delete;

    // Creates the window and waits until it is shown. Re-openable after Close.
    bool Open();
    // WM_CLOSE through the window's own handler, then destroys the window and the object.
    void Close();
    // Destroys the window without WM_CLOSE (the WM_DESTROY path).
    void Destroy();
    bool IsOpen() const { return m_dlg != nullptr; }

    CORVADlg& Dlg() { return *m_dlg; }
    HWND Hwnd() const;
    HWND Tree() const;
    HWND List() const;
    HWND ToolBar() const;
    HWND StatusBar() const;
    HWND ReBar() const;

    // A command as a menu or accelerator sends it (WM_COMMAND, no control).
    void SendCommand(UINT id);
    // A key pressed and released on the focused window, through the real input queue
    // (SendInput), then the loop runs until the queue is empty. `modifiers` are virtual keys
    // held down around it (VK_CONTROL, VK_SHIFT).
    void PressKey(WORD vk, std::initializer_list<WORD> modifiers = {});
    // Sends `inputs` through the real input queue with the `modifiers` held down around them,
    // then runs the loop a while.
    static void SendWithModifiers(std::vector<INPUT> inputs, std::initializer_list<WORD> modifiers);
    // Runs the message loop for about `ms` milliseconds / until `done` or `timeoutMs`.
    static void Pump(DWORD ms = 0);
    static bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
    // Runs `work` on a new thread (as the loading thread runs BeginBusy/EndBusy) while this
    // thread keeps serving the messages that it sends; returns when it has ended.
    static void RunOnOtherThread(const std::function<void()>& work);

    // What the window did through the replaced calls.
    int exitCode = -1;                         // the code OnClose ended the process with; -1 none
    int endProcessCalls = 0;
    std::vector<std::wstring> shellOpened;     // "verb|file" per shell open
    std::vector<std::wstring> messageBoxes;    // "caption|text" per box (answered OK)
    std::vector<HWND> messageBoxOwners;        // the window that owns each box

private:
    void InstallHooks();
    void RemoveHooks();
    Options m_options;
    CORVADlg* m_dlg = nullptr;
};

// Records every WM_COMMAND (id) that reaches `hwnd` on this thread while it lives.
class CommandRecorder {
public:
    explicit CommandRecorder(HWND hwnd);
    ~CommandRecorder();
    CommandRecorder(const CommandRecorder&) = delete;
    CommandRecorder& operator=(const CommandRecorder&) = delete;
    std::vector<UINT> commands;
    bool Saw(UINT id) const;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    HHOOK m_hook = nullptr;
    HWND m_hwnd;
};

// Closes any popup menu that opens while it lives (the menu's own loop would wait for a user),
// and keeps a copy of each: its item ids and texts and its default item, read when it opened, and
// where it showed on the screen. Given keys, it presses them (real input) in the first menu that
// opens instead of closing it, as a user choosing by keyboard would; a menu still open a while
// later is closed all the same.
class PopupMenuCatcher {
public:
    struct Menu {
        std::vector<UINT> ids;
        std::vector<std::wstring> texts;
        int defaultItem = -1;  // position, -1 none
        RECT window = {};      // screen rectangle of the menu's window; empty when not seen shown
    };
    explicit PopupMenuCatcher(std::vector<WORD> keys = {});
    ~PopupMenuCatcher();
    PopupMenuCatcher(const PopupMenuCatcher&) = delete;
    PopupMenuCatcher& operator=(const PopupMenuCatcher&) = delete;
    std::vector<Menu> menus;  // every popup that opened (sub-menus of a menu bar included)
    // Runs the loop until no menu is open and one has opened, or `timeoutMs` has passed.
    bool WaitUntilClosed(DWORD timeoutMs = 5000);

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    HHOOK m_hook = nullptr;
    UINT_PTR m_timer = 0;
    std::vector<WORD> m_keys;
    int m_ticksInMenu = 0;
};

// Reads a menu's items (ids, texts) as the resource made them.
PopupMenuCatcher::Menu ReadMenu(HMENU menu);
