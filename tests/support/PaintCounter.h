// Counts the messages (WM_PAINT unless another is asked for) that reach some windows while it
// lives, through a wrapped window procedure per window.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <map>
#include <utility>

class PaintCounter {
public:
    explicit PaintCounter(std::initializer_list<HWND> windows)
    {
        for (HWND w : windows) {
            if (s_procs.count(w)) continue;
            s_procs[w] = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
        }
    }
    ~PaintCounter()
    {
        for (const auto& p : s_procs) ::SetWindowLongPtrW(p.first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(p.second));
        s_procs.clear();
        s_counts.clear();
    }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    int Count(HWND w, UINT message = WM_PAINT) const
    {
        const auto it = s_counts.find({w, message});
        return it == s_counts.end() ? 0 : it->second;
    }
    void Reset() { s_counts.clear(); }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        ++s_counts[{hwnd, message}];
        return ::CallWindowProcW(s_procs[hwnd], hwnd, message, wParam, lParam);
    }
    static inline std::map<std::pair<HWND, UINT>, int> s_counts;
    static inline std::map<HWND, WNDPROC> s_procs;
};
