/*
 * Works out, from the list's font and system metrics, how short a report-view list window may be
 * while its header and one row stay visible.
 */
#include "ListRowHeight.h"

#include <commctrl.h>

#include <algorithm>

int ListRowMinimumHeight(HWND list)
{
    HDC dc = ::GetDC(list);
    HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0)));
    TEXTMETRICW tm = {};
    ::GetTextMetricsW(dc, &tm);
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(list, dc);
    // The small icon height wins whenever the font's line is shorter.
    return std::max<int>(::GetSystemMetrics(SM_CYSMICON), tm.tmHeight + tm.tmExternalLeading);
}

int ListMinimumHeight(HWND list, int rowAtLeast)
{
    int header = 0;
    RECT r;
    if (HWND h = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0)); h && ::GetWindowRect(h, &r))
        header = r.bottom - r.top;
    return 2 * ::GetSystemMetrics(SM_CYEDGE) + ::GetSystemMetrics(SM_CYHSCROLL) + header +
           std::max(rowAtLeast, ListRowMinimumHeight(list));
}
