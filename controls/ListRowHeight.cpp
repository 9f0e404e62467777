#include "ListRowHeight.h"

#include <algorithm>

int ListRowMinimumHeight(HWND list)
{
    HDC dc = ::GetDC(list);
    HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0)));
    TEXTMETRICW tm = {};
    ::GetTextMetricsW(dc, &tm);
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(list, dc);
    return std::max<int>(::GetSystemMetrics(SM_CYSMICON), tm.tmHeight + tm.tmExternalLeading);
}
