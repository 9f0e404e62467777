// Process-wide values of the application that several of its windows share.
#pragma once
#include <afxwin.h>
#include <afxtempl.h>
#include <shobjidl.h>

// The main window (the taskbar button that shows a run's progress belongs to it); none before the
// main window exists.
extern CWnd* g_pMainWnd;
// The taskbar progress interface on Windows 7 and later; none otherwise.
extern ITaskbarList3* g_pTaskbarList;

// Taskbar progress of the main window's button; each call does nothing without the interface or
// the main window.
void SetTaskbarState(TBPFLAG state);
void SetTaskbarValue(int percent);

// TRUE on Windows 6.1 and later (the taskbar progress exists there).
extern BOOL g_bWin7OrLater;
// TRUE on the Windows NT family (bit 31 of GetVersion clear); read by the drag source.
extern BOOL g_bIsWinNT;
// Upper-case file extension without the dot -> file-type code ("MP3" = 2 once the main window
// stands).
extern CMap<CString, LPCWSTR, int, int> g_mapFileTypes;
// The executable's folder, without a trailing backslash.
extern CString g_strExeDir;

struct mpg123_handle_struct;
// The decoder handle that probes listed files (the decoding one is g_hDecoder); created and
// deleted by the main window, none when the decoder library failed to start.
extern mpg123_handle_struct* g_hProbe;

// Opens a file, folder, web page or "mailto:" address with its associated program
// (ShellExecuteW with no parameters and SW_SHOWNORMAL). Everything the program hands to the shell
// for opening goes through this pointer, so that tests can replace it and never start a host
// program. The result is ShellExecute's (greater than 32 on success).
extern HINSTANCE (*g_pfnShellOpen)(HWND hwnd, LPCWSTR verb, LPCWSTR file);
HINSTANCE DefaultShellOpen(HWND hwnd, LPCWSTR verb, LPCWSTR file);

// Replaceable system calls of the start-up and the close, so that tests can take the older
// Windows branch, hand in a taskbar object and open and close the main window in-process.
extern DWORD (*g_pfnGetVersion)();                              // ::GetVersion
extern HRESULT (*g_pfnCreateTaskbarList)(ITaskbarList3** pp);   // CoCreateInstance(CLSID_TaskbarList)
extern void (*g_pfnEndProcess)(UINT exitCode);                  // TerminateProcess of this process

// TRUE when this thread's keyboard focus is in an edit control (the list's rename editor, the
// tree's label editor): there the keys belong to the text being typed.
bool FocusIsInEditor();

// The executable's full path, or a module's when one is given (any length).
CString GetModulePath(HMODULE module = nullptr);

// The single-instance guard: TRUE when this is the only process holding the named semaphore
// `name` (the handle then stays open for the life of the process), FALSE when another holds it.
BOOL ClaimSingleInstance(LPCWSTR name);

// g_bBusy and g_bVistaOrLater, shared with the window controls.
#include "AppShared.h"
