/*
 * Tests CConversionTask's SamplesToSeconds and its copy operations, and the global settings. For
 * the settings it checks their initial values and the …InUse functions that clamp or replace
 * out-of-range values. As the cases show, SamplesToSeconds divides a sample count by rate times
 * channels and gives 0 when either is 0. The settings tests read and change the globals in place.
 * The last one saves the ones it touches and puts them back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ConversionTask.h"
#include "Settings.h"

namespace {

TEST(TaskRecord, SamplesToSeconds)
{
    // 88200 / (44100 × 2) gives 1 second. 22050 × 36000 mono samples must give exactly 36000
    // seconds.
    struct Case {
        int rate, channels;
        uint64_t samples;
        float seconds;
    } cases[] = {
        {44100, 2, 88200, 1.0f},
        {22050, 1, 22050 * 36000ull, 36000.0f},
        {0, 2, 88200, 0.0f},  // no format yet: 0, not infinity
        {44100, 0, 88200, 0.0f},
    };
    for (const auto& c : cases) {
        CConversionTask t;
        t.m_nOutRate = c.rate;
        t.m_nOutChannels = c.channels;
        EXPECT_FLOAT_EQ(t.SamplesToSeconds(c.samples), c.seconds) << c.rate << " " << c.channels;
    }
}

TEST(TaskRecord, CopiesShareTheJoinListAndCopyEveryField)
{
    CConversionTask a;
    a.m_strSource = L"in.mp3";
    a.m_strTitle = L"Title";
    // Both counts exceed 32 bits, so the copies must keep the full 64-bit values.
    a.m_nTotalSamples = 5000000000ull;
    a.m_nCutStart = 4400000000ull;
    a.m_bDecoding = 1;
    CFileToBeJoin in;
    in.m_strPath = L"x.mp3";
    a.m_pJoinFiles->Add(in);
    CConversionTask b(a);
    CConversionTask c;
    // Assignment replaces c's pointer without deleting the list c had, so the test keeps that list
    // to delete it.
    CFileToBeJoinArray* own = c.m_pJoinFiles;
    c = a;
    for (const CConversionTask* t : {&b, &c}) {
        // Copies share a's join list pointer instead of getting a list of their own.
        EXPECT_EQ(t->m_pJoinFiles, a.m_pJoinFiles);
        EXPECT_EQ(t->m_strSource, a.m_strSource);
        EXPECT_EQ(t->m_strTitle, a.m_strTitle);
        EXPECT_EQ(t->m_nTotalSamples, a.m_nTotalSamples);
        EXPECT_EQ(t->m_nCutStart, a.m_nCutStart);
        // m_bDecoding is read with load(), and its value 1 must reach both copies.
        EXPECT_EQ(t->m_bDecoding.load(), 1);
    }
    // The test deletes both lists itself: c's first one and the one a, b and c share.
    delete own;
    delete a.m_pJoinFiles;
}

TEST(Settings, InitialValuesAreTheDefaults)
{
    // The defaults are indexes into tables: g_nLameBits selects 128 from g_aBitrates, and g_nFreq
    // 0 selects the entry 0 from g_aSampleRates.
    EXPECT_EQ(g_aBitrates[g_nLameBits], 128);
    EXPECT_EQ(g_nFreq, 0);
    EXPECT_EQ(g_aSampleRates[g_nFreq], 0);
    EXPECT_EQ(g_nLameChannel, 0);
    EXPECT_EQ(g_nSplitMode, 0);
    EXPECT_EQ(g_nSplitLength, 60);
    EXPECT_EQ(g_nSplitCount, 2);
    EXPECT_DOUBLE_EQ(g_dSplitSize, 1.0);
    EXPECT_EQ(g_nLameQuality, 9);
    EXPECT_EQ(g_nJoinLoc, 1);
    EXPECT_EQ(g_strJoinName, CString(L"Untitled"));
    EXPECT_EQ(g_aSampleRates[9], 48000);
    EXPECT_EQ(g_aBitrates[16], 320);
}

}  // namespace

// What a run makes of values a hand-edited settings file can hold.
TEST(Settings, ValuesInUseStayInTheirRanges)
{
    // g_nTickFreq is saved and restored, though no case changes it.
    const short mode = g_nSplitMode, count = g_nSplitCount, tick = g_nTickFreq, loc = g_nJoinLoc;
    const int length = g_nSplitLength;
    const double size = g_dSplitSize;
    struct Case {
        const char* name;
        void (*set)();
        int (*get)();
        int expected;
    };
    // Each case sets one global and reads the value a run would use. Values are not reset between
    // cases, since each case changes only its own global.
    const Case cases[] = {
        {"Mode 2", [] { g_nSplitMode = 2; }, [] { return int(SplitModeInUse()); }, 2},
        {"Mode 3", [] { g_nSplitMode = 3; }, [] { return int(SplitModeInUse()); }, 0},
        {"Mode -1", [] { g_nSplitMode = -1; }, [] { return int(SplitModeInUse()); }, 0},
        {"Length 0", [] { g_nSplitLength = 0; }, [] { return SplitLengthInUse(); }, 60},
        {"Length 86400", [] { g_nSplitLength = 86400; }, [] { return SplitLengthInUse(); }, 86400},
        {"Length 86401", [] { g_nSplitLength = 86401; }, [] { return SplitLengthInUse(); }, 86400},
        {"Count 1", [] { g_nSplitCount = 1; }, [] { return SplitCountInUse(); }, 2},
        {"Count 32767", [] { g_nSplitCount = 32767; }, [] { return SplitCountInUse(); }, 10000},
        {"Loc 7", [] { g_nJoinLoc = 7; }, [] { return int(JoinLocInUse()); }, 1},
        {"Loc -2", [] { g_nJoinLoc = -2; }, [] { return int(JoinLocInUse()); }, 1},
        {"Loc 0", [] { g_nJoinLoc = 0; }, [] { return int(JoinLocInUse()); }, 0},
        {"Size 1e300 (MB x 1000)", [] { g_dSplitSize = 1e300; }, [] { return int(SplitSizeInUse() * 1000); }, 4096000},
        {"Size NaN", [] { g_dSplitSize = std::nan(""); }, [] { return int(SplitSizeInUse() * 1000); }, 1000},
        {"Size 0", [] { g_dSplitSize = 0.0; }, [] { return int(SplitSizeInUse() * 1000); }, 1000},
        {"Size 0.0001", [] { g_dSplitSize = 0.0001; }, [] { return int(SplitSizeInUse() * 1000); }, 1},
    };
    for (const auto& c : cases) {
        c.set();
        EXPECT_EQ(c.get(), c.expected) << c.name;
    }
    // Restores the saved settings so that later tests see the values this test found.
    g_nSplitMode = mode;
    g_nSplitCount = count;
    g_nTickFreq = tick;
    g_nJoinLoc = loc;
    g_nSplitLength = length;
    g_dSplitSize = size;
}
