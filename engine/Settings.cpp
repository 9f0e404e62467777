/*
 * Defines the stored settings with their start values, the sample-rate and bit-rate tables, and
 * the functions that clamp a setting into range when a run reads it. Those functions never write
 * back, so saving keeps what was loaded.
 */
#include "Settings.h"

#include <cmath>

BOOL g_bSameAsSrc = 0;
short g_nSplitMode = 0;
int g_nSplitLength = DEFAULT_SPLIT_LENGTH;
short g_nSplitCount = DEFAULT_SPLIT_COUNT;
short g_nTickFreq = 10;
short g_nLameBits = DEFAULT_LAME_BITS;
short g_nLameChannel = 0;
short g_nFreq = 0;
CString g_strDesDir = L".\\Output\\";  // replaced by the music folder at start-up
CString g_strDesDir2 = L".\\Output\\";
CString g_strLastDir;
double g_dSplitSize = 1.0;
short g_nJoinLoc = 1;
CString g_strJoinName = L"Untitled";

short g_nLameQuality = 9;

const int g_aSampleRates[SAMPLE_RATE_COUNT] = {0, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
const short g_aBitrates[BITRATE_COUNT] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

short SplitModeInUse()
{
    return g_nSplitMode >= 0 && g_nSplitMode <= 2 ? g_nSplitMode : short(0);
}

int SplitLengthInUse()
{
    if (g_nSplitLength < 1) return DEFAULT_SPLIT_LENGTH;
    return g_nSplitLength > MAX_SPLIT_LENGTH ? int(MAX_SPLIT_LENGTH) : g_nSplitLength;
}

int SplitCountInUse()
{
    // Below 2 gives 2, so a count of 0 or 1 still splits in two; 20000 gives 10000.
    if (g_nSplitCount < DEFAULT_SPLIT_COUNT) return DEFAULT_SPLIT_COUNT;
    return g_nSplitCount > MAX_SPLIT_COUNT ? int(MAX_SPLIT_COUNT) : g_nSplitCount;
}

double SplitSizeInUse()
{
    const double size = g_dSplitSize;
    if (!(size > 0.0)) return 1.0;  // zero, below zero, not a number
    if (size < 0.001) return 0.001;
    // For example, 0.0005 MB becomes 0.001, 5000 becomes 4096, and 2.5 passes through.
    return size > 4096.0 ? 4096.0 : size;
}

short JoinLocInUse()
{
    return g_nJoinLoc != 0 ? short(1) : short(0);
}
