/*
 * Implements the clamping, time and figure formatting declared in ConvFormat.h; every function is
 * stateless, and EstimateSecondsLeft and FormatPercent pass their percentage through ClampPercent
 * first.
 */
#include "ConvFormat.h"

#include <climits>
#include <cmath>

float ClampPercent(float percent)
{
    if (std::isnan(percent) || percent < 0.0f) return 0.0f;
    if (percent > 100.0f) return 100.0f;
    return percent;
}

CString FormatHms(int seconds)
{
    if (seconds < 0) seconds = 0;
    CString s;
    s.Format(L"%02d:%02d:%02d", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
    return s;
}

int ElapsedToSeconds(float elapsedSeconds)
{
    // The negated test also turns NaN into 0, since every comparison with NaN is false.
    if (!(elapsedSeconds > 0.0f)) return 0;
    if (elapsedSeconds >= float(kMaxLabelSeconds)) return kMaxLabelSeconds;
    return int(elapsedSeconds);
}

int EstimateSecondsLeft(float percent, float elapsedSeconds)
{
    percent = ClampPercent(percent);
    if (!(percent > 0.0f)) return -1;
    // Example: 25% done after 30 s gives 75 x 30 / 25 = 90 seconds left.
    const double left = (100.0 - double(percent)) * double(elapsedSeconds) / double(percent);
    if (!(left > 0.0)) return 0;
    if (left >= double(kMaxLabelSeconds)) return kMaxLabelSeconds;
    return int(left);
}

CString FormatPercent(float percent)
{
    CString s;
    s.Format(L"%5.2f%%", double(ClampPercent(percent)));
    return s;
}

CString FormatSpeed(float audioSeconds, float elapsedSeconds)
{
    const float speed = elapsedSeconds > 0.0f ? audioSeconds / elapsedSeconds : 0.0f;
    CString s;
    s.Format(L" %5.2fx", double(speed));
    return s;
}

CString FormatLogNumber(int number)
{
    CString s;
    s.Format(L"%03d ", number);
    return s;
}

CString FormatClock(int hour, int minute, int second)
{
    CString s;
    s.Format(L"%02d:%02d:%02d", hour, minute, second);
    return s;
}

float TickSpanSeconds(DWORD from, DWORD to)
{
    // The subtraction is done in DWORD, so from = 0xFFFFFF00 and to = 0x00000100 gives 512 ticks,
    // 0.512 s.
    return float(DWORD(to - from)) / 1000.0f;
}
