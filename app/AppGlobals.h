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

// g_bBusy and g_bVistaOrLater, shared with the window controls.
#include "AppShared.h"
