// Stored placements that must not open a dialog lost (too small, reversed, from a larger desktop,
// mostly off the screen) and one that must open as it was; the expectations come from the work
// area of the monitor the dialog opens on and from the dialog's own minimum size.
#pragma once
#include <windows.h>

#include <afxwin.h>

#include <algorithm>
#include <string>
#include <vector>

namespace storedplacement {

struct Case {
    const char* name;
    RECT (*stored)(const RECT& work, SIZE min);
    // Where the window must open; an empty rectangle: at the minimum size, on the work area.
    RECT (*expected)(const RECT& work, SIZE min);
};

inline RECT At(const RECT& work, int dx, int dy, int cx, int cy)
{
    return RECT{work.left + dx, work.top + dy, work.left + dx + cx, work.top + dy + cy};
}

inline const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"right edge left of the left edge, bottom above the top",
         [](const RECT& w, SIZE) { return RECT{w.left + 40, w.top + 40, w.left + 10, w.top + 10}; },
         [](const RECT&, SIZE) { return RECT{}; }},
        {"11 x 89 pixels", [](const RECT& w, SIZE) { return At(w, 40, 40, 11, 89); },
         [](const RECT&, SIZE) { return RECT{}; }},
        {"from a larger desktop: (-5000,-4000)-(20000,15000)",
         [](const RECT&, SIZE) { return RECT{-5000, -4000, 20000, 15000}; }, nullptr},
        {"on the screen at the minimum size: kept as it is",
         [](const RECT& w, SIZE m) { return At(w, 30, 20, m.cx, m.cy); },
         [](const RECT& w, SIZE m) { return At(w, 30, 20, m.cx, m.cy); }},
        {"all but 80 pixels off the right edge: brought back whole",
         [](const RECT& w, SIZE m) { return RECT{w.right - 80, w.top + 50, w.right - 80 + m.cx, w.top + 50 + m.cy}; },
         [](const RECT& w, SIZE m) { return RECT{w.right - m.cx, w.top + 50, w.right, w.top + 50 + m.cy}; }},
        {"caption above the screen: brought down to its top",
         [](const RECT& w, SIZE m) { return At(w, 50, -30, m.cx, m.cy); },
         [](const RECT& w, SIZE m) { return At(w, 50, 0, m.cx, m.cy); }},
    };
    return cases;
}

inline std::wstring Text(const RECT& r)
{
    return L"(" + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L")-(" + std::to_wstring(r.right) +
           L"," + std::to_wstring(r.bottom) + L")";
}

inline RECT PrimaryWorkArea()
{
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

inline RECT WorkAreaOf(HWND hwnd)
{
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

// The smallest and largest sizes the window lets the user size it to (the system's own limits
// where it sets none).
struct Limits {
    SIZE min, max;
};
inline Limits TrackLimits(HWND hwnd)
{
    MINMAXINFO info = {};
    info.ptMinTrackSize = {::GetSystemMetrics(SM_CXMINTRACK), ::GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = {::GetSystemMetrics(SM_CXMAXTRACK), ::GetSystemMetrics(SM_CYMAXTRACK)};
    ::SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return {{info.ptMinTrackSize.x, info.ptMinTrackSize.y}, {info.ptMaxTrackSize.x, info.ptMaxTrackSize.y}};
}

inline bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// "" when the opened window `shown` is what case `c` wants, else what is wrong.
inline std::wstring Check(const Case& c, const RECT& shown, const RECT& work, const Limits& limits)
{
    const SIZE min = limits.min;
    const RECT expected = c.expected ? c.expected(work, min) : RECT{};
    std::wstring wrong;
    if (!c.expected) {
        // Shrunk to the work area (and the largest size), but never below the minimum size.
        const LONG cx = std::max<LONG>(min.cx, std::min<LONG>({25000, work.right - work.left, limits.max.cx}));
        const LONG cy = std::max<LONG>(min.cy, std::min<LONG>({19000, work.bottom - work.top, limits.max.cy}));
        if (shown.right - shown.left != cx || shown.bottom - shown.top != cy) wrong += L" not shrunk to the work area;";
    } else if (::IsRectEmpty(&expected)) {
        if (shown.right - shown.left != min.cx || shown.bottom - shown.top != min.cy)
            wrong += L" not at the minimum size " + std::to_wstring(min.cx) + L"x" + std::to_wstring(min.cy) + L";";
    } else if (!::EqualRect(&shown, &expected)) {
        wrong += L" wanted " + Text(expected) + L";";
    }
    if (!Inside(shown, work)) wrong += L" not within the work area " + Text(work) + L";";
    return wrong.empty() ? wrong : Text(shown) + wrong;
}

// The dialogs keep their placement as an entry of the application's "Position" section: stores
// `normal` there as the place of a restored window.
inline bool StoreDialogPlacement(const wchar_t* entry, const RECT& normal)
{
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = normal;
    return AfxGetApp()->WriteProfileBinary(L"Position", entry, reinterpret_cast<LPBYTE>(&wp), sizeof(wp)) != FALSE;
}

// Drops the dialog's stored placement, so that it opens at its first size again.
inline void ForgetDialogPlacement(const wchar_t* entry)
{
    if (HKEY key = AfxGetApp()->GetSectionKey(L"Position", FALSE)) {
        ::RegDeleteValueW(key, entry);
        ::RegCloseKey(key);
    }
}

}  // namespace storedplacement
