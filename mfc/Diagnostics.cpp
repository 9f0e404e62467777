// Failed ASSERTs of debug builds.
#include "afx.h"
#include <cstdio>

void AfxAssertFailed(const char* file, int line);

void AfxAssertFailed(const char* file, int line)
{
    char text[512];
    // Text past 511 characters is cut. DebugBreak then raises a breakpoint exception.
    snprintf(text, sizeof(text), "Assertion failed: %s(%d)\n", file, line);
    OutputDebugStringA(text);
    DebugBreak();
}
