// MoveFileW failing as it does while another program holds the file open without delete sharing.
#pragma once
#include <windows.h>

#include <set>

#include "ImportHook.h"

// While in scope, the program's calls of MoveFileW numbered in `failing` (counted from 1) fail
// with a sharing violation and move nothing; the others move as usual.
class FailingMoves {
public:
    explicit FailingMoves(std::set<int> failing)
        : hook_("kernel32.dll", "MoveFileW", reinterpret_cast<void*>(&Move))
    {
        failing_ = std::move(failing);
        calls_ = 0;
        original_ = reinterpret_cast<decltype(&::MoveFileW)>(hook_.Original());
    }
    bool Hooked() const { return hook_.Hooked(); }
    // How many moves the program asked for so far.
    int Calls() const { return calls_; }

private:
    static BOOL WINAPI Move(LPCWSTR from, LPCWSTR to)
    {
        if (failing_.count(++calls_)) {
            ::SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
        return original_(from, to);
    }
    static inline std::set<int> failing_;
    static inline int calls_ = 0;
    static inline decltype(&::MoveFileW) original_ = nullptr;
    ImportHook hook_;
};
