// Real key input for window tests.
#pragma once
#include <windows.h>

// A key pressed and released through the system's input queue: it reaches the focused window
// through whatever message loop runs, as the user's key would.
inline void PressKey(WORD vk)
{
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, in, sizeof(INPUT));
}
