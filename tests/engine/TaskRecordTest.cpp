#include <gtest/gtest.h>

#include "ConversionTask.h"
#include "Settings.h"

namespace {

TEST(TaskRecord, SamplesToSeconds)
{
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
    a.m_nTotalSamples = 5000000000ull;
    a.m_nCutStart = 4400000000ull;
    a.m_bDecoding = 1;
    CFileToBeJoin in;
    in.m_strPath = L"x.mp3";
    a.m_pJoinFiles->Add(in);
    CConversionTask b(a);
    CConversionTask c;
    CFileToBeJoinArray* own = c.m_pJoinFiles;
    c = a;
    for (const CConversionTask* t : {&b, &c}) {
        EXPECT_EQ(t->m_pJoinFiles, a.m_pJoinFiles);
        EXPECT_EQ(t->m_strSource, a.m_strSource);
        EXPECT_EQ(t->m_strTitle, a.m_strTitle);
        EXPECT_EQ(t->m_nTotalSamples, a.m_nTotalSamples);
        EXPECT_EQ(t->m_nCutStart, a.m_nCutStart);
        EXPECT_EQ(t->m_bDecoding.load(), 1);
    }
    delete own;
    delete a.m_pJoinFiles;
}

TEST(Settings, InitialValuesAreTheDefaults)
{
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
