// The progress dialog's figures: times, percentages, estimates, speeds and log numbering.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ConvFormat.h"

namespace {

// One case for FormatHms: a count of seconds and the exact label it must give.
struct HmsCase {
    int seconds;
    const wchar_t* text;
};

TEST(ConvFormat, HoursMinutesSeconds)
{
    const HmsCase cases[] = {
        {0, L"00:00:00"},        {59, L"00:00:59"},     {60, L"00:01:00"},
        {3599, L"00:59:59"},     {3600, L"01:00:00"},   {86399, L"23:59:59"},
        {360000, L"100:00:00"},  {-5, L"00:00:00"},
    };
    // Hours do not wrap at 24 and may take three digits (360000 s gives 100:00:00); negative
    // seconds show as zero.
    for (const auto& c : cases) EXPECT_EQ(CString(c.text), FormatHms(c.seconds)) << c.seconds;
}

// `in` goes both to ClampPercent, which must give `clamped`, and to FormatPercent, which must give
// `text`.
struct PercentCase {
    float in;
    float clamped;
    const wchar_t* text;
};

TEST(ConvFormat, PercentagesAreClampedAndFormatted)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The range is 0 to 100: NaN falls to 0 and infinity to 100, and 42.125 rounds up to 42.13.
    const PercentCase cases[] = {
        {0.0f, 0.0f, L" 0.00%"},      {5.5f, 5.5f, L" 5.50%"},       {42.125f, 42.125f, L"42.13%"},
        {100.0f, 100.0f, L"100.00%"}, {130.0f, 100.0f, L"100.00%"},  {inf, 100.0f, L"100.00%"},
        {-3.0f, 0.0f, L" 0.00%"},     {nan, 0.0f, L" 0.00%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.clamped, ClampPercent(c.in)) << c.in;
        EXPECT_EQ(CString(c.text), FormatPercent(c.in)) << c.in;
    }
}

struct EtaCase {
    float percent;
    float elapsed;
    int left;
};

TEST(ConvFormat, EstimatedTimeLeft)
{
    // Traced: elapsed times (100 - percent) / percent, truncated; 1.5 s at 10% gives 1.5 * 90 / 10
    // = 13.5, so 13. A percent of 0 or less gives -1.
    const EtaCase cases[] = {
        {0.0f, 10.0f, -1},      // nothing done yet: the label keeps its text
        {-1.0f, 10.0f, -1},
        {50.0f, 10.0f, 10},     {25.0f, 10.0f, 30},  {100.0f, 10.0f, 0},
        {130.0f, 10.0f, 0},     // clamped first
        {10.0f, 1.5f, 13},      // truncated
        {1e-6f, 1000.0f, 99999 * 3600 + 59 * 60 + 59},  // kept within a label
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.left, EstimateSecondsLeft(c.percent, c.elapsed)) << c.percent << " " << c.elapsed;
}

TEST(ConvFormat, SpeedElapsedAndTicks)
{
    EXPECT_EQ(CString(L"  2.00x"), FormatSpeed(20.0f, 10.0f));
    EXPECT_EQ(CString(L"  0.00x"), FormatSpeed(0.0f, 10.0f));
    EXPECT_EQ(CString(L" 123.46x"), FormatSpeed(123.456f, 1.0f));
    // No elapsed time gives 0.00x instead of a division by zero.
    EXPECT_EQ(CString(L"  0.00x"), FormatSpeed(5.0f, 0.0f));

    EXPECT_EQ(0, ElapsedToSeconds(0.05f));
    EXPECT_EQ(12, ElapsedToSeconds(12.9f));

    EXPECT_FLOAT_EQ(1.5f, TickSpanSeconds(1000, 2500));
    // A wrap of the tick count inside the span still gives the span.
    EXPECT_FLOAT_EQ(2.0f, TickSpanSeconds(0xFFFFFC18u, 1000));
}

TEST(ConvFormat, LogNumbersAndClock)
{
    // Numbers are padded to three digits and end in a space; from 1000 on they simply grow wider.
    EXPECT_EQ(CString(L"001 "), FormatLogNumber(1));
    EXPECT_EQ(CString(L"999 "), FormatLogNumber(999));
    EXPECT_EQ(CString(L"1000 "), FormatLogNumber(1000));
    EXPECT_EQ(CString(L"07:05:09"), FormatClock(7, 5, 9));
    // FormatClock pads but does not clamp, so negative parts show as they are.
    EXPECT_EQ(CString(L"-1:-1:-1"), FormatClock(-1, -1, -1));
}

}  // namespace
