// Process-wide values of the application that several of its windows share.
#pragma once
#include <afxwin.h>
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

// Flags shared with the window controls (defined with them once they are built).
#if __has_include("AppShared.h")
#include "AppShared.h"
#else
extern volatile BOOL g_bBusy;   // list operations (loading, sorting) are running
extern BOOL g_bVistaOrLater;    // Windows 6.0 or later
#define SUNDRAL_APP_DEFINES_SHARED_FLAGS 1
#endif
