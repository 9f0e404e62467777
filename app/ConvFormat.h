// Text and arithmetic of the progress dialog's figures: percentages, times, estimates, speeds and
// the numbering of log lines. Pure functions, so the dialog's handlers stay thin. FormatHms is
// also the cut-section dialog's one form of a time.
#pragma once
#include <afx.h>

// A percentage as the bars and labels show it: above 100 becomes 100, below 0 (and a value that
// is not a number, as 0/0 of an empty task would give) becomes 0.
float ClampPercent(float percent);

// "%02d:%02d:%02d" of hours, minutes and seconds; hours are not limited to two digits. Negative
// values show as 0.
CString FormatHms(int seconds);

// The longest span that a time label shows (99999:59:59): beyond it an estimate is meaningless
// anyway, and longer spans show as it. The progress dialog's time labels have room for it.
const int kMaxLabelSeconds = 99999 * 3600 + 59 * 60 + 59;

// Whole seconds of wall time in `elapsedSeconds`, as a label shows them.
int ElapsedToSeconds(float elapsedSeconds);

// Estimated seconds left when `percent` of the work took `elapsedSeconds`: (100 - p) x t / p,
// truncated, and kept within what a label can show. -1 when nothing is done yet (the label then
// keeps its text).
int EstimateSecondsLeft(float percent, float elapsedSeconds);

// "%5.2f%" of a (clamped) percentage, for the Done labels.
CString FormatPercent(float percent);

// " %5.2fx": seconds of audio produced per second of wall time, with the leading blank.
CString FormatSpeed(float audioSeconds, float elapsedSeconds);

// "%03d " of the log line number (wider above 999).
CString FormatLogNumber(int number);

// "%02d:%02d:%02d" of a local time; a field given as -1 shows -1.
CString FormatClock(int hour, int minute, int second);

// Seconds of a tick-count span, unsigned so that a wrap of the tick count still gives the span.
float TickSpanSeconds(DWORD from, DWORD to);
